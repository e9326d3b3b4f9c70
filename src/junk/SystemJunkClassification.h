#pragma once

#include "engine/CleanPlan.h"
#include "junk/SystemJunkCandidate.h"
#include "junk/SystemJunkPlan.h"
#include "junk/rules/SystemJunkClassifier.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// Turning what a System Junk scan found into the plan the screen shows. The
// path rules themselves live with the lower layers (junk/rules); these
// functions add the plan on top of them.
namespace SystemJunkClassifier {

// What a candidate is, once its path passed the rules.
struct Classification {
    JunkCategory category = JunkCategory::userCaches;
    JunkSafety safety = JunkSafety::safe;
    std::optional<QString> owningApp;
    JunkRemoval removal;

    bool operator==(const Classification&) const = default;
};

// The category, safety, owning application and removal of a candidate whose
// path is `at`, normalised, against a normalised home. `section` is the
// candidate's section title, lower-cased.
Classification classify(const SystemJunkCandidate& candidate, const ComparablePath& at, const QString& section,
                        const QHash<QString, QString>& runningNames);

// One plan from the engine's preview and the program's own candidates: paths
// that must never be removed, or do not lie in a removable place, are
// dropped, as are repeats (the first candidate for a path wins, engine lines
// first) and localisations; the rest is classified, protected by the skip
// list and the running applications, ticked when safe, sorted largest first
// within each category, and device backups are named after their devices.
//
// Pure apart from reading files: the download origin of installer files and
// the property lists of device backups. It holds no state and may run on any
// thread; callers run it off the GUI thread. Candidates are judged in
// parallel on the global pool, the calling thread taking part.
SystemJunkPlan assemble(const CleanPlan& clean, const QList<SystemJunkCandidate>& extras,
                        const QStringList& whitelist, const QStringList& runningBundleIDs,
                        const QStringList& runningAppPaths, const QHash<QString, QString>& runningNames,
                        const QString& home, const std::optional<QDateTime>& generatedAt,
                        const QString& transcript, bool fullDiskAccess, const QTimeZone& timeZone);

} // namespace SystemJunkClassifier

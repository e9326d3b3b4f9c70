#pragma once

#include "startup/StartupTools.h"

#include <QList>
#include <QString>

#include <optional>

// What the system says about device management and system extensions, read
// from its tools' output. The parsers are pure and read output they cannot
// make sense of as nothing found; the readers block on the tool (5 seconds
// at most) and run nothing in fixture mode or under unit tests
// (LaunchctlRunner's rule).
namespace StartupProbes {

// One installed system extension.
struct SystemExtension {
    QString teamID;
    QString bundleID;
    bool operator==(const SystemExtension&) const = default;
};

// Whether some line of the enrollment query's output, lower-cased, holds both
// "enroll" and ": yes".
bool isEnrolled(const QString& output);

// The extension listing's rows: tab-separated lines of at least four fields,
// the third the team identifier (the header's "teamID" skipped), the fourth
// beginning with the bundle identifier.
QList<SystemExtension> extensions(const QString& output);

// Whether an installed extension has the team identifier, or a bundle
// identifier equal to the given one or beginning with it and a ".". False
// when both are blank or absent.
bool listsExtension(const QString& output, const std::optional<QString>& bundleID,
                    const std::optional<QString>& teamID);

// "/usr/bin/profiles status -type enrollment", read by isEnrolled() whatever
// its exit status.
bool readEnrolled(const StartupTools::Runner& run = LaunchctlRunner::run);

// The output of "/usr/bin/systemextensionsctl list", whatever its exit status.
QString readExtensionList(const StartupTools::Runner& run = LaunchctlRunner::run);

// Whether the system holds the property list's legacy login item for the
// user's approval. This host keeps no such approvals: always false.
bool requiresApproval(const QString& plistPath);

} // namespace StartupProbes

#pragma once

#include "design/PillTone.h"
#include "junk/SystemJunkPlan.h"
#include "system/trash/TrashLeaveReason.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Every text and display decision of the System Junk screen, as pure
// functions of the store's state. The screen's QML only lays them out.
namespace CleanViewCopy {

// ---- Categories and items ---------------------------------------------------

QString categoryTitle(JunkCategory kind);
QString categorySymbol(JunkCategory kind); // a system-symbol name
// "3 paths · 41 items" (plural whatever the counts).
QString countLine(const SystemJunkPlan::Category& category);
// The category's total against the largest category's total, 0 to 1.
double relativeSize(const SystemJunkPlan& plan, const SystemJunkPlan::Category& category);
// "off", "on" or "mixed", the check box's state for the plan's selection state.
QString checkState(SystemJunkPlan::SelectionState state);

QString statusLabel(const SystemJunkPlan::Item& item);
PillTone statusTone(const SystemJunkPlan::Item& item);
// The path with the home folder written "~" when the path lies in it.
QString pathLine(const QString& path, const QString& home);
// "from example.com" for an installer with a known host; else empty.
QString sourceLine(const SystemJunkPlan::Item& item);
QString lastUsedText(const std::optional<QDateTime>& lastUsed, const QDateTime& now);
QString sizeText(const SystemJunkPlan::Item& item);

// ---- Header, confirmation and notices --------------------------------------

QString caption();          // "Selected to remove"
QString safetyTitle();      // "Safety"
QString safetyText();       // the paragraph under it
QString dryRunLabel();      // "Dry run"
QString dryRunHelp();       // the toggle's tooltip
QString rescanTitle();      // "Rescan"
QString moveButtonTitle(bool dryRun, double selectedBytes);
// "12 items across 3 categories", with " · 300.0 MB left for review" when
// there is something to review.
QString subtitle(int items, int categories, double reviewBytes);
QString confirmTitle(bool dryRun, double selectedBytes);
QString confirmMessage(bool dryRun, const SystemJunkPlan& plan);
QString confirmAction(bool dryRun);
QString fullDiskAccessBanner();
QString openPrivacySettingsTitle();
QString safetyNote(int protectedCount);
QString showInTrashTitle();
QString emptyTitle();  // "Nothing to clean"
QString emptyDetail();
QString footer();
QString transcriptTitle(); // "Scan details"
QString reclaimedWord();   // "reclaimed"

// ---- The Trash row ------------------------------------------------------------

// The Trash's bytes rounded to a whole number, halves away from zero.
std::int64_t roundedBytes(double bytes);
QString trashEyebrow();
// `place`: the Trash the count is of, as the user knows it.
QString trashLine(const std::optional<QString>& permission, bool emptying, int count, double bytes,
                  const QString& place);
// "Empty Trash…" when the Trash can be emptied by the user's action; else empty.
QString trashButton(const std::optional<QString>& permission, bool blocked, int count);
// "Open Settings…" only while a permission is missing and the privacy pane
// can open here.
QString settingsButton(const std::optional<QString>& permission, bool opensSystemSettings);
// "Doesn’t include 2.5 MB already in the Trash." while the Trash holds bytes.
QString trashHelper(double bytes);
QString emptyingLine(); // "Emptying the Trash…"
QString leftLine(const TrashLeft& left);
QString emptyTrashHint(); // "Asks for confirmation."

// ---- The readout ------------------------------------------------------------------

// The screen's visible copy in one value, for checks of what the user reads.
struct Readout {
    QString button;
    QString footer;
    QString toastAction;
    QStringList trashLabels;
    QString trashLine;
    QString trashButton;
    QString settingsButton;
    QString trashHelper;
    QString trashEyebrow;
    QString notice;
    bool operator==(const Readout&) const = default;

    // Field by field: each non-empty field of `next` replaces this one's.
    Readout combined(const Readout& next) const;
};

struct ReadoutInput {
    const SystemJunkPlan* plan = nullptr;
    bool dryRun = false;
    bool offersShowInTrash = false;
    std::optional<QString> trashPermission;
    bool emptyingTrash = false;
    int trashCount = 0;
    double trashBytes = 0;
    QString trashPlace;
    bool trashBlocked = false;
    std::optional<QString> emptyNoticeTitle;
    bool opensSystemSettings = true;
};

Readout readout(const ReadoutInput& input);

} // namespace CleanViewCopy

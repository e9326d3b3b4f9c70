/*
 * Turns the junk screen's state into the words, symbol names and pill tones it shows. The
 * functions keep no state of their own beyond one constant empty plan, so they can be called in
 * any order. An empty string commonly means there is nothing to show, as with a button that
 * doesn't apply. readout runs the main ones over a single input and gathers their answers into a
 * Readout, and combined lays a later Readout over an earlier one.
 */
#include "junk/CleanViewCopy.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/TimeFormat.h"
#include "system/trash/TrashEmptyCopy.h"

#include <algorithm>
#include <cmath>

namespace CleanViewCopy {

QString categoryTitle(JunkCategory kind)
{
    // There is no default case, so a compiler can warn when a new category has no title here. The
    // return below the switch covers a value outside the enumeration.
    switch (kind) {
    case JunkCategory::userCaches: return QStringLiteral("User Caches");
    case JunkCategory::appCaches: return QStringLiteral("App Caches");
    case JunkCategory::systemCaches: return QStringLiteral("System Caches");
    case JunkCategory::userLogs: return QStringLiteral("User Logs");
    case JunkCategory::systemLogs: return QStringLiteral("System Logs");
    case JunkCategory::trash: return QStringLiteral("Trash");
    case JunkCategory::developer: return QStringLiteral("Developer Junk");
    case JunkCategory::installers: return QStringLiteral("Installers");
    case JunkCategory::deviceBackups: return QStringLiteral("Device Backups");
    }
    return {};
}

QString categorySymbol(JunkCategory kind)
{
    // Both cache kinds for users and apps share one symbol, and so do both log kinds, so a symbol
    // doesn't identify its category.
    switch (kind) {
    case JunkCategory::userCaches:
    case JunkCategory::appCaches: return QStringLiteral("sparkles");
    case JunkCategory::systemCaches: return QStringLiteral("gearshape");
    case JunkCategory::userLogs:
    case JunkCategory::systemLogs: return QStringLiteral("doc.text");
    case JunkCategory::trash: return QStringLiteral("trash");
    case JunkCategory::developer: return QStringLiteral("hammer");
    case JunkCategory::installers: return QStringLiteral("arrow.down.circle");
    case JunkCategory::deviceBackups: return QStringLiteral("iphone");
    }
    return {};
}

QString countLine(const SystemJunkPlan::Category& category)
{
    // A path can stand for many files, so the two numbers differ: three paths with counts 20, 20
    // and 1 read as 3 paths and 41 items.
    qint64 files = 0;
    for (const SystemJunkPlan::Item& item : category.items)
        files += item.count;
    return QString::number(category.items.size()) + QStringLiteral(" paths \u00B7 ") + QString::number(files)
        + QStringLiteral(" items");
}

double relativeSize(const SystemJunkPlan& plan, const SystemJunkPlan::Category& category)
{
    // Sizes are set against the largest category, not the sum: 300 bytes beside a largest of 1200
    // give 0.25, and the largest itself gives 1.
    double largest = 0;
    for (const SystemJunkPlan::Category& each : plan.categories)
        largest = std::max(largest, each.totalBytes());
    // A plan with no categories, or with only empty ones, leaves largest at zero; returning here
    // avoids dividing by it.
    if (!(largest > 0))
        return 0;
    // The category passed in need not belong to this plan, so its total could exceed the largest;
    // the clamp keeps the result in range.
    return std::clamp(category.totalBytes() / largest, 0.0, 1.0);
}

QString checkState(SystemJunkPlan::SelectionState state)
{
    switch (state) {
    case SystemJunkPlan::SelectionState::none: return QStringLiteral("off");
    case SystemJunkPlan::SelectionState::all: return QStringLiteral("on");
    case SystemJunkPlan::SelectionState::some: return QStringLiteral("mixed");
    }
    // Reached only by a value outside the enumeration, which then reads as unselected.
    return QStringLiteral("off");
}

QString statusLabel(const SystemJunkPlan::Item& item)
{
    // The order of these tests sets the precedence: Trash first, then protection, then the safety
    // grade. A whitelisted item already in the Trash reads "Already in Trash", not "Protected".
    if (item.category == JunkCategory::trash)
        return QStringLiteral("Already in Trash");
    if (item.protection == SystemJunkPlan::Item::Protection::runningApp)
        return QStringLiteral("Running");
    if (item.protection == SystemJunkPlan::Item::Protection::whitelist)
        return QStringLiteral("Protected");
    switch (item.safety) {
    case JunkSafety::safe: return QStringLiteral("Safe");
    case JunkSafety::review: return QStringLiteral("Review");
    case JunkSafety::risky: return QStringLiteral("Risky");
    }
    return {};
}

PillTone statusTone(const SystemJunkPlan::Item& item)
{
    // Tests in the same order as statusLabel, so that the pill's word and colour come from the
    // same case. A change to one needs the same change in the other.
    if (item.category == JunkCategory::trash)
        return PillTone::muted;
    if (item.protection == SystemJunkPlan::Item::Protection::runningApp)
        return PillTone::info;
    if (item.protection == SystemJunkPlan::Item::Protection::whitelist)
        return PillTone::muted;
    switch (item.safety) {
    case JunkSafety::safe: return PillTone::ok;
    case JunkSafety::review: return PillTone::warn;
    case JunkSafety::risky: return PillTone::bad;
    }
    return PillTone::neutral;
}

// With home "/Users/a", the path "/Users/a/Library/Logs" becomes "~/Library/Logs". An empty home
// has to be ruled out first, because any string starts with the empty one and would gain a "~".
QString pathLine(const QString& path, const QString& home)
{
    // Text replacement as the user reads it: the home folder becomes "~"
    // only when the path begins with it.
    if (!home.isEmpty() && path.startsWith(home))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString sourceLine(const SystemJunkPlan::Item& item)
{
    // Both conditions must hold; a host recorded on an item of another category is not shown.
    if (item.category != JunkCategory::installers || !item.sourceHost)
        return {};
    return QStringLiteral("from ") + *item.sourceHost;
}

QString lastUsedText(const std::optional<QDateTime>& lastUsed, const QDateTime& now)
{
    // A dash tells an unknown date apart from a real one. With a date five seconds ahead of now,
    // the code below takes now minus one second instead.
    if (!lastUsed)
        return QStringLiteral("\u2014");
    // A file used this very second, or stamped by a clock a moment ahead of
    // ours, reads as used a second ago, never as a time to come.
    return TimeFormat::ago(std::min(*lastUsed, now.addSecs(-1)), now);
}

QString sizeText(const SystemJunkPlan::Item& item)
{
    // An unknown size shows a dash, so it can't be taken for zero bytes.
    return item.sizeKnown ? ByteFormat::string(item.bytes) : QStringLiteral("\u2014");
}

QString caption() { return QStringLiteral("Selected to remove"); }
QString safetyTitle() { return QStringLiteral("Safety"); }
QString safetyText()
{
    return QStringLiteral("Safe items start selected. Backups and installers stay off until you choose them. "
                          "Nothing is removed until you confirm.");
}
QString dryRunLabel() { return QStringLiteral("Dry run"); }
QString dryRunHelp() { return QStringLiteral("Preview only \u2014 scans again and does not remove anything."); }
QString rescanTitle() { return QStringLiteral("Rescan"); }

QString moveButtonTitle(bool dryRun, double selectedBytes)
{
    // A dry run moves nothing, so its title names no amount.
    if (dryRun)
        return QStringLiteral("Preview");
    return QStringLiteral("Move ") + ByteFormat::string(selectedBytes) + QStringLiteral(" to Trash");
}

QString subtitle(int items, int categories, double reviewBytes)
{
    QString text = QString::number(items) + QStringLiteral(" items across ") + QString::number(categories)
        + QStringLiteral(" categories");
    // The second half appears only above zero; otherwise the line ends after the categories.
    if (reviewBytes > 0)
        text += QStringLiteral(" \u00B7 ") + ByteFormat::string(reviewBytes) + QStringLiteral(" left for review");
    return text;
}

QString confirmTitle(bool dryRun, double selectedBytes)
{
    if (dryRun)
        return QStringLiteral("Run a dry run?");
    return QStringLiteral("Remove ") + ByteFormat::string(selectedBytes) + QStringLiteral("?");
}

QString confirmMessage(bool dryRun, const SystemJunkPlan& plan)
{
    // The plan is consulted only for a real run; a dry run gives the same sentence whatever is
    // selected.
    return dryRun ? QStringLiteral("Nothing will be removed.") : plan.confirmationMessage();
}

QString confirmAction(bool dryRun)
{
    return dryRun ? QStringLiteral("Preview") : QStringLiteral("Move to Trash");
}

QString fullDiskAccessBanner()
{
    return QStringLiteral("Some folders can\u2019t be measured without Full Disk Access, including containers, "
                          "Mail, Safari, and device backups.");
}

QString openPrivacySettingsTitle() { return QStringLiteral("Open Privacy Settings\u2026"); }

QString safetyNote(int protectedCount)
{
    return QStringLiteral("A preview is required before anything is removed. ") + QString::number(protectedCount)
        + QStringLiteral(" items are protected by the skip list or because their app is running.");
}

QString showInTrashTitle() { return QStringLiteral("Show in Trash"); }
QString emptyTitle() { return QStringLiteral("Nothing to clean"); }
QString emptyDetail() { return QStringLiteral("No caches, logs, downloads, or developer leftovers were found."); }
QString footer() { return QStringLiteral("Items move to the Trash, not straight to deletion."); }
QString transcriptTitle() { return QStringLiteral("Scan details"); }
QString reclaimedWord() { return QStringLiteral("reclaimed"); }

std::int64_t roundedBytes(double bytes)
{
    // llround has no defined result for infinity or NaN, so those count as zero. Finite halves go
    // outward: 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(bytes))
        return 0;
    return static_cast<std::int64_t>(std::llround(bytes));
}

QString trashEyebrow() { return QStringLiteral("ALREADY IN THE TRASH \u00B7 NOT PART OF MOVE"); }

QString trashLine(const std::optional<QString>& permission, bool emptying, int count, double bytes,
                  const QString& place)
{
    // A permission message outranks the emptying line, and both outrank the count, which the store
    // sets to zero when it can't read the Trash.
    if (permission)
        return *permission;
    if (emptying)
        return emptyingLine();
    return TrashEmptyCopy::row(count, roundedBytes(bytes), place);
}

QString trashButton(const std::optional<QString>& permission, bool blocked, int count)
{
    // The count alone isn't enough, because it includes items that can't be removed: five items
    // that are all refused give a count of 5 with blocked set, and no button.
    if (count < 1 || blocked || permission)
        return {};
    return QStringLiteral("Empty Trash\u2026");
}

QString settingsButton(const std::optional<QString>& permission, bool opensSystemSettings)
{
    // Only the presence of a message counts here, not its text.
    return permission && opensSystemSettings ? QStringLiteral("Open Settings\u2026") : QString();
}

QString trashHelper(double bytes)
{
    // Written as a negated test so that NaN gives no text either. The amount goes through
    // roundedBytes, as in trashLine, so both lines work from the same whole number.
    if (!(bytes > 0))
        return {};
    return QStringLiteral("Doesn\u2019t include ") + ByteFormat::string(double(roundedBytes(bytes)))
        + QStringLiteral(" already in the Trash.");
}

QString emptyingLine() { return QStringLiteral("Emptying the Trash\u2026"); }

// One line of the notice after a partial emptying; commit joins these with line breaks.
QString leftLine(const TrashLeft& left)
{
    return left.name + QStringLiteral(" \u2014 ") + toString(left.reason);
}

QString emptyTrashHint() { return QStringLiteral("Asks for confirmation."); }

Readout Readout::combined(const Readout& next) const
{
    // Starts from a copy of this value, so an empty field in next can't clear an earlier one: a
    // button shown before stays when next has none. A field added to Readout needs its own line
    // here, or the incoming value is lost.
    Readout out = *this;
    const auto take = [](QString& current, const QString& incoming) {
        if (!incoming.isEmpty())
            current = incoming;
    };
    take(out.button, next.button);
    take(out.footer, next.footer);
    take(out.toastAction, next.toastAction);
    // The list is replaced as a whole, not merged label by label.
    if (!next.trashLabels.isEmpty())
        out.trashLabels = next.trashLabels;
    take(out.trashLine, next.trashLine);
    take(out.trashButton, next.trashButton);
    take(out.settingsButton, next.settingsButton);
    take(out.trashHelper, next.trashHelper);
    take(out.trashEyebrow, next.trashEyebrow);
    take(out.notice, next.notice);
    return out;
}

Readout readout(const ReadoutInput& input)
{
    // A null plan is read as an empty one. The empty plan is static so that the reference below
    // stays valid without copying the plan passed in.
    static const SystemJunkPlan kEmpty;
    const SystemJunkPlan& plan = input.plan ? *input.plan : kEmpty;
    Readout out;
    out.button = moveButtonTitle(input.dryRun, plan.selectedBytes());
    out.footer = footer();
    out.toastAction = input.offersShowInTrash ? showInTrashTitle() : QString();
    for (const SystemJunkPlan::Category& category : plan.categories) {
        // Labels are gathered from Trash categories alone, in the plan's order.
        if (category.kind != JunkCategory::trash)
            continue;
        for (const SystemJunkPlan::Item& item : category.items)
            out.trashLabels.append(statusLabel(item));
    }
    out.trashLine =
        trashLine(input.trashPermission, input.emptyingTrash, input.trashCount, input.trashBytes, input.trashPlace);
    out.trashButton = trashButton(input.trashPermission, input.trashBlocked, input.trashCount);
    out.settingsButton = settingsButton(input.trashPermission, input.opensSystemSettings);
    out.trashHelper = trashHelper(input.trashBytes);
    out.trashEyebrow = trashEyebrow();
    // The readout has no optional fields, so an absent notice becomes an empty string, which
    // combined passes over.
    out.notice = input.emptyNoticeTitle.value_or(QString());
    return out;
}

} // namespace CleanViewCopy

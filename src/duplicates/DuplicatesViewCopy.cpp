/*
 * Turns scan values into the finished English texts of the screen, with no state kept between
 * calls. Small builders supply the repeated pieces, and the longer sentences are put together from
 * them, so a change to a piece reaches each text that uses it. Folder names, volume names and the
 * search query pass through shown() before they are joined to anything. Byte counts are written by
 * ByteFormat, or by DuplicatesCopy where the text is spoken, and shortcuts by KeyText. Where the
 * wording depends on the phase, the caller passes the phase in.
 */
#include "duplicates/DuplicatesViewCopy.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/FigureText.h"
#include "design/formats/KeyText.h"
#include "design/formats/TextCase.h"
#include "duplicates/rules/DuplicatesCopy.h"

#include <QLocale>

namespace DuplicatesViewCopy {

namespace {

// Names come from the disk: a line break in one never breaks a line here.
QString shown(const QString& name)
{
    return TextCase::oneLine(name);
}

// The dot goes only between parts: one name comes back bare, and an empty list gives an empty
// string.
QString separated(const QStringList& parts)
{
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Applies the same test as folderList(), so the number in the scanning caption equals the number
// of names listed there.
qsizetype includedCount(const QList<DuplicatesFolder>& folders)
{
    return std::count_if(folders.cbegin(), folders.cend(), [](const DuplicatesFolder& f) { return f.included; });
}

} // namespace

QString minimumLabel(DuplicateMinimum minimum)
{
    // The one megabyte case leaves the switch for the shared return, which also gives a value
    // outside the enumerators a label. Having no default lets a compiler with switch warnings
    // point out an enumerator added later.
    switch (minimum) {
    case DuplicateMinimum::tenMegabytes: return FigureText::withUnit(QStringLiteral("10"), QStringLiteral("MB"));
    case DuplicateMinimum::hundredMegabytes: return FigureText::withUnit(QStringLiteral("100"), QStringLiteral("MB"));
    case DuplicateMinimum::oneMegabyte: break;
    }
    return FigureText::withUnit(QStringLiteral("1"), QStringLiteral("MB"));
}

QString groupCount(qsizetype count)
{
    // QString::number puts in no thousands separators, so 1200 reads "1200 groups".
    return count == 1 ? QStringLiteral("1 group") : QString::number(count) + QStringLiteral(" groups");
}

QString folderList(const QList<DuplicatesFolder>& folders)
{
    QStringList names;
    for (const DuplicatesFolder& folder : folders)
        if (folder.included)
            names << shown(folder.name);
    return separated(names);
}

QString time(const QDateTime& at)
{
    // Converting first makes a UTC timestamp show the user's own clock time. AP switches h to the
    // 12-hour clock, so 13:05 becomes "1:05 PM" and 00:05 becomes "12:05 AM"; the C locale keeps
    // AM and PM in English.
    return QLocale::c().toString(at.toLocalTime().time(), QStringLiteral("h:mm AP"));
}

QString scanTitle(DuplicatesPhase phase)
{
    // Only the ready phase gives "Scan"; the scanning phase already gives "Rescan", as do the
    // three phases after it.
    return phase == DuplicatesPhase::ready ? QStringLiteral("Scan") : QStringLiteral("Rescan");
}

QString stopTitle()
{
    return QStringLiteral("Stop Scan");
}

QString partialBanner(qsizetype groups)
{
    return QStringLiteral("Scan stopped. These ") + groupCount(groups)
        + QStringLiteral(" are confirmed copies, but folders Larkspan hadn't reached may hold more copies of them.");
}

QString scanAgainTitle()
{
    return QStringLiteral("Scan Again");
}

QString openPrivacySettingsTitle()
{
    return QStringLiteral("Open Privacy Settings");
}

bool offersDetails(const QString& banner)
{
    // The banner is recognised by its wording, in a case-sensitive search. Whoever rewords that
    // message must change this phrase with it, or the answer becomes false.
    return banner.contains(QLatin1String("changed since the scan"));
}

QString showDetailsTitle()
{
    return QStringLiteral("Show Details");
}

QString heroCaption()
{
    return QStringLiteral("READY TO SCAN");
}

QString heroTitle()
{
    return QStringLiteral("Find exact copies of the same file");
}

QString heroBody()
{
    return QStringLiteral("Larkspan compares what is inside each file, not its name. Nothing is ticked for you, and "
                          "every group always keeps at least one copy.");
}

QString lookIn()
{
    return QStringLiteral("Look in");
}

QString addFolderTitle()
{
    return QStringLiteral("Add Folder\u2026");
}

QString minimumTitle()
{
    return QStringLiteral("Ignore files smaller than");
}

QString externalHint()
{
    return QStringLiteral("External drives are scanned only when you add one here.");
}

// An external folder "Photos" on the volume "Backup" gives "Photos on Backup". For a folder that
// is not external the volume is left out even when it is filled in.
QString chipTitle(const DuplicatesFolder& folder)
{
    // A volume without a name says nothing after " on ".
    return folder.external && !folder.volume.isEmpty() ? shown(folder.name) + QStringLiteral(" on ") + shown(folder.volume)
                                                       : shown(folder.name);
}

QString chipValue(const DuplicatesFolder& folder)
{
    return folder.included ? QStringLiteral("included") : QStringLiteral("not included");
}

bool offersRemove(const DuplicatesFolder& folder)
{
    // Built once, on the first call. The raw name is compared, exactly and with case, and the
    // external test comes first, so a "Documents" folder on an external drive can still be
    // removed.
    static const QStringList defaults{QStringLiteral("Downloads"), QStringLiteral("Documents"), QStringLiteral("Desktop")};
    return folder.external || !defaults.contains(folder.name);
}

QString removeLabel(const DuplicatesFolder& folder)
{
    return QStringLiteral("Remove ") + shown(folder.name);
}

QString externalNote(const DuplicatesFolder& folder, const QString& startupDisk)
{
    // Unlike chipTitle(), this text cannot leave the volume out, because the sentences name it
    // three times; the folder's own name stands in when the volume has none. The external flag is
    // not checked here, so call this only for an external folder.
    const QString volume = shown(folder.volume.isEmpty() ? folder.name : folder.volume);
    return QStringLiteral("\u201C") + volume
        + QStringLiteral("\u201D is an external drive. Larkspan scans it only because you added it. A copy on ") + volume
        + QStringLiteral(" frees space on ") + volume + QStringLiteral(", not on ") + shown(startupDisk)
        + QStringLiteral(". If you eject the drive before moving copies, those copies are skipped.");
}

QString missingNote(const DuplicatesFolder& folder)
{
    return shown(folder.name) + QStringLiteral(" isn't there any more. Remove it or choose it again.");
}

QString scanningCaption(const QList<DuplicatesFolder>& folders)
{
    return QStringLiteral("SCANNING \u00B7 ") + QString::number(includedCount(folders)) + QStringLiteral(" folders");
}

QString scanningFigure()
{
    return FigureText::withUnit(QStringLiteral("0"), QStringLiteral("%"));
}

QString scanningSpoken(qsizetype groups)
{
    // The percentage must stay the same as the one scanningFigure() shows; only the group count
    // varies between calls.
    return QStringLiteral("Scanning, 0 percent, ") + groupCount(groups) + QStringLiteral(" confirmed so far");
}

QList<Row> stages(DuplicateMinimum minimum)
{
    // The rows run from the widest step to the narrowest: list, compare sizes, then read contents.
    // Only the first depends on the minimum, for example "files of 10 MB or more".
    return {{QStringLiteral("Listing files"), QStringLiteral("files of ") + minimumLabel(minimum) + QStringLiteral(" or more")},
            {QStringLiteral("Matching sizes"), QStringLiteral("Only files with the same size can be copies")},
            {QStringLiteral("Checking contents"), QStringLiteral("Reading each candidate to confirm it is an exact copy")}};
}

QString scanningNote()
{
    // This is the same shortcut that footerHint() gives while scanning, so change both together.
    return QStringLiteral("Scanning only reads files. Nothing moves until you tick copies and confirm. Stop any time "
                          "with ")
        + KeyText::keys(QStringLiteral("Ctrl+.")) + QStringLiteral(" to see the groups confirmed so far.");
}

QString emptyTitle(DuplicateMinimum minimum, const QList<DuplicatesFolder>& folders)
{
    // Two included folders read "in Downloads · Documents." with the full stop added after the
    // list.
    return QStringLiteral("No duplicate files of ") + minimumLabel(minimum) + QStringLiteral(" or more in ")
        + folderList(folders) + QLatin1Char('.');
}

QString checkedLine(const QDateTime& at, qint64 listed)
{
    // "Today" is fixed text and the date in the argument is not looked at, so the line holds only
    // for a scan made on the current day.
    return QStringLiteral("Scanned today at ") + time(at) + QStringLiteral(" \u00B7 ") + QString::number(listed)
        + QStringLiteral(" files checked");
}

QString summaryCaption(DuplicatesPhase phase)
{
    return phase == DuplicatesPhase::partial ? QStringLiteral("PARTIAL RESULTS \u00B7 RECLAIMABLE")
                                             : QStringLiteral("RECLAIMABLE FROM DUPLICATES");
}

QString summaryFigure(double bytes, qsizetype groups)
{
    // The total and the count are not checked against each other; the caller must take both from
    // the same set of groups.
    return ByteFormat::string(bytes) + QStringLiteral(" in ") + groupCount(groups);
}

QString summaryScope(const QList<DuplicatesFolder>& folders, DuplicateMinimum minimum)
{
    return folderList(folders) + QStringLiteral(" \u00B7 ") + minimumLabel(minimum) + QStringLiteral(" and up");
}

QString scanTime(DuplicatesPhase phase, const QDateTime& at)
{
    // The parentheses are needed because + binds tighter than ?:. Without them the time would be
    // added only to the "Scanned" text, and a stopped scan would show none.
    return (phase == DuplicatesPhase::partial ? QStringLiteral("Stopped today at ") : QStringLiteral("Scanned today at "))
        + time(at);
}

QString whatWasSkippedTitle()
{
    return QStringLiteral("What was skipped");
}

QStringList skippedLines(const QList<DuplicateSkip>& skips)
{
    using R = DuplicateSkipReason;
    // The order here is the order of the output. Two rows merge two reasons each, and no reason
    // stands in two rows, so a skip is counted at most once. A reason that is in no row adds to no
    // count, so a new one needs a place here.
    const struct {
        const char* label;
        QList<R> reasons;
    } lines[] = {
        {"bundles", {R::package}},
        {"protected", {R::systemRoot, R::protected_}},
        {"iCloud-only", {R::dataless}},
        {"hard links", {R::symlink, R::hardLink}},
        {"unreadable", {R::unreadable}},
    };
    QStringList out;
    for (const auto& line : lines) {
        // Each row goes through all the skips again: two symlinks and one hard link give "3 hard
        // links". A count of zero still produces its line.
        const auto count = std::count_if(skips.cbegin(), skips.cend(),
                                         [&](const DuplicateSkip& skip) { return line.reasons.contains(skip.reason); });
        out << QString::number(count) + QLatin1Char(' ') + QLatin1String(line.label);
    }
    return out;
}

QString alwaysSkippedCaption()
{
    return QStringLiteral("ALWAYS SKIPPED");
}

QList<Row> alwaysSkipped()
{
    // The rows keep the order of the first four labels in skippedLines(); unreadable files have a
    // count there but no row here.
    return {{QStringLiteral("Apps, packages and libraries"),
             QStringLiteral("app, Photos, Music and Mail libraries, and other bundles are never opened.")},
            {QStringLiteral("System and protected folders"),
             QStringLiteral("System folders, Larkspan's own files and items Big & Forgotten protects.")},
            {QStringLiteral("Files stored only in iCloud"), QStringLiteral("Larkspan doesn't download them to compare them.")},
            {QStringLiteral("Hard links and symbolic links"),
             QStringLiteral("They point at one file already on disk, so trashing them frees nothing.")}};
}

QString noMatches(const QString& query)
{
    // A pasted query can hold a line break too, so it is cleaned like a name from the disk.
    return QStringLiteral("No matches for \"") + shown(query) + QLatin1Char('"');
}

QString clearSearchTitle()
{
    return QStringLiteral("Clear Search");
}

// ---- Group table ---------------------------------------------------------------

QStringList tableHeaders()
{
    return {QStringLiteral("FILE"), QStringLiteral("COPIES"), QStringLiteral("EACH"), QStringLiteral("RECLAIMABLE")};
}

QString searchPrompt()
{
    return QStringLiteral("Search duplicates");
}

QString copies(qsizetype count)
{
    // The singular is for exactly 1. The table, the move confirmation and the success texts share
    // this wording.
    return count == 1 ? QStringLiteral("1 copy") : QString::number(count) + QStringLiteral(" copies");
}

QString copiesColumn(qsizetype ticked, qsizetype count)
{
    // With 1 of 3 copies ticked this gives "1 of 3 ticked"; with none ticked it falls through to
    // "3 copies".
    if (ticked > 0)
        return QString::number(ticked) + QStringLiteral(" of ") + QString::number(count) + QStringLiteral(" ticked");
    return copies(count);
}

QString reclaimable(const DuplicateGroup& group)
{
    // Three copies of 4,000,000 bytes give 8,000,000, since one copy stays. A double holds whole
    // numbers exactly up to 2^53, and rounding beyond that does not matter for a displayed size.
    return ByteFormat::string(double(reclaimableBytes(group)));
}

QString rowValue(const DuplicateGroup& group)
{
    // The count includes the copy that stays while the size leaves it out, so "3 copies" goes with
    // the space of two. The size comes from the same function as in reclaimable(), which keeps the
    // spoken and the shown figure in step.
    return copies(group.members.size()) + QStringLiteral(", ") + DuplicatesCopy::spoken(double(reclaimableBytes(group)))
        + QStringLiteral(" reclaimable");
}

// ---- Move confirmation -----------------------------------------------------------

QString showPaths(qsizetype paths)
{
    return QStringLiteral("Show the ") + copies(paths);
}

QString cancelTitle()
{
    return QStringLiteral("Cancel");
}

QString moveToTrashTitle()
{
    return QStringLiteral("Move to Trash");
}

// ---- Success card and done list -----------------------------------------------------

QString successCaption()
{
    return QStringLiteral("MOVED TO TRASH \u00B7 FINDER CONFIRMED");
}

QString successFigure(std::int64_t bytes)
{
    return ByteFormat::string(double(bytes)) + QStringLiteral(" moved");
}

QString successLine(int copied, int groups)
{
    // The parameter is not called copies, as in the header, because that name would hide the
    // function copies() called here. The verb follows the number of copies, not of groups: 1 and 1
    // give "1 copy from 1 group is in the Trash."
    return copies(copied) + QStringLiteral(" from ") + groupCount(groups)
        + (copied == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
        + QStringLiteral(" in the Trash. Every group still has its kept copy.");
}

QString doneTitle()
{
    return QStringLiteral("Done");
}

QString showInTrashTitle()
{
    return QStringLiteral("Show in Trash");
}

QString doneHeader(qsizetype groups)
{
    return QStringLiteral("Done this time \u00B7 ") + groupCount(groups);
}

QString kept(qsizetype members)
{
    return copies(members) + QStringLiteral(" kept");
}

// ---- Toast and footer --------------------------------------------------------------

QString undoTitle()
{
    return QStringLiteral("Undo");
}

QString footerNote()
{
    return QStringLiteral("Items move to the Trash, not straight to deletion.");
}

QString footerHint(DuplicatesPhase phase)
{
    // The three phases that follow a scan share the hint below the switch; ready and scanning
    // return their own.
    switch (phase) {
    case DuplicatesPhase::ready: return KeyText::keys(QStringLiteral("Ctrl+Shift+R")) + QStringLiteral(" Scan");
    case DuplicatesPhase::scanning: return KeyText::keys(QStringLiteral("Ctrl+.")) + QStringLiteral(" Stop scan");
    case DuplicatesPhase::results:
    case DuplicatesPhase::empty:
    case DuplicatesPhase::partial: break;
    }
    // Ctrl+Shift+R is the shortcut of the ready phase as well; only its label changes, from Scan
    // to Rescan, as in scanTitle().
    return QStringLiteral("Space tick copy \u00B7 ") + KeyText::keys(QStringLiteral("Ctrl+Backspace"))
        + QStringLiteral(" Move to Trash\u2026 \u00B7 ") + KeyText::keys(QStringLiteral("Ctrl+Shift+R"))
        + QStringLiteral(" Rescan");
}

} // namespace DuplicatesViewCopy

/*
 * Turns scan phases, queries and candidate rows into the wording, badges, menus and empty states
 * shown to the user. Data goes one way: values come in as arguments, small formatters such as
 * sizeText, activityText and folder render the parts, and larger ones such as accessibilityLabel
 * and reviewDetail join those parts, so a change to a small formatter shows up in several places.
 * Nothing is kept between calls and no order of calls is needed. Times arrive as seconds since
 * 1970, and the current time is passed in rather than read here.
 */
#include "bigforgotten/BigForgottenViewCopy.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/TimeFormat.h"

#include <QDateTime>
#include <QLocale>

using namespace BigForgotten;

namespace BigForgottenViewCopy {

namespace {

QString bytesText(qint64 bytes)
{
    // A double holds whole byte counts exactly up to 2^53, about 9 PB, so the conversion loses
    // nothing at ordinary file sizes.
    return ByteFormat::string(double(bytes));
}

QDateTime moment(double seconds)
{
    // The cast drops what is left below a millisecond: 12.3456 seconds becomes 12345 ms. The
    // result is in UTC, so anything shown as a clock time must be converted first, as
    // finishedClock does.
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

} // namespace

QString searchPrompt() { return QStringLiteral("Name contains"); }

QString primaryTitle(const ScanPhase& phase)
{
    switch (phase.kind) {
    case ScanPhase::Kind::scanning: return QStringLiteral("Stop");
    case ScanPhase::Kind::idle: return QStringLiteral("Scan");
    // A stopped scan is treated like a finished one. Both leave the switch for the shared return,
    // which also catches a value outside the enum. Without a default label, a compiler that checks
    // enum switches can point out a newly added kind.
    case ScanPhase::Kind::finished:
    case ScanPhase::Kind::stopped: break;
    }
    return QStringLiteral("Refresh");
}

bool primaryIsStop(const ScanPhase& phase) { return phase.kind == ScanPhase::Kind::scanning; }

QString fullDiskAccessBanner(bool settingsOpen)
{
    // Names the button that opens the privacy settings only where it shows.
    if (settingsOpen)
        return QStringLiteral("Full Disk Access is off. Results are incomplete. Open Privacy Settings, then scan "
                              "again to include the protected folders.");
    return QStringLiteral("Full Disk Access is off. Results are incomplete: the protected folders are left out. Scan "
                          "again once Larkspan can read them.");
}
QString openPrivacySettingsTitle() { return QStringLiteral("Open Privacy Settings"); }
QString scanAgainTitle() { return QStringLiteral("Scan Again"); }
QString lastOpenedBanner()
{
    return QStringLiteral("Last-opened dates aren\u2019t available. Using modified and added dates.");
}

QString scopeLabel() { return QStringLiteral("Scope"); }
QString chooseFolderTitle() { return QStringLiteral("Choose Folder\u2026"); }
QString filesCounted(qint64 files) { return QString::number(files) + QStringLiteral(" files counted"); }
QString partialPill() { return QStringLiteral("Partial"); }
QString unreadablePill() { return QStringLiteral("Some folders couldn't be read"); }

QString finishedClock(double seconds)
{
    // moment gives UTC, and without this step the user would read a shifted hour and, near
    // midnight, the wrong day. Date and time are both taken from this one value, so they can't
    // disagree.
    const QDateTime local = moment(seconds).toLocalTime();
    const QLocale locale = QLocale::system();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::ShortFormat);
}

QString resultsFrom(const QString& clock)
{
    return QStringLiteral("Results from ") + clock + QStringLiteral(". Press Refresh to update.");
}

QString sizeLabel() { return QStringLiteral("Size"); }
// Plain byte counts in decimal steps, smallest first: 50'000'000 is fifty million bytes, not 50
// times 1024 squared.
QList<qint64> sizeThresholds() { return {50'000'000, 100'000'000, 500'000'000, 1'000'000'000, 5'000'000'000}; }
QString ageLabel() { return QStringLiteral("Not opened in"); }
QList<int> ageMonths() { return {3, 6, 12, 24}; }
QString monthsEntry(int months) { return QString::number(months) + QStringLiteral(" months"); }
QString cloudOnlyToggle() { return QStringLiteral("Show files stored only in iCloud"); }
QString kindLabel() { return QStringLiteral("Kind"); }

QString kindEntry(Kind kind)
{
    switch (kind) {
    case Kind::any: return QStringLiteral("Any kind");
    case Kind::video: return QStringLiteral("Video");
    case Kind::audio: return QStringLiteral("Audio");
    case Kind::image: return QStringLiteral("Images");
    case Kind::archive: return QStringLiteral("Archives and disk images");
    case Kind::app: return QStringLiteral("Apps and packages");
    case Kind::document: return QStringLiteral("Documents");
    case Kind::developer: return QStringLiteral("Developer");
    // Leaves the switch for the return below, so an unknown value also reads as "Other" instead of
    // running off the end of the function.
    case Kind::other: break;
    }
    return QStringLiteral("Other");
}

QString locationLabel() { return QStringLiteral("Location"); }

QString locationEntry(LocationBucket bucket)
{
    switch (bucket) {
    case LocationBucket::any: return QStringLiteral("Anywhere");
    case LocationBucket::downloads: return QStringLiteral("Downloads");
    case LocationBucket::desktop: return QStringLiteral("Desktop");
    case LocationBucket::documents: return QStringLiteral("Documents");
    case LocationBucket::movies: return QStringLiteral("Movies");
    case LocationBucket::library: return QStringLiteral("Library");
    case LocationBucket::other: break;
    }
    return QStringLiteral("Other");
}

QString hideUnindexedToggle() { return QStringLiteral("Hide files that were never indexed"); }
QString clearFiltersTitle() { return QStringLiteral("Clear filters"); }

Query cleared(Query query)
{
    // The query was taken by value, so these resets touch a copy and the caller has to use the
    // returned one. A new filter field must be reset here as well, or it will survive the clear
    // button.
    query.nameContains.clear();
    query.kind = Kind::any;
    query.location = LocationBucket::any;
    query.hideUnindexed = false;
    return query;
}

QString fileCount(int count)
{
    // Only exactly 1 takes the singular; 0 gives "0 files".
    return QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString tileSpoken(ViewMode view, int count, qint64 bytes)
{
    return title(view) + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" files, ") + bytesText(bytes);
}

QString selectedCount(int count) { return QString::number(count) + QStringLiteral(" selected"); }
QString selectAllTitle() { return QStringLiteral("All files"); }
QString selectAllReadyTip() { return QStringLiteral("Select every row in this view that can be moved"); }

QString reason(const SelectAllBlock& block)
{
    // The block holds one alternative at a time, and get_if returns null for the others. Each
    // sentence pairs the limit from Rules with the figure stored in the block, so changing a limit
    // there changes the text too. A block of neither kind gets the general sentence at the end.
    if (const auto* rows = std::get_if<SelectAllBlock::TooManyRows>(&block.value))
        return QStringLiteral("Select all is off for views over ") + QString::number(Rules::kSelectAllRows)
            + QStringLiteral(" rows. This view has ") + QString::number(rows->count) + QStringLiteral(".");
    if (const auto* large = std::get_if<SelectAllBlock::TooLarge>(&block.value))
        return QStringLiteral("Select all is off for views over ") + bytesText(Rules::kSelectAllBytes)
            + QStringLiteral(". This view has ") + bytesText(large->bytes) + QStringLiteral(".");
    return QStringLiteral("Nothing in this view can be selected all at once.");
}

QString revealTitle() { return QStringLiteral("Reveal in Finder"); }
QString revealInTrashTitle() { return QStringLiteral("Reveal in Trash"); }
QString undoTitle() { return QStringLiteral("Undo"); }
QString reviewTitle() { return QStringLiteral("Review"); }
QString moveTitle() { return QStringLiteral("Move to Trash"); }

QString fileName(const QString& path)
{
    QString trimmed = path;
    // Trailing slashes go first, or a folder path would give an empty name: "/a/b//" is cut to
    // "/a/b" and yields "b". The size check stops at one character, so "/" stays whole here, and
    // its name then comes out empty because nothing follows the slash.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

QString folder(const QString& path)
{
    QString trimmed = path;
    // The same trimming as in fileName, so both split a path at the same slash: "/a/b/" gives the
    // folder "/a" and the name "b".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // A bare name such as "b" has no folder part and gives an empty string.
    if (slash < 0)
        return {};
    // For "/a" the last slash is at 0, and left(0) would be empty, so the root is spelled out.
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

QString sizeText(const Candidate& row)
{
    // The cloud-only check comes first, so such a row shows where the file is and not a byte
    // count.
    return row.storage.isCloudOnly() ? QStringLiteral("In iCloud") : bytesText(row.storage.bytes());
}

QString activityText(const std::optional<LastActivity>& activity, double now)
{
    if (!activity)
        return QStringLiteral("\u2014");
    // Whatever is neither opened nor modified reads as "added", so a new activity source would
    // need its own case here.
    const QString word = activity->source == ActivitySource::opened   ? QStringLiteral("opened")
                       : activity->source == ActivitySource::modified ? QStringLiteral("modified")
                                                                      : QStringLiteral("added");
    // Both times pass through moment, so the difference is taken between two UTC values and the
    // local time zone plays no part.
    return word + QLatin1Char(' ') + TimeFormat::ago(moment(activity->date), moment(now));
}

QString sourceLine(const Candidate& row)
{
    return row.sourceHost ? QStringLiteral("from ") + *row.sourceHost : QString();
}

QString accessibilityLabel(const Candidate& row, double now)
{
    // One sentence for a screen reader, built from the same pieces as the visible row, for example
    // "a.mov, 3.4 GB, last opened 5 min. ago, in /Movies". The activity word has to read well
    // after "last ".
    QString label = fileName(row.primaryPath) + QStringLiteral(", ") + sizeText(row) + QStringLiteral(", last ")
        + activityText(row.activity, now) + QStringLiteral(", in ") + folder(row.primaryPath);
    // sourceLine is empty without a host, so the test is repeated here to avoid a dangling comma
    // at the end of the label.
    if (row.sourceHost)
        label += QStringLiteral(", ") + sourceLine(row);
    return label;
}

QString accessibilityValue(const Candidate& row, bool selected)
{
    QString value = selected ? QStringLiteral("Selected") : QStringLiteral("Not selected");
    // At most one note is added. Caution is asked first and would win if a verdict answered yes to
    // both.
    if (row.verdict.isCaution())
        value += QStringLiteral(", App data");
    else if (row.verdict.isProtected())
        value += QStringLiteral(", Protected");
    return value;
}

QString explanation(const ProtectedReason& reason)
{
    // The lambda is compiled once for each alternative of the variant, and if constexpr discards
    // the branches that don't match. That is what lets value.rule and value.library appear here,
    // though not every alternative needs to have them.
    return std::visit(
        [](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            // The leading :: picks the global function that explains a path rule, not this
            // namespace's function, which takes a whole ProtectedReason. The last branch below has
            // no type test: an alternative added to the variant without its own branch would
            // compile and get the Mail and Messages sentence.
            if constexpr (std::is_same_v<T, ProtectedReason::Path>)
                return ::explanation(value.rule);
            else if constexpr (std::is_same_v<T, ProtectedReason::Library>)
                return value.library == UserLibrary::photos ? QStringLiteral("Part of the Photos library.")
                                                            : QStringLiteral("Part of the Music library.");
            else if constexpr (std::is_same_v<T, ProtectedReason::DeviceBackup>)
                return QStringLiteral("An iPhone or iPad backup.");
            else if constexpr (std::is_same_v<T, ProtectedReason::TimeMachineStore>)
                return QStringLiteral("A Time Machine backup.");
            else if constexpr (std::is_same_v<T, ProtectedReason::CloudOnly>)
                return QStringLiteral("Stored only in iCloud. Moving it frees nothing on this Mac.");
            else if constexpr (std::is_same_v<T, ProtectedReason::SystemLibrary>)
                return QStringLiteral("This is inside /Library on the startup disk.");
            else if constexpr (std::is_same_v<T, ProtectedReason::AppBundle>)
                return QStringLiteral("This is an application. Use Uninstall Instead.");
            else
                return QStringLiteral("Mail, Messages, keychains, and similar Library data stay in place.");
        },
        reason.value);
}

QList<Badge> badges(const Candidate& row)
{
    // The tests are independent, so one row can carry several badges, and the order of the appends
    // is the order in the list.
    QList<Badge> out;
    if (row.storage.isCloudOnly())
        out.append({QStringLiteral("In iCloud"), QStringLiteral("info"), QString()});
    if (row.indexing)
        out.append({QStringLiteral("Indexing"), QStringLiteral("info"),
                     QStringLiteral("The scan has not confirmed this size yet.")});
    if (!row.otherLinks.isEmpty()) {
        // The count leaves out the row's own path: one entry gives "Shared with 1 other path",
        // three give "Shared with 3 other paths".
        const qsizetype links = row.otherLinks.size();
        out.append({QStringLiteral("Hard link"), QStringLiteral("info"),
                     QStringLiteral("Shared with ") + QString::number(links) + QStringLiteral(" other path")
                         + (links == 1 ? QString() : QStringLiteral("s"))});
    }
    if (row.verdict.isCaution())
        out.append({QStringLiteral("App data"), QStringLiteral("warn"),
                     QStringLiteral("Inside your Library folder. Tick it on its own to move it.")});
    // reason() is empty when there is nothing to explain, and then no badge is added. The tooltip
    // is the full sentence from explanation.
    if (const std::optional<ProtectedReason> why = row.verdict.reason())
        out.append({QStringLiteral("Protected"), QStringLiteral("muted"), explanation(*why)});
    return out;
}

bool canTick(const Candidate& row, const ScanPhase& phase)
{
    // All three conditions must hold. The phase test locks every row while a scan runs, whatever
    // its verdict; a caution verdict alone does not lock the row.
    return !row.storage.isCloudOnly() && !row.verdict.isProtected() && phase.kind != ScanPhase::Kind::scanning;
}

bool offersUninstall(const Candidate& row)
{
    // Both tests are needed: a plain file named "x.app" fails on its shape, and a package with
    // another ending fails on its name.
    return row.shape == ItemShape::package && row.primaryPath.toLower().endsWith(QLatin1String(".app"));
}

QList<MenuEntry> menu(const Candidate& row, bool confirming)
{
    // Reveal comes first in every menu. Quick Look is left out while confirming, and the uninstall
    // entry, when offered, comes last.
    QList<MenuEntry> entries{{MenuAction::reveal, revealTitle()}};
    if (!confirming)
        entries.append({MenuAction::quickLook, QStringLiteral("Quick Look")});
    entries.append({MenuAction::showInDiskMap, QStringLiteral("Show in Disk Map")});
    if (offersUninstall(row))
        entries.append({MenuAction::uninstallInstead, QStringLiteral("Uninstall Instead")});
    return entries;
}

EmptyState emptyState(const ScanPhase& phase, const Query& query, const QHash<ViewMode, int>& counts)
{
    // The order of the checks decides which message wins. Scanning and idle come before the
    // filters, because an empty list then says nothing about the filters: a narrowed query during
    // a scan still shows "Scanning". The fields are filled by position, and the first four are all
    // strings, so swapping two would still compile.
    if (phase.kind == ScanPhase::Kind::scanning)
        return {QStringLiteral("hourglass"), QStringLiteral("Scanning"),
                QStringLiteral("Stop keeps what has been counted so far."), QString(), EmptyAction::none, {}};
    if (phase.kind == ScanPhase::Kind::idle)
        return {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Find big and forgotten files"),
                QStringLiteral("Scan to list large files and files you have not opened in a while. Nothing is "
                               "selected until you tick it."),
                QStringLiteral("Scan"), EmptyAction::scan, {}};
    if (query.narrows())
        return {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("No files match these filters"),
                QStringLiteral("Name, kind, location, and the index filter are hiding every row."),
                clearFiltersTitle(), EmptyAction::clearFilters, {}};
    // Reached only after a finished or stopped scan with no narrowing filter. The view itself is
    // empty, and the counts of the views are handed to Rules, which may name another view to
    // switch to.
    const EmptyList empty = Rules::emptyList(query.view, counts);
    EmptyState state{QStringLiteral("checkmark.circle"), empty.title, empty.hint, QString(), EmptyAction::none, {}};
    // Title, action and view are set together, so a switchView state always carries the view to
    // open. Without a suggestion the state keeps its empty title and no action.
    if (empty.switchTo) {
        state.actionTitle = QStringLiteral("Show ") + title(*empty.switchTo);
        state.action = EmptyAction::switchView;
        state.view = empty.switchTo;
    }
    return state;
}

QString reviewHeading() { return QStringLiteral("Review"); }
QString closeTitle() { return QStringLiteral("Close"); }
QString removeFromReview(const QString& name)
{
    return QStringLiteral("Remove ") + name + QStringLiteral(" from the review");
}
QString reviewDetail(const Candidate& row, double now)
{
    // Uses the row's own formatters, so a cloud-only file reads "In iCloud" here too, and one
    // without activity ends in a dash.
    return sizeText(row) + QStringLiteral(" \u00b7 ") + activityText(row.activity, now);
}
QString reviewTotal(qint64 bytes) { return QStringLiteral("Total ") + bytesText(bytes); }
QString reviewReclaim(qint64 bytes)
{
    return QStringLiteral("About ") + bytesText(bytes) + QStringLiteral(" is freed once the Trash is emptied.");
}
QString reviewQuitHint() { return QStringLiteral("Quit any app that is using these files before you move them."); }

} // namespace BigForgottenViewCopy

// The Big & Forgotten screen's texts and display decisions, by table.
#include "bigforgotten/BigForgottenViewCopy.h"

#include <gtest/gtest.h>

namespace {

using namespace BigForgotten;
namespace Copy = BigForgottenViewCopy;

// A fixed present, in seconds since 1970, handed to the functions that word a date relative to
// now. The texts then do not depend on the day the tests run.
constexpr double kCopyNow = 1'800'000'000;

// Sets only the identity, path and size. The verdict, activity, host and links keep their
// defaults, which the tests below rely on: such a row has no badges, shows a dash for its activity
// and can be ticked.
Candidate copyRow(const QString& path, qint64 bytes = 120'000'000)
{
    Candidate row;
    row.id = {1, 2};
    row.primaryPath = path;
    row.storage = Storage::allocated(bytes);
    return row;
}

// Only a running scan turns the button into Stop, and primaryIsStop() has to agree with the title,
// or the button would do something other than it says. Stopped and finished scans share "Refresh".
TEST(BigForgottenViewCopy, PrimaryButtonByPhase)
{
    EXPECT_EQ(Copy::primaryTitle(ScanPhase::idle()), "Scan");
    EXPECT_EQ(Copy::primaryTitle(ScanPhase::scanning()), "Stop");
    EXPECT_EQ(Copy::primaryTitle(ScanPhase::stopped()), "Refresh");
    EXPECT_EQ(Copy::primaryTitle(ScanPhase::finished(true)), "Refresh");
    EXPECT_TRUE(Copy::primaryIsStop(ScanPhase::scanning()));
    EXPECT_FALSE(Copy::primaryIsStop(ScanPhase::finished(false)));
}

TEST(BigForgottenViewCopy, CountsTilesAndSelectAllReasons)
{
    // Only a count of exactly one takes the singular; zero reads as a plural.
    EXPECT_EQ(Copy::fileCount(1), "1 file");
    EXPECT_EQ(Copy::fileCount(0), "0 files");
    EXPECT_EQ(Copy::fileCount(501), "501 files");
    // The spoken tile says " files" whatever the count.
    EXPECT_EQ(Copy::tileSpoken(ViewMode::big, 1, 3'400'000'000), "Big, 1 files, 3.4\u00a0GB");
    // The number is written without a thousands separator.
    EXPECT_EQ(Copy::filesCounted(123456), "123456 files counted");
    EXPECT_EQ(Copy::selectedCount(2), "2 selected");
    EXPECT_EQ(Copy::reason({SelectAllBlock::TooManyRows{501}}),
              "Select all is off for views over 500 rows. This view has 501.");
    // One byte over the limit. Rounded to one decimal, both figures read 200.0 GB, so the sentence
    // names the same size twice; the next case shows them apart. The no-break space keeps number
    // and unit on one line.
    EXPECT_EQ(Copy::reason({SelectAllBlock::TooLarge{200'000'000'001}}),
              "Select all is off for views over 200.0\u00a0GB. This view has 200.0\u00a0GB.");
    EXPECT_EQ(Copy::reason({SelectAllBlock::TooLarge{250'000'000'000}}),
              "Select all is off for views over 200.0\u00a0GB. This view has 250.0\u00a0GB.");
    EXPECT_EQ(Copy::reason({SelectAllBlock::NothingSelectable{}}), "Nothing in this view can be selected all at once.");
    EXPECT_EQ(Copy::resultsFrom("1/2/27 9:41"), "Results from 1/2/27 9:41. Press Refresh to update.");
    EXPECT_EQ(Copy::monthsEntry(24), "24 months");
}

TEST(BigForgottenViewCopy, RowTextsAndSpokenForms)
{
    Candidate plain = copyRow("/Users/ann/Movies/Trip.mov");
    EXPECT_EQ(Copy::fileName(plain.primaryPath), "Trip.mov");
    EXPECT_EQ(Copy::folder(plain.primaryPath), "/Users/ann/Movies");
    // For a file directly under the root the folder is "/" and not an empty string.
    EXPECT_EQ(Copy::folder("/Trip.mov"), "/");
    EXPECT_EQ(Copy::activityText(std::nullopt, kCopyNow), "\u2014");
    // The spoken label runs name, size, last activity, folder. The host is added at the end only
    // when the row has one, as the next row shows.
    EXPECT_EQ(Copy::accessibilityLabel(plain, kCopyNow),
              "Trip.mov, 120.0\u00a0MB, last \u2014, in /Users/ann/Movies");
    EXPECT_EQ(Copy::accessibilityValue(plain, false), "Not selected");
    EXPECT_EQ(Copy::accessibilityValue(plain, true), "Selected");

    Candidate opened = plain;
    opened.activity = LastActivity{kCopyNow - 3 * 86400.0, ActivitySource::opened, true};
    opened.sourceHost = "media.example.org";
    // Only the start of the text is pinned down, not how the date is written. The check after it
    // rules out the dash that stands for a missing date.
    EXPECT_TRUE(Copy::activityText(opened.activity, kCopyNow).startsWith("opened "));
    EXPECT_NE(Copy::activityText(opened.activity, kCopyNow), "opened \u2014");
    EXPECT_TRUE(Copy::accessibilityLabel(opened, kCopyNow).endsWith(", in /Users/ann/Movies, from media.example.org"));
    EXPECT_EQ(Copy::sourceLine(opened), "from media.example.org");
    EXPECT_EQ(Copy::reviewDetail(plain, kCopyNow), "120.0\u00a0MB \u00b7 \u2014");

    Candidate cautioned = plain;
    cautioned.verdict = Selectability::caution(Caution::appData);
    // The selection state comes first and the caution or "Protected" follows it, so a listener
    // hears why a row is special whether or not it is ticked.
    EXPECT_EQ(Copy::accessibilityValue(cautioned, false), "Not selected, App data");
    Candidate guarded = plain;
    guarded.verdict = Selectability::protectedBy(ProtectedReason::appBundle());
    EXPECT_EQ(Copy::accessibilityValue(guarded, true), "Selected, Protected");
}

// Badges follow a fixed order: cloud, indexing, hard link, verdict. The checks by position depend
// on it.
TEST(BigForgottenViewCopy, BadgesInOrderWithTheirTips)
{
    Candidate row = copyRow("/Users/ann/Library/Caches/x.bin");
    // The path lies in a Library folder and there is still no badge: badges go by the fields of
    // the row, and the verdict here is the default one.
    EXPECT_TRUE(Copy::badges(row).isEmpty());

    row.storage = Storage::cloudOnly();
    row.indexing = true;
    row.otherLinks = {"/Users/ann/a", "/Users/ann/b"};
    row.verdict = Selectability::caution(Caution::appData);
    const QList<Copy::Badge> all = Copy::badges(row);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], (Copy::Badge{"In iCloud", "info", ""}));
    EXPECT_EQ(all[1], (Copy::Badge{"Indexing", "info", "The scan has not confirmed this size yet."}));
    EXPECT_EQ(all[2], (Copy::Badge{"Hard link", "info", "Shared with 2 other paths"}));
    EXPECT_EQ(all[3], (Copy::Badge{"App data", "warn", "Inside your Library folder. Tick it on its own to move it."}));
    // A cloud-only file shows where it is in place of a size.
    EXPECT_EQ(Copy::sizeText(row), "In iCloud");

    row.otherLinks = {"/Users/ann/a"};
    row.verdict = Selectability::protectedBy(ProtectedReason::userLibrary(UserLibrary::music));
    const QList<Copy::Badge> guarded = Copy::badges(row);
    // Still at index 2, because the cloud and indexing marks set above remain on the row. A single
    // other link takes the singular "path".
    EXPECT_EQ(guarded[2].tooltip, "Shared with 1 other path");
    // "Protected" takes the place of "App data" at the end, and the reason for it moves into the
    // tooltip.
    EXPECT_EQ(guarded.last(), (Copy::Badge{"Protected", "muted", "Part of the Music library."}));
}

TEST(BigForgottenViewCopy, EveryProtectedReasonHasItsSentence)
{
    // Some reasons carry a detail that chooses the sentence: path() takes a disk map rule, and
    // userLibrary() the library to be named. The others stand for one sentence each.
    const QList<std::pair<ProtectedReason, QString>> table{
        {ProtectedReason::path(SpaceMapRule::volumeRoot), "The volume itself stays in place."},
        {ProtectedReason::path(SpaceMapRule::homeFolder),
         "This folder stays in place. Items inside it can still be moved."},
        {ProtectedReason::path(SpaceMapRule::runningAppPackage),
         "This belongs to an app that is still open. Quit the app before moving it."},
        {ProtectedReason::userLibrary(UserLibrary::photos), "Part of the Photos library."},
        {ProtectedReason::deviceBackup(), "An iPhone or iPad backup."},
        {ProtectedReason::timeMachineStore(), "A Time Machine backup."},
        {ProtectedReason::cloudOnly(), "Stored only in iCloud. Moving it frees nothing on this Mac."},
        {ProtectedReason::systemLibrary(), "This is inside /Library on the startup disk."},
        {ProtectedReason::appBundle(), "This is an application. Use Uninstall Instead."},
        {ProtectedReason::criticalLibrary(), "Mail, Messages, keychains, and similar Library data stay in place."},
    };
    // The expected sentence is added to the failure message, which tells the row of the table that
    // went wrong.
    for (const auto& [reason, sentence] : table)
        EXPECT_EQ(Copy::explanation(reason), sentence) << sentence.toStdString();
}

TEST(BigForgottenViewCopy, TickingAndTheRowMenu)
{
    Candidate file = copyRow("/Users/ann/Downloads/Tool.APP");
    EXPECT_TRUE(Copy::canTick(file, ScanPhase::finished(false)));
    // The same row can be ticked once the scan has finished but not while one is running, so the
    // phase counts as well as the row.
    EXPECT_FALSE(Copy::canTick(file, ScanPhase::scanning()));
    Candidate cloud = file;
    cloud.storage = Storage::cloudOnly();
    EXPECT_FALSE(Copy::canTick(cloud, ScanPhase::finished(false)));
    Candidate guarded = file;
    guarded.verdict = Selectability::protectedBy(ProtectedReason::appBundle());
    EXPECT_FALSE(Copy::canTick(guarded, ScanPhase::stopped()));
    Candidate cautioned = file;
    cautioned.verdict = Selectability::caution(Caution::appData);
    // A caution only warns, so the row can still be ticked. Cloud-only and protected rows cannot.
    EXPECT_TRUE(Copy::canTick(cautioned, ScanPhase::stopped()));

    // A file whose name ends in ".app" is not an application.
    const auto actions = [](const QList<Copy::MenuEntry>& entries) {
        QStringList titles;
        for (const Copy::MenuEntry& entry : entries)
            titles.append(entry.title);
        return titles;
    };
    EXPECT_EQ(actions(Copy::menu(file, false)), (QStringList{"Reveal in Finder", "Quick Look", "Show in Disk Map"}));
    Candidate package = file;
    package.shape = ItemShape::package;
    // "Uninstall Instead" needs both a package shape and an application's name. Tool.APP passes in
    // capitals, so case does not matter; the same name on a plain file was refused above.
    EXPECT_EQ(actions(Copy::menu(package, false)),
              (QStringList{"Reveal in Finder", "Quick Look", "Show in Disk Map", "Uninstall Instead"}));
    // No Quick Look while a question is open.
    EXPECT_EQ(actions(Copy::menu(package, true)),
              (QStringList{"Reveal in Finder", "Show in Disk Map", "Uninstall Instead"}));
    package.primaryPath = "/Users/ann/Movies/Cut.fcpbundle";
    // The other half of the rule: still a package, but its name does not end in ".app", so there
    // is nothing to uninstall.
    EXPECT_FALSE(Copy::offersUninstall(package));
}

// The cases are tried in order: a running scan, no scan yet, filters that hide rows, another view
// that has rows, and last of all nothing to show.
TEST(BigForgottenViewCopy, EmptyStatesInOrder)
{
    Query query;
    // The counts are given for each view, which lets the empty state tell "nothing here" from
    // "nothing anywhere".
    const QHash<ViewMode, int> none{{ViewMode::big, 0}, {ViewMode::forgotten, 0}, {ViewMode::both, 0}};
    EXPECT_EQ(Copy::emptyState(ScanPhase::scanning(), query, none).title, "Scanning");
    const Copy::EmptyState idle = Copy::emptyState(ScanPhase::idle(), query, none);
    EXPECT_EQ(idle.title, "Find big and forgotten files");
    EXPECT_EQ(idle.actionTitle, "Scan");
    EXPECT_EQ(idle.action, Copy::EmptyAction::scan);

    // The name filter narrows the query, so clearing the filters is offered before anything else,
    // even though no view has rows.
    query.nameContains = "zzz";
    const Copy::EmptyState filtered = Copy::emptyState(ScanPhase::finished(false), query, none);
    EXPECT_EQ(filtered.title, "No files match these filters");
    EXPECT_EQ(filtered.actionTitle, "Clear filters");

    query = {};
    query.view = ViewMode::both;
    // With no filter set, the three forgotten files decide: the button names that view, and the
    // state carries it for the switch.
    const QHash<ViewMode, int> forgottenOnly{{ViewMode::big, 0}, {ViewMode::forgotten, 3}, {ViewMode::both, 0}};
    const Copy::EmptyState other = Copy::emptyState(ScanPhase::finished(false), query, forgottenOnly);
    EXPECT_EQ(other.title, "No files are both big and forgotten");
    EXPECT_EQ(other.actionTitle, "Show Forgotten");
    EXPECT_EQ(other.view, ViewMode::forgotten);
    const Copy::EmptyState nothing = Copy::emptyState(ScanPhase::stopped(), query, none);
    EXPECT_EQ(nothing.detail, "Lower the size or age, or choose another scope.");
    // With no rows in another view and no filter to clear, there is only advice and no button.
    EXPECT_EQ(nothing.action, Copy::EmptyAction::none);
}

// Sets every kind of field at once, so that a field cleared or kept by mistake shows up. Name,
// kind, location and the unindexed box go; view, size, age and the cloud box stay.
TEST(BigForgottenViewCopy, ClearFiltersKeepsViewSizeAgeAndCloudBox)
{
    Query query;
    query.view = ViewMode::forgotten;
    query.thresholds = {500'000'000, 24};
    query.showCloudOnly = true;
    query.nameContains = "trip";
    query.kind = Kind::video;
    query.location = LocationBucket::movies;
    query.hideUnindexed = true;
    const Query cleared = Copy::cleared(query);
    // narrows() decides whether "Clear filters" is offered, so it must be false after clearing, or
    // the button would remain with nothing left to do.
    EXPECT_FALSE(cleared.narrows());
    EXPECT_EQ(cleared.view, ViewMode::forgotten);
    EXPECT_EQ(cleared.thresholds, (Thresholds{500'000'000, 24}));
    EXPECT_TRUE(cleared.showCloudOnly);
    // The cloud-only box alone does not narrow: no "Clear filters".
    Query cloud;
    cloud.showCloudOnly = true;
    EXPECT_FALSE(cloud.narrows());
}

// The Full Disk Access banner names "Open Privacy Settings" only where that
// button shows; elsewhere it names the Scan Again beside it.
TEST(BigForgottenViewCopy, AccessBannerNamesOnlyTheButtonsThatShow)
{
    const struct {
        bool settingsOpen;
        const char* banner;
    } cases[] = {
        {true, "Full Disk Access is off. Results are incomplete. Open Privacy Settings, then scan again to include the "
               "protected folders."},
        {false, "Full Disk Access is off. Results are incomplete: the protected folders are left out. Scan again once "
                "Larkspan can read them."},
    };
    for (const auto& c : cases) {
        const QString banner = Copy::fullDiskAccessBanner(c.settingsOpen);
        EXPECT_EQ(banner, QString::fromUtf8(c.banner)) << c.settingsOpen;
        // Compares two truth values and so checks both ways: the title must be there when the
        // button shows and must be absent when it does not.
        EXPECT_EQ(banner.contains(Copy::openPrivacySettingsTitle()), c.settingsOpen) << c.settingsOpen;
        // Case is ignored because the first banner has the words in mid-sentence, as "then scan
        // again", while the button title may be capitalized.
        EXPECT_TRUE(banner.contains(Copy::scanAgainTitle(), Qt::CaseInsensitive)) << c.settingsOpen;
    }
}

} // namespace

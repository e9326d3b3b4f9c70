// The Duplicates screen when not everything went: a stopped scan, folders it
// could not read, and a move that left copies where they were, as its model
// over a store and as QML (no warning, both appearances) driven by clicks.
#include "DuplicatesScreenTestSupport.h"

#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/DuplicatesViewCopy.h"

using namespace DuplicatesScreenTestSupport;

// Two scans run on one model, so the second result has to replace the first. The sentence appears
// only when a folder was unreadable, and it gives the number of such folders but names just one of
// them.
TEST_F(DuplicatesScreenModelTest, TheUnreadableSentenceIsWrittenOnce)
{
    model.scan();
    // A link is the only thing skipped here, and a link is not an unreadable folder, so the banner
    // stays empty.
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})}, {{s("/l"), DuplicateSkipReason::symlink}}));
    EXPECT_EQ(model.unreadableBanner(), QString());
    model.scan();
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})},
                     {{s("/Users/ann/Locked"), DuplicateSkipReason::unreadable},
                      {s("/l"), DuplicateSkipReason::symlink},
                      {s("/Users/ann/Private"), DuplicateSkipReason::unreadable}}));
    // Three places were skipped, but the link between the two folders is not counted: 2 folders,
    // with the first in the scan's order named.
    EXPECT_EQ(model.unreadableBanner(),
              s("Couldn't read 2 folder(s): /Users/ann/Locked. macOS didn't give Larkspan access to it."));
}

TEST_F(DuplicatesScreenModelTest, AMoveReportShowsChangedNamesOnlyAfterShowDetails)
{
    const QString a = copyOf("a/report.pdf"), b = copyOf("b/report.pdf"), c = copyOf("c/report.pdf");
    // The check before the move answers at once with a finished future. It calls b changed and
    // everything else unchanged, so a can move while b has to stay.
    functions.stateOf = [b](const DuplicateFile& file) {
        return QtFuture::makeReadyFuture(
            DuplicatesStore::Recheck{file.path == b ? DuplicateMemberState::changed : DuplicateMemberState::unchanged});
    };
    restart();
    model.scan();
    finishScan(found({groupOf(s("g"), {a, b, c})}));
    // Two of the three copies are ticked. Copy c stays unticked, so the last-copy alert does not
    // stand in the way of the move.
    store->toggle(a);
    store->toggle(b);
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    ASSERT_TRUE(model.offersDetails()) << store->banner().toStdString();
    // The report offers its details, but the list of names stays empty until they are asked for.
    EXPECT_TRUE(model.changedNames().isEmpty());
    model.showDetails();
    EXPECT_EQ(model.changedNames(), QStringList{s("report.pdf")});
    // A report is no success: the summary stays.
    EXPECT_FALSE(model.hasOutcome());
    EXPECT_TRUE(model.showsSummary());
}

TEST_F(DuplicatesViewTest, PartialUnreadableAndAMoveReportWithDetails)
{
    const QString a = copyOf("a/report.pdf"), b = copyOf("b/report.pdf"), c = copyOf("c/report.pdf");
    // The same answer as in the model test above: b changed after the scan, the other copies did
    // not.
    functions.stateOf = [b](const DuplicateFile& file) {
        return QtFuture::makeReadyFuture(
            DuplicatesStore::Recheck{file.path == b ? DuplicateMemberState::changed : DuplicateMemberState::unchanged});
    };
    restart();
    store->scan();
    // The last argument marks the scan as stopped early. With one group found, the banner text is
    // the one for 1.
    finishScan(found({groupOf(s("g"), {a, b, c})},
                     {{support / "Locked", DuplicateSkipReason::unreadable}, {support / "Private", DuplicateSkipReason::unreadable}},
                     true));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_EQ(harness.textOf(s("duplicates.partialBanner")), Copy::partialBanner(1));
    EXPECT_TRUE(shown(harness, s("duplicates.scanAgain")));
    EXPECT_EQ(harness.textOf(s("duplicates.summaryCaption")), s("PARTIAL RESULTS \u00B7 RECLAIMABLE"));
    // Only the start is compared, because the rest is the clock time at which the test runs.
    EXPECT_TRUE(harness.textOf(s("duplicates.scanTime")).startsWith(s("Stopped today at ")));
    // The unreadable sentence twice; no button to a settings pane this host
    // cannot open.
    const QString unreadable = DuplicatesStore::unreadableLine(store->skips());
    EXPECT_EQ(harness.textOf(s("duplicates.unreadableBanner")), unreadable);
    EXPECT_EQ(harness.textOf(s("duplicates.storeBanner")), unreadable);
    EXPECT_FALSE(shown(harness, s("duplicates.openPrivacySettings")));
    render(harness, "partial");

    // As b is reported changed, this move ends in a report with details and not in a plain
    // success.
    store->toggle(a);
    store->toggle(b);
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    harness.settle(30);
    ASSERT_TRUE(shown(harness, s("duplicates.showDetails"))) << store->banner().toStdString();
    // No item for a changed name exists before the click, so the list below can come only from
    // Show Details.
    EXPECT_TRUE(QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.changedName"), true).isEmpty());
    click(harness, harness.item(s("duplicates.showDetails")));
    QStringList names;
    for (QQuickItem* name : QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.changedName"), true))
        names << name->property("text").toString();
    EXPECT_EQ(names, QStringList{s("report.pdf")});
    click(harness, harness.item(s("duplicates.showDetails"))); // again: nothing more
    // A second click must not add the name again: the count stays at 1.
    EXPECT_EQ(QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.changedName"), true).size(), 1);
    render(harness, "move-report");

    // Scan Again starts a scan, which hides the store's banner.
    click(harness, harness.item(s("duplicates.scanAgain")));
    // The first scan is the one the test started on the store, the second is the one the button
    // started.
    EXPECT_EQ(scanner.scans.size(), 2);
    EXPECT_FALSE(shown(harness, s("duplicates.storeBanner")));
    // Ends the scan the button started, so that it is not left running when the test is over.
    finishScan(found({}));
}

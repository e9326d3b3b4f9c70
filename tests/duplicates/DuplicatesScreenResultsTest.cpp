// The Duplicates screen with groups: the summary, the table and its search,
// and what the scan skipped, as texts, as its model over a store, and as QML
// (no warning, both appearances) driven by clicks and keys.
#include "DuplicatesScreenTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/DuplicatesViewCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"

#include <QFile>
#include <QSignalSpy>

using namespace DuplicatesScreenTestSupport;

// The texts around the results, tried without a store. They depend on the phase, the counts and
// the reasons for skipping, so each is called with values on both sides of a change in wording.
TEST(DuplicatesViewCopy, ResultsAndWhatWasSkipped)
{
    EXPECT_EQ(Copy::summaryCaption(DuplicatesPhase::partial), s("PARTIAL RESULTS \u00B7 RECLAIMABLE"));
    EXPECT_EQ(Copy::summaryCaption(DuplicatesPhase::results), s("RECLAIMABLE FROM DUPLICATES"));
    // The minute is written with two digits and the hour without a leading zero; 14:00 becomes
    // 2:00 PM.
    EXPECT_EQ(Copy::scanTime(DuplicatesPhase::partial, localAt(9, 5)), s("Stopped today at 9:05 AM"));
    EXPECT_EQ(Copy::scanTime(DuplicatesPhase::results, localAt(14, 0)), s("Scanned today at 2:00 PM"));
    EXPECT_EQ(Copy::summaryFigure(9'000'000, 1), ByteFormat::string(9'000'000) + s(" in 1 group"));
    EXPECT_EQ(Copy::summaryFigure(9'000'000, 3), ByteFormat::string(9'000'000) + s(" in 3 groups"));
    // Desktop is switched off, so only Downloads is named as the scope.
    EXPECT_EQ(Copy::summaryScope({folder("Downloads"), folder("Desktop", false)}, DuplicateMinimum::hundredMegabytes),
              s("Downloads \u00B7 100\u00a0MB and up"));
    EXPECT_EQ(Copy::noMatches(s("Tax PDF")), s("No matches for \"Tax PDF\""));

    using R = DuplicateSkipReason;
    // The path is the same for every entry, as only the reason decides which line counts it.
    const auto skip = [](R reason) { return DuplicateSkip{s("/x"), reason}; };
    // All five lines are there even with nothing skipped, each with a 0 and in a fixed order.
    EXPECT_EQ(Copy::skippedLines({}),
              (QStringList{s("0 bundles"), s("0 protected"), s("0 iCloud-only"), s("0 hard links"), s("0 unreadable")}));
    // A link and a further hard link make 2; another volume and the changed
    // copies count nowhere.
    QList<DuplicateSkip> skips{skip(R::symlink),      skip(R::hardLink),   skip(R::otherVolume),  skip(R::package),
                               skip(R::systemRoot),   skip(R::protected_), skip(R::dataless),     skip(R::unreadable),
                               skip(R::outsideFixture), skip(R::networkVolume), skip(R::changedSize),
                               skip(R::changedModification), skip(R::changedInode), skip(R::changedHash)};
    // Of the 14 entries 7 are counted: 1, 2, 1, 2 and 1. The words stay in the plural, so a single
    // one reads "1 bundles".
    EXPECT_EQ(Copy::skippedLines(skips),
              (QStringList{s("1 bundles"), s("2 protected"), s("1 iCloud-only"), s("2 hard links"), s("1 unreadable")}));
    for (int i = 0; i < 3000; ++i)
        skips << skip(R::unreadable);
    // The 3000 added here and the one from before make 3001, written without a separator.
    EXPECT_EQ(Copy::skippedLines(skips).last(), s("3001 unreadable"));
    EXPECT_EQ(Copy::alwaysSkipped().size(), 4);
    EXPECT_EQ(Copy::alwaysSkipped().last().title, s("Hard links and symbolic links"));
}

// The row model is fetched once and then followed through ticks, a selection and searches, so it
// has to stay the same object and change its contents in place.
TEST_F(DuplicatesScreenModelTest, TableRowsFollowTicksSelectionAndSearch)
{
    // A folder and a name that both hold a line break, the name with 300 letters as well. Nothing
    // is read from disk here, so such a path can simply be made up.
    const QString odd = s("/Users/ann/Scans\nof 2024/") + QString(300, QLatin1Char('n')) + s("\nend.pdf");
    model.scan();
    finishScan(found({made(s("movie"), 4'000'000, {s("/Users/ann/a/movie.mov"), s("/Users/ann/b/movie.mov"),
                                                   s("/Users/ann/c/movie.mov")}),
                      made(s("odd"), 2'000'000, {odd, s("/Users/ann/Zo\u00EB/R\u00E9sum\u00E9.pdf")})}));
    DuplicatesGroupRows* rows = model.groupRows();
    ASSERT_EQ(rows->rowCount(), 2);
    using R = DuplicatesGroupRows;
    EXPECT_EQ(rowText(rows, 0, R::NameRole), s("movie.mov"));
    // Only the last folder of each path is named, in the order of the copies.
    EXPECT_EQ(rowText(rows, 0, R::FoldersRole), s("a \u00B7 b \u00B7 c"));
    EXPECT_EQ(rowText(rows, 0, R::CopiesRole), s("3 copies"));
    EXPECT_EQ(rowText(rows, 0, R::EachRole), s("4.0\u00a0MB"));
    // One of the three copies is kept: 2 times 4,000,000 bytes.
    EXPECT_EQ(rowText(rows, 0, R::ReclaimableRole), s("8.0\u00a0MB"));
    EXPECT_EQ(rowText(rows, 0, R::SpokenValueRole), s("3 copies, 8.0 megabytes reclaimable"));
    EXPECT_TRUE(rows->data(rows->index(0), R::SelectedRole).toBool());
    EXPECT_FALSE(rows->data(rows->index(1), R::SelectedRole).toBool());
    // A name and folder with line breaks read on one line, spoken in full.
    EXPECT_FALSE(rowText(rows, 1, R::NameRole).contains(QLatin1Char('\n')));
    EXPECT_FALSE(rowText(rows, 1, R::FoldersRole).contains(QLatin1Char('\n')));
    EXPECT_EQ(rowText(rows, 1, R::SpokenLabelRole), DuplicatesNaming::name(store->groups().at(1)));
    EXPECT_TRUE(rowText(rows, 1, R::SpokenLabelRole).contains(QLatin1Char('\n')));

    // A tick shows in the copies column but is not spoken; a redraw, no reset.
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    store->toggle(s("/Users/ann/b/movie.mov"));
    EXPECT_EQ(rowText(rows, 0, R::CopiesRole), s("1 of 3 ticked"));
    EXPECT_TRUE(rowText(rows, 0, R::SpokenValueRole).startsWith(s("3 copies, ")));
    EXPECT_EQ(resets.size(), 0);

    // A row click selects its group and takes the last-copy alert away.
    store->toggle(s("/Users/ann/a/movie.mov"));
    // With b and a ticked, c is the last copy of movie, so this tick raises the alert that the
    // click below takes away.
    store->toggle(s("/Users/ann/c/movie.mov"));
    ASSERT_TRUE(store->guardAlert().has_value());
    model.select(s("odd"));
    EXPECT_EQ(store->selection(), s("odd"));
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_TRUE(rows->data(rows->index(1), R::SelectedRole).toBool());

    // The search: spaces, line breaks, capitals; a path's accents.
    const struct {
        const char* typed;
        QStringList names;
    } searches[] = {
        {"  MOVIE\n", {s("movie.mov")}},
        {"r\u00E9sum", {DuplicatesNaming::name(store->groups().at(1))}},
        {"/users/ann/", {s("movie.mov"), DuplicatesNaming::name(store->groups().at(1))}},
        {"nothing", {}},
    };
    for (const auto& search : searches) {
        model.search(s(search.typed));
        // The query is given back exactly as typed; only the matching works on a tidied text, so a
        // field bound to it does not lose what was entered.
        EXPECT_EQ(model.query(), s(search.typed));
        QStringList names;
        // Read from the spoken label, since the name on screen has its line breaks taken out.
        for (int row = 0; row < rows->rowCount(); ++row)
            names << rowText(rows, row, R::SpokenLabelRole);
        EXPECT_EQ(names, search.names) << search.typed;
    }
    // The last search of the table is still in force here, the one without a match.
    EXPECT_EQ(model.noMatches(), s("No matches for \"nothing\""));
    // The selection outlives the search that hides its row.
    EXPECT_EQ(store->selection(), s("odd"));
    model.clearSearch();
    EXPECT_EQ(rows->rowCount(), 2);
}

// Goes through the phases in turn. What counts is whether there are groups, so a stopped scan with
// one group offers the search and a finished scan without any does not.
TEST_F(DuplicatesScreenModelTest, SearchIsOfferedOnlyWithGroupsToSearch)
{
    EXPECT_FALSE(model.offersSearch());
    model.scan();
    EXPECT_FALSE(model.offersSearch()); // scanning
    finishScan(found({}));
    EXPECT_FALSE(model.offersSearch()); // empty
    model.scan();
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})}, {}, true));
    EXPECT_TRUE(model.offersSearch()); // partial with a group
    model.scan();
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})}));
    EXPECT_TRUE(model.offersSearch());
}

TEST_F(DuplicatesViewTest, ResultsSkippedPopoverBannersAndTheSuccessCard)
{
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    const QString d = copyOf("a/song.m4a", QByteArray(200'000, 's')), e = copyOf("b/song.m4a", QByteArray(200'000, 's'));
    store->scan();
    // The link and the hard link share one line of the popover, and the other volume is counted in
    // none.
    finishScan(found({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e})},
                     {{s("/l"), DuplicateSkipReason::symlink}, {s("/h"), DuplicateSkipReason::hardLink},
                      {s("/v"), DuplicateSkipReason::otherVolume}}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_EQ(harness.textOf(s("duplicates.summaryCaption")), s("RECLAIMABLE FROM DUPLICATES"));
    // Two movies and one song can go: 600,000 and 200,000 bytes make 800,000.
    EXPECT_EQ(harness.textOf(s("duplicates.summaryFigure")), ByteFormat::string(800'000) + s(" in 2 groups"));
    EXPECT_TRUE(harness.textOf(s("duplicates.scanTime")).startsWith(s("Scanned today at ")));
    EXPECT_FALSE(shown(harness, s("duplicates.hero")));
    render(harness, "results");

    click(harness, harness.item(s("duplicates.whatWasSkipped")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.skippedPopover"); }));
    QStringList lines;
    for (QQuickItem* line : QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.skippedLine"), true))
        lines << line->property("text").toString();
    EXPECT_EQ(lines, Copy::skippedLines(store->skips()));
    EXPECT_EQ(lines.value(3), s("2 hard links"));
    render(harness, "skipped");
    key(harness, Qt::Key_Escape);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !opened(harness, "duplicates.skippedPopover"); }));
    // The screen's own flag has to follow the popover when a key closes it, not only when the
    // button does.
    EXPECT_FALSE(harness.root()->property("skippedOpen").toBool());
    EXPECT_TRUE(store->panelOpen()); // the popover took that Escape

    // The last copy of a group: focus goes to the alert, and Escape clears
    // it before it closes the side panel.
    EXPECT_FALSE(harness.root()->property("guardFocused").toBool());
    store->toggle(d);
    store->toggle(e);
    ASSERT_TRUE(store->guardAlert().has_value());
    // The focus moved without a click: raising the alert is enough.
    EXPECT_TRUE(harness.root()->property("guardFocused").toBool());
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_FALSE(harness.root()->property("guardFocused").toBool());
    EXPECT_TRUE(store->panelOpen());
    // The alert took the first Escape, so only the second one reaches the side panel.
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->panelOpen());
    // Copy d is still ticked from above; without this it would be moved along with a and b.
    store->clearTicks(true);

    // A search that matches nothing, and Clear Search.
    store->setQuery(s("nothing like it"));
    harness.settle(30);
    EXPECT_EQ(harness.textOf(s("duplicates.noMatchesLine")), s("No matches for \"nothing like it\""));
    EXPECT_TRUE(shown(harness, s("duplicates.clearSearch")));
    render(harness, "no-matches");
    click(harness, harness.item(s("duplicates.clearSearch")));
    EXPECT_EQ(store->query(), QString());
    EXPECT_FALSE(shown(harness, s("duplicates.noMatches")));

    // The move confirmation: Escape cancels it, nothing moves.
    store->toggle(a);
    // Copy c stays unticked, so both requests below can open the sheet without the alert.
    store->toggle(b);
    store->requestMove();
    harness.settle(30);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->sheet().has_value());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !opened(harness, "duplicates.sheet"); }));
    EXPECT_TRUE(QFile::exists(a));

    // The move: the success card in place of the summary.
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    harness.settle(30);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(store->outcome().has_value()); // its card shows once its lines draw
    EXPECT_FALSE(shown(harness, s("duplicates.summary")));
    // Every copy was moved, so there is no report and no details to offer.
    EXPECT_FALSE(shown(harness, s("duplicates.showDetails")));
    render(harness, "success");
}

// Checks that the cost of drawing follows the height of the list and not the number of groups
// found.
TEST_F(DuplicatesViewTest, TenThousandGroupsMakeOnlyTheRowsOnScreen)
{
    QList<DuplicateGroup> groups;
    // Each group gets its own id, size and file names, so that none can be taken for another.
    for (int i = 0; i < 10'000; ++i)
        groups << made(s("g%1").arg(i), 2'000'000 + i,
                       {s("/Users/ann/a/file%1.bin").arg(i), s("/Users/ann/b/file%1.bin").arg(i)});
    store->scan();
    finishScan(found(groups));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    auto* list = qobject_cast<QQuickItem*>(harness.find(s("duplicates.groupRows")));
    ASSERT_NE(list, nullptr);
    // The list knows all 10,000 rows, although only some of them are built.
    EXPECT_EQ(list->property("count").toInt(), 10'000);
    int made = 0;
    // Counts the children by name, because the content item of a list can hold other items than
    // rows. Each match adds 1.
    for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
        made += child->objectName().startsWith(s("duplicates.groupRow:"));
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 100);
    // The list has to scroll within its own height. If it grew with its contents, every row would
    // count as visible and be built.
    EXPECT_LT(list->height(), 820);
    // The footer and the scan time stay on screen.
    EXPECT_TRUE(shown(harness, s("duplicates.footerHint")));
    render(harness, "many");
}

// The Duplicates side panel: its texts by table, its model over a store
// holding groups, and its QML in every state (no warning, both appearances),
// driven by clicks and keys.
#include "DuplicatesStoreTestSupport.h"
#include "DuplicatesViewTestSupport.h"
#include "maintenance/ScreenTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesPanelCopy.h"
#include "duplicates/DuplicatesPanelModel.h"
#include "system/quicklook/QuickLookPanel.h"

#include <QPointer>
#include <QSemaphore>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>

namespace {

using namespace DuplicatesStoreTestSupport;
using namespace ScreenTestSupport;
namespace PanelCopy = DuplicatesPanelCopy;
using PanelRow = DuplicatesCopyRows::Row;

// Wraps the groups in an otherwise default report, so the store can be given them through apply()
// as a scan's result without a folder being read.
DuplicateScan::Report panelReport(QList<DuplicateGroup> groups)
{
    DuplicateScan::Report report;
    report.groups = std::move(groups);
    return report;
}

// What a row shows and says, in one line a table can hold.
QStringList rowFacts(const PanelRow& row)
{
    return {row.symbol, row.mark, row.pill, row.spokenValue, row.spokenHint};
}

// Each row pairs a call with the exact text expected, so singular and plural forms, zero bytes and
// the no-break space between number and unit are compared character by character. The spoken
// totals differ from the shown ones: commas replace the dot, the unit is spelled out and
// "estimate" is added.
TEST(DuplicatesPanelCopy, Texts)
{
    const struct {
        QString actual;
        QString expected;
    } cases[] = {
        {PanelCopy::eachLine(1, 4'000'000), s("1 copy \u00B7 4.0\u00a0MB each")},
        {PanelCopy::eachLine(3, 0), s("3 copies \u00B7 0\u00a0B each")},
        {PanelCopy::keptByRule(QString()), QString()},
        {PanelCopy::keptByRule(s("Keep Newest")), s("Kept by rule: Keep Newest")},
        {PanelCopy::ruleMenuTitle(QString()), s("Tick copies by rule\u2026")},
        {PanelCopy::ruleMenuTitle(s("Keep the Copy in Docs")), s("Tick copies by rule: Keep the Copy in Docs")},
        {PanelCopy::guardBody(true),
         s("Every group keeps at least one copy. To trash this one instead, keep the other copy.")},
        {PanelCopy::guardBody(false),
         s("Every group keeps at least one copy. To trash this one, untick the copy you want to keep first.")},
        {PanelCopy::guardSpoken(s("a.mov")),
         s("Can't tick. This is the last copy of a.mov. Every group keeps at least one copy.")},
        {PanelCopy::groupTotals(0, 3, 0), s("This group \u00B7 0 of 3 copies ticked \u00B7 0\u00a0B")},
        {PanelCopy::groupTotals(1, 1, 1'500'000), s("This group \u00B7 1 of 1 copy ticked \u00B7 1.5\u00a0MB")},
        {PanelCopy::allTotals(0, 0, 0), s("All ticked: 0 copies in 0 groups \u00B7 0\u00a0B")},
        {PanelCopy::allTotals(1, 1, 1'500'000), s("All ticked: 1 copy in 1 group \u00B7 1.5\u00a0MB")},
        {PanelCopy::allTotalsSpoken(3, 2, 1'500'000), s("All ticked: 3 copies in 2 groups, 1.5 megabytes, estimate")},
        {PanelCopy::estimate(0), s("Estimate. Copies made on the same disk may be APFS clones and may free less than "
                                   "shown. Space is freed when you empty the Trash.")},
        // "copy" for every count.
        {PanelCopy::estimate(3), s("Estimate. 3 ticked copy may be an APFS clone. Clones share space, so the Trash "
                                   "may free less than shown. Space is freed when you empty the Trash.")},
        {PanelCopy::moveTitle(0, 0, 0), s("Move to Trash\u2026")},
        {PanelCopy::moveTitle(0, 0, 1'500'000), s("Move 1.5\u00a0MB to Trash\u2026")},
        {PanelCopy::moveTitle(1, 4, 1'500'000), s("Moving 1 of 4\u2026")},
        {PanelCopy::moveTitle(0, 1, 0), s("Moving 0 of 1\u2026")},
        {PanelCopy::rowSpokenLabel(s("a.mov"), s("/x/a.mov")), s("a.mov in /x/a.mov")},
    };
    // EXPECT rather than ASSERT, so one wrong text does not hide the results of the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// A store whose groups the test hands over as a finished scan.
class DuplicatesPanelModelTest : public ::testing::Test {
protected:
    // The functions go into the store's constructor, so they must be filled in before this runs. A
    // derived fixture sets its own first and calls this last.
    void SetUp() override
    {
        functions.toastClock = [](bool) {};
        store = std::make_unique<DuplicatesStore>(support.path(), functions);
        panel.setStore(store.get());
    }
    // Can be called again in a test: the new list takes the place of the old one, and an empty
    // list leaves the panel nothing to show.
    void show(const QList<DuplicateGroup>& groups) { store->apply(panelReport(groups)); }
    // Asks the panel anew at each call, so a check made after a toggle does not look at rows
    // fetched before it.
    QList<PanelRow> rows() { return panel.rows()->rows(); }

    // Members are destroyed in reverse order: the panel first, while the store it was pointed at
    // still exists, then the store, and the folder whose path the store was built with last.
    SupportFolder support;
    DuplicatesStore::Functions functions;
    std::unique_ptr<DuplicatesStore> store;
    DuplicatesPanelModel panel;
};

// The ticks made in the table of steps carry over into the checks of the notice below, so the
// order of the parts matters.
TEST_F(DuplicatesPanelModelTest, RowsFollowTheTicksAndTheLastCopyRaisesTheNotice)
{
    // The groups differ in file name, size and number of copies, so the title and the "each" line
    // show which of them the selection picked.
    show({made(s("pair"), 1'000, {s("/a/clip.mov"), s("/b/clip.mov")}),
          made(s("three"), 2'000, {s("/a/song.m4a"), s("/b/song.m4a"), s("/c/song.m4a")})});
    store->setSelection(s("three"));
    ASSERT_TRUE(panel.shown());
    EXPECT_EQ(panel.title(), s("song.m4a"));
    EXPECT_EQ(panel.eachLine(), s("3 copies \u00B7 ") + ByteFormat::string(2'000) + s(" each"));
    // The three states a row can be in here, in the field order of rowFacts(). The lock belongs to
    // a copy that is unticked while the others in its group are all ticked.
    const QStringList keep{s("square"), s("Keep"), QString(), s("Not ticked, kept"), s("Space toggles")};
    const QStringList trash{s("checkmark.square"), s("Trash"), QString(), s("Ticked for Trash"), s("Space toggles")};
    const QStringList last{s("lock"), s("Keep"), s("Last copy \u00B7 kept"), s("Last copy, kept, can't be ticked"),
                           s("Last copy. Every group keeps at least one.")};
    // Steps build on one another; nothing is reset between them. Ticking b and then a leaves c as
    // the last copy, so c's row locks. Toggling b again unticks it, which leaves two copies kept
    // and unlocks c.
    const struct {
        const char* tick; // the copy toggled before looking
        QList<QStringList> expected;
    } steps[] = {
        {nullptr, {keep, keep, keep}},
        {"/b/song.m4a", {keep, trash, keep}},
        {"/a/song.m4a", {trash, trash, last}},
        {"/b/song.m4a", {trash, keep, keep}},
    };
    for (const auto& step : steps) {
        if (step.tick)
            panel.toggle(s(step.tick));
        QList<QStringList> facts;
        for (const PanelRow& row : rows())
            facts << rowFacts(row);
        // Compares the whole list at once, so the number and order of the rows are checked along
        // with their texts.
        EXPECT_EQ(facts, step.expected) << (step.tick ? step.tick : "none");
    }
    EXPECT_EQ(rows().at(2).spokenLabel, s("song.m4a in /c/song.m4a"));

    // Three copies, two ticked: the notice offers no swap.
    panel.toggle(s("/b/song.m4a"));
    // The toggle before this one ticked b again, so a and b are both ticked and c is the last copy
    // kept. This tick is therefore refused and raises the notice.
    panel.toggle(s("/c/song.m4a"));
    ASSERT_TRUE(panel.hasGuard());
    EXPECT_FALSE(panel.offersKeepOther());
    EXPECT_TRUE(panel.guardBody().endsWith(s("untick the copy you want to keep first.")));
    EXPECT_EQ(panel.guardSpoken(), PanelCopy::guardSpoken(s("song.m4a")));
    panel.dismissGuard();
    EXPECT_FALSE(panel.hasGuard());
    // Dismissing the notice only closes it: the refused tick on c was not added, and the ticks on
    // a and b stay.
    EXPECT_EQ(store->ticks().size(), 2);

    // Two copies: the notice swaps the tick to the other copy.
    store->setSelection(s("pair"));
    panel.toggle(s("/a/clip.mov"));
    // With the copy in /a ticked, this one is the last of its pair, so the tick is refused. A pair
    // has exactly one other copy to keep, which is what makes the swap possible.
    panel.toggle(s("/b/clip.mov"));
    ASSERT_TRUE(panel.offersKeepOther());
    EXPECT_EQ(panel.guardBody(), PanelCopy::guardBody(true));
    // Unticks the copy in /a and ticks the one in /b in one step, so the group keeps one copy
    // before and after.
    panel.keepTheOtherCopy();
    EXPECT_FALSE(panel.hasGuard());
    EXPECT_TRUE(store->ticks().contains(s("/b/clip.mov")));
    EXPECT_FALSE(store->ticks().contains(s("/a/clip.mov")));
}

TEST_F(DuplicatesPanelModelTest, TotalsEstimateAndTheMoveButton)
{
    // Three copies, so that two can be ticked while one is kept. At 500 bytes each they add 1'000
    // to the 1'500'000 of the big file.
    DuplicateGroup clones = made(s("clones"), 500, {s("/a/disk.img"), s("/b/disk.img"), s("/c/disk.img")});
    clones.mayFreeLess = DuplicateCloneNote::mayFreeLess;
    show({made(s("big"), 1'500'000, {s("/a/big.mov"), s("/b/big.mov")}), clones});
    store->setSelection(s("big"));
    EXPECT_EQ(panel.groupTotals(), s("This group \u00B7 0 of 2 copies ticked \u00B7 0\u00a0B"));
    EXPECT_EQ(panel.allTotals(), s("All ticked: 0 copies in 0 groups \u00B7 0\u00a0B"));
    EXPECT_EQ(panel.moveTitle(), s("Move to Trash\u2026"));
    EXPECT_FALSE(panel.moveEnabled());
    // The wording for a count of 0, although a group that may hold clones is listed: the count is
    // of ticked copies in such groups, and none is ticked yet.
    EXPECT_EQ(panel.estimate(), PanelCopy::estimate(0));
    panel.requestMove(); // disabled: no sheet
    EXPECT_FALSE(store->sheet().has_value());

    panel.toggle(s("/a/big.mov"));
    EXPECT_EQ(panel.moveTitle(), s("Move 1.5\u00a0MB to Trash\u2026"));
    EXPECT_EQ(panel.allTotals(), s("All ticked: 1 copy in 1 group \u00B7 1.5\u00a0MB"));
    EXPECT_EQ(panel.allTotalsSpoken(), s("All ticked: 1 copy in 1 group, 1.5 megabytes, estimate"));
    EXPECT_TRUE(panel.moveEnabled());

    // Ticks in another group count in the totals over all, not in this one;
    // copies that may be clones change the estimate.
    store->toggle(s("/b/disk.img"));
    // Both are ticked through the store, since they lie outside the selected group. The selection
    // stays on the big file, so the group line must not change.
    store->toggle(s("/c/disk.img"));
    EXPECT_EQ(panel.groupTotals(), s("This group \u00B7 1 of 2 copies ticked \u00B7 1.5\u00a0MB"));
    EXPECT_EQ(panel.allTotals(), s("All ticked: 3 copies in 2 groups \u00B7 ") + ByteFormat::string(1'501'000));
    EXPECT_EQ(panel.estimate(), PanelCopy::estimate(2));
    // With no group given, the first two figures are 0. The others are 3 ticked copies, 2 groups,
    // 1'500'000 + 2 × 500 = 1'501'000 bytes, and 2 copies that may be clones.
    EXPECT_EQ(DuplicatesPanelModel::totals(store->groups(), store->ticks(), std::nullopt),
              (DuplicatesPanelModel::Totals{0, 0, 3, 2, 1'501'000, 2}));

    // Clear Ticks clears this group's only; Stop does nothing without a move.
    panel.clearTicks();
    EXPECT_EQ(store->ticks(), (QSet<QString>{s("/b/disk.img"), s("/c/disk.img")}));
    panel.stopMove();
    EXPECT_FALSE(store->stopMove());
    // The selected group has no ticks left, yet the move can be asked for: the two ticks in the
    // other group are enough. The sheet is waited for rather than expected by the time the call
    // returns.
    panel.requestMove();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return store->sheet().has_value(); }));
}

TEST_F(DuplicatesPanelModelTest, TheRuleMenuAndTheFolderChooser)
{
    QStringList titles, keys;
    // A divider takes up an index of its own, with an empty title. The positions used with
    // keys.at() below count them: 0 to 3 act on this group, 4 and 9 are dividers, 5 to 8 act on
    // all groups, 10 and 11 clear ticks.
    for (const QVariant& entry : DuplicatesPanelModel::ruleMenu()) {
        titles << entry.toMap().value(s("title")).toString();
        keys << entry.toMap().value(s("key")).toString();
    }
    EXPECT_EQ(titles, (QStringList{s("Keep Newest"), s("Keep Oldest"), s("Keep Shortest Path"),
                                   s("Keep the Copy in Folder\u2026"), QString(), s("Apply to All Groups: Keep Newest"),
                                   s("Apply to All Groups: Keep Oldest"), s("Apply to All Groups: Keep Shortest Path"),
                                   s("Apply to All Groups: Keep the Copy in Folder\u2026"), QString(),
                                   s("Clear Ticks in This Group"), s("Clear All Ticks")}));
    EXPECT_EQ(DuplicatesPanelModel::ruleMenu().at(4).toMap().value(s("divider")).toBool(), true);

    // Builds copies that differ only in path and modification time, so a rule by age has just the
    // time to decide on.
    const auto timed = [](const char* id, const QList<std::pair<const char*, double>>& copies) {
        DuplicateGroup group{s(id), 10};
        for (const auto& [path, modified] : copies)
            group.members << DuplicateFile{s(path), 10, modified, 1, 1, s("h")};
        return group;
    };
    // The newer copy lies in /b in the first group and in /a in the second. A rule by age
    // therefore ticks different folders in the two groups, and a rule by folder gives yet another
    // result.
    show({timed("g1", {{"/a/1", 10}, {"/b/1", 20}}), timed("g2", {{"/a/2", 30}, {"/b/2", 5}})});
    store->setSelection(s("g1"));
    EXPECT_EQ(panel.keptLine(), QString());
    EXPECT_EQ(panel.ruleMenuTitle(), s("Tick copies by rule\u2026"));
    panel.chooseRule(keys.at(0)); // Keep Newest, this group
    // The copy modified at 20 is kept and the one at 10 ticked. The second group stays without
    // ticks because this entry covers the selected group only.
    EXPECT_EQ(store->ticks(), QSet<QString>{s("/a/1")});
    EXPECT_EQ(panel.keptLine(), s("Kept by rule: Keep Newest"));
    EXPECT_EQ(panel.ruleMenuTitle(), s("Tick copies by rule: Keep Newest"));
    EXPECT_TRUE(panel.ruleResult().startsWith(s("Ticked 1 copy in 1 group.")));
    panel.chooseRule(keys.at(6)); // Keep Oldest, every group
    // The rule replaces the ticks the earlier one made: in the first group the tick moves from
    // /a/1 to /b/1. In the second the copy modified at 5 is the oldest, so /a/2 is ticked.
    EXPECT_EQ(store->ticks(), (QSet<QString>{s("/b/1"), s("/a/2")}));
    panel.chooseRule(keys.at(10));
    EXPECT_EQ(store->ticks(), QSet<QString>{s("/a/2")});
    // Clearing the group's ticks also takes down the kept line and the result of the last rule,
    // although the other group still holds a tick from that rule.
    EXPECT_EQ(panel.keptLine(), QString());
    EXPECT_EQ(panel.ruleResult(), QString());

    // The folder rule asks for a folder; cancelling applies nothing and
    // leaves the rule's name alone.
    panel.chooseRule(keys.at(1));
    // Choosing the folder rule only opens the chooser. The rule is applied when folderChosen()
    // brings an answer, so until then the name and ticks are still those of Keep Oldest.
    panel.chooseRule(keys.at(3));
    EXPECT_TRUE(panel.folderChooserOpen());
    const QSet<QString> before = store->ticks();
    panel.folderCancelled();
    EXPECT_FALSE(panel.folderChooserOpen());
    EXPECT_EQ(store->ruleName(), s("Keep Oldest"));
    EXPECT_EQ(store->ticks(), before);
    // An answer nobody asked for, or one that is no local folder, is dropped.
    panel.folderChosen(QUrl::fromLocalFile(s("/a")));
    // This time a folder has been asked for, so it is the web address itself, not the lack of a
    // question, that gets the answer dropped.
    panel.chooseRule(keys.at(8));
    panel.folderChosen(QUrl(s("https://example.com/a")));
    EXPECT_EQ(store->ruleName(), s("Keep Oldest"));
    panel.chooseRule(keys.at(8));
    panel.folderChosen(QUrl::fromLocalFile(s("/a")));
    EXPECT_EQ(store->ruleName(), s("Keep the Copy in a"));
    // The copies in /a are kept in both groups. The first group's tick was already on /b/1; the
    // second's moves from /a/2 to /b/2.
    EXPECT_EQ(store->ticks(), (QSet<QString>{s("/b/1"), s("/b/2")}));
    panel.chooseRule(keys.at(11));
    EXPECT_TRUE(store->ticks().isEmpty());
}

// The parts share one store and follow on from each other: a tick made in the middle is what the
// last check finds gone.
TEST_F(DuplicatesPanelModelTest, OneCopyAGroupThatWentAndAClosedPanel)
{
    // A group of one copy: its copy is the last one, and no swap is offered.
    show({made(s("solo"), 10, {s("/a/solo.txt")}), made(s("pair"), 10, {s("/a/p.txt"), s("/b/p.txt")})});
    store->setSelection(s("solo"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rowFacts(rows().first()).first(), s("lock"));
    EXPECT_EQ(panel.eachLine(), s("1 copy \u00B7 10\u00a0B each"));
    // Nothing is ticked, yet the tick is refused: a group's only copy is its last one from the
    // start.
    panel.toggle(s("/a/solo.txt"));
    ASSERT_TRUE(panel.hasGuard());
    EXPECT_FALSE(panel.offersKeepOther());
    panel.chooseRule(s("newest"));
    // The rule keeps the one copy and has nothing left to tick. A group in which it ticks nothing
    // is not counted, so both numbers are 0.
    EXPECT_TRUE(panel.ruleResult().startsWith(s("Ticked 0 copies in 0 groups.")));

    // The selection names a group no longer there: the panel shows the first
    // listed group, and "this group" rules act on it.
    store->setSelection(s("gone"));
    EXPECT_EQ(panel.title(), s("p.txt"));
    panel.chooseRule(s("folder"));
    panel.folderChosen(QUrl::fromLocalFile(s("/a")));
    // Applying the rule also replaces the stale selection with the group it acted on. Until then
    // the panel fell back to that group while the store's selection still named the missing one.
    EXPECT_EQ(store->selection(), s("pair"));
    EXPECT_EQ(store->ticks(), QSet<QString>{s("/b/p.txt")});

    // "esc" closes the panel; a scan with no groups leaves nothing to show.
    panel.close();
    EXPECT_FALSE(panel.shown());
    EXPECT_FALSE(panel.quickLookEnabled());
    show({});
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(panel.rows()->count(), 0);
    EXPECT_EQ(panel.title(), QString());
    panel.quickLook();
    panel.toggle(s("/a/p.txt"));
    // Two things are checked here: the earlier tick on /b/p.txt went with its group when the empty
    // report was applied, and toggling a path that is in no group adds none.
    EXPECT_TRUE(store->ticks().isEmpty());
}

// The panel inside the screen: real copies, a Trash the test holds up so a
// move can be watched while it runs.
class DuplicatesPanelViewTest : public DuplicatesPanelModelTest, protected DuplicatesViewTestSupport::ScreenDriver {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        // Fixes the appearance, so the exact fill colour compared in the tests does not depend on
        // the setting of the machine they run on.
        AppearanceSource::instance().force(Appearance::light);
        // Answers at once that the copy is unchanged, so a move goes straight on to the trasher
        // below.
        functions.stateOf = [](const DuplicateFile&) {
            return QtFuture::makeReadyFuture(DuplicatesStore::Recheck{DuplicateMemberState::unchanged});
        };
        // Each copy lands in the test's own trash folder; after the first,
        // each waits for the test to let it through.
        functions.trasher = [this](const DuplicateFile& copy,
                                   const auto&) -> Expected<DuplicatesStore::Landed, SpaceMapTrashError> {
            // fetch_add() returns the count before this call: 0 for the first copy, which passes,
            // and 1 or more for later ones, which wait for a permit. The wait blocks its thread,
            // so it must not be the test's own, which hands out the permits.
            if (trashed.fetch_add(1) >= 1)
                gate.acquire();
            // Named by number because the copies share file names and would collide in one folder.
            // The count is read after the wait, so this relies on copies being moved one at a
            // time.
            const QString landed = trashFolder() + QLatin1Char('/') + QString::number(trashed.load());
            if (!QFile::rename(copy.path.text(), landed))
                return unexpected(SpaceMapTrashError{});
            return DuplicatesStore::Landed{QFile::encodeName(landed)};
        };
        // Renaming a file does not create the folder it goes to, so the folder has to be there
        // before the first move.
        QDir().mkpath(trashFolder());
        // Comes last: it builds the store from the functions set above.
        DuplicatesPanelModelTest::SetUp();
    }
    void TearDown() override
    {
        // A test that stops early at a failed ASSERT can leave the trasher waiting. This is far
        // more permits than a test here has copies, so each waiting call gets through.
        gate.release(100); // nothing stays held up
        // The trasher uses the gate and the counter, which are destroyed before the store, so a
        // move must have ended by now. The null check covers a SetUp that did not get as far as
        // building the store.
        EXPECT_TRUE(TestEnvironment::waitUntil([this] { return !store || !store->isMoving(); }));
        AppearanceSource::instance().force(std::nullopt);
        LarkspanRuntime::resetForTesting();
    }
    QString trashFolder() const { return support.path() + s("/trash"); }
    // Copies written with the default content are identical, 300'000 bytes each. The full path
    // returned is also the key of the copy's tick and the end of its row's object name.
    QString copyAt(const QString& relative, const QByteArray& content = QByteArray(300'000, 'd'))
    {
        const QString path = support.path() + QLatin1Char('/') + relative;
        put(path, content);
        return path;
    }
    bool load(QmlHarness& harness) { return loadScreen(harness, store.get()); }
    // Every shown item of the panel lies inside the panel's card, and every
    // row's texts end before its mark.
    static void expectInsidePanel(QmlHarness& harness, const char* state)
    {
        QQuickItem* card = harness.item(s("duplicates.panel"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->width(), 388) << state;
        EXPECT_LE(card->mapToScene({card->width(), 0}).x(), harness.window()->width()) << state;
        // Half a pixel of slack on each side, so rounding in the layout is not taken for an item
        // that sticks out.
        const QRectF bounds = card->mapRectToScene(card->boundingRect()).adjusted(-0.5, -0.5, 0.5, 0.5);
        // A std::function rather than a plain lambda, because it calls itself for the children.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            // Ends the walk for the whole branch: the children of a hidden item are not shown
            // either.
            if (!at->isVisible())
                return;
            // An item without an area is not measured, but its children are still walked, since
            // they can be drawn outside it.
            if (at->width() > 0 && at->height() > 0) {
                const QRectF box = at->mapRectToScene(at->boundingRect());
                EXPECT_TRUE(bounds.contains(box)) << state << ": " << at->objectName().toStdString() << " "
                                                  << at->metaObject()->className();
            }
            for (QQuickItem* child : at->childItems())
                walk(child);
        };
        for (QQuickItem* child : card->childItems())
            walk(child);
        for (const QString& name : {s("duplicates.copyName"), s("duplicates.copyPath")}) {
            QQuickItem* text = harness.item(name);
            QQuickItem* mark = harness.item(s("duplicates.copyMark"));
            ASSERT_TRUE(text && mark);
            // The right edge of the text against the left edge of the mark, both in scene
            // coordinates because the two items need not share a parent.
            EXPECT_LE(text->mapToScene({text->width(), 0}).x(), mark->mapToScene({0, 0}).x()) << state;
        }
    }
    static void render(QmlHarness& harness, const char* name)
    {
        // Checks the layout before drawing. A failed ASSERT in there leaves only that helper, so
        // the state is still rendered afterwards. The base's render() is named in full because
        // this one hides it.
        expectInsidePanel(harness, name);
        ScreenDriver::render(harness, name);
    }

    // Starts without permits, so the second copy of a move stays under way until a test releases
    // one.
    QSemaphore gate;
    // Counts copies as they enter the trasher, so one still waiting at the gate is included.
    std::atomic_int trashed{0};
};

// One long walk over a single screen. Each part starts from the ticks and the rule the part before
// it left, so moving or removing a part changes what the later ones expect.
TEST_F(DuplicatesPanelViewTest, TicksNoticeRulesAndAMoveByClicksAndKeys)
{
    // Odd paths: hundreds of characters, a line break.
    const QString deep = QString(120, QLatin1Char('d')) + s("/") + QString(120, QLatin1Char('e'));
    const QString a = copyAt(s("a/") + deep + s("/movie.mov")), b = copyAt(s("b/movie.mov"));
    const QString c = copyAt(s("Scans\nof 2024/movie.mov"));
    // Another letter and another size than the movies, so the two groups do not share content.
    const QString d = copyAt(s("a/song.m4a"), QByteArray(200'000, 's')), e = copyAt(s("b/song.m4a"), QByteArray(200'000, 's'));
    show({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e})});
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    ASSERT_TRUE(shown(harness, s("duplicates.panel")));
    EXPECT_EQ(harness.item(s("duplicates.panel"))->property("fill").value<QColor>(), QColor(0xF6, 0xF1, 0xED));
    EXPECT_EQ(harness.textOf(s("duplicates.panelTitle")), s("movie.mov"));
    EXPECT_EQ(harness.textOf(s("duplicates.move")), s("Move to Trash\u2026"));
    EXPECT_FALSE(harness.item(s("duplicates.move"))->isEnabled());
    EXPECT_FALSE(shown(harness, s("duplicates.stopMove")));
    EXPECT_FALSE(shown(harness, s("duplicates.guard")));
    // The row shows the line break in the folder's name as a space, while its object name and its
    // tick keep the real path.
    EXPECT_EQ(harness.item(s("duplicates.copyRow:") + c)->property("shownPath").toString(),
              QString(c).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    render(harness, "panel-none");

    // A click ticks a copy; Space ticks the focused one; Space on the last
    // copy raises the notice, which takes the focus.
    click(harness, harness.item(s("duplicates.copyRow:") + a));
    EXPECT_EQ(store->ticks(), QSet<QString>{a});
    harness.item(s("duplicates.copyRow:") + b)->forceActiveFocus();
    key(harness, Qt::Key_Space);
    EXPECT_EQ(store->ticks(), (QSet<QString>{a, b}));
    EXPECT_EQ(harness.textOf(s("duplicates.groupTotals")), s("This group \u00B7 2 of 3 copies ticked \u00B7 ")
                                                                + ByteFormat::string(600'000));
    EXPECT_TRUE(harness.item(s("duplicates.move"))->isEnabled());
    render(harness, "panel-ticks");
    // Taken from the store's order of members. It has to be the copy not ticked yet: Space on one
    // of the other two would untick it and raise no notice.
    const QString third = store->groups().first().members.at(2).path.text();
    harness.item(s("duplicates.copyRow:") + third)->forceActiveFocus();
    key(harness, Qt::Key_Space);
    ASSERT_TRUE(store->guardAlert().has_value());
    // The focus moves only once events have been handled, so each round lets the harness settle
    // before it looks.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        harness.settle(10);
        return harness.item(s("duplicates.guard"))->hasActiveFocus();
    }));
    EXPECT_EQ(harness.item(s("duplicates.guard"))->property("visible").toBool(), true);
    EXPECT_FALSE(shown(harness, s("duplicates.keepOther")));
    render(harness, "panel-notice");
    click(harness, harness.item(s("duplicates.guardOK")));
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_FALSE(shown(harness, s("duplicates.guard")));

    // The two-copy group: Keep the Other Copy swaps the tick.
    store->setSelection(s("song"));
    // Gives the screen time to follow the new selection, because the rows of the other group are
    // looked up by name next.
    harness.settle(30);
    click(harness, harness.item(s("duplicates.copyRow:") + d));
    click(harness, harness.item(s("duplicates.copyRow:") + e));
    ASSERT_TRUE(shown(harness, s("duplicates.keepOther")));
    click(harness, harness.item(s("duplicates.keepOther")));
    EXPECT_TRUE(store->ticks().contains(e));
    EXPECT_FALSE(store->ticks().contains(d));

    // The rule menu: Keep Newest for this group.
    click(harness, harness.item(s("duplicates.ruleMenu")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return shown(harness, s("duplicates.rule:Keep Newest")); }));
    click(harness, harness.item(s("duplicates.rule:Keep Newest")));
    EXPECT_EQ(store->ruleName(), s("Keep Newest"));
    EXPECT_EQ(harness.textOf(s("duplicates.keptLine")), s("Kept by rule: Keep Newest"));
    EXPECT_TRUE(shown(harness, s("duplicates.ruleResult")));
    render(harness, "panel-rule");

    // The folder rule's chooser: cancelled, nothing; accepted, the rule.
    click(harness, harness.item(s("duplicates.ruleMenu")));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return shown(harness, s("duplicates.rule:Apply to All Groups: Keep the Copy in Folder\u2026")); }));
    click(harness, harness.item(s("duplicates.rule:Apply to All Groups: Keep the Copy in Folder\u2026")));
    QPointer<QObject> chooser;
    // The assignment inside the condition keeps the object from the round in which it first
    // appears.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return (chooser = harness.find(s("duplicates.keepFolderChooser"))); }));
    EXPECT_EQ(chooser->property("title").toString(), s("Keep the Copy in Folder"));
    key(harness, Qt::Key_Escape); // the chooser's, not the panel's
    EXPECT_TRUE(store->panelOpen());
    // Escape may already have closed the chooser. The QPointer is null if the object was
    // destroyed, and then there is nothing left to reject.
    if (chooser)
        QMetaObject::invokeMethod(chooser, "reject");
    harness.settle(30);
    EXPECT_EQ(harness.find(s("duplicates.keepFolderChooser")), nullptr);
    EXPECT_EQ(store->ruleName(), s("Keep Newest"));
    click(harness, harness.item(s("duplicates.ruleMenu")));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return shown(harness, s("duplicates.rule:Apply to All Groups: Keep the Copy in Folder\u2026")); }));
    click(harness, harness.item(s("duplicates.rule:Apply to All Groups: Keep the Copy in Folder\u2026")));
    // Looked up afresh, because the chooser found before is gone and the menu entry has opened a
    // new one.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return (chooser = harness.find(s("duplicates.keepFolderChooser"))); }));
    chooser->setProperty("selectedFolder", QUrl::fromLocalFile(support.path() + s("/b")));
    QMetaObject::invokeMethod(chooser, "accept");
    harness.settle(30);
    EXPECT_EQ(store->ruleName(), s("Keep the Copy in b"));
    // The copies in folder b are kept, so the movie's other two copies are ticked and the song's
    // tick is on d. These three are what the move further down takes.
    EXPECT_EQ(store->ticks(), (QSet<QString>{a, c, d}));

    // Ctrl+Y previews the group's first copy, whichever row has the focus.
    const QuickLookPanel::Dependencies saved = QuickLookPanel::shared().dependencies();
    // Both functions do nothing, so no preview window or other application opens. The panel is
    // shared, which is why its own functions are saved first and put back after the check.
    QuickLookPanel::Dependencies preview;
    preview.presentPanel = [] {};
    preview.openInDefaultApplication = [](const QString&) {};
    QuickLookPanel::shared().setDependencies(preview);
    harness.item(s("duplicates.copyRow:") + e)->forceActiveFocus();
    key(harness, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(QuickLookPanel::shared().item(), d);
    QuickLookPanel::shared().setDependencies(saved);

    // Ctrl+Backspace asks for the move; Escape cancels the sheet.
    key(harness, Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(store->sheet().has_value());
    // Cancelling leaves the ticks as they are, so the same three copies can be asked for again
    // below.
    waitFor(store->confirmChoice(DuplicatesConfirmKey::cancel));
    harness.settle(30);

    // The move runs: the button says how far it is, Stop shows and Ctrl+.
    // (not the scan's key) asks it to stop after the copy under way.
    store->setSelection(s("movie"));
    store->requestMove();
    // The future is kept and not waited for here: the second copy is held at the gate, and only
    // this test can let it through.
    const QFuture<void> moved = store->confirmChoice(DuplicatesConfirmKey::confirmMove);
    // A point at which the move holds still: one copy is done and the second waits. The total of 3
    // includes the song's copy, although the movie is the group selected.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store->movingDone() == 1; }));
    harness.settle(30);
    EXPECT_EQ(harness.textOf(s("duplicates.move")), s("Moving 1 of 3\u2026"));
    EXPECT_FALSE(harness.item(s("duplicates.move"))->isEnabled());
    EXPECT_TRUE(shown(harness, s("duplicates.stopMove")));
    EXPECT_FALSE(harness.find(s("duplicates.stopKey"))->property("enabled").toBool());
    render(harness, "panel-moving");
    key(harness, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(store->stopMove());
    // A single permit, enough for the copy under way. Had the request to stop been ignored, the
    // third copy would enter the trasher, raise the count to 3 and wait there.
    gate.release();
    waitFor(moved);
    harness.settle(30);
    EXPECT_EQ(trashed.load(), 2);
    // The count above is of calls; this one is of files that really arrived, so a failed rename
    // would show here.
    EXPECT_EQ(QDir(trashFolder()).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(shown(harness, s("duplicates.stopMove")));

    // "esc" closes the panel.
    click(harness, harness.item(s("duplicates.closePanel")));
    EXPECT_FALSE(store->panelOpen());
    EXPECT_FALSE(shown(harness, s("duplicates.panel")));
    // Checked last, so it covers warnings from all the states drawn during the walk.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DuplicatesPanelViewTest, AGroupOfOneAndAGroupThatWentDrawWithoutWarnings)
{
    const QString solo = copyAt(s("a/solo.bin"));
    // Two bytes each and unlike the single file, so the pair is a group of its own.
    const QString p = copyAt(s("a/pair.bin"), "pp"), q = copyAt(s("b/pair.bin"), "pp");
    show({groupOf(s("solo"), {solo}), groupOf(s("pair"), {p, q})});
    store->setSelection(s("solo"));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    ASSERT_TRUE(shown(harness, s("duplicates.panel")));
    EXPECT_EQ(harness.textOf(s("duplicates.panelTitle")), s("solo.bin"));
    EXPECT_TRUE(shown(harness, s("duplicates.lastCopyPill")));
    click(harness, harness.item(s("duplicates.copyRow:") + solo));
    EXPECT_TRUE(shown(harness, s("duplicates.guard")));
    EXPECT_FALSE(shown(harness, s("duplicates.keepOther")));
    render(harness, "panel-one-copy");

    // The shown group goes: the panel follows to the first listed group;
    // with no groups left it goes, and nothing warns.
    store->setSelection(s("gone"));
    harness.settle(30);
    EXPECT_EQ(harness.textOf(s("duplicates.panelTitle")), s("pair.bin"));
    show({});
    harness.settle(30);
    EXPECT_FALSE(shown(harness, s("duplicates.panel")));
    key(harness, Qt::Key_Y, Qt::ControlModifier);
    // Both shortcuts are pressed with no group left. They must find nothing to act on: no sheet
    // opens, and the check below sees to it that no warning is logged either.
    key(harness, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_FALSE(store->sheet().has_value());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace

// The Duplicates screen moving copies: the confirmation sheet, the success
// card, the done list and the undo toast, as texts, as its model over a
// store, and as QML (no warning, both appearances) driven by clicks and keys.
#include "DuplicatesScreenTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesPanelCopy.h"
#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/DuplicatesViewCopy.h"
#include "duplicates/rules/DuplicatesCopy.h"
#include "platform/FileNameText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QTest>

using namespace DuplicatesScreenTestSupport;

// These texts are worked out from plain numbers, groups and phases, without a store or a window.
// The cases sit where the wording changes: none, one and several.
TEST(DuplicatesViewCopy, TableSheetCardDoneListAndFooter)
{
    // With nothing ticked the column gives the total, and only 1 is singular, so 0 reads "0
    // copies". From the first tick on it reads as ticked of total, as in "1 of 3 ticked".
    const struct {
        qsizetype ticked, count;
        const char* text;
    } columns[] = {{0, 3, "3 copies"}, {1, 3, "1 of 3 ticked"}, {2, 2, "2 of 2 ticked"}, {0, 1, "1 copy"}, {0, 0, "0 copies"}};
    for (const auto& column : columns)
        EXPECT_EQ(Copy::copiesColumn(column.ticked, column.count), s(column.text)) << column.text;
    EXPECT_EQ(Copy::tableHeaders(), (QStringList{s("FILE"), s("COPIES"), s("EACH"), s("RECLAIMABLE")}));

    // Three copies of 4,000,000 bytes free two; one copy frees nothing.
    const DuplicateGroup three = made(s("g"), 4'000'000, {s("/a/x"), s("/b/x"), s("/c/x")});
    // The figure on screen has a short unit after a space that does not break, so number and unit
    // stay on one line. The row's value for speech below writes the unit out as "megabytes".
    EXPECT_EQ(Copy::reclaimable(three), s("8.0\u00a0MB"));
    EXPECT_EQ(Copy::rowValue(three), s("3 copies, 8.0 megabytes reclaimable"));
    const DuplicateGroup one = made(s("h"), 4'000'000, {s("/a/y")});
    EXPECT_EQ(Copy::reclaimable(one), s("0\u00a0B"));
    EXPECT_EQ(Copy::rowValue(one), s("1 copy, 0 bytes reclaimable"));
    // A group without files has no copy to keep. Taking one off the count would give -1 times 10
    // bytes, so the text has to stop at 0.
    EXPECT_EQ(Copy::rowValue(DuplicateGroup{s("e"), 10}), s("0 copies, 0 bytes reclaimable"));

    EXPECT_EQ(Copy::showPaths(1), s("Show the 1 copy"));
    EXPECT_EQ(Copy::showPaths(5), s("Show the 5 copies"));
    EXPECT_EQ(Copy::successFigure(1'500'000), s("1.5\u00a0MB moved"));
    // The verb follows the number of copies and the noun "group" follows the number of groups, so
    // each is tried with 1 and with more.
    EXPECT_EQ(Copy::successLine(1, 1), s("1 copy from 1 group is in the Trash. Every group still has its kept copy."));
    EXPECT_EQ(Copy::successLine(3, 2), s("3 copies from 2 groups are in the Trash. Every group still has its kept copy."));
    EXPECT_EQ(Copy::doneHeader(1), s("Done this time \u00B7 1 group"));
    EXPECT_EQ(Copy::doneHeader(4), s("Done this time \u00B7 4 groups"));
    EXPECT_EQ(Copy::kept(1), s("1 copy kept"));
    EXPECT_EQ(Copy::kept(2), s("2 copies kept"));

    const struct {
        DuplicatesPhase phase;
        // The three phases after a scan share one hint, even when no group was found, while ready
        // and scanning each have their own.
        const char* hint;
    } hints[] = {
        {DuplicatesPhase::ready, "Ctrl+Shift+R Scan"},
        {DuplicatesPhase::scanning, "Ctrl+. Stop scan"},
        {DuplicatesPhase::results, "Space tick copy \u00B7 Ctrl+Backspace Move to Trash\u2026 \u00B7 Ctrl+Shift+R Rescan"},
        {DuplicatesPhase::empty, "Space tick copy \u00B7 Ctrl+Backspace Move to Trash\u2026 \u00B7 Ctrl+Shift+R Rescan"},
        {DuplicatesPhase::partial, "Space tick copy \u00B7 Ctrl+Backspace Move to Trash\u2026 \u00B7 Ctrl+Shift+R Rescan"},
    };
    for (const auto& hint : hints)
        EXPECT_EQ(Copy::footerHint(hint.phase), s(hint.hint));
    EXPECT_EQ(DuplicatesPanelCopy::quickLookTitle(), s("Ctrl+Y Quick Look"));
    // Only the end of the note is compared, the part that names the shortcut and what stopping
    // gives.
    EXPECT_TRUE(Copy::scanningNote().endsWith(s(" with Ctrl+. to see the groups confirmed so far.")));
}

// One long run through the model: open the sheet, cancel it, open it again, move, show in the
// Trash, undo, close the card. Each part starts from the state the part before it left behind, so
// the order matters.
TEST_F(DuplicatesScreenModelTest, SheetCardDoneListToastAndShowInTrash)
{
    QStringList revealed;
    // The paths are written to a list and no file manager is opened, so the test can tell both
    // what was shown and how often.
    model.revealer = [&revealed](const QStringList& paths) { revealed << paths; };
    // Without contents of its own a copy holds 300,000 bytes. The figures further down are worked
    // out from that and from the 200,000 bytes of each song.
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    const QString d = copyOf("a/song.m4a", QByteArray(200'000, 's')), e = copyOf("b/song.m4a", QByteArray(200'000, 's'));
    model.scan();
    finishScan(found({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e})}));
    EXPECT_EQ(model.footerHint(), Copy::footerHint(DuplicatesPhase::results));
    // Before a move is requested there is no sheet, and the model answers with empty values.
    EXPECT_EQ(model.sheetDisclosure(), QString());
    EXPECT_TRUE(model.sheetPaths().isEmpty());

    // The sheet: the store's texts, the disclosure, Cancel keeps the ticks.
    store->toggle(b);
    store->toggle(c);
    // One copy in each group stays unticked, a and d, so the sheet speaks of 3 copies from 2
    // groups.
    store->toggle(e);
    store->requestMove();
    // The sheet may come some time after the request. The lines below read the store's sheet
    // directly, so the test has to stop here if it never opens.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.sheetPresented(); }));
    EXPECT_EQ(model.sheetTitle(), store->sheet()->title);
    EXPECT_EQ(model.sheetSubtitle(), store->sheet()->subtitle);
    EXPECT_EQ(model.sheetLines(), store->sheet()->lines);
    EXPECT_EQ(model.sheetDisclosure(), s("Show the 3 copies"));
    // A new sheet starts with its paths folded away; the disclosure only changes what is shown.
    EXPECT_FALSE(model.sheetShowsPaths());
    model.showSheetPaths(true);
    EXPECT_TRUE(model.sheetShowsPaths());
    ASSERT_EQ(model.sheetPaths().size(), 3);
    // Each entry is a map, and its "spoken" value is the path exactly as the store's sheet holds
    // it.
    EXPECT_EQ(model.sheetPaths().first().toMap().value(s("spoken")).toString(), store->sheet()->paths.first());
    model.cancelSheet();
    EXPECT_FALSE(model.sheetPresented());
    // Compared as a set, because the order of the ticks does not matter here.
    EXPECT_EQ(store->ticks(), (QSet<QString>{b, c, e}));
    EXPECT_TRUE(QFile::exists(b));
    model.confirmMove(); // no sheet: nothing
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_FALSE(store->isMoving());

    // Show in Trash before any move: nothing.
    model.showInTrash();
    EXPECT_TRUE(revealed.isEmpty());

    // The ticks outlived the cancel, so the same three copies can be requested again without
    // ticking them anew.
    store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.sheetPresented(); }));
    model.confirmMove();
    // Both conditions are needed: isMoving() is also false before the move has begun, so only the
    // toast shows that it is over.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !store->isMoving() && model.hasToast(); }));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_FALSE(QFile::exists(e));
    ASSERT_TRUE(model.hasOutcome());
    // Two movies of 300,000 bytes and one song of 200,000 make 800,000 bytes moved.
    EXPECT_EQ(model.successFigure(), ByteFormat::string(2 * 300'000 + 200'000) + s(" moved"));
    EXPECT_EQ(model.successLine(), s("3 copies from 2 groups are in the Trash. Every group still has its kept copy."));
    // The note is optional in the store; where it has none, the model gives an empty string.
    EXPECT_EQ(model.cloneNote(), store->outcome()->cloneNote.value_or(QString()));
    EXPECT_EQ(model.toast(), *store->toast());
    // Both groups are down to one copy: done, and out of the table.
    EXPECT_EQ(model.doneHeader(), s("Done this time \u00B7 2 groups"));
    // Movie went from 3 copies to 1 and song from 2 to 1. With nothing left to free, both groups
    // leave the table, which is why it is empty below.
    ASSERT_EQ(model.doneRows()->rowCount(), 2);
    EXPECT_EQ(rowText(model.doneRows(), 0, DuplicatesGroupRows::KeptRole), s("1 copy kept"));
    EXPECT_EQ(model.groupRows()->rowCount(), 0);

    // Show in Trash: the last copy moved, where it lies now.
    model.showInTrash();
    ASSERT_EQ(revealed.size(), 1);
    // The store keeps the place in the Trash as an encoded file name, so it is turned into text
    // before the comparison.
    EXPECT_EQ(revealed.first(), FileNameText::shown(store->undoItems().last().trashed));
    // Checks the disk as well: the path handed over has to lead to a file that is there now.
    EXPECT_TRUE(QFile::exists(revealed.first()));

    // The pointer over the toast holds it; Undo puts the copies back.
    model.pauseToast(true);
    // The hold is a state of the store; the model only passes on whether the pointer is over the
    // toast.
    EXPECT_TRUE(store->toastPaused());
    model.pauseToast(false);
    EXPECT_FALSE(store->toastPaused());
    EXPECT_TRUE(model.offersUndo());
    model.undo();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(b) && QFile::exists(e); }));
    EXPECT_TRUE(QFile::exists(c));
    // The toast now tells how the undo went, with nothing more to undo: a
    // second Undo leaves that line as it is.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store->undoItems().isEmpty(); }));
    EXPECT_EQ(model.toast(), s("Put back 3 copies."));
    EXPECT_FALSE(model.offersUndo());
    model.undo();
    // This wait is meant to run out: it would end early, and fail the test, if the second Undo
    // changed the line.
    EXPECT_FALSE(TestEnvironment::waitUntil([&] { return model.toast() != s("Put back 3 copies."); }, 300));
    // After the undo Show in Trash does nothing; Done closes the card.
    model.showInTrash();
    // The count is still 1 from the call before the undo. There is no trashed item left to show.
    EXPECT_EQ(revealed.size(), 1);
    model.closeOutcome();
    EXPECT_FALSE(model.hasOutcome());
    // Without an outcome the card's texts are empty and the summary takes its place again.
    EXPECT_EQ(model.successFigure(), QString());
    EXPECT_TRUE(model.showsSummary());
}

// Follows the same path as the model test, but through the window, with clicks, typing and the
// pointer. After each step the store is checked too, so a control that only looks right does not
// pass.
TEST_F(DuplicatesViewTest, TableSearchSheetCardDoneListAndToastByClicksAndKeys)
{
    QStringList revealed;
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    const QString d = copyOf("a/song.m4a", QByteArray(200'000, 's')), e = copyOf("b/song.m4a", QByteArray(200'000, 's'));
    // A name of hundreds of characters with a line break, in a folder so named.
    const QString longName = QString(230, QLatin1Char('w')) + s("\nlast.bin");
    const QString f = copyOf("Scans\nof 2024/x", QByteArray(100'000, 'o'));
    const QString oddFolder = support / "Scans\nof 2024";
    // The group below names the file by its new path, so the test cannot go on if the rename
    // fails.
    ASSERT_TRUE(QFile::rename(f, oddFolder + QLatin1Char('/') + longName));
    const QString g = copyOf("c/other.bin", QByteArray(100'000, 'o'));
    store->scan();
    finishScan(found({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e}),
                      groupOf(s("long"), {oddFolder + QLatin1Char('/') + longName, g})}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    // The model belongs to the loaded QML, so it can be reached, and its revealer replaced, only
    // after the load.
    auto* model = harness.root()->property("model").value<DuplicatesScreenModel*>();
    ASSERT_NE(model, nullptr);
    model->revealer = [&revealed](const QStringList& paths) { revealed << paths; };

    // The header, the rows in the store's order, the first one highlighted.
    QStringList names;
    for (QQuickItem* name : QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.groupName"), true))
        names << name->property("text").toString();
    EXPECT_EQ(names.size(), 3);
    // value(0) gives an empty string for an empty list, so a missing row fails the check and does
    // not crash the test.
    EXPECT_EQ(names.value(0), s("movie.mov"));
    QQuickItem* movie = harness.item(s("duplicates.groupRow:movie.mov"));
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->property("selected").toBool());
    // Looked up inside the row, because every row has an item of this name.
    EXPECT_EQ(QmlHarness::findItem(movie, s("duplicates.groupCopies"))->property("text").toString(), s("3 copies"));
    // Two of the three movies can go: 2 times 300,000 bytes.
    EXPECT_EQ(QmlHarness::findItem(movie, s("duplicates.groupReclaimable"))->property("text").toString(),
              ByteFormat::string(600'000));
    // The long name is cut in the middle on one line; the row keeps its width.
    QQuickItem* longRow = nullptr;
    for (QQuickItem* row : QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.groupName"), true))
        if (row->property("text").toString().startsWith(s("www")))
            longRow = row;
    ASSERT_NE(longRow, nullptr);
    EXPECT_TRUE(longRow->property("truncated").toBool());
    // The table may be at most 932 wide, however long the name in one of its rows is.
    EXPECT_LE(harness.item(s("duplicates.groupTable"))->width(), 980 - 48);
    render(harness, "table");

    // A click on a row selects its group and takes the alert away.
    store->toggle(d);
    // Ticking e as well would leave song without a kept copy. The store refuses the tick and
    // raises the alert, which is why the row reads "1 of 2 ticked" below.
    store->toggle(e);
    ASSERT_TRUE(store->guardAlert().has_value());
    click(harness, harness.item(s("duplicates.groupRow:song.m4a")));
    EXPECT_EQ(store->selection(), s("song"));
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_TRUE(harness.item(s("duplicates.groupRow:song.m4a"))->property("selected").toBool());
    EXPECT_EQ(QmlHarness::findItem(harness.item(s("duplicates.groupRow:song.m4a")), s("duplicates.groupCopies"))
                  ->property("text").toString(),
              s("1 of 2 ticked"));
    // Copy d is still ticked here. If it stayed so, the later tick of e would be refused again and
    // the sheet would list other copies.
    store->clearTicks(true);

    // Typing in the search field narrows the table as it goes.
    ASSERT_TRUE(shown(harness, s("duplicates.search")));
    // The click gives the field the focus; without it the letters would not go there.
    click(harness, harness.item(s("duplicates.search")));
    for (const char letter : {'S', 'O', 'N', 'G'})
        QTest::keyClick(harness.window(), letter);
    harness.settle(30);
    // The query keeps the capitals as typed, yet it finds song.m4a: letter case is ignored only
    // when matching.
    EXPECT_EQ(store->query(), s("SONG"));
    names.clear();
    for (QQuickItem* name : QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.groupName"), true))
        names << name->property("text").toString();
    EXPECT_EQ(names, QStringList{s("song.m4a")});
    // The field keeps its editing keys; the store's query empties it.
    key(harness, Qt::Key_Backspace);
    EXPECT_EQ(store->query(), s("SON"));
    // Now the other way round: the query is changed in the store and the field has to follow, as
    // it does when a search is cleared.
    store->setQuery(QString());
    harness.settle(30);
    EXPECT_EQ(harness.item(s("duplicates.search"))->property("text").toString(), QString());
    EXPECT_EQ(QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.groupName"), true).size(), 3);

    // The sheet: the paths behind the disclosure, Return cancels.
    store->toggle(b);
    store->toggle(c);
    store->toggle(e);
    store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    harness.settle(30);
    EXPECT_EQ(harness.textOf(s("duplicates.sheetTitle")), store->sheet()->title);
    EXPECT_FALSE(shown(harness, s("duplicates.sheetPaths")));
    click(harness, harness.item(s("duplicates.showPaths")));
    // The flag lives in the store's sheet, not in the QML. The first half of the check makes sure
    // there is a sheet before it is read.
    ASSERT_TRUE(store->sheet() && store->sheet()->showsPaths);
    EXPECT_TRUE(shown(harness, s("duplicates.sheetPaths")));
    // One line for each ticked copy: b, c and e.
    EXPECT_EQ(QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.sheetPath"), true).size(), 3);
    render(harness, "sheet-paths");
    // Return is the key most easily pressed by habit, so here it must close the sheet and leave
    // ticks and files as they were.
    key(harness, Qt::Key_Return);
    EXPECT_FALSE(store->sheet().has_value());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !opened(harness, "duplicates.sheet"); }));
    EXPECT_EQ(store->ticks(), (QSet<QString>{b, c, e}));
    EXPECT_TRUE(QFile::exists(b) && QFile::exists(c) && QFile::exists(e));

    // Only Move to Trash moves.
    store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    harness.settle(30);
    click(harness, harness.item(s("duplicates.confirmMove")));
    // Waits for the toast too, since the store is not moving either in the moment before the move
    // starts.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !store->isMoving() && store->toast().has_value(); }));
    harness.settle(30);
    EXPECT_FALSE(QFile::exists(b) || QFile::exists(c) || QFile::exists(e));

    // The card, the done list and the toast.
    EXPECT_TRUE(shown(harness, s("duplicates.success")));
    EXPECT_EQ(harness.textOf(s("duplicates.successCaption")), s("MOVED TO TRASH \u00B7 FINDER CONFIRMED"));
    EXPECT_EQ(harness.textOf(s("duplicates.successLine")),
              s("3 copies from 2 groups are in the Trash. Every group still has its kept copy."));
    EXPECT_EQ(harness.textOf(s("duplicates.doneHeader")), s("Done this time \u00B7 2 groups"));
    QStringList kept;
    // Each group that is done has one such line, and both groups have kept a single copy.
    for (QQuickItem* line : QmlHarness::findItems(harness.window()->contentItem(), s("duplicates.doneKept"), true))
        kept << line->property("text").toString();
    EXPECT_EQ(kept, (QStringList{s("1 copy kept"), s("1 copy kept")}));
    EXPECT_TRUE(shown(harness, s("duplicates.toast")));
    render(harness, "moved");

    click(harness, harness.item(s("duplicates.showInTrash")));
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.first(), FileNameText::shown(store->undoItems().last().trashed));

    // The pointer over the toast holds its countdown.
    QQuickItem* toast = harness.item(s("duplicates.toastLine"));
    // The middle of the toast is turned from its own coordinates into those of the window, which
    // the mouse event needs.
    QTest::mouseMove(harness.window(), toast->mapToScene(QPointF(toast->width() / 2, toast->height() / 2)).toPoint());
    harness.settle(30);
    EXPECT_TRUE(store->toastPaused());
    // A point in the corner of the window, away from the toast, lets the countdown go on.
    QTest::mouseMove(harness.window(), QPoint(5, 5));
    harness.settle(30);
    EXPECT_FALSE(store->toastPaused());

    // Ctrl+Z puts the copies back; Show in Trash then does nothing.
    key(harness, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(b) && QFile::exists(c) && QFile::exists(e); }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store->undoItems().isEmpty(); }));
    // The button goes with the last item to undo, but the line stays to tell the result.
    EXPECT_FALSE(shown(harness, s("duplicates.undo")));
    EXPECT_TRUE(shown(harness, s("duplicates.toastLine")));
    // The card is still open after the undo, so its button can be clicked, but nothing more is
    // shown.
    click(harness, harness.item(s("duplicates.showInTrash")));
    EXPECT_EQ(revealed.size(), 1);
    click(harness, harness.item(s("duplicates.successDone")));
    EXPECT_FALSE(store->outcome().has_value());
    EXPECT_FALSE(shown(harness, s("duplicates.success")));
    EXPECT_TRUE(shown(harness, s("duplicates.summary")));
    // Asked at the end, so that it covers the whole run, from the first drawing to the closed
    // card.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// What Undo could not put back is said on the toast in full: a copy whose
// place is taken, one the Trash no longer holds and one whose item in the
// Trash is another now, each as it is.
TEST_F(DuplicatesViewTest, TheUndoResultReadsInFull)
{
    // Five copies, so that four can move and a is kept. Each of the four then meets a different
    // end.
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov"),
                  d = copyOf("d/movie.mov"), e = copyOf("e/movie.mov");
    store->scan();
    finishScan(found({groupOf(s("movie"), {a, b, c, d, e})}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    store->toggle(b);
    store->toggle(c);
    store->toggle(d);
    store->toggle(e);
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    ASSERT_EQ(store->undoItems().size(), 4);
    // Another file now lies where b was. Undo must leave it alone, as its contents are checked
    // again below.
    put(b, "someone else's");
    // The items are told apart by the path they came from, so the test does not depend on the
    // order of the moves.
    for (const DuplicatesStore::UndoItem& item : store->undoItems()) {
        if (item.copy.path == d) {
            ASSERT_TRUE(QFile::remove(QFile::decodeName(item.trashed)));
        }
        if (item.copy.path == e) {
            const QString trashed = QFile::decodeName(item.trashed);
            ASSERT_TRUE(QFile::remove(trashed));
            // The item keeps its place in the Trash but is no longer the file that was moved
            // there. A check of the path alone would not notice.
            put(trashed, "another file");
        }
    }
    harness.settle(30);

    key(harness, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store->undoItems().isEmpty(); }));
    harness.settle(30);
    // Of the four items c is back, the place of b is taken, d is not in the Trash and the item of
    // e is not the copy: one of each.
    EXPECT_EQ(store->toast(), DuplicatesCopy::undo({.back = 1, .placeTaken = 1, .notInTrash = 1, .notTheCopy = 1}));
    EXPECT_EQ(readAll(c), QByteArray(300'000, 'p'));
    EXPECT_EQ(readAll(b), QByteArray("someone else's"));
    EXPECT_FALSE(QFileInfo::exists(d));
    // Something does lie at the place e had in the Trash, but as it is not the copy it must not
    // turn up under the name of e.
    EXPECT_FALSE(QFileInfo::exists(e));
    QQuickItem* line = QmlHarness::findItem(harness.item(s("duplicates.toastLine")), s("toastLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), *store->toast());
    // The sentence has four parts and is the longest the toast shows in these tests, so it has to
    // fit without being cut off.
    EXPECT_FALSE(line->property("truncated").toBool()) << line->width();
    render(harness, "undo-result");
}

TEST_F(DuplicatesViewTest, AMoveUnderWayDrawsWithoutAWarning)
{
    // Each copy waits for the test before it goes to a Trash of the test's own.
    QSemaphore allowed;
    const QString trash = support / "Trash";
    QDir().mkpath(trash);
    // The call blocks until the test allows it, while the test goes on looking at the window. That
    // works only because the store runs the trasher on another thread.
    functions.trasher = [&allowed, trash](const DuplicateFile& copy,
                                          const auto&) -> Expected<DuplicatesStore::Landed, SpaceMapTrashError> {
        allowed.acquire();
        // Both copies are called movie.mov. The hash of the full path keeps their names apart;
        // without it the second rename would fail, as QFile::rename does not overwrite.
        const QString landed = trash + QLatin1Char('/') + QFileInfo(copy.path.text()).fileName() + QString::number(qHash(copy.path.text()));
        if (!QFile::rename(copy.path.text(), landed))
            return unexpected(SpaceMapTrashError{});
        // The place is returned as an encoded file name, the form in which the store keeps it for
        // undo.
        return DuplicatesStore::Landed{QFile::encodeName(landed)};
    };
    restart();
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    store->scan();
    finishScan(found({groupOf(s("movie"), {a, b, c})}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    store->toggle(b);
    store->toggle(c);
    store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    harness.settle(30);
    click(harness, harness.item(s("duplicates.confirmMove")));
    // The result is kept and not asserted at once. A stop here would skip the release below and
    // leave the trasher waiting for good.
    const bool moving = TestEnvironment::waitUntil([&] { return store->movingTotal() == 2; });
    if (moving)
        render(harness, "moving");
    // One permit for each of the two ticked copies; with fewer the move would never end.
    allowed.release(2);
    ASSERT_TRUE(moving);
    // The trasher uses the semaphore of this test by reference, so the move has to be over before
    // the test returns.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !store->isMoving(); }));
    harness.settle(30);
    EXPECT_FALSE(QFile::exists(b) || QFile::exists(c));
    EXPECT_TRUE(shown(harness, s("duplicates.success")));
    EXPECT_EQ(harness.textOf(s("duplicates.doneHeader")), s("Done this time \u00B7 1 group"));
    render(harness, "done");
}

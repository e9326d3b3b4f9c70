/*
 * Drives the history page from its store up to real QML items, and checks the model between them
 * on its own. A setup object supplies the engine's answer and a throwaway home; the store loads
 * from it, and the view is built from a line of QML with the store passed in as a property.
 * Loading is asynchronous, so the tests wait for the phase or the future before they look at rows.
 * Items are found by object name, with prefixes such as "session:" for repeated rows, and QML
 * warnings count as failures. Setup, store and harness are declared in that order because each
 * later one points into an earlier one.
 */
#include "support/TestEnvironment.h"
#include "overview/HistoryScreenModel.h"
#include "overview/HistoryStore.h"

#include "design/AppearanceSource.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The macros pull the statically linked QML plugins into the test program. Without them the linker
// may drop the plugins, and the import in the view's source would fail at run time.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_OverviewPlugin)

namespace {

using TestEnvironment::s;

// The size equals the window size given when the view is loaded, so the layout under test fills
// the window.
const QByteArray kView = "import QtQuick\nimport Larkspan.Overview\nHistoryView { width: 1100; height: 900 }\n";

using TestEnvironment::waitUntil;

// Walks the visual tree depth first and adds matches to the list in tree order, a parent before
// its children. Visibility here is the effective one, so a row inside a hidden panel isn't counted
// even if its own flag is set. The colon in a prefix such as "session:" keeps inner items like
// "sessionTitle" out of the result.
void collect(QQuickItem* root, const QString& prefix, QList<QQuickItem*>& out)
{
    if (!root)
        return;
    if (root->objectName().startsWith(prefix) && root->isVisible())
        out.append(root);
    for (QQuickItem* child : root->childItems())
        collect(child, prefix, out);
}

// A store over a home of its own, with the engine's answer chosen by the test.
struct StoreSetup {
    // Stands in for the folders the store would otherwise look up, so history on the machine
    // running the tests can't leak into the counts.
    TestEnvironment::ThrowawayFolder home;
    // Left empty, it makes a load fail with a timeout. It is read when a load asks for it, so a
    // test can change the answer between two loads.
    std::optional<ZiveHistory> engine;
    // When set, the store is given a fixture home. The empty-history case relies on this: it
    // reaches the ready phase although no engine answer is set.
    bool fixture = false;
    // Collects the paths the store asks to have shown, so no file manager opens during the test.
    QStringList revealed;

    // The callbacks capture this object by pointer, so it must outlive the store and must not be
    // copied or moved once the store has them.
    HistoryStore::System system()
    {
        HistoryStore::System sys;
        sys.engineHistory = [this]() -> Expected<ZiveHistory, ZiveCLIError> {
            if (!engine)
                return unexpected(ZiveCLIError::timedOut(HistoryStore::engineArguments()));
            return *engine;
        };
        sys.fixtureHome = [this] { return fixture ? std::optional(home.path()) : std::nullopt; };
        sys.home = [this] { return home.path(); };
        sys.junkHistoryHome = [this] { return home.path(); };
        sys.reveal = [this](const QStringList& paths) { revealed += paths; };
        return sys;
    }
};

// Formats a local time relative to today in the form session records use, so generated sessions
// stay recent whenever the tests run. The hour has to be from 0 to 23, or the time would be
// invalid.
QString daysAgo(int days, int hour = 10)
{
    const QDateTime at(QDate::currentDate().addDays(-days), QTime(hour, 0));
    return at.toString(s("yyyy-MM-dd HH:mm:ss"));
}

// Builds a history of any size by cycling through fixed records. The defaults give one session of
// each of the eight kinds and one deletion of each of the five, which the rendering test counts
// on.
ZiveHistory richHistory(int sessions = 8, int deletions = 5)
{
    ZiveHistory history;
    history.logs.operations = s("/var/log/engine/operations.log");
    const QList<ZiveHistory::Session> kinds = {
        {.command = "clean", .items = 148, .size = "2.4GB", .operationCount = 6},
        {.command = "empty-trash", .items = 40, .size = "310MB", .operationCount = 40, .failedTasks = 2,
         .actions = {.removed = 38, .failed = 2}, .listedBytes = 330'000'000},
        {.command = "duplicates", .items = 7, .size = "56MB", .operationCount = 7, .actions = {.trashed = 5},
         .groups = 3},
        {.command = "uninstall", .items = 12, .size = "812MB", .operationCount = 1},
        {.command = "Reset permissions for Example Editor", .size = "0B"},
        {.command = "purge", .items = 3, .size = "1.1GB", .operationCount = 3, .failedTasks = 1,
         .actions = {.removed = 2, .failed = 1}},
        {.command = "startup", .items = 1, .size = "0B", .operationCount = 1},
        {.command = "files", .items = 4, .size = "3.3GB", .operationCount = 4},
    };
    for (int i = 0; i < sessions; ++i) {
        ZiveHistory::Session session = kinds.at(i % kinds.size());
        // Days step by two and wrap at 20, hours run from 9 to 16. Session 0 is today at 9:00,
        // session 7 is 14 days ago at 16:00, and session 10 is today again at 11:00.
        session.startedAt = daysAgo(i * 2 % 20, 9 + i % 8);
        history.sessions.append(session);
    }
    const QList<ZiveHistory::Deletion> rows = {
        {.mode = "REMOVED", .status = "OK", .sizeKb = 524288,
         .path = "/home/demo/Library/Caches/com.example.browser/a/rather/long/path/that/is/cut/in/the/middle/Cache.db"},
        {.mode = "TRASH", .status = "TRASHED", .sizeKb = 2048, .path = "/home/demo/Library/Logs/ExampleApp"},
        {.mode = "permanent", .status = "SKIPPED", .sizeKb = 12, .path = "/home/demo/.Trash/old-draft.txt"},
        {.mode = "REMOVED", .status = "FAILED", .sizeKb = 96, .path = "/home/demo/Library/Logs/locked.log"},
        {.mode = "trash", .status = "", .sizeKb = 798720, .path = "/home/demo/Applications/Old Editor.app"},
    };
    for (int i = 0; i < deletions; ++i) {
        ZiveHistory::Deletion deletion = rows.at(i % rows.size());
        deletion.timestamp = daysAgo(i);
        history.deletions.append(deletion);
    }
    return history;
}

class HistoryViewTest : public ::testing::Test {
protected:
    // The forced appearance lives in a process-wide instance and would carry over into later
    // tests. Teardown also runs after a fatal assertion, which a reset at the end of a test body
    // would not.
    void TearDown() override { AppearanceSource::instance().force(std::nullopt); }

    // The view gets a bare pointer to the store, so the store has to live longer than the harness.
    // A fatal assertion in here leaves this helper but not the calling test.
    void load(QmlHarness& harness, HistoryStore& store)
    {
        ASSERT_TRUE(harness.loadText(kView, {{s("store"), QVariant::fromValue(&store)}}, {1100, 900}))
            << harness.warnings().join('\n').toStdString();
    }
    static QQuickItem* item(QmlHarness& harness, const QString& name) { return harness.item(name); }
    static QList<QQuickItem*> items(QmlHarness& harness, const QString& prefix)
    {
        QList<QQuickItem*> out;
        collect(harness.window()->contentItem(), prefix, out);
        return out;
    }
    // Searches below one parent because the inner names repeat in each row. An item that isn't
    // found gives an empty string, the same as a blank text, so comparing with a non-empty text
    // also proves that the item exists.
    static QString text(QQuickItem* parent, const char* name)
    {
        QQuickItem* found = QmlHarness::findItem(parent, s(name));
        return found ? found->property("text").toString() : QString();
    }
    static void click(QmlHarness& harness, QQuickItem* target)
    {
        harness.click(target);
    }
    static void expectClean(const QmlHarness& harness)
    {
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
};

TEST_F(HistoryViewTest, RendersEmptyLoadedAndFailedInBothAppearances)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        const QString suffix = appearance == Appearance::dark ? s("-dark") : s("-light");
        {
            // Each state has its own block, so the harness and store of one are gone before the
            // next is built and load counts start from zero.
            StoreSetup setup;
            setup.fixture = true;
            HistoryStore store(setup.system());
            QmlHarness harness;
            load(harness, store);
            ASSERT_TRUE(waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
            harness.settle(100);
            EXPECT_EQ(store.loadCount(), 1); // an empty history loads on appearing
            EXPECT_TRUE(item(harness, s("noSessions"))->isVisible());
            EXPECT_TRUE(item(harness, s("noDeletions"))->isVisible());
            EXPECT_EQ(text(item(harness, s("tile-0")), "tileValue"), s("0"));
            EXPECT_EQ(text(item(harness, s("tile-0")), "tileUnit"), s("B"));
            EXPECT_EQ(text(item(harness, s("tile-2")), "tileCaption"), s("0 failed"));
            const QList<double> chart = item(harness, s("freedChart"))->property("values").value<QList<double>>();
            // Parentheses matter here: this is fourteen zeros, while braces would make a list of
            // the two values 14 and 0.
            EXPECT_EQ(chart, QList<double>(14, 0.0));
            harness.savePng(renderDirectory() + "/history-empty" + suffix + ".png");
            expectClean(harness);
        }
        {
            StoreSetup setup;
            setup.engine = richHistory();
            HistoryStore store(setup.system());
            QmlHarness harness;
            load(harness, store);
            ASSERT_TRUE(waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
            harness.settle(300);
            EXPECT_EQ(items(harness, s("session:")).size(), 8);
            EXPECT_EQ(items(harness, s("deletion:")).size(), 5);
            EXPECT_FALSE(item(harness, s("noSessions"))->isVisible());
            // One, although the "Reset permissions" session also appears under the Uninstall
            // filter: the tile counts sessions whose command is "uninstall".
            EXPECT_EQ(text(item(harness, s("tile-3")), "tileValue"), s("1"));
            harness.savePng(renderDirectory() + "/history-loaded" + suffix + ".png");
            expectClean(harness);
        }
        {
            StoreSetup setup;
            HistoryStore store(setup.system());
            QmlHarness harness;
            load(harness, store);
            ASSERT_TRUE(waitUntil([&] { return store.phase().isFailed(); }));
            harness.settle(100);
            EXPECT_TRUE(item(harness, s("failurePanel"))->isVisible());
            EXPECT_EQ(item(harness, s("failureMessage"))->property("text").toString(),
                      s("The cleanup engine took too long and was stopped."));
            EXPECT_FALSE(item(harness, s("failureDetails"))->isVisible());
            EXPECT_FALSE(item(harness, s("tiles"))->isVisible());
            EXPECT_FALSE(item(harness, s("cards"))->isVisible());
            harness.savePng(renderDirectory() + "/history-failed" + suffix + ".png");
            // Try Again loads once more. The click starts the load at once; one
            // that a busy machine's late relayout swallowed is sent again.
            setup.engine = richHistory(2, 1);
            // The loop stops as soon as the count moves, so an accepted click is never followed by
            // another, and three lost clicks end in the assertion below instead of an endless
            // loop.
            for (int attempt = 0; attempt < 3 && store.loadCount() == 1; ++attempt)
                click(harness, item(harness, s("Try Again")));
            ASSERT_EQ(store.loadCount(), 2);
            ASSERT_TRUE(waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
            expectClean(harness);
        }
    }
}

TEST_F(HistoryViewTest, RowsAreCappedTheFilterActsOnSessionsOnlyAndRevealLogReveals)
{
    AppearanceSource::instance().force(Appearance::light);
    StoreSetup setup;
    // Both numbers exceed the limits checked below, 60 session rows and 12 deletion rows; with
    // fewer records the caps would go untested.
    setup.engine = richHistory(75 * 8 / 7, 20); // 85 sessions, 75 or more under "All"
    HistoryStore store(setup.system());
    // The load is finished before the view exists, which lets the count below show that appearing
    // doesn't start a second one.
    const QFuture<void> first = store.load();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
    ASSERT_EQ(store.phase(), LoadPhase::ready());
    QmlHarness harness;
    load(harness, store);
    harness.settle(300);
    EXPECT_EQ(store.loadCount(), 1); // a loaded history is not loaded again
    EXPECT_EQ(items(harness, s("session:")).size(), 60);
    EXPECT_EQ(items(harness, s("deletion:")).size(), 12);
    // Remembered before a filter is chosen, to show that the tiles keep describing the whole
    // history.
    const QString tilesBefore = text(item(harness, s("tile-2")), "tileValue");

    click(harness, item(harness, s("filter-Junk")));
    EXPECT_EQ(store.filter(), HistoryStore::Filter::clean);
    const QList<QQuickItem*> junk = items(harness, s("session:"));
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(junk.isEmpty());
    for (QQuickItem* row : junk)
        EXPECT_EQ(text(row, "sessionTitle"), s("System Junk"));
    EXPECT_EQ(text(item(harness, s("tile-2")), "tileValue"), tilesBefore);
    EXPECT_EQ(items(harness, s("deletion:")).size(), 12);

    click(harness, item(harness, s("filter-Uninstall")));
    // The filter gathers two kinds of session, real uninstalls and permission resets, so both
    // titles are looked for instead of one title on all rows.
    QStringList titles;
    for (QQuickItem* row : items(harness, s("session:")))
        titles << text(row, "sessionTitle");
    EXPECT_TRUE(titles.contains("Uninstall"));
    EXPECT_TRUE(titles.contains("Reset permissions for Example Editor"));
    // Every title takes one line; one wider than its column is elided there.
    for (QQuickItem* row : items(harness, s("session:"))) {
        QQuickItem* title = QmlHarness::findItem(row, s("sessionTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("lineCount").toInt(), 1) << text(row, "sessionTitle").toStdString();
        // Elision is expected exactly when the natural width exceeds the column by more than half
        // a pixel, which absorbs rounding: in a column of 200, a title of 200.4 should be whole
        // and one of 201 cut.
        EXPECT_EQ(title->property("truncated").toBool(), title->implicitWidth() > title->width() + 0.5)
            << text(row, "sessionTitle").toStdString();
    }

    // The permanent notice makes its row one spoken element.
    QQuickItem* notice = harness.item(s("deletionNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->property("text").toString(), s("Permanent. The Trash cannot restore this."));

    click(harness, item(harness, s("revealLog")));
    // The list grows with each request, so equality also shows that a single click asks for the
    // log once.
    EXPECT_EQ(setup.revealed, QStringList{"/var/log/engine/operations.log"});
    expectClean(harness);
}

TEST_F(HistoryViewTest, ModelRowsCarryTheirTextsAndKeysByPosition)
{
    StoreSetup setup;
    ZiveHistory history;
    // Both sessions are the same record, so nothing but their position can tell their keys apart;
    // equal keys would make two rows look like one to the view.
    ZiveHistory::Session twin{.command = "clean", .startedAt = "2026-12-01 10:00:00", .size = "1KB"};
    history.sessions = {twin, twin};
    history.deletions = {{.timestamp = "t", .mode = "removed", .status = "ok", .sizeKb = 1, .path = "/p"},
                         {.timestamp = "t", .mode = "trash", .status = "kept: /k", .sizeKb = 1, .path = "/q"},
                         {.timestamp = "t", .mode = "trash", .status = "TRASHED", .sizeKb = 1, .path = "/r"}};
    setup.engine = history;
    HistoryStore store(setup.system());
    HistoryScreenModel model;
    // Five minutes after the sessions began, which fixes the relative time tested below.
    model.setClock([] { return QDateTime(QDate(2026, 12, 1), QTime(10, 5)); });
    model.setStore(&store);
    EXPECT_EQ(model.sessionRows().size(), 0);
    // No view is present to start the load, so the test does it. The rows are empty before it and
    // are read again afterwards.
    const QFuture<void> load = store.load();
    ASSERT_TRUE(waitUntil([&] { return load.isFinished(); }));
    const QVariantList rows = model.sessionRows();
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap first = rows.at(0).toMap();
    // The values come from one record, but the two rows must still be told apart.
    EXPECT_NE(first.value("key"), rows.at(1).toMap().value("key"));
    EXPECT_EQ(first.value("title").toString(), s("System Junk"));
    EXPECT_EQ(first.value("time").toString(), s("5\u00a0min. ago"));
    EXPECT_EQ(first.value("tint").toString(), s("blue"));
    EXPECT_EQ(first.value("symbol").toString(), s("sparkles"));
    EXPECT_EQ(first.value("statusTone").toString(), s("ok"));
    // This row takes the permanent notice as its second line. A row with a second line is spoken
    // as a single label; the other two rows cover the kept-copy line and having none.
    const QVariantMap deletion = model.deletionRows().at(0).toMap();
    EXPECT_TRUE(deletion.value("hasNotice").toBool());
    EXPECT_EQ(deletion.value("spokenLabel").toString(),
              s("/p, ok, 1.0\u00a0KB, Permanent. The Trash cannot restore this."));
    EXPECT_TRUE(deletion.value("spoken").toBool());
    EXPECT_FALSE(deletion.value("hasKept").toBool());
    EXPECT_EQ(deletion.value("toolTip").toString(), s("/p"));
    // A Duplicates move's row: the kept copy on its own line, spoken with the row.
    const QVariantMap moved = model.deletionRows().at(1).toMap();
    EXPECT_EQ(moved.value("pill").toString(), s("kept"));
    EXPECT_FALSE(moved.value("hasNotice").toBool());
    EXPECT_TRUE(moved.value("hasKept").toBool());
    EXPECT_EQ(moved.value("kept").toString(), s("Kept copy: /k"));
    EXPECT_TRUE(moved.value("spoken").toBool());
    EXPECT_EQ(moved.value("spokenLabel").toString(), s("/q, kept, 1.0\u00a0KB, Kept copy: /k"));
    EXPECT_EQ(moved.value("toolTip").toString(), s("/q\nKept copy: /k"));
    // A row with no second line speaks through its texts.
    const QVariantMap plain = model.deletionRows().at(2).toMap();
    EXPECT_FALSE(plain.value("spoken").toBool());
    EXPECT_EQ(plain.value("spokenLabel").toString(), QString());
    EXPECT_EQ(model.filterLabels(), (QStringList{"All", "Junk", "Uninstall"}));
    // The argument is an index into the labels above, so 2 is "Uninstall". Both sessions are
    // cleans, which leaves no rows.
    model.chooseFilter(2);
    EXPECT_EQ(model.filterIndex(), 2);
    EXPECT_TRUE(model.sessionRows().isEmpty());
}

} // namespace

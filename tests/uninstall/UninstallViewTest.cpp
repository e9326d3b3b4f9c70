/*
 * Runs the QML uninstall screen on a real store and checks what is drawn, saving a picture of each
 * main state in both appearances. A test builds a home or a RemovalScenario, then load() hands the
 * store to the view, which starts the first listing by itself. The test waits for the store's
 * phase, acts through the store or the screen model, lets the window settle and reads items by
 * object name. Homes and stores are declared before the harness, so the view is gone before the
 * objects it points to.
 */
#include "UninstallTestSupport.h"

#include "design/AppearanceSource.h"
#include "design/formats/ByteFormat.h"
#include "junk/CleanCopy.h"
#include "support/QmlHarness.h"
#include "uninstall/UninstallScreenModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules are only found when their plugins are imported into the program;
// without these lines the import in kView would fail to load. The macro has to stand outside any
// namespace.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_UninstallPlugin)

using namespace UninstallTestSupport;
using Mode = UninstallStore::Mode;

namespace {

// The size matches the window size given in load(); change both together, or the view no longer
// fills the window that is rendered.
const QByteArray kView = "import QtQuick\nimport Larkspan.Uninstall\nUninstallView { width: 1060; height: 760 }\n";

// Common ground for the screen tests. The appearance source is one object for the whole process,
// so each test starts from a forced light look, whatever the desktop uses, and hands the choice
// back at the end.
class UninstallViewTest : public ::testing::Test {
protected:
    void SetUp() override { AppearanceSource::instance().force(Appearance::light); }
    void TearDown() override { AppearanceSource::instance().force(std::nullopt); }

    // The view gets a bare pointer to the store, so the caller's store must outlive the harness. A
    // failed ASSERT leaves only this helper, not the calling test, and prints the QML warnings
    // that explain why loading failed.
    void load(QmlHarness& harness, UninstallStore& store, bool fullDiskAccessDenied = false)
    {
        ASSERT_TRUE(harness.loadText(kView,
                                     {{s("store"), QVariant::fromValue(&store)},
                                      {s("fullDiskAccessDenied"), fullDiskAccessDenied}},
                                     {1060, 760}))
            << harness.warnings().join('\n').toStdString();
    }
    // Drawn: visible with its ancestors, not transparent, with a size.
    static bool shown(const QQuickItem* item)
    {
        // The way up through the parents matters for opacity: an item keeps its own value of 1
        // inside a fully transparent parent, yet nothing of it is drawn.
        for (const QQuickItem* each = item; each; each = each->parentItem())
            if (!each->isVisible() || each->opacity() == 0)
                return false;
        // A null item skips the loop and counts as not shown. A check that something is not shown
        // therefore also passes when no item of that name exists, so a misspelt name would go
        // unnoticed there.
        return item && item->width() > 0 && item->height() > 0;
    }
    static bool isShown(const QmlHarness& harness, const QString& name) { return shown(harness.item(name)); }
    static UninstallScreenModel* model(QmlHarness& harness)
    {
        // The cast gives null when the object is of another type, and the tests use the result
        // without a check, so call this only after load() has succeeded.
        return qobject_cast<UninstallScreenModel*>(harness.find(s("uninstallModel")));
    }
    // Renders the window in both appearances (renders/uninstall-<name>-<look>.png).
    static void render(QmlHarness& harness, const QString& name)
    {
        harness.renderBoth(s("uninstall-") + name);
        // The warnings are read after rendering, so those raised by bindings that run again when
        // the look changes are caught as well.
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
};

// An application with leftovers in seven categories: the five largest and
// a total of all seven, locked rows with their reasons, both pills.
void addSevenCategories(Home& home)
{
    // Each path carries com.vendor.editor, the identifier RemovalScenario gives Editor; that ties
    // the files to it. They must exist before Editor is reviewed, since the preview holds what was
    // found then.
    home.file("Library/Application Support/com.vendor.editor/a.db", 90000);
    home.file("Library/Containers/com.vendor.editor/Data/b.db", 70000);
    home.file("Library/HTTPStorages/com.vendor.editor/c.db", 50000);
    home.file("Library/Saved Application State/com.vendor.editor.savedState/w.plist", 30000);
    home.file("Library/WebKit/com.vendor.editor/d.db", 9000);
    home.file("Library/Cookies/com.vendor.editor.binarycookies", 100);
}

} // namespace

// The screen on its main states, each rendered in both appearances and
// checked against what it must show.
TEST_F(UninstallViewTest, ListWithASelectionAndTheFocusedApplication)
{
    RemovalScenario f;
    addSevenCategories(f.home);
    QmlHarness harness;
    load(harness, f.store);
    // A reload puts the focus on Viewer, which is listed first. Waiting for a preview as well as
    // the ready phase lets that review finish before Editor takes the focus.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.phase() == LoadPhase::ready() && f.store.preview(); }));
    ASSERT_TRUE(await(f.store.focus(f.editor())));
    f.store.setSelection({f.editor().id()});
    // The logs start out ticked, so this unticks them and the list has a mixture of ticked and
    // unticked rows to draw.
    f.store.toggleLeftover(f.logs);
    harness.settle(200);

    EXPECT_TRUE(isShown(harness, s("column")));
    EXPECT_TRUE(isShown(harness, s("appRow:") + f.editor().id()));
    // The expected bytes come from the store, so this checks that the pill follows the store and
    // its format; the sum itself is checked in the store's own tests.
    EXPECT_EQ(harness.textOf(s("pill")), UninstallViewCopy::pill(1, f.store.selectedBytes()));
    EXPECT_EQ(harness.textOf(s("Move to Trash")), s("Move to Trash"));
    EXPECT_TRUE(harness.item(s("Move to Trash"))->isEnabled());
    EXPECT_EQ(harness.textOf(s("detailName")), s("Editor"));
    EXPECT_EQ(harness.textOf(s("detailIdentity")), s("com.vendor.editor \u00b7 1"));
    EXPECT_TRUE(isShown(harness, s("tickedNotice")));
    EXPECT_TRUE(isShown(harness, s("receiptsNotice")));
    // Five categories and the total of all of them.
    EXPECT_EQ(QmlHarness::findItems(harness.window()->contentItem(), s("breakdownRow")).size(), 5);
    const UninstallViewCopy::Breakdown sums = UninstallViewCopy::breakdown(*f.store.preview());
    EXPECT_EQ(harness.item(s("breakdownTotal"))->property("value").toString(), ByteFormat::string(sums.total));
    // At least seven and not exactly seven, because the scenario brings caches, logs and other
    // files of its own.
    EXPECT_GE(f.store.preview()->locationCount(), 7);
    EXPECT_EQ(harness.textOf(s("leftoverTitle")),
              UninstallViewCopy::leftoverTitle(int(f.store.preview()->leftovers.size()), f.store.preview()->locationCount()));
    // A locked leftover shows its reason and a box that does not respond.
    bool sawLocked = false;
    // Locked rows are recognised by the reason they show. The scenario's launch daemon supplies
    // one.
    for (QQuickItem* row : QmlHarness::findItems(harness.window()->contentItem(), s("leftoverRow"))) {
        if (QmlHarness::findItem(row, s("leftoverDetail"))->property("text").toString()
            == s("Needs an administrator. Larkspan leaves it in place.")) {
            sawLocked = true;
            EXPECT_FALSE(QmlHarness::findItem(row, s("leftoverCheckbox"))->isEnabled());
        }
    }
    // Without this the loop would also pass when no row was locked, having checked nothing.
    EXPECT_TRUE(sawLocked);
    render(harness, s("list-selection"));
}

TEST_F(UninstallViewTest, BusyOverTheListKeepsItBelowAndLocksTheTicks)
{
    // Holds the removal in the middle of its move, so the busy state lasts until the test has
    // looked at it. Declared before the scenario because the action keeps a reference to it.
    QSemaphore release;
    UninstallStore::SystemActions system = UninstallStore::realActions();
    system.finderMove = [&release](const QString&) -> FinderTrashRunner::Result {
        // Blocks until the test releases it. The test goes on running its event loop meanwhile, so
        // the store has to call this away from the main thread; on it, the two would wait for each
        // other.
        release.acquire();
        return FinderTrashRunner::Answer::Declined{};
    };
    // The bundle's path is known only once the scenario has built its home. The predicate holds a
    // reference and sees the value set afterwards; until then it matches no bundle.
    QString owned;
    RemovalScenario f([&owned](const QString& path) { return path == owned; }, system);
    owned = f.bundle;
    QmlHarness harness;
    load(harness, f.store);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.phase() == LoadPhase::ready(); }));
    QFuture<void> removal = f.remove();
    // Waits for the message of the move itself, not just for a busy store, so the picture shows
    // this step and not an earlier one.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.phase().message() == s("Moving to the Trash\u2026"); }));
    harness.settle(600);
    EXPECT_TRUE(isShown(harness, s("listBusy")));
    EXPECT_TRUE(isShown(harness, s("appList")));
    EXPECT_FALSE(harness.item(s("Move to Trash"))->isEnabled());
    EXPECT_FALSE(model(harness)->checkboxesEnabled());
    // The pickers and the search stay available.
    EXPECT_TRUE(harness.item(s("modePicker"))->isEnabled());
    EXPECT_TRUE(harness.item(s("searchField"))->isEnabled());
    render(harness, s("busy-over-list"));
    // Has to come before the wait for the removal, which cannot finish while the move is blocked.
    // The move then answers Declined and the bundle stays.
    release.release();
    ASSERT_TRUE(await(removal));
    // The administrator's application stayed: its block, without the hint.
    ASSERT_TRUE(await(f.store.focus(f.editor())));
    harness.settle(100);
    // The block appears because the application is still there. The hint about automation stays
    // away, since the answer was Declined and not AutomationDenied; the next test shows the other
    // case.
    EXPECT_TRUE(isShown(harness, s("administratorNotice")));
    EXPECT_TRUE(isShown(harness, s("showInFinder")));
    EXPECT_FALSE(isShown(harness, s("automationHint")));
    EXPECT_FALSE(isShown(harness, s("tickedNotice")));
    EXPECT_TRUE(isShown(harness, s("resultBanner")));
    render(harness, s("administrator"));
}

// Same setup as the test before, except that the move answers at once and with AutomationDenied.
// That answer alone has to bring up the hint.
TEST_F(UninstallViewTest, AdministratorBlockWithTheAutomationHint)
{
    UninstallStore::SystemActions system = UninstallStore::realActions();
    system.finderMove = [](const QString&) -> FinderTrashRunner::Result {
        return FinderTrashRunner::Answer::AutomationDenied{};
    };
    QString owned;
    RemovalScenario f([&owned](const QString& path) { return path == owned; }, system);
    owned = f.bundle;
    QmlHarness harness;
    // The last argument reports Full Disk Access as denied, so one rendering covers that notice
    // together with the administrator's block.
    load(harness, f.store, true);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.phase() == LoadPhase::ready(); }));
    ASSERT_TRUE(await(f.remove()));
    ASSERT_TRUE(await(f.store.focus(f.editor())));
    harness.settle(100);
    EXPECT_TRUE(isShown(harness, s("administratorNotice")));
    EXPECT_TRUE(isShown(harness, s("automationHint")));
    // Full Disk Access denied: the notice, in every state; its button only
    // where this desktop can open the pane.
    EXPECT_TRUE(isShown(harness, s("fullDiskAccessNotice")));
    // Compared with what the platform can do and not with a fixed value, so the test holds on
    // desktops with and without such a settings pane.
    EXPECT_EQ(isShown(harness, s("openPrivacySettings")), UninstallScreenModel::opensSystemSettings());
    render(harness, s("administrator-automation"));
}

TEST_F(UninstallViewTest, RunningAndForceQuitBlocks)
{
    UninstallStore::SystemActions system = UninstallStore::realActions();
    // The same short timing as quickQuits(): the quit below is refused for good, so a longer wait
    // would only slow the test.
    system.quitTiming = {std::chrono::milliseconds(50), std::chrono::milliseconds(10)};
    RemovalScenario f([](const QString&) { return false; }, system);
    QmlHarness harness;
    load(harness, f.store);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.phase() == LoadPhase::ready(); }));
    ASSERT_TRUE(await(f.store.focus(f.editor())));
    // Changed only after the listing and the review, so the screen first knows Editor as not
    // running. The second list makes the polite quit fail, which is what leads to the force block.
    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) {
        d.runningApps.bundleIDs = {s("com.vendor.editor")};
        d.gracefulQuitRefusedIDs = {s("com.vendor.editor")};
    });
    // The doubles changed behind the model's back, so it has to be told to look again. The answer
    // may come later, hence the wait on runningKind().
    model(harness)->refreshRunning();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model(harness)->runningKind() == u"running"; }));
    harness.settle(100);
    EXPECT_EQ(harness.textOf(s("runningNotice")), UninstallViewCopy::runningNotice(s("Editor")));
    EXPECT_TRUE(isShown(harness, s("quitFocused")));
    QQuickItem* row = harness.item(s("appRow:") + f.editor().id());
    ASSERT_NE(row, nullptr);
    // While the application runs, the last-used column says so in place of a date.
    EXPECT_EQ(QmlHarness::findItem(row, s("appLastUsed"))->property("text").toString(), s("Running"));
    render(harness, s("running"));

    // Passing false asks politely. The refusal moves runningKind() from "running" to "force", and
    // the quit button gives way to the pair for forcing or cancelling.
    ASSERT_TRUE(await(f.store.quitFocused(false)));
    harness.settle(100);
    EXPECT_EQ(model(harness)->runningKind(), s("force"));
    EXPECT_TRUE(isShown(harness, s("forceQuitFocused")));
    EXPECT_TRUE(isShown(harness, s("cancelForceQuit")));
    EXPECT_FALSE(isShown(harness, s("quitFocused")));
    EXPECT_EQ(harness.textOf(s("runningNotice")), UninstallStore::forceQuitMessage({s("Editor")}));
    // The failure shows above the list as a banner; the list stays.
    EXPECT_TRUE(isShown(harness, s("listBanner")));
    EXPECT_TRUE(isShown(harness, s("appList")));
    render(harness, s("force-quit"));
}

// Each state has a block of its own, so harness, store and home are gone before the next home
// resets the runtime and sets up anew.
TEST_F(UninstallViewTest, EmptyAndFailedStates)
{
    {
        SCOPED_TRACE("empty, Uninstall mode, with the scan's note");
        // Never used by name but needed: its constructor makes an empty folder the fixture home,
        // and that is what the scan reads.
        Home home;
        UninstallStore store([](const QString&) { return false; });
        QmlHarness harness;
        load(harness, store);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
        harness.settle(100);
        EXPECT_TRUE(isShown(harness, s("emptyList")));
        EXPECT_EQ(harness.item(s("emptyList"))->property("title").toString(), s("No applications found"));
        // The title is the view's own text, while the detail is the store's note from the scan,
        // the same sentence with a full stop.
        EXPECT_EQ(harness.item(s("emptyList"))->property("detail").toString(), s("No applications found."));
        EXPECT_EQ(harness.item(s("detailEmpty"))->property("title").toString(), s("No applications found"));
        render(harness, s("empty-uninstall"));
    }
    {
        SCOPED_TRACE("empty, Leftovers mode");
        Home home;
        UninstallStore store([](const QString&) { return false; });
        // Set before loading, because the view starts the first scan at once and it should already
        // run in Leftovers mode.
        store.setMode(Mode::leftovers);
        QmlHarness harness;
        load(harness, store);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
        harness.settle(100);
        EXPECT_EQ(harness.item(s("emptyList"))->property("title").toString(), s("No leftover files"));
        // Leftovers mode shows all rows whatever the filter says, so there is no picker for it.
        EXPECT_FALSE(isShown(harness, s("filterPicker")));
        render(harness, s("empty-leftovers"));
    }
    {
        SCOPED_TRACE("the engine fails, first without a list, then with one");
        // Only in the test's own home does the engine do the listing; in a fixture home the
        // program lists by itself and the engine's failure would not be seen.
        Home home(Home::Kind::testHome);
        Engine engine;
        const QString tool = home.app(s("Tool"), s("org.maker.tool"));
        // Not a JSON list, and the engine also exits with 1. The screen has to show the error text
        // and not this output.
        engine.answerList("Scanning...\n");
        TestEnvironment::ScopedEnv exit("STANDIN_EXIT", "1");
        TestEnvironment::ScopedEnv error("STANDIN_STDERR", "Error: permission denied");
        UninstallStore store([](const QString&) { return false; });
        QmlHarness harness;
        load(harness, store);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.phase().isFailed(); }));
        harness.settle(100);
        // With no earlier list to keep, the failure takes the place of the empty state in both
        // columns.
        EXPECT_TRUE(isShown(harness, s("emptyList")));
        EXPECT_EQ(harness.item(s("emptyList"))->property("title").toString(), s("Couldn\u2019t list applications"));
        EXPECT_EQ(harness.item(s("emptyList"))->property("detail").toString(), s("Error: permission denied"));
        EXPECT_EQ(harness.item(s("detailEmpty"))->property("title").toString(), s("Couldn\u2019t list applications"));
        render(harness, s("failed-empty"));

        engine.answerList(QStringLiteral(R"([{"name": "Tool", "bundle_id": "org.maker.tool", "path": "%1", "size": "1 MB"}])")
                              .arg(tool)
                              .toUtf8());
        // Sets the same variable once more, so the engine's exit code goes 1, 0, 1 over the three
        // runs. The error text stays set throughout, also during the good run.
        TestEnvironment::ScopedEnv fine("STANDIN_EXIT", "0");
        ASSERT_TRUE(await(store.reload()));
        engine.answerList("Scanning...\n");
        TestEnvironment::ScopedEnv failing("STANDIN_EXIT", "1");
        ASSERT_TRUE(await(store.reload()));
        harness.settle(100);
        // The rows of the good run survive the failed one; the error now sits above them as a
        // banner.
        EXPECT_TRUE(isShown(harness, s("appList")));
        EXPECT_EQ(harness.textOf(s("listBanner")), s("Error: permission denied"));
        render(harness, s("failed-with-list"));
    }
}

TEST_F(UninstallViewTest, LeftoversSummaryAndPrivacyMessages)
{
    Home home;
    // Editor is installed and has no leftovers, so just the two com.gone folders can appear.
    home.app(s("Editor"), s("com.vendor.editor"));
    home.file("Library/Caches/com.gone.alpha/a.bin", 7000);
    home.file("Library/Caches/com.gone.beta/b.bin", 3000);
    UninstallStore store([](const QString&) { return false; });
    store.setMode(Mode::leftovers);
    QmlHarness harness;
    load(harness, store);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.phase() == LoadPhase::ready() && store.preview(); }));
    harness.settle(100);
    EXPECT_EQ(harness.textOf(s("leftoverLine")), CleanCopy::leftoverLine(store.totalBytes(), 2));
    // The application is gone and leaves no bundle to take a name from, so the identifier serves
    // as name and as identity.
    EXPECT_EQ(harness.textOf(s("detailName")), s("com.gone.alpha"));
    EXPECT_EQ(harness.textOf(s("detailIdentity")), s("com.gone.alpha"));
    render(harness, s("leftovers"));

    // Reset mode: a message of each kind, over the focused application.
    store.setMode(Mode::reset);
    // The rows so far belong to Leftovers mode; the reload lists the installed applications, and
    // only then can row() find Editor.
    ASSERT_TRUE(await(store.reload()));
    const ZiveApp editor = row(store, s("Editor"));
    // A copy of Editor with another name and path, still carrying com.vendor.editor as its
    // bundleId. The refusal therefore cannot come from that field; com.apple.Maps stands only in
    // the bundle's Info.plist at the new path.
    ZiveApp apple = editor;
    apple.name = s("Maps");
    apple.path = home.app(s("Maps"), s("com.apple.Maps"));
    const struct {
        const char* name;
        ZiveApp app;
        const char* kind;
    } cases[] = {{"reset-succeeded", editor, "success"}, {"reset-refused", apple, "warning"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(await(store.resetPrivacyPermissions(c.app, home("history.json"))));
        harness.settle(100);
        EXPECT_TRUE(isShown(harness, s("privacyMessage")));
        EXPECT_EQ(harness.item(s("privacyMessage"))->property("kind").toString(), s(c.kind));
        EXPECT_TRUE(isShown(harness, s("privacyReset")));
        render(harness, s(c.name));
    }
    EXPECT_EQ(harness.textOf(s("privacyMessage")), s("Larkspan does not reset privacy permissions for Apple apps."));
}

// Names with line breaks, direction marks or hundreds of characters, no
// icon, thousands of rows, a search with capitals and accents: every row
// keeps to its columns and nothing warns.
TEST_F(UninstallViewTest, OddNamesAndThousandsOfRowsStayInTheirColumns)
{
    Home home;
    UninstallStore store([](const QString&) { return false; });
    QmlHarness harness;
    load(harness, store);
    // The first scan has to be over before setApps(), or its empty result would replace the rows
    // made here.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
    QList<ZiveApp> apps;
    const QStringList names = {s("Line\nBreak\u2028Editor"), s("\u202eReversed\u202c Name"), QString(300, QLatin1Char('W')),
                               s("Caf\u00e9 \u00c9diteur")};
    // The first four rows take the odd names, the others a numbered one. Every seventh identifier
    // is stretched by 200 letters, and the number at its end keeps each one distinct.
    for (int i = 0; i < 3000; ++i) {
        ZiveApp app;
        app.name = i < names.size() ? names.at(i) : s("Application %1").arg(i);
        app.bundleId = s("com.vendor.") + QString(i % 7 == 0 ? 200 : 5, QLatin1Char('x')) + QString::number(i);
        // No bundle exists at these paths, so the rows have to do without an icon.
        app.path = home("Applications/") + QString::number(i) + s(".app");
        app.size = s("%1 MB").arg(i);
        app.source = i % 2 ? s("Homebrew") : s("A source with a long name that never fits");
        apps.append(app);
    }
    store.setApps(apps);
    harness.settle(300);
    QQuickItem* list = harness.item(s("appList"));
    ASSERT_NE(list, nullptr);
    for (QQuickItem* name : QmlHarness::findItems(list, s("appName"))) {
        // Rows that exist but are not drawn are left out, as their position says nothing about
        // what the user sees.
        if (!shown(name))
            continue;
        // Climbs from the label to its row, so that name and size are measured in the same
        // coordinates and compared within one row.
        QQuickItem* rowItem = name;
        while (rowItem && !rowItem->objectName().startsWith(s("appRow:")))
            rowItem = rowItem->parentItem();
        ASSERT_NE(rowItem, nullptr);
        QQuickItem* size = QmlHarness::findItem(rowItem, s("appSize"));
        // The name ends before the columns to its right begin.
        const double nameRight = name->mapToItem(rowItem, QPointF(name->width(), 0)).x();
        const double sizeLeft = size->mapToItem(rowItem, QPointF(0, 0)).x();
        EXPECT_LT(nameRight, sizeLeft) << name->property("text").toString().toStdString();
        // A bound on the height catches a name that wraps or keeps its line break, which the
        // comparison of widths would let through.
        EXPECT_LE(name->height(), 24);
    }
    render(harness, s("odd-names"));
    model(harness)->search(s("CAF\u00c9"));
    harness.settle(100);
    // Capitals with an accent find only "Café Éditeur", while the prompt goes on counting all 3000
    // applications and not the matches.
    EXPECT_EQ(model(harness)->rows()->count(), 1);
    EXPECT_EQ(model(harness)->searchPrompt(), s("Search 3000 apps"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

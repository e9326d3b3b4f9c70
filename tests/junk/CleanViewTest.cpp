#include "support/TestEnvironment.h"
#include "CleanStoreSupport.h"

#include "design/AppearanceSource.h"
#include "design/ConfirmPrompt.h"
#include "junk/CleanScreenModel.h"
#include "system/trash/TrashEmptyCopy.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_JunkPlugin)

namespace {

using namespace CleanStoreSupport;

const QByteArray kView = "import QtQuick\nimport Larkspan.Junk\nCleanView { width: 1040; height: 900 }\n";

class CleanViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        AppearanceSource::instance().force(Appearance::light);
    }
    void TearDown() override
    {
        AppearanceSource::instance().force(std::nullopt);
        LarkspanRuntime::resetForTesting();
    }

    void load(QmlHarness& harness, CleanStore& store, bool fdaDenied = false)
    {
        ASSERT_TRUE(harness.loadText(kView,
                                     {{s("store"), QVariant::fromValue(&store)},
                                      {s("fullDiskAccessDenied"), fdaDenied}},
                                     {1040, 900}))
            << harness.warnings().join('\n').toStdString();
    }
    // Items made by repeaters and views are found through the item tree,
    // the rest among the objects.
    static QQuickItem* findItem(QQuickItem* root, const QString& name)
    {
        if (QQuickItem* found = QmlHarness::findItem(root, name))
            return found;
        return root ? root->findChild<QQuickItem*>(name) : nullptr;
    }
    static QQuickItem* item(QmlHarness& harness, const QString& name)
    {
        return findItem(harness.window()->contentItem(), name);
    }
    // Scrolls the screen so the item is in view, then clicks its centre.
    static void click(QmlHarness& harness, QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(target, nullptr);
        auto* scroller = qobject_cast<QQuickItem*>(harness.find(s("screenScroller")));
        if (scroller) {
            const QPointF inContent = target->mapToItem(scroller->property("contentItem").value<QQuickItem*>(),
                                                        QPointF(0, 0));
            const double top = std::max(0.0, inContent.y() - 120);
            scroller->setProperty("contentY", top);
            harness.settle(20);
        }
        harness.click(target, 30, button);
    }
    static QQuickItem* childOf(QQuickItem* parent, const QString& name)
    {
        return findItem(parent, name);
    }
};

// The main road as a user walks it, by clicking: the screen scans on its
// first visit, one item is unticked and another protected, the move is
// confirmed, the figure shows, then the Trash is emptied after its own
// confirmation. The fixture Trash and the history file are read from disk.
TEST_F(CleanViewTest, WalksTheMainRoadByClicking)
{
    FixtureHome f;
    const QString browser = f.cache(s("com.example.browser"), 400'000);
    const QString editor = f.cache(s("com.example.editor"), 200'000);
    const QString mail = f.cache(s("com.example.mail"), 120'000);
    const QString chat = f.cache(s("com.example.chat"), 80'000);
    // The Trash counts the room its files take, as du counts it.
    const std::int64_t draft = TestEnvironment::allocatedOf(f.file(s(".Trash/old-draft.txt"), 2'500));

    QmlHarness harness;
    QmlConfirmPresenter presenter(harness.engine());
    CleanStore::System sys = CleanStore::realSystem();
    sys.reveal = [](const QStringList&) {};
    CleanStore store(sys);
    bool sawWorking = false;
    QObject::connect(&store, &CleanStore::phaseChanged, [&] {
        sawWorking = sawWorking || store.phase().kind() == LoadPhase::Kind::working;
    });
    load(harness, store);

    // Launching the screen scans.
    ASSERT_TRUE(awaitUntil([&] { return store.phase() == LoadPhase::ready() && store.trashCount() == 1; }));
    harness.settle(300);
    // The row names the Trash it counted: the fixture home's own.
    EXPECT_EQ(harness.property("trashLine", "text").toString(), TrashEmptyCopy::row(1, draft, s("~/.Trash")));
    EXPECT_TRUE(harness.property("trashEyebrow", "visible").toBool());

    // Open the caches card. On a loaded machine the list may still be laid
    // out again after the Trash reading lands, and a click sent meanwhile can
    // miss; a missed click is sent again, one that opened the card is not.
    const auto editorRowShown = [&] { return item(harness, s("itemRow:") + editor) != nullptr; };
    for (int attempt = 0; attempt < 3 && !editorRowShown(); ++attempt) {
        QQuickItem* caches = item(harness, s("category-userCaches"));
        ASSERT_NE(caches, nullptr);
        click(harness, childOf(caches, s("categoryDisclosureHit")));
        TestEnvironment::waitUntil(editorRowShown);
    }
    ASSERT_TRUE(editorRowShown());

    // Untick the editor's cache.
    click(harness, childOf(item(harness, s("itemRow:") + editor), s("itemCheckbox")));
    EXPECT_FALSE(itemAt(store, editor)->isSelected);

    // Protect the mail cache from its context menu.
    QQuickItem* mailRow = item(harness, s("itemRow:") + mail);
    click(harness, mailRow, Qt::RightButton);
    QQuickItem* protect = nullptr;
    ASSERT_TRUE(awaitUntil([&] {
        protect = childOf(item(harness, s("itemRow:") + mail), s("menuProtect"));
        return protect && protect->isVisible() && protect->width() > 0;
    }));
    click(harness, protect);
    EXPECT_EQ(itemAt(store, mail)->protection, SystemJunkPlan::Item::Protection::whitelist);

    // Move to Trash, confirmed on the sheet.
    const QString expectedTitle = CleanViewCopy::confirmTitle(false, store.selectedBytes());
    click(harness, item(harness, s("move-to-trash")));
    ASSERT_NE(presenter.activeSheet(), nullptr);
    EXPECT_EQ(childOf(presenter.activeSheet(), s("confirmTitle"))->property("text").toString(), expectedTitle);
    click(harness, childOf(presenter.activeSheet(), s("confirmProceed")));
    ASSERT_TRUE(awaitUntil([&] { return store.cleanCompleted() && store.phase() == LoadPhase::ready(); }));
    harness.settle(300);
    EXPECT_TRUE(sawWorking);
    EXPECT_TRUE(harness.property("completionFigureLoader", "active").toBool());
    EXPECT_TRUE(harness.property("outcomeToast", "visible").toBool());
    EXPECT_TRUE(harness.property("Show in Trash", "visible").toBool());

    EXPECT_FALSE(exists(browser));
    EXPECT_FALSE(exists(chat));
    EXPECT_TRUE(exists(editor));
    EXPECT_TRUE(exists(mail));
    EXPECT_EQ(f.trashEntries().size(), 3);
    ASSERT_EQ(f.history().size(), 1);
    EXPECT_EQ(f.history()[0].trashed, 2);

    // Empty the Trash, confirmed on its own sheet.
    ASSERT_TRUE(awaitUntil([&] { return store.trashCount() == 3; }));
    // The busy panel of the clean stays up a moment after it ends, taking clicks.
    ASSERT_TRUE(awaitUntil([&] { return !harness.property("busyPresence", "shown").toBool(); }));
    harness.settle(30);
    // On a heavily loaded machine a click can land while the finished clean
    // still lays out its figure; a click that opened nothing is made again.
    for (int attempt = 0; attempt < 3 && presenter.activeSheet() == nullptr; ++attempt) {
        click(harness, item(harness, s("empty-trash")));
        TestEnvironment::waitUntil([&] { return presenter.activeSheet() != nullptr; }, TestEnvironment::patienceMs() / 3);
    }
    ASSERT_NE(presenter.activeSheet(), nullptr);
    EXPECT_EQ(childOf(presenter.activeSheet(), s("confirmTitle"))->property("text").toString(),
              s("Permanently delete 3 items from the Trash?"));
    click(harness, childOf(presenter.activeSheet(), s("confirmProceed")));
    ASSERT_TRUE(awaitUntil([&] { return store.hasEmptyNotice() && store.trashCount() == 0; }));
    harness.settle(50);
    EXPECT_TRUE(f.trashEntries().isEmpty());
    ASSERT_EQ(f.history().size(), 2);
    EXPECT_EQ(f.history()[1].kind, s("empty-trash"));
    EXPECT_EQ(f.history()[1].removed, 3);
    EXPECT_EQ(f.history()[1].bytes, double(draft)); // the moved items were already counted
    EXPECT_TRUE(harness.property("emptyNotice", "visible").toBool());
    EXPECT_FALSE(harness.property("completionFigureLoader", "active").toBool());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(CleanViewTest, ReturnOnTheConfirmationMovesNothing)
{
    FixtureHome f;
    const QString browser = f.cache(s("com.example.browser"));
    QmlHarness harness;
    QmlConfirmPresenter presenter(harness.engine());
    CleanStore store(quietSystem());
    load(harness, store);
    ASSERT_TRUE(awaitUntil([&] { return store.phase() == LoadPhase::ready(); }));
    // As on the main road, a click that a relayout swallowed is sent again.
    for (int attempt = 0; attempt < 3 && !presenter.activeSheet(); ++attempt) {
        click(harness, item(harness, s("move-to-trash")));
        TestEnvironment::waitUntil([&] { return presenter.activeSheet() != nullptr; });
    }
    ASSERT_NE(presenter.activeSheet(), nullptr);
    QTest::keyClick(harness.window(), Qt::Key_Return);
    harness.settle(50);
    EXPECT_EQ(presenter.activeSheet(), nullptr);
    EXPECT_TRUE(exists(browser));
    EXPECT_TRUE(f.history().isEmpty());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Every phase of the screen in both appearances, for review.
TEST_F(CleanViewTest, Renders)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        const QString suffix = appearance == Appearance::dark ? s("-dark.png") : s("-light.png");
        const auto render = [&](QmlHarness& harness, const QString& name) {
            harness.settle(350);
            EXPECT_TRUE(harness.savePng(renderDirectory() + s("/junk-") + name + suffix));
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        };

        FixtureHome f;
        QString mail;
        for (const char* name : {"com.example.browser", "com.example.editor", "com.example.mail"})
            mail = f.cache(s(name), 300'000);
        f.file(s("Library/Logs/ExampleApp/app.log"), 40'000);
        f.file(s(".Trash/old-draft.txt"), 2'500'000);
        f.file(s(".Trash/screenshot.png"), 800'000);

        QSemaphore scanGate;
        bool gateScan = true;
        QSemaphore moveEntered;
        QSemaphore moveGate;
        bool gateMove = false;
        CleanStore::System sys = quietSystem();
        const auto realNative = sys.nativeScan;
        sys.nativeScan = [&, realNative](const QString& home, bool system, bool deep) {
            if (gateScan)
                scanGate.acquire();
            return realNative(home, system, deep);
        };
        const auto realMove = sys.moveToTrash;
        sys.moveToTrash = [&, realMove](const QString& path) {
            if (gateMove) {
                moveEntered.release();
                moveGate.acquire();
            }
            return realMove(path);
        };
        sys.askEmptyTrash = [](std::int64_t, std::int64_t, bool, std::function<void(TrashEmptyChoice)> done) {
            done(TrashEmptyChoice::empty);
        };
        CleanStore store(sys);
        QmlHarness harness;
        load(harness, store);

        // Scanning: the first visit's scan, held.
        render(harness, s("scanning"));
        gateScan = false;
        scanGate.release();
        ASSERT_TRUE(awaitUntil([&] { return store.phase() == LoadPhase::ready() && store.trashCount() == 2; }));
        auto* model = harness.root()->property("model").value<CleanScreenModel*>();
        ASSERT_NE(model, nullptr);
        model->toggleExpanded(s("userCaches"));
        model->toggleExpanded(s("trash"));
        // The safety text takes the room the header leaves it beside the
        // actions, up to 420 points: no empty space stays between them.
        ASSERT_TRUE(awaitUntil([&] { return !item(harness, s("busyLayer"))->isVisible(); }));
        harness.settle(50);
        QQuickItem* safety = item(harness, s("safetyText"));
        QQuickItem* dryRun = item(harness, s("dryRunSwitch"));
        ASSERT_TRUE(safety && dryRun);
        const double gap = dryRun->mapToScene({0, 0}).x() - safety->mapToScene({safety->width(), 0}).x();
        EXPECT_GE(gap, 8);
        EXPECT_LE(gap, 8 + 2 * 16 + 1);
        EXPECT_LE(safety->width(), 420);
        EXPECT_LE(safety->property("lineCount").toInt(), 4);
        // The dry-run switch explains itself on hover.
        QTest::mouseMove(harness.window(), dryRun->mapToScene({dryRun->width() / 2, dryRun->height() / 2}).toPoint());
        ASSERT_TRUE(awaitUntil([&] { return harness.property(s("dryRunHelp"), "opened").toBool(); }));
        EXPECT_EQ(harness.property(s("dryRunHelp"), "text").toString(), model->property("dryRunHelp").toString());
        render(harness, s("ready"));
        QTest::mouseMove(harness.window(), QPoint(5, 890));
        // A row's context menu, on the card colour with its whole labels.
        QQuickItem* row = item(harness, s("itemRow:") + mail);
        ASSERT_TRUE(row);
        QObject* menu = row->findChild<QObject*>(s("itemMenu"));
        ASSERT_TRUE(menu);
        click(harness, row, Qt::RightButton);
        ASSERT_TRUE(awaitUntil([&] { return menu->property("opened").toBool(); }));
        render(harness, s("menu"));
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        ASSERT_TRUE(awaitUntil([&] { return !menu->property("visible").toBool(); }));

        // Working: the second move, held.
        gateMove = true;
        QFuture<void> cleaning = store.clean(false);
        ASSERT_TRUE(awaitUntil([&] { return moveEntered.tryAcquire(); }));
        moveGate.release();
        ASSERT_TRUE(awaitUntil([&] { return moveEntered.tryAcquire(); }));
        render(harness, s("working"));
        gateMove = false;
        moveGate.release(10);
        ASSERT_TRUE(await(cleaning));
        // The bolt's glow reaches its 24 points all round, fading out.
        QQuickItem* glow = item(harness, s("boltGlow"));
        ASSERT_TRUE(glow);
        EXPECT_TRUE(glow->isVisible());
        EXPECT_EQ(glow->property("blur").toReal(), 24);
        EXPECT_EQ(glow->width(), glow->parentItem()->width() + 48);
        render(harness, s("done"));

        // The Trash emptied, with the notice.
        ASSERT_TRUE(await(store.beginEmpty()));
        ASSERT_TRUE(awaitUntil([&] { return store.trashCount() == 0; }));
        render(harness, s("emptied"));

        // A failed scan: the engine failed and nothing else was found.
        LarkspanRuntime::resetForTesting();
        CleanStore::System failing = quietSystem();
        CommandResult run;
        run.status = 2;
        run.standardError = s("permission denied: ~/Library/Caches");
        failing.enginePreview = [&] { return Expected<CleanPlan, ZiveCLIError>(unexpected(ZiveCLIError::commandFailed(run))); };
        failing.nativeScan = [](const QString&, bool, bool) { return QList<SystemJunkCandidate>{}; };
        CleanStore failed(failing);
        QmlHarness failedHarness;
        load(failedHarness, failed, true);
        ASSERT_TRUE(awaitUntil([&] { return failed.phase().isFailed(); }));
        render(failedHarness, s("failed"));
    }
    AppearanceSource::instance().force(std::nullopt);
}

TEST(CleanScreenModel, ConfirmationsFollowDryRunAndRuntimes)
{
    CleanStore store(CleanStore::realSystem());
    CleanScreenModel model;
    model.setStore(&store);
    ConfirmPrompt::Request request = model.cleanConfirmRequest();
    EXPECT_EQ(request.title, s("Remove 0\u00a0B?"));
    EXPECT_EQ(request.proceed, s("Move to Trash"));
    EXPECT_EQ(request.tint, ConfirmPrompt::Tint::destructive);
    store.setDryRun(true);
    request = model.cleanConfirmRequest();
    EXPECT_EQ(request, (ConfirmPrompt::Request{s("Run a dry run?"), s("Nothing will be removed."), s("Preview"),
                                               ConfirmPrompt::Style::warning, ConfirmPrompt::Tint::standard}));
    EXPECT_EQ(model.moveButtonTitle(), s("Preview"));
    EXPECT_FALSE(model.moveEnabled()); // not scanned yet
    EXPECT_FALSE(model.canCancel());

    const SystemJunkRuntimePrompt prompt{s("Delete?"), s("Gone for good."), s("Cancel"), s("Delete Runtime"), true, {}};
    EXPECT_EQ(CleanScreenModel::runtimeConfirmRequest(prompt),
              (ConfirmPrompt::Request{s("Delete?"), s("Gone for good."), s("Delete Runtime"),
                                      ConfirmPrompt::Style::warning, ConfirmPrompt::Tint::destructive}));

    model.toggleExpanded(s("userCaches"));
    model.toggleExpanded(s("trash"));
    model.toggleExpanded(s("userCaches"));
    EXPECT_EQ(model.expandedKinds(), QStringList{s("trash")});
}

} // namespace

namespace {

// The screen on the large demo home (tools/demo-home/make-demo-home.sh
// <folder> --large, the folder named by LARKSPAN_DEMO_HOME), every card open,
// for review. Run by hand: building the home takes minutes.
TEST_F(CleanViewTest, DISABLED_RendersTheLargeDemoHome)
{
    const QString home = qEnvironmentVariable("LARKSPAN_DEMO_HOME");
    ASSERT_FALSE(home.isEmpty());
    LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), home},
                           {{s("LARKSPAN_SIMCTL_JSON"), home + s("/.larkspan-demo-simctl.json")}});
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        CleanStore store(quietSystem());
        QmlHarness harness;
        ASSERT_TRUE(harness.loadText("import QtQuick\nimport Larkspan.Junk\nCleanView { width: 1040; height: 2400 }\n",
                                     {{s("store"), QVariant::fromValue(&store)}}, {1040, 2400}));
        ASSERT_TRUE(awaitUntil([&] { return store.phase() == LoadPhase::ready() && store.trashCount() > 0; }));
        auto* model = harness.root()->property("model").value<CleanScreenModel*>();
        for (int c = 0; c < store.categories()->rowCount(); ++c)
            model->toggleExpanded(store.categories()->data(store.categories()->index(c), JunkCategoryModel::KindRole)
                                      .toString());
        harness.settle(400);
        EXPECT_TRUE(harness.savePng(renderDirectory() + s("/junk-demo-large-")
                                    + (appearance == Appearance::dark ? s("dark") : s("light")) + s(".png")));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

} // namespace

/*
 * Loads the real Main.qml over an AppState whose system is a FakeSystem, then looks items up by
 * object name and compares what they show with what was scripted. A Scene holds the three
 * together; a test scripts the system first, calls start(), and waits with settled() until the
 * launch has ended before it relies on the result. Clicks are sent as mouse events or by invoking
 * a button's signal. Tests of the window's looks run in light and dark, and save a picture of each
 * state beside their checks. Two tests do without the main window: one uses the sidebar's model
 * alone, the other loads just the permissions callout.
 */
#include "AppStateFixture.h"
#include "support/TestEnvironment.h"

#include "app/FeatureScreens.h"
#include "app/SidebarModel.h"
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "duplicates/DuplicatesStore.h"
#include "maintenance/InstallerStore.h"
#include "maintenance/PurgeStore.h"
#include "overview/HistoryStore.h"
#include "overview/StatusStore.h"
#include "platform/GuiThread.h"
#include "support/QmlHarness.h"
#include "uninstall/UninstallStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeySequence>

#include <QQuickItem>
#include <QQuickWindow>
#include <QMouseEvent>
#include <QtQml/QQmlExtensionPlugin>

#include <atomic>

// The QML modules are linked in statically; without these references the linker may drop their
// plugins, and the imports in Main.qml would not resolve.
Q_IMPORT_QML_PLUGIN(Larkspan_AppPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_JunkPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_OverviewPlugin)

namespace {

const QUrl kMain(QStringLiteral("qrc:/Larkspan/App/Main.qml"));

SpaceMapHeadline demoVolume()
{
    SpaceMapHeadline volume;
    volume.name = QStringLiteral("Data");
    volume.capacity = 494'000'000'000;
    volume.available = 94'000'000'000;
    return volume;
}

QVariant itemProperty(QmlHarness& harness, const QString& objectName, const char* name)
{
    QQuickItem* item = harness.item(objectName);
    // A missing item gives an invalid value, which reads as an empty text or as false. Expecting a
    // filled text or true therefore also proves that the item is there.
    return item ? item->property(name) : QVariant();
}

// A press and release at a point of the window, as the platform delivers
// them (the test helpers assume a widgets application here).
void click(QQuickWindow* window, QPointF point)
{
    const QPointF global = window->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, {});
    // sendEvent delivers at once, so the press has been handled before the release is built.
    QCoreApplication::sendEvent(window, &press);
    // The second button argument is what is still held after the event: the left button for the
    // press, nothing for the release.
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(window, &release);
}

// One main window over a scripted system, its sidebar measuring a fixed
// volume.
struct Scene {
    // Members are destroyed in reverse order: the window goes first, then the AppState it shows,
    // then the system that the AppState was built on. Changing the order would leave one of them
    // using something already gone.
    FakeSystem system;
    std::unique_ptr<AppState> app;
    QmlHarness harness;

    bool start(std::optional<OnboardingChoice> choice = std::nullopt)
    {
        app = std::make_unique<AppState>(std::move(choice), system.dependencies());
        if (!harness.load(kMain, {{QStringLiteral("app"), QVariant::fromValue(app.get())}}, {1320, 872}))
            return false;
        // The screens are made once the window's first frame is out.
        if (!waitUntil([&] { return harness.root()->property("contentReady").toBool(); }))
            return false;
        if (auto* sidebar = qobject_cast<SidebarModel*>(harness.find(QStringLiteral("sidebarModel")))) {
            // The model exists only once the window is loaded, so its reader is replaced here and
            // a new measurement asked for. Waiting for the count to rise lets the tests find the
            // scripted volume instead of this machine's disk.
            sidebar->readVolume = demoVolume;
            const int before = sidebar->measureCount();
            sidebar->measureVolume();
            if (!waitUntil([&] { return sidebar->measureCount() > before; }))
                return false;
        }
        return true;
    }
    QString text(const QString& objectName) const { return harness.property(objectName, "text").toString(); }
    bool visible(const QString& objectName) const { return harness.property(objectName, "visible").toBool(); }
};

bool settled(FakeSystem& system, AppState& app)
{
    // A launch ends in one of two ways: the history has been loaded, or an install was started and
    // has left its installing phase. The count of installs is needed because the phase is not
    // installing before one begins either; the phase alone would pass at once.
    return waitUntil([&] {
        return app.history()->loadCount() > 0 ||
               (system.read([](auto& s) { return s.installsStarted; }) > 0 &&
                app.setupPhase().kind() != ZiveSetupPhase::Kind::installing);
    });
}

bool settled(Scene& scene)
{
    return settled(scene.system, *scene.app);
}

struct AppearanceCase {
    Appearance appearance;
    const char* name;
};
const AppearanceCase kAppearances[] = {{Appearance::light, "light"}, {Appearance::dark, "dark"}};

class MainWindowTest : public testing::Test {
protected:
    // The forced appearance lives in one object shared by the whole process. TearDown runs even
    // after a failed ASSERT has left the test early, so the look does not leak into the next one.
    void TearDown() override { AppearanceSource::instance().force(std::nullopt); }

    static void render(Scene& scene, const QString& state, const char* appearance)
    {
        // Gives running transitions time to end, so that the picture shows the state at rest.
        scene.harness.settle(350);
        EXPECT_TRUE(scene.harness.savePng(renderDirectory() + QStringLiteral("/main-") + state + u'-' +
                                          QString::fromLatin1(appearance) + u".png"));
        // Looked at after the picture is taken, so warnings raised while settling and drawing
        // count as well.
        EXPECT_TRUE(scene.harness.warnings().isEmpty()) << scene.harness.warnings().join('\n').toStdString();
    }
};

TEST_F(MainWindowTest, OnboardingFillsTheWindowUntilDismissed)
{
    for (const auto& look : kAppearances) {
        AppearanceSource::instance().force(look.appearance);
        Scene scene;
        scene.system.s->installed = true;
        scene.system.access = FullDiskAccess::Denied;
        // The test keeps a share of this memory, so it can read afterwards whether the dismissal
        // was recorded and not only whether the screen went away.
        auto memory = std::make_shared<OnboardingMemory>();
        ASSERT_TRUE(scene.start(OnboardingChoice::memory(memory))) << scene.harness.warnings().join('\n').toStdString();
        ASSERT_TRUE(settled(scene));
        EXPECT_TRUE(scene.harness.property(QStringLiteral("onboardingLoader"), "active").toBool());
        EXPECT_FALSE(scene.visible(QStringLiteral("root.split")));
        EXPECT_EQ(scene.harness.window()->title(), QStringLiteral("Larkspan"));
        // The two columns sit centred in the window, as one block.
        QQuickItem* columns = scene.harness.item(QStringLiteral("onboardingColumns"));
        ASSERT_NE(columns, nullptr);
        const QRectF block = columns->mapRectToScene(QRectF(0, 0, columns->width(), columns->height()));
        EXPECT_NEAR(block.center().x(), scene.harness.window()->width() / 2.0, 1);
        // In a window 1320 wide the centre is at 660, so a centred block that starts right of 200
        // is less than about 920 wide: the columns keep together and do not stretch to the edges.
        EXPECT_GT(block.left(), 200);
        render(scene, QStringLiteral("onboarding"), look.name);

        QObject* proceed = scene.harness.find(QStringLiteral("Continue with limited results"));
        ASSERT_NE(proceed, nullptr);
        // Emits the button's signal directly, so this checks what the button does and not whether
        // a pointer can reach it.
        QMetaObject::invokeMethod(proceed, "clicked");
        scene.harness.settle();
        EXPECT_TRUE(memory->dismissed);
        EXPECT_TRUE(scene.visible(QStringLiteral("root.split")));
        EXPECT_FALSE(scene.harness.property(QStringLiteral("onboardingLoader"), "active").toBool());
    }
}

// The menu bar and its menus take the design's colours and type; an open
// Help menu shows "Safety & Undo" with its ampersand, the licence item whole
// and the keys of Larkspan Help.
TEST_F(MainWindowTest, MenusShowTheirItemsWholeInTheDesign)
{
    for (const auto& look : kAppearances) {
        AppearanceSource::instance().force(look.appearance);
        Scene scene;
        scene.system.s->installed = true;
        ASSERT_TRUE(scene.start());
        ASSERT_TRUE(settled(scene));
        QQuickWindow* window = scene.harness.window();
        QObject* bar = scene.harness.find(QStringLiteral("menuBar"));
        ASSERT_NE(bar, nullptr);
        QQuickItem* barBackground = qobject_cast<QQuickItem*>(bar->property("background").value<QObject*>());
        ASSERT_NE(barBackground, nullptr);
        EXPECT_EQ(barBackground->property("color").value<QColor>(),
                  PaletteTokens::resolve(ColorToken::windowBG, look.appearance));

        QQuickItem* helpTitle = nullptr;
        // Positions count from 0, so this is the third title of the bar. That it is Help is borne
        // out below, where helpMenu has to be open after the click.
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, helpTitle), Q_ARG(int, 2));
        ASSERT_NE(helpTitle, nullptr);
        click(window, helpTitle->mapToScene({helpTitle->width() / 2, helpTitle->height() / 2}));
        scene.harness.settle(100);
        QObject* help = scene.harness.find(QStringLiteral("helpMenu"));
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(help->property("opened").toBool());

        QStringList labels;
        QString helpKeys;
        bool allWhole = true;
        const int count = help->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(help, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            // Hidden and collapsed entries are passed over, as are those without a label further
            // down, so the list holds only the texts a user can see.
            if (!entry || !entry->isVisible() || entry->height() <= 0)
                continue;
            auto* label = entry->findChild<QQuickItem*>(QStringLiteral("menuItemLabel"));
            if (!label)
                continue;
            labels << label->property("text").toString();
            // Only the first entry's keys are kept. If that entry were hidden or had no label, the
            // text would stay empty and the comparison with the shortcut would fail.
            if (i == 0)
                helpKeys = entry->property("keys").toString();
            // Whole means two things: the label has the width its text asks for, and the text ends
            // inside its entry. The half pixel allows for rounding: a text of 180.3 in a label of
            // 180 passes, one of 181 does not.
            allWhole = allWhole && label->implicitWidth() <= label->width() + 0.5 &&
                       label->mapToScene({label->implicitWidth(), 0}).x() <= entry->mapToScene({entry->width(), 0}).x();
        }
        EXPECT_TRUE(labels.contains(QStringLiteral("Safety & Undo"))) << labels.join(u'|').toStdString();
        EXPECT_TRUE(labels.contains(QStringLiteral("Cleanup engine licence (GPL-3.0)")));
        EXPECT_TRUE(allWhole);
        // The native form differs by platform: macOS writes the Command sign where others write
        // Ctrl. Building the expected text the same way keeps the check valid on both.
        EXPECT_EQ(helpKeys, QKeySequence(QStringLiteral("Ctrl+?")).toString(QKeySequence::NativeText));
        render(scene, QStringLiteral("help-menu"), look.name);
    }
}

TEST_F(MainWindowTest, SetupScreenShowsInstallingFailedAndCancelled)
{
    for (const auto& look : kAppearances) {
        AppearanceSource::instance().force(look.appearance);
        {
            Scene scene;
            // The install is held open, so the installing face stays up while it is checked and is
            // still there to be cancelled.
            scene.system.s->holdInstall = true;
            scene.system.s->lines = {QStringLiteral("==> Downloading https://ghcr.io/v2/homebrew/core/bottles")};
            ASSERT_TRUE(scene.start());
            ASSERT_TRUE(waitUntil([&] { return scene.app->setupPhase().hasLiveLine(); }));
            scene.harness.settle();
            EXPECT_TRUE(scene.visible(QStringLiteral("installingFace")));
            EXPECT_EQ(scene.text(QStringLiteral("liveLine")),
                      QStringLiteral("==> Downloading https://ghcr.io/v2/homebrew/core/bottles"));
            // The window keeps the selected screen's title while the engine is missing.
            EXPECT_EQ(scene.text(QStringLiteral("detailTitle")), QStringLiteral("Dashboard"));
            render(scene, QStringLiteral("setup-installing"), look.name);

            QMetaObject::invokeMethod(scene.harness.find(QStringLiteral("cancelInstall")), "clicked");
            // Cancelling leads back to idle and not to failed, which is why neither the banner nor
            // the details may show below.
            ASSERT_TRUE(waitUntil([&] { return scene.app->setupPhase() == ZiveSetupPhase::idle(); }));
            scene.harness.settle();
            EXPECT_TRUE(scene.visible(QStringLiteral("idleFace")));
            EXPECT_FALSE(scene.visible(QStringLiteral("failureBanner")));
            EXPECT_FALSE(scene.visible(QStringLiteral("failureDetails")));
            render(scene, QStringLiteral("setup-cancelled"), look.name);
        }
        {
            // The first scene's scope has closed, so its window and AppState are gone before this
            // one starts with a different script.
            Scene scene;
            scene.system.s->installError =
                ZiveInstallError::failed(1, QStringLiteral("Error: /Users/anna/Library/Caches/Homebrew is not writable"));
            ASSERT_TRUE(scene.start());
            ASSERT_TRUE(waitUntil([&] { return scene.app->setupPhase().kind() == ZiveSetupPhase::Kind::failed; }));
            scene.harness.settle();
            EXPECT_EQ(scene.text(QStringLiteral("failureBanner")),
                      QStringLiteral("The cleanup engine installer exited with an error."));
            EXPECT_TRUE(scene.visible(QStringLiteral("failureDetails")));
            // The details are opened first; their text is checked as the user would then read it.
            QMetaObject::invokeMethod(scene.harness.find(QStringLiteral("detailsDisclosure")), "clicked");
            scene.harness.settle();
            // The installer's message holds a full home path; the screen is expected to show that
            // part as ~.
            EXPECT_EQ(scene.text(QStringLiteral("detailsText")),
                      QStringLiteral("Error: ~/Library/Caches/Homebrew is not writable"));
            render(scene, QStringLiteral("setup-failed"), look.name);
        }
    }
}

TEST_F(MainWindowTest, SidebarWithAndWithoutBadges)
{
    for (const auto& look : kAppearances) {
        AppearanceSource::instance().force(look.appearance);
        Scene scene;
        scene.system.s->installed = true;
        ASSERT_TRUE(scene.start());
        ASSERT_TRUE(settled(scene));
        scene.harness.settle();
        EXPECT_EQ(scene.text(QStringLiteral("engineLine")), QStringLiteral("Cleanup engine 1.31.0"));
        EXPECT_EQ(scene.text(QStringLiteral("volumeName")), QStringLiteral("Data"));
        // Of 494 billion bytes 94 are free, so 400 are used: 80.97 percent, expected as 80, so the
        // fraction is cut off and not rounded up. Units are decimal, and a no-break space keeps
        // the number and its unit on one line.
        EXPECT_EQ(scene.text(QStringLiteral("usedLine")), QStringLiteral("80% used of 494.0\u00a0GB"));
        EXPECT_FALSE(scene.visible(QStringLiteral("permissionIndicator")));
        EXPECT_FALSE(scene.visible(QStringLiteral("badge.uninstall")));
        render(scene, QStringLiteral("sidebar-plain"), look.name);

        // From here the stores are filled directly instead of by scans, so the badges depend only
        // on the figures given here. One app in leftovers mode has to give a filled badge reading
        // 1.
        ZiveApp leftover;
        leftover.name = QStringLiteral("Example");
        scene.app->uninstall()->setApps({leftover});
        scene.app->uninstall()->setMode(UninstallStore::Mode::leftovers);
        ProjectArtifact built;
        built.paths = {QStringLiteral("/home/u/Projects/app/node_modules")};
        built.bytes = 2'400'000'000;
        scene.app->purge()->publish({{}, {built}});
        InstallerFile download;
        download.path = QStringLiteral("/home/u/Downloads/Setup.dmg");
        download.bytes = 812'000'000;
        scene.app->installers()->publish({download});
        DuplicateScan::Report found;
        // Two copies with a figure of 45'000'000 give a badge of 45.0 MB and not 90.0: the figure
        // is not multiplied by the number of copies.
        found.groups = {DuplicateGroup{QStringLiteral("g"), 45'000'000,
                                       {DuplicateFile{QStringLiteral("/a/x")}, DuplicateFile{QStringLiteral("/b/x")}}}};
        scene.app->duplicates()->apply(found);
        VolumeRow watched;
        watched.name = QStringLiteral("Data");
        watched.thresholds = ResolvedThresholds{20'000'000'000, 5'000'000'000};
        watched.level = StorageLevel::critical;
        scene.app->storageHealth()->setSnapshot(DriveHealthSnapshot{{watched}});
        scene.system.downloads = false;
        // The launch has already asked for access and found it granted; the changed answer shows
        // only after asking again.
        scene.app->recheckSystemAccess();
        ZiveStatus sample;
        ZiveStatus::Disk disk;
        disk.smartStatus = QStringLiteral("VERIFIED");
        sample.disks = {disk};
        sample.hardware.model = QStringLiteral("MacBook Pro");
        sample.hardware.totalRam = QStringLiteral("32 GB");
        StatusStore::Dependencies answer;
        // The sample is captured by value. The scene was declared earlier and so outlives this
        // local, and a poll that comes late must still find its answer.
        answer.fetch = [sample] { return Expected<ZiveStatus, ZiveCLIError>(sample); };
        scene.app->status()->setDependencies(answer);
        QElapsedTimer waited;
        waited.start();
        // A poll of the launch may still run; a refresh asked for meanwhile
        // would be dropped.
        while (scene.app->status()->isRefreshing() && waited.elapsed() < TestEnvironment::patienceMs())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QFuture<void> poll = scene.app->status()->refresh();
        while (!poll.isFinished() && waited.elapsed() < TestEnvironment::patienceMs())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        scene.harness.settle();
        // The same indicator and uninstall badge were checked as hidden before the stores were
        // filled, so their showing now comes from the new data.
        EXPECT_TRUE(scene.visible(QStringLiteral("permissionIndicator")));
        EXPECT_EQ(itemProperty(scene.harness, QStringLiteral("badge.uninstall"), "text").toString(), QStringLiteral("1"));
        EXPECT_TRUE(itemProperty(scene.harness, QStringLiteral("badge.uninstall"), "filled").toBool());
        EXPECT_EQ(itemProperty(scene.harness, QStringLiteral("badge.driveHealth"), "text").toString(), QStringLiteral("Critical"));
        EXPECT_EQ(itemProperty(scene.harness, QStringLiteral("badge.purge"), "text").toString(), QStringLiteral("2.4\u00a0GB"));
        EXPECT_EQ(itemProperty(scene.harness, QStringLiteral("badge.duplicates"), "text").toString(), QStringLiteral("45.0\u00a0MB"));
        EXPECT_EQ(scene.text(QStringLiteral("smartPill")), QStringLiteral("Verified"));
        render(scene, QStringLiteral("sidebar-badges"), look.name);
    }
}

TEST_F(MainWindowTest, ClickingThroughTheSidebarReachesEveryScreen)
{
    Scene scene;
    scene.system.s->installed = true;
    ASSERT_TRUE(scene.start());
    ASSERT_TRUE(settled(scene));
    scene.harness.settle();
    auto* sidebar = qobject_cast<SidebarModel*>(scene.harness.find(QStringLiteral("sidebarModel")));
    ASSERT_NE(sidebar, nullptr);
    // With the engine installed the setup screen is never shown, so it is
    // never made: the first frame with the screens waits for the shown ones only.
    EXPECT_EQ(scene.harness.find(QStringLiteral("setupScreen")), nullptr);
    for (const Feature feature : kAllFeatures) {
        SCOPED_TRACE(toString(feature).toStdString());
        // The row is looked up afresh for each feature, and a real click at its centre is sent, so
        // a row that is covered or out of place fails here.
        QQuickItem* row = scene.harness.item(QStringLiteral("sidebarRow.") + toString(feature));
        ASSERT_NE(row, nullptr);
        // A measurement counts once its answer lands from the pool: none is
        // on its way before the click.
        TestEnvironment::drainPools();
        const int measured = sidebar->measureCount();
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        click(scene.harness.window(), centre);
        scene.harness.settle(20);
        EXPECT_EQ(scene.app->feature(), feature);
        EXPECT_EQ(scene.text(QStringLiteral("detailTitle")), title(feature));
        EXPECT_EQ(scene.harness.window()->title(), title(feature));
        // A feature whose screen is built shows it; the others show their title only.
        EXPECT_EQ(scene.visible(QStringLiteral("featureTitleView")), FeatureScreens::screen(feature).isEmpty());
        // A new selection measures the volume again; the first row was already selected.
        if (feature != Feature::dashboard) {
            // Waits for the one measurement the click should cause; the first row is left out
            // because waiting for it would only run into the time limit.
            EXPECT_TRUE(waitUntil([&] { return sidebar->measureCount() == measured + 1; }));
        }
        TestEnvironment::drainPools();
        // Counted again after the pools are empty: a click that measured twice would pass the wait
        // above but not this check.
        EXPECT_EQ(sidebar->measureCount(), feature == Feature::dashboard ? measured : measured + 1);
    }
    EXPECT_TRUE(scene.harness.warnings().isEmpty()) << scene.harness.warnings().join('\n').toStdString();
}

// The volume's figures come from the mount table and the file system: read
// on the pool, never on the GUI thread.
TEST_F(MainWindowTest, TheSidebarReadsTheVolumeOffTheGuiThread)
{
    SidebarModel sidebar;
    // Atomic because the reader below runs on a pool thread while the count is read on this one.
    std::atomic<int> onGuiThread{0};
    sidebar.readVolume = [&onGuiThread] {
        if (GuiThread::isCurrent())
            ++onGuiThread;
        return demoVolume();
    };
    sidebar.measureVolume();
    // The count rises when the answer lands, so from here on the reader has run and both checks
    // look at a finished measurement.
    ASSERT_TRUE(waitUntil([&] { return sidebar.measureCount() == 1; }));
    EXPECT_EQ(sidebar.volumeName(), ShellRules::volumeName(QStringLiteral("Data")));
    EXPECT_EQ(onGuiThread.load(), 0);
}

TEST_F(MainWindowTest, PermissionsCalloutShowsEachMissingPermission)
{
    // An Unknown access counts as nothing missing: only Denied brings up the disk access row. The
    // rows are listed in the order in which the loop below asks for them.
    const struct {
        FullDiskAccess access;
        bool downloads;
        const char* name;
        QStringList rows;
    } cases[] = {
        {FullDiskAccess::Unknown, true, "none", {}},
        {FullDiskAccess::Denied, true, "fda", {QStringLiteral("fullDiskAccess")}},
        {FullDiskAccess::Granted, false, "downloads", {QStringLiteral("downloadsDesktop")}},
        {FullDiskAccess::Denied, false, "both", {QStringLiteral("fullDiskAccess"), QStringLiteral("downloadsDesktop")}},
    };
    for (const auto& look : kAppearances) {
        AppearanceSource::instance().force(look.appearance);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            FakeSystem system;
            system.s->installed = true;
            system.access = c.access;
            system.downloads = c.downloads;
            // Each case gets its own system and AppState, so an answer about access from one
            // cannot carry over into the next.
            AppState app(std::nullopt, system.dependencies());
            ASSERT_TRUE(settled(system, app));
            QmlHarness harness;
            // The callout stands alone in a small window. Its width of 512 is the window's 560
            // less a margin of 24 on both sides, and parent.parent steps from the callout over the
            // layout to the rectangle that holds the app.
            ASSERT_TRUE(harness.loadText("import QtQuick\nimport QtQuick.Layouts\nimport Larkspan.Design as D\n"
                                         "import Larkspan.App\n"
                                         "Rectangle { required property AppState app; width: 560; height: 300;"
                                         " color: D.Palette.windowBG\n"
                                         " ColumnLayout { x: 24; y: 24; width: 512\n"
                                         "  PermissionsCallout { objectName: 'callout'; app: parent.parent.app } } }",
                                         {{QStringLiteral("app"), QVariant::fromValue(&app)}}, {560, 300}))
                << harness.warnings().join('\n').toStdString();
            harness.settle();
            QStringList rows;
            // Asks for the known rows in a fixed order, so the comparison proves which rows exist,
            // not how they are arranged on the screen.
            for (const char* row : {"fullDiskAccess", "downloadsDesktop"}) {
                if (harness.item(QStringLiteral("permissionRow.") + QLatin1String(row)))
                    rows.append(QString::fromLatin1(row));
            }
            EXPECT_EQ(rows, c.rows);
            // With no row to show, the callout has to hide itself as a whole and not leave an
            // empty card.
            EXPECT_EQ(harness.property(QStringLiteral("callout"), "visible").toBool(), !c.rows.isEmpty());
            // The case and the look are both part of the name, so the eight pictures do not
            // overwrite one another.
            EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/permissions-callout-") +
                                        QLatin1String(c.name) + u'-' + QLatin1String(look.name) + u".png"));
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        }
    }
}

} // namespace

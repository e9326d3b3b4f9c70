#include "support/TestEnvironment.h"
#include "AppStateFixture.h"

#include "app/ScreenCompositing.h"
#include "app/WindowDirector.h"
#include "design/AppearanceSource.h"
#include "junk/CleanStore.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Larkspan_AppPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_OverviewPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HealthPlugin)

namespace {

const QUrl kPanel(QStringLiteral("qrc:/Larkspan/App/MenuBarHUD.qml"));
const QUrl kDashboard(QStringLiteral("qrc:/Larkspan/Overview/DashboardView.qml"));

using TestEnvironment::s;

void click(QmlHarness& harness, const char* name)
{
    QQuickItem* item = harness.item(s(name));
    ASSERT_TRUE(item) << name;
    // A press and release as the platform delivers them (the test helpers'
    // own clicks assume a widgets application here).
    const QPointF point = item->mapToScene({item->width() / 2, item->height() / 2});
    const QPointF global = harness.window()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(harness.window(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(harness.window(), &release);
    harness.settle(10);
}

// The application state's own System Junk scan (started by the Dashboard)
// has landed, so nothing outlives the test.
bool scanSettled(AppState& app)
{
    return waitUntil([&] { return !app.clean()->phase().isBusy(); });
}

// What the harness saw, less the offscreen platform's note that it cannot
// raise a window.
QStringList qmlWarnings(QmlHarness& harness)
{
    QStringList warnings = harness.warnings();
    warnings.removeAll(s("This plugin does not support raise()"));
    return warnings;
}

} // namespace

TEST(MenuBarPanelTest, ReviewSystemJunkSelectsTheScreenAndShowsTheMainWindow)
{
    FakeSystem system;
    system.s->installed = true;
    auto app = std::make_unique<AppState>(std::nullopt, system.dependencies());
    {
        QmlHarness harness;
        WindowDirector windows(harness.engine(), *app);
        ASSERT_TRUE(harness.load(kPanel, {{s("app"), QVariant::fromValue(app.get())},
                                          {s("windows"), QVariant::fromValue<QObject*>(&windows)}}))
            << harness.warnings().join('\n').toStdString();
        harness.window()->show();
        harness.settle(50);
        EXPECT_EQ(harness.item(s("panelFrame"))->width(), 296);
        EXPECT_EQ(windows.window(s("main")), nullptr);

        app->go(Feature::history);
        click(harness, "reviewSystemJunk");
        EXPECT_EQ(app->feature(), Feature::clean);
        ASSERT_NE(windows.window(s("main")), nullptr);
        EXPECT_TRUE(windows.window(s("main"))->isVisible());
        // The panel went away with its work done.
        EXPECT_FALSE(harness.window()->isVisible());

        // "Open Larkspan" brings the main window back as it was.
        windows.window(s("main"))->hide();
        harness.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(harness.window(), TestEnvironment::patienceMs()));
        harness.settle(50);
        click(harness, "openLarkspan");
        EXPECT_TRUE(windows.window(s("main"))->isVisible());
        EXPECT_EQ(app->feature(), Feature::clean);

        // "Quit Larkspan" asks the engine to end the application.
        harness.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(harness.window(), TestEnvironment::patienceMs()));
        harness.settle(50);
        QSignalSpy quit(&harness.engine(), &QQmlEngine::quit);
        click(harness, "quitLarkspan");
        harness.settle(20);
        EXPECT_EQ(quit.count(), 1);
        ASSERT_TRUE(scanSettled(*app));
        EXPECT_TRUE(qmlWarnings(harness).isEmpty()) << qmlWarnings(harness).join('\n').toStdString();
    }
}

// The panel has a frame of its own, so it stands apart from a window of the
// same colour behind it: rounded corners, a hairline and a soft shadow in
// the clear room around it.
TEST(MenuBarPanelTest, ThePanelIsFramedInBothAppearances)
{
    FakeSystem system;
    system.s->installed = true;
    auto app = std::make_unique<AppState>(std::nullopt, system.dependencies());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kPanel, {{s("app"), QVariant::fromValue(app.get())}}))
            << harness.warnings().join('\n').toStdString();
        QQuickWindow* window = harness.window();
        // A clear window: the desktop shows through around the frame.
        EXPECT_EQ(window->color().alpha(), 0);
        EXPECT_GE(window->requestedFormat().alphaBufferSize(), 8);
        window->show();
        harness.settle(100);
        QQuickItem* frame = QmlHarness::findItem(window->contentItem(), s("panelFrame"));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->property("radius").toReal(), 12);
        QQuickItem* surface = QmlHarness::findItem(frame, s("popupSurface"));
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->property("border").value<QObject*>()->property("width").toReal(), 1);
        const int margin = harness.root()->property("shadowMargin").toInt();
        EXPECT_GT(margin, 0);
        EXPECT_EQ(frame->x(), margin);

        // Offscreen, the software renderer keeps no clear pixels: the
        // surround is painted white, as a white window behind the panel
        // would show through it.
        window->setColor(Qt::white);
        harness.settle(50);
        const QImage image = window->grabWindow();
        const QRectF box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        const int below = int(box.bottom()) + 2;
        const int midX = int(box.center().x());
        const QColor fill = image.pixelColor(midX, int(box.center().y()));
        // Nothing at the window's corner; a shadow just below the frame that
        // fades outwards; round corners leave the frame's corner unfilled.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_LT(image.pixelColor(midX, below).lightness(), 255);
        EXPECT_LT(image.pixelColor(midX, below).lightness(), image.pixelColor(midX, below + margin / 2).lightness());
        EXPECT_NE(image.pixelColor(int(box.left()) + 1, int(box.top()) + 1), fill);
        EXPECT_TRUE(image.save(renderDirectory() + s("/menubar-panel-") +
                               (appearance == Appearance::dark ? s("dark") : s("light")) + s(".png")));
        ASSERT_TRUE(scanSettled(*app));
        EXPECT_TRUE(qmlWarnings(harness).isEmpty()) << qmlWarnings(harness).join('\n').toStdString();
    }
    AppearanceSource::instance().force(std::nullopt);
}

// Without a compositor the clear room around the panel would show black:
// the panel fills its window there, square and opaque to the edge.
TEST(MenuBarPanelTest, WithoutACompositorThePanelFillsItsWindow)
{
    FakeSystem system;
    system.s->installed = true;
    auto app = std::make_unique<AppState>(std::nullopt, system.dependencies());
    ScreenCompositing::setForTesting(false);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kPanel, {{s("app"), QVariant::fromValue(app.get())}}))
            << harness.warnings().join('\n').toStdString();
        QQuickWindow* window = harness.window();
        EXPECT_EQ(window->color().alpha(), 255);
        window->show();
        harness.settle(100);
        QQuickItem* frame = harness.item(s("panelFrame"));
        ASSERT_TRUE(frame);
        EXPECT_EQ(harness.root()->property("shadowMargin").toInt(), 0);
        EXPECT_EQ(frame->x(), 0);
        EXPECT_EQ(frame->width(), window->width());
        EXPECT_EQ(frame->height(), window->height());
        EXPECT_EQ(frame->property("radius").toReal(), 0);

        // Every corner pixel is the panel's hairline, never the black of a
        // clear pixel.
        const QImage image = window->grabWindow();
        const QColor corner = image.pixelColor(0, 0);
        for (const QPoint at : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)}) {
            EXPECT_EQ(image.pixelColor(at).alpha(), 255) << at.x() << "," << at.y();
            EXPECT_EQ(image.pixelColor(at), corner) << at.x() << "," << at.y();
        }
        EXPECT_GT(corner.lightness(), 20);
        EXPECT_TRUE(image.save(renderDirectory() + s("/menubar-panel-opaque-") +
                               (appearance == Appearance::dark ? s("dark") : s("light")) + s(".png")));
        ASSERT_TRUE(scanSettled(*app));
        EXPECT_TRUE(qmlWarnings(harness).isEmpty()) << qmlWarnings(harness).join('\n').toStdString();
    }
    ScreenCompositing::setForTesting(std::nullopt);
    AppearanceSource::instance().force(std::nullopt);
}

TEST(MenuBarPanelTest, TheDashboardNavigatesThroughTheApplicationState)
{
    FakeSystem system;
    auto app = std::make_unique<AppState>(std::nullopt, system.dependencies());
    {
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kDashboard,
                                 {{s("store"), QVariant::fromValue<QObject*>(app.get())},
                                  {s("width"), 1180},
                                  {s("height"), 1400}},
                                 {1180, 1400}))
            << harness.warnings().join('\n').toStdString();
        harness.settle(50);
        // Shown for the first time: the System Junk scan starts.
        EXPECT_NE(app->clean()->phase(), LoadPhase::idle());
        click(harness, "allHistory");
        EXPECT_EQ(app->feature(), Feature::history);
        click(harness, "quick-uninstall");
        EXPECT_EQ(app->feature(), Feature::uninstall);
        click(harness, "openDiskMap");
        EXPECT_EQ(app->feature(), Feature::analyze);
        ASSERT_TRUE(scanSettled(*app));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

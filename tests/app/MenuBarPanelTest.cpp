#include "AppStateFixture.h"

#include "app/WindowDirector.h"
#include "junk/CleanStore.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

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

QString s(const char* text) { return QString::fromUtf8(text); }

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

void click(QmlHarness& harness, const char* name)
{
    QQuickItem* item = findItem(harness.window()->contentItem(), s(name));
    ASSERT_TRUE(item) << name;
    QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                      item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    harness.settle(10);
}

// The application state's own System Junk scan (started by the Dashboard)
// has landed, so nothing outlives the test.
bool scanSettled(AppState& app)
{
    return waitUntil([&] { return !app.clean()->phase().isBusy(); });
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
        EXPECT_EQ(harness.window()->width(), 296);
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
        harness.settle(10);
        click(harness, "openLarkspan");
        EXPECT_TRUE(windows.window(s("main"))->isVisible());
        EXPECT_EQ(app->feature(), Feature::clean);

        // "Quit Larkspan" asks the engine to end the application.
        harness.window()->show();
        harness.settle(10);
        QSignalSpy quit(&harness.engine(), &QQmlEngine::quit);
        click(harness, "quitLarkspan");
        EXPECT_EQ(quit.count(), 1);
        ASSERT_TRUE(scanSettled(*app));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

TEST(MenuBarPanelTest, TheDashboardNavigatesThroughTheApplicationState)
{
    FakeSystem system;
    auto app = std::make_unique<AppState>(std::nullopt, system.dependencies());
    {
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kDashboard, {{s("store"), QVariant::fromValue<QObject*>(app.get())}}, {1180, 1400}))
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

// The Overview screens in the running program on the demo home: Live
// Status, the Dashboard and Drive Health readable at the smallest window, the
// default one and, for Live Status, either side of where its cards go from two
// a row to three and with its page scrolled; and every control on them
// reached by Tab with its ring.
#include "support/AppScenario.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

#include <gtest/gtest.h>

namespace {

TEST(OverviewScreensScenario, LiveStatusKeepsEveryFigureInsideItsCard)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.status")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("processFigure")); })) << scenario.report();
    QStringList faults = scenario.checkLayouts(QStringLiteral("live-status"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    // Three cards a row where each has room for its widest line, two on a
    // narrower window; readable either side of the change.
    QQuickWindow* window = scenario.window();
    const QSize standard = window->size();
    QQuickItem* grid = scenario.item(QStringLiteral("cardGrid"));
    ASSERT_NE(grid, nullptr);
    struct Width {
        int window;
        int columns;
    };
    for (const Width width : {Width{1080, 2}, Width{1200, 2}, Width{1230, 3}, Width{1320, 3}}) {
        const QSize size(width.window, standard.height());
        window->resize(size);
        ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == size; }));
        scenario.settle(100);
        EXPECT_EQ(grid->property("columns").toInt(), width.columns) << width.window;
        faults = scenario.layoutFaults();
        EXPECT_TRUE(faults.isEmpty()) << width.window << " wide:\n" << faults.join(u'\n').toStdString();
    }
    window->resize(standard);
    ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == standard; }));

    const QStringList tabs = scenario.tabFaults({QStringLiteral("metricPicker"), QStringLiteral("refreshButton"),
                                                 QStringLiteral("revealButton")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// At the smallest window the page scrolls, by the wheel and as Tab comes to
// the process card's picker: the refresh button stays in the toolbar, clear
// of the banner's button and the cards' figures passing below it.
TEST(OverviewScreensScenario, LiveStatusScrollsBelowItsToolbar)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.status")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("revealButton")); })) << scenario.report();
    QQuickWindow* window = scenario.window();
    const QSize smallest = window->minimumSize();
    window->resize(smallest);
    ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == smallest; }));
    scenario.settle(100);
    QQuickItem* page = scenario.item(QStringLiteral("screenScroller"));
    ASSERT_NE(page, nullptr);

    ASSERT_TRUE(scenario.wheel(scenario.item(QStringLiteral("memoryCard")), -2));
    ASSERT_TRUE(scenario.waitUntil([&] { return !page->property("moving").toBool(); }));
    EXPECT_GT(page->property("contentY").toReal(), 0);
    QStringList faults = scenario.layoutFaults();
    EXPECT_TRUE(faults.isEmpty()) << "wheeled:\n" << faults.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.isShown(QStringLiteral("refreshButton")));
    scenario.savePngs(QStringLiteral("live-status-wheeled"));

    page->setProperty("contentY", 0);
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("metricPicker")));
    scenario.settle(100);
    EXPECT_GT(page->property("contentY").toReal(), 0);
    faults = scenario.layoutFaults();
    EXPECT_TRUE(faults.isEmpty()) << "at the picker:\n" << faults.join(u'\n').toStdString();
    scenario.savePngs(QStringLiteral("live-status-picker"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(OverviewScreensScenario, TheDashboardAndDriveHealthFitAndTakeTab)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] {
        QQuickItem* ring = scenario.item(QStringLiteral("healthRing"));
        return ring && ring->property("score").toInt() > 0;
    })) << scenario.report();
    QStringList faults = scenario.checkLayouts(QStringLiteral("dashboard"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    QStringList tabs = scenario.tabFaults({QStringLiteral("reviewAndClean"), QStringLiteral("allHistory")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.driveHealth")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("checkNow"))) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("busyPanel")); }));
    faults = scenario.checkLayouts(QStringLiteral("drive-health"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    tabs = scenario.tabFaults({QStringLiteral("turnOnAlerts"), QStringLiteral("checkNow")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

// The demo as a new user meets it: every screen the sidebar offers drawn in
// both appearances without a warning, and believable figures that agree
// wherever the same reading is shown (Live Status's gauges, the menu-bar
// panel's meters, the Dashboard's tiles).
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "app/shell/Feature.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

QString gaugeFigure(AppScenario& scenario, const QString& card)
{
    QQuickItem* text = AppScenario::itemIn(scenario.item(card), QStringLiteral("gaugeText"));
    return text ? text->property("text").toString() : QString();
}

// The demo's live-status sample reads as a real machine's, and a reading
// shown in several places shows one figure.
TEST(DemoFiguresScenario, OneReadingShowsOneFigureEverywhere)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();

    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("healthRing")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("healthRing"))->property("score").toInt() > 0; }))
        << "the Dashboard's health reads 0";
    EXPECT_NE(scenario.text(QStringLiteral("gradePill")), QStringLiteral("Checking\u2026"));
    const QString cpuTile = scenario.text(QStringLiteral("tileValue"));
    EXPECT_NE(cpuTile, QStringLiteral("0")) << "the Dashboard's CPU tile reads 0";
    scenario.savePngs(QStringLiteral("dashboard"));

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.status")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("cpuCard")));
    const QString cpuGauge = gaugeFigure(scenario, QStringLiteral("cpuCard"));
    const QString memoryGauge = gaugeFigure(scenario, QStringLiteral("memoryCard"));
    EXPECT_NE(cpuGauge, QStringLiteral("0%"));
    EXPECT_NE(memoryGauge, QStringLiteral("0%"));
    scenario.savePngs(QStringLiteral("live-status"));

    QQuickWindow* panel = scenario.clickTrayIcon();
    ASSERT_NE(panel, nullptr);
    QStringList meters;
    for (QQuickItem* figure : AppScenario::shownItemsIn(panel->contentItem(), QStringLiteral("hudMeterFigure")))
        meters.append(figure->property("text").toString());
    ASSERT_GE(meters.size(), 2);
    EXPECT_EQ(meters.at(0), cpuGauge) << "CPU: the panel and Live Status disagree";
    EXPECT_EQ(meters.at(1), memoryGauge) << "Memory: the panel and Live Status disagree";
    EXPECT_EQ(QString(cpuTile + u'%'), cpuGauge) << "CPU: the Dashboard and Live Status disagree";
    EXPECT_NE(scenario.text(QStringLiteral("hudGrade"), panel), QStringLiteral("Checking\u2026"));
    scenario.savePngs(QStringLiteral("panel-with-sample"), panel);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Every screen of the sidebar, chosen by a click, drawn in both appearances.
TEST(DemoWalkScenario, EveryScreenDrawsInBothAppearances)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    for (Feature feature : kAllFeatures) {
        SCOPED_TRACE(toString(feature).toStdString());
        ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.") + toString(feature)));
        EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailTitle")) == title(feature); }));
        scenario.settle(300);
        scenario.savePngs(QStringLiteral("walk-") + toString(feature));
    }
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

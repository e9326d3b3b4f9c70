// Storage alerts in the running program on the demo home: Drive Health's
// "Turn on alerts" leads to the Settings window, where the switch either
// turns the alerts on or the pane says why it cannot.
#include "support/AppScenario.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// From Drive Health's "Turn on alerts" to the Storage Alerts tab of the
// Settings window; the window, or null.
QQuickWindow* openStorageAlerts(AppScenario& scenario)
{
    if (!scenario.click(QStringLiteral("sidebarRow.driveHealth")) || !scenario.waitForItem(QStringLiteral("turnOnAlerts"))
        || !scenario.click(QStringLiteral("turnOnAlerts")))
        return nullptr;
    QQuickWindow* settings = scenario.window(QStringLiteral("settings"));
    if (!settings || !scenario.waitUntil([&] { return settings->isVisible(); })
        || !scenario.click(QStringLiteral("tab.storageAlerts"), settings)
        || !scenario.waitForItem(QStringLiteral("alertsToggle"), settings))
        return nullptr;
    return settings;
}

QQuickItem* alertsSwitch(AppScenario& scenario, QQuickWindow* settings)
{
    return AppScenario::itemIn(scenario.item(QStringLiteral("alertsToggle"), settings), QStringLiteral("switch"));
}

TEST(StorageAlertsScenario, TurnOnAlertsLeadsToASwitchThatTurnsThemOn)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QQuickWindow* settings = openStorageAlerts(scenario);
    ASSERT_NE(settings, nullptr) << scenario.report();
    QQuickItem* toggle = alertsSwitch(scenario, settings);
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->property("checked").toBool());
    ASSERT_TRUE(scenario.click(toggle));
    EXPECT_TRUE(scenario.waitUntil([&] { return toggle->property("checked").toBool(); }))
        << "the switch stays off on a desktop that allows notifications";
    EXPECT_FALSE(scenario.isShown(QStringLiteral("permissionRow"), settings));
    scenario.savePngs(QStringLiteral("storage-alerts-on"), settings);
    settings->close();

    // Drive Health no longer offers to turn them on.
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("turnOnAlerts")); }));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(StorageAlertsScenario, WithoutANotificationServiceThePaneSaysWhy)
{
    AppScenario::Options options;
    options.environment.insert(QStringLiteral("LARKSPAN_NOTIFICATIONS"), QStringLiteral("0"));
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QQuickWindow* settings = openStorageAlerts(scenario);
    ASSERT_NE(settings, nullptr) << scenario.report();
    QQuickItem* toggle = alertsSwitch(scenario, settings);
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(scenario.click(toggle));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("permissionRow"), settings); }))
        << "the switch gives no reason for staying off";
    EXPECT_TRUE(scenario.text(QStringLiteral("permissionRow"), settings)
                    .startsWith(QStringLiteral("No notification service is running on this desktop")));
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openNotificationSettings"), settings));
    scenario.savePngs(QStringLiteral("storage-alerts-no-service"), settings);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

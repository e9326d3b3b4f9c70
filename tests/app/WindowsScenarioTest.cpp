// The windows beside the main one in the running program on the demo home:
// every window comes up inside the screen's free area; Settings' tabs are
// reached and picked by keyboard and Escape or Ctrl+W close the window; the
// menu-bar panel goes away on Escape; and none of them (Settings on each
// tab, Help, About, the panel) draws a text past its edge or over another.
#include "support/AppScenario.h"

#include "app/AppState.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult insideItsScreen(QQuickWindow* window)
{
    if (!window || !window->screen())
        return ::testing::AssertionFailure() << "no window on a screen";
    const QRect free = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (free.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << window->objectName().toStdString() << " at " << frame.x() << ","
                                         << frame.y() << " " << frame.width() << "x" << frame.height()
                                         << " past the free area " << free.width() << "x" << free.height();
}

QQuickWindow* openSettings(AppScenario& scenario)
{
    scenario.press(Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow* settings = scenario.window(QStringLiteral("settings"));
    return settings && scenario.waitUntil([&] { return settings->isVisible(); }) ? settings : nullptr;
}

TEST(SettingsWindowScenario, TabsByKeyboardEscapeAndCtrlWCloseAndEveryTabFits)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    EXPECT_TRUE(insideItsScreen(scenario.window()));
    QQuickWindow* settings = openSettings(scenario);
    ASSERT_NE(settings, nullptr) << scenario.report();
    EXPECT_TRUE(insideItsScreen(settings));

    // Tab reaches the tab bar; the arrows pick the neighbouring tabs.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("tab.general"), settings)) << "Tab never reaches the tab bar";
    EXPECT_TRUE(AppScenario::focusShown(scenario.item(QStringLiteral("tab.general"), settings)));
    const QStringList order{QStringLiteral("cleanupEngine"), QStringLiteral("permissions"),
                            QStringLiteral("storageAlerts")};
    for (const QString& name : order) {
        scenario.press(Qt::Key_Right, {}, settings);
        EXPECT_TRUE(scenario.waitUntil([&] { return scenario.app().settingsTabName() == name; }))
            << "expected " << name.toStdString() << ", shows " << scenario.app().settingsTabName().toStdString();
        EXPECT_TRUE(scenario.item(QStringLiteral("tab.") + name, settings)->hasActiveFocus());
    }
    scenario.press(Qt::Key_Left, {}, settings);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.app().settingsTabName() == u"permissions"; }));
    scenario.savePngs(QStringLiteral("settings-tab-focused"), settings);

    // Every tab: its stops all show the ring, and nothing lies past the window or over another text.
    QStringList faults;
    for (const QString& name : {QStringLiteral("general"), QStringLiteral("cleanupEngine"),
                                QStringLiteral("permissions"), QStringLiteral("storageAlerts")}) {
        ASSERT_TRUE(scenario.click(QStringLiteral("tab.") + name, settings));
        scenario.settle(200);
        for (const QString& fault : scenario.checkLayouts(QStringLiteral("settings-") + name, settings))
            faults.append(name + QStringLiteral(": ") + fault);
        QStringList unseen;
        const QList<QQuickItem*> reached = scenario.tabRound(unseen, settings);
        if (!unseen.isEmpty())
            faults.append(name + QStringLiteral(": no ring on ") + unseen.join(u", "));
        if (const QStringList never = scenario.notReached(reached, settings); !never.isEmpty())
            faults.append(name + QStringLiteral(": Tab never reaches ") + never.join(u", "));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    // A click on a tab picks it and leaves no ring.
    ASSERT_TRUE(scenario.click(QStringLiteral("tab.general"), settings));
    EXPECT_EQ(scenario.app().settingsTabName(), QStringLiteral("general"));
    EXPECT_FALSE(AppScenario::focusShown(scenario.item(QStringLiteral("tab.general"), settings)));

    scenario.press(Qt::Key_Escape, {}, settings);
    EXPECT_TRUE(scenario.waitUntil([&] { return !settings->isVisible(); })) << "Escape left Settings open";
    ASSERT_EQ(openSettings(scenario), settings);
    EXPECT_TRUE(insideItsScreen(settings));
    scenario.press(Qt::Key_W, Qt::ControlModifier, settings);
    EXPECT_TRUE(scenario.waitUntil([&] { return !settings->isVisible(); })) << "Ctrl+W left Settings open";
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(OtherWindowsScenario, HelpAboutAndThePanelFitAndThePanelGoesOnEscape)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QStringList faults;

    scenario.press(Qt::Key_F1);
    QQuickWindow* help = scenario.window(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return help->isVisible(); }));
    EXPECT_TRUE(insideItsScreen(help));
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("help"), help))
        faults.append(QStringLiteral("help: ") + fault);
    QStringList unseen;
    const QList<QQuickItem*> helpStops = scenario.tabRound(unseen, help);
    if (!unseen.isEmpty())
        faults.append(QStringLiteral("help: no ring on ") + unseen.join(u", "));
    if (const QStringList never = scenario.notReached(helpStops, help); !never.isEmpty())
        faults.append(QStringLiteral("help: Tab never reaches ") + never.join(u", "));
    help->close();

    ASSERT_TRUE(scenario.click(scenario.menuBarEntry(QStringLiteral("appMenu"))));
    ASSERT_TRUE(scenario.click(scenario.itemWithText(QStringLiteral("About Larkspan"))));
    QQuickWindow* about = scenario.window(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return about->isVisible(); }));
    EXPECT_TRUE(insideItsScreen(about));
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("about"), about))
        faults.append(QStringLiteral("about: ") + fault);
    about->close();

    QQuickWindow* panel = scenario.clickTrayIcon();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return panel->isVisible(); }));
    EXPECT_TRUE(insideItsScreen(panel));
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("panel"), panel))
        faults.append(QStringLiteral("panel: ") + fault);
    unseen.clear();
    scenario.tabRound(unseen, panel);
    if (!unseen.isEmpty())
        faults.append(QStringLiteral("panel: no ring on ") + unseen.join(u", "));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(panel->isVisible());
    scenario.press(Qt::Key_Escape, {}, panel);
    EXPECT_TRUE(scenario.waitUntil([&] { return !panel->isVisible(); })) << "Escape left the panel open";
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

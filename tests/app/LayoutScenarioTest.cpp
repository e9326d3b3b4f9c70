// Every screen of the running program, as a new user meets it: at the
// smallest window the app allows and at the default one, in both
// appearances, no shown text or control lies past the window or its card,
// no paragraph is squeezed into a column of single words and no two shown
// texts are drawn over each other; and on every screen each stop that Tab
// or Shift+Tab reaches shows the ring, both reach the same stops, and
// nothing a user can press is left out. Once on the small demo home, once
// on the large one with Full Disk Access denied. Screens in a particular
// state (after a scan, a move, with a panel open) check themselves the same
// way in their own scenarios.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "app/shell/Feature.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// Waits until the screen's first work has ended: no busy panel up, and a
// moment for what it loads to be drawn.
void letScreenSettle(AppScenario& scenario)
{
    scenario.settle(300);
    scenario.waitUntil([&] {
        return !scenario.isShown(QStringLiteral("busyPanel")) && !scenario.isShown(QStringLiteral("busyWaitShield"));
    });
    scenario.settle(500);
}

// Every screen from the sidebar: its layouts at both sizes and its Tab order.
QStringList walkEveryScreen(AppScenario& scenario, const QString& stem)
{
    QStringList faults;
    for (const Feature feature : kAllFeatures) {
        const QString name = toString(feature);
        if (!scenario.click(QStringLiteral("sidebarRow.") + name)) {
            faults.append(name + QStringLiteral(": its sidebar row cannot be clicked"));
            continue;
        }
        letScreenSettle(scenario);
        const qsizetype warned = scenario.warnings().size();
        for (const QString& fault : scenario.checkLayouts(stem + name))
            faults.append(name + QStringLiteral(": ") + fault);
        for (const QString& warning : scenario.warnings().mid(warned))
            faults.append(name + QStringLiteral(": warned while resized: ") + warning);
        for (const QString& fault : scenario.tabFaults())
            faults.append(name + QStringLiteral(": ") + fault);
    }
    return faults;
}

TEST(LayoutScenario, EveryScreenReadsAndTakesTabOnTheSmallHome)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QStringList faults = walkEveryScreen(scenario, QStringLiteral("layout-"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(LayoutScenarioWithoutAccess, EveryScreenReadsAndTakesTabOnTheLargeHomeWithoutFullDiskAccess)
{
    AppScenario::Options options;
    options.largeHome = true;
    options.environment.insert(QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("0"));
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QStringList faults;
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Continue with limited results")));
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("layout-onboarding")))
        faults.append(QStringLiteral("onboarding: ") + fault);
    for (const QString& fault : scenario.tabFaults())
        faults.append(QStringLiteral("onboarding: ") + fault);
    ASSERT_TRUE(scenario.click(QStringLiteral("Continue with limited results")));
    faults += walkEveryScreen(scenario, QStringLiteral("layout-large-"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

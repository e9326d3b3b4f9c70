// The ways out of the program and back into its main window, taken on the
// running program over the demo home: the application menu's Quit, Ctrl+Q
// and the menu-bar panel's Quit each end the event loop the way SIGTERM
// does; a closed main window comes back from the panel.
#include "support/AppScenario.h"

#include "app/AppState.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

struct QuitPath {
    const char* name;
    // Done inside the running event loop.
    std::function<bool(AppScenario&)> take;
};

const QuitPath kQuitPaths[] = {
    {"application menu",
     [](AppScenario& scenario) {
         if (!scenario.click(scenario.menuBarEntry(QStringLiteral("appMenu"))))
             return false;
         if (!scenario.waitUntil([&] { return scenario.itemWithText(QStringLiteral("Quit Larkspan")) != nullptr; }))
             return false;
         return scenario.click(scenario.itemWithText(QStringLiteral("Quit Larkspan")));
     }},
    {"Ctrl+Q",
     [](AppScenario& scenario) {
         scenario.press(Qt::Key_Q, Qt::ControlModifier);
         return true;
     }},
    {"menu-bar panel",
     [](AppScenario& scenario) {
         QQuickWindow* panel = scenario.clickTrayIcon();
         return panel && scenario.click(QStringLiteral("quitLarkspan"), panel);
     }},
};

TEST(QuitScenario, EveryWayOutEndsTheEventLoop)
{
    for (const QuitPath& path : kQuitPaths) {
        SCOPED_TRACE(path.name);
        AppScenario scenario;
        ASSERT_TRUE(scenario.start()) << scenario.report();
        bool taken = false;
        EXPECT_TRUE(scenario.runUntilQuit([&] { taken = path.take(scenario); }))
            << "the program went on running after " << path.name;
        EXPECT_TRUE(taken) << "could not reach the control of " << path.name;
        EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
    }
}

// Closing the main window leaves the program running with its tray icon;
// the panel's two shortcuts bring the same window back, the second one on
// System Junk. All of it inside the program's own event loop, which a closed
// last window would end.
TEST(ReopenScenario, TheClosedMainWindowComesBackFromThePanel)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QQuickWindow* main = scenario.window();
    ASSERT_NE(main, nullptr);

    struct Shortcut {
        const char* button;
        const char* feature;
    };
    const bool ended = scenario.runUntilQuit([&] {
        for (const Shortcut& shortcut : {Shortcut{"openLarkspan", "dashboard"}, Shortcut{"reviewSystemJunk", "clean"}}) {
            SCOPED_TRACE(shortcut.button);
            main->close();
            ASSERT_TRUE(scenario.waitUntil([&] { return !main->isVisible(); }));
            scenario.settle(50);
            EXPECT_EQ(scenario.quitRequests(), 0) << "closing the main window ended the program";
            QQuickWindow* panel = scenario.clickTrayIcon();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(scenario.click(QString::fromLatin1(shortcut.button), panel));
            EXPECT_TRUE(scenario.waitUntil([&] { return main->isVisible(); })) << "the main window stayed closed";
            EXPECT_EQ(scenario.window(), main) << "a second main window was made";
            const Feature feature = *featureFromString(QString::fromLatin1(shortcut.feature));
            EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailTitle")) == title(feature); }))
                << scenario.text(QStringLiteral("detailTitle")).toStdString();
            EXPECT_FALSE(panel->isVisible()) << "the panel stays open after its button";
        }
        scenario.savePngs(QStringLiteral("reopened-system-junk"));
        QQuickWindow* panel = scenario.clickTrayIcon();
        ASSERT_NE(panel, nullptr);
        scenario.savePngs(QStringLiteral("panel"), panel);
        scenario.click(QStringLiteral("quitLarkspan"), panel);
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

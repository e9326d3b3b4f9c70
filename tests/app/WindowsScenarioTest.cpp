// The windows beside the main one in the running program on the demo home:
// every window comes up inside the screen's free area and the menu-bar panel
// under its icon; Settings' tabs are reached and picked by keyboard; Escape
// or Ctrl+W close Settings and Help, Escape About and the panel, and after
// every close the keyboard is back where it was; and none of them (Settings
// on each tab, Help, About, the panel) draws a text past its edge or over
// another.
#include "support/AppScenario.h"

#include "app/AppState.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest/qtestkeyboard.h>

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

// The panel's drawn frame lies inside the screen's free area, just below the
// icon, the icon's middle above it (a panel near the screen's edge shifts
// along, never off the icon). The clear room around the frame, for its
// shadow, may lie past the screen's edge.
::testing::AssertionResult underItsIcon(QQuickWindow* panel, QRect icon)
{
    QQuickItem* frame = panel ? AppScenario::itemIn(panel->contentItem(), QStringLiteral("panelFrame")) : nullptr;
    if (!frame || !panel->screen())
        return ::testing::AssertionFailure() << "no panel";
    const QRect drawn(panel->mapToGlobal(frame->mapToScene(QPointF(0, 0))).toPoint(), frame->size().toSize());
    const int gap = drawn.top() - (icon.y() + icon.height());
    const int middle = icon.center().x();
    const bool inside = panel->screen()->availableGeometry().contains(drawn);
    if (inside && drawn.left() <= middle && middle <= drawn.right() && gap >= 0 && gap <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the panel at " << drawn.x() << "," << drawn.y() << " " << drawn.width()
                                         << "x" << drawn.height() << " is not under the icon at " << icon.x() << ","
                                         << icon.y();
}

// A key as the platform hands it to the window the user types in, without
// asking for that window's activation first (AppScenario::press asks, and so
// would hide a keyboard that never came back). Kept here: the shared
// scenario has no such key.
void typeInto(AppScenario& scenario, QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers);
    scenario.settle(30);
}

TEST(SettingsWindowScenario, TabsByKeyboardEscapeAndCtrlWCloseAndEveryTabFits)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    EXPECT_TRUE(insideItsScreen(scenario.window()));
    QQuickWindow* settings = scenario.openSettings();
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
    ASSERT_EQ(scenario.openSettings(), settings);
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
    EXPECT_TRUE(underItsIcon(panel, AppScenario::kTrayIcon));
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

// The keyboard after every way a window or the panel closes: the window
// that had it takes keys again at once (a shortcut acts, Tab moves its
// focus) without a click. Every window here is opened by a shortcut typed
// into the main window, so each open also shows that the keys reach it.
TEST(WindowsKeyboardScenario, AfterEveryCloseTheKeyboardIsBackWhereItWas)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QQuickWindow* main = scenario.window();
    ASSERT_NE(main, nullptr);
    scenario.press(Qt::Key_Tab);

    // The keyboard went back to `to` after `close`: it is the focus window
    // and Tab moves its focus.
    const auto keyboardBack = [&](QQuickWindow* to, const char* close) {
        SCOPED_TRACE(close);
        EXPECT_TRUE(scenario.waitUntil([&] { return QGuiApplication::focusWindow() == to; }))
            << "the keyboard is on "
            << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString()
                                               : std::string("no window"));
        QQuickItem* before = to->activeFocusItem();
        typeInto(scenario, to, Qt::Key_Tab);
        EXPECT_NE(to->activeFocusItem(), nullptr) << "Tab gave nothing the focus";
        EXPECT_NE(to->activeFocusItem(), before) << "Tab did not move the focus";
    };
    // A shortcut typed into the main window brings up the window `identifier`.
    const auto byShortcut = [&](const QString& identifier, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        typeInto(scenario, main, key, modifiers);
        QQuickWindow* shown = scenario.window(identifier);
        const bool up =
            shown && scenario.waitUntil([&] { return shown->isVisible() && QGuiApplication::focusWindow() == shown; });
        return up ? shown : nullptr;
    };
    const auto closedBy = [&](QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        scenario.press(key, modifiers, window);
        return scenario.waitUntil([&] { return !window->isVisible(); });
    };

    // The panel, first open of the launch: under its icon; Escape puts it away.
    QQuickWindow* panel = scenario.clickTrayIcon();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return panel->isVisible(); }));
    EXPECT_TRUE(underItsIcon(panel, AppScenario::kTrayIcon)) << "first open";
    ASSERT_TRUE(closedBy(panel, Qt::Key_Escape)) << "Escape left the panel open";
    keyboardBack(main, "Escape on the panel");

    QQuickWindow* settings = byShortcut(QStringLiteral("settings"), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(settings, nullptr) << "Ctrl+, after the panel opened no Settings";
    ASSERT_TRUE(closedBy(settings, Qt::Key_Escape)) << "Escape left Settings open";
    keyboardBack(main, "Escape on Settings");

    QQuickWindow* help = byShortcut(QStringLiteral("help"), Qt::Key_Question, Qt::ControlModifier);
    ASSERT_NE(help, nullptr) << "Ctrl+? after Settings opened no Help";
    ASSERT_TRUE(closedBy(help, Qt::Key_Escape)) << "Escape left Help open";
    keyboardBack(main, "Escape on Help");

    ASSERT_EQ(byShortcut(QStringLiteral("help"), Qt::Key_F1, {}), help) << "F1 after Help opened no Help";
    ASSERT_TRUE(closedBy(help, Qt::Key_W, Qt::ControlModifier)) << "Ctrl+W left Help open";
    keyboardBack(main, "Ctrl+W on Help");

    ASSERT_EQ(byShortcut(QStringLiteral("settings"), Qt::Key_Comma, Qt::ControlModifier), settings);
    ASSERT_TRUE(closedBy(settings, Qt::Key_W, Qt::ControlModifier)) << "Ctrl+W left Settings open";
    keyboardBack(main, "Ctrl+W on Settings");

    ASSERT_TRUE(scenario.click(scenario.menuBarEntry(QStringLiteral("appMenu"))));
    ASSERT_TRUE(scenario.click(scenario.itemWithText(QStringLiteral("About Larkspan"))));
    QQuickWindow* about = scenario.window(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return about->isVisible(); }));
    ASSERT_TRUE(closedBy(about, Qt::Key_Escape)) << "Escape left About open";
    keyboardBack(main, "Escape on About");

    // Later opens of the panel: under the icon again; a second click on the
    // icon puts it away, and so does its button.
    ASSERT_EQ(scenario.clickTrayIcon(), panel);
    ASSERT_TRUE(scenario.waitUntil([&] { return panel->isVisible(); }));
    EXPECT_TRUE(underItsIcon(panel, AppScenario::kTrayIcon)) << "second open";
    scenario.clickTrayIcon();
    ASSERT_TRUE(scenario.waitUntil([&] { return !panel->isVisible(); })) << "a click on the icon left the panel open";
    keyboardBack(main, "a click on the icon");

    ASSERT_EQ(scenario.clickTrayIcon(), panel);
    EXPECT_TRUE(underItsIcon(panel, AppScenario::kTrayIcon)) << "third open";
    ASSERT_TRUE(scenario.click(QStringLiteral("openLarkspan"), panel));
    ASSERT_TRUE(scenario.waitUntil([&] { return !panel->isVisible(); }));
    keyboardBack(main, "Open Larkspan");

    // Opened over Settings, the panel hands the keyboard back to Settings.
    ASSERT_EQ(byShortcut(QStringLiteral("settings"), Qt::Key_Comma, Qt::ControlModifier), settings);
    ASSERT_EQ(scenario.clickTrayIcon(), panel);
    ASSERT_TRUE(closedBy(panel, Qt::Key_Escape));
    keyboardBack(settings, "Escape on the panel over Settings");
    typeInto(scenario, settings, Qt::Key_Escape);
    EXPECT_TRUE(scenario.waitUntil([&] { return !settings->isVisible(); }))
        << "Escape typed into Settings left it open";
    keyboardBack(main, "Escape on Settings after the panel");

    // And Ctrl+Q, typed into the main window right after the panel went, quits.
    const bool ended = scenario.runUntilQuit([&] {
        ASSERT_EQ(scenario.clickTrayIcon(), panel);
        ASSERT_TRUE(closedBy(panel, Qt::Key_Escape));
        ASSERT_TRUE(scenario.waitUntil([&] { return QGuiApplication::focusWindow() == main; }));
        typeInto(scenario, main, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_TRUE(ended) << "Ctrl+Q after the panel left the program running";
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

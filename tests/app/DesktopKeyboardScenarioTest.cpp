// The keyboard after every way a window closes, on a desktop: the program on
// the xcb platform, on an X display with a window manager and a tray
// (tests/support/desktop-session.sh), every key and click typed through the
// X server. There the menu-bar panel is a window the window manager does not
// manage, and the server's keyboard focus never leaves the main window while
// it shows; the offscreen platform has neither, so only here can a close
// leave the keys acting nowhere.
#include "support/AppScenario.h"
#include "support/DesktopInput.h"

#include "app/AppState.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// A key with the modifiers held around it.
struct DesktopKeys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
};

class DesktopKeyboard {
public:
    explicit DesktopKeyboard(AppScenario& scenario) : m_scenario(scenario) {}

    bool ready() { return m_input.ready(); }
    DesktopInput& input() { return m_input; }

    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        EXPECT_TRUE(m_input.type(key, modifiers)) << "the key could not be typed";
        m_scenario.settle(40);
    }

    bool click(const QQuickItem* item)
    {
        if (!item || !AppScenario::isShown(item))
            return false;
        // Frames first, so the item is where it is drawn.
        m_scenario.settle(60);
        const bool sent = m_input.click(AppScenario::globalCentre(item));
        m_scenario.settle(60);
        return sent;
    }

    // The panel, opened by a click on the program's icon in the tray.
    QQuickWindow* openPanel()
    {
        const std::optional<QRect> icon = AppScenario::desktopTrayIcon();
        if (!icon)
            return nullptr;
        m_input.click(icon->center());
        QQuickWindow* panel = nullptr;
        const bool shown = m_scenario.waitUntil([&] {
            panel = m_scenario.window(QStringLiteral("panel"));
            return panel && panel->isVisible() && panel->isExposed();
        });
        m_scenario.settle(150);
        return shown ? panel : nullptr;
    }

    // The keyboard acts in `window` after `how`: Qt takes it for the window
    // with the keyboard, and Tab typed now moves the focus inside it.
    void keysActIn(QQuickWindow* window, const char* how)
    {
        SCOPED_TRACE(how);
        const bool focused = m_scenario.waitUntil([&] { return QGuiApplication::focusWindow() == window; });
        EXPECT_TRUE(focused) << "the keyboard is on "
                             << (QGuiApplication::focusWindow()
                                     ? QGuiApplication::focusWindow()->objectName().toStdString()
                                     : std::string("no window"))
                             << "; the server's focus is on window " << m_input.inputFocus();
        // Whatever a late activation does comes now, before the keys.
        m_scenario.settle(250);
        QQuickItem* before = window->activeFocusItem();
        type(Qt::Key_Tab);
        const bool moved = m_scenario.waitUntil(
            [&] { return window->activeFocusItem() && window->activeFocusItem() != before; }, 3000);
        EXPECT_TRUE(moved) << "Tab did not move the focus";
    }

    // A shortcut typed now brings up the window `identifier` with the keyboard.
    QQuickWindow* byShortcut(const QString& identifier, Qt::Key key, Qt::KeyboardModifiers modifiers, const char* how)
    {
        SCOPED_TRACE(how);
        type(key, modifiers);
        QQuickWindow* shown = nullptr;
        const bool up = m_scenario.waitUntil([&] {
            shown = m_scenario.window(identifier);
            return shown && shown->isVisible() && QGuiApplication::focusWindow() == shown;
        }, 5000);
        EXPECT_TRUE(up) << "the shortcut brought up no " << identifier.toStdString();
        return up ? shown : nullptr;
    }

    bool closedBy(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        type(key, modifiers);
        return m_scenario.waitUntil([&] { return !window->isVisible(); });
    }

    // A window brought up by its shortcut and closed by its keys, after
    // which the keys act in `back` again; the window, or none.
    QQuickWindow* openAndClose(const QString& identifier, DesktopKeys open, DesktopKeys close, QQuickWindow* back, const char* how)
    {
        SCOPED_TRACE(how);
        QQuickWindow* shown = byShortcut(identifier, open.key, open.modifiers, "the shortcut");
        if (!shown)
            return nullptr;
        EXPECT_TRUE(closedBy(shown, close.key, close.modifiers)) << "its keys left it open";
        keysActIn(back, "after it closed");
        return shown;
    }

private:
    AppScenario& m_scenario;
    DesktopInput m_input;
};

TEST(DesktopKeyboardScenario, AfterEveryCloseTheKeysActWithoutAClick)
{
    if (!TestEnvironment::desktopSession())
        GTEST_SKIP() << "runs in a desktop session: ctest -R DesktopKeyboardScenario";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    AppScenario::Options options;
    options.desktopTray = true;
    AppScenario scenario(options);
    DesktopKeyboard keys(scenario);
    ASSERT_TRUE(keys.ready()) << "the X server's test extension does not answer";
    ASSERT_TRUE(TestEnvironment::pollUntil(
        [&] { return keys.input().windowManagerRunning() && keys.input().trayRunning(); }))
        << "no window manager or no tray on the display";
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QQuickWindow* main = scenario.window();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return AppScenario::desktopTrayIcon().has_value(); }))
        << "the icon never docked in the tray";
    keys.keysActIn(main, "the launch");

    // The panel closes four ways; after each the keys act in the main window,
    // and a shortcut brings up Settings or Help, which close by their keys.
    const DesktopKeys ctrlComma{Qt::Key_Comma, Qt::ControlModifier};
    const DesktopKeys escape{Qt::Key_Escape};
    const DesktopKeys ctrlW{Qt::Key_W, Qt::ControlModifier};
    const QString settingsId = QStringLiteral("settings");
    const QString helpId = QStringLiteral("help");
    QQuickWindow* panel = keys.openPanel();
    ASSERT_NE(panel, nullptr) << "a click on the icon opened no panel";
    ASSERT_TRUE(keys.closedBy(panel, Qt::Key_Escape)) << "Escape left the panel open";
    keys.keysActIn(main, "Escape on the panel");
    QQuickWindow* settings = keys.openAndClose(settingsId, ctrlComma, escape, main, "Settings after Escape");
    ASSERT_NE(settings, nullptr);

    ASSERT_EQ(keys.openPanel(), panel);
    const std::optional<QRect> icon = AppScenario::desktopTrayIcon();
    ASSERT_TRUE(icon.has_value());
    keys.input().click(icon->center());
    ASSERT_TRUE(scenario.waitUntil([&] { return !panel->isVisible(); })) << "a second click left the panel open";
    scenario.settle(300);
    EXPECT_FALSE(panel->isVisible()) << "the second click on the icon opened the panel again";
    keys.keysActIn(main, "a second click on the icon");
    QQuickWindow* help =
        keys.openAndClose(helpId, {Qt::Key_Question, Qt::ControlModifier}, escape, main, "Help after the icon");
    ASSERT_NE(help, nullptr);

    ASSERT_EQ(keys.openPanel(), panel);
    ASSERT_TRUE(keys.click(scenario.item(QStringLiteral("openLarkspan"), panel)));
    ASSERT_TRUE(scenario.waitUntil([&] { return !panel->isVisible(); })) << "Open Larkspan left the panel open";
    keys.keysActIn(main, "Open Larkspan");
    ASSERT_EQ(keys.openAndClose(settingsId, ctrlComma, ctrlW, main, "Settings after Open Larkspan"), settings);

    ASSERT_EQ(keys.openPanel(), panel);
    ASSERT_TRUE(keys.click(scenario.item(QStringLiteral("reviewSystemJunk"), panel)));
    ASSERT_TRUE(scenario.waitUntil([&] { return !panel->isVisible(); })) << "Review System Junk left the panel open";
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.app().featureName() == u"clean"; }));
    keys.keysActIn(main, "Review System Junk");
    ASSERT_EQ(keys.openAndClose(helpId, {Qt::Key_F1}, ctrlW, main, "Help after Review System Junk"), help);

    // About, from the application menu, closes on Escape.
    ASSERT_TRUE(keys.click(scenario.menuBarEntry(QStringLiteral("appMenu"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.itemWithText(QStringLiteral("About Larkspan")) != nullptr; }));
    ASSERT_TRUE(keys.click(scenario.itemWithText(QStringLiteral("About Larkspan"))));
    QQuickWindow* about = scenario.window(QStringLiteral("about"));
    ASSERT_TRUE(scenario.waitUntil([&] {
        about = scenario.window(QStringLiteral("about"));
        return about && about->isVisible() && QGuiApplication::focusWindow() == about;
    })) << "About did not come up with the keyboard";
    ASSERT_TRUE(keys.closedBy(about, Qt::Key_Escape)) << "Escape left About open";
    keys.keysActIn(main, "Escape on About");

    // A confirmation sheet inside the main window: Escape cancels it and the
    // keys act on the screen under it.
    ASSERT_TRUE(keys.click(scenario.item(QStringLiteral("sidebarRow.installers"))));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("installerRow:site-export.zip"))) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("moveButton"))->isEnabled(); }));
    ASSERT_TRUE(keys.click(scenario.item(QStringLiteral("moveButton"))));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    keys.type(Qt::Key_Escape);
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("confirmProceed")); }))
        << "Escape left the sheet up";
    keys.keysActIn(main, "Escape on the sheet");
    ASSERT_EQ(keys.openAndClose(settingsId, ctrlComma, escape, main, "Settings after the sheet"), settings);

    // Ctrl+Q, typed right after the panel went, ends the program.
    ASSERT_EQ(keys.openPanel(), panel);
    ASSERT_TRUE(keys.closedBy(panel, Qt::Key_Escape));
    keys.keysActIn(main, "Escape on the panel, at the end");
    const bool ended = scenario.runUntilQuit([&] { keys.input().type(Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_TRUE(ended) << "Ctrl+Q after the panel left the program running";
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

#pragma once

#include "app/ApplicationRoot.h"
#include "app/LaunchOptions.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <ostream>

class QQuickItem;
class QQuickWindow;

// Texts in test failures read as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The program started as its entry point starts it (ApplicationRoot: the
// one AppState, the window director, the real Main.qml) on a fresh demo home
// (tools/demo-home/make-demo-home.sh's, copied from the run's template into
// a temporary folder of its own: support/DemoHome), acted on
// as a user acts: clicks and keys delivered to the windows at the places
// where items are drawn, never calls into the stores. Every screen's
// scenario test uses it the same way:
//
//     AppScenario scenario;
//     ASSERT_TRUE(scenario.start()) << scenario.report();
//     ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.clean")));
//     EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("...")) == ...; }));
//     scenario.savePngs(QStringLiteral("system-junk"));  // renders/scenario-system-junk-{light,dark}.png
//     EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
//
// Items are found by objectName in a window's visual tree (popups and
// delegates included); among several, the first one on screen wins. Waits
// take the shared limit, TestEnvironment::patience(). The tray icon is a
// stand-in the test clicks; the demo's fixture answers (Full Disk Access,
// running apps...) come from `environment`. GUI thread only; one scenario at
// a time.
class AppScenario {
public:
    struct Options {
        // The fixture's simulated answers, such as LARKSPAN_FULL_DISK_ACCESS=0.
        QHash<QString, QString> environment;
        // The demo home with a few hundred System Junk items.
        bool largeHome = false;
        // The demo home without its cleanup engine: the setup screen's launch.
        bool withoutEngine = false;
        LaunchOptions launch;
        // Replaces parts of the system below the application state, for
        // what cannot happen on this host (installing the engine).
        std::function<void(AppState::Dependencies&)> system;
        // The desktop's own tray instead of the stand-in icon (a desktop
        // session has one): the icon is clicked where the tray shows it.
        bool desktopTray = false;
    };

    AppScenario();
    explicit AppScenario(Options options);
    ~AppScenario();
    AppScenario(const AppScenario&) = delete;
    AppScenario& operator=(const AppScenario&) = delete;

    // Makes the demo home, adopts it as the fixture home, assembles the
    // program and opens its main window; then waits until the launch has
    // settled (the engine found or its setup screen up, and the first screen
    // drawn). False, with problems() saying why, when any step fails.
    bool start();
    QString problems() const { return m_problems; }

    QString home() const { return m_home; }
    ApplicationRoot& root() { return *m_root; }
    AppState& app() { return m_root->app(); }
    // A window of the director by its identifier ("main", "help", "panel"...).
    QQuickWindow* window(const QString& identifier = QStringLiteral("main")) const;

    // ---- Finding ----
    QQuickItem* item(const QString& objectName, QQuickWindow* in = nullptr) const;
    // The same, below one item (a card's own check box).
    static QQuickItem* itemIn(QQuickItem* within, const QString& objectName);
    // Every item on screen by this objectName below one item, in drawing order.
    static QList<QQuickItem*> shownItemsIn(QQuickItem* within, const QString& objectName);
    // Any object (actions, models) under the window by objectName.
    QObject* object(const QString& objectName, QQuickWindow* in = nullptr) const;
    QString text(const QString& objectName, QQuickWindow* in = nullptr) const;
    // The outermost item on screen whose `text` is this (a menu's item, a
    // button), found in drawing order.
    QQuickItem* itemWithText(const QString& text, QQuickWindow* in = nullptr) const;
    // The menu bar's entry of the menu with this objectName.
    QQuickItem* menuBarEntry(const QString& menuObjectName, QQuickWindow* in = nullptr) const;
    // On screen: visible with its ancestors, not transparent, with a size,
    // its centre inside its window.
    static bool isShown(const QQuickItem* item);
    bool isShown(const QString& objectName, QQuickWindow* in = nullptr) const;

    // ---- Acting ----
    // A press and release at the item's centre (or `at`, in the item's own
    // coordinates), delivered to its window as the platform would. False
    // when the item is not on screen.
    bool click(const QString& objectName, QQuickWindow* in = nullptr);
    bool click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton, std::optional<QPointF> at = std::nullopt);
    bool rightClick(const QString& objectName, QQuickWindow* in = nullptr);
    bool doubleClick(QQuickItem* item);
    // Moves the pointer onto the item (hover).
    bool hover(QQuickItem* item);
    // Turns the mouse wheel over the item by whole notches (positive: away
    // from the user, which scrolls up).
    bool wheel(QQuickItem* over, int notches);
    // Moves every scrolling area around the item just enough to bring it into
    // the window, as a user scrolls to what they look for; whether it is shown.
    bool scrollIntoView(QQuickItem* item);
    // A key press and release delivered to the window (the main window by
    // default), which is made the focus window first.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, QQuickWindow* in = nullptr);
    // Where the stand-in tray icon lies on the screen.
    static constexpr QRect kTrayIcon{1200, 0, 24, 24};
    // Resizes the window (the main one by default) and waits until it has
    // taken the size and its layouts have settled; whether it took it.
    bool resizeWindow(QSize size, QQuickWindow* in = nullptr);
    // Where the desktop's tray shows the program's icon (desktopTray); none
    // until it is docked.
    static std::optional<QRect> desktopTrayIcon();
    // Where an item's centre lies on the screen.
    static QPoint globalCentre(const QQuickItem* item);
    // Clicks the stand-in tray icon; the menu-bar panel, once shown.
    QQuickWindow* clickTrayIcon();
    // Opens Settings by its shortcut from the main window; the window, once
    // shown (none when it does not show).
    QQuickWindow* openSettings();

    // ---- Waiting ----
    // Whether every screen on show is at rest: none is busy, and no busy
    // panel is up, on its way (it shows a moment after work starts, and its
    // layer is still transparent as it does) or fading out.
    bool screensAtRest() const;
    // Runs the program's event loop until the condition holds; false once
    // the limit (by default the shared TestEnvironment::patience()) has passed.
    bool waitUntil(const std::function<bool()>& condition, int milliseconds = TestEnvironment::patienceMs());
    bool waitForItem(const QString& objectName, QQuickWindow* in = nullptr,
                     int milliseconds = TestEnvironment::patienceMs());
    // Lets bindings, timers and frames run for a moment.
    void settle(int milliseconds = 100);

    // Runs the program's own event loop (ApplicationRoot::exec, which ends
    // with the same drain as SIGTERM) with `action` done inside it; true when
    // the loop ended by itself within the limit.
    bool runUntilQuit(const std::function<void()>& action, int milliseconds = TestEnvironment::patienceMs());
    // How often the application was asked to end its event loop since start.
    int quitRequests() const;

    // ---- Keyboard ----
    // Whether the item shows that it has the keyboard: a focus ring drawn in
    // it whole (a ring some clipping item cuts, to corner marks or along a
    // side, does not count), or a text field's caret in view.
    static bool focusShown(QQuickItem* item);
    // Every focus ring of the window that shows at least in part.
    static QList<QQuickItem*> ringsShown(QQuickWindow* window);
    // Whether a user sees the item once each view around it is scrolled to
    // it: shown with its ancestors, of some size, not folded away, its
    // centre in the window.
    static bool withinReach(const QQuickItem* item);
    // Presses Tab until the item so named has the keyboard's focus; false
    // after a window's worth of presses.
    bool tabTo(const QString& objectName, QQuickWindow* in = nullptr);
    // Tab (Shift+Tab with `backwards`) round the window once from where the
    // focus is: every item it reaches, in order; those that do not show it
    // (focusShown) are named in `unseen`, and with `doubled` each stop where
    // more than one ring shows, with the rings.
    QList<QQuickItem*> tabRound(QStringList& unseen, QQuickWindow* in = nullptr, bool backwards = false,
                                int limit = 80, QStringList* doubled = nullptr);
    // What a user can press on screen or scroll to (buttons, drawn controls
    // that speak as one, items that take a tap or show a pointing hand) that
    // none of the reached items is, holds or lies in: what Tab never gets
    // to. A row of a list that Tab reaches as one stop stands for the list's
    // every row. While a sheet covers the window (modalLayer), only what is
    // on the sheet can be pressed.
    QStringList notReached(const QList<QQuickItem*>& reached, QQuickWindow* in = nullptr) const;
    // The sheet over the whole window that takes every click (a
    // confirmation over its scrim), the topmost where there are several;
    // none while the window shows no such sheet.
    static QQuickItem* modalLayer(QQuickWindow* window);
    // Whether one of the items, or an item holding it, has a name starting so.
    static bool reaches(const QList<QQuickItem*>& reached, const QString& prefix);
    // An item's objectName, or its type where it has none.
    static QString described(const QQuickItem* item);
    // A screen's Tab order as a user meets it: one round with Tab and one
    // with Shift+Tab from where the focus is; each fault one line (stops
    // without a ring, stops where two rings show at once, a stop one round
    // reaches and the other does not, a stop under the sheet that covers the
    // window, what a round never reaches, above or below the fold, a name in
    // `named` that a round does not reach). Controls named in `clickOnly`
    // are kept from the keyboard by design (a confirmation's buttons: the
    // keys only cancel) and are not missed. Empty when all is well.
    QStringList tabFaults(const QStringList& named = {}, QQuickWindow* in = nullptr,
                          const QStringList& clickOnly = {});

    // ---- Layout ----
    // LayoutCheck::faults of the window as drawn now.
    QStringList layoutFaults(QQuickWindow* in = nullptr) const;
    // The same as drawn now and at every place a user can scroll to: each
    // view that scrolls (a page, a list, a pane, and each view inside one,
    // with the outer one scrolled to show it) walked from its start to its
    // end, a screenful a step, or a few points a step where something that
    // does not scroll with it lies over it (a control fixed over a page
    // meets each line that passes under it). A fault found at a place is
    // led by the view and how far it was scrolled, and said once however
    // many places show it. Leaves every view where it was.
    QStringList walkedLayoutFaults(QQuickWindow* in = nullptr);
    // The window at the smallest size it allows and at its present (default)
    // size, each in both appearances: renders each as
    // renders/scenario-<name>-<smallest|default>-<light|dark>.png (as it
    // rests) and gives back every layout fault of the walk through its views
    // (walkedLayoutFaults), each line led by the size and appearance it was
    // seen at; a size the window does not take is a fault of its own. Leaves
    // the window at its size and in the light appearance.
    QStringList checkLayouts(const QString& name, QQuickWindow* in = nullptr);

    // ---- Rendering ----
    // renders/scenario-<name>-<light|dark>.png of the window, in the current
    // appearance; savePngs renders both, then goes back to light.
    bool savePng(const QString& name, QQuickWindow* in = nullptr);
    bool savePngs(const QString& name, QQuickWindow* in = nullptr);

    // Warnings and errors reported while the scenario ran, without the
    // offscreen platform's notes that it cannot raise windows.
    QStringList warnings() const;
    // problems() and warnings(), for a failed expectation's message.
    std::string report() const;

private:
    QQuickWindow* target(QQuickWindow* in) const;
    // Walks one view from its start to its end along each way it scrolls,
    // then the views inside it; `way` says how it was reached.
    void walkScrolling(QQuickWindow* window, QQuickItem* view, const QString& way, QStringList& faults,
                       QSet<QString>& seen);
    // Brings the pointer onto a shown item (its centre, or `at`); where it is.
    std::optional<QPoint> reach(QQuickItem* item, std::optional<QPointF> at);

    Options m_options;
    std::optional<TestEnvironment::ThrowawayFolder> m_folder;
    QString m_home;
    QString m_problems;
    QString m_appearance = QStringLiteral("light");
    std::unique_ptr<WarningLog> m_warnings;
    std::unique_ptr<QObject> m_quitWatch;
    std::function<void(QRect)> m_trayClick;
    std::unique_ptr<ApplicationRoot> m_root;
};

#include "app/WindowDirector.h"

#include "app/AppState.h"
#include "app/FirstFrame.h"
#include "app/HelpRouter.h"
#include "app/VerifyFrameWriter.h"
#include "design/WindowPlacement.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <cstdio>

WindowDirector::WindowDirector(QQmlEngine& engine, AppState& app, QObject* parent)
    : QObject(parent), m_engine(engine), m_app(app)
{
    connect(&m_app, &AppState::settingsWindowRequested, this, &WindowDirector::openSettings);
}

WindowDirector::~WindowDirector()
{
    // Windows going with the director hand the keyboard to no one.
    for (const auto& window : std::as_const(m_windows)) {
        if (window)
            disconnect(window.data(), &QWindow::visibleChanged, this, nullptr);
    }
    for (const auto& window : std::as_const(m_windows))
        delete window.data();
}

QQuickWindow* WindowDirector::window(const QString& identifier) const
{
    return m_windows.value(identifier).data();
}

QQuickWindow* WindowDirector::make(const QString& identifier, const QUrl& url, const QVariantMap& properties)
{
    if (QQuickWindow* made = window(identifier))
        return made;
    QQmlComponent component(&m_engine, url);
    if (!component.isReady()) {
        std::fputs(qPrintable(QStringLiteral("Larkspan: could not make the window %1: %2\n")
                                  .arg(identifier, component.errorString())),
                   stderr);
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    auto* made = qobject_cast<QQuickWindow*>(object);
    if (!made) {
        std::fputs(qPrintable(QStringLiteral("Larkspan: could not make the window %1: %2\n")
                                  .arg(identifier, component.errorString())),
                   stderr);
        delete object;
        return nullptr;
    }
    m_windows.insert(identifier, made);
    return made;
}

void WindowDirector::present(QQuickWindow* window, std::optional<QPoint> at)
{
    if (!window)
        return;
    NativeWindowBackground::paint(window);
    QWindow* had = QGuiApplication::focusWindow();
    if (had && had != window) {
        m_keyboardReturn.insert(window, had);
        if (m_placed.contains(had))
            m_keyboardReturn.insert(had, window);
    }
    // Inside the free area of the screen the user works on; a window shown
    // before comes back where it was.
    if (!window->isVisible()) {
        if (at) {
            window->setPosition(*at);
        } else {
            const QWindow* working = had == window ? nullptr : had;
            WindowPlacement::place(window, working ? working : this->window(QStringLiteral("main")),
                                   m_placed.contains(window));
        }
        if (!m_placed.contains(window)) {
            m_placed.insert(window);
            connect(window, &QObject::destroyed, this, [this, window] {
                m_placed.remove(window);
                m_keyboardReturn.remove(window);
            });
            connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
                if (!visible)
                    handBackKeyboard(window);
            });
        }
    }
    window->show();
    window->raise();
    window->requestActivate();
    // A verification run keeps every window's frame as it comes on screen.
    VerifyFrameWriter::record(m_windows);
}

void WindowDirector::handBackKeyboard(QWindow* closed)
{
    // Only a window that goes with the keyboard hands it on: one put away
    // because the keyboard went elsewhere (a click on another window or
    // program) leaves it there. Nothing hands it back by itself: a hidden
    // panel would keep it, or no window would, and every shortcut and Tab
    // of the window under the user's hands would do nothing until a click.
    if (QGuiApplication::focusWindow() != closed)
        return;
    QWindow* back = m_keyboardReturn.value(closed);
    if (!back || back == closed || !back->isVisible())
        back = window(QStringLiteral("main"));
    if (back && back != closed && back->isVisible())
        back->requestActivate();
}

QQuickWindow* WindowDirector::openMain()
{
    QQuickWindow* main = make(QStringLiteral("main"), QUrl(QStringLiteral("qrc:/Larkspan/App/Main.qml")),
                              {{QStringLiteral("app"), QVariant::fromValue(&m_app)},
                               {QStringLiteral("windows"), QVariant::fromValue<QObject*>(this)}});
    present(main);
    return main;
}

void WindowDirector::openSettings()
{
    const bool made = window(QStringLiteral("settings")) != nullptr;
    QQuickWindow* settings =
        make(QStringLiteral("settings"), QUrl(QStringLiteral("qrc:/Larkspan/Settings/SettingsWindow.qml")),
             {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(&m_app)}});
    if (settings && !made)
        connect(settings, SIGNAL(helpRequested()), this, SLOT(openWelcomeHelp()));
    present(settings);
}

void WindowDirector::openHelp(const QString& topicName)
{
    if (const std::optional<HelpTopic> topic = helpTopicFromString(topicName))
        HelpRouter::shared().setTopic(*topic);
    const bool made = window(QStringLiteral("help")) != nullptr;
    QQuickWindow* help = make(QStringLiteral("help"), QUrl(QStringLiteral("qrc:/Larkspan/Help/HelpWindow.qml")),
                              {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(&m_app)},
                               {QStringLiteral("router"), QVariant::fromValue<QObject*>(&HelpRouter::shared())}});
    // A topic's "Show …" button has already selected its screen; the main
    // window comes forward on it.
    if (help && !made)
        connect(help, SIGNAL(mainWindowRequested()), this, SLOT(raiseMain()));
    present(help);
}

void WindowDirector::openWelcomeHelp()
{
    openHelp(toString(HelpTopic::welcome));
}

void WindowDirector::raiseMain()
{
    openMain();
}

void WindowDirector::openAbout()
{
    present(make(QStringLiteral("about"), QUrl(QStringLiteral("qrc:/Larkspan/Help/AboutWindow.qml")), {}));
}

void WindowDirector::openPanel(QRect iconGeometry)
{
    QQuickWindow* panel = make(QStringLiteral("panel"), QUrl(QStringLiteral("qrc:/Larkspan/App/MenuBarHUD.qml")),
                               {{QStringLiteral("app"), QVariant::fromValue(&m_app)},
                                {QStringLiteral("windows"), QVariant::fromValue<QObject*>(this)}});
    if (!panel)
        return;
    // Hidden, never closed (MenuBarHUD.qml says why).
    if (panel->isVisible()) {
        panel->hide();
        return;
    }
    // Below the icon, on the icon's screen and inside its free area; with no
    // icon place known, near the screen's top-left corner.
    if (QScreen* iconScreen = iconGeometry.isValid() ? QGuiApplication::screenAt(iconGeometry.center()) : nullptr)
        panel->setScreen(iconScreen);
    QScreen* screen = panel->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect icon = iconGeometry.isValid() ? iconGeometry : QRect(area.topLeft() + QPoint(40, 0), QSize(1, 36));
    // The panel's frame sits inside the clear room its shadow takes; only the
    // frame has to lie inside the free area.
    const int shadowMargin = panel->property("shadowMargin").toInt();
    const QSize frame = panel->size().shrunkBy(QMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin));
    const QPoint place = WindowPlacement::below(area, icon, frame, 4) - QPoint(shadowMargin, shadowMargin);
    present(panel, place);
}

std::optional<QString> WindowDirector::askPassword(const QString& reason)
{
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Larkspan/App/AdminPasswordDialog.qml")));
    if (!component.isReady())
        return std::nullopt;
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties({{QStringLiteral("reason"), reason}}));
    auto* window = qobject_cast<QQuickWindow*>(dialog.get());
    if (!window)
        return std::nullopt;
    QEventLoop loop;
    std::optional<QString> answer;
    connect(window, SIGNAL(answered(bool)), &loop, SLOT(quit()));
    connect(window, &QWindow::visibleChanged, &loop, [&loop, window] {
        if (!window->isVisible())
            loop.quit();
    });
    present(window);
    loop.exec();
    if (window->property("accepted").toBool()) {
        answer = window->property("password").toString();
    }
    // The typed text lives only until it is handed to sudo's pipe.
    QMetaObject::invokeMethod(window, "clear");
    return answer;
}

#pragma once

#include <QHash>
#include <QPoint>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class AppState;
class QQmlEngine;
class QQuickWindow;
class QWindow;

// Opens the program's windows, each made once and reused by its identifier:
// "main", "help", "settings", "about" and the menu-bar panel. No command ever
// makes a second one; opening a made window shows and raises it. A window
// that goes while it has the keyboard hands it back to the window it came
// from (else to the main window), so keys act there without a click.
// GUI thread only.
class WindowDirector : public QObject {
    Q_OBJECT

public:
    WindowDirector(QQmlEngine& engine, AppState& app, QObject* parent = nullptr);
    ~WindowDirector() override;

    // Shows and raises the main window and asks for activation (a desktop
    // may refuse focus).
    Q_INVOKABLE QQuickWindow* openMain();
    Q_INVOKABLE void openSettings();
    // Sets the Help router's topic, then opens the window "help".
    Q_INVOKABLE void openHelp(const QString& topicName);
    Q_INVOKABLE void openAbout();
    // The menu-bar panel, under the tray icon's rectangle; a click on the
    // icon while the panel shows puts it away.
    void openPanel(QRect iconGeometry);

    // Asks for the administrator password in a dialog of ours; nothing when
    // cancelled. Blocks in a nested event loop; GUI thread only.
    std::optional<QString> askPassword(const QString& reason);

    QQuickWindow* window(const QString& identifier) const;

public Q_SLOTS:
    // F1 and Ctrl+? from any window: Help on its welcome topic.
    void openWelcomeHelp();
    // Shows and raises the main window, making it when it is closed.
    void raiseMain();

private:
    QQuickWindow* make(const QString& identifier, const QUrl& url, const QVariantMap& properties);
    // Shows, raises and activates the window. One not shown yet is placed
    // inside the free area of the screen, unless its caller chose its place
    // (`at`: the panel under its icon, its drawn frame inside the free area).
    void present(QQuickWindow* window, std::optional<QPoint> at = std::nullopt);
    void handBackKeyboard(QWindow* closed);

    QQmlEngine& m_engine;
    AppState& m_app;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
    // Windows placed on screen before: they come back where they were.
    QSet<const QWindow*> m_placed;
    // Where each window hands the keyboard when it goes: the window that had
    // it when this one was presented, or the one presented from this one
    // (the panel's buttons open the main window, then the panel goes).
    QHash<const QWindow*, QPointer<QWindow>> m_keyboardReturn;
};

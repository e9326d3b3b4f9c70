#pragma once

#include <QHash>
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
// makes a second one; opening a made window shows and raises it.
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
    // The menu-bar panel, next to the tray icon's rectangle.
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
    void present(QQuickWindow* window);

    QQmlEngine& m_engine;
    AppState& m_app;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
    // Windows placed on screen before: they come back where they were.
    QSet<const QWindow*> m_placed;
};

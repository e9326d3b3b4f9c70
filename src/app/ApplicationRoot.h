#pragma once

#include "app/AppState.h"
#include "app/LaunchOptions.h"
#include "app/MenuBarExtra.h"
#include "app/ShellSettings.h"
#include "app/WindowDirector.h"
#include "design/ConfirmPrompt.h"
#include "system/quicklook/QuickLookPresenter.h"

#include <QObject>
#include <QQmlApplicationEngine>
#include <QStringList>

#include <memory>

class QQuickWindow;

// The program as the entry point assembles it: the QML engine with its
// confirmation and preview presenters, the one AppState, the window director
// and the menu-bar extra, and the one way out. Scenario tests start this same
// assembly on a fixture home and act on its windows.
//
// Every way out (the application menu's Quit, Ctrl+Q, the menu-bar panel's
// Quit, a closed last window while no tray icon is left to reopen it, and
// SIGTERM or SIGINT) ends the event loop; exec() then stops the child waits
// still running, so nothing outlives the loop.
//
// GUI thread only; one at a time, after the application object exists.
class ApplicationRoot : public QObject {
    Q_OBJECT

public:
    // What a launch replaces: tests give a tray of their own and may change
    // the state's system.
    struct Parts {
        AppState::Dependencies dependencies = AppState::Dependencies::live();
        MenuBarExtra::Tray tray = MenuBarExtra::Tray::system();
    };

    // Before anything reads a setting or a path: a fixture home named by the
    // arguments or environment replaces the real home everywhere, and a run
    // on one keeps its window frames and shell settings inside it.
    static void adoptProcess(const QStringList& arguments, const QHash<QString, QString>& environment);

    explicit ApplicationRoot(LaunchOptions options, QObject* parent = nullptr);
    ApplicationRoot(LaunchOptions options, Parts parts, QObject* parent = nullptr);
    ~ApplicationRoot() override;

    // Opens the main window; nullptr when it could not be made.
    QQuickWindow* start();

    // Runs the event loop until a way out ends it, then stops every child
    // wait still running (the process-wait pool closes). The exit status.
    int exec();

    // Ends the event loop: what every way out does.
    static void quit();

    QQmlEngine& engine() { return m_engine; }
    AppState& app() { return *m_app; }
    WindowDirector& windows() { return *m_windows; }
    MenuBarExtra& extra() { return *m_extra; }
    ShellSettings& settings() { return m_settings; }
    QmlConfirmPresenter& confirmations() { return *m_confirmations; }

private:
    // With a tray icon to come back through, closing every window keeps the
    // program running; without one, it ends the program.
    void followTray();

    ShellSettings m_settings;
    QQmlApplicationEngine m_engine;
    std::unique_ptr<QmlConfirmPresenter> m_confirmations;
    std::unique_ptr<QuickLookPresenter> m_quickLook;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<WindowDirector> m_windows;
    std::unique_ptr<MenuBarExtra> m_extra;
};

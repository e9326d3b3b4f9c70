#pragma once

#include "app/shell/HelpTopic.h"
#include "app/shell/SettingsTab.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class AppState;
class HelpRouter;
class QQmlEngine;
class WindowPresenter;

// The entry points of the Help, Settings and About windows: each is one
// window, made with the application's engine when first asked for and
// brought forward after that. The Help menu's items (and F1, Ctrl+?) set the
// router's topic and open Help; the menus bind to `helpMenu`.
// GUI thread only. The engine, the state and the router must outlive it.
class HelpCommands : public QObject {
    Q_OBJECT
    // [{title, shortcut, topic, separator}] in menu order.
    Q_PROPERTY(QVariantList helpMenu READ helpMenu CONSTANT)
    Q_PROPERTY(QStringList helpShortcuts READ helpShortcuts CONSTANT)

public:
    HelpCommands(QQmlEngine& engine, AppState& app, HelpRouter& router, QObject* parent = nullptr);
    ~HelpCommands() override;

    // Help on a topic: sets the router's topic, then shows or raises the
    // one Help window.
    void openHelp(HelpTopic topic);
    // A topic by its case name; any other text opens Help where it is.
    Q_INVOKABLE void openHelpTopic(const QString& topicName);
    // Settings on its current tab, or on the given one.
    Q_INVOKABLE void presentSettings();
    void presentSettings(SettingsTab tab);
    Q_INVOKABLE void presentAbout();

    QVariantList helpMenu() const;
    QStringList helpShortcuts() const;

    // The windows, once made (tests).
    WindowPresenter& helpWindow() const { return *m_help; }
    WindowPresenter& settingsWindow() const { return *m_settings; }
    WindowPresenter& aboutWindow() const { return *m_about; }

Q_SIGNALS:
    // The Settings window's menu-bar switch changed the stored setting; the
    // menu-bar extra follows it at once.
    void showMenuBarHUDChanged(bool shown);

public Q_SLOTS:
    // Brings the main window (objectName "mainWindow") forward.
    void raiseMainWindow();

private:
    AppState& m_app;
    HelpRouter& m_router;
    WindowPresenter* m_help;
    WindowPresenter* m_settings;
    WindowPresenter* m_about;
};

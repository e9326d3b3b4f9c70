#pragma once

#include <QObject>

#include <functional>

// How the drive-health views reach the application's Settings window: the
// application state installs its opener (which raises the window on its
// current tab) and removes it when it goes; tests install their own. With
// none installed, asking does nothing. GUI thread.
namespace HealthNavigation {

void setSettingsOpener(const QObject* owner, std::function<void()> opener);
// Removes the opener only when `owner` installed the current one.
void clearSettingsOpener(const QObject* owner);
void openSettings();

} // namespace HealthNavigation

#pragma once

#include "app/shell/SettingsTab.h"

#include <QString>

// The Settings window's own texts.
namespace SettingsCopy {

QString windowTitle(); // "Settings"

QString tabTitle(SettingsTab tab);  // "General", "Cleanup Engine", "Permissions", "Storage Alerts"
QString tabSymbol(SettingsTab tab); // "gearshape", "terminal", "lock.shield", "bell"

// General.
QString generalIntro();
QString showInMenuBar();
QString statusRefresh();
QString sliderMinimum(); // "1s"
QString sliderMaximum(); // "10s"

// Cleanup Engine.
QString engineIntro();
QString versionLabel();
QString installedPill();
QString locationLabel();
QString hiddenByDefault();
QString showPath();
QString hidePath();
QString choose();
QString useDetected();
QString diskVerificationNote();
QString engineUntouchedNote();
// Why a chosen item cannot be the engine.
QString refusedMissing();
QString refusedFolder();
QString refusedNotExecutable();

// Permissions.
QString permissionsIntro();
QString fullDiskAccessLabel();
QString fullDiskAccessNeed();
// Where each access is granted: the system's privacy settings where they
// open from here (`settingsOpen`, SystemSettings::available), else what this
// system does instead (it has none: the account's own access is what counts).
QString fullDiskAccessWhere(bool settingsOpen);
QString downloadsDesktopLabel();
QString downloadsDesktopNote(bool settingsOpen);
QString openPrivacySettings();
QString openFilesAndFolders();
QString recheck();
QString showSetupAgain();

} // namespace SettingsCopy

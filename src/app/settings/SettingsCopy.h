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
QString fullDiskAccessWhere();
QString downloadsDesktopLabel();
QString downloadsDesktopNote();
QString openPrivacySettings();
QString openFilesAndFolders();
QString recheck();
QString showSetupAgain();

} // namespace SettingsCopy

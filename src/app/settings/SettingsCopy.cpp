/*
 * Supplies the wording of the Settings window and the symbol names of its tabs. The functions hold
 * no state: each builds its QString from literals, and a few choose between literals by tab or by
 * a flag. SettingsModel gathers most of them into the map behind its `text` property and pairs
 * titles with symbols in its tab list, while SettingsRules picks among the refusal lines. A new
 * entry therefore reaches the window through that map once it is added there too.
 */
#include "app/settings/SettingsCopy.h"

namespace SettingsCopy {

QString windowTitle() { return QStringLiteral("Settings"); }

// A value outside the listed tabs falls past the switch and gives an empty title. Without a
// default case, a compiler that warns about unhandled enumerators can point here when a tab is
// added.
QString tabTitle(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("General");
    case SettingsTab::cleanupEngine: return QStringLiteral("Cleanup Engine");
    case SettingsTab::permissions: return QStringLiteral("Permissions");
    case SettingsTab::storageAlerts: return QStringLiteral("Storage Alerts");
    }
    return {};
}

// Needs the same cases as tabTitle, because SettingsModel::tabs calls both for each tab; a tab
// handled in just one of them would get an empty title or an empty symbol.
QString tabSymbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gearshape");
    case SettingsTab::cleanupEngine: return QStringLiteral("terminal");
    case SettingsTab::permissions: return QStringLiteral("lock.shield");
    case SettingsTab::storageAlerts: return QStringLiteral("bell");
    }
    return {};
}

QString generalIntro() { return QStringLiteral("How Larkspan opens and where it appears."); }
QString showInMenuBar() { return QStringLiteral("Show Larkspan in the menu bar"); }
QString statusRefresh() { return QStringLiteral("Status refresh"); }
// The slider's end labels are plain literals, not derived from the limits SettingsRules clamps to,
// so a change of range has to be made here as well.
QString sliderMinimum() { return QStringLiteral("1s"); }
QString sliderMaximum() { return QStringLiteral("10s"); }

QString engineIntro()
{
    return QStringLiteral("Larkspan uses the cleanup engine to measure files and move them to the Trash.");
}
QString versionLabel() { return QStringLiteral("Version"); }
QString installedPill() { return QStringLiteral("Installed"); }
QString locationLabel() { return QStringLiteral("Location"); }
QString hiddenByDefault() { return QStringLiteral("Hidden by default."); }
// Show Path and Hide Path are left out of the constant text map, since the button's label changes
// while the window is open; SettingsModel::pathButton picks one.
QString showPath() { return QStringLiteral("Show Path"); }
QString hidePath() { return QStringLiteral("Hide Path"); }
QString choose() { return QStringLiteral("Choose…"); }
QString useDetected() { return QStringLiteral("Use Detected"); }
QString diskVerificationNote()
{
    return QStringLiteral("Disk verification stays off. diskutil verifyVolume cannot be interrupted and can freeze "
                          "the Mac.");
}
QString engineUntouchedNote()
{
    return QStringLiteral("Larkspan does not modify the installed cleanup engine. Destructive work is written to its "
                          "operations log.");
}
QString refusedMissing() { return QStringLiteral("That file no longer exists. Choose the cleanup engine’s program file."); }
QString refusedFolder() { return QStringLiteral("That is a folder. Choose the cleanup engine’s program file."); }
// Also covers an existing item that is neither a folder nor a regular file, such as a socket,
// whatever its execute bits say.
QString refusedNotExecutable()
{
    return QStringLiteral("That file is not a program that can run. Choose the cleanup engine’s program file.");
}

QString permissionsIntro()
{
    return QStringLiteral("Larkspan asks only for what it needs. Nothing is removed until you confirm.");
}
QString fullDiskAccessLabel() { return QStringLiteral("Full Disk Access"); }
QString fullDiskAccessNeed()
{
    return QStringLiteral("Needed to measure caches, logs and app leftovers in protected folders. Without it, results "
                          "are limited.");
}
// SettingsModel passes SystemSettings::available() as the flag, so the text names a settings pane
// just where one can be opened.
QString fullDiskAccessWhere(bool settingsOpen)
{
    if (settingsOpen)
        return QStringLiteral("You grant it in System Settings › Privacy & Security › Full Disk Access, and you can "
                              "switch it off there at any time.");
    return QStringLiteral("This system has no privacy settings to grant it in: Larkspan reads what your account may "
                          "read, and Recheck looks again.");
}
QString downloadsDesktopLabel() { return QStringLiteral("Downloads & Desktop"); }
QString downloadsDesktopNote(bool settingsOpen)
{
    if (settingsOpen)
        return QStringLiteral("Downloads & Desktop access is granted the first time Larkspan reads either folder, via "
                              "the system's own prompt.");
    return QStringLiteral("Downloads & Desktop are read as your account may read them: this system shows no prompt "
                          "for them.");
}
QString openPrivacySettings() { return QStringLiteral("Open Privacy Settings…"); }
QString openFilesAndFolders() { return QStringLiteral("Open Files & Folders…"); }
QString recheck() { return QStringLiteral("Recheck"); }
QString showSetupAgain() { return QStringLiteral("Show setup again"); }

} // namespace SettingsCopy

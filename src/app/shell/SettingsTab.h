#pragma once

#include <QString>

#include <array>
#include <optional>

// The tabs of the Settings window, in order. Set before the window opens so it
// opens on that tab; the labels belong to the window.
enum class SettingsTab {
    general,
    cleanupEngine,
    permissions,
    storageAlerts,
};

inline constexpr std::array<SettingsTab, 4> kAllSettingsTabs = {
    SettingsTab::general,
    SettingsTab::cleanupEngine,
    SettingsTab::permissions,
    SettingsTab::storageAlerts,
};

QString toString(SettingsTab tab);
std::optional<SettingsTab> settingsTabFromString(const QString& text);

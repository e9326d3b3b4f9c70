/*
 * Converts settings tabs to and from their names through one array indexed by the enum's value, so
 * both must keep the same order.
 */
#include "app/shell/SettingsTab.h"

namespace {

constexpr std::array<const char*, 4> kTabNames = {"general", "cleanupEngine", "permissions", "storageAlerts"};

} // namespace

QString toString(SettingsTab tab)
{
    return QString::fromLatin1(kTabNames[std::size_t(tab)]);
}

std::optional<SettingsTab> settingsTabFromString(const QString& text)
{
    for (SettingsTab tab : kAllSettingsTabs) {
        if (text == QLatin1String(kTabNames[std::size_t(tab)]))
            return tab;
    }
    return std::nullopt;
}

/*
 * Keeps one cached boolean in step with its stored preference. Changes arrive through the setter
 * or the process-wide announcement, and both paths compare with the cached value first, so an
 * unchanged value raises no signal.
 */
#include "app/ShellSettings.h"

#include "platform/PreferenceChanges.h"
#include "platform/Preferences.h"

namespace {

const QString kKey = QStringLiteral("showMenuBarHUD");

} // namespace

ShellSettings::ShellSettings(QObject* parent)
    : QObject(parent), m_showMenuBarHUD(Preferences().boolValue(kKey, true))
{
    // The Settings window writes the key itself: the menu-bar extra follows
    // any write at once.
    connect(&PreferenceChanges::instance(), &PreferenceChanges::changed, this, [this](const QString& key) {
        if (key != kKey)
            return;
        const bool shown = Preferences().boolValue(kKey, true);
        if (shown == m_showMenuBarHUD)
            return;
        m_showMenuBarHUD = shown;
        Q_EMIT showMenuBarHUDChanged();
    });
}

void ShellSettings::setShowMenuBarHUD(bool shown)
{
    if (shown == m_showMenuBarHUD)
        return;
    // The member changes before the write, so an announcement of that write finds equal values in
    // the handler above and stops there.
    m_showMenuBarHUD = shown;
    Preferences preferences;
    preferences.setBool(kKey, shown);
    preferences.sync();
    Q_EMIT showMenuBarHUDChanged();
}

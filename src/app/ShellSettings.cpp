#include "app/ShellSettings.h"

#include "platform/Preferences.h"

namespace {

const QString kKey = QStringLiteral("showMenuBarHUD");

} // namespace

ShellSettings::ShellSettings(QObject* parent)
    : QObject(parent), m_showMenuBarHUD(Preferences().boolValue(kKey, true))
{
}

void ShellSettings::setShowMenuBarHUD(bool shown)
{
    if (shown == m_showMenuBarHUD)
        return;
    m_showMenuBarHUD = shown;
    Preferences preferences;
    preferences.setBool(kKey, shown);
    preferences.sync();
    Q_EMIT showMenuBarHUDChanged();
}

#include "uninstall/UninstallStore.h"

UninstallStore::UninstallStore(bool administratorOwned, QObject* parent)
    : QObject(parent), m_administratorOwned(administratorOwned)
{
}

void UninstallStore::setApps(QList<ZiveApp> apps)
{
    m_apps = std::move(apps);
    Q_EMIT appsChanged();
}

void UninstallStore::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

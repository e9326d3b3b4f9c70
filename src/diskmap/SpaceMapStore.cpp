#include "diskmap/SpaceMapStore.h"

#include "platform/HostLayout.h"
#include "system/runtime/LarkspanRuntime.h"

SpaceMapStore::SpaceMapStore(QString scanRoot, QString home, QObject* parent)
    : QObject(parent), m_scanRoot(std::move(scanRoot)), m_home(std::move(home))
{
}

std::unique_ptr<SpaceMapStore> SpaceMapStore::forLaunch()
{
    // A fixture home is mapped on its own; otherwise the data volume.
    const QString home = LarkspanRuntime::homeURL();
    const QString root = LarkspanRuntime::fixtureHome() ? home : HostLayout::current().dataVolume;
    return std::make_unique<SpaceMapStore>(root, home);
}

#include "maintenance/InstallerStore.h"

InstallerStore::InstallerStore(QObject* parent) : QObject(parent) {}

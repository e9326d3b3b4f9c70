#include "maintenance/PurgeStore.h"

PurgeStore::PurgeStore(QObject* parent) : QObject(parent) {}

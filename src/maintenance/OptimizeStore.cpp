#include "maintenance/OptimizeStore.h"

OptimizeStore::OptimizeStore(QObject* parent) : QObject(parent) {}

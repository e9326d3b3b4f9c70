#pragma once

#include "health/StorageHealthStore.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The store as a QML type, so views can declare `property StorageHealthStore store`.
// QML never creates one: the application state owns the only store.
struct StorageHealthStoreForeign {
    Q_GADGET
    QML_FOREIGN(StorageHealthStore)
    QML_NAMED_ELEMENT(StorageHealthStore)
    QML_UNCREATABLE("The application state owns the storage-health store.")
};

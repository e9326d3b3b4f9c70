/*
 * Keeps the glance rows in step with a store by rebuilding them at each snapshot signal, and opens
 * Drive Health through the app object or else the store's route.
 */
#include "health/StorageGlanceModel.h"

#include "health/DriveHealthViewCopy.h"
#include "health/StorageHealthStore.h"

StorageGlanceModel::StorageGlanceModel(QObject* parent) : QObject(parent) {}

StorageHealthStore* StorageGlanceModel::store() const
{
    return m_store;
}

void StorageGlanceModel::setStore(StorageHealthStore* store)
{
    if (store == m_store)
        return;
    disconnect(m_connection);
    m_store = store;
    if (store)
        m_connection = connect(store, &StorageHealthStore::snapshotChanged, this, &StorageGlanceModel::rebuild);
    Q_EMIT storeChanged();
    rebuild();
}

void StorageGlanceModel::setApp(QObject* app)
{
    if (app == m_app)
        return;
    m_app = app;
    Q_EMIT appChanged();
}

void StorageGlanceModel::rebuild()
{
    m_rows = m_store ? DriveHealthViewCopy::glanceRows(m_store->snapshot().volumes) : QVariantList();
    Q_EMIT changed();
}

void StorageGlanceModel::openDriveHealth()
{
    // invokeMethod returns false when the object has no matching goTo, so such an app also falls
    // through to the store's route.
    if (m_app && QMetaObject::invokeMethod(m_app, "goTo", Q_ARG(QString, toString(Feature::driveHealth))))
        return;
    if (m_store && m_store->onRoute)
        m_store->onRoute(StorageHealthRoute{Feature::driveHealth});
}

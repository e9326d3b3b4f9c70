#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "health/StorageHealthStore.h"

// The Storage Alerts settings pane's model over the storage-health store:
// the switches and volume sections as the store last published them, and
// the edits the controls send. Every edit goes to the store's update, which
// saves the settings and checks again; the pane shows what it publishes.
class StorageAlertsPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StorageHealthStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool alertsOn READ alertsOn NOTIFY changed)
    Q_PROPERTY(bool showsPermissionRow READ showsPermissionRow NOTIFY changed)
    Q_PROPERTY(bool smartFailing READ smartFailing NOTIFY changed)
    Q_PROPERTY(bool batteryService READ batteryService NOTIFY changed)
    Q_PROPERTY(bool batteryBelowEighty READ batteryBelowEighty NOTIFY changed)
    Q_PROPERTY(bool hasVolumes READ hasVolumes NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // Why alerts cannot arrive, for the permission row.
    Q_PROPERTY(QString permissionText READ permissionText CONSTANT)
    // "Open Notification Settings" only where the pane can open.
    Q_PROPERTY(bool opensSystemSettings READ opensSystemSettings CONSTANT)

public:
    explicit StorageAlertsPaneModel(QObject* parent = nullptr);

    StorageHealthStore* store() const;
    void setStore(StorageHealthStore* store);

    bool alertsOn() const;
    bool showsPermissionRow() const;
    bool smartFailing() const;
    bool batteryService() const;
    bool batteryBelowEighty() const;
    bool hasVolumes() const { return !m_sections.isEmpty(); }
    QVariantList sections() const { return m_sections; }
    static QString permissionText();
    static bool opensSystemSettings();

    Q_INVOKABLE void setAlertsOn(bool on);
    // "smartFailing", "batteryService", "batteryBelowEighty".
    Q_INVOKABLE void setFlag(const QString& name, bool on);
    Q_INVOKABLE void setWatched(const QString& volumeId, bool watched);
    // One press of − (direction −1) or + (+1) on a volume's number
    // ("lowGigabytes", "lowPercent", "criticalGigabytes", "criticalPercent").
    Q_INVOKABLE void step(const QString& volumeId, const QString& number, int direction);
    Q_INVOKABLE void openNotificationSettings();

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    void rebuild();

    QPointer<StorageHealthStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    QVariantList m_sections;
};

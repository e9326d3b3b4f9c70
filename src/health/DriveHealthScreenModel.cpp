/*
 * Turns the store's latest snapshot into fields that QML reads, and passes the screen's actions
 * back to the store. A store signal runs rebuild(), which refills the fields and then emits
 * changed(). The actions leave those fields alone; their effect shows once the store publishes
 * again. Without a store, rebuild() works from a default snapshot and the actions bound for the
 * store do nothing.
 */
#include "health/DriveHealthScreenModel.h"

#include "health/DriveHealthViewCopy.h"
#include "health/HealthNavigation.h"
#include "health/StorageHealthStore.h"
#include "platform/SignalRelay.h"
#include "platform/SystemSettings.h"

DriveHealthScreenModel::DriveHealthScreenModel(QObject* parent) : QObject(parent)
{
    rebuild();
}

StorageHealthStore* DriveHealthScreenModel::store() const
{
    return m_store;
}

void DriveHealthScreenModel::setStore(StorageHealthStore* store)
{
    if (store == m_store)
        return;
    m_store = store;
    // Another store may announce the same drive and episode, and that one needs its own
    // acknowledgement.
    m_acknowledged.reset();
    relaySignals(m_connections, store, {&StorageHealthStore::snapshotChanged, &StorageHealthStore::settingsChanged},
                 this, &DriveHealthScreenModel::rebuild);
    Q_EMIT storeChanged();
    rebuild();
}

void DriveHealthScreenModel::rebuild()
{
    const DriveHealthSnapshot empty;
    // The QPointer also reads null once the store is destroyed. `empty` is a named local so that
    // the reference stays valid to the end of the rebuild.
    const DriveHealthSnapshot& snapshot = m_store ? m_store->snapshot() : empty;

    m_lowBanner = DriveHealthViewCopy::lowBanner(snapshot.volumes);
    m_announcement = snapshot.announcement;
    m_failingCards.clear();
    for (qsizetype i = 0; i < snapshot.failing.size(); ++i)
        m_failingCards.append(DriveHealthViewCopy::failingCard(snapshot.failing[i], i));
    m_wells.clear();
    for (qsizetype i = 0; i < snapshot.volumes.size(); ++i)
        m_wells.append(DriveHealthViewCopy::volumeWell(snapshot.volumes[i], i));
    m_drivesCard = DriveHealthViewCopy::drivesCard(snapshot.drives, m_now());
    m_batteryCard = snapshot.battery ? DriveHealthViewCopy::batteryCard(*snapshot.battery) : QVariantMap();
    m_showsAlertsOff = m_store && !m_store->settings().notificationsOn;
    // Comes after the last field is set, so that bindings never read a mix of old and new values.
    Q_EMIT changed();
}

void DriveHealthScreenModel::checkNow()
{
    if (m_store)
        m_store->check(CheckReason::userRequested);
}

void DriveHealthScreenModel::watch(const QString& volumeId)
{
    if (m_store)
        m_store->watch(VolumeID{volumeId});
}

bool DriveHealthScreenModel::offersBackUp()
{
    return SystemSettings::available();
}

void DriveHealthScreenModel::backUpNow()
{
    if (m_store)
        m_store->handle(AlertAction{AlertAction::BackUpNow{}});
}

void DriveHealthScreenModel::learnMore()
{
    if (m_store)
        m_store->handle(AlertAction{AlertAction::LearnMore{}});
}

// Expects the raw id that failingCard() puts under "drive", not the index-prefixed "key".
void DriveHealthScreenModel::snooze(const QString& driveId)
{
    if (m_store)
        m_store->handle(AlertAction{AlertAction::Snooze{SnoozeScope::drive(DriveID{driveId})}});
}

void DriveHealthScreenModel::turnOnAlerts()
{
    HealthNavigation::openSettings();
}

void DriveHealthScreenModel::announcementShown()
{
    if (!m_store || !m_announcement)
        return;
    const std::pair<DriveID, QDateTime> episode{m_announcement->drive, m_announcement->episode};
    if (m_acknowledged == episode)
        return;
    // Set before the call is queued, so a repeat call in the meantime queues nothing.
    m_acknowledged = episode;
    // Later, not inside the binding that showed the line: acknowledging
    // republishes the snapshot, which rebuilds this model.
    QMetaObject::invokeMethod(
        this,
        [this, announcement = *m_announcement] {
            // Works on a copy, as a rebuild may have replaced m_announcement by now; the store may
            // be gone too.
            if (m_acknowledge)
                m_acknowledge(announcement);
            else if (m_store)
                m_store->acknowledge(announcement);
        },
        Qt::QueuedConnection);
}

/*
 * Shows a store's alert settings to the pane and sends the pane's edits back to that store. The
 * store's signals lead to rebuild, which works out the volume sections afresh and emits changed.
 * The switches are not cached: their getters read the store's settings at each call, so changed is
 * also the cue to read them again. Edits are small functions handed to the store's update, and no
 * edit alters a member here, so a control's new value comes back through the store's signals.
 * Without a store the getters fall back to fixed answers and edits do nothing.
 */
#include "health/StorageAlertsPaneModel.h"

#include "health/StorageAlertsPaneCopy.h"
#include "health/StorageHealthStore.h"
#include "platform/DesktopNotifications.h"
#include "platform/SignalRelay.h"
#include "platform/SystemSettings.h"

using StorageAlertsPaneCopy::RuleNumber;

StorageAlertsPaneModel::StorageAlertsPaneModel(QObject* parent) : QObject(parent) {}

StorageHealthStore* StorageAlertsPaneModel::store() const
{
    // The store is not owned. The QPointer turns null by itself when the store is destroyed, which
    // is why the other methods test m_store before they use it.
    return m_store;
}

void StorageAlertsPaneModel::setStore(StorageHealthStore* store)
{
    if (store == m_store)
        return;
    m_store = store;
    // Settings and permission are relayed as well as the snapshot, because the switches and the
    // permission row share the changed signal with the sections.
    relaySignals(m_connections, store,
                 {&StorageHealthStore::snapshotChanged, &StorageHealthStore::settingsChanged,
                  &StorageHealthStore::permissionChanged},
                 this, &StorageAlertsPaneModel::rebuild);
    Q_EMIT storeChanged();
    rebuild();
}

void StorageAlertsPaneModel::rebuild()
{
    m_sections = m_store ? StorageAlertsPaneCopy::volumeSections(m_store->snapshot().volumes, m_store->settings())
                         : QVariantList();
    // Emitted even when the sections come out the same, since a switch may have changed without
    // them.
    Q_EMIT changed();
}

bool StorageAlertsPaneModel::alertsOn() const
{
    return m_store && m_store->settings().notificationsOn;
}

bool StorageAlertsPaneModel::showsPermissionRow() const
{
    return m_store && StorageAlertsPaneCopy::showsPermissionRow(m_store->permission());
}

bool StorageAlertsPaneModel::smartFailing() const
{
    // Without a store, a fresh AlertSettings supplies the default, so it is written in one place
    // and not repeated here.
    return m_store ? m_store->settings().smartFailing : AlertSettings{}.smartFailing;
}

bool StorageAlertsPaneModel::batteryService() const
{
    return m_store ? m_store->settings().batteryService : AlertSettings{}.batteryService;
}

bool StorageAlertsPaneModel::batteryBelowEighty() const
{
    return m_store ? m_store->settings().batteryBelowEighty : AlertSettings{}.batteryBelowEighty;
}

void StorageAlertsPaneModel::setAlertsOn(bool on)
{
    if (m_store)
        m_store->update([on](AlertSettings& settings) { settings.notificationsOn = on; });
}

void StorageAlertsPaneModel::setFlag(const QString& name, bool on)
{
    // A pointer to member lets one update serve three flags. An unknown name leaves it null, and
    // the call then does nothing.
    bool AlertSettings::*flag = nullptr;
    if (name == QLatin1String("smartFailing"))
        flag = &AlertSettings::smartFailing;
    else if (name == QLatin1String("batteryService"))
        flag = &AlertSettings::batteryService;
    else if (name == QLatin1String("batteryBelowEighty"))
        flag = &AlertSettings::batteryBelowEighty;
    if (m_store && flag)
        m_store->update([flag, on](AlertSettings& settings) { settings.*flag = on; });
}

void StorageAlertsPaneModel::setWatched(const QString& volumeId, bool watched)
{
    if (m_store)
        m_store->update([volume = VolumeID{volumeId}, watched](AlertSettings& settings) {
            StorageAlertsPaneCopy::editWatched(settings, volume, watched);
        });
}

void StorageAlertsPaneModel::step(const QString& volumeId, const QString& numberName, int direction)
{
    const std::optional<RuleNumber> number = StorageAlertsPaneCopy::ruleNumberFromString(numberName);
    if (!m_store || !number)
        return;
    const VolumeID volume{volumeId};
    const QList<VolumeRow>& rows = m_store->snapshot().volumes;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const VolumeRow& r) { return r.id == volume; });
    // The volume may have left the snapshot since the button was drawn; the press is then dropped.
    if (row == rows.end())
        return;
    // The number as the pane shows it, and whether the volume was watched
    // when the pane drew it; the rule itself is read again inside the edit.
    const bool watchedAsShown = row->thresholds.has_value();
    const double shown = StorageAlertsPaneCopy::numberOf(StorageAlertsPaneCopy::currentRule(*row, m_store->settings()),
                                                         *number);
    const double value = StorageAlertsPaneCopy::stepped(*number, shown, direction);
    // Plain values are captured, not the row, which points into the snapshot and must not be
    // relied on once the store starts updating.
    m_store->update([volume, watchedAsShown, number = *number, value](AlertSettings& settings) {
        StorageAlertsPaneCopy::editNumber(settings, volume, watchedAsShown, number, value);
    });
}

QString StorageAlertsPaneModel::permissionText()
{
    return StorageAlertsPaneCopy::permissionText(DesktopNotifications::refusableInSettings());
}

bool StorageAlertsPaneModel::opensSystemSettings()
{
    return SystemSettings::available();
}

void StorageAlertsPaneModel::openNotificationSettings()
{
    if (m_store && m_store->probes().openURL && StorageHealthLinks::notificationSettings().isValid())
        m_store->probes().openURL(StorageHealthLinks::notificationSettings());
}

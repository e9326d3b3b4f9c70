#pragma once

#include "health/DriveHealthModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "health/StorageHealthStore.h"

// The Drive Health screen's model over the storage-health store: the banner,
// the announcement, the failing drives, the wells, the drives and battery
// cards and whether alerts are off, worked out again whenever the store
// publishes; and the screen's actions, each handed to the store. It also
// remembers which failing-drive announcement it has acknowledged, so each
// episode is acknowledged once.
class DriveHealthScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StorageHealthStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString lowBanner READ lowBanner NOTIFY changed)
    Q_PROPERTY(bool hasLowBanner READ hasLowBanner NOTIFY changed)
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
    Q_PROPERTY(bool hasAnnouncement READ hasAnnouncement NOTIFY changed)
    Q_PROPERTY(QVariantList failingCards READ failingCards NOTIFY changed)
    Q_PROPERTY(QVariantList wells READ wells NOTIFY changed)
    Q_PROPERTY(bool hasVolumes READ hasVolumes NOTIFY changed)
    Q_PROPERTY(QVariantMap drivesCard READ drivesCard NOTIFY changed)
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY changed)
    Q_PROPERTY(QVariantMap batteryCard READ batteryCard NOTIFY changed)
    Q_PROPERTY(bool showsAlertsOff READ showsAlertsOff NOTIFY changed)
    // "Back Up Now" opens the backup settings, so only where they can open.
    Q_PROPERTY(bool offersBackUp READ offersBackUp CONSTANT)

public:
    explicit DriveHealthScreenModel(QObject* parent = nullptr);

    StorageHealthStore* store() const;
    void setStore(StorageHealthStore* store);

    QString lowBanner() const { return m_lowBanner.value_or(QString()); }
    bool hasLowBanner() const { return m_lowBanner.has_value(); }
    QString announcement() const { return m_announcement ? m_announcement->text : QString(); }
    bool hasAnnouncement() const { return m_announcement.has_value(); }
    QVariantList failingCards() const { return m_failingCards; }
    QVariantList wells() const { return m_wells; }
    bool hasVolumes() const { return !m_wells.isEmpty(); }
    QVariantMap drivesCard() const { return m_drivesCard; }
    bool hasBattery() const { return !m_batteryCard.isEmpty(); }
    QVariantMap batteryCard() const { return m_batteryCard; }
    bool showsAlertsOff() const { return m_showsAlertsOff; }

    // Check Now: a user-requested check, coalesced by the store.
    Q_INVOKABLE void checkNow();
    // A well's "Watch this disk".
    Q_INVOKABLE void watch(const QString& volumeId);
    // The failing-drive card's buttons.
    Q_INVOKABLE void backUpNow();
    static bool offersBackUp();
    Q_INVOKABLE void learnMore();
    Q_INVOKABLE void snooze(const QString& driveId);
    // "Turn on alerts": the Settings window, on whatever tab it shows.
    Q_INVOKABLE void turnOnAlerts();
    // The announcement's line is on screen: acknowledges its episode unless
    // this screen already did.
    Q_INVOKABLE void announcementShown();

    // For tests: the clock "Checked …" is measured against, and what
    // acknowledging does (the store's acknowledge by default).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setAcknowledge(std::function<void(const Announcement&)> acknowledge) { m_acknowledge = std::move(acknowledge); }

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    void rebuild();

    QPointer<StorageHealthStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    std::function<void(const Announcement&)> m_acknowledge;

    std::optional<QString> m_lowBanner;
    std::optional<Announcement> m_announcement;
    QVariantList m_failingCards;
    QVariantList m_wells;
    QVariantMap m_drivesCard;
    QVariantMap m_batteryCard;
    bool m_showsAlertsOff = false;
    // The drive and episode this screen acknowledged last.
    std::optional<std::pair<DriveID, QDateTime>> m_acknowledged;
};

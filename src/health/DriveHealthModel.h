#pragma once

// The values every part of drive health and storage alerts shares: volume and
// drive identities, readings, the user's alert settings, the ledger of what
// was sent and snoozed, notification keys and actions, check reasons and the
// snapshot the screens draw. Plain values with field-by-field equality.

#include "app/shell/Feature.h"
#include "app/shell/HelpTopic.h"
#include "system/runtime/HealthReadRunner.h" // WholeDisk

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <compare>
#include <map>
#include <optional>
#include <set>
#include <variant>

// Unicode scalar order of two texts: UTF-16 code-unit order, corrected where
// surrogates (scalars above U+FFFF) meet units from U+E000 to U+FFFF. No case
// folding and no normalisation.
std::strong_ordering scalarOrder(const QString& a, const QString& b);

// ---- Identities ----

// One mounted local volume, by the volume's UUID text.
struct VolumeID {
    QString rawValue;
    bool operator==(const VolumeID&) const = default;
    std::strong_ordering operator<=>(const VolumeID& other) const { return scalarOrder(rawValue, other.rawValue); }
};

// One physical drive: media name | bus protocol | total size in bytes.
struct DriveID {
    QString rawValue;
    bool operator==(const DriveID&) const = default;
    std::strong_ordering operator<=>(const DriveID& other) const { return scalarOrder(rawValue, other.rawValue); }
};

inline size_t qHash(const VolumeID& id, size_t seed = 0) { return qHash(id.rawValue, seed); }
inline size_t qHash(const DriveID& id, size_t seed = 0) { return qHash(id.rawValue, seed); }

// ---- Readings ----

enum class SmartStatus { verified, failing, notAvailable };
QString toString(SmartStatus status);
std::optional<SmartStatus> smartStatusFromString(const QString& text);

// Why a drive's SMART status is not available, where the reader knows: the
// drive could not be opened without administrator rights, or it was asleep
// and is not woken for a check.
enum class SmartUnavailable { needsPrivileges, asleep };
QString toString(SmartUnavailable reason);
std::optional<SmartUnavailable> smartUnavailableFromString(const QString& text);

enum class BatteryCondition { normal, serviceRecommended };
QString toString(BatteryCondition condition);
std::optional<BatteryCondition> batteryConditionFromString(const QString& text);

struct VolumeReading {
    VolumeID id;
    QString name;
    bool isStartup = false;
    qint64 capacity = 0;
    qint64 importantFree = 0; // the free space every rule, row and history entry uses
    bool operator==(const VolumeReading&) const = default;
};

struct DriveReading {
    DriveID id;
    WholeDisk disk;
    QString model;
    bool isInternal = false;
    QString bus;
    qint64 capacity = 0;
    SmartStatus smart = SmartStatus::notAvailable;
    std::optional<SmartUnavailable> unavailable = std::nullopt; // only with notAvailable
    bool operator==(const DriveReading&) const = default;
};

struct BatteryReading {
    BatteryCondition condition = BatteryCondition::normal;
    std::optional<qint64> cycleCount;
    std::optional<qint64> maxCapacityPercent; // of the design capacity, whole percent
    bool isCharging = false;
    bool operator==(const BatteryReading&) const = default;
};

// The internal battery, or none in this computer.
struct Battery {
    std::optional<BatteryReading> present; // none: absent
    bool operator==(const Battery&) const = default;
    static Battery absent() { return {}; }
    static Battery of(BatteryReading reading) { return {std::move(reading)}; }
};

// The sources a check may read besides the volumes, which it always reads.
enum class HealthSource { drives, battery, batteryProfile };

// One source over time: read at a moment, failed (keeping what was last
// known), or not read yet.
template <typename A>
struct Sourced {
    struct Fresh {
        A value;
        QDateTime at;
        bool operator==(const Fresh&) const = default;
    };
    struct Failed {
        std::optional<A> lastKnown;
        std::optional<QDateTime> knownAt;
        QDateTime failedAt;
        bool operator==(const Failed&) const = default;
    };
    struct Pending {
        bool operator==(const Pending&) const = default;
    };
    std::variant<Pending, Fresh, Failed> state;
    bool operator==(const Sourced&) const = default;

    static Sourced pending() { return {Pending{}}; }
    static Sourced fresh(A value, QDateTime at) { return {Fresh{std::move(value), std::move(at)}}; }
    static Sourced failed(std::optional<A> lastKnown, std::optional<QDateTime> knownAt, QDateTime failedAt)
    {
        return {Failed{std::move(lastKnown), std::move(knownAt), std::move(failedAt)}};
    }

    // The value of a fresh reading, or the last known value of a failed one.
    const A* current() const
    {
        if (const auto* fresh = std::get_if<Fresh>(&state))
            return &fresh->value;
        if (const auto* failed = std::get_if<Failed>(&state))
            return failed->lastKnown ? &*failed->lastKnown : nullptr;
        return nullptr;
    }
};

struct HealthReadings {
    QList<VolumeReading> volumes;
    Sourced<QList<DriveReading>> drives;
    Sourced<Battery> battery;
    std::optional<QDateTime> batteryProfileAt;
    bool operator==(const HealthReadings&) const = default;

    // The present battery of a fresh reading, or of the last known one.
    std::optional<BatteryReading> currentBattery() const;
    // The drive list of a fresh reading, or the last known one; none pending.
    QList<DriveReading> drivesThatCount() const;
};

// ---- Settings ----

struct Threshold {
    double gigabytes = 0;
    double percent = 0;
    bool operator==(const Threshold&) const = default;
};

struct VolumeRule {
    bool watched = false;
    Threshold low;
    Threshold critical;
    bool operator==(const VolumeRule&) const = default;

    // The thresholds of a volume without a rule of its own: low at 15 GB
    // and 10 percent, critical at 5 GB and 3 percent.
    static VolumeRule withDefaultThresholds(bool watched)
    {
        return VolumeRule{watched, Threshold{15, 10}, Threshold{5, 3}};
    }
};

struct AlertSettings {
    bool notificationsOn = false;
    std::map<VolumeID, VolumeRule> volumes;
    bool smartFailing = true;
    bool batteryService = true;
    bool batteryBelowEighty = false;
    bool operator==(const AlertSettings&) const = default;
};

// A watched volume's two free-space lines in bytes; critical never above low.
struct ResolvedThresholds {
    qint64 low = 0;
    qint64 critical = 0;
    bool operator==(const ResolvedThresholds&) const = default;

    static qint64 line(const Threshold& threshold, qint64 capacity);
};

// Ordered by value, so the worst of several levels is their maximum.
enum class StorageLevel { ok = 0, low = 1, critical = 2 };

// ---- Ledger ----

// Whether one threshold alert of one volume may fire: armed, or spent when it
// fired and waiting to be re-armed.
struct Arm {
    std::optional<QDateTime> spentAt; // none: armed
    bool operator==(const Arm&) const = default;
    static Arm armed() { return {}; }
    static Arm spent(QDateTime at) { return {std::move(at)}; }
    bool isArmed() const { return !spentAt; }
};

struct VolumeArming {
    Arm low;
    Arm critical;
    bool operator==(const VolumeArming&) const = default;
};

struct DriveArming {
    std::optional<QDateTime> failingSince;     // start, and identity, of the current failing episode
    std::optional<QDateTime> announcedEpisode; // the episode whose in-app notice was acknowledged
    bool operator==(const DriveArming&) const = default;
};

struct BatteryArming {
    std::optional<BatteryCondition> lastCondition;
    std::optional<bool> belowEighty;
    bool operator==(const BatteryArming&) const = default;
};

// What one notification is about.
struct AlertKey {
    struct Low {
        VolumeID volume;
        bool operator==(const Low&) const = default;
    };
    struct Critical {
        VolumeID volume;
        bool operator==(const Critical&) const = default;
    };
    struct SmartFailing {
        DriveID drive;
        bool operator==(const SmartFailing&) const = default;
    };
    struct BatteryService {
        bool operator==(const BatteryService&) const = default;
    };
    struct BatteryBelowEighty {
        bool operator==(const BatteryBelowEighty&) const = default;
    };
    std::variant<Low, Critical, SmartFailing, BatteryService, BatteryBelowEighty> value;
    bool operator==(const AlertKey&) const = default;

    static AlertKey low(VolumeID id) { return {Low{std::move(id)}}; }
    static AlertKey critical(VolumeID id) { return {Critical{std::move(id)}}; }
    static AlertKey smartFailing(DriveID id) { return {SmartFailing{std::move(id)}}; }
    static AlertKey batteryService() { return {BatteryService{}}; }
    static AlertKey batteryBelowEighty() { return {BatteryBelowEighty{}}; }

    bool isStorage() const { return std::holds_alternative<Low>(value) || std::holds_alternative<Critical>(value); }
    // The identifier of the key's notification request; a later request with
    // the same identifier replaces the earlier notification.
    QString requestIdentifier() const;
};

struct SentAlert {
    AlertKey key;
    QDateTime at;
    bool operator==(const SentAlert&) const = default;
};

// What a snooze silences: the storage alerts of a volume or the SMART alerts
// of a drive.
struct SnoozeScope {
    struct Volume {
        VolumeID id;
        bool operator==(const Volume&) const = default;
        auto operator<=>(const Volume&) const = default;
    };
    struct Drive {
        DriveID id;
        bool operator==(const Drive&) const = default;
        auto operator<=>(const Drive&) const = default;
    };
    std::variant<Volume, Drive> value;
    bool operator==(const SnoozeScope&) const = default;
    std::strong_ordering operator<=>(const SnoozeScope& other) const { return value <=> other.value; }

    static SnoozeScope volume(VolumeID id) { return {Volume{std::move(id)}}; }
    static SnoozeScope drive(DriveID id) { return {Drive{std::move(id)}}; }
};

// A change of the ledger asked from outside the rules.
struct LedgerEvent {
    struct Snooze {
        SnoozeScope scope;
        QDateTime until;
        bool operator==(const Snooze&) const = default;
    };
    struct Announced {
        DriveID drive;
        QDateTime episode;
        bool operator==(const Announced&) const = default;
    };
    std::variant<Snooze, Announced> value;
    bool operator==(const LedgerEvent&) const = default;
};

// One point of a sparkline.
struct SparkPoint {
    QDateTime day; // start of the UTC day
    double value = 0;
    bool operator==(const SparkPoint&) const = default;
};

// The daily lows of free space and battery capacity (UTC days).
struct HealthHistory {
    struct Day {
        qint64 day = 0; // whole days since 1970-01-01 00:00 UTC
        std::map<VolumeID, float> minFreeGB;
        std::optional<qint64> batteryMaxPercent;
        bool operator==(const Day&) const = default;
    };
    QList<Day> days; // ascending by day, one entry a day, at most 365
    bool operator==(const HealthHistory&) const = default;

    void record(const HealthReadings& readings, const std::set<VolumeID>& watched, const QDateTime& now);
    QList<SparkPoint> freeSpace(const VolumeID& volume, const QDateTime& through) const;
    QList<SparkPoint> batteryCapacity(const QDateTime& through) const;

    static qint64 dayNumber(const QDateTime& moment);
    static QDateTime dayStart(qint64 day);
};

struct AlertLedger {
    std::map<VolumeID, VolumeArming> volumes; // a volume without an entry has both levels armed
    std::map<DriveID, DriveArming> drives;
    BatteryArming battery;
    QList<SentAlert> sent; // in the order sent
    std::map<SnoozeScope, QDateTime> snoozedUntil;
    HealthHistory history;
    bool operator==(const AlertLedger&) const = default;

    // Drops sent records 48 hours old or older and snoozes that have ended.
    void prune(const QDateTime& now);
    // Storage alerts sent strictly after the date.
    qint64 storageSent(const QDateTime& since) const;
    bool isSnoozed(const SnoozeScope& scope, const QDateTime& now) const;
};

// ---- Notifications, actions and routes ----

struct Delivery {
    AlertKey key;
    QString title;
    QString body;
    bool operator==(const Delivery&) const = default;
};

// The in-app notice of a failing drive.
struct Announcement {
    DriveID drive;
    QDateTime episode;
    QString text;
    bool operator==(const Announcement&) const = default;
};

enum class NotificationAuthorization { notDetermined, authorized, denied };
QString toString(NotificationAuthorization authorization);
std::optional<NotificationAuthorization> notificationAuthorizationFromString(const QString& text);

// What the user asked for in a notification or on a card.
struct AlertAction {
    struct Show {
        AlertKey key;
        bool operator==(const Show&) const = default;
    };
    struct Snooze {
        SnoozeScope scope;
        bool operator==(const Snooze&) const = default;
    };
    struct ReviewJunk {
        bool operator==(const ReviewJunk&) const = default;
    };
    struct OpenDiskMap {
        bool operator==(const OpenDiskMap&) const = default;
    };
    struct BackUpNow {
        bool operator==(const BackUpNow&) const = default;
    };
    struct LearnMore {
        bool operator==(const LearnMore&) const = default;
    };
    std::variant<Show, Snooze, ReviewJunk, OpenDiskMap, BackUpNow, LearnMore> value;
    bool operator==(const AlertAction&) const = default;

    // The action of a notification response: the action identifier decides
    // whatever the category ("" or the system's default identifier: the
    // notification itself was clicked); "volume" and "drive" of the user
    // information count only as texts. None for a dismissal, an unknown
    // identifier, or a snooze or click that lacks its volume or drive.
    static std::optional<AlertAction> parse(const QString& category, const QString& action,
                                            const QVariantMap& userInfo);
};

enum class AlertCategory { storageLow, storageCritical, healthSmart, healthBattery };
QString toString(AlertCategory category);
std::optional<AlertCategory> alertCategoryFromString(const QString& text);

// Where a notification action or a screen asks to go.
struct StorageHealthRoute {
    std::variant<Feature, HelpTopic> target;
    bool operator==(const StorageHealthRoute&) const = default;
};

// Why a storage-health check runs.
enum class CheckReason { launch, timer, mount, unmount, wake, powerChanged, afterClean, settingsChanged, userRequested };

// ---- View state ----

struct VolumeRow {
    VolumeID id;
    QString name;
    qint64 capacity = 0;
    qint64 importantFree = 0;
    std::optional<ResolvedThresholds> thresholds; // present for a volume storage alerts watch
    StorageLevel level = StorageLevel::ok;
    QList<SparkPoint> sparkline;
    QString chipText;
    QString accessibilityLabel;
    QString sparklineSummary;
    bool operator==(const VolumeRow&) const = default;
};

struct DriveRow {
    DriveID id;
    QString model;
    QString detail;
    SmartStatus smart = SmartStatus::notAvailable;
    QString accessibilityLabel;
    std::optional<SmartUnavailable> unavailable = std::nullopt; // why `smart` is notAvailable, when known
    bool operator==(const DriveRow&) const = default;
};

struct BatteryRow {
    BatteryReading reading;
    QList<SparkPoint> sparkline;
    QString accessibilityLabel;
    bool operator==(const BatteryRow&) const = default;
};

struct FailingDrive {
    DriveID id;
    QString model;
    QDateTime since;
    bool operator==(const FailingDrive&) const = default;
};

// What the drives card shows.
struct DrivesState {
    struct Ready {
        QList<DriveRow> rows;
        QDateTime checkedAt;
        bool operator==(const Ready&) const = default;
    };
    struct ReadError {
        QList<DriveRow> lastKnown;
        std::optional<QDateTime> knownAt;
        QDateTime retryAt;
        bool operator==(const ReadError&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    std::variant<Loading, Ready, ReadError> value;
    bool operator==(const DrivesState&) const = default;
};

struct DriveHealthSnapshot {
    QList<VolumeRow> volumes;
    DrivesState drives;
    std::optional<BatteryRow> battery;
    QList<FailingDrive> failing;
    std::optional<Announcement> announcement;
    QString headline;
    QDateTime nextCheck;
    bool operator==(const DriveHealthSnapshot&) const = default;
};

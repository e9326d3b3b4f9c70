#pragma once

#include "health/DriveHealthModel.h"
#include "health/StorageHealthFiles.h"
#include "health/StorageHealthProbes.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QThreadPool;

// Drive health and storage alerts: reads this machine's volumes, drives and
// battery through its probes, hands the readings to the rules, keeps the
// ledger they return, publishes the snapshot the screens draw, saves the
// ledger and posts the alerts the rules decided. It also answers the user:
// notification actions, the failing-drive notice, settings edits.
//
// GUI thread only. Checks never overlap: a check asked for while one runs
// waits as the one reason to check next (the last one asked for wins).
class StorageHealthStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(DriveHealthSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(AlertSettings settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(NotificationAuthorization permission READ permission NOTIFY permissionChanged)
    // Invalid until the first check has published.
    Q_PROPERTY(QDateTime lastChecked READ lastCheckedTime NOTIFY lastCheckedChanged)
    // True from the start of a check until no further check waits.
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)

public:
    // What the timed checks sleep on. The live one counts on a clock that
    // keeps running while the computer sleeps.
    class Cadence {
    public:
        virtual ~Cadence() = default;
        // Calls `done` once, about `seconds` from now (a tenth of it as
        // tolerance); a new sleep replaces the one armed before.
        virtual void sleep(double seconds, std::function<void()> done) = 0;
        // The computer woke: a sleep whose time has passed ends now.
        virtual void rearm() = 0;
    };

    // What the store needs besides its probes; tests replace members.
    struct Environment {
        // Hands the store's handler of notification actions to the relay.
        std::function<void(std::function<void(const AlertAction&)>)> attachRelay;
        std::function<std::unique_ptr<Cadence>()> makeCadence;
        // The fixture home when fixture mode is on.
        std::function<std::optional<QString>()> fixtureHome;

        static Environment live();
    };

    StorageHealthStore(StorageHealthProbes probes, StorageHealthFiles files, QObject* parent = nullptr);
    StorageHealthStore(StorageHealthProbes probes, StorageHealthFiles files, Environment environment,
                       QObject* parent = nullptr);
    ~StorageHealthStore() override;

    // ---- Published state ----
    const DriveHealthSnapshot& snapshot() const { return m_snapshot; }
    const AlertSettings& settings() const { return m_settings; }
    NotificationAuthorization permission() const { return m_permission; }
    const std::optional<QDateTime>& lastChecked() const { return m_lastChecked; }
    QDateTime lastCheckedTime() const { return m_lastChecked.value_or(QDateTime()); }
    bool checking() const { return m_running; }

    // ---- Checks ----
    // Attaches the notification relay, installs the power and workspace
    // watches (none in fixture mode) and starts the timed checks, the first
    // of them at once; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }

    // Runs a check for the reason and every check asked for while it runs;
    // the future finishes when none is left. While a check runs it only
    // records the reason as the next one and finishes at once.
    QFuture<void> check(CheckReason reason);
    // The same by the reason's name ("userRequested" for Check Now).
    Q_INVOKABLE void check(const QString& reason);

    // ---- Answers to the user ----
    // A notification action or a card's button. Returns at once; a snooze
    // is saved at once and checked again without waiting.
    void handle(const AlertAction& action);
    // By notification action identifier ("backUpNow", "learnMore",
    // "snooze7d" with a drive id, "snooze24h" with a volume id, "reviewJunk",
    // "openDiskMap"); the empty identifier shows Drive Health.
    Q_INVOKABLE void handle(const QString& actionIdentifier, const QString& id = QString());

    // The screen has announced a failing drive: saved and republished, no
    // check runs.
    void acknowledge(const Announcement& announcement);
    // The same for the snapshot's current announcement, when there is one.
    Q_INVOKABLE void acknowledge();

    // Edits the settings. Switching alerts on asks for permission first and
    // leaves them off unless granted; edits made while that question is
    // open are applied afterwards, in order, to the settings of that
    // moment. Every call saves and checks again (volumes only); the future
    // finishes when that check has returned.
    using SettingsEdit = std::function<void(AlertSettings&)>;
    QFuture<void> update(SettingsEdit edit);
    // Watches a volume, keeping its rule's thresholds (or the defaults).
    QFuture<void> watch(const VolumeID& volume);
    Q_INVOKABLE void watch(const QString& volumeId);

    // Set once by the owner: where navigation requests go.
    std::function<void(const StorageHealthRoute&)> onRoute;

    const StorageHealthProbes& probes() const { return m_probes; }
    const StorageHealthFiles& files() const { return m_files; }

    // Replaces the published snapshot; for previews and screen tests only.
    void setSnapshot(DriveHealthSnapshot snapshot);

Q_SIGNALS:
    void snapshotChanged();
    void settingsChanged();
    void permissionChanged();
    void lastCheckedChanged();
    void checkingChanged();

private:
    struct Edit;
    struct BatteryResult {
        Sourced<Battery> sourced;
        std::optional<QDateTime> profileAt;
    };

    void setPermission(NotificationAuthorization permission);
    void setSettings(AlertSettings settings);
    void publishSnapshot(DriveHealthSnapshot snapshot);
    void setRunning(bool running);
    void writeLedger();

    void drain(std::shared_ptr<QPromise<void>> done);
    QFuture<void> perform(CheckReason reason);
    QFuture<HealthReadings> read(const std::set<HealthSource>& sources, const HealthReadings& previous);
    QFuture<Sourced<QList<DriveReading>>> readDrives(const Sourced<QList<DriveReading>>& previous);
    QFuture<BatteryResult> readBattery(const Sourced<Battery>& previous, bool includeProfile);
    static HealthReadings fixtureReadings(const QDateTime& now);
    void deliverFrom(QList<Delivery> deliveries, qsizetype index, std::shared_ptr<QPromise<void>> done);

    void runEdits();
    void finishEdit(Edit& edit, AlertSettings edited);
    void cadenceLoop();

    // Runs a blocking probe call on the store's own threads.
    template <class T>
    QFuture<T> offGui(std::function<T()> call);

    StorageHealthProbes m_probes;
    StorageHealthFiles m_files;
    Environment m_environment;

    DriveHealthSnapshot m_snapshot;
    AlertSettings m_settings;
    NotificationAuthorization m_permission = NotificationAuthorization::notDetermined;
    std::optional<QDateTime> m_lastChecked;

    AlertLedger m_ledger;
    HealthReadings m_readings;
    bool m_running = false;
    std::optional<CheckReason> m_again;
    bool m_started = false;
    std::unique_ptr<Cadence> m_cadence;
    std::vector<StorageHealthProbes::Watch> m_observers;

    std::deque<std::shared_ptr<Edit>> m_edits;
    bool m_asking = false;

    QThreadPool* m_pool = nullptr;
};

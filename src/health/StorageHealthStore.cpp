/*
 * Runs the health checks one at a time and publishes what they find, with the blocking reads on a
 * single low-priority thread. A check asks for the permission, reads volumes, then the drives and
 * battery that are due, passes everything to the rules, publishes the snapshot, saves a changed
 * ledger and posts the alerts one by one. start() attaches the event sources and begins the loop
 * that sleeps until the snapshot's next check. Settings edits pass through a queue that stops
 * while the permission question is open, and each ends in a check. Snoozes and acknowledgements
 * change the ledger directly.
 */
#include "health/StorageHealthStore.h"

#include "health/NotificationRelay.h"
#include "health/StorageHealthParsing.h"
#include "health/StorageHealthRules.h"
#include "platform/Afterwards.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include <time.h>

namespace {

// In seconds, as addSecs() takes them, while the rules count in milliseconds.
constexpr qint64 kVolumeSnooze = 86'400;  // 24 hours
constexpr qint64 kDriveSnooze = 604'800;  // 7 days
// Keeps the loop from spinning when the next check is already overdue.
constexpr double kLeastSleep = 1.0;       // seconds
const QString kLedgerFile = QStringLiteral("storage-health-ledger.app.json");
const QString kSettingsFile = QStringLiteral("storage-alerts-settings.json");

// Nanoseconds on the clock that keeps counting while the computer sleeps.
qint64 bootClock()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The timed checks' sleep: a coarse timer towards a deadline on the boot
// clock. The timer itself stands still while the computer sleeps, so a wake
// re-arms it with what is left of the deadline, or ends it.
class BootClockCadence final : public StorageHealthStore::Cadence {
public:
    BootClockCadence()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        // The connection needs no context object: the timer is a member, so the connection ends
        // together with `this`.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { settle(); });
    }

    void sleep(double seconds, std::function<void()> done) override
    {
        // One sleep at a time: a new call replaces the deadline and drops the former callback
        // uncalled.
        m_done = std::move(done);
        // A coarse timer may fire a little early. For a sleep of 300 seconds the tolerance is 30,
        // so a timeout at 290 ends the sleep instead of arming again for the last ten.
        m_tolerance = qint64(seconds * 1e8); // a tenth, in nanoseconds
        m_deadline = bootClock() + qint64(seconds * 1e9);
        arm();
    }

    void rearm() override
    {
        // Without a sleep in progress there is no deadline to go by.
        if (m_done)
            settle();
    }

private:
    void arm()
    {
        const qint64 left = std::max<qint64>(m_deadline - bootClock(), 0);
        // One millisecond is added because the division rounds down, which would end the wait
        // short of the deadline. A wait too long for an int is cut, and settle() arms the timer
        // again for the rest.
        m_timer.start(int(std::min<qint64>(left / 1'000'000 + 1, std::numeric_limits<int>::max())));
    }

    void settle()
    {
        // Take a sleep of 300 seconds, with the computer suspended for 150 of them after the first
        // 100. On waking 50 are left, more than the tolerance of 30, so the timer is armed for 50.
        // Had 20 been left, the sleep would end now.
        if (m_deadline - bootClock() > m_tolerance) {
            arm();
            return;
        }
        m_timer.stop();
        // The callback is taken out before it is called because it may start the next sleep, which
        // stores a new one in m_done. Clearing m_done afterwards would lose that.
        if (auto done = std::exchange(m_done, nullptr))
            done();
    }

    QTimer m_timer;
    std::function<void()> m_done;
    qint64 m_deadline = 0;
    qint64 m_tolerance = 0;
};

// The last good drive list of a reading, carried into a failed one.
Sourced<QList<DriveReading>> failedDrives(const Sourced<QList<DriveReading>>& previous, const QDateTime& now)
{
    using Drives = Sourced<QList<DriveReading>>;
    if (const auto* fresh = std::get_if<Drives::Fresh>(&previous.state))
        return Drives::failed(fresh->value, fresh->at, now);
    // Over repeated failures the list and the time it was read stay those of the last good
    // reading; only the time of the failure moves on.
    if (const auto* failed = std::get_if<Drives::Failed>(&previous.state))
        return Drives::failed(failed->lastKnown, failed->knownAt, now);
    return Drives::failed(std::nullopt, std::nullopt, now);
}

std::optional<CheckReason> reasonFromName(const QString& name)
{
    static const std::pair<const char*, CheckReason> names[] = {
        {"launch", CheckReason::launch},
        {"timer", CheckReason::timer},
        {"mount", CheckReason::mount},
        {"unmount", CheckReason::unmount},
        {"wake", CheckReason::wake},
        {"powerChanged", CheckReason::powerChanged},
        {"afterClean", CheckReason::afterClean},
        {"settingsChanged", CheckReason::settingsChanged},
        {"userRequested", CheckReason::userRequested},
    };
    // The match is exact, including case. An unknown name gives none, and check() then does
    // nothing.
    for (const auto& [text, reason] : names) {
        if (name == QLatin1String(text))
            return reason;
    }
    return std::nullopt;
}

} // namespace

// One settings edit waiting to be applied.
struct StorageHealthStore::Edit {
    // Held by a shared pointer, since the answer to the permission question can arrive long after
    // the edit has left the queue.
    SettingsEdit edit;
    std::shared_ptr<QPromise<void>> done;
};

StorageHealthStore::Environment StorageHealthStore::Environment::live()
{
    Environment environment;
    environment.attachRelay = [](std::function<void(const AlertAction&)> handler) {
        NotificationRelay::shared().attach(std::move(handler));
    };
    environment.makeCadence = [] { return std::make_unique<BootClockCadence>(); };
    // With a fixture home the store follows no system events, and read() answers with fixed
    // readings.
    environment.fixtureHome = [] { return LarkspanRuntime::fixtureHome(); };
    return environment;
}

StorageHealthStore::StorageHealthStore(StorageHealthProbes probes, StorageHealthFiles files, QObject* parent)
    : StorageHealthStore(std::move(probes), std::move(files), Environment::live(), parent)
{
}

StorageHealthStore::StorageHealthStore(StorageHealthProbes probes, StorageHealthFiles files,
                                       Environment environment, QObject* parent)
    : QObject(parent)
    , onRoute([](const StorageHealthRoute&) {})
    , m_probes(std::move(probes))
    , m_files(std::move(files))
    , m_environment(std::move(environment))
{
    // Readings wait on tools and the file system for seconds at a time; they
    // get threads of their own at low priority rather than the shared pools.
    m_pool = new QThreadPool;
    // One thread means one read at a time, in the order they were queued.
    m_pool->setMaxThreadCount(1);
    m_pool->setThreadPriority(QThread::LowPriority);
    m_pool->setObjectName(QStringLiteral("health-read"));

    // Loaded before the first snapshot is drawn. No volumes have been read yet, so that snapshot
    // has no volume rows until the launch check is done.
    auto [settings, ledger] = m_files.load();
    m_settings = std::move(settings);
    m_ledger = std::move(ledger);
    m_snapshot = StorageHealthRules::snapshot(m_ledger, m_readings, m_settings, m_probes.now());
}

StorageHealthStore::~StorageHealthStore()
{
    // A reading may still be waiting on a tool, within that tool's time limit.
    // Readings not yet started are dropped; a running one is waited for here,
    // as the shared pool is when the application ends: left running, it could
    // outlive the application and touch Qt's state after it is torn down
    // (and a pool is not deleted from a thread other than its own).
    m_pool->clear();
    m_pool->waitForDone();
    delete std::exchange(m_pool, nullptr);
}

template <class T>
QFuture<T> StorageHealthStore::offGui(std::function<T()> call)
{
    return QtConcurrent::run(m_pool, std::move(call));
}

// ---- Published state ----

void StorageHealthStore::setPermission(NotificationAuthorization permission)
{
    // Like the setters below, returns early for an equal value, so the signal means a real change.
    // The new value is stored before the signal, for slots that read it back.
    if (permission == m_permission)
        return;
    m_permission = permission;
    Q_EMIT permissionChanged();
}

void StorageHealthStore::setSettings(AlertSettings settings)
{
    if (settings == m_settings)
        return;
    m_settings = std::move(settings);
    Q_EMIT settingsChanged();
}

void StorageHealthStore::publishSnapshot(DriveHealthSnapshot snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void StorageHealthStore::setSnapshot(DriveHealthSnapshot snapshot)
{
    publishSnapshot(std::move(snapshot));
}

void StorageHealthStore::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT checkingChanged();
}

void StorageHealthStore::writeLedger()
{
    // A failed write costs nothing now: the ledger in memory stays current
    // and is written again at its next change.
    (void)m_files.write(m_ledger, m_files.ledgerFile());
}

// ---- Start and the timed checks ----

void StorageHealthStore::start()
{
    // A second start would add another set of watches and another loop of timed checks.
    if (m_started)
        return;
    m_started = true;

    // The handlers are handed to objects that may outlive the store, so they hold a guarded
    // pointer instead of `this`.
    QPointer<StorageHealthStore> self(this);
    m_environment.attachRelay([self](const AlertAction& action) {
        if (self)
            self->handle(action);
    });

    if (!m_environment.fixtureHome()) {
        // An event only queues a check; it does no work where it is raised.
        m_observers.push_back(m_probes.watchPower([self] {
            QMetaObject::invokeMethod(
                self, [self] { self->check(CheckReason::powerChanged); }, Qt::QueuedConnection);
        }));
        std::vector<StorageHealthProbes::Watch> workspace = m_probes.watchWorkspace([self](CheckReason reason) {
            QMetaObject::invokeMethod(
                self,
                [self, reason] {
                    // Comes before the check for the wake. If the deadline passed during sleep,
                    // re-arming starts the timed check at once, and the wake's check then waits
                    // its turn behind it.
                    if (reason == CheckReason::wake && self->m_cadence)
                        self->m_cadence->rearm();
                    self->check(reason);
                },
                Qt::QueuedConnection);
        });
        for (StorageHealthProbes::Watch& watch : workspace)
            m_observers.push_back(std::move(watch));
    }

    m_cadence = m_environment.makeCadence();
    // The categories are registered first, since the launch check may already post alerts that use
    // them. The loop begins only after that check, whose snapshot says when the next one is due.
    afterwards(this, m_probes.registerCategories(),
               [this] { afterwards(this, check(CheckReason::launch), [this] { cadenceLoop(); }); });
}

void StorageHealthStore::cadenceLoop()
{
    // The delay is fixed when the sleep begins; a check for another reason in the meantime does
    // not move it. If the timed check finds the store busy, the loop comes back here at once and,
    // with the next check overdue, tries again every second until the running one has published a
    // new time.
    const double untilNext = double(m_probes.now().msecsTo(m_snapshot.nextCheck)) / 1000.0;
    const double delay = std::isfinite(untilNext) ? std::max(untilNext, kLeastSleep) : kLeastSleep;
    // The cadence belongs to the store: gone with it, it never calls back.
    m_cadence->sleep(delay, [this] { afterwards(this, check(CheckReason::timer), [this] { cadenceLoop(); }); });
}

// ---- Checks ----

QFuture<void> StorageHealthStore::check(CheckReason reason)
{
    if (m_running) {
        m_again = reason; // replaces a reason already waiting
        // This answer is ready at once. It says that the request was noted, not that its check has
        // run.
        return QtFuture::makeReadyFuture();
    }
    // Set before the work starts, so a request arriving from here on waits in m_again instead of
    // running alongside.
    setRunning(true);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> answer = done->future();
    afterwards(this, perform(reason), [this, done] { drain(done); });
    return answer;
}

void StorageHealthStore::check(const QString& reason)
{
    if (const std::optional<CheckReason> known = reasonFromName(reason))
        check(*known);
}

void StorageHealthStore::drain(std::shared_ptr<QPromise<void>> done)
{
    // The waiting reason is taken out before its check runs, so that a request made during that
    // check is kept for the next round. The store counts as running all the while, and the first
    // caller's future also covers these later checks.
    if (const std::optional<CheckReason> next = std::exchange(m_again, std::nullopt)) {
        afterwards(this, perform(*next), [this, done] { drain(done); });
        return;
    }
    // Cleared before the future finishes, so that whoever was waiting for it can start a new check
    // right away.
    setRunning(false);
    done->finish();
}

QFuture<void> StorageHealthStore::perform(CheckReason reason)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> answer = done->future();
    // Age is judged from the moment the check was asked for, not from when the permission answer
    // came in.
    const QDateTime started = m_probes.now();

    afterwards(this, m_probes.permission(), [this, reason, started, done](NotificationAuthorization permission) {
        // Published at every check, so a change made in the system's settings
        // already governs this check's alerts.
        setPermission(permission);
        const std::set<HealthSource> sources = StorageHealthRules::due(reason, m_readings, started);
        afterwards(this, read(sources, m_readings), [this, done](const HealthReadings& readings) {
            m_readings = readings;
            // The ledger and the settings are taken as they are now, after the reads, so a snooze
            // or an edit made while the reads were running is respected. From here until the new
            // ledger is stored nothing is awaited, so no such change is overwritten.
            const StorageHealthRules::Output out =
                StorageHealthRules::evaluate({m_ledger, m_readings, m_settings, m_permission, m_probes.now()});
            // Compared before m_ledger is replaced, to save writing the file when nothing changed.
            const bool ledgerChanged = out.ledger != m_ledger;
            m_ledger = out.ledger;
            publishSnapshot(out.snapshot);
            // Moves on at every check, even when the snapshot stayed the same.
            m_lastChecked = m_probes.now();
            Q_EMIT lastCheckedChanged();
            if (ledgerChanged)
                writeLedger();
            // The ledger already lists these alerts as sent and has been written, so quitting
            // halfway through does not post them again at the next launch, provided the write
            // succeeded.
            deliverFrom(out.deliveries, 0, done);
        });
    });
    return answer;
}

void StorageHealthStore::deliverFrom(QList<Delivery> deliveries, qsizetype index,
                                     std::shared_ptr<QPromise<void>> done)
{
    // Each call posts one alert and goes on to the next index when that one is answered, which
    // keeps the order of the rules. An empty list finishes at once.
    if (index >= deliveries.size()) {
        done->finish();
        return;
    }
    // A copy, because the list itself is moved into the callback within the same call.
    const Delivery delivery = deliveries.at(index);
    afterwards(this, m_probes.deliver(delivery), [this, deliveries = std::move(deliveries), index, done]() mutable {
        deliverFrom(std::move(deliveries), index + 1, done);
    });
}

QFuture<HealthReadings> StorageHealthStore::read(const std::set<HealthSource>& sources,
                                                 const HealthReadings& previous)
{
    if (m_environment.fixtureHome())
        return QtFuture::makeReadyFuture(fixtureReadings(m_probes.now()));

    auto done = std::make_shared<QPromise<HealthReadings>>();
    done->start();
    QFuture<HealthReadings> answer = done->future();
    // Begins as a copy of the former readings, so a source that is not due keeps its value and the
    // time it was read.
    auto readings = std::make_shared<HealthReadings>(previous);
    const bool drives = sources.count(HealthSource::drives) > 0;
    const bool battery = sources.count(HealthSource::battery) > 0;
    const bool profile = sources.count(HealthSource::batteryProfile) > 0;

    auto finish = [done, readings] {
        done->addResult(*readings);
        done->finish();
    };
    // The steps are defined last to first because each one captures the step that follows it. They
    // run as volumes, drives, battery, and a step that is not due passes straight on.
    auto readBatteryStep = [this, readings, battery, profile, finish] {
        if (!battery) {
            finish();
            return;
        }
        afterwards(this, readBattery(readings->battery, profile), [readings, finish](const BatteryResult& result) {
            readings->battery = result.sourced;
            // Replaced only when the profile was really read; otherwise the former time stands and
            // decides when it is due again.
            if (result.profileAt)
                readings->batteryProfileAt = result.profileAt;
            finish();
        });
    };
    auto readDrivesStep = [this, readings, drives, readBatteryStep] {
        if (!drives) {
            readBatteryStep();
            return;
        }
        afterwards(this, readDrives(readings->drives),
                   [readings, readBatteryStep](const Sourced<QList<DriveReading>>& result) {
                       readings->drives = result;
                       readBatteryStep();
                   });
    };
    // Volumes have no age and are read at every check, whatever the reason.
    afterwards(this, offGui<QList<VolumeReading>>(m_probes.localVolumes),
               [readings, readDrivesStep](const QList<VolumeReading>& volumes) {
                   readings->volumes = volumes;
                   readDrivesStep();
               });
    return answer;
}

// Lists the whole disks, then asks for the details of each. It is all or nothing: if the list or a
// single disk cannot be read or parsed, the pass fails and the previous drives are carried along
// as last known.
QFuture<Sourced<QList<DriveReading>>> StorageHealthStore::readDrives(const Sourced<QList<DriveReading>>& previous)
{
    using Drives = Sourced<QList<DriveReading>>;
    // Shared by the callbacks of one pass, since the function has returned long before they run.
    struct Pass {
        std::shared_ptr<QPromise<Drives>> done;
        Drives previous;
        QList<WholeDisk> disks;
        QList<DriveReading> drives;
    };
    auto pass = std::make_shared<Pass>();
    pass->done = std::make_shared<QPromise<Drives>>();
    pass->done->start();
    pass->previous = previous;
    QFuture<Drives> answer = pass->done->future();

    auto settle = [](const std::shared_ptr<Pass>& pass, Drives result) {
        pass->done->addResult(std::move(result));
        pass->done->finish();
    };
    auto fail = [this, settle](const std::shared_ptr<Pass>& pass) {
        settle(pass, failedDrives(pass->previous, m_probes.now()));
    };
    // The worker thread gets its own copy of the closure and so never touches the store's members.
    const auto diskutil = m_probes.diskutil;

    // Each disk's details in list order, one call at a time.
    auto next = std::make_shared<std::function<void()>>();
    *next = [this, pass, diskutil, settle, fail, weakNext = std::weak_ptr<std::function<void()>>(next)] {
        // The number of drives read so far is also the index of the next disk: with three disks
        // and one read, at(1) is next, and at three the pass is complete.
        if (pass->drives.size() == pass->disks.size()) {
            settle(pass, Drives::fresh(pass->drives, m_probes.now()));
            return;
        }
        const WholeDisk disk = pass->disks.at(pass->drives.size());
        // The function holds only a weak pointer to itself, as a strong one would keep it alive
        // for good. The strong one taken here travels with the pending callback and keeps the
        // function alive until the answer comes.
        auto strongNext = weakNext.lock();
        afterwards(this,
                   offGui<HealthReadRunner::Reading>([diskutil, disk] {
                       return diskutil(DiskutilQuery::info(disk.name));
                   }),
                   [pass, disk, fail, strongNext](const HealthReadRunner::Reading& reading) {
                       if (!reading) {
                           fail(pass);
                           return;
                       }
                       const auto drive = StorageHealthParsing::drive(*reading, disk);
                       if (!drive) {
                           fail(pass);
                           return;
                       }
                       pass->drives.append(*drive);
                       (*strongNext)();
                   });
    };

    afterwards(this, offGui<HealthReadRunner::Reading>([diskutil] { return diskutil(DiskutilQuery::listPhysical()); }),
               [this, pass, settle, fail, next](const HealthReadRunner::Reading& reading) {
                   if (!reading) {
                       fail(pass);
                       return;
                   }
                   const auto disks = StorageHealthParsing::wholeDisks(*reading);
                   if (!disks) {
                       fail(pass);
                       return;
                   }
                   // A list without disks is a good answer: a fresh empty list, not a failure.
                   if (disks->isEmpty()) {
                       settle(pass, Drives::fresh({}, m_probes.now()));
                       return;
                   }
                   pass->disks = *disks;
                   (*next)();
               });
    return answer;
}

// Asks the power source, the registry and, when due, the profile, in that order. A part that gives
// no answer is left empty and does not end the pass; conclude() works with whatever came in.
QFuture<StorageHealthStore::BatteryResult> StorageHealthStore::readBattery(const Sourced<Battery>& previous,
                                                                           bool includeProfile)
{
    struct Pass {
        std::shared_ptr<QPromise<BatteryResult>> done;
        Sourced<Battery> previous;
        std::optional<PowerSourceSample> power;
        std::optional<BatteryRegistrySample> registry;
        std::optional<QByteArray> profile;
        std::optional<QDateTime> profileAt;
    };
    auto pass = std::make_shared<Pass>();
    pass->done = std::make_shared<QPromise<BatteryResult>>();
    pass->done->start();
    pass->previous = previous;
    QFuture<BatteryResult> answer = pass->done->future();

    auto conclude = [this, pass] {
        BatteryResult result;
        if (!pass->power && !pass->registry && !pass->profile) {
            // Nothing answered: a computer that never reported a battery has
            // none; otherwise the last reading stands, time and all.
            const bool never = std::holds_alternative<Sourced<Battery>::Pending>(pass->previous.state);
            // The previous reading goes back with its old time, so it still counts as stale when
            // its half hour is over and is tried again soon.
            result.sourced = never ? Sourced<Battery>::fresh(Battery::absent(), m_probes.now()) : pass->previous;
        } else {
            result.sourced = Sourced<Battery>::fresh(
                StorageHealthParsing::battery(pass->power, pass->registry, pass->profile), m_probes.now());
            result.profileAt = pass->profileAt;
        }
        pass->done->addResult(result);
        pass->done->finish();
    };
    auto profileStep = [this, pass, includeProfile, conclude] {
        if (!includeProfile) {
            conclude();
            return;
        }
        afterwards(this, offGui<HealthReadRunner::Reading>(m_probes.powerData),
                   [this, pass, conclude](const HealthReadRunner::Reading& reading) {
                       // Without an answer the profile time stays unset, and read() then keeps the
                       // former one, so the profile remains due.
                       if (reading) {
                           // Read counts as read, whether or not it parses.
                           pass->profile = *reading;
                           pass->profileAt = m_probes.now();
                       }
                       conclude();
                   });
    };
    afterwards(this, offGui<std::optional<PowerSourceSample>>(m_probes.powerSample),
               [this, pass, profileStep](const std::optional<PowerSourceSample>& power) {
                   pass->power = power;
                   afterwards(this, offGui<std::optional<BatteryRegistrySample>>(m_probes.registrySample),
                              [pass, profileStep](const std::optional<BatteryRegistrySample>& registry) {
                                  pass->registry = registry;
                                  profileStep();
                              });
               });
    return answer;
}

// The same values at every call except for the time. The drive is verified and half of the 500 GB
// volume is free. The battery goes through the same parsing as a real one, with no profile.
HealthReadings StorageHealthStore::fixtureReadings(const QDateTime& now)
{
    HealthReadings readings;
    readings.volumes = {VolumeReading{VolumeID{QStringLiteral("larkspan-qa-volume")},
                                      QStringLiteral("Larkspan QA Volume"), true, 500'000'000'000,
                                      250'000'000'000}};
    const DriveReading drive{DriveID{QStringLiteral("larkspan-qa-drive")},
                             WholeDisk{QStringLiteral("disk0")},
                             QStringLiteral("Larkspan QA Drive"),
                             true,
                             QStringLiteral("PCI"),
                             500'000'000'000,
                             SmartStatus::verified};
    readings.drives = Sourced<QList<DriveReading>>::fresh({drive}, now);
    PowerSourceSample power;
    power.isCharging = false;
    power.health = QStringLiteral("Good");
    BatteryRegistrySample registry;
    registry.cycleCount = 42;
    registry.designCapacity = 1000;
    registry.appleRawMaxCapacity = 900;
    registry.maxCapacity = 900;
    readings.battery = Sourced<Battery>::fresh(StorageHealthParsing::battery(power, registry, std::nullopt), now);
    return readings;
}

// ---- Answers to the user ----

void StorageHealthStore::handle(const AlertAction& action)
{
    std::visit(
        [this](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, AlertAction::Show>) {
                // onRoute does nothing until someone replaces it, so an action that arrives early
                // is dropped without harm.
                onRoute(StorageHealthRoute{Feature::driveHealth});
            } else if constexpr (std::is_same_v<Case, AlertAction::ReviewJunk>) {
                onRoute(StorageHealthRoute{Feature::clean});
            } else if constexpr (std::is_same_v<Case, AlertAction::OpenDiskMap>) {
                onRoute(StorageHealthRoute{Feature::analyze});
            } else if constexpr (std::is_same_v<Case, AlertAction::LearnMore>) {
                onRoute(StorageHealthRoute{HelpTopic::driveHealth});
            } else if constexpr (std::is_same_v<Case, AlertAction::BackUpNow>) {
                m_probes.openURL(StorageHealthLinks::timeMachineSettings());
            } else if constexpr (std::is_same_v<Case, AlertAction::Snooze>) {
                // The scope sets the length: seven days for a drive, 24 hours for a volume.
                const bool drive = std::holds_alternative<SnoozeScope::Drive>(value.scope.value);
                const QDateTime until = m_probes.now().addSecs(drive ? kDriveSnooze : kVolumeSnooze);
                m_ledger = StorageHealthRules::apply(LedgerEvent{LedgerEvent::Snooze{value.scope, until}}, m_ledger);
                // Written at once, so the snooze holds even if the application quits before the
                // queued check.
                writeLedger();
                // The snooze shows in the snapshot and the arming after a
                // check, which runs on its own; the caller does not wait.
                QMetaObject::invokeMethod(
                    this, [this] { check(CheckReason::settingsChanged); }, Qt::QueuedConnection);
            }
        },
        action.value);
}

void StorageHealthStore::handle(const QString& actionIdentifier, const QString& id)
{
    const QString& a = actionIdentifier;
    // An empty identifier stands for opening the alert itself. The key passed along is only a
    // filler, as handle() does not look at it for Show. Unknown identifiers, and a snooze without
    // an id, do nothing.
    if (a.isEmpty())
        handle(AlertAction{AlertAction::Show{AlertKey::batteryService()}});
    else if (a == QLatin1String("reviewJunk"))
        handle(AlertAction{AlertAction::ReviewJunk{}});
    else if (a == QLatin1String("openDiskMap"))
        handle(AlertAction{AlertAction::OpenDiskMap{}});
    else if (a == QLatin1String("backUpNow"))
        handle(AlertAction{AlertAction::BackUpNow{}});
    else if (a == QLatin1String("learnMore"))
        handle(AlertAction{AlertAction::LearnMore{}});
    else if (a == QLatin1String("snooze24h") && !id.isEmpty())
        handle(AlertAction{AlertAction::Snooze{SnoozeScope::volume(VolumeID{id})}});
    else if (a == QLatin1String("snooze7d") && !id.isEmpty())
        handle(AlertAction{AlertAction::Snooze{SnoozeScope::drive(DriveID{id})}});
}

void StorageHealthStore::acknowledge(const Announcement& announcement)
{
    m_ledger = StorageHealthRules::apply(
        LedgerEvent{LedgerEvent::Announced{announcement.drive, announcement.episode}}, m_ledger);
    writeLedger();
    // Drawn again from the readings at hand, without a check, so the announcement goes away at
    // once. If another failing drive is still unacknowledged, its announcement takes the place.
    publishSnapshot(StorageHealthRules::snapshot(m_ledger, m_readings, m_settings, m_probes.now()));
}

void StorageHealthStore::acknowledge()
{
    // Passes a copy, because the call replaces m_snapshot, where the original lives.
    if (m_snapshot.announcement)
        acknowledge(Announcement(*m_snapshot.announcement));
}

QFuture<void> StorageHealthStore::update(SettingsEdit edit)
{
    auto pending = std::make_shared<Edit>();
    pending->edit = std::move(edit);
    pending->done = std::make_shared<QPromise<void>>();
    pending->done->start();
    QFuture<void> answer = pending->done->future();
    // The edit is queued even when nothing else is waiting, so that all edits take the same path.
    // The future finishes once the edit is applied and its check has answered.
    m_edits.push_back(pending);
    runEdits();
    return answer;
}

void StorageHealthStore::runEdits()
{
    // One permission question at a time: edits made while it is open wait
    // here and are applied, in order, to the settings it leaves behind.
    while (!m_asking && !m_edits.empty()) {
        std::shared_ptr<Edit> pending = m_edits.front();
        m_edits.pop_front();
        // Each edit starts from the settings the one before it left, so two quick edits to
        // different fields are both kept.
        const AlertSettings unchanged = m_settings;
        AlertSettings edited = m_settings;
        if (pending->edit)
            pending->edit(edited);
        // Only switching alerts from off to on asks for permission; other edits are applied
        // straight away.
        if (edited.notificationsOn && !unchanged.notificationsOn) {
            m_asking = true;
            afterwards(this, m_probes.requestPermission(),
                       [this, pending, edited](NotificationAuthorization answer) mutable {
                           // Cleared before the queue goes on, or runEdits() below would stop at
                           // once and leave the waiting edits where they are.
                           m_asking = false;
                           setPermission(answer);
                           // Without permission only the switch goes back to off; other changes
                           // made by the same edit are kept.
                           if (answer != NotificationAuthorization::authorized)
                               edited.notificationsOn = false;
                           finishEdit(*pending, std::move(edited));
                           runEdits();
                       });
            return;
        }
        finishEdit(*pending, std::move(edited));
    }
}

void StorageHealthStore::finishEdit(Edit& edit, AlertSettings edited)
{
    // Stored before the check, which then judges the volumes by the new rules.
    setSettings(std::move(edited));
    (void)m_files.write(m_settings, m_files.settingsFile()); // a failed write is retried at the next edit
    auto done = edit.done;
    // If a check is already running, the new one is only noted and this future finishes without
    // waiting for it.
    afterwards(this, check(CheckReason::settingsChanged), [done] { done->finish(); });
}

QFuture<void> StorageHealthStore::watch(const VolumeID& volume)
{
    return update([volume](AlertSettings& settings) {
        const auto rule = settings.volumes.find(volume);
        // A volume with a saved rule keeps its own thresholds and is only switched on; one without
        // gets the default thresholds.
        VolumeRule watched = rule != settings.volumes.end()
            ? rule->second
            : VolumeRule::withDefaultThresholds(false);
        watched.watched = true;
        settings.volumes[volume] = watched;
    });
}

void StorageHealthStore::watch(const QString& volumeId)
{
    // An empty id is ignored, so no rule is saved for a volume that does not exist.
    if (!volumeId.isEmpty())
        watch(VolumeID{volumeId});
}

/*
 * Runs the real StorageHealthStore against a fake system: probes that answer from fields, a
 * cadence that sleeps until the test wakes it, and a throwaway folder for the settings and ledger
 * files. A test sets up the fake and any saved settings first, then makes the store, asks for a
 * check or fires a captured handler, and waits on a condition before it asserts. Call lists,
 * counters and saved files show what the store did. Held promises stop a check, a permission
 * question or a delivery halfway, so that overlapping work can be observed.
 */
#include "support/TestEnvironment.h"
#include "health/StorageHealthStore.h"

#include "health/StorageHealthRules.h"
#include "system/probes/PropertyList.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <mutex>

namespace {

using TestEnvironment::waitUntil;

// The predicate never holds, so this waits out its whole limit. It gives unwanted work the time to
// show itself before a test asserts that nothing more happened.
void settle()
{
    waitUntil([] { return false; }, 30);
}

// Gives false when the future is still open at the time limit, so the caller's ASSERT fails
// instead of the test hanging as it could in waitForFinished().
bool finished(const QFuture<void>& future)
{
    return waitUntil([&] { return future.isFinished(); });
}

QByteArray listPlist(std::initializer_list<const char*> names)
{
    QVariantList disks;
    for (const char* name : names)
        disks.append(QString::fromUtf8(name));
    return PropertyList::toXml(QVariantMap{{QStringLiteral("WholeDisks"), disks}});
}

// Model and SMART text vary, the rest is fixed: every drive made here counts as internal, on PCI,
// with 512 GB.
QByteArray infoPlist(const QString& model, const QString& smart)
{
    return PropertyList::toXml(QVariantMap{{QStringLiteral("MediaName"), model},
                                           {QStringLiteral("BusProtocol"), QStringLiteral("PCI")},
                                           {QStringLiteral("TotalSize"), qint64(512 * GB)},
                                           {QStringLiteral("Internal"), true},
                                           {QStringLiteral("SMARTStatus"), smart}});
}

// A reader that ended with an error, as opposed to one that returned bytes which do not parse. The
// store treats the two differently for the battery profile.
HealthReadRunner::Reading failure()
{
    return unexpected(HealthReadError{HealthReadError::Kind::Exited, 1});
}

// The system behind the probes: what each reader answers, the order of the
// calls, and futures the test holds open. Readers run on the store's own
// threads, so what they touch is guarded.
struct FakeSystem {
    std::mutex mutex; // guards the readers' part below
    QStringList calls;
    QList<VolumeReading> volumes;
    // By default there is one verified drive, no battery and a battery profile read that fails, so
    // each pass that wants the profile asks for it again.
    HealthReadRunner::Reading list = listPlist({"disk0"});
    QHash<QString, HealthReadRunner::Reading> info{{"disk0", infoPlist("SSD", "Verified")}};
    std::optional<PowerSourceSample> power;
    std::optional<BatteryRegistrySample> registry;
    HealthReadRunner::Reading profile = failure();

    // GUI thread only.
    QDateTime clock = moment(0);
    NotificationAuthorization permission = NotificationAuthorization::notDetermined;
    NotificationAuthorization answer = NotificationAuthorization::authorized;
    int permissionReads = 0;
    int permissionRequests = 0;
    bool holdChecks = false; // each check waits at its permission read
    QList<std::shared_ptr<QPromise<NotificationAuthorization>>> heldChecks;
    bool holdRequests = false;
    QList<std::shared_ptr<QPromise<NotificationAuthorization>>> heldRequests;
    bool holdDeliveries = false;
    QList<std::shared_ptr<QPromise<void>>> heldDeliveries;
    QList<Delivery> delivered;
    int registrations = 0;
    QList<QUrl> opened;
    int powerWatches = 0;
    int workspaceWatches = 0;
    std::function<void()> onPower;
    std::function<void(CheckReason)> onWorkspace;
    int relays = 0;
    std::function<void(const AlertAction&)> relay;
    QList<double> sleeps;
    std::function<void()> wakeCadence;
    int rearms = 0;

    // Takes the mutex itself, and std::mutex is not recursive. The readers below therefore record
    // their call before they lock to copy their answer; the other order would lock twice on one
    // thread.
    void call(const QString& name)
    {
        std::lock_guard lock(mutex);
        calls.append(name);
    }
    // Hands over the list and empties it, so the next expectation covers just the calls made
    // since.
    QStringList takeCalls()
    {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }

    void releaseChecks()
    {
        // The list is emptied before any promise finishes, because finishing one can let the store
        // begin another check that adds a new promise to it. The result is the permission at
        // release time, not at the time of the read.
        for (const auto& promise : std::exchange(heldChecks, {})) {
            promise->addResult(permission);
            promise->finish();
        }
    }
    void releaseRequests()
    {
        for (const auto& promise : std::exchange(heldRequests, {})) {
            promise->addResult(answer);
            promise->finish();
        }
    }

    StorageHealthProbes probes()
    {
        // The probes hold a plain pointer, so the fake must outlive the store. The fixture owns
        // the fake and the tests own their stores as locals, which go first.
        FakeSystem* f = this;
        StorageHealthProbes p;
        p.now = [f] { return f->clock; };
        p.localVolumes = [f] {
            f->call("volumes");
            std::lock_guard lock(f->mutex);
            return f->volumes;
        };
        p.diskutil = [f](const DiskutilQuery& query) {
            if (const auto* info = std::get_if<DiskutilQuery::Info>(&query.value)) {
                f->call("info " + info->disk.name);
                std::lock_guard lock(f->mutex);
                return f->info.value(info->disk.name, failure());
            }
            f->call("list");
            std::lock_guard lock(f->mutex);
            return f->list;
        };
        p.powerData = [f] {
            f->call("profile");
            std::lock_guard lock(f->mutex);
            return f->profile;
        };
        p.powerSample = [f] {
            f->call("power");
            std::lock_guard lock(f->mutex);
            return f->power;
        };
        p.registrySample = [f] {
            f->call("registry");
            std::lock_guard lock(f->mutex);
            return f->registry;
        };
        p.permission = [f] {
            // Each check reads the permission once, so the tests use this counter as the number of
            // checks that got that far.
            ++f->permissionReads;
            if (!f->holdChecks)
                return QtFuture::makeReadyFuture(f->permission);
            auto promise = std::make_shared<QPromise<NotificationAuthorization>>();
            // The future is left open until releaseChecks(), which stops the check here, before it
            // reads any volume or drive.
            promise->start();
            f->heldChecks.append(promise);
            return promise->future();
        };
        p.requestPermission = [f] {
            ++f->permissionRequests;
            if (!f->holdRequests)
                return QtFuture::makeReadyFuture(f->answer);
            auto promise = std::make_shared<QPromise<NotificationAuthorization>>();
            promise->start();
            f->heldRequests.append(promise);
            return promise->future();
        };
        p.deliver = [f](const Delivery& delivery) {
            // Recorded when a delivery begins; with holdDeliveries its future stays open, which is
            // how a test sees whether the next one waits.
            f->delivered.append(delivery);
            if (!f->holdDeliveries)
                return QtFuture::makeReadyFuture();
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            f->heldDeliveries.append(promise);
            return promise->future();
        };
        p.registerCategories = [f] {
            ++f->registrations;
            return QtFuture::makeReadyFuture();
        };
        p.openURL = [f](const QUrl& url) { f->opened.append(url); };
        p.watchPower = [f](std::function<void()> handler) -> StorageHealthProbes::Watch {
            ++f->powerWatches;
            f->onPower = std::move(handler);
            return std::make_unique<QObject>();
        };
        p.watchWorkspace = [f](std::function<void(CheckReason)> handler) {
            ++f->workspaceWatches;
            f->onWorkspace = std::move(handler);
            std::vector<StorageHealthProbes::Watch> watches;
            watches.push_back(std::make_unique<QObject>());
            return watches;
        };
        return p;
    }
};

// Replaces real waiting: sleep() returns at once, notes the seconds and stores the wake-up, which
// runs when a test calls fireCadence(). There is one slot, so a later sleep replaces the wake-up
// of an earlier one, and rearm() is counted without touching it. The system is borrowed, not
// owned.
class FakeCadence final : public StorageHealthStore::Cadence {
public:
    explicit FakeCadence(FakeSystem* system) : m_system(system) {}
    void sleep(double seconds, std::function<void()> done) override
    {
        m_system->sleeps.append(seconds);
        m_system->wakeCadence = std::move(done);
    }
    void rearm() override { ++m_system->rearms; }

private:
    FakeSystem* m_system;
};

class StorageHealthStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
    TestEnvironment::ThrowawayFolder dir;
    // Built from dir, so it has to be declared after it: members are initialised in declaration
    // order.
    StorageHealthFiles files{dir.path() + QStringLiteral("/Library/Application Support/Larkspan")};

    // The store loads the saved settings as it is made, so a test that needs some writes them
    // before calling this. Stores made in the same test share the folder and the fake.
    std::unique_ptr<StorageHealthStore> make(std::optional<QString> fixtureHome = std::nullopt)
    {
        StorageHealthStore::Environment environment;
        FakeSystem* f = fake.get();
        environment.attachRelay = [f](std::function<void(const AlertAction&)> handler) {
            ++f->relays;
            f->relay = std::move(handler);
        };
        environment.makeCadence = [f] { return std::make_unique<FakeCadence>(f); };
        environment.fixtureHome = [fixtureHome] { return fixtureHome; };
        return std::make_unique<StorageHealthStore>(fake->probes(), files, environment);
    }

    // Runs the cadence's pending wake-up.
    void fireCadence()
    {
        ASSERT_TRUE(fake->wakeCadence);
        // The slot is emptied before the call, since the wake-up may ask for the next sleep and
        // fill it again; clearing afterwards could lose that one.
        std::exchange(fake->wakeCadence, nullptr)();
    }

    QByteArray fileBytes(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A file that is absent or can't be decoded gives default values, the same as a saved default
    // would. Tests that care whether a write took place check for the file itself.
    AlertLedger savedLedger() const
    {
        return StorageHealthFiles::decodeLedger(fileBytes(files.ledgerFile())).value_or(AlertLedger());
    }
    AlertSettings savedSettings() const
    {
        return StorageHealthFiles::decodeSettings(fileBytes(files.settingsFile())).value_or(AlertSettings());
    }

    void batteryPresent(bool charging = false)
    {
        std::lock_guard lock(fake->mutex);
        fake->power = PowerSourceSample{charging, QStringLiteral("Good"), std::nullopt};
        fake->registry = BatteryRegistrySample{42, 1000, 900, 900};
    }
};

TEST_F(StorageHealthStoreTest, FirstSnapshotBeforeAnyCheck)
{
    // A nearly full startup volume in the saved settings changes nothing yet:
    // there are no readings.
    AlertSettings saved;
    saved.batteryBelowEighty = true;
    saved.volumes[VolumeID{"S"}] = VolumeRule{true, {15, 10}, {5, 3}};
    ASSERT_TRUE(files.write(saved, files.settingsFile()));
    // A check would find 1 GB free and change the snapshot, so the empty volume list below shows
    // that making the store reads nothing.
    fake->volumes = {volume("S", 100 * GB, 1 * GB, true)};

    auto store = make();
    EXPECT_EQ(store->settings(), saved);
    EXPECT_TRUE(store->snapshot().volumes.isEmpty());
    EXPECT_TRUE(std::holds_alternative<DrivesState::Loading>(store->snapshot().drives.value));
    EXPECT_FALSE(store->snapshot().battery);
    EXPECT_EQ(store->snapshot().nextCheck, moment(300));
    EXPECT_EQ(store->permission(), NotificationAuthorization::notDetermined);
    EXPECT_FALSE(store->lastChecked());
    EXPECT_FALSE(store->checking());
    settle();
    EXPECT_TRUE(fake->takeCalls().isEmpty()); // it starts nothing
    EXPECT_EQ(fake->relays, 0);
}

TEST_F(StorageHealthStoreTest, StartAttachesWatchesAndRunsTheLaunchCheckOnce)
{
    fake->volumes = {volume("B", 500 * GB, 200 * GB), volume("S", 100 * GB, 50 * GB, true)};
    {
        std::lock_guard lock(fake->mutex);
        fake->list = listPlist({"disk0", "disk2"});
        fake->info.insert("disk2", infoPlist("USB", "Not Supported"));
    }
    batteryPresent();
    fake->permission = NotificationAuthorization::denied;
    auto store = make();
    QSignalSpy checked(store.get(), &StorageHealthStore::lastCheckedChanged);
    store->start();
    // The second call must add nothing: the counters below stay at one relay, one watch of each
    // kind, one check and one sleep.
    store->start();
    // Waits for both the finished check and the first sleep, whichever comes last; settle() then
    // leaves room for a second check to appear.
    ASSERT_TRUE(waitUntil([&] { return store->lastChecked().has_value() && !fake->sleeps.isEmpty(); }));
    settle();

    EXPECT_EQ(fake->relays, 1);
    EXPECT_EQ(fake->powerWatches, 1);
    EXPECT_EQ(fake->workspaceWatches, 1);
    EXPECT_EQ(fake->registrations, 1);
    EXPECT_EQ(fake->permissionReads, 1);
    EXPECT_EQ(fake->sleeps, QList<double>{300.0});
    EXPECT_EQ(checked.count(), 1);
    // Each reader in turn: volumes, the drive list, each drive, the battery.
    EXPECT_EQ(fake->takeCalls(), (QStringList{"volumes", "list", "info disk0", "info disk2", "power", "registry",
                                              "profile"}));
    EXPECT_EQ(store->permission(), NotificationAuthorization::denied);
    EXPECT_EQ(*store->lastChecked(), moment(0));

    const DriveHealthSnapshot& shown = store->snapshot();
    ASSERT_EQ(shown.volumes.size(), 2);
    const auto* ready = std::get_if<DrivesState::Ready>(&shown.drives.value);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->rows.size(), 2);
    ASSERT_TRUE(shown.battery);
    EXPECT_EQ(shown.battery->reading.maxCapacityPercent, 90);
    // The evaluation's ledger is what was saved.
    EXPECT_EQ(savedLedger().history.days.size(), 1);
}

TEST_F(StorageHealthStoreTest, ChecksAskedForDuringACheckCollapseIntoTheLastOne)
{
    fake->volumes = {volume("S", 100 * GB, 50 * GB, true)};
    batteryPresent();
    auto store = make();
    fake->holdChecks = true;
    const QFuture<void> first = store->check(CheckReason::launch);
    ASSERT_TRUE(waitUntil([&] { return fake->heldChecks.size() == 1; }));
    EXPECT_TRUE(store->checking());

    // Both return at once; only the last waits.
    const QFuture<void> second = store->check(CheckReason::userRequested);
    // This request replaces the waiting one, it does not queue behind it: the follow-up runs with
    // the reason settingsChanged, and the fuller reading that userRequested would bring is
    // dropped.
    const QFuture<void> third = store->check(CheckReason::settingsChanged);
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(third.isFinished());
    fake->releaseChecks();
    // releaseChecks() emptied the list, so one held promise here belongs to the follow-up check.
    // The first future covers that one too and is still open.
    ASSERT_TRUE(waitUntil([&] { return fake->heldChecks.size() == 1; }));
    EXPECT_FALSE(first.isFinished());
    fake->takeCalls();
    fake->releaseChecks();
    ASSERT_TRUE(finished(first));
    EXPECT_FALSE(store->checking());
    // The settingsChanged check read the volumes and nothing else.
    EXPECT_EQ(fake->takeCalls(), QStringList{"volumes"});
    EXPECT_EQ(fake->permissionReads, 2);
}

TEST_F(StorageHealthStoreTest, TheCadenceSleepsUntilTheNextCheckAndAtLeastOneSecond)
{
    fake->volumes = {volume("S", 100 * GB, 50 * GB, true)};
    auto store = make();
    store->start();
    ASSERT_TRUE(waitUntil([&] { return fake->sleeps.size() == 1; }));
    EXPECT_EQ(fake->sleeps.last(), 300.0);

    // Woken late: the timed check runs, the next one is 300 s after it.
    fake->clock = moment(400);
    fireCadence();
    ASSERT_TRUE(waitUntil([&] { return fake->sleeps.size() == 2; }));
    EXPECT_EQ(fake->sleeps.last(), 300.0);
    EXPECT_EQ(*store->lastChecked(), moment(400));

    // Near the low line the checks come every 30 s.
    fake->volumes = {volume("S", 100 * GB, 20 * GB, true)};
    fireCadence();
    ASSERT_TRUE(waitUntil([&] { return fake->sleeps.size() == 3; }));
    EXPECT_EQ(fake->sleeps.last(), 30.0);

    // While a long check runs, each wake-up records a timed check and sleeps
    // the least time, as the next check is already due.
    fake->holdChecks = true;
    store->check(CheckReason::userRequested);
    fake->clock = moment(500);
    fireCadence();
    ASSERT_TRUE(waitUntil([&] { return fake->sleeps.size() == 4; }));
    // The next check was set for 430 and the clock says 500, which leaves -70 s; the wait is
    // raised to the minimum of 1 s so that the cadence does not spin.
    EXPECT_EQ(fake->sleeps.last(), 1.0);
    // The second wake-up replaces the timed check already waiting, so the two lead to one further
    // check.
    fireCadence();
    ASSERT_TRUE(waitUntil([&] { return fake->sleeps.size() == 5; }));
    EXPECT_EQ(fake->sleeps.last(), 1.0);
    // Holding ends before the release, because the follow-up check reads the permission too and
    // would otherwise be held in turn.
    fake->holdChecks = false;
    fake->releaseChecks();
    ASSERT_TRUE(waitUntil([&] { return !store->checking(); }));
    EXPECT_EQ(fake->permissionReads, 5); // launch, two timed, Check Now, one waiting timed check
}

TEST_F(StorageHealthStoreTest, EventsStartChecksAndAWakeRearmsTheCadence)
{
    batteryPresent();
    auto store = make();
    store->start();
    ASSERT_TRUE(waitUntil([&] { return !fake->sleeps.isEmpty(); }));
    fake->takeCalls();

    fake->clock = moment(60);
    fake->onPower();
    EXPECT_EQ(fake->permissionReads, 1); // the event itself does nothing
    // checking() alone would already be false before the event is picked up, so the count is
    // awaited with it.
    ASSERT_TRUE(waitUntil([&] { return fake->permissionReads == 2 && !store->checking(); }));
    // A power change reads the battery; the drives are still fresh.
    EXPECT_EQ(fake->takeCalls(), (QStringList{"volumes", "power", "registry", "profile"}));

    // The battery was read just now, so a mount goes for the drives alone, even though the profile
    // has failed each time: a missing profile is not fetched without the battery.
    fake->onWorkspace(CheckReason::mount);
    ASSERT_TRUE(waitUntil([&] { return fake->permissionReads == 3 && !store->checking(); }));
    EXPECT_EQ(fake->takeCalls(), (QStringList{"volumes", "list", "info disk0"}));

    // Nothing is stale at 60, so a wake reads the volumes alone. What sets it apart from the other
    // events is the rearm of the cadence.
    fake->onWorkspace(CheckReason::wake);
    ASSERT_TRUE(waitUntil([&] { return fake->permissionReads == 4 && !store->checking(); }));
    EXPECT_EQ(fake->rearms, 1);
    EXPECT_EQ(fake->takeCalls(), QStringList{"volumes"});
}

TEST_F(StorageHealthStoreTest, InFixtureModeNoWatchIsInstalledAndTheReadingsAreFixed)
{
    fake->volumes = {volume("S", 100 * GB, 50 * GB, true)};
    // With a fixture home the fixed readings take the place of the probes: the volume S above must
    // not appear and the call list stays empty. The relay is attached and the cadence sleeps as
    // usual.
    auto store = make(QStringLiteral("/fixture"));
    store->start();
    ASSERT_TRUE(waitUntil([&] { return !fake->sleeps.isEmpty(); }));
    EXPECT_EQ(fake->powerWatches, 0);
    EXPECT_EQ(fake->workspaceWatches, 0);
    EXPECT_EQ(fake->relays, 1);
    EXPECT_TRUE(fake->takeCalls().isEmpty());
    ASSERT_EQ(store->snapshot().volumes.size(), 1);
    EXPECT_EQ(store->snapshot().volumes[0].name, QStringLiteral("Larkspan QA Volume"));
    const auto* ready = std::get_if<DrivesState::Ready>(&store->snapshot().drives.value);
    ASSERT_TRUE(ready);
    ASSERT_EQ(ready->rows.size(), 1);
    EXPECT_EQ(ready->rows[0].smart, SmartStatus::verified);
}

TEST_F(StorageHealthStoreTest, AFailedDriveReadKeepsTheLastKnownList)
{
    auto store = make();
    const auto drivesState = [&] { return store->snapshot().drives.value; };

    // A first read that fails knows nothing.
    {
        std::lock_guard lock(fake->mutex);
        fake->list = failure();
    }
    ASSERT_TRUE(finished(store->check(CheckReason::launch)));
    const auto* first = std::get_if<DrivesState::ReadError>(&store->snapshot().drives.value);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->lastKnown.isEmpty());
    EXPECT_FALSE(first->knownAt);

    {
        std::lock_guard lock(fake->mutex);
        fake->list = listPlist({"disk0"});
    }
    fake->clock = moment(10);
    ASSERT_TRUE(finished(store->check(CheckReason::userRequested)));
    ASSERT_TRUE(std::holds_alternative<DrivesState::Ready>(drivesState()));

    // A detail read fails after a good list: the earlier list stands, and
    // the drives read in this pass are dropped.
    {
        std::lock_guard lock(fake->mutex);
        fake->list = listPlist({"disk0", "disk1"});
        // The bytes arrive but do not parse. One such drive fails the whole pass, though disk0
        // reads well.
        fake->info.insert("disk1", QByteArray("not a property list"));
    }
    // Two failures in a row: the second must carry on the list from time 10 and not the outcome of
    // the first failure.
    for (qint64 at : {20, 30}) {
        fake->clock = moment(at);
        ASSERT_TRUE(finished(store->check(CheckReason::userRequested)));
        const auto* failed = std::get_if<DrivesState::ReadError>(&store->snapshot().drives.value);
        ASSERT_TRUE(failed);
        ASSERT_EQ(failed->lastKnown.size(), 1);
        EXPECT_EQ(failed->lastKnown[0].model, QStringLiteral("SSD"));
        EXPECT_EQ(failed->knownAt, moment(10)); // moves only with a good read
    }
}

TEST_F(StorageHealthStoreTest, AComputerWithoutABatteryRecordsItOnceAndKeepsIt)
{
    auto store = make();
    ASSERT_TRUE(finished(store->check(CheckReason::launch)));
    EXPECT_FALSE(store->snapshot().battery);
    fake->takeCalls();
    // Past the battery's 1,800 s limit and well short of the drives' six hours; the drives are
    // read here because the user asked.
    fake->clock = moment(4000);
    ASSERT_TRUE(finished(store->check(CheckReason::userRequested)));
    EXPECT_EQ(fake->takeCalls(), (QStringList{"volumes", "list", "info disk0", "power", "registry", "profile"}));
    EXPECT_FALSE(store->snapshot().battery);

    // A battery that turns up later is read as present.
    batteryPresent();
    // The clock has not moved, so the absent battery is still a fresh reading; a power change
    // reads it regardless.
    ASSERT_TRUE(finished(store->check(CheckReason::powerChanged)));
    ASSERT_TRUE(store->snapshot().battery);
}

TEST_F(StorageHealthStoreTest, AProfileThatDoesNotParseStillCountsAsRead)
{
    {
        std::lock_guard lock(fake->mutex);
        // The profile reader succeeds with bytes that are not JSON. That sets the time of the
        // profile read, unlike the failing default, which would be asked for again at the power
        // change below.
        fake->profile = QByteArray("{ not json");
    }
    auto store = make();
    ASSERT_TRUE(finished(store->check(CheckReason::launch)));
    fake->takeCalls();
    fake->clock = moment(60);
    ASSERT_TRUE(finished(store->check(CheckReason::powerChanged)));
    // The profile is not read again for six hours.
    EXPECT_EQ(fake->takeCalls(), (QStringList{"volumes", "power", "registry"}));
}

TEST_F(StorageHealthStoreTest, AnUnchangedLedgerIsNotWrittenAgain)
{
    fake->volumes = {volume("S", 100 * GB, 50 * GB, true)};
    auto store = make();
    ASSERT_TRUE(finished(store->check(CheckReason::launch)));
    ASSERT_TRUE(QFile::exists(files.ledgerFile()));
    ASSERT_TRUE(QFile::remove(files.ledgerFile()));

    fake->clock = moment(30);
    // Same day and same 50 GB: the new ledger equals the old one, so nothing is written although
    // the check counts as done.
    ASSERT_TRUE(finished(store->check(CheckReason::settingsChanged)));
    EXPECT_EQ(*store->lastChecked(), moment(30));
    EXPECT_FALSE(QFile::exists(files.ledgerFile()));

    // A lower free space is a new daily low: written.
    fake->volumes = {volume("S", 100 * GB, 40 * GB, true)};
    ASSERT_TRUE(finished(store->check(CheckReason::settingsChanged)));
    EXPECT_TRUE(QFile::exists(files.ledgerFile()));
}

TEST_F(StorageHealthStoreTest, DeliveriesGoOutOneAfterAnotherStorageThenSmartThenBattery)
{
    AlertSettings on;
    on.notificationsOn = true;
    ASSERT_TRUE(files.write(on, files.settingsFile()));
    fake->permission = NotificationAuthorization::authorized;
    // 2 GB is under both lines; the critical alert stands for the volume and no low alert goes
    // with it.
    fake->volumes = {volume("S", 100 * GB, 2 * GB, true)};
    {
        std::lock_guard lock(fake->mutex);
        fake->info.insert("disk0", infoPlist("SSD", "Failing"));
        fake->power = PowerSourceSample{false, QStringLiteral("Poor"), std::nullopt};
    }
    fake->holdDeliveries = true;
    auto store = make();
    const QFuture<void> done = store->check(CheckReason::launch);
    ASSERT_TRUE(waitUntil([&] { return fake->delivered.size() == 1; }));
    settle();
    EXPECT_EQ(fake->delivered.size(), 1); // the next waits for this one
    while (!fake->heldDeliveries.isEmpty()) {
        // Counted before the promise finishes, because the next delivery may start inside
        // finish(). Each round ends one delivery, then waits for the next to begin or for the
        // check to end; the loop stops when no promise is held.
        const int sent = fake->delivered.size();
        std::exchange(fake->heldDeliveries, {}).first()->finish();
        waitUntil([&] { return fake->delivered.size() > sent || done.isFinished(); });
    }
    ASSERT_TRUE(finished(done));
    QList<int> kinds;
    for (const Delivery& delivery : fake->delivered)
        kinds.append(int(delivery.key.value.index()));
    EXPECT_EQ(kinds, (QList<int>{1, 2, 3})); // critical, SMART failing, battery service
}

TEST_F(StorageHealthStoreTest, EachActionGoesWhereItSays)
{
    auto store = make();
    QList<StorageHealthRoute> routes;
    store->onRoute = [&](const StorageHealthRoute& route) { routes.append(route); };
    // For a case without a route, onRoute must not be called at all. Backing up opens a URL
    // instead, and the list of opened URLs is compared after the loop to show that no other action
    // opened one.
    const struct {
        AlertAction action;
        std::optional<StorageHealthRoute> route;
    } cases[] = {
        {{AlertAction::Show{AlertKey::low(VolumeID{"V"})}}, StorageHealthRoute{Feature::driveHealth}},
        {{AlertAction::Show{AlertKey::smartFailing(DriveID{"D"})}}, StorageHealthRoute{Feature::driveHealth}},
        {{AlertAction::ReviewJunk{}}, StorageHealthRoute{Feature::clean}},
        {{AlertAction::OpenDiskMap{}}, StorageHealthRoute{Feature::analyze}},
        {{AlertAction::LearnMore{}}, StorageHealthRoute{HelpTopic::driveHealth}},
        {{AlertAction::BackUpNow{}}, std::nullopt},
    };
    for (const auto& c : cases) {
        routes.clear();
        store->handle(c.action);
        if (c.route)
            EXPECT_EQ(routes, QList<StorageHealthRoute>{*c.route});
        else
            EXPECT_TRUE(routes.isEmpty());
    }
    EXPECT_EQ(fake->opened, QList<QUrl>{StorageHealthLinks::timeMachineSettings()});

    // The names the views use reach the same actions.
    routes.clear();
    store->handle(QString());
    store->handle(QStringLiteral("learnMore"));
    EXPECT_EQ(routes, (QList<StorageHealthRoute>{{Feature::driveHealth}, {HelpTopic::driveHealth}}));
    settle();
    EXPECT_EQ(fake->permissionReads, 0); // none of these checks
}

TEST_F(StorageHealthStoreTest, SnoozesAreSavedAtOnceAndCheckedWithoutWaiting)
{
    auto store = make();
    fake->clock = moment(1000);
    const SnoozeScope volumeScope = SnoozeScope::volume(VolumeID{"V"});
    const SnoozeScope driveScope = SnoozeScope::drive(DriveID{"D"});
    store->handle(AlertAction{AlertAction::Snooze{volumeScope}});
    // Read back with no wait in between, so the save happens inside handle(). The end is the clock
    // plus one day, 1000 + 86,400 = 87,400.
    EXPECT_EQ(savedLedger().snoozedUntil, (std::map<SnoozeScope, QDateTime>{{volumeScope, moment(1000 + 86'400)}}));
    EXPECT_EQ(fake->permissionReads, 0);
    // The text form takes the id as a drive's and snoozes it for seven days, 604,800 s.
    store->handle(QStringLiteral("snooze7d"), QStringLiteral("D"));
    EXPECT_EQ(savedLedger().snoozedUntil.at(driveScope), moment(1000 + 604'800));
    ASSERT_TRUE(waitUntil([&] { return fake->permissionReads >= 1 && !store->checking(); }));
    settle();
    // Two snoozes may give two checks or share one, depending on how they fall, so the count is
    // bounded and not fixed.
    EXPECT_LE(fake->permissionReads, 2);
    EXPECT_EQ(fake->takeCalls().count("volumes"), fake->permissionReads); // volumes only
}

TEST_F(StorageHealthStoreTest, AcknowledgingSavesAndRepublishesWithoutACheck)
{
    auto store = make();
    ASSERT_TRUE(finished(store->check(CheckReason::launch)));
    const int reads = fake->permissionReads;
    const Announcement notice{DriveID{"D"}, moment(5), QStringLiteral("notice")};
    ASSERT_TRUE(QFile::remove(files.ledgerFile()));
    fake->clock = moment(100);
    store->acknowledge(notice);
    EXPECT_EQ(savedLedger().drives.at(DriveID{"D"}).announcedEpisode, moment(5));
    // The snapshot is drawn again at 100, hence 100 + 300, while the last check stays at 0.
    EXPECT_EQ(store->snapshot().nextCheck, moment(400));
    EXPECT_EQ(*store->lastChecked(), moment(0));

    // Again, unchanged: still written.
    ASSERT_TRUE(QFile::remove(files.ledgerFile()));
    // Unlike a check, acknowledging writes even when the ledger is the same as before.
    store->acknowledge(notice);
    EXPECT_TRUE(QFile::exists(files.ledgerFile()));
    settle();
    EXPECT_EQ(fake->permissionReads, reads);
}

TEST_F(StorageHealthStoreTest, SwitchingAlertsOnAsksForPermission)
{
    const struct {
        NotificationAuthorization answer;
        bool savedOn;
    } cases[] = {
        {NotificationAuthorization::authorized, true},
        {NotificationAuthorization::denied, false},
        {NotificationAuthorization::notDetermined, false},
    };
    for (const auto& c : cases) {
        // A file left by the case before could have alerts on already, and switching them on would
        // then ask nothing.
        QFile::remove(files.settingsFile());
        fake->answer = c.answer;
        fake->permissionRequests = 0;
        // The check after the edit reads the permission afresh, so it has to agree with the
        // answer.
        fake->permission = c.answer;
        auto store = make();
        const QFuture<void> done = store->update([](AlertSettings& s) { s.notificationsOn = true; });
        ASSERT_TRUE(finished(done));
        EXPECT_EQ(fake->permissionRequests, 1);
        EXPECT_EQ(store->permission(), c.answer);
        // Without authorisation the switch goes back to off, in memory and in the file; the check
        // runs in each case.
        EXPECT_EQ(store->settings().notificationsOn, c.savedOn);
        EXPECT_EQ(savedSettings().notificationsOn, c.savedOn);
        EXPECT_TRUE(store->lastChecked());
    }
}

TEST_F(StorageHealthStoreTest, OtherEditsNeverAsk)
{
    AlertSettings on;
    on.notificationsOn = true;
    ASSERT_TRUE(files.write(on, files.settingsFile()));
    fake->permission = NotificationAuthorization::authorized;
    auto store = make();
    ASSERT_TRUE(finished(store->check(CheckReason::launch)));
    ASSERT_EQ(store->permission(), NotificationAuthorization::authorized);

    // Alerts are on before and after this edit, so nothing is asked. The next one switches them
    // off, which needs no permission either.
    ASSERT_TRUE(finished(store->update([](AlertSettings& s) { s.batteryBelowEighty = true; })));
    ASSERT_TRUE(finished(store->update([](AlertSettings& s) { s.notificationsOn = false; })));
    EXPECT_EQ(fake->permissionRequests, 0);
    EXPECT_EQ(store->permission(), NotificationAuthorization::authorized);
    EXPECT_FALSE(savedSettings().notificationsOn);
    EXPECT_TRUE(savedSettings().batteryBelowEighty);

    // An edit that changes nothing still saves and checks.
    ASSERT_TRUE(QFile::remove(files.settingsFile()));
    const int reads = fake->permissionReads;
    ASSERT_TRUE(finished(store->update([](AlertSettings&) {})));
    EXPECT_TRUE(QFile::exists(files.settingsFile()));
    EXPECT_EQ(fake->permissionReads, reads + 1);
}

TEST_F(StorageHealthStoreTest, EditsMadeWhileThePermissionQuestionIsOpenAreAllKept)
{
    fake->holdRequests = true;
    auto store = make();
    const QFuture<void> first = store->update([](AlertSettings& s) { s.notificationsOn = true; });
    const QFuture<void> second = store->update([](AlertSettings& s) { s.batteryBelowEighty = true; });
    // Edits are functions applied to the settings of their turn, not whole copies taken now;
    // copies would let the last one undo the two before.
    const QFuture<void> third = store->update([](AlertSettings& s) { s.smartFailing = false; });
    settle();
    EXPECT_EQ(fake->permissionRequests, 1);
    EXPECT_FALSE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    EXPECT_EQ(store->settings(), AlertSettings()); // nothing published yet
    fake->releaseRequests();
    ASSERT_TRUE(finished(first));
    ASSERT_TRUE(finished(second));
    ASSERT_TRUE(finished(third));

    AlertSettings expected;
    expected.notificationsOn = true;
    expected.batteryBelowEighty = true;
    expected.smartFailing = false;
    EXPECT_EQ(store->settings(), expected);
    EXPECT_EQ(savedSettings(), expected);
    EXPECT_EQ(fake->permissionRequests, 1);
}

TEST_F(StorageHealthStoreTest, WatchingAVolumeKeepsItsThresholds)
{
    AlertSettings saved;
    saved.volumes[VolumeID{"X"}] = VolumeRule{false, {40, 20}, {10, 5}};
    ASSERT_TRUE(files.write(saved, files.settingsFile()));
    auto store = make();
    ASSERT_TRUE(finished(store->watch(VolumeID{"X"})));
    // No rule exists for Y: watching creates one with the default thresholds.
    ASSERT_TRUE(finished(store->watch(VolumeID{"Y"})));
    EXPECT_EQ(store->settings().volumes.at(VolumeID{"X"}), (VolumeRule{true, {40, 20}, {10, 5}}));
    EXPECT_EQ(store->settings().volumes.at(VolumeID{"Y"}), (VolumeRule{true, {15, 10}, {5, 3}}));
    EXPECT_EQ(savedSettings(), store->settings());
}

TEST_F(StorageHealthStoreTest, ActionsFromTheRelayReachTheStore)
{
    auto store = make();
    QList<StorageHealthRoute> routes;
    store->onRoute = [&](const StorageHealthRoute& route) { routes.append(route); };
    store->start();
    ASSERT_TRUE(fake->relay);
    fake->relay(AlertAction{AlertAction::ReviewJunk{}});
    EXPECT_EQ(routes, QList<StorageHealthRoute>{{Feature::clean}});
    // Gone: the relay's handler drops the action.
    const auto relay = fake->relay;
    // The copied handler outlives the store, as a system callback might. Calling it must not touch
    // the destroyed object, so routes keeps its single entry.
    store.reset();
    relay(AlertAction{AlertAction::ReviewJunk{}});
    EXPECT_EQ(routes.size(), 1);
}

} // namespace

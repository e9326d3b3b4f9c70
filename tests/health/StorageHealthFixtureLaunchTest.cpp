/*
 * Starts a real store against a fixture home and compares the result with the rules run directly
 * on hand-written readings. The runtime switches are set first, because the home folder is derived
 * from them; the store then checks once while the test pumps the event loop. Both the snapshot in
 * memory and the ledger bytes on disk must match.
 */
#include "health/StorageHealthParsing.h"
#include "support/TestEnvironment.h"
#include "health/StorageHealthRules.h"
#include "health/StorageHealthStore.h"
#include "system/runtime/LarkspanRuntime.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

// Resets the process-wide runtime switches on both sides of the test, so that neither an earlier
// test nor an early return from an ASSERT leaks into the next.
struct Switchboard {
    Switchboard() { LarkspanRuntime::resetForTesting(); }
    ~Switchboard() { LarkspanRuntime::resetForTesting(); }
};

// A verification launch on a fixture home: the store as the application
// makes it, with the live probes (the clock fixed), started once.
TEST(StorageHealthFixtureLaunch, TheLaunchCheckGivesTheFixtureSnapshotAndLedger)
{
    Switchboard switchboard;
    TestEnvironment::ThrowawayFolder home;
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home.path()}, {});
    const QString folder = LarkspanRuntime::homeURL() + QStringLiteral("/Library/Application Support/Larkspan");

    StorageHealthProbes probes = StorageHealthProbes::live();
    probes.now = [] { return moment(0); };
    // Counts installed watchers. It is declared before the store, so the references held by the
    // probes outlive it.
    int watches = 0;
    probes.watchPower = [&watches](std::function<void()>) -> StorageHealthProbes::Watch {
        ++watches;
        return std::make_unique<QObject>();
    };
    probes.watchWorkspace = [&watches](std::function<void(CheckReason)>) {
        ++watches;
        return std::vector<StorageHealthProbes::Watch>();
    };
    auto store = std::make_unique<StorageHealthStore>(probes, StorageHealthFiles{folder});
    store->start();
    QElapsedTimer timer;
    timer.start();
    // The check finishes through the event loop, so waiting without processing events would hang.
    // The time limit turns a stuck check into a failure below.
    while (!store->lastChecked() && timer.elapsed() < TestEnvironment::patienceMs())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(store->lastChecked());

    // What the fixture says, evaluated from nothing.
    HealthReadings readings;
    readings.volumes = {
        VolumeReading{VolumeID{"larkspan-qa-volume"}, "Larkspan QA Volume", true, 500'000'000'000, 250'000'000'000}};
    readings.drives = Sourced<QList<DriveReading>>::fresh(
        {DriveReading{DriveID{"larkspan-qa-drive"}, WholeDisk{"disk0"}, "Larkspan QA Drive", true, "PCI",
                      500'000'000'000, SmartStatus::verified}},
        moment(0));
    readings.battery = Sourced<Battery>::fresh(Battery::of(BatteryReading{BatteryCondition::normal, 42, 90, false}),
                                               moment(0));
    const StorageHealthRules::Output expected =
        StorageHealthRules::evaluate({AlertLedger(), readings, AlertSettings(),
                                      NotificationAuthorization::authorized, moment(0)});

    // A fixture launch must not listen to the real machine.
    EXPECT_EQ(watches, 0);
    EXPECT_EQ(store->snapshot(), expected.snapshot);
    EXPECT_EQ(store->permission(), NotificationAuthorization::authorized); // the fixture's desktop allows
    QFile ledger(folder + QStringLiteral("/storage-health-ledger.app.json"));
    ASSERT_TRUE(ledger.open(QIODevice::ReadOnly));
    EXPECT_EQ(ledger.readAll(), StorageHealthFiles::encode(expected.ledger));
    // Checking alone does not write settings.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/storage-alerts-settings.json")));
    store.reset();
}

} // namespace

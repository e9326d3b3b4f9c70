/*
 * Drives SpaceMapStore through its scans with replaced scan runners, volume probes and volume
 * flags, and checks what the store then shows. The replaced runners work in the background while
 * the test thread decides when the event loop turns, so results reach the store at moments the
 * test picks. Semaphores, atomics and the cancel flag settle which side goes first and make late
 * or outdated results happen on purpose. A runner that waits has to be released or cancelled
 * before drainPools(), or the drain does not end.
 */
#include "diskmap/SpaceMapStore.h"
#include "platform/HostLayout.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/TestEnvironment.h"

#include "SpaceMapStoreFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <optional>
#include <utility>

// The whole-disk store's scan: which store a launch makes, which deliveries
// and headlines are applied, the disks that stop a scan, and a stop.

namespace {

using namespace SpaceMapStoreFixture;
using TestEnvironment::s;

TEST(SpaceMapStore, ForLaunchFollowsFixtureMode)
{
    LarkspanRuntime::resetForTesting();
    {
        // Without a fixture home the store points at the data volume of the host and stays idle:
        // launching starts no scan, and the first screen asks for a volume.
        const auto store = SpaceMapStore::forLaunch();
        EXPECT_EQ(store->scanRoot(), HostLayout::current()->dataVolume);
        EXPECT_EQ(store->home(), QDir::cleanPath(QDir::homePath()));
        EXPECT_EQ(store->volumeChoices(), (QList<SpaceMapVolumeChoice>{{HostLayout::current()->dataVolume, "Data"}}));
        EXPECT_EQ(store->primaryScreen(), SpaceMapScreen::chooseVolume);
        EXPECT_EQ(store->phase(), LoadPhase::idle());
    }
    TestEnvironment::ThrowawayFolder fixture(TestEnvironment::home() + "/fixture-XXXXXX");
    // The slash added at the end checks that the root is cleaned: a value ending in “/fixture-ab/”
    // has to give a scan root ending in “/fixture-ab”.
    ScopedEnv env("LARKSPAN_FIXTURE_HOME", (fixture.path() + "/").toUtf8());
    const auto store = SpaceMapStore::forLaunch();
    EXPECT_EQ(store->scanRoot(), QDir::cleanPath(fixture.path()));
    EXPECT_EQ(store->home(), store->scanRoot());
    LarkspanRuntime::resetForTesting();
}

TEST(SpaceMapStore, OnlyTheNewestOfQuickDeliveriesIsApplied)
{
    Folder f;
    std::atomic_bool delivered = false;
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
        progress(snapshotOf(folder(root, {leaf(root + "/first", 10)}), false));
        progress(snapshotOf(folder(root, {leaf(root + "/second", 20)}), true));
        delivered = true;
    };
    SpaceMapStore store(f.root, f.root, env);
    int applies = 0;
    QObject::connect(&store, &SpaceMapStore::snapshotChanged, [&] { ++applies; });
    store.scan();
    EXPECT_EQ(store.phase(), LoadPhase::scanning(s("Measuring the disk…")));
    EXPECT_EQ(store.overlayPhase(), store.phase());
    EXPECT_EQ(store.primaryScreen(), std::nullopt);
    EXPECT_EQ(store.statusScreen(), SpaceMapScreen::measuring);
    // Sleeping instead of turning the event loop keeps both deliveries queued, so the newer one is
    // already there when the store looks. Turning the loop here could apply “first” by itself and
    // bring applies to 2.
    ASSERT_TRUE(waitWithoutEvents([&] { return delivered.load(); }));
    ASSERT_TRUE(waitUntil([&] { return store.headline().capacity == 0 && store.phase() == LoadPhase::ready(); }));
    // One more turn lets a second, unwanted application show up before applies is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(applies, 1);
    ASSERT_TRUE(store.snapshot());
    EXPECT_EQ(store.snapshot()->root.child(0).name(), "second");
    EXPECT_EQ(store.statusScreen(), std::nullopt);
    EXPECT_EQ(store.overlayPhase(), LoadPhase::ready());
    drainPools();
}

TEST(SpaceMapStore, SnapshotsAndHeadlinesOfAReplacedScanAreDropped)
{
    Folder f;
    QSemaphore releaseScan;
    QSemaphore releaseProbe;
    std::atomic_int scans = 0;
    std::atomic_int probes = 0;
    SpaceMapStore::Environment env = quietEnvironment();
    // The first scan and its headline wait until the second scan has started.
    env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
        // The counter tells the runs apart: run 1 blocks and later delivers “stale”, while run 2
        // delivers “fresh” at once.
        if (++scans == 1) {
            releaseScan.acquire();
            progress(snapshotOf(folder(root, {leaf(root + "/stale", 1)}), true));
            return;
        }
        progress(snapshotOf(folder(root, {leaf(root + "/fresh", 2)}), true));
    };
    env.volumeProbe = [&](const QString&) {
        SpaceMapHeadline headline;
        if (++probes == 1) {
            releaseProbe.acquire();
            headline.capacity = 111;
            return headline;
        }
        headline.capacity = 222;
        headline.available = 5;
        headline.snapshotCount = 3;
        return headline;
    };
    {
        // Whatever fails, the waiting tasks are let go before the pools drain.
        const auto letGo = qScopeGuard([&] {
            releaseScan.release();
            releaseProbe.release();
        });
        SpaceMapStore store(f.root, f.root, env);
        store.scan();
        // Both tasks of the first scan must have taken number 1 before the second scan starts.
        // Otherwise a late task could count as number 2, and the outdated and current answers
        // would swap roles.
        ASSERT_TRUE(waitWithoutEvents([&] { return scans == 1 && probes == 1; }));
        store.scan();
        ASSERT_TRUE(waitUntil([&] { return store.headline().capacity == 222; }));
        releaseScan.release();
        releaseProbe.release();
        // The condition stays false, so this turns the event loop until its limit and gives the
        // released “stale” tree and the capacity of 111 time to be applied by mistake.
        waitUntil([] { return false; }, 300);
        ASSERT_TRUE(store.snapshot());
        EXPECT_EQ(store.snapshot()->root.child(0).name(), "fresh");
        EXPECT_EQ(store.headline().capacity, 222);
        EXPECT_EQ(store.headline().available, 5);
        EXPECT_EQ(store.headline().snapshotCount, 3);
        EXPECT_EQ(store.headline().name, QString()); // the probe's name is not copied
    }
    drainPools();
}

TEST(SpaceMapStore, DiskStatesStopTheScanBeforeItStarts)
{
    Folder f;
    using Flags = std::pair<std::optional<bool>, std::optional<bool>>;
    const struct {
        // The first value is judged before the second: false gives network even if the second is
        // true. After that a second value of true gives readOnly. An unknown value stops nothing,
        // so two unknowns are ready.
        Flags flags;
        SpaceMapDisk disk;
    } cases[] = {
        {{false, true}, SpaceMapDisk::network}, // a read-only network volume is a network volume
        {{false, std::nullopt}, SpaceMapDisk::network},
        {{true, true}, SpaceMapDisk::readOnly},
        {{std::nullopt, true}, SpaceMapDisk::readOnly},
        {{std::nullopt, std::nullopt}, SpaceMapDisk::ready},
        {{true, false}, SpaceMapDisk::ready},
    };
    for (const auto& c : cases) {
        int scans = 0;
        SpaceMapStore::Environment env = quietEnvironment();
        env.volumeFlags = [&](const QString&) { return c.flags; };
        env.scanRunner = [&](const QString&, const SpaceMapScanner::Progress&, const std::atomic_bool*) { ++scans; };
        SpaceMapStore store(f.root, f.root, env);
        store.scan();
        EXPECT_TRUE(waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
        EXPECT_EQ(store.disk(), c.disk);
        // With a ready disk the runner may run, so the checks for zero scans and no selection
        // apply to the stopped disks alone.
        if (c.disk == SpaceMapDisk::ready)
            continue;
        EXPECT_EQ(scans, 0);
        EXPECT_EQ(store.phase(), LoadPhase::ready());
        EXPECT_EQ(store.primaryScreen(), c.disk == SpaceMapDisk::network ? SpaceMapScreen::network : SpaceMapScreen::readOnly);
        store.select(f.root + "/x"); // selection is off
        EXPECT_EQ(store.selectedPath(), std::nullopt);
    }

    // This folder is not created, so the scan root is missing although its parent exists.
    SpaceMapStore gone(f.root + "/unplugged", f.root, quietEnvironment());
    gone.scan();
    ASSERT_TRUE(waitUntil([&] { return gone.disk() == SpaceMapDisk::disconnected; }));
    EXPECT_EQ(gone.primaryScreen(), SpaceMapScreen::disconnected);
    EXPECT_EQ(gone.phase(), LoadPhase::ready());
    // The override wins over the missing folder: nothing was created in between, yet the next scan
    // has to report ready.
    gone.diskOverride = SpaceMapDisk::ready;
    gone.scan();
    EXPECT_TRUE(waitUntil([&] { return gone.disk() == SpaceMapDisk::ready; }));
    drainPools();
}

TEST(SpaceMapStore, StopKeepsWhatWasCounted)
{
    Folder f;
    SpaceMapStore::Environment env = quietEnvironment();
    bool sendFirst = true;
    env.scanRunner = [&sendFirst](const QString& root, const SpaceMapScanner::Progress& progress,
                                  const std::atomic_bool* cancelled) {
        if (sendFirst)
            progress(snapshotOf(folder(root, {leaf(root + "/counted", 1)}), false));
        // Holds the scan open until cancel() sets the flag, then delivers once more with what was
        // counted by then.
        while (!cancelled->load())
            QThread::msleep(2);
        progress(snapshotOf(folder(root, {leaf(root + "/counted", 1), leaf(root + "/more", 1)}), false));
    };
    {
        SpaceMapStore store(f.root, f.root, env);
        store.scan();
        ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
        EXPECT_TRUE(store.isScanning());
        store.cancel();
        EXPECT_TRUE(store.scanStopped());
        EXPECT_EQ(store.phase(), LoadPhase::ready());
        // cancel() makes the phase ready at once, but the last delivery comes later and is still
        // taken: the tree grows from one child to two after the stop.
        ASSERT_TRUE(waitUntil([&] { return store.snapshot()->root.childCount() == 2; }));
        EXPECT_FALSE(store.isScanning());
        EXPECT_EQ(store.statusScreen(), SpaceMapScreen::partial);
    }
    // Stopped before anything was counted: stopped, and no busy panel.
    sendFirst = false;
    SpaceMapStore store(f.root, f.root, env);
    store.scan();
    EXPECT_EQ(store.overlayPhase(), LoadPhase::scanning(s("Measuring the disk…")));
    store.cancel();
    EXPECT_TRUE(store.scanStopped());
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_EQ(store.overlayPhase(), LoadPhase::ready());
    EXPECT_EQ(store.statusScreen(), SpaceMapScreen::partial);
    // Here the first tree of all arrives after the stop. It must be kept without turning the store
    // back to scanning.
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
    EXPECT_FALSE(store.isScanning());
    EXPECT_EQ(store.statusScreen(), SpaceMapScreen::partial);
    // A new scan clears the mark.
    store.scan();
    EXPECT_FALSE(store.scanStopped());
    // The runner leaves its loop on the cancel flag alone, so drainPools() would wait forever
    // without this call.
    store.cancel();
    drainPools();
}

} // namespace

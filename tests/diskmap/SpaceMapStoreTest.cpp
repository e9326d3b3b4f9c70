/*
 * Checks SpaceMapStore from launch through scanning, choosing a volume and revealing a path to
 * moving items to the Trash and putting them back. Helpers build trees by hand, and
 * quietEnvironment() gives inert answers in place of the system's; a test swaps in the functions
 * it is about. Background work answers through the event loop, so a test calls the store, waits
 * with waitUntil() and then compares state. Tests that move files use FixtureStore, which scans a
 * temporary home for real. Background work must end before the locals it refers to, which is what
 * drainPools() is for.
 */
#include "diskmap/SpaceMapStore.h"
#include "diskmap/services/SpaceMapTree.h"
#include "platform/HostLayout.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using TestEnvironment::ScopedEnv;
using TestEnvironment::s;
using TestEnvironment::waitUntil;

// A file node named after the last part of its path: “/r/a.bin” gives “a.bin”. It counts as one
// file. Leaves made without an id share file ID 1, so a test that compares identities has to pass
// its own.
SpaceMapNode leaf(const QString& path, qint64 bytes, quint64 id = 1)
{
    SpaceMapNode::Fields fields;
    fields.path = path;
    fields.name = path.section(QLatin1Char('/'), -1);
    fields.allocatedBytes = bytes;
    fields.fileCount = 1;
    fields.fileID = id;
    return SpaceMapNode(fields);
}

// Adds up the bytes and file counts of the direct children, which already carry their own sums, so
// totals hold at any depth. Leaves of 30 and 12 bytes give 42 bytes and 2 files; no children give
// 0 and 0. The folder itself does not count as a file.
SpaceMapNode folder(const QString& path, QList<SpaceMapNode> children)
{
    SpaceMapNode::Fields fields;
    fields.path = path;
    // The last section of “/” is empty, so the root of a disk gets a fixed name instead.
    fields.name = path == QLatin1String("/") ? QStringLiteral("Data") : path.section(QLatin1Char('/'), -1);
    fields.isDirectory = true;
    for (const SpaceMapNode& child : children) {
        fields.allocatedBytes += child.allocatedBytes();
        fields.fileCount += child.fileCount();
    }
    fields.fileID = 7;
    // The children are moved away only here, after the loop above has read them.
    return SpaceMapNode(fields, std::move(children));
}

// Takes the tree by value and moves it on. Pass false for finished to imitate an interim delivery
// and true for the last one of a completed scan; partial stays false unless a test asks for it.
SpaceMapSnapshot snapshotOf(SpaceMapNode root, bool finished, bool partial = false)
{
    SpaceMapSnapshot snapshot;
    snapshot.root = std::move(root);
    snapshot.finished = finished;
    snapshot.partial = partial;
    return snapshot;
}

// An environment that touches nothing: no volumes, no tools, a scan that
// delivers nothing; each test replaces what it exercises.
SpaceMapStore::Environment quietEnvironment()
{
    // Members not replaced below, such as scanRootAllower, keep what live() gave them. A member
    // added to the environment later would therefore act on the real system in these tests until
    // it gets a replacement here.
    SpaceMapStore::Environment env = SpaceMapStore::Environment::live();
    env.volumeProbe = [](const QString&) { return SpaceMapHeadline{}; };
    env.readsFullDiskAccess = [] { return true; };
    env.volumeSource = [] { return QList<SpaceMapMountedVolume>{}; };
    env.scanRunner = [](const QString&, const SpaceMapScanner::Progress&, const std::atomic_bool*) {};
    // This pair lets a scan start; the table in DiskStatesStopTheScanBeforeItStarts shows which
    // pairs stop it.
    env.volumeFlags = [](const QString&) { return std::pair<std::optional<bool>, std::optional<bool>>{true, false}; };
    env.runningBundles = [] { return QStringList{}; };
    return env;
}

// Waits without turning the event loop, so queued calls pile up.
template <typename Condition>
bool waitWithoutEvents(Condition condition)
{
    // 6000 rounds of 5 ms make a limit of about 30 seconds. The condition is asked once more after
    // the loop, so it has to be repeatable and free of side effects.
    for (int i = 0; i < 6000 && !condition(); ++i)
        QThread::msleep(5);
    return condition();
}

// Lets every background task end before the locals it captured go.
void drainPools()
{
    // This waits for tasks but delivers no queued calls; a test that needs their results turns the
    // event loop afterwards. A task still blocked on a semaphore or a cancel flag would make the
    // wait endless, so release or cancel it first. The second pool can be null and is then
    // skipped.
    QThreadPool::globalInstance()->waitForDone();
    if (QThreadPool* waits = ProcessWaitPool::pool())
        waits->waitForDone();
}

// A temporary folder that is removed together with the object. dir stands before root because
// members are initialized in the order of declaration and root reads dir. The canonical path has
// symbolic links resolved, so paths built from root can be compared as text with resolved ones.
struct Folder {
    QTemporaryDir dir{TestEnvironment::home() + "/space-map-store-XXXXXX"};
    QString root = QDir(dir.path()).canonicalPath();
};

// Up to three names are listed and the rest are counted, so ten names end in “7 more”. Sizes go in
// steps of 1000: 999 stays “999 B”, 1000 becomes “1.0 KB” and 4096 is rounded to “4.1 KB”. Without
// names the question speaks of “this item”, and a line break in a name passes through unchanged.
TEST(SpaceMapStore, TrashConfirmationTable)
{
    const QStringList ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const struct {
        QStringList names;
        qint64 bytes;
        const char* question;
    } cases[] = {
        {{}, 0, "Move this item (0 B) to the Trash?"},
        {{}, 4096, "Move this item (4.1 KB) to the Trash?"},
        {{"Movies"}, 1'500'000'000, "Move “Movies” (1.5 GB) to the Trash?"},
        {{"a", "b"}, 999, "Move “a” and “b” (999 B) to the Trash?"},
        {{"a", "b", "c"}, 1000, "Move “a”, “b” and “c” (1.0 KB) to the Trash?"},
        {{"a", "b", "c", "d"}, 2'000'000, "Move “a”, “b”, “c” and 1 more (2.0 MB) to the Trash?"},
        {ten, 0, "Move “a”, “b”, “c” and 7 more (0 B) to the Trash?"},
        {{"line\nbreak"}, 1, "Move “line\nbreak” (1 B) to the Trash?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpaceMapStore::trashConfirmation(c.names, c.bytes), s(c.question)) << c.question;
}

// Launches twice, first on the host's own places and then with a fixture home. The runtime is
// reset at both ends so that this test shares no state with the ones before and after it.
TEST(SpaceMapStore, ForLaunchFollowsFixtureMode)
{
    LarkspanRuntime::resetForTesting();
    {
        // The inner block ends this store before the fixture variable is set, so the two launches
        // do not overlap.
        const auto store = SpaceMapStore::forLaunch();
        EXPECT_EQ(store->scanRoot(), HostLayout::current()->dataVolume);
        EXPECT_EQ(store->home(), QDir::cleanPath(QDir::homePath()));
        EXPECT_EQ(store->volumeChoices(), (QList<SpaceMapVolumeChoice>{{HostLayout::current()->dataVolume, "Data"}}));
        EXPECT_EQ(store->primaryScreen(), SpaceMapScreen::chooseVolume);
        EXPECT_EQ(store->phase(), LoadPhase::idle());
    }
    QTemporaryDir fixture(TestEnvironment::home() + "/fixture-XXXXXX");
    ScopedEnv env("LARKSPAN_FIXTURE_HOME", (fixture.path() + "/").toUtf8());
    // Made after the variable is set: root and home both become the fixture folder, and the slash
    // at the end of the value is cleaned away.
    const auto store = SpaceMapStore::forLaunch();
    EXPECT_EQ(store->scanRoot(), QDir::cleanPath(fixture.path()));
    EXPECT_EQ(store->home(), store->scanRoot());
    LarkspanRuntime::resetForTesting();
}

// Two quick deliveries of one scan must lead to a single snapshotChanged, and the tree shown must
// be the later one.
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
    // These checks run before any event is turned, so scan() itself must set the scanning phase.
    // The busy state is then visible before the first delivery.
    EXPECT_EQ(store.phase(), LoadPhase::scanning(s("Measuring the disk…")));
    EXPECT_EQ(store.overlayPhase(), store.phase());
    EXPECT_EQ(store.primaryScreen(), std::nullopt);
    EXPECT_EQ(store.statusScreen(), SpaceMapScreen::measuring);
    // The event loop stands still while the runner works in the background, so both deliveries are
    // waiting when it turns again. Otherwise the interim tree could be applied first and applies
    // would be 2.
    ASSERT_TRUE(waitWithoutEvents([&] { return delivered.load(); }));
    ASSERT_TRUE(waitUntil([&] { return store.headline().capacity == 0 && store.phase() == LoadPhase::ready(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(applies, 1);
    ASSERT_TRUE(store.snapshot());
    EXPECT_EQ(store.snapshot()->root.child(0).name(), "second");
    EXPECT_EQ(store.statusScreen(), std::nullopt);
    EXPECT_EQ(store.overlayPhase(), LoadPhase::ready());
    drainPools();
}

// An answer belongs to the scan that asked for it: after a second scan() the tree and the headline
// of the first are dropped, even when they arrive last.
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
        // The atomic counter numbers the runs although they may overlap on different threads. Run
        // 1 waits for its semaphore with the outdated tree; run 2 goes straight through.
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
            // 111 marks the outdated probe and 222 the current one, so the capacity tells whose
            // answer the store applied.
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
        // The second scan may start only when both first tasks are in place. If the first probe
        // came late, it could draw number 2 and answer 222 for a replaced scan.
        ASSERT_TRUE(waitWithoutEvents([&] { return scans == 1 && probes == 1; }));
        store.scan();
        ASSERT_TRUE(waitUntil([&] { return store.headline().capacity == 222; }));
        releaseScan.release();
        releaseProbe.release();
        // Waits out the limit with the event loop turning, because a dropped answer gives no
        // signal to wait for.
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

// The table fixes the order of the rules. A first value of false ends as network, whatever the
// second says; then a second value of true ends as readOnly, also when the first is unknown; the
// rest is ready. A scan of a stopped disk must not reach the runner.
TEST(SpaceMapStore, DiskStatesStopTheScanBeforeItStarts)
{
    Folder f;
    using Flags = std::pair<std::optional<bool>, std::optional<bool>>;
    const struct {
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
        // A stopped disk ends in the ready phase as well, so the phase does not tell whether a
        // scan ran; disk() and the counter do.
        EXPECT_TRUE(waitUntil([&] { return store.phase() == LoadPhase::ready(); }));
        EXPECT_EQ(store.disk(), c.disk);
        if (c.disk == SpaceMapDisk::ready)
            continue;
        EXPECT_EQ(scans, 0);
        EXPECT_EQ(store.phase(), LoadPhase::ready());
        EXPECT_EQ(store.primaryScreen(), c.disk == SpaceMapDisk::network ? SpaceMapScreen::network : SpaceMapScreen::readOnly);
        store.select(f.root + "/x"); // selection is off
        EXPECT_EQ(store.selectedPath(), std::nullopt);
    }

    SpaceMapStore gone(f.root + "/unplugged", f.root, quietEnvironment());
    gone.scan();
    EXPECT_EQ(gone.disk(), SpaceMapDisk::disconnected);
    EXPECT_EQ(gone.primaryScreen(), SpaceMapScreen::disconnected);
    EXPECT_EQ(gone.phase(), LoadPhase::ready());
    // The folder is still missing at this point, so a ready answer can come from the override
    // alone.
    gone.diskOverride = SpaceMapDisk::ready;
    gone.scan();
    EXPECT_EQ(gone.disk(), SpaceMapDisk::ready);
    drainPools();
}

// The runner sends an interim tree with one child, waits for the cancel flag and then sends a tree
// with two. The number of children thus tells what was counted before the stop from what arrived
// after it.
TEST(SpaceMapStore, StopKeepsWhatWasCounted)
{
    Folder f;
    SpaceMapStore::Environment env = quietEnvironment();
    // A plain bool is enough: the test changes it after the first runner has delivered its last
    // tree and before the second store starts a scan.
    bool sendFirst = true;
    env.scanRunner = [&sendFirst](const QString& root, const SpaceMapScanner::Progress& progress,
                                  const std::atomic_bool* cancelled) {
        if (sendFirst)
            progress(snapshotOf(folder(root, {leaf(root + "/counted", 1)}), false));
        while (!cancelled->load())
            QThread::msleep(2);
        progress(snapshotOf(folder(root, {leaf(root + "/counted", 1), leaf(root + "/more", 1)}), false));
    };
    {
        SpaceMapStore store(f.root, f.root, env);
        store.scan();
        // Waiting for the first tree makes sure that the scan runs and has counted something when
        // cancel() is called.
        ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
        EXPECT_TRUE(store.isScanning());
        store.cancel();
        EXPECT_TRUE(store.scanStopped());
        EXPECT_EQ(store.phase(), LoadPhase::ready());
        // The stop shows at once, while the last counts arrive later. They are applied all the
        // same, so what the runner counted up to the cancel is not lost.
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
    // No interim tree was sent this time, so the delivery after the stop is the first. The partial
    // state has to be the same before and after it arrives.
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
    EXPECT_FALSE(store.isScanning());
    EXPECT_EQ(store.statusScreen(), SpaceMapScreen::partial);
    // A new scan clears the mark.
    store.scan();
    EXPECT_FALSE(store.scanStopped());
    // The new scan runs in the same endless loop, so it has to be cancelled before the pools are
    // drained.
    store.cancel();
    drainPools();
}

// The split depends on where the scan root lies. A root that is the home, the homes folder or
// something below the homes folder counts wholly as the user's. For another root the child that is
// the homes folder is the user's share and the remainder is the system's: children of 30 and 12
// bytes give 30 and 12.
TEST(SpaceMapStore, UserAndSystemShares)
{
    Folder f;
    // Layouts whose homes folder lies in the test folder, so that the test
    // folder stands for a whole disk wherever it is, and a scan can start at
    // the homes folder, in a home, and beside it under a name that merely
    // begins alike.
    const auto placed = [&](HostLayout layout, const QString& users) {
        // Only the homes folder is replaced; the other entries of the layout stay as the platform
        // function made them.
        layout.usersFolder = f.root + users;
        return layout;
    };
    const HostLayout mac = placed(HostLayout::macOS(), "/Users");
    const HostLayout onLinux = placed(HostLayout::linuxHost("/home/ann", "ann"), "/home");
    const HostLayout local = placed(HostLayout::linuxHost("/home/ann", "ann"), "/homes");
    // A missing root would end as disconnected instead of being scanned, so the roots used below
    // the test folder have to exist.
    for (const char* sub : {"/homes/bob/Documents", "/homesick", "/ann"})
        ASSERT_TRUE(QDir().mkpath(f.root + sub));
    // The lower-case “users” row shows that names must match exactly: the user gets 0 and the
    // system 30 + 12 = 42. In the “homesick” row a bare text comparison with “/homes” would match
    // and give the 8 bytes to the user.
    const struct {
        HostLayout layout;
        QString root;
        QString home;
        QList<SpaceMapNode> children;
        qint64 user;
        qint64 system;
    } cases[] = {
        // A whole disk: only the homes folder is the user's.
        {mac, f.root, "/Users/ann", {leaf(f.root + "/Users", 30), leaf(f.root + "/Library", 12)}, 30, 12},
        {mac, f.root, "/Users/ann", {leaf(f.root + "/users", 30), leaf(f.root + "/Library", 12)}, 0, 42},
        {onLinux, f.root, "/home/ann", {leaf(f.root + "/usr", 5), leaf(f.root + "/home", 9)}, 9, 5},
        {onLinux, f.root, "/home/ann", {}, 0, 0},
        // The home itself (a fixture home lies outside the homes folder).
        {local, f.root + "/ann", f.root + "/ann", {leaf(f.root + "/ann/Music", 7), leaf(f.root + "/ann/home", 3)}, 10, 0},
        // The homes folder, a home in it and a folder below a home.
        {local, f.root + "/homes", "/home/ann", {leaf(f.root + "/homes/bob", 4), leaf(f.root + "/homes/cy", 6)}, 10, 0},
        {local, f.root + "/homes/bob/Documents", "/home/ann", {leaf(f.root + "/homes/bob/Documents/a", 8)}, 8, 0},
        // Beginning with the homes folder's text is not lying in it.
        {local, f.root + "/homesick", "/home/ann", {leaf(f.root + "/homesick/a", 8)}, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        // Set before the store is made and kept until the round ends, so the whole scan sees one
        // homes folder.
        ScopedHostLayout layout(c.layout);
        SpaceMapStore::Environment env = quietEnvironment();
        env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
            progress(snapshotOf(folder(root, c.children), true));
        };
        SpaceMapStore store(c.root, c.home, env);
        store.scan();
        ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
        EXPECT_EQ(store.headline().userBytes, c.user);
        EXPECT_EQ(store.headline().systemBytes, c.system);
        // A root without children has no shares to draw and shows the empty folder screen instead.
        if (c.children.isEmpty()) {
            EXPECT_EQ(store.primaryScreen(), SpaceMapScreen::emptyFolder);
        }
        // The runner refers to the locals of this round, so its work has to end before they go.
        drainPools();
    }
    // A "Users" child larger than its root leaves no system share.
    ScopedHostLayout macLayout(mac);
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
        // Built by hand because folder() would add up the children. Here the root claims 10 bytes
        // while its child has 50.
        SpaceMapNode::Fields fields;
        fields.path = root;
        fields.allocatedBytes = 10;
        fields.isDirectory = true;
        progress(snapshotOf(SpaceMapNode(fields, {leaf(root + "/Users", 50)}), true));
    };
    SpaceMapStore store(f.root, "/Users/ann", env);
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
    EXPECT_EQ(store.headline().userBytes, 50);
    // Root minus user share would be 10 - 50 = -40; the system share is held at 0 instead.
    EXPECT_EQ(store.headline().systemBytes, 0);
    drainPools();
}

// A chosen volume is checked in the background before the store switches to it, and the latest
// choice wins, whatever order the checks finish in.
TEST(SpaceMapStore, VolumeChoicesAndTheMenu)
{
    Folder f;
    QDir().mkpath(f.root + "/A");
    QDir().mkpath(f.root + "/B");
    QSemaphore releaseA;
    QStringList scanned;
    SpaceMapStore::Environment env = quietEnvironment();
    // The check for A blocks until the test releases it, which makes the earlier choice finish
    // last. A path ending in “/refused” is turned down without waiting.
    env.scanRootAllower = [&](const QString& root) {
        if (root == f.root + "/A")
            releaseA.acquire();
        return !root.endsWith("/refused");
    };
    env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
        progress(snapshotOf(folder(root, {}), true));
    };
    env.volumeSource = [] {
        return QList<SpaceMapMountedVolume>{{"/", "Disk", true, false, true}, {"/media/ann/Stick", "Stick", true, false, true}};
    };
    ScopedHostLayout layout(HostLayout::linuxHost("/home/ann", "ann"));
    // Runs on every way out, also after a failed ASSERT. It frees the check for A if that still
    // waits, then drains the pools while releaseA and env, declared above, still exist.
    const auto letGo = qScopeGuard([&] {
        releaseA.release();
        drainPools();
    });
    SpaceMapStore store(f.root, f.root, env);
    store.startVolumeWatch();
    store.startVolumeWatch(); // once per store
    ASSERT_TRUE(waitUntil([&] { return store.volumeChoices().size() == 2; }));
    // The choice carries just path and name; the flags of the mounted volume are left behind.
    EXPECT_EQ(store.volumeChoices().last(), (SpaceMapVolumeChoice{"/media/ann/Stick", "Stick"}));

    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
    store.select(f.root + "/x");
    store.chooseVolume(f.root + "/A");
    // The blank, the closing slash and the line break are stripped, so the root becomes plain “B”
    // below the test folder. This call comes while the check for A is still blocked.
    store.chooseVolume(s(" ") + f.root + "/B/\n");
    ASSERT_TRUE(waitUntil([&] { return store.scanRoot() == f.root + "/B"; }));
    // A new root clears what belonged to the old one: the displayed folder is the new root, the
    // selection is gone and the headline is empty.
    EXPECT_EQ(store.displayedPath(), f.root + "/B");
    EXPECT_EQ(store.selectedPath(), std::nullopt);
    EXPECT_EQ(store.headline(), SpaceMapHeadline{});
    releaseA.release();
    // Nothing should happen here, so there is no state to wait for; the event loop turns for the
    // whole limit to give a wrong switch to A its chance.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(store.scanRoot(), f.root + "/B"); // the earlier choice finished last and changed nothing
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));

    // The pointer is compared later: if it is the same, neither the current root nor the refused
    // one led to a new tree.
    const auto before = store.snapshot();
    store.chooseVolume(f.root + "/B"); // the current root
    store.chooseVolume(f.root + "/refused");
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(store.scanRoot(), f.root + "/B");
    EXPECT_EQ(store.snapshot(), before);
}

// show() displays the parent of a path and selects the path itself. No scan runs in this test, so
// it works without a tree and without the files existing.
TEST(SpaceMapStore, ShowRevealsAPathOnTheScannedVolume)
{
    ScopedHostLayout mac(HostLayout::macOS());
    SpaceMapStore data("/System/Volumes/Data", "/Users/ann", quietEnvironment());
    data.runningBundlesOverridden = true;
    int reveals = 0;
    QObject::connect(&data, &SpaceMapStore::revealed, [&] { ++reveals; });
    // On macOS “/Users” belongs to the data volume, so the store puts its root in front: the path
    // becomes “/System/Volumes/Data/Users/ann/Movies/film.mov”.
    data.show("/Users/ann/Movies/film.mov");
    EXPECT_EQ(data.revealGeneration(), 1);
    EXPECT_EQ(data.displayedPath(), "/System/Volumes/Data/Users/ann/Movies");
    EXPECT_EQ(data.selectedPath(), "/System/Volumes/Data/Users/ann/Movies/film.mov");
    data.show("/System/Volumes/Data/Users/ann/a");
    EXPECT_EQ(data.selectedPath(), "/System/Volumes/Data/Users/ann/a");
    // A relative path cannot be placed, so the earlier selection stays. The call still counts, and
    // the generation goes from 2 to 3.
    data.show("relative/x");
    EXPECT_EQ(data.revealGeneration(), 3);
    EXPECT_EQ(data.selectedPath(), "/System/Volumes/Data/Users/ann/a");
    // The parent rule holds for the root as well and leads to a folder above it. Four calls have
    // then sent four signals, the relative path included.
    data.show("/System/Volumes/Data");
    EXPECT_EQ(data.displayedPath(), "/System/Volumes");
    EXPECT_EQ(reveals, 4);

    SpaceMapStore stick("/Volumes/Stick", "/Users/ann", quietEnvironment());
    // The path lies on another volume, so the store falls back to its own root and selects
    // nothing; the reveal is counted even so.
    stick.show("/Users/ann/x");
    EXPECT_EQ(stick.revealGeneration(), 1);
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick");
    EXPECT_EQ(stick.selectedPath(), std::nullopt);
    stick.show("/Volumes/Stick/docs/a");
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick/docs");
    EXPECT_EQ(stick.selectedPath(), "/Volumes/Stick/docs/a");
    // Going up leaves the folder of the selected item, so the selection is cleared with it.
    stick.goUp();
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick");
    EXPECT_EQ(stick.selectedPath(), std::nullopt);
    stick.goUp(); // at the root: nothing
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick");
}

// A fixture home scanned for real; moves land in its own Trash.
struct FixtureStore {
    // Declared first and so destroyed last: the files outlive the store and the environment
    // variable.
    QTemporaryDir dir{LarkspanRuntime::unitTestFixturesFolder() + "/space-map-store-XXXXXX"};
    QString home;
    // Keeps the variable set for the life of the fixture. It is made through a pointer because its
    // value, home, is worked out in the constructor body.
    std::unique_ptr<ScopedEnv> fixture;
    std::unique_ptr<SpaceMapStore> store;

    FixtureStore()
    {
        home = QDir(dir.path()).canonicalPath() + "/home";
        LarkspanRuntime::resetForTesting();
        fixture = std::make_unique<ScopedEnv>("LARKSPAN_FIXTURE_HOME", home.toUtf8());
        // The sizes fix the order in the map: big.bin with 65536, deep with 8192, then three files
        // of 4096 that test how equals are sorted.
        for (const auto& [name, bytes] : {std::pair{"Projects/a.bin", 4096}, {"Projects/b.bin", 4096},
                                          {"Projects/c.bin", 4096}, {"Projects/big.bin", 65536},
                                          {"Projects/deep/d.bin", 8192}})
            TestEnvironment::writeFile(home + "/" + name, bytes);
    }
    ~FixtureStore()
    {
        // The order matters: the store goes first and starts nothing more, then running tasks end,
        // then the runtime is reset. The folder is removed after this body, when nothing uses it.
        store.reset();
        drainPools();
        LarkspanRuntime::resetForTesting();
    }

    // Makes a store that scans the disk for real while the other sources stay quiet, and returns
    // once the tree is finished. The fixture owns the store, so a second call would leave the
    // earlier reference dangling.
    SpaceMapStore& scanned()
    {
        SpaceMapStore::Environment env = quietEnvironment();
        env.scanRunner = SpaceMapStore::Environment::live().scanRunner;
        store = std::make_unique<SpaceMapStore>(home, home, env);
        store->runningBundlesOverridden = true;
        store->scan();
        // ASSERT_TRUE needs a function that returns void, so a failed scan is reported here and
        // the test goes on.
        EXPECT_TRUE(waitUntil([&] { return store->snapshot() && store->snapshot()->finished; }));
        return *store;
    }

    // Looks a node up by displaying it, so the displayed path changes as a side effect; a test
    // that depends on that path sets it again afterwards. A store must have been made first.
    std::optional<SpaceMapNode> node(const QString& rest) const
    {
        store->setDisplayedPath(home + "/" + rest);
        std::optional<SpaceMapNode> shown = store->displayed();
        // displayed() can answer with a node other than the one asked for. Comparing the paths
        // turns that case into “not found”.
        if (shown && shown->path() != home + "/" + rest)
            return std::nullopt;
        return shown;
    }
};

// Changes the modification time and leaves the access time alone through UTIME_OMIT. A time of
// 100.5 is split into 100 seconds and 500,000,000 nanoseconds. For a symbolic link the link itself
// is changed, not its target. The function returns void because ASSERT_EQ needs that.
void setModified(const QString& path, double seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Keeps the order in which the tree holds the children, so a comparison checks the sorting as well
// as the contents.
QStringList childNames(const SpaceMapNode& node)
{
    QStringList names;
    for (const SpaceMapNode& child : node.children())
        names << child.name();
    return names;
}

// "Show in Disk Map" before the map has ever scanned: the first scan opens
// on the row's folder with the row selected, not on the volume's root.
TEST(SpaceMapStore, AShowBeforeTheFirstScanOpensOnItsFolder)
{
    FixtureStore f;
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = SpaceMapStore::Environment::live().scanRunner;
    SpaceMapStore store(f.home, f.home, env);
    store.runningBundlesOverridden = true;
    // There is no tree yet, so the store can only remember the folder and the selection; the first
    // scan must not reset them.
    store.show(f.home + "/Projects/deep/d.bin");
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() && store.snapshot()->finished; }));
    EXPECT_EQ(store.displayedPath(), f.home + "/Projects/deep");
    EXPECT_EQ(store.selectedPath(), f.home + "/Projects/deep/d.bin");
    // The remembered path also has to lead to a node of the new tree, not just survive as text.
    ASSERT_TRUE(store.displayed().has_value());
    EXPECT_EQ(store.displayed()->path(), f.home + "/Projects/deep");

    // A later scan starts from the root again.
    store.scan();
    EXPECT_EQ(store.displayedPath(), f.home);
    drainPools();
}

// Follows one file into the Trash and back, and checks the disk, the map and the totals at both
// steps. The tree is corrected in place: no scan() is called after the first one.
TEST(SpaceMapStore, MovesASelectedFileToTheFixtureTrashAndPutsItBack)
{
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    const qint64 rootBefore = store.snapshot()->root.allocatedBytes();
    const qint64 projectsBefore = f.node("Projects")->allocatedBytes();
    const qint64 filesBefore = store.snapshot()->root.fileCount();
    // The map counts allocated space, which the file system may round, so the size is read from
    // the disk instead of being taken as the 4096 bytes written.
    const qint64 size = TestEnvironment::allocatedOf(f.home + "/Projects/b.bin");
    // Largest first; the three files of equal size stand in the order a, b, c.
    EXPECT_EQ(childNames(*f.node("Projects")), (QStringList{"big.bin", "deep", "a.bin", "b.bin", "c.bin"}));

    store.setDisplayedPath(f.home + "/Projects");
    store.select(f.home + "/Projects/b.bin");
    EXPECT_EQ(store.refusal(), std::nullopt);
    EXPECT_TRUE(store.offersTrash());
    EXPECT_EQ(store.cloudWarning(), std::nullopt);
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), SpaceMapStore::trashConfirmation({"b.bin"}, size));
    store.confirmTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.toast(), s("Moved “b.bin” to the Trash."));
    EXPECT_TRUE(store.toastOffersUndo());
    // The selected item has left the map, so nothing may stay selected.
    EXPECT_EQ(store.selectedPath(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(f.home + "/Projects/b.bin"));
    ASSERT_TRUE(store.lastTrashedPath());
    EXPECT_EQ(QFileInfo(*store.lastTrashedPath()).absolutePath(), f.home + "/.Trash");
    // The moved item can be shown where it lies in the Trash.
    EXPECT_EQ(store.revealInTrashPath(), store.lastTrashedPath());
    ASSERT_EQ(store.undoStack().size(), 1);

    // Gone from the map and from every total above it.
    EXPECT_EQ(childNames(*f.node("Projects")), (QStringList{"big.bin", "deep", "a.bin", "c.bin"}));
    // The size is taken off on every level above the file, here Projects and the root, and the
    // file count drops by one.
    EXPECT_EQ(f.node("Projects")->allocatedBytes(), projectsBefore - size);
    EXPECT_EQ(store.snapshot()->root.allocatedBytes(), rootBefore - size);
    EXPECT_EQ(store.snapshot()->root.fileCount(), filesBefore - 1);

    store.undo();
    // The entry leaves the stack when undo() is called, before the file is back; the toast tells
    // when that is done.
    EXPECT_TRUE(store.undoStack().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Put “b.bin” back."); }));
    EXPECT_FALSE(store.toastOffersUndo());
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Projects/b.bin"));
    EXPECT_EQ(store.revealInTrashPath(), std::nullopt); // nothing of it is left in the Trash
    // Back in size order, after the files of its size already there.
    EXPECT_EQ(childNames(*f.node("Projects")), (QStringList{"big.bin", "deep", "a.bin", "c.bin", "b.bin"}));
    EXPECT_EQ(store.snapshot()->root.allocatedBytes(), rootBefore);
    EXPECT_EQ(store.snapshot()->root.fileCount(), filesBefore);

    // Moving the displayed folder shows its parent afterwards.
    store.setDisplayedPath(f.home + "/Projects/deep");
    store.select(f.home + "/Projects/deep");
    // trashSelected() moves without the question. Here the folder on display is itself the item
    // moved, so its node disappears while it is shown.
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “deep” to the Trash."); }));
    EXPECT_EQ(store.displayedPath(), f.home + "/Projects");
}

// The move compares the file on the disk with what the scan recorded, and keeps a file that was
// changed or replaced since. A difference of 0.5 seconds in the modification time passes, one of
// 2.0 seconds does not.
TEST(SpaceMapStore, MovesAreCheckedAgainAtTheMomentOfTheMove)
{
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    const QString a = f.home + "/Projects/a.bin";
    const double scanned = f.node("Projects/a.bin")->modified();
    // A recorded time of zero would make the two comparisons below meaningless.
    ASSERT_GT(scanned, 0);

    // Two seconds past the scanned time: changed.
    setModified(a, scanned + 2.0);
    store.select(a);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.trashFailure(), s("Couldn't move “a.bin” to the Trash. This item changed since the scan."));
    EXPECT_EQ(store.toast(), store.trashFailure());
    EXPECT_FALSE(store.toastOffersUndo());
    EXPECT_TRUE(QFileInfo::exists(a));
    // A refused move changes nothing in the store's view: the item stays selected and stays in the
    // tree.
    EXPECT_EQ(store.selectedPath(), a);
    EXPECT_TRUE(f.node("Projects/a.bin"));

    // Half a second past it: tolerated.
    setModified(a, scanned + 0.5);
    // Selecting again starts afresh after the failure. The tree is still the one from the first
    // scan, so the time is compared with the same recorded value.
    store.select(a);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “a.bin” to the Trash."); }));
    EXPECT_FALSE(QFileInfo::exists(a));

    // Replaced by another file since the scan: changed.
    const QString c = f.home + "/Projects/c.bin";
    // The old file is renamed, not deleted. It keeps its file ID in use, so the new file of the
    // same name and size cannot be given that ID.
    QFile::rename(c, f.home + "/c-aside.bin");
    TestEnvironment::writeFile(c, 4096);
    store.select(c);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.trashFailure().has_value(); }));
    EXPECT_EQ(store.trashFailure(), s("Couldn't move “c.bin” to the Trash. This item changed since the scan."));
    EXPECT_TRUE(QFileInfo::exists(c));

    // A selection missing from the tree: offered, then refused at the check.
    const QString missing = f.home + "/Projects/not-scanned.txt";
    // Written after the scan, so the tree has neither a node nor a size for it. That is why the
    // question says 0 B.
    TestEnvironment::writeFile(missing, 10);
    store.select(missing);
    EXPECT_TRUE(store.offersTrash());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), s("Move “not-scanned.txt” (0 B) to the Trash?"));
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.trashFailure().has_value(); })); // select() cleared the last one
    EXPECT_EQ(store.trashFailure(), s("Couldn't move “not-scanned.txt” to the Trash. Rescan before moving."));
    EXPECT_TRUE(QFileInfo::exists(missing));

    // The home itself stays: refused, nothing asked, nothing moved.
    store.select(f.home);
    EXPECT_TRUE(store.refusal().has_value());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    // No question is open, so confirming has nothing to act on.
    store.confirmTrash();
    EXPECT_TRUE(QFileInfo::exists(f.home));
}

// What a user picks in the map is mostly in personal folders: such a file
// moves, while the folders themselves, the home and its Trash stay.
TEST(SpaceMapStore, APersonalFileMovesWhileItsFolderAndTheTrashStay)
{
    FixtureStore f;
    const QString report = f.home + "/Documents/report.pdf";
    TestEnvironment::writeFile(report, 8192);
    TestEnvironment::writeFile(f.home + "/Desktop/todo.txt", 10);
    // Made before the scan so that the Trash is part of the tree and can be selected like the
    // other folders.
    QDir().mkpath(f.home + "/.Trash");
    SpaceMapStore& store = f.scanned();

    store.select(report);
    EXPECT_EQ(store.refusal(), std::nullopt);
    store.requestTrash();
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.toast(), s("Moved “report.pdf” to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(report));
    ASSERT_TRUE(store.lastTrashedPath());
    EXPECT_EQ(QFileInfo(*store.lastTrashedPath()).absolutePath(), f.home + "/.Trash");
    EXPECT_TRUE(QFileInfo::exists(*store.lastTrashedPath()));

    // Protection covers the folder, not its contents: Documents is refused here although a file
    // from it has just moved.
    for (const QString& kept : QStringList{f.home + "/Documents", f.home + "/Desktop", f.home + "/.Trash", f.home}) {
        store.select(kept);
        EXPECT_TRUE(store.refusal().has_value()) << qPrintable(kept);
        store.requestTrash();
        EXPECT_EQ(store.trashPrompt(), std::nullopt) << qPrintable(kept);
        // Called without the question, because the refusal has to hold on the direct way too.
        store.trashSelected();
        EXPECT_TRUE(QFileInfo::exists(kept)) << qPrintable(kept);
    }
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Desktop/todo.txt"));
    // The one entry is the report; the four refused folders added nothing to undo.
    EXPECT_EQ(store.undoStack().size(), 1);
}

// Putting an item back must not replace what now lies at its old place. Both failures tested here,
// a taken place and an item gone from the Trash, end in a toast that names the reason.
TEST(SpaceMapStore, AnUndoOntoATakenPlaceFailsAndOverwritesNothing)
{
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    store.toastDuration = 0.05;
    const QString b = f.home + "/Projects/b.bin";
    store.select(b);
    store.trashSelected();
    // Waits for the undo entry and not for the toast, which is so short here that it could come
    // and go between two looks.
    ASSERT_TRUE(waitUntil([&] { return store.undoStack().size() == 1; }));
    const QString trashed = *store.lastTrashedPath();
    ASSERT_TRUE(waitUntil([&] { return !store.toast(); })); // a short notice goes by itself

    QFile newcomer(b);
    ASSERT_TRUE(newcomer.open(QIODevice::WriteOnly));
    newcomer.write("newcomer");
    newcomer.close();
    // Long enough that the failure text is still shown when the checks read it.
    store.toastDuration = 10;
    store.undo();
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.toast(), s("Couldn’t put “b.bin” back. “b.bin” couldn’t be put back because an item with the "
                               "same name is already there."));
    EXPECT_EQ(store.revealInTrashPath(), trashed);
    // A failed undo uses up its entry as well. The item is not lost: it still lies in the Trash
    // with its 4096 bytes and can be shown there.
    EXPECT_TRUE(store.undoStack().isEmpty());
    QFile kept(b);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "newcomer");
    EXPECT_EQ(QFileInfo(trashed).size(), 4096);

    // An item no longer in the Trash is not put back.
    store.select(f.home + "/Projects/a.bin");
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.undoStack().size() == 1; }));
    // Deletes the file behind the store's back, so the undo entry points to nothing.
    ASSERT_TRUE(QFile::remove(*store.lastTrashedPath()));
    store.undo();
    // The toast of the move may still be showing, so the wait looks for the start of the failure
    // text rather than for any toast.
    ASSERT_TRUE(waitUntil([&] { return store.toast() && store.toast()->startsWith(s("Couldn’t put “a.bin”")); }));
    EXPECT_EQ(store.toast(), s("Couldn’t put “a.bin” back. The Trash no longer has the item that was moved."));
}

// A click never reads the process table on the GUI thread: the read runs on
// the pool and the verdict on its answer is published when it arrives. A
// program that starts meanwhile keeps its files, also when the click came
// first: the move reads the table again before anything moves.
TEST(SpaceMapStore, TheProcessTableIsReadOffTheGuiThreadAndItsVerdictPublished)
{
    FixtureStore f;
    struct Reads {
        // Atomics, because the reading function runs on pool threads while the test thread flips
        // toolRuns and reads the counts.
        std::atomic_int onGui{0};
        std::atomic_int offGui{0};
        std::atomic_bool toolRuns{false};
    };
    // Shared with the lambda, so a read that finishes late still finds its counters.
    const auto reads = std::make_shared<Reads>();
    const QString tool = f.home + "/Projects/deep/d.bin";
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = SpaceMapStore::Environment::live().scanRunner;
    env.runningBundles = [reads, tool] {
        // The conditional picks one of the two counters by reference, and the increment then
        // applies to that one.
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? reads->onGui : reads->offGui);
        return reads->toolRuns ? QStringList{tool} : QStringList{};
    };
    // Made by hand because scanned() would install its own environment. Storing it in the fixture
    // keeps the orderly end in the destructor.
    f.store = std::make_unique<SpaceMapStore>(f.home, f.home, env);
    SpaceMapStore& store = *f.store;
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() && store.snapshot()->finished; }));

    // A file of no running program moves.
    const QString a = f.home + "/Projects/a.bin";
    store.select(a);
    store.requestTrash();
    ASSERT_TRUE(store.trashPrompt().has_value());
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “a.bin” to the Trash."); }));

    // The program starts; the fresh answer refuses its folder once it arrives.
    reads->toolRuns = true;
    const QString deep = f.home + "/Projects/deep";
    store.select(deep);
    ASSERT_TRUE(waitUntil([&] { return store.refusal().has_value(); }));
    // The running program is d.bin inside the folder: a folder that holds a running program's file
    // is refused as a whole.
    EXPECT_EQ(store.refusal(), std::optional<SpaceMapRule>(SpaceMapRule::runningAppPackage));
    EXPECT_FALSE(store.offersTrash());

    // Asked on a stale answer, the move still reads the table first.
    reads->toolRuns = false;
    store.select(deep);
    ASSERT_TRUE(waitUntil([&] { return !store.refusal().has_value(); }));
    store.requestTrash();
    // The question was granted while the program did not run. Flipping the flag between question
    // and confirmation makes that answer outdated.
    ASSERT_TRUE(store.trashPrompt().has_value());
    reads->toolRuns = true;
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.refusal().has_value(); }));
    // A wrong move would happen in the background, so the tasks are finished and their queued
    // results delivered before the file is looked for.
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(tool));
    EXPECT_EQ(store.undoStack().size(), 1);

    // Without a read on the pool the zero below would prove nothing.
    EXPECT_GT(reads->offGui.load(), 0);
    EXPECT_EQ(reads->onGui.load(), 0);
}

// Covers two things that can be selected but not moved: the group that stands for what could not
// be read, which has a tile but no node, and a real folder that the scan could not open.
TEST(SpaceMapStore, TheUnreadableGroupIsSelectableButNeverMoved)
{
    Folder f;
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
        // The folder exists only in this tree, not on the disk. readErrno is what marks it as
        // unreadable.
        SpaceMapNode::Fields closed;
        closed.path = root + "/closed";
        closed.name = "closed";
        closed.isDirectory = true;
        closed.readErrno = EACCES;
        closed.fileID = 9;
        // Finished and partial together: the scan is complete but has gaps, which shows the
        // unreadable screen and not the partial one of a stopped scan.
        progress(snapshotOf(folder(root, {leaf(root + "/open", 5), SpaceMapNode(closed)}), true, true));
    };
    SpaceMapStore store(f.root, f.root, env);
    store.runningBundlesOverridden = true;
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
    EXPECT_EQ(store.statusScreen(), SpaceMapScreen::unreadable);

    store.select(SpaceMapTree::kUnreadableGroupPath);
    EXPECT_EQ(store.refusal(), SpaceMapRule::syntheticNode);
    EXPECT_FALSE(store.offersTrash());
    ASSERT_TRUE(store.selectedTile());
    EXPECT_EQ(store.selectedTile()->name(), "System (not readable)");
    EXPECT_EQ(store.selectedNode(), std::nullopt);

    store.select(f.root + "/closed");
    // The tile adds the name of the error to the folder's own name, so the reason is visible in
    // the map.
    EXPECT_EQ(store.selectedTile()->name(), "closed (EACCES)");
    EXPECT_FALSE(store.offersTrash());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    drainPools();
}

} // namespace

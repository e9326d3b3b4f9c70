#include "diskmap/SpaceMapStore.h"
#include "platform/HostLayout.h"

#include "support/TestEnvironment.h"

#include "SpaceMapStoreFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStringList>

#include <atomic>
#include <optional>

// The whole-disk store's headline shares, its volume choices, and showing a
// path on the scanned volume.

namespace {

using namespace SpaceMapStoreFixture;
using TestEnvironment::s;

TEST(SpaceMapStore, UserAndSystemShares)
{
    Folder f;
    // Layouts whose homes folder lies in the test folder, so that the test
    // folder stands for a whole disk wherever it is, and a scan can start at
    // the homes folder, in a home, and beside it under a name that merely
    // begins alike.
    const auto placed = [&](HostLayout layout, const QString& users) {
        layout.usersFolder = f.root + users;
        return layout;
    };
    const HostLayout mac = placed(HostLayout::macOS(), "/Users");
    const HostLayout onLinux = placed(HostLayout::linuxHost("/home/ann", "ann"), "/home");
    const HostLayout local = placed(HostLayout::linuxHost("/home/ann", "ann"), "/homes");
    for (const char* sub : {"/homes/bob/Documents", "/homesick", "/ann"})
        ASSERT_TRUE(QDir().mkpath(f.root + sub));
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
        if (c.children.isEmpty()) {
            EXPECT_EQ(store.primaryScreen(), SpaceMapScreen::emptyFolder);
        }
        drainPools();
    }
    // A "Users" child larger than its root leaves no system share.
    ScopedHostLayout macLayout(mac);
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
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
    EXPECT_EQ(store.headline().systemBytes, 0);
    drainPools();
}

TEST(SpaceMapStore, VolumeChoicesAndTheMenu)
{
    Folder f;
    QDir().mkpath(f.root + "/A");
    QDir().mkpath(f.root + "/B");
    QSemaphore releaseA;
    QStringList scanned;
    SpaceMapStore::Environment env = quietEnvironment();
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
    const auto letGo = qScopeGuard([&] {
        releaseA.release();
        drainPools();
    });
    SpaceMapStore store(f.root, f.root, env);
    store.startVolumeWatch();
    store.startVolumeWatch(); // once per store
    ASSERT_TRUE(waitUntil([&] { return store.volumeChoices().size() == 2; }));
    EXPECT_EQ(store.volumeChoices().last(), (SpaceMapVolumeChoice{"/media/ann/Stick", "Stick"}));

    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
    store.select(f.root + "/x");
    store.chooseVolume(f.root + "/A");
    store.chooseVolume(s(" ") + f.root + "/B/\n");
    ASSERT_TRUE(waitUntil([&] { return store.scanRoot() == f.root + "/B"; }));
    EXPECT_EQ(store.displayedPath(), f.root + "/B");
    EXPECT_EQ(store.selectedPath(), std::nullopt);
    EXPECT_EQ(store.headline(), SpaceMapHeadline{});
    releaseA.release();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(store.scanRoot(), f.root + "/B"); // the earlier choice finished last and changed nothing
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));

    const auto before = store.snapshot();
    store.chooseVolume(f.root + "/B"); // the current root
    store.chooseVolume(f.root + "/refused");
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(store.scanRoot(), f.root + "/B");
    EXPECT_EQ(store.snapshot(), before);
}

TEST(SpaceMapStore, ShowRevealsAPathOnTheScannedVolume)
{
    ScopedHostLayout mac(HostLayout::macOS());
    SpaceMapStore data("/System/Volumes/Data", "/Users/ann", quietEnvironment());
    data.runningBundlesOverridden = true;
    int reveals = 0;
    QObject::connect(&data, &SpaceMapStore::revealed, [&] { ++reveals; });
    data.show("/Users/ann/Movies/film.mov");
    EXPECT_EQ(data.revealGeneration(), 1);
    EXPECT_EQ(data.displayedPath(), "/System/Volumes/Data/Users/ann/Movies");
    EXPECT_EQ(data.selectedPath(), "/System/Volumes/Data/Users/ann/Movies/film.mov");
    data.show("/System/Volumes/Data/Users/ann/a");
    EXPECT_EQ(data.selectedPath(), "/System/Volumes/Data/Users/ann/a");
    data.show("relative/x");
    EXPECT_EQ(data.revealGeneration(), 3);
    EXPECT_EQ(data.selectedPath(), "/System/Volumes/Data/Users/ann/a");
    data.show("/System/Volumes/Data");
    EXPECT_EQ(data.displayedPath(), "/System/Volumes");
    EXPECT_EQ(reveals, 4);

    SpaceMapStore stick("/Volumes/Stick", "/Users/ann", quietEnvironment());
    stick.show("/Users/ann/x");
    EXPECT_EQ(stick.revealGeneration(), 1);
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick");
    EXPECT_EQ(stick.selectedPath(), std::nullopt);
    stick.show("/Volumes/Stick/docs/a");
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick/docs");
    EXPECT_EQ(stick.selectedPath(), "/Volumes/Stick/docs/a");
    stick.goUp();
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick");
    EXPECT_EQ(stick.selectedPath(), std::nullopt);
    stick.goUp(); // at the root: nothing
    EXPECT_EQ(stick.displayedPath(), "/Volumes/Stick");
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
    store.show(f.home + "/Projects/deep/d.bin");
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() && store.snapshot()->finished; }));
    EXPECT_EQ(store.displayedPath(), f.home + "/Projects/deep");
    EXPECT_EQ(store.selectedPath(), f.home + "/Projects/deep/d.bin");
    ASSERT_TRUE(store.displayed().has_value());
    EXPECT_EQ(store.displayed()->path(), f.home + "/Projects/deep");

    // A later scan starts from the root again, unless a path is shown while
    // its disk is still being read.
    store.scan();
    EXPECT_TRUE(waitUntil([&] { return store.displayedPath() == f.home; }));
    store.scan();
    store.show(f.home + "/Projects/a.bin");
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(store.displayedPath(), f.home + "/Projects");
    EXPECT_EQ(store.selectedPath(), f.home + "/Projects/a.bin");
    drainPools();
}

} // namespace

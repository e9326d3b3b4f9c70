/*
 * Supplies the store tests with hand-built trees, a stubbed environment and a real home folder to
 * scan. leaf, folder and snapshotOf build trees from the bottom up without touching a disk.
 * FixtureStore writes real files and scans them with the live scanner, everything else coming from
 * quietEnvironment. Call scanned() first, because node() dereferences the store it creates; node()
 * also changes the path that store displays.
 */
#pragma once

#include "diskmap/SpaceMapStore.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

// What the whole-disk store's tests share: trees and snapshots built by
// hand, an environment that touches nothing, and folders of real files.
namespace SpaceMapStoreFixture {

using TestEnvironment::ScopedEnv;
using TestEnvironment::waitUntil;

inline SpaceMapNode leaf(const QString& path, qint64 bytes, quint64 id = 1)
{
    SpaceMapNode::Fields fields;
    fields.path = path;
    fields.name = path.section(QLatin1Char('/'), -1);
    fields.allocatedBytes = bytes;
    fields.fileCount = 1;
    fields.fileID = id;
    return SpaceMapNode(fields);
}

// Totals are added up from the children, so these must be complete first: leaves of 4096 and 8192
// bytes add 12288 bytes and two files.
inline SpaceMapNode folder(const QString& path, QList<SpaceMapNode> children)
{
    SpaceMapNode::Fields fields;
    fields.path = path;
    // The last section of "/" is empty, so the root needs a name of its own.
    fields.name = path == QLatin1String("/") ? QStringLiteral("Data") : path.section(QLatin1Char('/'), -1);
    fields.isDirectory = true;
    for (const SpaceMapNode& child : children) {
        fields.allocatedBytes += child.allocatedBytes();
        fields.fileCount += child.fileCount();
    }
    fields.fileID = 7;
    return SpaceMapNode(fields, std::move(children));
}

inline SpaceMapSnapshot snapshotOf(SpaceMapNode root, bool finished, bool partial = false)
{
    SpaceMapSnapshot snapshot;
    snapshot.root = std::move(root);
    snapshot.finished = finished;
    snapshot.partial = partial;
    return snapshot;
}

// An environment that touches nothing: no volumes, no tools, a scan that
// delivers nothing; each test replaces what it exercises.
inline SpaceMapStore::Environment quietEnvironment()
{
    // Any member not replaced below keeps its live value.
    SpaceMapStore::Environment env = SpaceMapStore::Environment::live();
    env.volumeProbe = [](const QString&) { return SpaceMapHeadline{}; };
    env.readsFullDiskAccess = [] { return true; };
    env.volumeSource = [] { return QList<SpaceMapMountedVolume>{}; };
    env.scanRunner = [](const QString&, const SpaceMapScanner::Progress&, const std::atomic_bool*) {};
    env.volumeFlags = [](const QString&) { return std::pair<std::optional<bool>, std::optional<bool>>{true, false}; };
    env.runningBundles = [] { return QStringList{}; };
    return env;
}

// Waits without turning the event loop, so queued calls pile up.
template <typename Condition>
bool waitWithoutEvents(Condition condition)
{
    // Gives up after 6000 sleeps of 5 ms, about 30 seconds. The condition must depend on work done
    // by other threads, since calls queued to this one don't run meanwhile.
    for (int i = 0; i < 6000 && !condition(); ++i)
        QThread::msleep(5);
    return condition();
}

// Selects an item and waits for the rules' verdict on it.
inline void pick(SpaceMapStore& store, const QString& path)
{
    store.select(path);
    EXPECT_TRUE(waitUntil([&] { return !store.judging(); })) << qPrintable(path);
}

// Lets every background task end before the locals it captured go.
using TestEnvironment::drainPools;

struct Folder {
    TestEnvironment::ThrowawayFolder dir{TestEnvironment::home() + "/space-map-store-XXXXXX"};
    // Declared after dir, which its initializer reads.
    QString root = QDir(dir.path()).canonicalPath();
};

// A fixture home scanned for real; moves land in its own Trash.
struct FixtureStore {
    TestEnvironment::ThrowawayFolder dir{LarkspanRuntime::unitTestFixturesFolder() + "/space-map-store-XXXXXX"};
    QString home;
    std::unique_ptr<ScopedEnv> fixture;
    std::unique_ptr<SpaceMapStore> store;

    FixtureStore()
    {
        // "/home" is appended after resolving, since canonicalPath() returns an empty string for a
        // path that doesn't exist yet.
        home = QDir(dir.path()).canonicalPath() + "/home";
        LarkspanRuntime::resetForTesting();
        fixture = std::make_unique<ScopedEnv>("LARKSPAN_FIXTURE_HOME", home.toUtf8());
        // Three equal sizes let tests check how ties are ordered, below big.bin and deep.
        for (const auto& [name, bytes] : {std::pair{"Projects/a.bin", 4096}, {"Projects/b.bin", 4096},
                                          {"Projects/c.bin", 4096}, {"Projects/big.bin", 65536},
                                          {"Projects/deep/d.bin", 8192}})
            TestEnvironment::writeFile(home + "/" + name, bytes);
    }
    ~FixtureStore()
    {
        // The store goes first, then its remaining tasks finish while the folder and the variable
        // still exist; members are destroyed only after this body.
        store.reset();
        drainPools();
        LarkspanRuntime::resetForTesting();
    }

    // Each call replaces the store, so references from an earlier call dangle.
    SpaceMapStore& scanned()
    {
        SpaceMapStore::Environment env = quietEnvironment();
        env.scanRunner = SpaceMapStore::Environment::live().scanRunner;
        store = std::make_unique<SpaceMapStore>(home, home, env);
        store->runningBundlesOverridden = true;
        store->scan();
        // A snapshot can be absent or unfinished while the scan runs, so both are tested.
        EXPECT_TRUE(waitUntil([&] { return store->snapshot() && store->snapshot()->finished; }));
        return *store;
    }

    std::optional<SpaceMapNode> node(const QString& rest) const
    {
        store->setDisplayedPath(home + "/" + rest);
        std::optional<SpaceMapNode> shown = store->displayed();
        // The store may display another node than the one asked for; that counts as not found.
        if (shown && shown->path() != home + "/" + rest)
            return std::nullopt;
        return shown;
    }
};

inline void setModified(const QString& path, double seconds)
{
    // Leaves the access time alone and splits the seconds: 100.5 becomes 100 s and 500000000 ns.
    // Negative fractions would give negative nanoseconds, which utimensat rejects.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)}};
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

inline QStringList childNames(const SpaceMapNode& node)
{
    QStringList names;
    for (const SpaceMapNode& child : node.children())
        names << child.name();
    return names;
}

} // namespace SpaceMapStoreFixture

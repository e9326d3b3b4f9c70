/*
 * Drives an OptimizeStore over FakeTasks through inspections, ticks, runs and the opening of the
 * whitelist file. rescan() and run() finish later, so tests wait for the ready phase before
 * reading the plan. Where an earlier step already reached that phase, the wait also looks at the
 * recorded calls, the result or a future. The whitelist tests use real files, in a throwaway
 * folder adopted as the home.
 */
#include "OptimizeFakes.h"
#include "maintenance/OptimizeStore.h"
#include "maintenance/optimize/OptimizeRunner.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <mutex>

namespace {

using Status = OptimizeTask::Status;
using TestEnvironment::waitUntil;

using OptimizeFakes::FakeTasks;

using OptimizeFakes::taskIn;

bool ready(const OptimizeStore& store)
{
    // Says nothing of which inspection or run got there, so repeated steps need a second condition
    // beside it.
    return store.phase().kind() == LoadPhase::Kind::ready;
}

TEST(OptimizeStoreTest, ANewStoreListsTheCatalogueUninspected)
{
    // Declared before the store, and so destroyed after it, because the store's handlers point
    // into it.
    FakeTasks fake;
    OptimizeStore store(fake.system());
    EXPECT_EQ(store.plan().tasks, OptimizePlan::catalog());
    EXPECT_FALSE(store.plan().didScan);
    EXPECT_TRUE(store.plan().isDryRun);
    EXPECT_EQ(store.phase().kind(), LoadPhase::Kind::idle);
    EXPECT_FALSE(store.hasLastResult());
    // The kind reads success even before a run, so hasLastResult() is what tells a clean result
    // from none.
    EXPECT_EQ(store.lastResultKind(), QStringLiteral("success"));
    EXPECT_EQ(store.taskModel()->rowCount(), 9);
}

TEST(OptimizeStoreTest, OnlyTasksThatMayBeChosenToggle)
{
    FakeTasks fake;
    // disk_verify needs attention and still must not toggle, which leaves runnable as the
    // condition that rules it out. The two network tasks are left healthy, so it is being opt-in
    // that lets them toggle.
    fake.found = {{"cache_refresh", Status::needsAttention}, {"saved_state_cleanup", Status::whitelisted},
                  {"fix_broken_configs", Status::failed},     {"sqlite_vacuum", Status::unavailable},
                  {"shared_file_list_repair", Status::skipped}, {"launch_agents_cleanup", Status::unknown},
                  {"disk_verify", Status::needsAttention}};
    OptimizeStore store(fake.system());
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    QSignalSpy changes(&store, &OptimizeStore::planChanged);
    struct Case {
        const char* key;
        bool toggles; // runnable and opt-in, or needing attention or whitelisted
    };
    const QList<Case> cases{
        {"cache_refresh", true},          {"saved_state_cleanup", true},   {"network_optimization", true},
        {"prevent_network_dsstore", true}, {"fix_broken_configs", false},  {"sqlite_vacuum", false},
        {"shared_file_list_repair", false}, {"launch_agents_cleanup", false}, {"disk_verify", false},
    };
    // Two toggles bring a tick back to where it began, so the cases do not affect one another. A
    // refused toggle must also publish nothing, which the signal count shows.
    for (const Case& c : cases) {
        const bool before = taskIn(store, c.key).isSelected;
        const int published = int(changes.count());
        store.toggle(QString::fromUtf8(c.key));
        EXPECT_EQ(taskIn(store, c.key).isSelected, c.toggles ? !before : before) << c.key;
        EXPECT_EQ(changes.count(), published + (c.toggles ? 1 : 0)) << c.key;
        store.toggle(QString::fromUtf8(c.key));
        EXPECT_EQ(taskIn(store, c.key).isSelected, before) << c.key;
    }
    store.toggle(QStringLiteral("quarantine_cleanup"));
    // Four of the nine tasks accept a toggle and each was toggled twice, 4 * 2 = 8. A key outside
    // the catalogue adds no signal.
    EXPECT_EQ(changes.count(), 8);
}

TEST(OptimizeStoreTest, ARecheckRestoresTheDefaultTicksAndKeepsTheOutcome)
{
    FakeTasks fake;
    fake.found = {{"cache_refresh", Status::needsAttention}};
    OptimizeStore store(fake.system());
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    // Both ticks now differ from the defaults: a task needing attention is unticked and an opt-in
    // one is ticked.
    store.toggle(QStringLiteral("cache_refresh"));
    store.toggle(QStringLiteral("network_optimization"));
    EXPECT_FALSE(taskIn(store, "cache_refresh").isSelected);
    store.rescan();
    // Two recorded calls tie this wait to the second inspection, whatever phase the first one left
    // behind.
    ASSERT_TRUE(waitUntil([&] { return fake.callsSoFar().size() == 2 && ready(store); }));
    // The inspected plan brings its own ticks, and the store must take those instead of carrying
    // the user's over.
    EXPECT_TRUE(taskIn(store, "cache_refresh").isSelected);
    EXPECT_FALSE(taskIn(store, "network_optimization").isSelected);

    store.run();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && ready(store); }));
    EXPECT_EQ(store.lastResult(), QStringLiteral("Optimization pass complete."));
    EXPECT_FALSE(store.plan().isDryRun);
    store.rescan();
    // The calls are inspect, inspect, run, inspect. A run adds no inspection of its own, so the
    // fourth call is this recheck.
    ASSERT_TRUE(waitUntil([&] { return fake.callsSoFar().size() == 4 && ready(store); }));
    EXPECT_EQ(store.lastResult(), QStringLiteral("Optimization pass complete."));
}

TEST(OptimizeStoreTest, TheOutcomeJudgesOnlyTheTasksThisRunPerformed)
{
    FakeTasks fake;
    fake.found = {{"cache_refresh", Status::needsAttention}, {"launch_agents_cleanup", Status::needsAttention}};
    fake.outcome = {{"network_optimization", Status::failed}};
    OptimizeStore store(fake.system());
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    // cache_refresh is ticked by default and will succeed while this one fails, so the run has a
    // mixed outcome and ends as a warning.
    store.toggle(QStringLiteral("network_optimization"));
    store.run();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && ready(store); }));
    EXPECT_EQ(store.lastResult(), QStringLiteral("Some selected tasks failed."));
    EXPECT_EQ(store.lastResultKind(), QStringLiteral("warning"));
    EXPECT_EQ(taskIn(store, "network_optimization").status, Status::failed);

    // The failed flush stays in the plan, unticked; a run of the one task
    // ticked next is a clean run.
    store.toggle(QStringLiteral("prevent_network_dsstore"));
    // Made after the first run, so it counts the second result alone. hasLastResult() is already
    // true and could not tell the two runs apart.
    QSignalSpy outcome(&store, &OptimizeStore::lastResultChanged);
    store.run();
    ASSERT_TRUE(waitUntil([&] { return outcome.count() == 1 && ready(store); }));
    EXPECT_EQ(taskIn(store, "network_optimization").status, Status::failed);
    EXPECT_EQ(store.lastResult(), QStringLiteral("Optimization pass complete."));
    EXPECT_EQ(store.lastResultKind(), QStringLiteral("success"));
}

TEST(OptimizeStoreTest, WhatIsAskedDuringARunWaitsItsTurn)
{
    FakeTasks fake;
    // With no permits the run handler blocks until the release below. The gate has to be in place
    // before system() copies it.
    fake.runGate = std::make_shared<QSemaphore>(0);
    OptimizeStore store(fake.system());
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    store.toggle(QStringLiteral("prevent_network_dsstore"));
    store.run();
    // run() enters the working phase before it returns, so no wait is needed here.
    ASSERT_EQ(store.phase().kind(), LoadPhase::Kind::working);
    QFuture<void> recheck = store.rescan();
    store.toggle(QStringLiteral("network_optimization")); // the run has its plan already
    // The condition never holds, so this waits out the whole limit and gives an inspection that
    // jumped the queue time to show itself.
    waitUntil([] { return false; }, 200);
    // The fake records a run after its gate, so the held run is not in the list yet, and the
    // recheck must not be either.
    EXPECT_EQ(fake.callsSoFar(), QStringList{QStringLiteral("inspect")});
    EXPECT_FALSE(recheck.isFinished());
    fake.runGate->release();
    // The future ends with the queued inspection, so by then both the run and the recheck are
    // recorded.
    ASSERT_TRUE(waitUntil([&] { return recheck.isFinished(); }));
    EXPECT_EQ(fake.callsSoFar(), (QStringList{"inspect", "run", "inspect"}));
    EXPECT_TRUE(ready(store));
    EXPECT_TRUE(store.plan().isDryRun); // the recheck's plan, after the run's
    EXPECT_TRUE(store.hasLastResult());
}

// Makes a throwaway folder the home, so that the whitelist path resolves inside it. The runtime's
// settings outlast a test, so they are reset before as well as after.
class OptimizeWhitelistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), folder.path()}, {});
    }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
    QString file() const { return OptimizeRunner::whitelistPath(folder.path()); }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened from comparing equal to an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    TestEnvironment::ThrowawayFolder folder;
    FakeTasks fake;
};

TEST_F(OptimizeWhitelistTest, AMissingFileIsMadeEmptyAndAnExistingOneIsLeftAlone)
{
    OptimizeStore store(fake.system());
    // The parent folder is missing too, so opening the whitelist has to create the path as well as
    // the file.
    ASSERT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/.config")));
    store.openWhitelist();
    EXPECT_TRUE(QFileInfo(file()).isFile());
    EXPECT_EQ(QFileInfo(file()).size(), 0);
    EXPECT_EQ(fake.revealed, QStringList{file()});

    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Real content makes a second creation visible: truncating the file would lose this line.
    f.write("cache_refresh\n");
    f.close();
    store.openWhitelist();
    EXPECT_EQ(bytesOf(file()), QByteArray("cache_refresh\n"));
    // The file is revealed again although nothing had to be made this time.
    EXPECT_EQ(fake.revealed.size(), 2);
}

TEST_F(OptimizeWhitelistTest, WhateverStandsInTheWayIsNeverReplacedAndThePathIsStillShown)
{
    const QString outside = folder.path() + QStringLiteral("/outside");
    TestEnvironment::touch(outside, "theirs");
    // make puts an obstacle where the whitelist or its folder belongs, and unchanged checks that
    // it is still there. For the link it also reads the target, since writing through the link
    // would alter a file elsewhere.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    const QString zive = folder.path() + QStringLiteral("/.config/zive");
    const QList<Case> cases{
        {"a link at the file", [&] { QDir().mkpath(zive); QFile::link(outside, file()); },
         [&] { return QFileInfo(file()).isSymLink() && bytesOf(outside) == "theirs"; }},
        {"a folder at the file", [&] { QDir().mkpath(file()); }, [&] { return QFileInfo(file()).isDir(); }},
        {"a file where the folder belongs", [&] { QDir().mkpath(folder.path() + QStringLiteral("/.config")); TestEnvironment::touch(zive, "x"); },
         [&] { return QFileInfo(zive).isFile() && bytesOf(zive) == "x"; }},
    };
    for (const Case& c : cases) {
        // Each case starts without the .config folder; otherwise the link, folder or file of the
        // case before would still be in the way.
        TestEnvironment::removeTree(QFile::encodeName(folder.path() + QStringLiteral("/.config")));
        c.make();
        fake.revealed.clear();
        OptimizeStore store(fake.system());
        store.openWhitelist();
        EXPECT_TRUE(c.unchanged()) << c.name;
        // The path is revealed even where no whitelist file could be made, so the user is led to
        // the obstacle.
        EXPECT_EQ(fake.revealed, QStringList{file()}) << c.name;
    }
}

} // namespace

#include "overview/StatusStore.h"

#include "engine/StandInEngine.h"
#include "engine/ZiveCLI.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <chrono>
#include <semaphore>

namespace {

using namespace std::chrono_literals;
using TestEnvironment::ScopedEnv;

// Runs the GUI thread's events until the poll has landed.
bool land(const QFuture<void>& poll)
{
    // The extra round of events after the future finishes lets work queued to this thread run
    // before the caller looks at the store.
    const bool landed = TestEnvironment::waitUntil([&] { return poll.isFinished(); });
    QCoreApplication::processEvents();
    return landed;
}

bool until(const std::function<bool()>& condition)
{
    return TestEnvironment::waitUntil(condition);
}

// Makes four figures from one number, so that a value stored in the wrong history shows up: 49
// gives CPU 49, memory 24.5, read rate 50 and write rate 51.
QString statusJson(double cpu)
{
    return QStringLiteral(R"({"cpu": {"usage": %1}, "memory": {"used_percent": %2},
                             "disk_io": {"read_rate": %3, "write_rate": %4}})")
        .arg(cpu)
        .arg(cpu / 2)
        .arg(cpu + 1)
        .arg(cpu + 2);
}

// The stand-in engine installed in a temporary prefix, its calls logged, and
// the loop's pauses recorded instead of waited for.
struct StoreFixture : ::testing::Test {
    // Declared first because engine and log take their paths from it. Members are built in this
    // order and destroyed in reverse, so the folder outlives the variable that points into it.
    TestEnvironment::ThrowawayFolder dir;
    QString engine = StandInEngine::install(dir.path() + QStringLiteral("/prefix"));
    QString log = dir.filePath(QStringLiteral("calls.log"));
    ScopedEnv logVariable{"STANDIN_LOG", log.toUtf8()};
    // One call of schedule adds to both lists. Tests take turns out but leave the pauses, so
    // pauses is the full record and turns holds what has yet to run.
    QList<std::chrono::milliseconds> pauses;
    QList<StatusStore::Turn> turns;
    std::unique_ptr<StatusStore> store;

    void SetUp() override
    {
        ZiveCLI::shared().setOverridePath(engine);
        StatusStore::Dependencies dependencies;
        // No fixture home, so polls ask the engine instead of storing the fixed sample.
        dependencies.fixtureHome = [] { return std::optional<QString>(); };
        // Keeping the turn without calling it stops the loop after one poll, until a test calls
        // it.
        dependencies.schedule = [this](std::chrono::milliseconds pause, StatusStore::Turn turn) {
            pauses.append(pause);
            turns.append(std::move(turn));
        };
        store = std::make_unique<StatusStore>(dependencies);
    }
    void TearDown() override
    {
        // The store goes before the shared CLI loses its handler and path. Handlers often capture
        // locals of the test body by reference, and those are gone by now, so no handler may stay
        // behind for a later poll.
        store.reset();
        ZiveCLI::shared().setTestHandler({});
        ZiveCLI::shared().setOverridePath(std::nullopt);
    }

    int runs() const
    {
        const QByteArray text = StandInEngine::readAll(log);
        return static_cast<int>(text.count('\n'));
    }
    // Runs one poll without start(). True means that the poll ended, not that it succeeded: a
    // failed one also lands, and its reason is in errorMessage().
    bool poll() { return land(store->refresh()); }
    // output is called again for each command, so a test can answer successive polls differently.
    // status is the exit code the store gets to see.
    void answer(const std::function<QString()>& output, int status = 0)
    {
        ZiveCLI::shared().setTestHandler([output, status](const QStringList& arguments, const auto&) {
            return Expected<CommandResult, ZiveCLIError>(CommandResult{arguments, status, output(), QString()});
        });
    }
};

TEST_F(StoreFixture, FirstPollAtStartOneLoopAndEachPauseReadsTheInterval)
{
    EXPECT_FALSE(store->isStarted());
    EXPECT_EQ(runs(), 0); // creating the store runs nothing
    store->start();
    store->start();
    store->start();
    // start() gives no future to wait on. The loop asks for its pause after the poll, so a
    // recorded turn means that the sample is in.
    ASSERT_TRUE(until([&] { return !turns.isEmpty(); }));
    // A loop for each of the three start() calls would have logged three runs.
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(StandInEngine::readAll(log).split('\t').first(), QByteArrayLiteral("status"));
    ASSERT_TRUE(store->status());
    EXPECT_EQ(store->status()->cpu.usage, 29.0);
    EXPECT_TRUE(store->lastUpdate());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_EQ(store->cpuHistory(), QList<double>{29.0});
    EXPECT_EQ(store->memoryHistory(), QList<double>{68.75});
    EXPECT_EQ(store->readHistory(), QList<double>{12.4});
    EXPECT_EQ(store->writeHistory(), QList<double>{3.1});
    EXPECT_EQ(pauses, QList<std::chrono::milliseconds>{2000ms});

    // A new interval during the pause applies from the next pause on.
    store->setInterval(10);
    store->start();
    // Taking the turn out before calling it empties the list, so a size of 1 below can only mean
    // the turn that follows the second poll.
    turns.takeFirst()();
    ASSERT_TRUE(until([&] { return turns.size() == 1; }));
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(pauses, (QList<std::chrono::milliseconds>{2000ms, 10000ms}));
    EXPECT_EQ(store->cpuHistory().size(), 2);
}

TEST_F(StoreFixture, IntervalsThatAreNoPauseTakeTwoSeconds)
{
    // kept is what interval() reads back and pause is what the loop would wait. The two differ: 0
    // and 1e300 read back unchanged but still pause for two seconds, the latter because its
    // milliseconds fit no 64-bit count. Negative and non-finite values read back as 2.
    struct Case {
        double set;
        double kept;
        std::chrono::milliseconds pause;
    };
    const Case cases[] = {
        {1, 1, 1000ms},
        {0.5, 0.5, 500ms},
        {0, 0, 2000ms},
        {-3, 2, 2000ms},
        {std::nan(""), 2, 2000ms},
        {INFINITY, 2, 2000ms},
        {1e300, 1e300, 2000ms},
    };
    for (const Case& c : cases) {
        // A new store for each row, so an interval left by the row before can't pass for this
        // row's result.
        StatusStore fresh;
        fresh.setInterval(c.set);
        EXPECT_EQ(fresh.interval(), c.kept) << c.set;
        EXPECT_EQ(fresh.pauseLength(), c.pause) << c.set;
    }
}

TEST_F(StoreFixture, RefreshWhilePollingIsDroppedNotQueued)
{
    // Starts with no permits, so the handler blocks and the first poll stays open while the test
    // calls refresh() twice more.
    std::counting_semaphore<4> release(0);
    // Atomic because the handler counts on another thread than the one that reads it.
    std::atomic_int calls{0};
    ZiveCLI::shared().setTestHandler([&](const QStringList& arguments, const auto&) {
        ++calls;
        release.acquire();
        return Expected<CommandResult, ZiveCLIError>(CommandResult{arguments, 0, statusJson(40), QString()});
    });
    QFuture<void> first = store->refresh();
    EXPECT_TRUE(store->isRefreshing());
    QFuture<void> second = store->refresh();
    QFuture<void> third = store->refresh();
    // A dropped refresh() returns a finished future, so waiting on it tells nothing about the poll
    // still under way.
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(third.isFinished());
    EXPECT_FALSE(first.isFinished());
    release.release();
    ASSERT_TRUE(land(first));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_EQ(store->cpuHistory(), QList<double>{40});
}

TEST_F(StoreFixture, HistoriesKeepTheNewest48ValuesUnchanged)
{
    int n = 0;
    // Poll 1 sends -5, poll 2 sends 250 and a later poll sends its own number, which tells the
    // entries apart.
    answer([&n] { ++n; return statusJson(n == 1 ? -5 : n == 2 ? 250 : n); });
    for (int i = 0; i < 48; ++i)
        ASSERT_TRUE(poll());
    EXPECT_EQ(store->cpuHistory().size(), 48);
    EXPECT_EQ(store->cpuHistory().first(), -5); // beyond 0 to 100, stored as sent
    EXPECT_EQ(store->cpuHistory().at(1), 250);
    // The 49th value pushes out the oldest, -5, which leaves 250 first and 49 last. The other
    // three lists are cut to 48 as well.
    ASSERT_TRUE(poll());
    for (const QList<double>* history :
         {&store->cpuHistory(), &store->memoryHistory(), &store->readHistory(), &store->writeHistory()})
        EXPECT_EQ(history->size(), 48);
    EXPECT_EQ(store->cpuHistory().first(), 250);
    EXPECT_EQ(store->cpuHistory().last(), 49);
    EXPECT_EQ(store->memoryHistory().last(), 24.5);
    EXPECT_EQ(store->readHistory().last(), 50);
    EXPECT_EQ(store->writeHistory().last(), 51);
}

TEST_F(StoreFixture, FailuresKeepTheLastSampleAndSayWhy)
{
    ASSERT_TRUE(poll()); // the stand-in's canned sample
    // These are copies, so they still hold the first sample when the store is compared with them
    // after later polls.
    const ZiveStatus good = *store->status();
    const QDateTime stored = *store->lastUpdate();
    const QList<double> cpu = store->cpuHistory();

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString text;
    };
    // Declared outside the table so that a setting lasts from one case to the next: the second
    // case replaces only the error output and still exits with 2.
    std::optional<ScopedEnv> exitCode;
    std::optional<ScopedEnv> standardError;
    const Case cases[] = {
        {"exit with a reason",
         [&] {
             exitCode.emplace("STANDIN_EXIT", "2");
             // The reason is shown trimmed, without the leading spaces and the line end. In the
             // next case the output names the engine itself, and the general sentence with the
             // exit code takes its place.
             standardError.emplace("STANDIN_STDERR", "  disk is busy\n");
         },
         QStringLiteral("disk is busy")},
        {"exit naming the engine",
         [&] { standardError.emplace("STANDIN_STDERR", "mo: status failed"); },
         QStringLiteral("The cleanup engine exited with code 2.")},
        {"no JSON",
         [&] { answer([] { return QStringLiteral("collecting... done"); }); },
         QStringLiteral("Couldn\u2019t read the cleanup engine\u2019s output. It may have changed its format.")},
        {"time-out",
         [&] {
             // Returns the time-out error at once, so the case needs no real wait.
             ZiveCLI::shared().setTestHandler([](const QStringList& arguments, const auto&) {
                 return Expected<CommandResult, ZiveCLIError>(unexpected(ZiveCLIError::timedOut(arguments)));
             });
         },
         QStringLiteral("The cleanup engine took too long and was stopped.")},
    };
    for (const Case& c : cases) {
        c.arrange();
        ASSERT_TRUE(poll()) << c.name;
        ASSERT_TRUE(store->errorMessage()) << c.name;
        EXPECT_EQ(*store->errorMessage(), c.text) << c.name;
        EXPECT_FALSE(store->errorMessage()->isEmpty()) << c.name;
        EXPECT_EQ(*store->status(), good) << c.name;
        EXPECT_EQ(*store->lastUpdate(), stored) << c.name;
        EXPECT_EQ(store->cpuHistory(), cpu) << c.name;
        EXPECT_EQ(store->memoryHistory().size(), 1) << c.name;
    }

    exitCode.reset();
    standardError.reset();
    ZiveCLI::shared().setTestHandler({});
    ASSERT_TRUE(poll());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_EQ(store->cpuHistory().size(), 2);
}

TEST_F(StoreFixture, FailureBeforeAnySampleLeavesItEmpty)
{
    // Only the exit code is set, with no error output to quote, so the message falls back to the
    // sentence with the code.
    ScopedEnv exitCode("STANDIN_EXIT", "1");
    ASSERT_TRUE(poll());
    EXPECT_FALSE(store->status());
    EXPECT_FALSE(store->lastUpdate());
    EXPECT_TRUE(store->cpuHistory().isEmpty());
    EXPECT_EQ(store->errorMessage(), QStringLiteral("The cleanup engine exited with code 1."));
}

TEST_F(StoreFixture, FixtureModeStoresTheFixedSampleAndRunsNothing)
{
    StatusStore::Dependencies dependencies;
    dependencies.fixtureHome = [this] { return std::optional<QString>(dir.path()); };
    dependencies.schedule = [](std::chrono::milliseconds, StatusStore::Turn) {};
    // A store of its own, since the one in the fixture has no fixture home. An engine run would
    // still show in runs(), because the log variable holds for the whole process.
    StatusStore fixture(dependencies);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(land(fixture.refresh()));
    EXPECT_EQ(runs(), 0);
    ASSERT_TRUE(fixture.status());
    EXPECT_EQ(*fixture.status(), ZiveStatus::fixtureSample());
    // Equal samples are not merged: three polls give three equal entries.
    EXPECT_EQ(fixture.cpuHistory(), QList<double>(3, ZiveStatus::fixtureSample().cpu.usage));
}

// A fixture home may name its own sample (the demo shows the cleanup
// engine's status answer); one that does not decode gives the fixed sample.
TEST_F(StoreFixture, FixtureModeShowsTheSampleTheFixtureNames)
{
    struct Case {
        QByteArray file;
        std::optional<int> healthScore; // none: the fixed sample
    };
    const Case cases[] = {
        {R"({"health_score": 82, "cpu": {"usage": 23.5}})", 82},
        {"not a status", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = dir.path() + QStringLiteral("/status.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        // QFile buffers its writes, so the file has to be closed before the store reads it.
        file.close();
        // The runtime's settings are process-wide, so each case clears them before adopting its
        // own.
        LarkspanRuntime::resetForTesting();
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), dir.path()},
                               {{QStringLiteral("LARKSPAN_STATUS_JSON"), path}});
        // fixtureHome keeps its default here, so it is the home adopted above that puts this store
        // in fixture mode.
        StatusStore::Dependencies dependencies;
        dependencies.schedule = [](std::chrono::milliseconds, StatusStore::Turn) {};
        StatusStore fixture(dependencies);
        ASSERT_TRUE(land(fixture.refresh()));
        EXPECT_EQ(runs(), 0);
        ASSERT_TRUE(fixture.status());
        if (c.healthScore) {
            EXPECT_EQ(fixture.status()->healthScore, *c.healthScore);
            EXPECT_EQ(fixture.status()->cpu.usage, 23.5);
        } else {
            EXPECT_EQ(*fixture.status(), ZiveStatus::fixtureSample());
        }
    }
    // Ends fixture mode, which later tests in this process would otherwise inherit.
    LarkspanRuntime::resetForTesting();
}

TEST_F(StoreFixture, NetworkHistoriesFallBackToSixteenZeros)
{
    // This history arrives as a whole list inside a sample and is not built up poll by poll. The
    // zeros stand in both before the first sample and for a list that arrives empty, as tx_history
    // does below.
    const QList<double> zeros(16, 0.0);
    EXPECT_EQ(store->networkHistory(StatusStore::NetworkDirection::received), zeros);
    answer([] { return QStringLiteral(R"({"network_history": {"rx_history": [1.5, 2], "tx_history": []}})"); });
    ASSERT_TRUE(poll());
    EXPECT_EQ(store->networkHistory(StatusStore::NetworkDirection::received), (QList<double>{1.5, 2}));
    EXPECT_EQ(store->networkHistory(StatusStore::NetworkDirection::sent), zeros);
}

// A store that goes away while its poll runs is not written to.
TEST_F(StoreFixture, StoreGoneBeforeThePollLands)
{
    std::binary_semaphore release(0);
    ZiveCLI::shared().setTestHandler([&](const QStringList& arguments, const auto&) {
        release.acquire();
        return Expected<CommandResult, ZiveCLIError>(CommandResult{arguments, 0, statusJson(1), QString()});
    });
    QFuture<void> poll = store->refresh();
    // The handler is still blocked here, so the store is destroyed in the middle of its poll. Only
    // then may the poll go on, and its future must still finish.
    store.reset();
    release.release();
    EXPECT_TRUE(land(poll));
}

// A poll waits on the engine among the waits on child processes: it lands
// while every thread of the global pool is taken, and none starts once the
// application is ending.
TEST_F(StoreFixture, PollsWaitOnTheProcessWaitPool)
{
    answer([] { return statusJson(7); });
    {
        // Holds the global pool's threads until the end of this block. A poll that needed one of
        // them could not land inside it.
        const TestEnvironment::GlobalPoolHeld busy;
        ASSERT_TRUE(busy.held());
        ASSERT_TRUE(poll());
    }
    EXPECT_EQ(store->cpuHistory(), QList<double>{7});

    ProcessWaitPool::close();
    const QFuture<void> late = store->refresh();
    // Reopened before the checks because the pool is shared by the process and later polls need
    // it. refresh() has already returned, so this can't start the late poll after all.
    ProcessWaitPool::reopenForTesting();
    EXPECT_TRUE(late.isFinished());
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_EQ(store->cpuHistory(), QList<double>{7});
}

} // namespace

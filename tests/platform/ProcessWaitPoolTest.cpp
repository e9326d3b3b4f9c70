#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "platform/ProcessWaitPool.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <signal.h>

namespace {

// A wait on a child process starts at once even while every thread of the
// global pool is busy, and it runs where blocking waits are allowed.
TEST(ProcessWaitPoolTest, RunsWaitsWhileTheGlobalPoolIsFull)
{
    QThreadPool* pool = ProcessWaitPool::pool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool, ProcessWaitPool::pool());
    EXPECT_NE(pool, QThreadPool::globalInstance());
    EXPECT_EQ(pool->maxThreadCount(), ProcessWaitPool::kMaxThreads);

    std::atomic_bool refused{true};
    bool ran = false;
    QSemaphore done;
    {
        const TestEnvironment::GlobalPoolHeld busy;
        ASSERT_TRUE(busy.held());
        pool->start([&] {
            refused = GuiThread::refusesBlockingWait("test");
            done.release();
        });
        ran = done.tryAcquire(1, TestEnvironment::patienceMs());
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(refused);
}

TEST(ProcessWaitPoolTest, BlockingWaitsAreRefusedOnTheGuiThreadOnly)
{
    EXPECT_TRUE(GuiThread::isCurrent());
    {
        GuiThread::ScopedAssertionOff release;
        EXPECT_TRUE(GuiThread::refusesBlockingWait("test"));
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH((void)GuiThread::refusesBlockingWait("ZiveCLI::run"), "ZiveCLI::run.*GUI thread");
}

// The application's end, as the application object's destructor meets it:
// every case opens the pool again, so later tests can run children.
class ProcessWaitPoolDrainTest : public ::testing::Test {
protected:
    void TearDown() override { ProcessWaitPool::reopenForTesting(); }
};

// A shell that reports its process id and then sleeps far longer than any
// test; `stubborn` ignores the terminate request (so does its sleep).
ChildProcess::Request sleeper(bool stubborn, std::atomic<pid_t>& pid, QSemaphore& started)
{
    ChildProcess::Request request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"),
                         stubborn ? QStringLiteral("trap '' TERM; echo $$; sleep 60")
                                  : QStringLiteral("echo $$; exec sleep 60")};
    request.timeout = std::chrono::minutes(2);
    request.onOutput = [&pid, &started](ChildProcess::Stream, const QByteArray& chunk) {
        if (pid.load() == 0) {
            pid = static_cast<pid_t>(chunk.trimmed().toInt());
            started.release();
        }
    };
    return request;
}

TEST_F(ProcessWaitPoolDrainTest, StopsRunningWaitsAndRefusesWorkAfterwards)
{
    struct Case {
        bool stubborn;
        std::atomic<pid_t> pid{0};
        QFuture<ChildProcess::Result> run;
    };
    Case cases[2];
    cases[0].stubborn = false;
    cases[1].stubborn = true;
    QSemaphore started;
    for (Case& c : cases) {
        const ChildProcess::Request request = sleeper(c.stubborn, c.pid, started);
        c.run = QtConcurrent::run(ProcessWaitPool::pool(), [request] { return ChildProcess::run(request); });
    }
    ASSERT_TRUE(started.tryAcquire(2, TestEnvironment::patienceMs()));

    // The stubborn child is killed once the stop grace is over; nothing waits
    // out the two-minute limit of either run.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(ProcessWaitPool::drain());
    EXPECT_LT(std::chrono::steady_clock::now() - before, ProcessWaitPool::kDrainLimit);
    for (Case& c : cases) {
        SCOPED_TRACE(c.stubborn ? "stubborn child" : "child");
        ASSERT_TRUE(c.run.isFinished());
        const ChildProcess::Result result = c.run.result();
        EXPECT_TRUE(result.launched);
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.crashed);
        EXPECT_EQ(result.exitStatus, c.stubborn ? SIGKILL : SIGTERM);
        // Reaped, not left behind.
        errno = 0;
        EXPECT_EQ(::kill(c.pid.load(), 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }

    // After the end: the pool takes no work and no child starts, without waiting.
    EXPECT_TRUE(ProcessWaitPool::isClosed());
    EXPECT_EQ(ProcessWaitPool::pool(), nullptr);
    std::atomic_bool ran{false};
    QFuture<void> refused = QtConcurrent::run(ProcessWaitPool::pool(), [&ran] { ran = true; });
    EXPECT_TRUE(refused.isFinished());
    EXPECT_TRUE(refused.isCanceled());
    std::atomic<pid_t> unused{0};
    QSemaphore never;
    const ChildProcess::Result late = ChildProcess::run(sleeper(false, unused, never));
    EXPECT_FALSE(late.launched);
    EXPECT_TRUE(late.cancelled);
    EXPECT_EQ(late.launchError, ECANCELED);
    EXPECT_EQ(unused.load(), 0);
    EXPECT_TRUE(ProcessWaitPool::drain());
    EXPECT_FALSE(ran.load());
}

} // namespace

#include "platform/GuiThread.h"
#include "platform/ProcessWaitPool.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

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

    QThreadPool* global = QThreadPool::globalInstance();
    const int busy = global->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int i = 0; i < busy; ++i) {
        global->start([&] {
            started.release();
            release.acquire();
        });
    }
    ASSERT_TRUE(started.tryAcquire(busy, 5000));

    QSemaphore done;
    std::atomic_bool refused{true};
    pool->start([&] {
        refused = GuiThread::refusesBlockingWait("test");
        done.release();
    });
    const bool ran = done.tryAcquire(1, 5000);
    release.release(busy);
    global->waitForDone();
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

} // namespace

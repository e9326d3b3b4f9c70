#include "platform/ProcessWaitPool.h"

#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace ProcessWaitPool {

namespace {

std::mutex& stateMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by stateMutex(). The pool object is never deleted: a caller that
// fetched it just before the close may still hand it work, which then runs
// and is waited for by a later drain instead of touching freed memory.
QThreadPool* threads = nullptr;
std::atomic_bool closed{false};

void drainAtExit()
{
    drain(kDrainLimit);
}

} // namespace

QThreadPool* pool()
{
    std::lock_guard lock(stateMutex());
    if (closed.load())
        return nullptr;
    if (!threads) {
        threads = new QThreadPool;
        threads->setObjectName(QStringLiteral("larkspan.wait"));
        threads->setMaxThreadCount(kMaxThreads);
        // Runs in the application object's destructor, after the entry
        // point's own objects and before Qt's global state is torn down.
        static std::once_flag registered;
        std::call_once(registered, [] { qAddPostRoutine(drainAtExit); });
    }
    return threads;
}

void close()
{
    {
        std::lock_guard lock(stateMutex());
        closed = true;
    }
    ChildProcess::stopAllRuns();
}

bool isClosed()
{
    return closed.load();
}

bool drain(std::chrono::milliseconds limit)
{
    close();
    QThreadPool* running = nullptr;
    {
        std::lock_guard lock(stateMutex());
        running = threads;
    }
    if (!running)
        return true;
    if (running->waitForDone(static_cast<int>(limit.count())))
        return true;
    std::fprintf(stderr, "Larkspan: %d waits on child processes were still running as the application ended\n",
                 running->activeThreadCount());
    return false;
}

void reopenForTesting()
{
    {
        std::lock_guard lock(stateMutex());
        closed = false;
    }
    ChildProcess::resumeRunsForTesting();
}

} // namespace ProcessWaitPool

#pragma once

#include <chrono>

class QThreadPool;

// The threads that wait on child processes: engine runs, the installer,
// system tools and probes, whose waits last up to minutes. They never run on
// QThreadPool::globalInstance(), which computation and short file work use,
// so a hung child can never hold a thread that a scan needs.
//
//   afterwards(context, QtConcurrent::run(ProcessWaitPool::pool(),
//                                         [] { return ZiveCLI::shared().version(); }), ...);
//
// Waits on it mostly sleep, so it holds many more threads than there are
// cores. It ends with the application: as the application object is
// destroyed the pool is drained (every child wait is told to stop, then the
// pool waits a bounded time for its threads), so no wait goes on touching
// Qt's state while the program's statics are destroyed.
namespace ProcessWaitPool {

// The pool, or nullptr once it is closed: QtConcurrent::run(nullptr, ...)
// then answers a cancelled future at once and runs nothing.
QThreadPool* pool();

// Threads the pool runs at most at once.
inline constexpr int kMaxThreads = 32;

// How long the drain waits for the pool's threads: a stopped child gets
// ChildProcess::kStopGrace after the terminate request, then its kill and
// the final drain of its pipes, and the work after it is short.
inline constexpr std::chrono::milliseconds kDrainLimit{5000};

// The application is ending: the pool takes no more work, and every child
// wait, here or on any other thread, is told to stop
// (ChildProcess::stopAllRuns). Returns at once. The entry point closes the
// pool as its event loop ends, so the stores' destructors find no child
// still running.
void close();
bool isClosed();

// close(), then waits up to `limit` for the work already on the pool. True
// when none is left running (at once when the pool is already empty).
// Called as the application object is destroyed; work still running past
// the limit is named on standard error and left to end with the process.
bool drain(std::chrono::milliseconds limit = kDrainLimit);

// Tests that closed the pool open it again, and let child runs start.
void reopenForTesting();

} // namespace ProcessWaitPool

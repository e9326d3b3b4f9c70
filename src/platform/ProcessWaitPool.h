#pragma once

class QThreadPool;

// The threads that wait on child processes: engine runs, the installer,
// system tools and probes, whose waits last up to minutes. They never run on
// QThreadPool::globalInstance(), which computation and short file work use,
// so a hung child can never hold a thread that a scan needs.
//
//   QtConcurrent::run(ProcessWaitPool::pool(), [] { return ZiveCLI::shared().version(); })
//       .then(context, [](std::optional<QString> version) { ... });
//
// Waits on it mostly sleep, so it holds many more threads than there are
// cores; it lives until the process exits and never waits for its threads.
namespace ProcessWaitPool {

QThreadPool* pool();

// Threads the pool runs at most at once.
inline constexpr int kMaxThreads = 32;

} // namespace ProcessWaitPool

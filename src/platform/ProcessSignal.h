#pragma once

#include <QString>

#include <sys/types.h>

// Signals one process only while it still runs the program it was seen
// running: the process is pinned by a process file descriptor first, its
// executable checked through that pin, and the signal sent through it, so a
// process identifier that was reused meanwhile is never hit.
namespace ProcessSignal {

enum class Outcome {
    sent,
    gone,      // no such process any more
    replaced,  // the identifier now names another program
    failed,    // the kernel refused (no right, no support)
};

// `executablePath` as RunningProcesses reports it (a removed file keeps its path).
Outcome send(pid_t pid, const QString& executablePath, int signal);

// The program the process runs now, as RunningProcesses reports it; empty
// once it has ended (reaped or not) or when it cannot be read.
QString executableOf(pid_t pid);

} // namespace ProcessSignal

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Runs one child process to completion on the calling thread, never blocking
// without limit: both pipes are drained continuously, a monotonic deadline
// ends the run (terminate, then kill after a short grace, the whole process
// group), and the final drain of pipes that a grandchild may still hold is
// bounded. SIGPIPE is ignored process-wide the first time a child is started,
// so writing standard input to a child that already exited cannot kill us.
// Every runner of the system (engine, installer, login shell, system tools)
// goes through this class.
class ChildProcess {
public:
    enum class Stream { StandardOutput, StandardError };

    struct Request {
        QString program;                         // absolute path, run without a shell
        QStringList arguments;                   // argv[1...]
        std::optional<QStringList> environment;  // "NAME=value" entries; nullopt: inherit ours
        QString workingDirectory;                // empty: inherit ours
        std::optional<QByteArray> standardInput; // nullopt: the null device
        std::optional<std::chrono::milliseconds> timeout; // nullopt: no time limit
        std::chrono::milliseconds killGrace{2000};        // after the terminate request
        std::chrono::milliseconds finalDrain{500};        // pipes held open by grandchildren
        // Checked while waiting; when it becomes true the run ends like a time-out
        // (terminate, grace, kill) but is reported as cancelled.
        std::shared_ptr<std::atomic_bool> cancel;
        // Called on the running thread for every chunk read, in order of arrival.
        std::function<void(Stream, const QByteArray&)> onOutput;
    };

    struct Result {
        bool launched = false;   // false: the program could not be started
        int launchError = 0;     // errno of the failed start
        bool timedOut = false;
        bool cancelled = false;
        bool crashed = false;    // ended by a signal
        int exitStatus = -1;     // the exit status, or the signal number when crashed
        QByteArray standardOutput;
        QByteArray standardError;
        bool operator==(const Result&) const = default;
    };

    static Result run(const Request& request);

    // Starts a child that must outlive the caller (an opener that stays up
    // while its viewer runs): its own session, streams on the null device,
    // reaped when it ends; nothing is waited for. Uses program, arguments,
    // environment and workingDirectory of the request. False when it could
    // not start, with the errno in `launchError`.
    static bool startDetached(const Request& request, int* launchError = nullptr);

    // A sentence for a failed start, naming the program's file the way the
    // desktop does ("The file “x” doesn’t exist."): errno of Result::launchError.
    // A script whose interpreter is missing is told apart from a missing file.
    static QString describeLaunchError(int error, const QString& program);

    // The interpreter a script's "#!" line names; empty when it names none.
    static QString scriptInterpreter(const QString& program);

    // A regular file (after links) that this process may execute.
    static bool isExecutableFile(const QString& path);

    // The first of these absolute paths that is an executable file; empty
    // when none is. Tools are found this way, never through PATH.
    static QString locateTool(const QStringList& candidates);

    // Ignores SIGPIPE for the whole process (idempotent).
    static void ignoreSigpipe();

    // As the application ends: every run in progress, on any thread, ends
    // like a cancelled one (terminate, then kill after at most `grace`, the
    // whole process group) and reports itself cancelled; every later run is
    // refused at once (not launched, cancelled, ECANCELED). Returns at once;
    // the waiting threads notice within a poll.
    static void stopAllRuns(std::chrono::milliseconds grace = kStopGrace);
    static bool allRunsStopped();
    // Tests that stopped every run let runs start again afterwards.
    static void resumeRunsForTesting();

    // The longest a child may take to end after the terminate request when
    // every run is stopped.
    static constexpr std::chrono::milliseconds kStopGrace{1000};
};

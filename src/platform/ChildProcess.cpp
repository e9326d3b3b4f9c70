#include "platform/ChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kWriteChunk = 64 * 1024;
// Without a process descriptor the exit of the child is noticed by polling.
constexpr milliseconds kExitPollSlice{10};
// A cancel flag has no descriptor to wake us; it is checked this often.
constexpr milliseconds kCancelPollSlice{20};

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void close()
    {
        closeFd(read);
        closeFd(write);
    }
};

// A descriptor that becomes readable when the child exits (Linux 5.3+);
// -1 where the kernel lacks it.
int openProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Owns the argv/envp strings for the spawn call.
struct CStringArray {
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;
    void add(const QString& text) { storage.push_back(text.toLocal8Bit()); }
    char** finish()
    {
        pointers.clear();
        for (QByteArray& item : storage)
            pointers.push_back(item.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

// Starts the request's program with the prepared stream actions (which it
// consumes) and a clean signal state, since we ignore SIGPIPE and the caller
// may block signals. `flags` adds the grouping: a session or a process group
// of the child's own. Answers posix_spawn's error number (0 on success).
int spawnChild(const ChildProcess::Request& request, posix_spawn_file_actions_t& actions, short flags, pid_t& pid)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (flags & POSIX_SPAWN_SETPGROUP)
        posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, short(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    CStringArray argv;
    argv.add(request.program);
    for (const QString& argument : request.arguments)
        argv.add(argument);
    CStringArray envp;
    if (request.environment) {
        for (const QString& entry : *request.environment)
            envp.add(entry);
    }
    const QByteArray program = request.program.toLocal8Bit();
    const int spawnError = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.finish(),
                                         request.environment ? envp.finish() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawnError;
}

// Learns whether the child has ended without reaping it, so that its
// process id (and with it the process-group id we signal) cannot be reused
// while we may still send signals to the group.
bool hasExited(pid_t pid, siginfo_t& info)
{
    info = {};
    while (true) {
        const int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (rc == 0)
            return info.si_pid == pid;
        if (errno == EINTR)
            continue;
        // ECHILD: someone else reaped it; treat it as gone.
        info.si_code = CLD_KILLED;
        info.si_status = SIGKILL;
        return true;
    }
}

// Where every run learns that the application is ending: a flag, and an
// eventfd that becomes readable at the same moment, so that a run asleep in
// poll wakes at once. Never destroyed: runs may still poll it during exit.
struct StopAll {
    std::atomic_bool requested{false};
    std::atomic<long long> graceMilliseconds{ChildProcess::kStopGrace.count()};
    int fd = -1;
};

StopAll& stopAll()
{
    static StopAll* const state = [] {
        auto* created = new StopAll;
        created->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return created;
    }();
    return *state;
}

milliseconds until(Clock::time_point when, Clock::time_point now)
{
    if (when <= now)
        return milliseconds{0};
    return std::chrono::ceil<milliseconds>(when - now);
}

} // namespace

QString ChildProcess::scriptInterpreter(const QString& program)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(256);
    if (!head.startsWith("#!"))
        return {};
    qsizetype end = head.indexOf('\n');
    if (end < 0)
        end = head.size();
    const QString line = QString::fromLocal8Bit(head.mid(2, end - 2)).trimmed();
    // The interpreter is the first word; what follows is its argument.
    return line.section(QRegularExpression(QStringLiteral("[ \t]")), 0, 0);
}

QString ChildProcess::describeLaunchError(int error, const QString& program)
{
    const QString name = QFileInfo(program).fileName();
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        // The kernel answers the same for a script whose interpreter is
        // missing as for a missing program: tell them apart by the file.
        if (QFileInfo(program).isFile()) {
            const QString interpreter = scriptInterpreter(program);
            if (!interpreter.isEmpty())
                return QStringLiteral("The file \u201c%1\u201d needs the interpreter \u201c%2\u201d, which doesn\u2019t exist.")
                    .arg(name, interpreter);
            return QStringLiteral("The file \u201c%1\u201d needs an interpreter that doesn\u2019t exist.").arg(name);
        }
        return QStringLiteral("The file \u201c%1\u201d doesn\u2019t exist.").arg(name);
    case EACCES:
    case EPERM:
        return QStringLiteral("You don\u2019t have permission to run the file \u201c%1\u201d.").arg(name);
    case ENOEXEC:
        return QStringLiteral("The file \u201c%1\u201d isn\u2019t a program that can be run.").arg(name);
    default:
        return QStringLiteral("The file \u201c%1\u201d couldn\u2019t be started (%2).")
            .arg(name, qt_error_string(error));
    }
}

bool ChildProcess::isExecutableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode)
        && ::access(native.constData(), X_OK) == 0;
}

QString ChildProcess::locateTool(const QStringList& candidates)
{
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isAbsolute() && isExecutableFile(candidate))
            return candidate;
    return {};
}

void ChildProcess::ignoreSigpipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    });
}

void ChildProcess::stopAllRuns(milliseconds grace)
{
    StopAll& stop = stopAll();
    stop.graceMilliseconds = std::max<long long>(0, grace.count());
    if (stop.requested.exchange(true))
        return;
    if (stop.fd >= 0) {
        const uint64_t one = 1;
        while (::write(stop.fd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

bool ChildProcess::allRunsStopped()
{
    return stopAll().requested.load();
}

void ChildProcess::resumeRunsForTesting()
{
    StopAll& stop = stopAll();
    if (!stop.requested.exchange(false))
        return;
    if (stop.fd >= 0) {
        uint64_t count = 0;
        while (::read(stop.fd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
}

bool ChildProcess::startDetached(const Request& request, int* launchError)
{
    ignoreSigpipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing of ours is held by it: its streams go to the null device.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray workingDirectory = request.workingDirectory.toLocal8Bit();
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // A session of its own: it outlives us and no signal to our group or
    // terminal reaches it.
    pid_t pid = -1;
    const int spawnError = spawnChild(request, actions, POSIX_SPAWN_SETSID, pid);
    if (launchError)
        *launchError = spawnError;
    if (spawnError != 0)
        return false;
    // While we run, we reap it when it ends, so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

ChildProcess::Result ChildProcess::run(const Request& request)
{
    ignoreSigpipe();
    Result result;
    StopAll& stop = stopAll();
    // The application is ending: nothing new is started to be waited for.
    if (stop.requested.load()) {
        result.cancelled = true;
        result.launchError = ECANCELED;
        return result;
    }

    Pipe out, err, in;
    const bool feedInput = request.standardInput.has_value();
    if (!out.open() || !err.open() || (feedInput && !in.open())) {
        result.launchError = errno;
        out.close();
        err.close();
        in.close();
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feedInput)
        posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    const QByteArray workingDirectory = request.workingDirectory.toLocal8Bit();
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    // Our own descriptors are close-on-exec; this also stops any the process
    // inherited without that flag from reaching the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // Own process group, so the whole tree can be signalled; a clean signal
    // state, since we ignore SIGPIPE and the caller may block signals.
    pid_t pid = -1;
    const int spawnError = spawnChild(request, actions, POSIX_SPAWN_SETPGROUP, pid);
    closeFd(out.write);
    closeFd(err.write);
    closeFd(in.read);
    if (spawnError != 0) {
        result.launchError = spawnError;
        out.close();
        err.close();
        in.close();
        return result;
    }
    result.launched = true;

    int outFd = out.read;
    int errFd = err.read;
    int inFd = in.write;
    setNonBlocking(outFd);
    setNonBlocking(errFd);
    const QByteArray input = feedInput ? *request.standardInput : QByteArray();
    qsizetype written = 0;
    if (inFd >= 0) {
        setNonBlocking(inFd);
        if (input.isEmpty())
            closeFd(inFd);
    }
    int exitFd = openProcessDescriptor(pid);

    const Clock::time_point start = Clock::now();
    // A plain time and a flag rather than an optional time: the optimiser
    // otherwise warns, wrongly, that the optional's value may be unset.
    const bool hasDeadline = request.timeout.has_value();
    const Clock::time_point deadline = hasDeadline ? start + *request.timeout : Clock::time_point::max();
    bool terminating = false;
    bool killed = false;
    milliseconds grace = request.killGrace;
    Clock::time_point killAt{};
    bool exited = false;
    siginfo_t exitInfo{};
    Clock::time_point drainUntil{};
    // After the kill, a child stuck in the kernel is abandoned rather than
    // waited for without limit.
    Clock::time_point abandonAt{};
    bool abandoned = false;

    auto terminate = [&](Clock::time_point now) {
        terminating = true;
        ::kill(-pid, SIGTERM);
        killAt = now + grace;
        closeFd(inFd);
    };
    auto killGroup = [&](Clock::time_point now) {
        killed = true;
        ::kill(-pid, SIGKILL);
        abandonAt = now + grace + request.finalDrain;
    };
    auto readFrom = [&](int& fd, Stream stream) {
        char buffer[kReadChunk];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            const QByteArray chunk(buffer, static_cast<qsizetype>(count));
            (stream == Stream::StandardOutput ? result.standardOutput : result.standardError)
                .append(chunk);
            if (request.onOutput)
                request.onOutput(stream, chunk);
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            closeFd(fd);
        }
    };

    while (true) {
        Clock::time_point now = Clock::now();
        if (!exited && hasExited(pid, exitInfo)) {
            exited = true;
            closeFd(exitFd);
            closeFd(inFd);
            drainUntil = now + request.finalDrain;
            // Members left in the group of a run we ended are stragglers.
            if (terminating)
                ::kill(-pid, SIGKILL);
        }
        if (exited && (outFd < 0 && errFd < 0))
            break;
        if (exited && now >= drainUntil)
            break;
        if (!exited && !terminating) {
            if (stop.requested.load()) {
                result.cancelled = true;
                grace = std::min(grace, milliseconds(stop.graceMilliseconds.load()));
                terminate(now);
            } else if (request.cancel && request.cancel->load()) {
                result.cancelled = true;
                terminate(now);
            } else if (hasDeadline && now >= deadline) {
                result.timedOut = true;
                terminate(now);
            }
        }
        if (terminating && !killed && !exited && now >= killAt)
            killGroup(now);
        if (killed && !exited && now >= abandonAt) {
            abandoned = true;
            break;
        }

        milliseconds wait{-1};
        auto limitTo = [&](milliseconds limit) {
            if (wait.count() < 0 || limit < wait)
                wait = limit;
        };
        if (exited)
            limitTo(until(drainUntil, now));
        else {
            if (exitFd < 0)
                limitTo(kExitPollSlice);
            if (!terminating && hasDeadline)
                limitTo(until(deadline, now));
            if (!terminating && (request.cancel || stop.fd < 0))
                limitTo(kCancelPollSlice);
            if (terminating && !killed)
                limitTo(until(killAt, now));
            if (killed)
                limitTo(until(abandonAt, now));
        }

        pollfd fds[5];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outFd >= 0) {
            outIndex = static_cast<int>(count);
            fds[count++] = {outFd, POLLIN, 0};
        }
        if (errFd >= 0) {
            errIndex = static_cast<int>(count);
            fds[count++] = {errFd, POLLIN, 0};
        }
        if (inFd >= 0) {
            inIndex = static_cast<int>(count);
            fds[count++] = {inFd, POLLOUT, 0};
        }
        if (exitFd >= 0 && !exited)
            fds[count++] = {exitFd, POLLIN, 0};
        // Stays readable once every run is stopped: watched only until ours ends.
        if (stop.fd >= 0 && !exited && !terminating)
            fds[count++] = {stop.fd, POLLIN, 0};

        const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(wait.count(), 60'000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Should not happen with valid descriptors; avoid spinning.
            std::this_thread::sleep_for(kExitPollSlice);
            continue;
        }
        if (outIndex >= 0 && fds[outIndex].revents != 0)
            readFrom(outFd, Stream::StandardOutput);
        if (errIndex >= 0 && fds[errIndex].revents != 0)
            readFrom(errFd, Stream::StandardError);
        if (inIndex >= 0 && inFd >= 0 && fds[inIndex].revents != 0) {
            if (fds[inIndex].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                closeFd(inFd);
            } else {
                const size_t length = std::min(kWriteChunk, static_cast<size_t>(input.size() - written));
                const ssize_t sent = ::write(inFd, input.constData() + written, length);
                if (sent > 0) {
                    written += sent;
                    if (written >= input.size())
                        closeFd(inFd);
                } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                    closeFd(inFd); // EPIPE: the child stopped reading
                }
            }
        }
    }

    closeFd(outFd);
    closeFd(errFd);
    closeFd(inFd);
    closeFd(exitFd);

    if (abandoned) {
        // Reap it whenever the kernel lets it go, without holding the caller.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        result.crashed = true;
        result.exitStatus = SIGKILL;
        return result;
    }

    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid) {
        if (WIFEXITED(status)) {
            result.exitStatus = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.crashed = true;
            result.exitStatus = WTERMSIG(status);
        }
    } else if (exitInfo.si_code == CLD_EXITED) {
        result.exitStatus = exitInfo.si_status;
    } else {
        result.crashed = true;
        result.exitStatus = exitInfo.si_status;
    }
    return result;
}

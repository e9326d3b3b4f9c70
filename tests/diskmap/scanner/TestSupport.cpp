/*
 * Helpers for scanner tests that have to change their own process or wait for threads they do not
 * own. inChild forks, runs a setup step and then the work in the child, and carries the answer
 * back through a pipe; the last two functions suit that setup step, because what they change stays
 * changed for the process that calls them.
 */
#include "TestSupport.h"

#include "diskmap/scanner/SpaceMapScanner.h"

#include <gtest/gtest.h>

#include <thread>

#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

bool waitUntilNoReaderIsStuck()
{
    const auto deadline = std::chrono::steady_clock::now() + TestEnvironment::patience();
    while (SpaceMapScanner::stuckReaders() != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Polls a count that the reader threads change on their own.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::optional<QByteArray> inChild(const std::function<bool()>& setUp, const std::function<QByteArray()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The first byte is a status: "1" followed by the work's text, or "0" alone when the setup
        // failed. An empty text thus arrives as "1" and is not mistaken for a failure.
        QByteArray answer = setUp() ? "1" + work() : QByteArray("0");
        const char* data = answer.constData();
        qsizetype left = answer.size();
        while (left > 0) {
            const ssize_t written = ::write(fds[1], data, size_t(left));
            if (written <= 0)
                break;
            data += written;
            left -= written;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    if (pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + TestEnvironment::patience();
        char chunk[4096];
        for (;;) {
            pollfd ready{fds[0], POLLIN, 0};
            // Worked out anew each round, so that all chunks together share one deadline.
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now())
                                     .count());
            if (left <= 0 || ::poll(&ready, 1, left) != 1) {
                ADD_FAILURE() << "the scanning child did not answer in time";
                ::kill(pid, SIGKILL);
                break;
            }
            // Zero is the end of the pipe, which comes only because the parent closed its own
            // write end above.
            const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            answer.append(chunk, got);
        }
        ::waitpid(pid, nullptr, 0);
    }
    ::close(fds[0]);
    // A failed fork ends here as well, with an empty answer.
    if (answer.isEmpty() || answer[0] != '1')
        return std::nullopt;
    return answer.mid(1);
}

bool dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 takes two structs of 32 bits each; left at zero, they clear every capability.
    __user_cap_data_struct data[2] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool bindInOwnNamespace(const QByteArray& source, const QByteArray& target)
{
    // The mounts are made private before the bind, or the bind could spread back to the namespace
    // this one was copied from.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0;
}

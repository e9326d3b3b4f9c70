#pragma once

// Tests run as root, which reads and writes whatever a file's mode says. A
// check that a file the user cannot read is handled runs in a forked child
// that first drops every capability, so the mode binds it as it binds a
// user; the test process itself is never changed. The child must not hand
// work to a thread pool (it has none).

#include "support/TestEnvironment.h"

#include <linux/capability.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>

namespace WithoutCapabilities {

// `work`'s answer in a child without capabilities; nullopt when they could
// not be dropped here or the child gave no answer within `limitSeconds` (by
// default the shared patience).
inline std::optional<bool> run(const std::function<bool()>& work,
                               int limitSeconds = TestEnvironment::patienceMs() / 1000)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        char answer = 's';
        if (::syscall(SYS_capset, &header, data) == 0)
            answer = work() ? '1' : '0';
        (void)!::write(fds[1], &answer, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::optional<bool> result;
    pollfd ready{fds[0], POLLIN, 0};
    char answer = 's';
    if (pid > 0 && ::poll(&ready, 1, limitSeconds * 1000) == 1 && ::read(fds[0], &answer, 1) == 1 && answer != 's')
        result = answer == '1';
    else if (pid > 0)
        ::kill(pid, SIGKILL);
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return result;
}

} // namespace WithoutCapabilities

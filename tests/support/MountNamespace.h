#pragma once

// Mounts for tests, made in a forked child that has a mount namespace of its
// own: the mounts vanish with the child and the test process is never
// changed. Tests run as root; where mounts are not allowed the child answers
// "skip".

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <exception>
#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace MountNamespace {

// Runs `setUp` (which makes the mounts) and then `work` in the child and
// answers `work`'s report (empty when all went as expected), or "skip". A
// child still running after `limitSeconds` (by default the shared patience)
// is ended.
inline QByteArray inChild(const std::function<bool()>& setUp, const std::function<QByteArray()>& work,
                          unsigned limitSeconds = unsigned(TestEnvironment::patienceMs() / 1000))
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "skip";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(limitSeconds); // a hang ends the child, and the parent sees no report
        QByteArray report = "skip";
        try {
            if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                && setUp())
                report = work();
        } catch (const std::exception& e) {
            report = QByteArray("threw ") + e.what();
        }
        (void)!::write(fds[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "the child did not finish";
    return report;
}

inline bool bind(const QString& from, const QString& to)
{
    return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr, MS_BIND,
                   nullptr) == 0;
}

inline bool tmpfs(const QString& at)
{
    return ::mount("larkspan-test", QFile::encodeName(at).constData(), "tmpfs", 0, "size=1m") == 0;
}

} // namespace MountNamespace

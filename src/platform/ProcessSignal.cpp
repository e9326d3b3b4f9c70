/*
 * Signals a process through a pidfd once its /proc executable link matches the path the caller
 * expects; the pidfd is opened before the link is read, so the signal reaches the process that was
 * pinned or, once that has ended, none.
 */
#include "platform/ProcessSignal.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcessSignal {

namespace {

int openPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int signalPidfd(int pidfd, int signal)
{
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

} // namespace

QString executableOf(pid_t pid)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
    // readlink() cuts a long target short without an error and adds no terminator, so a result
    // that fills all 4096 bytes counts as unreadable; 4095 is the longest accepted.
    if (length <= 0 || length >= buffer.size())
        return {};
    QString target = QFile::decodeName(buffer.left(length));
    static const QString deletedMark = QStringLiteral(" (deleted)");
    // "/usr/bin/foo (deleted)" becomes "/usr/bin/foo", so a program updated while it runs still
    // matches.
    if (target.endsWith(deletedMark))
        target.chop(deletedMark.size());
    return target;
}

Outcome send(pid_t pid, const QString& executablePath, int signal)
{
    if (pid <= 0 || executablePath.isEmpty())
        return Outcome::failed;
    const int pidfd = openPidfd(pid);
    if (pidfd < 0)
        return errno == ESRCH ? Outcome::gone : Outcome::failed;
    // The pin holds this very process: its identifier cannot be handed to
    // another one while we check and signal.
    Outcome outcome = Outcome::sent;
    const QString running = executableOf(pid);
    if (running.isEmpty())
        outcome = Outcome::gone;
    else if (running != executablePath)
        outcome = Outcome::replaced;
    else if (signalPidfd(pidfd, signal) != 0)
        outcome = errno == ESRCH ? Outcome::gone : Outcome::failed;
    ::close(pidfd);
    return outcome;
}

} // namespace ProcessSignal

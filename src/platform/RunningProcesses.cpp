#include "platform/RunningProcesses.h"

#include "platform/ProcessTable.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

namespace RunningProcesses {

namespace {

QString readLink(const QByteArray& linkPath)
{
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(linkPath.constData(), buffer.data(), buffer.size());
    if (length <= 0 || size_t(length) >= buffer.size())
        return {};
    QString target = QFile::decodeName(QByteArray(buffer.data(), length));
    // The kernel marks an executable that was replaced or removed.
    static const QString deletedMark = QStringLiteral(" (deleted)");
    if (target.endsWith(deletedMark))
        target.chop(deletedMark.size());
    return target;
}

QString shortName(const QString& folder)
{
    QFile file(folder + QStringLiteral("/comm"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

struct LaunchEnvironment {
    QString flatpakId;
    QString snapName;
    QString desktopFileId;
};

// The environment a process started with is read up to this size.
constexpr qsizetype kEnvironmentLimit = qsizetype(1) << 20;

// The file's bytes up to `limit`, into a buffer that starts small and grows
// only for a large file: an environment is a few kilobytes, and a buffer of
// the whole limit for every process would make each look at the table slow.
QByteArray readUpTo(const QString& path, qsizetype limit)
{
    QByteArray bytes;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    bytes.resize(std::min<qsizetype>(16 * 1024, limit));
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size >= limit)
                break;
            bytes.resize(std::min(size * 2, limit));
        }
        const ssize_t got = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += qsizetype(got);
    }
    ::close(fd);
    bytes.truncate(size);
    return bytes;
}

// The few variables that tell what a process was launched as. The file holds
// the environment the process started with, NUL-separated; a huge one is read
// only in part. Entries are looked at where they lie, in order: a variable
// set twice counts as last set.
LaunchEnvironment launchEnvironment(const QString& folder)
{
    LaunchEnvironment found;
    const QByteArray bytes = readUpTo(folder + QStringLiteral("/environ"), kEnvironmentLimit);
    const QByteArrayView all(bytes);
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf('\0', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView entry = all.sliced(start, end - start);
        start = end + 1;
        const auto value = [entry](QByteArrayView key) -> std::optional<QString> {
            if (entry.size() <= key.size() + 1 || !entry.startsWith(key) || entry.at(key.size()) != '=')
                return std::nullopt;
            return QString::fromUtf8(entry.sliced(key.size() + 1)).trimmed();
        };
        if (const auto id = value("FLATPAK_ID"))
            found.flatpakId = *id;
        else if (const auto name = value("SNAP_NAME"))
            found.snapName = *name;
        else if (const auto desktop = value("GIO_LAUNCHED_DESKTOP_FILE")) {
            QString id = desktop->section(QLatin1Char('/'), -1);
            static const QString suffix = QStringLiteral(".desktop");
            if (id.endsWith(suffix))
                id.chop(suffix.size());
            found.desktopFileId = id;
        }
    }
    return found;
}

} // namespace

std::vector<RunningProcess> ownedBy(uid_t uid, const QString& root)
{
    std::vector<RunningProcess> processes;
    for (const pid_t pid : ProcessTable::processesOwnedBy(uid, root).value_or(std::vector<pid_t>{})) {
        const QString folder = root + QLatin1Char('/') + QString::number(pid);
        const QString executable = readLink(QFile::encodeName(folder + QStringLiteral("/exe")));
        if (!executable.startsWith(QLatin1Char('/')))
            continue; // a kernel thread, or a process that has ended (reaped or not)
        QString name = QFileInfo(executable).fileName();
        if (name.isEmpty())
            name = shortName(folder);
        const LaunchEnvironment launched = launchEnvironment(folder);
        processes.push_back({pid, name, executable, launched.flatpakId, launched.snapName, launched.desktopFileId});
    }
    std::sort(processes.begin(), processes.end(),
              [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
    return processes;
}

QStringList programsOf(uid_t uid, const QString& root)
{
    QStringList programs;
    for (const pid_t pid : ProcessTable::processesOwnedBy(uid, root).value_or(std::vector<pid_t>{})) {
        const QString executable =
            readLink(QFile::encodeName(root + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/exe")));
        if (executable.startsWith(QLatin1Char('/')))
            programs.append(executable);
    }
    return programs;
}

} // namespace RunningProcesses

#include "platform/RunningProcesses.h"

#include "platform/ProcessTable.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// The few variables that tell what a process was launched as. The file holds
// the environment the process started with, NUL-separated; a huge one is read
// only in part.
LaunchEnvironment launchEnvironment(const QString& folder)
{
    LaunchEnvironment found;
    QFile file(folder + QStringLiteral("/environ"));
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QByteArray bytes = file.read(1 << 20);
    for (const QByteArray& entry : bytes.split('\0')) {
        const auto value = [&entry](const char* key) -> std::optional<QString> {
            const qsizetype length = qsizetype(std::strlen(key));
            if (entry.size() <= length + 1 || !entry.startsWith(key) || entry.at(length) != '=')
                return std::nullopt;
            return QString::fromUtf8(entry.mid(length + 1)).trimmed();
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

} // namespace RunningProcesses

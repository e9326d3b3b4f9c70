#include "platform/RunningProcesses.h"

#include "platform/ProcessTable.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <array>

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

} // namespace

std::vector<RunningProcess> ownedBy(uid_t uid, const QString& root)
{
    std::vector<RunningProcess> processes;
    for (const pid_t pid : ProcessTable::processesOwnedBy(uid, root).value_or(std::vector<pid_t>{})) {
        const QString folder = root + QLatin1Char('/') + QString::number(pid);
        const QString executable = readLink(QFile::encodeName(folder + QStringLiteral("/exe")));
        if (!executable.startsWith(QLatin1Char('/')))
            continue; // a kernel thread, or a process that has exited meanwhile
        QString name = QFileInfo(executable).fileName();
        if (name.isEmpty())
            name = shortName(folder);
        processes.push_back({pid, name, executable});
    }
    std::sort(processes.begin(), processes.end(),
              [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
    return processes;
}

} // namespace RunningProcesses

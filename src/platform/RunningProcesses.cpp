#include "platform/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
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
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qlonglong pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0 || !entry.at(0).isDigit())
            continue;
        const QString folder = root + QLatin1Char('/') + entry;
        struct stat info {};
        // The folder of a process belongs to the process's effective user.
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != uid)
            continue;
        const QString executable = readLink(QFile::encodeName(folder + QStringLiteral("/exe")));
        if (!executable.startsWith(QLatin1Char('/')))
            continue;
        QString name = QFileInfo(executable).fileName();
        if (name.isEmpty())
            name = shortName(folder);
        processes.push_back({pid_t(pid), name, executable});
    }
    std::sort(processes.begin(), processes.end(),
              [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
    return processes;
}

} // namespace RunningProcesses

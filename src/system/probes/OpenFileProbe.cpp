/*
 * Takes the device and file number of a path and looks for them among the files held open by the
 * user's processes, stopping at the first match.
 */
#include "system/probes/OpenFileProbe.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace OpenFileProbe {

FileUse status(const QString& path) { return status(path, ProcessTable::defaultRoot()); }

FileUse status(const QString& path, const QString& processTableRoot)
{
    return statusNative(QFile::encodeName(path), processTableRoot);
}

FileUse statusNative(const QByteArray& path, const QString& processTableRoot)
{
    struct stat info {};
    // A NUL inside the path would end it early for lstat and so examine a different file. A path
    // that cannot be examined for whatever reason also counts as free.
    if (path.isEmpty() || path.contains('\0') || ::lstat(path.constData(), &info) != 0)
        return FileUse::free;
    const std::optional<std::vector<pid_t>> processes =
        ProcessTable::processesOwnedBy(::getuid(), processTableRoot);
    if (!processes)
        return FileUse::unknown;
    const pid_t self = ::getpid();
    for (const pid_t pid : *processes) {
        // This program's own descriptors must not make the file look busy.
        if (pid <= 0 || pid == self)
            continue;
        if (holds(pid, static_cast<std::uint64_t>(info.st_dev),
                  static_cast<std::uint64_t>(info.st_ino), processTableRoot))
            return FileUse::busy;
    }
    return FileUse::free;
}

bool holds(pid_t pid, std::uint64_t device, std::uint64_t fileID, const QString& processTableRoot)
{
    return ProcessTable::holdsFile(pid, device, fileID, processTableRoot);
}

} // namespace OpenFileProbe

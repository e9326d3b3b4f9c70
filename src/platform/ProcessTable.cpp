#include "platform/ProcessTable.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ProcessTable {

namespace {

std::optional<pid_t> processIdentifier(const char* name)
{
    const char* end = name + std::strlen(name);
    pid_t pid = 0;
    const auto [last, error] = std::from_chars(name, end, pid);
    if (error != std::errc() || last != end || pid <= 0)
        return std::nullopt;
    return pid;
}

// Closes a directory stream on every path out.
struct DirectoryStream {
    DIR* stream = nullptr;
    explicit DirectoryStream(DIR* opened) : stream(opened) {}
    ~DirectoryStream()
    {
        if (stream)
            ::closedir(stream);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
};

} // namespace

QString defaultRoot() { return QStringLiteral("/proc"); }

std::optional<std::vector<pid_t>> processesOwnedBy(uid_t uid, const QString& root)
{
    DirectoryStream table(::opendir(QFile::encodeName(root).constData()));
    if (!table.stream)
        return std::nullopt;
    const int tableFd = ::dirfd(table.stream);
    std::vector<pid_t> owned;
    while (const dirent* entry = ::readdir(table.stream)) {
        const std::optional<pid_t> pid = processIdentifier(entry->d_name);
        if (!pid)
            continue;
        // The folder of a process belongs to the process's effective user.
        struct stat info {};
        if (::fstatat(tableFd, entry->d_name, &info, 0) == 0 && info.st_uid == uid)
            owned.push_back(*pid);
    }
    return owned;
}

std::optional<std::vector<pid_t>> processes(const QString& root)
{
    DirectoryStream table(::opendir(QFile::encodeName(root).constData()));
    if (!table.stream)
        return std::nullopt;
    std::vector<pid_t> listed;
    while (const dirent* entry = ::readdir(table.stream)) {
        if (const std::optional<pid_t> pid = processIdentifier(entry->d_name))
            listed.push_back(*pid);
    }
    std::sort(listed.begin(), listed.end());
    return listed;
}

bool holdsFile(pid_t pid, std::uint64_t device, std::uint64_t fileNumber, const QString& root)
{
    const QByteArray folder = QFile::encodeName(root) + '/' + QByteArray::number(pid) + "/fd";
    DirectoryStream descriptors(::opendir(folder.constData()));
    if (!descriptors.stream)
        return false;
    const int folderFd = ::dirfd(descriptors.stream);
    while (const dirent* entry = ::readdir(descriptors.stream)) {
        if (entry->d_name[0] == '.')
            continue;
        // Each entry is a link to the open object; following it reaches the
        // file itself even when its name has changed or it has been deleted.
        // Pipes and sockets live on devices of their own and never match.
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, 0) != 0)
            continue;
        if (static_cast<std::uint64_t>(info.st_dev) == device
            && static_cast<std::uint64_t>(info.st_ino) == fileNumber)
            return true;
    }
    return false;
}

} // namespace ProcessTable

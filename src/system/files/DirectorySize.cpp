#include "system/files/DirectorySize.h"

#include "platform/FileIdentity.h"
#include "platform/FileStorageTraits.h"
#include "platform/LinuxDirent.h"

#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace DirectorySize {

namespace {

// One getdents64 call fills it with a few thousand entries; each thread
// keeps its own for all its walks.
constexpr size_t kBufferSize = 256 * 1024;

// Folders held open at once along the current branch. Deeper trees close the
// oldest and reopen them one name at a time from the nearest open ancestor.
constexpr size_t kMaxOpenLevels = 48;

constexpr int kFolderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// Opens a folder without following a link at its last step. A path longer
// than the kernel takes in one call (deep trees reach that) is resolved one
// component at a time, as the kernel would resolve it.
int openFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), kFolderFlags);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    const size_t lastSlash = path.find_last_of('/');
    if (lastSlash == std::string::npos || lastSlash + 1 >= path.size())
        return -1;
    // Intermediate components need only search permission, as in a lookup.
    int current = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (current >= 0 && start < lastSlash) {
        const size_t end = path.find('/', start);
        if (end > start) {
            const std::string component = path.substr(start, end - start);
            const int next = ::openat(current, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = next;
        }
        start = end + 1;
    }
    if (current < 0)
        return -1;
    const int result = ::openat(current, path.c_str() + lastSlash + 1, kFolderFlags);
    ::close(current);
    return result;
}

// Which mount a statx answer lies on: the mount's id where the kernel gives
// one (bind mounts of the same file system differ), else its device.
std::uint64_t mountKey(const struct statx& info, bool byMountId)
{
    if (byMountId)
        return info.stx_mnt_id;
    return (std::uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor;
}

char* listingBuffer()
{
    thread_local const std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    return buffer.get();
}

// One folder of the branch being walked. Its subfolders' names are gathered
// while it is listed (each ending in NUL) and entered one after another once
// the listing is done, so one listing buffer serves the whole walk and no
// path is ever built.
struct Level {
    int fd = -1;           // -1 while closed to save descriptors
    FileIdentity identity; // checked when the folder is reopened
    std::string subfolders;
    size_t next = 0;       // offset of the next name to enter
    size_t current = 0;    // offset of the name of the subfolder being walked
};

// Reopens the closed folder at `depth` from its nearest open ancestor, one
// name at a time; -1 when the branch changed since it was entered.
int reopen(const std::vector<Level>& levels, size_t depth)
{
    size_t ancestor = depth;
    while (levels[ancestor].fd < 0)
        --ancestor; // the root stays open for the whole walk
    int current = levels[ancestor].fd;
    for (size_t k = ancestor; k < depth; ++k) {
        const char* name = levels[k].subfolders.data() + levels[k].current;
        const int flags = k + 1 == depth ? kFolderFlags : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        const int next = ::openat(current, name, flags);
        if (k != ancestor)
            ::close(current);
        if (next < 0)
            return -1;
        current = next;
    }
    const std::optional<FileIdentity> now = FileIdentities::at(current, {});
    if (!now || !now->sameItem(levels[depth].identity)) {
        ::close(current);
        return -1;
    }
    return current;
}

} // namespace

std::optional<qint64> allocatedBytes(const QString& path)
{
    return allocatedBytes(QFile::encodeName(path));
}

std::optional<qint64> allocatedBytes(const QByteArray& nativePath)
{
    const int rootFd = openFolder(nativePath.toStdString());
    if (rootFd < 0)
        return std::nullopt;
    struct statx rootInfo {};
    if (::statx(rootFd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &rootInfo) != 0) {
        ::close(rootFd);
        return std::nullopt;
    }
    // Never into another mount: neither another volume nor a bind mount,
    // which could show a folder inside itself.
    const bool byMountId = (rootInfo.stx_mask & STATX_MNT_ID) != 0;
    const std::uint64_t rootMount = mountKey(rootInfo, byMountId);

    // Files count by the one size rule, judged by the root's file system.
    const FileStorageTraits::Counting counting = FileStorageTraits::countingOf(rootFd);

    char* const buffer = listingBuffer();
    qint64 sum = 0;

    // Counts the folder's regular files and notes its subfolders. False when
    // the folder cannot be listed at all.
    const auto list = [&](Level& level) {
        level.subfolders.clear();
        level.next = 0;
        level.current = 0;
        for (bool first = true;; first = false) {
            const long count = ::syscall(SYS_getdents64, level.fd, buffer, kBufferSize);
            if (count <= 0)
                return count == 0 || !first;
            long offset = 0;
            while (offset < count) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
                if (entry->d_reclen == 0)
                    break;
                offset += entry->d_reclen;
                const char* name = reinterpret_cast<const char*>(entry) + kDirentNameOffset;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;

                unsigned char type = entry->d_type;
                if (type == DT_REG || type == DT_UNKNOWN) {
                    struct stat st {};
                    if (::fstatat(level.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    if (S_ISREG(st.st_mode)) {
                        sum += counting.bytes(static_cast<qint64>(st.st_blocks) * 512,
                                              static_cast<qint64>(st.st_size));
                        continue;
                    }
                    type = S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
                }
                if (type != DT_DIR)
                    continue; // links, devices, sockets: nothing, never followed
                // Kept as its bytes, UTF-8 or not: the walk enters it by them.
                level.subfolders.append(name, std::strlen(name) + 1);
            }
        }
    };

    std::vector<Level> levels(1);
    levels[0].fd = rootFd;
    if (!list(levels[0])) {
        ::close(rootFd);
        return std::nullopt;
    }

    size_t depth = 0;
    for (;;) {
        Level& level = levels[depth];
        if (level.next >= level.subfolders.size()) {
            if (level.fd >= 0)
                ::close(level.fd);
            level.fd = -1;
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        level.current = level.next;
        const char* name = level.subfolders.data() + level.current;
        level.next += std::strlen(name) + 1;
        if (level.fd < 0) {
            level.fd = reopen(levels, depth);
            if (level.fd < 0) {
                // Moved away meanwhile: what lies below it now is not ours to count.
                level.next = level.subfolders.size();
                continue;
            }
        }

        // The one test per subfolder that keeps the walk on its own mount.
        struct statx info {};
        if (::statx(level.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                    STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_BTIME, &info)
                != 0
            || !S_ISDIR(info.stx_mode) || mountKey(info, byMountId) != rootMount)
            continue;
        const int child = ::openat(level.fd, name, kFolderFlags);
        if (child < 0)
            continue; // unreadable: adds nothing

        ++depth;
        if (levels.size() <= depth)
            levels.emplace_back();
        Level& inner = levels[depth];
        inner.fd = child;
        inner.identity = FileIdentity{};
        inner.identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
        inner.identity.inode = info.stx_ino;
        inner.identity.mode = S_IFDIR;
        inner.identity.birth = FileIdentities::birthOf(info);
        if (depth > kMaxOpenLevels) {
            Level& oldest = levels[depth - kMaxOpenLevels];
            if (oldest.fd >= 0) {
                ::close(oldest.fd);
                oldest.fd = -1;
            }
        }
        list(inner); // what could be listed counts
    }
    return sum;
}

std::vector<double> folderSizes(const std::vector<QByteArray>& nativePaths)
{
    return concurrentMap(nativePaths, [](const QByteArray& path) {
        return double(allocatedBytes(path).value_or(0));
    });
}

} // namespace DirectorySize

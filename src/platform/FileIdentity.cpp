/*
 * Reads an item's identity through statx and compares readings to tell whether a name still leads
 * to the same item. at() does the reading for atPath and openFolderAt alike. openFolderAt opens
 * first and checks the open descriptor afterwards, so the folder compared is the very one handed
 * to the caller. Descriptors returned here belong to the caller, and intermediate ones are closed
 * on the way.
 */
#include "platform/FileIdentity.h"

#include <QList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

bool FileIdentity::isFolder() const { return S_ISDIR(mode); }

bool FileIdentity::isLink() const { return S_ISLNK(mode); }

bool FileIdentity::sameItem(const FileIdentity& other) const
{
    if (device != other.device || inode != other.inode)
        return false;
    // Only the type bits count: a change of permissions leaves the item the same.
    const std::uint32_t type = mode & S_IFMT;
    const std::uint32_t otherType = other.mode & S_IFMT;
    if (type != 0 && otherType != 0 && type != otherType)
        return false;
    if (birth && other.birth && *birth != *other.birth)
        return false;
    // A mount id missing from either reading cannot tell the items apart, so it counts as a match.
    return !(knowsMountId && other.knowsMountId) || mountId == other.mountId;
}

bool FileIdentity::mountDiffers(const FileIdentity& child) const
{
    // A bind mount of the same file system keeps the device number, so the mount root flag and the
    // mount ids are needed as well.
    if (child.device != device || child.mountRoot)
        return true;
    return knowsMountId && child.knowsMountId && child.mountId != mountId;
}

namespace FileIdentities {

std::optional<FileIdentity> at(int folderFd, const QByteArray& name)
{
    struct statx st {};
    // Without AT_EMPTY_PATH an empty name would fail instead of meaning folderFd itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.isEmpty() ? AT_EMPTY_PATH : 0);
    if (::statx(folderFd, name.constData(), flags,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_SIZE | STATX_MNT_ID | STATX_BTIME, &st)
        != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    identity.inode = st.stx_ino;
    // stx_mask tells which fields were really filled in; an id that was not is stored as 0 and
    // marked unknown.
    identity.knowsMountId = (st.stx_mask & STATX_MNT_ID) != 0;
    identity.mountId = identity.knowsMountId ? st.stx_mnt_id : 0;
    identity.mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    identity.mode = st.stx_mode;
    identity.owner = st.stx_uid;
    identity.size = std::int64_t(st.stx_size);
    identity.birth = birthOf(st);
    return identity;
}

std::optional<FileIdentity> atPath(const QByteArray& path)
{
    // at() would take an empty path for the working folder, and the system call would cut a path
    // at its first NUL and read another item.
    if (path.isEmpty() || path.contains('\0')) {
        errno = ENOENT;
        return std::nullopt;
    }
    return at(AT_FDCWD, path);
}

std::optional<FileBirth> birthOf(const struct statx& st)
{
    if (!(st.stx_mask & STATX_BTIME))
        return std::nullopt;
    return FileBirth{std::int64_t(st.stx_btime.tv_sec), st.stx_btime.tv_nsec};
}

int openFolderWithoutLinks(const QByteArray& path, int flags)
{
    if (!path.startsWith('/') || path.contains('\0')) {
        errno = EINVAL;
        return -1;
    }
    const QList<QByteArray> parts = path.split('/');
    qsizetype last = parts.size() - 1;
    // "/a/b/" splits into "", "a", "b", "", so last moves from 3 to 2 and "b" is opened with the
    // caller's flags. For "/" it reaches 0 and the loop below does not run.
    while (last > 0 && parts[last].isEmpty())
        --last;
    int current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 1; current >= 0 && i <= last; ++i) {
        const QByteArray& part = parts[i];
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..") {
            ::close(current);
            errno = EINVAL;
            return -1;
        }
        const int partFlags = i == last ? (flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                        : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int next = ::openat(current, part.constData(), partFlags);
        // Saved at once, because fstatat and close may overwrite errno.
        int error = errno;
        if (next < 0) {
            // With O_DIRECTORY set, a link can be refused as ENOTDIR; a second look lets it be
            // reported as ELOOP.
            struct stat st {};
            if (::fstatat(current, part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                error = ELOOP;
        }
        ::close(current);
        current = next;
        errno = error;
    }
    if (current >= 0 && last == 0) {
        // The root itself, opened as asked.
        const int reopened = ::openat(current, ".", flags | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        return reopened;
    }
    return current;
}

int openFolderAt(int parentFd, const QByteArray& name, const FileIdentity& expected, FileIdentity* opened)
{
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The empty name reads the descriptor itself, so a later swap of the name cannot affect the
    // comparison.
    const std::optional<FileIdentity> read = at(fd, {});
    if (!read || !read->sameItem(expected)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    if (opened)
        *opened = *read;
    return fd;
}

bool namesIn(int folderFd, QList<QByteArray>* names)
{
    // closedir closes the descriptor it was given, so it gets a copy and folderFd stays open. The
    // shared position means that folderFd's own position moves too.
    const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    // The copy shares the original's position: start from the top.
    ::rewinddir(dir);
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart. Names appended before an error stay in the list.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    ::closedir(dir);
    return ok;
}

} // namespace FileIdentities

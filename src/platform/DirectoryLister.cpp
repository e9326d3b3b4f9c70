/*
 * Lists a folder in batches with the raw getdents64 call and completes each entry with statx
 * relative to the open folder. open() has to succeed first: it stores the descriptor along with
 * the folder's device and mount id, which readBatch() compares with each entry's to recognise
 * mount points. The caller repeats readBatch() while the outcome is "more"; entries are appended,
 * so earlier batches stay in the vector. Paths the kernel rejects as too long are walked component
 * by component, a fallback shared by open() and statNoFollow().
 */
#include "platform/DirectoryLister.h"

#include "platform/LinuxDirent.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW makes a link as the last component fail instead of listing its target; O_CLOEXEC
// keeps the descriptor out of programs started meanwhile.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr unsigned kEntryMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_MNT_ID;

// Opens the folder that holds the last component of a path too long for one
// call, walking it one component at a time (intermediate components need only
// search permission, as in a lookup). Returns the descriptor and the offset of
// the last component, or -1 with errno set.
int openParentOfLongPath(const std::string& path, size_t& lastStart)
{
    // A path without a slash or ending in one has no last component to split off, so the original
    // error is given back. For "/a/b/c" the walk opens "/", "a" and "b", and lastStart is 5, the
    // offset of "c".
    const size_t lastSlash = path.find_last_of('/');
    if (lastSlash == std::string::npos || lastSlash + 1 >= path.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int current = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (current >= 0 && start < lastSlash) {
        const size_t end = path.find('/', start);
        // A leading or doubled slash yields an empty component, which is skipped.
        if (end > start) {
            const std::string component = path.substr(start, end - start);
            // A link among the intermediate components ends the walk with an error, because
            // O_DIRECTORY and O_NOFOLLOW together refuse it.
            const int next = ::openat(current, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // close() may change errno, so the result of openat is kept for the caller.
            const int saved = errno;
            ::close(current);
            errno = saved;
            current = next;
        }
        start = end + 1;
    }
    lastStart = lastSlash + 1;
    return current;
}

BulkKind kindOfMode(unsigned mode)
{
    if (S_ISREG(mode))
        return BulkKind::file;
    if (S_ISDIR(mode))
        return BulkKind::directory;
    if (S_ISLNK(mode))
        return BulkKind::symlink;
    return BulkKind::other;
}

// Used when an entry could not be examined. File systems that do not report types give DT_UNKNOWN,
// which ends up as "other".
BulkKind kindOfDirentType(unsigned char type)
{
    switch (type) {
    case DT_REG: return BulkKind::file;
    case DT_DIR: return BulkKind::directory;
    case DT_LNK: return BulkKind::symlink;
    default: return BulkKind::other;
    }
}

quint64 deviceOf(const struct statx& st)
{
    // Builds the same number that stat reports as st_dev, so the device is comparable whichever of
    // the two calls in open() supplied it.
    return quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
}

} // namespace

DirectoryLister::~DirectoryLister()
{
    close();
}

// Returns 0 or an errno value. A folder still open from an earlier call is closed first, so one
// lister can be reused.
int DirectoryLister::open(const std::string& path)
{
    close();
    int fd = ::open(path.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENAMETOOLONG) {
        size_t lastStart = 0;
        const int parent = openParentOfLongPath(path, lastStart);
        if (parent >= 0) {
            fd = ::openat(parent, path.c_str() + lastStart, kFolderFlags);
            const int saved = errno;
            ::close(parent);
            errno = saved;
        }
    }
    if (fd < 0) {
        const int error = errno ? errno : EIO;
        // With O_DIRECTORY the kernel answers ENOTDIR for a link; say what it is.
        struct stat st {};
        if (error == ENOTDIR && statNoFollow(path, &st) == 0 && S_ISLNK(st.st_mode))
            return ELOOP;
        return error;
    }
    m_fd = fd;
    struct statx self {};
    // The empty path with AT_EMPTY_PATH examines the descriptor itself. Where statx fails, fstat
    // still supplies the device, and mount points are then recognised without the mount id.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &self) == 0) {
        m_device = deviceOf(self);
        m_haveMountID = (self.stx_mask & STATX_MNT_ID) != 0;
        m_mountID = self.stx_mnt_id;
    } else {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            m_device = quint64(st.st_dev);
    }
    return 0;
}

void DirectoryLister::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Without this, a later open() that gets no mount id would compare entries against the
    // previous folder's.
    m_haveMountID = false;
}

DirectoryLister::Batch DirectoryLister::readBatch(unsigned char* buffer, std::vector<BulkEntry>& entries,
                                                  NameArena& names)
{
    Batch batch;
    if (m_fd < 0) {
        batch.outcome = Outcome::failed;
        batch.error = EBADF;
        return batch;
    }
    // The buffer must hold kBufferBytes. Zero bytes means the end of the folder, and the batch
    // goes back with its default outcome.
    const long count = ::syscall(SYS_getdents64, m_fd, buffer, kBufferBytes);
    if (count < 0) {
        batch.outcome = Outcome::failed;
        batch.error = errno;
        return batch;
    }
    if (count == 0)
        return batch;
    batch.outcome = Outcome::more;
    // Room for the whole batch at once: entries are never moved while they
    // are filled.
    size_t records = 0;
    // Counts the records in advance, "." and ".." included, so the count is an upper limit.
    // Stopping at an impossibly short length also keeps a zero length from looping forever.
    for (long at = 0; count - at >= long(kDirentNameOffset + 1);) {
        const unsigned short length = reinterpret_cast<const LinuxDirent64*>(buffer + at)->d_reclen;
        if (length < kDirentNameOffset + 1)
            break;
        at += length;
        ++records;
    }
    if (entries.capacity() < entries.size() + records)
        entries.reserve(std::max(entries.size() + records, entries.capacity() * 2));
    long offset = 0;
    while (offset < count) {
        if (count - offset < long(kDirentNameOffset + 1)) {
            batch.malformed = true;
            break;
        }
        const auto* record = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
        // A length that is too short or runs past the data makes the rest unreadable. Entries
        // already taken from this batch are kept.
        if (record->d_reclen < kDirentNameOffset + 1 || record->d_reclen > count - offset) {
            batch.malformed = true;
            break;
        }
        offset += record->d_reclen;
        const char* name = reinterpret_cast<const char*>(record) + kDirentNameOffset;
        const size_t nameLength = strnlen(name, record->d_reclen - kDirentNameOffset);
        if (nameLength == 0 || (name[0] == '.' && (nameLength == 1 || (nameLength == 2 && name[1] == '.'))))
            continue;

        BulkEntry& entry = entries.emplace_back();
        entry.name = names.keep(std::string_view(name, nameLength));
        struct statx st {};
        // The kernel ends a record's name with a zero byte; a record without
        // one is read through a copy that has it.
        const bool terminated = nameLength < size_t(record->d_reclen - kDirentNameOffset);
        const std::string unterminated = terminated ? std::string() : std::string(entry.name);
        if (statEntry(m_fd, terminated ? name : unterminated.c_str(), &st) != 0) {
            // Gone since the listing, or not readable: reported as it was listed.
            entry.errored = true;
            entry.kind = kindOfDirentType(record->d_type);
            entry.fileID = record->d_ino;
            entry.device = m_device;
            entry.fsid = FileSystemID::fromDevice(m_device);
            continue;
        }
        // The examined values replace the listed ones: d_type may be unknown, and at a mount point
        // d_ino can belong to the covered folder, not to the mounted one.
        entry.kind = kindOfMode(st.stx_mode);
        entry.fileID = st.stx_ino;
        entry.device = deviceOf(st);
        entry.fsid = FileSystemID::fromDevice(entry.device);
        entry.modified = double(st.stx_mtime.tv_sec) + double(st.stx_mtime.tv_nsec) / 1e9;
        // stx_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks
        // are 4096 bytes.
        entry.allocated = qint64(st.stx_blocks) * 512;
        // The attribute counts only when the mask says the kernel supports it. The mount id
        // catches a bind mount from the same file system, whose device is equal; the device test
        // also catches btrfs subvolumes.
        const bool mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
                               && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        const bool otherMount = m_haveMountID && (st.stx_mask & STATX_MNT_ID) != 0 && st.stx_mnt_id != m_mountID;
        // A file can be mounted over too (a bind mount of one file).
        entry.mountPoint = mountRoot || entry.device != m_device || otherMount;
        // Folders keep the default link count and data length.
        if (entry.kind != BulkKind::directory) {
            entry.linkCount = st.stx_nlink;
            entry.dataLength = qint64(st.stx_size) > 0 ? qint64(st.stx_size) : 0;
        }
    }
    return batch;
}

std::optional<DirectoryLister::Volume> DirectoryLister::volumeOf(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return std::nullopt;
    Volume volume;
    volume.typeName = fileSystemTypeName(long(fs.f_type));
    // Falls back to f_bsize where the file system reports no fragment size.
    volume.blockSize = fs.f_frsize > 0 ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    return volume;
}

std::string DirectoryLister::fileSystemTypeName(long magic)
{
    // A 32-bit magic with its top bit set can arrive sign-extended in a long. The mask turns
    // 0xFFFFFFFF9123683E back into 0x9123683E, which matches btrfs.
    switch (static_cast<unsigned long>(magic) & 0xFFFFFFFFul) {
    // ext2 and ext3 share this magic, so they are reported as ext4 too.
    case 0xEF53: return "ext4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs";
    case 0x2FC12FC1: return "zfs";
    case 0xF2F52010: return "f2fs";
    case 0x794C7630: return "overlay";
    case 0x6969: return "nfs";
    case 0xFF534D42: return "cifs";
    case 0x65735546: return "fuse";
    case 0x4D44: return "msdos";
    case 0x2011BAB0: return "exfat";
    case 0x5346544E: return "ntfs";
    case 0x9660: return "iso9660";
    case 0x15013346: return "udf";
    case 0x4244: return "hfs";
    case 0x482B: return "hfs";
    case 0x42535041: return "apfs";
    case 0x9FA0: return "proc";
    case 0x62656572: return "sysfs";
    case 0x1373: return "devfs";
    case 0x0187: return "autofs";
    case 0x73717368: return "squashfs";
    default: return "unknown";
    }
}

int DirectoryLister::statEntry(int folderFd, const char* name, struct statx* result)
{
    // Describes a link itself, not its target, and does not trigger an automount merely by
    // listing.
    return ::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kEntryMask, result);
}

// Answers like lstat, 0 or -1 with errno set, but also works for paths over the length limit by
// examining the last component from its parent folder.
int DirectoryLister::statNoFollow(const std::string& path, struct stat* result)
{
    if (::lstat(path.c_str(), result) == 0)
        return 0;
    if (errno != ENAMETOOLONG)
        return -1;
    size_t lastStart = 0;
    const int parent = openParentOfLongPath(path, lastStart);
    if (parent < 0)
        return -1;
    const int answer = ::fstatat(parent, path.c_str() + lastStart, result, AT_SYMLINK_NOFOLLOW);
    const int saved = errno;
    ::close(parent);
    errno = saved;
    return answer;
}

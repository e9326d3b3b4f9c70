/*
 * Adds up the space regular files take in a folder tree, reading folders with raw getdents64
 * calls. The walk keeps a stack of paths rather than open descriptors: each folder is popped,
 * opened without following a link at its end, checked by mount and inode, read in batches and
 * closed, and its subfolders are pushed. The first folder popped is the root, which fixes the
 * mount, block size and rounding rule for the rest. A failure there gives no result, while one
 * further down only leaves bytes out.
 */
#include "junk/DirectorySize.h"

#include "platform/FileIdentity.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace DirectorySize {

namespace {

// The kernel's record layout for getdents64; the name follows d_type.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
};
// 8 + 8 + 2 + 1 = 19 on the usual 64-bit layout. sizeof would give 24, because the compiler pads
// the struct, and would skip the start of the name.
constexpr size_t kDirentNameOffset = offsetof(LinuxDirent64, d_type) + 1;

constexpr size_t kBufferSize = 131072;

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
    size_t operator()(const FolderIdentity& id) const noexcept
    {
        // Inode numbers repeat between devices, so both go into the hash; a collision only costs a
        // comparison.
        return std::hash<unsigned long long>()((static_cast<unsigned long long>(id.device) << 32) ^ id.inode);
    }
};

// Decodes each sequence and checks its value, not just its bit pattern. For C3 A9 the lead byte
// leaves 3, the next byte adds 0x29, and (3 << 6) | 0x29 is 0xE9, which is at least 0x80 and so
// passes.
bool isValidUtf8(const char* bytes, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        unsigned int codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end of the
        // name fails here, before the loop could read past it.
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Smallest value that needs each number of extra bytes. C0 80 decodes to 0, below 0x80,
        // and is refused as overlong; surrogates and values above 0x10FFFF are refused too.
        const unsigned int minimum[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < minimum[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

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
        // A slash at or after start is certain, since start is below lastSlash. Leading or doubled
        // slashes give end == start, an empty component that is skipped.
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
    // Only this last step refuses a link; links in the middle of the path are followed, as in the
    // direct open above.
    const int result = ::openat(current, path.c_str() + lastSlash + 1, kFolderFlags);
    ::close(current);
    return result;
}

} // namespace

// Rounding comes first and applies whatever logicalWhenUnallocated says: with no blocks allocated,
// a length of 5000 and blocks of 4096, the result is 2 blocks, 8192. Without rounding, the flag
// chooses between the plain length and 0. An allocated size of 1 or more is returned as it is in
// every case.
qint64 regularFileBytes(qint64 allocated, qint64 length, bool logicalWhenUnallocated,
                        bool roundUnallocated, qint64 blockSize)
{
    if (roundUnallocated && allocated < 1 && length > 0) {
        if (blockSize <= 0)
            return length;
        const qint64 blocks = length / blockSize + (length % blockSize ? 1 : 0);
        // Tested by division, because the product itself could overflow; the plain length is the
        // fallback.
        return blocks > LLONG_MAX / blockSize ? length : blocks * blockSize;
    }
    if (logicalWhenUnallocated)
        return allocated >= 1 ? allocated : (length > 0 ? length : 0);
    return allocated > 0 ? allocated : 0;
}

bool roundsUnallocatedFiles(long fileSystemType)
{
    constexpr long kHfs = 0x4244;
    constexpr long kHfsPlus = 0x482b;
    constexpr long kApfs = 0x42535041;
    return fileSystemType != kHfs && fileSystemType != kHfsPlus && fileSystemType != kApfs;
}

std::optional<qint64> allocatedBytes(const QString& path, bool logicalWhenUnallocated)
{
    std::vector<char> buffer(kBufferSize);
    std::vector<std::string> stack;
    stack.push_back(QFile::encodeName(path).toStdString());
    std::unordered_set<FolderIdentity, FolderIdentityHash> visited;

    qint64 sum = 0;
    qint64 blockSize = 4096;
    bool roundUnallocated = false;
    bool first = true;
    std::optional<FileIdentity> rootIdentity;

    while (!stack.empty()) {
        std::string folder = std::move(stack.back());
        stack.pop_back();
        const int fd = openFolder(folder);
        // Unreadable, vanished or replaced by a link since it was listed: fatal for the root,
        // skipped for the rest.
        if (fd < 0) {
            if (first)
                return std::nullopt;
            continue;
        }
        const std::optional<FileIdentity> identity = FileIdentities::at(fd, {});
        // Compared on the open descriptor, so the folder checked is the one that is read, even if
        // the path changes meanwhile. With no identity both checks are skipped and the folder is
        // still summed.
        if (identity) {
            // Another file system, or another mount of this one (a bind
            // mount shares the device number), is not part of the tree.
            if (rootIdentity && rootIdentity->mountDiffers(*identity)) {
                ::close(fd);
                continue;
            }
            if (!rootIdentity)
                rootIdentity = identity;
            // Each folder is walked once.
            if (!visited.insert({dev_t(identity->device), ino_t(identity->inode)}).second) {
                ::close(fd);
                continue;
            }
        }
        if (first) {
            // The root's file system decides for the whole walk.
            struct statfs fs {};
            if (::fstatfs(fd, &fs) == 0) {
                roundUnallocated = roundsUnallocatedFiles(static_cast<long>(fs.f_type));
                if (fs.f_bsize != 0)
                    blockSize = static_cast<qint64>(fs.f_bsize);
            }
        }
        // Keeps children of "/" from getting a doubled slash: "/" and "usr" give "/usr".
        const std::string prefix = folder == "/" ? std::string() : folder;

        for (;;) {
            const long count = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            // Zero is the end of the folder. An error in the root voids the whole result, even
            // after some entries were counted; in a subfolder what was summed so far stays.
            if (count <= 0) {
                if (count < 0 && first) {
                    ::close(fd);
                    return std::nullopt;
                }
                break;
            }
            long offset = 0;
            while (offset < count) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + offset);
                if (entry->d_reclen == 0)
                    break;
                offset += entry->d_reclen;
                const char* name = reinterpret_cast<const char*>(entry) + kDirentNameOffset;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;

                unsigned char type = entry->d_type;
                struct stat st {};
                // Files need a stat for their blocks, and some file systems leave the type
                // unknown. Known folders are pushed without one, and st stays zeroed for them.
                if (type == DT_UNKNOWN || type == DT_REG) {
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    // DT_LNK stands for everything that is neither file nor folder, so such
                    // entries fall through both branches below.
                    type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
                }
                if (type == DT_REG) {
                    // st_blocks counts units of 512 bytes, whatever the file system's own block
                    // size.
                    sum += regularFileBytes(static_cast<qint64>(st.st_blocks) * 512,
                                            static_cast<qint64>(st.st_size), logicalWhenUnallocated,
                                            roundUnallocated, blockSize);
                } else if (type == DT_DIR) {
                    const size_t length = std::strlen(name);
                    // A name that is not UTF-8 has no faithful path text anywhere
                    // else in the program: not descended.
                    if (!isValidUtf8(name, length))
                        continue;
                    std::string child;
                    child.reserve(prefix.size() + 1 + length);
                    child.append(prefix).append(1, '/').append(name, length);
                    stack.push_back(std::move(child));
                }
                // Links, devices, sockets: nothing, never followed.
            }
        }
        ::close(fd);
        first = false;
    }
    return sum;
}

} // namespace DirectorySize

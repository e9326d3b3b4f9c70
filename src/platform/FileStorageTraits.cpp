#include "platform/FileStorageTraits.h"

#include "platform/DirectoryLister.h"
#include "platform/FileDescriptor.h"

#include <limits>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace FileStorageTraits {

namespace {

Probe host()
{
    const auto never = [](const QString&) { return false; };
    return {never, never, never, never};
}

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

Probe& installed()
{
    static Probe probe = host();
    return probe;
}

} // namespace

bool reportsAllocation(std::string_view typeName)
{
    // This host's native file systems and its memory file system keep block
    // counts, as do the Mac's; a sparse file counts what it occupies, as du
    // counts it.
    return typeName == "ext4" || typeName == "xfs" || typeName == "btrfs" || typeName == "tmpfs"
        || typeName == "apfs" || typeName == "hfs";
}

qint64 countedBytes(qint64 allocated, qint64 length, bool reportsAllocation, qint64 blockSize)
{
    if (allocated != 0 || length <= 0 || reportsAllocation)
        return allocated;
    const qint64 block = blockSize < 2 ? 1 : blockSize;
    const qint64 blocks = length / block + (length % block ? 1 : 0);
    if (blocks > std::numeric_limits<qint64>::max() / block)
        return length;
    return blocks * block;
}

Counting countingOf(int fd)
{
    Counting counting;
    if (const std::optional<DirectoryLister::Volume> volume = DirectoryLister::volumeOf(fd)) {
        counting.reportsAllocation = reportsAllocation(volume->typeName);
        if (volume->blockSize != 0)
            counting.blockSize = volume->blockSize;
    }
    return counting;
}

std::optional<CountedFile> countedFile(const QByteArray& path)
{
    if (path.isEmpty() || path.contains('\0'))
        return std::nullopt;
    // O_PATH with O_NOFOLLOW opens a link itself, which then is no regular
    // file; the status and the file system come from that one descriptor.
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const FileDescriptor closing(fd);
    CountedFile file;
    if (::fstat(fd, &file.status) != 0 || !S_ISREG(file.status.st_mode))
        return std::nullopt;
    file.bytes = countingOf(fd).bytes(qint64(file.status.st_blocks) * 512, qint64(file.status.st_size));
    return file;
}

Probe current()
{
    std::lock_guard guard(lock());
    return installed();
}

void setForTesting(Probe probe)
{
    const Probe fallback = host();
    if (!probe.dataless)
        probe.dataless = fallback.dataless;
    if (!probe.notDownloaded)
        probe.notDownloaded = fallback.notDownloaded;
    if (!probe.restricted)
        probe.restricted = fallback.restricted;
    if (!probe.package)
        probe.package = fallback.package;
    std::lock_guard guard(lock());
    installed() = std::move(probe);
}

void resetForTesting()
{
    std::lock_guard guard(lock());
    installed() = host();
}

} // namespace FileStorageTraits

// Re-verifying one recorded copy just before it is acted on, and where its
// volume stands.

#include "duplicates/scan/DuplicateScan.h"

#include "duplicates/rules/DuplicateRules.h"
#include "duplicates/scan/DuplicateScanSupport.h"
#include "platform/DirectoryLister.h"
#include "platform/FileStorageTraits.h"

#include <cerrno>
#include <string>

#include <sys/stat.h>

using DuplicateScanSupport::statusOf;

namespace DuplicateScan {

// ---- Public: re-verification ------------------------------------------------

std::optional<Listed> status(const QString& path)
{
    return statusOf(path.toUtf8(), FileStorageTraits::current(), path);
}

// Stats the path's own bytes instead of encoding its text again; the text serves only the storage
// probe.
std::optional<Listed> status(const DuplicatePath& path)
{
    return statusOf(path.native(), FileStorageTraits::current(), path.text());
}

// Cheap checks run first, and the content is read only once the metadata still matches the record.
// A cancelled run or a refused gate is a Failure, while a file that no longer fits is an ordinary
// result with its reason.
Expected<DuplicateReverify, Failure> reverify(const DuplicateFile& recorded, const Gate& gate, std::stop_token stop)
{
    if (stop.stop_requested())
        return unexpected(Failure{Failure::Kind::cancelled, recorded.path.text()});
    const QString path = recorded.path.text();
    if (auto gated = enforce(gate, {path}); !gated)
        return unexpected(gated.error());
    const QByteArray native = recorded.path.native();
    const std::optional<Listed> now = status(recorded.path);
    if (!now)
        return DuplicateReverify::changed(DuplicateSkipReason::unreadable);
    // The status describes a link itself, so a copy replaced by a link stops here before its
    // target could be hashed.
    if (now->symlink)
        return DuplicateReverify::changed(DuplicateSkipReason::symlink);
    if (now->dataless)
        return DuplicateReverify::changed(DuplicateSkipReason::dataless);
    if (const auto reason = cloudSkip(path))
        return DuplicateReverify::changed(*reason);
    // The recorded hash is carried over, so this first comparison can turn only on the metadata
    // just read.
    DuplicateFile current{recorded.path, now->size, now->modified, now->device, now->inode, recorded.contentHash};
    if (const DuplicateReverify first = DuplicateRules::reverify(recorded, current); !first.isUnchanged())
        return first;
    std::vector<unsigned char> buffer;
    bool stopped = false;
    const std::optional<QString> full = digest(native, now->size, false, stop, buffer, &stopped,
                                               Inode{now->device, now->inode});
    // Asked before the missing digest, so that a cancelled read is not reported as an unreadable
    // file.
    if (stopped)
        return unexpected(Failure{Failure::Kind::cancelled, path});
    if (!full)
        return DuplicateReverify::changed(DuplicateSkipReason::unreadable);
    current.contentHash = *full;
    return DuplicateRules::reverify(recorded, current);
}

// Climbs from the file to the nearest ancestor that exists and is no link, then compares its
// device with the recorded one. With /Volumes/A unmounted, /Volumes/A/f climbs to /Volumes, which
// lies on another device; with only f deleted, /Volumes/A still answers sameDevice.
VolumePresence volumePresence(const DuplicateFile& file)
{
    QByteArray path = file.path.native();
    for (;;) {
        struct stat st {};
        if (DirectoryLister::statNoFollow(std::string(path.constData(), size_t(path.size())), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return std::uint64_t(st.st_dev) != file.device ? VolumePresence::otherDevice
                                                                : VolumePresence::sameDevice;
        } else if ((errno != ENOENT && errno != ENOTDIR) || path == "/") {
            // Only a missing entry justifies climbing; another error, such as denied access, tells
            // nothing about the volume.
            return VolumePresence::undetermined;
        }
        const qsizetype slash = path.lastIndexOf('/');
        // "/a/b" gives "/a", "/a" gives "/", and "/" or a name without a slash gives nothing,
        // which ends the climb.
        const QByteArray parent = slash <= 0 ? (slash == 0 && path.size() > 1 ? QByteArray("/") : QByteArray())
                                             : path.left(slash);
        if (parent.isEmpty() || parent == path)
            return VolumePresence::undetermined;
        path = parent;
    }
}

} // namespace DuplicateScan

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

Expected<DuplicateReverify, Failure> reverify(const DuplicateFile& recorded, const Gate& gate, std::stop_token stop)
{
    if (stop.stop_requested())
        return unexpected(Failure{Failure::Kind::cancelled, recorded.path});
    if (auto gated = enforce(gate, {recorded.path}); !gated)
        return unexpected(gated.error());
    const std::optional<Listed> now = status(recorded.path);
    if (!now)
        return DuplicateReverify::changed(DuplicateSkipReason::unreadable);
    if (now->symlink)
        return DuplicateReverify::changed(DuplicateSkipReason::symlink);
    if (now->dataless)
        return DuplicateReverify::changed(DuplicateSkipReason::dataless);
    if (const auto reason = cloudSkip(recorded.path))
        return DuplicateReverify::changed(*reason);
    DuplicateFile current{recorded.path, now->size, now->modified, now->device, now->inode, recorded.contentHash};
    if (const DuplicateReverify first = DuplicateRules::reverify(recorded, current); !first.isUnchanged())
        return first;
    std::vector<unsigned char> buffer;
    bool stopped = false;
    const std::optional<QString> full = digest(recorded.path.toUtf8(), now->size, false, stop, buffer, &stopped,
                                               Inode{now->device, now->inode});
    if (stopped)
        return unexpected(Failure{Failure::Kind::cancelled, recorded.path});
    if (!full)
        return DuplicateReverify::changed(DuplicateSkipReason::unreadable);
    current.contentHash = *full;
    return DuplicateRules::reverify(recorded, current);
}

VolumePresence volumePresence(const DuplicateFile& file)
{
    QString path = file.path;
    for (;;) {
        struct stat st {};
        const QByteArray native = path.toUtf8();
        if (DirectoryLister::statNoFollow(std::string(native.constData(), size_t(native.size())), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return std::uint64_t(st.st_dev) != file.device ? VolumePresence::otherDevice
                                                                : VolumePresence::sameDevice;
        } else if ((errno != ENOENT && errno != ENOTDIR) || path == QLatin1String("/")) {
            return VolumePresence::undetermined;
        }
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash <= 0 ? (slash == 0 && path.size() > 1 ? QStringLiteral("/") : QString())
                                          : path.left(slash);
        if (parent.isEmpty() || parent == path)
            return VolumePresence::undetermined;
        path = parent;
    }
}

} // namespace DuplicateScan

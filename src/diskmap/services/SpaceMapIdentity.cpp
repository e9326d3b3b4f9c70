/*
 * Reads a directory entry's identity with a single statx call, and compares two identities by
 * turning both into a FileIdentity and asking its rule. The text form of the read only encodes the
 * path and leaves the work to the byte form.
 */
#include "diskmap/services/SpaceMapIdentity.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

bool SpaceMapIdentity::sameItem(const SpaceMapIdentity& other) const
{
    return fileIdentity().sameItem(other.fileIdentity());
}

FileIdentity SpaceMapIdentity::fileIdentity() const
{
    return FileIdentity{.device = device, .inode = fileID, .mode = type, .birth = birth};
}

std::optional<SpaceMapIdentity> SpaceMapIdentity::read(const QString& path)
{
    return readNative(QFile::encodeName(path));
}

std::optional<SpaceMapIdentity> SpaceMapIdentity::readNative(const QByteArray& path)
{
    struct statx st {};
    // A NUL among the bytes would end the C string early, and statx would then examine a shorter
    // path than the one given.
    if (path.isEmpty() || path.contains('\0')
        || ::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_INO | STATX_MTIME | STATX_BTIME, &st)
            != 0)
        return std::nullopt;
    SpaceMapIdentity identity;
    identity.device = std::uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor));
    identity.fileID = std::uint64_t(st.stx_ino);
    // For example, 10 seconds and 500,000,000 nanoseconds give 10.5.
    identity.modified = double(st.stx_mtime.tv_sec) + double(st.stx_mtime.tv_nsec) / 1'000'000'000.0;
    identity.type = std::uint32_t(st.stx_mode & S_IFMT);
    identity.birth = FileIdentities::birthOf(st);
    return identity;
}

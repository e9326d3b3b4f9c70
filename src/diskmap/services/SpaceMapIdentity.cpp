#include "diskmap/services/SpaceMapIdentity.h"

#include <QFile>

#include <sys/stat.h>

std::optional<SpaceMapIdentity> SpaceMapIdentity::read(const QString& path)
{
    return readNative(QFile::encodeName(path));
}

std::optional<SpaceMapIdentity> SpaceMapIdentity::readNative(const QByteArray& path)
{
    struct stat st {};
    if (path.isEmpty() || path.contains('\0') || ::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    SpaceMapIdentity identity;
    identity.device = std::uint64_t(st.st_dev);
    identity.fileID = std::uint64_t(st.st_ino);
    identity.modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1'000'000'000.0;
    return identity;
}

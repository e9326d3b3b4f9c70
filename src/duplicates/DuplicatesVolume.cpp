#include "duplicates/DuplicatesVolume.h"

#include "duplicates/scan/DuplicateScan.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFile>
#include <QStorageInfo>

#include <sys/stat.h>

namespace {

bool exists(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    return !native.isEmpty() && !native.contains('\0') && ::stat(native.constData(), &st) == 0;
}

// Whether the path lies on another device than the home folder; a path that
// cannot be read counts as another unless the home cannot be read either.
bool onOtherDevice(const QString& path)
{
    const std::optional<std::uint64_t> own = DuplicatesVolume::device(path);
    const std::optional<std::uint64_t> home = DuplicatesVolume::device(LarkspanRuntime::homeURL());
    if (!own)
        return home.has_value();
    return own != home;
}

} // namespace

QString DuplicatesVolume::startupDisk()
{
    return QStringLiteral("Startup disk");
}

std::optional<std::uint64_t> DuplicatesVolume::device(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return std::nullopt;
    return std::uint64_t(st.st_dev);
}

bool DuplicatesVolume::isExternal(const QString& path)
{
    // A network volume is reported as such, never as external.
    if (exists(path) && !DuplicateScan::mountedLocal(path))
        return false;
    return onOtherDevice(path);
}

DuplicatesVolume DuplicatesVolume::read(const QString& path)
{
    DuplicatesVolume facts;
    if (exists(path)) {
        facts.name = QStorageInfo(path).name();
        facts.network = !DuplicateScan::mountedLocal(path);
    }
    if (!facts.network)
        facts.external = onOtherDevice(path);
    // Without a label the disk that holds the home folder is the startup
    // disk, never "External".
    if (facts.name.isEmpty())
        facts.name = facts.external || facts.network ? QStringLiteral("External") : DuplicatesVolume::startupDisk();
    return facts;
}

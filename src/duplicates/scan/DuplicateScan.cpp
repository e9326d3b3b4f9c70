/*
 * Answers questions about single paths for the duplicate scan: whether a gate lets them through,
 * whether they belong to the system or to the program itself, whether a folder counts as one
 * document, and whether the volume is local. The folder tests share one comparison by whole path
 * components, and contains() repeats it for each spelling of the folder. The package, cloud and
 * volume tests ask the platform instead.
 */
#include "duplicates/scan/DuplicateScan.h"

#include "duplicates/scan/DuplicateScanSupport.h"
#include "platform/FileStorageTraits.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/VolumeInfo.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

using DuplicateScanSupport::packageExtensions;

namespace DuplicateScan {

namespace {

namespace SMP = SpaceMapProtection;

QString folded(const QString& path)
{
    return SMP::folded(path);
}

// Both arguments must be in the same folded form. The slash test keeps siblings apart: "/a/bc"
// starts with "/a/b" but has "c" at index 4, so it is not below it.
bool equalsOrBelow(const QString& key, const QString& root)
{
    return key == root || (key.size() > root.size() && key.startsWith(root) && key.at(root.size()) == QLatin1Char('/'));
}

} // namespace

// ---- Public: paths and the gate ---------------------------------------------

QStringList baseSpellings(const QString& path)
{
    const QString f = folded(path);
    QStringList spellings{f};
    if (f.startsWith(QLatin1String("/tmp/")))
        spellings << QStringLiteral("/private") + f;
    // Dropping the 8 characters of "/private" turns "/private/tmp/x" into "/tmp/x".
    if (f.startsWith(QLatin1String("/private/tmp/")))
        spellings << f.mid(8);
    return spellings;
}

bool contains(const QString& path, const QString& folder)
{
    const QString key = folded(path);
    for (const QString& base : baseSpellings(folder))
        if (equalsOrBelow(key, base))
            return true;
    return false;
}

Expected<Done, Failure> enforce(const Gate& gate, const QStringList& paths)
{
    // This branch must return before the loop, which dereferences fixtureRoot; a production gate
    // has none, and the paths are not looked at.
    if (gate.isProduction()) {
        if (LarkspanRuntime::isRunningUnitTests())
            return unexpected(Failure{Failure::Kind::refusedInTests, {}});
        return Done{};
    }
    for (const QString& path : paths)
        if (!contains(path, *gate.fixtureRoot))
            return unexpected(Failure{Failure::Kind::rootOutsideFixture, path});
    return Done{};
}

bool isSystemRoot(const QString& path, bool insideFixture)
{
    // Tested first, because a fixture under "/private/tmp" would otherwise match the "/private"
    // prefix.
    if (insideFixture)
        return false;
    static const QStringList prefixes{QStringLiteral("/usr"), QStringLiteral("/private"), QStringLiteral("/opt"),
                                      QStringLiteral("/system"), QStringLiteral("/library")};
    const QString key = SMP::withoutDataPrefix(path);
    for (const QString& prefix : prefixes)
        if (equalsOrBelow(key, prefix))
            return true;
    return false;
}

bool package(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must lie past the first character of the last component: in "/a/b.app" the slash is
    // at 2 and the dot at 4, so "app" is looked up, while the dot at 3 in "/a/.app" only starts a
    // hidden name.
    if (dot > slash + 1 && packageExtensions().contains(path.mid(dot + 1).toLower()))
        return true;
    return FileStorageTraits::current().package(path);
}

QStringList ownedRoots(const QString& home)
{
    QString base = SMP::withoutDataPrefix(SMP::lexical(home));
    // The suffixes below bring their own slash, so a home of "/" would give a double one.
    if (base == QLatin1String("/"))
        base.clear();
    const QString id = QString::fromLatin1(SMP::kOwnBundleID);
    return {folded(base + QStringLiteral("/Library/Application Support/") + id),
            folded(base + QStringLiteral("/Library/Caches/") + id)};
}

// Only the path is folded here; `roots` must be folded already, as ownedRoots() returns them.
bool owns(const QString& path, const QStringList& roots)
{
    const QString key = folded(path);
    for (const QString& root : roots)
        if (equalsOrBelow(key, root))
            return true;
    return false;
}

std::optional<DuplicateSkipReason> cloudSkip(const QString& path)
{
    if (FileStorageTraits::current().notDownloaded(path))
        return DuplicateSkipReason::dataless;
    return std::nullopt;
}

bool mountedLocal(const QString& path)
{
    const QByteArray native = path.toUtf8();
    if (native.isEmpty() || native.contains('\0'))
        return true;
    struct statfs fs {};
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    if (VolumeInfo::isNetworkFileSystem(QString::fromStdString(DirectoryLister::fileSystemTypeName(long(fs.f_type)))))
        return false;
    // The mount table names network file systems the magic numbers lump
    // together (a network file system in user space).
    struct statx sx {};
    // The mask bit tells whether the kernel filled in the mount ID. Without it, or without a
    // matching table entry, the statfs answer stands and the path counts as local.
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
        for (const MountTable::Entry& entry : MountTable::current())
            if (entry.mountId == sx.stx_mnt_id)
                return !VolumeInfo::isNetworkFileSystem(entry.fileSystem);
    }
    return true;
}

} // namespace DuplicateScan

DuplicateVolumeProbe DuplicateVolumeProbe::mounted()
{
    return {[](const QString& path) { return DuplicateScan::mountedLocal(path); }};
}

/*
 * Picks the disk-like mounts out of a mount table and measures one of them. volumeMounts() filters
 * the table in two passes, the root first and the other block devices after it. values() finds the
 * entry for a mount point, asks statvfs for its numbers, and then searches the device-link folders
 * for a link that resolves to the same device, whose decoded name gives the identifier or label.
 * The functions keep no changing state, so the table passed in decides what is seen.
 */
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <limits>

#include <sys/statvfs.h>

namespace VolumeInfo {

namespace {

bool isSystemTree(const QString& mountPoint)
{
    // Tested before the list below, whose "/run" would otherwise take in /run/media/user/disk too.
    if (mountPoint == QLatin1String("/run/media") || mountPoint.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char* tree : {"/boot", "/proc", "/sys", "/dev", "/run"}) {
        const QLatin1String root(tree);
        if (mountPoint == root || mountPoint.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

qint64 bytes(unsigned long long count, unsigned long long unit)
{
    // A product too large for qint64 is capped at the largest value instead of wrapping to a small
    // or negative size.
    unsigned long long product = 0;
    if (__builtin_mul_overflow(count, unit, &product) || product > quint64(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(product);
}

// The name of the link in `folder` that leads to `device`.
std::optional<QString> linkTo(const QString& folder, const QString& device)
{
    // Both sides are compared with links resolved, so a source that is itself a link, such as a
    // /dev/mapper name, still matches.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    const QDir dir(folder);
    // QDir::System is needed because the links lead to device nodes, which Qt does not count as
    // plain files.
    const QStringList names = dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (QFileInfo(dir.filePath(name)).canonicalFilePath() == target)
            return name;
    }
    return std::nullopt;
}

} // namespace

bool isNetworkFileSystem(const QString& type)
{
    static const QSet<QString> network = {
        QStringLiteral("nfs"),      QStringLiteral("nfs4"),       QStringLiteral("cifs"),
        QStringLiteral("smb3"),     QStringLiteral("smbfs"),      QStringLiteral("ncpfs"),
        QStringLiteral("afs"),      QStringLiteral("ceph"),       QStringLiteral("glusterfs"),
        QStringLiteral("9p"),       QStringLiteral("davfs"),      QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.davfs2"), QStringLiteral("fuse.glusterfs"), QStringLiteral("fuse.rclone"),
        QStringLiteral("lustre"),   QStringLiteral("gfs2"),       QStringLiteral("ocfs2"),
    };
    return network.contains(type);
}

QString decodeLinkName(const QString& linkName)
{
    // udev writes unsafe bytes of a label as "\xNN".
    QByteArray out;
    const QByteArray in = linkName.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The bound makes sure both digits are there; a cut-off "\x2" at the end is copied as it
        // stands.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int value = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                // Skips three bytes and the loop skips the fourth, so "\x20" is consumed whole and
                // leaves one space.
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QString fsidText(quint64 fsid)
{
    // Padded with zeros on the left: 0x1a becomes "000000000000001a".
    return QStringLiteral("%1").arg(fsid, 16, 16, QLatin1Char('0'));
}

QStringList volumeMounts(const QList<MountTable::Entry>& table)
{
    QStringList mounts;
    QSet<quint64> devices;
    for (const MountTable::Entry& entry : table) {
        // The root is taken whatever its source is, and its device is noted before the second
        // pass, so another mount of that device is left out even if it stands earlier in the
        // table.
        if (entry.mountPoint == QLatin1String("/")) {
            if (!mounts.contains(entry.mountPoint))
                mounts.prepend(entry.mountPoint);
            devices.insert(entry.device);
        }
    }
    for (const MountTable::Entry& entry : table) {
        if (entry.mountPoint == QLatin1String("/") || isSystemTree(entry.mountPoint))
            continue;
        // A root other than "/" means that only a folder of the file system is mounted here, as
        // with a bind mount.
        if (!entry.source.startsWith(QLatin1String("/dev/")) || entry.root != "/")
            continue;
        if (devices.contains(entry.device) || mounts.contains(entry.mountPoint))
            continue;
        devices.insert(entry.device);
        mounts.append(entry.mountPoint);
    }
    return mounts;
}

std::optional<Values> values(const QString& mountPoint, const QList<MountTable::Entry>& table,
                             const QString& devDisk)
{
    const MountTable::Entry* mounted = nullptr;
    for (const MountTable::Entry& entry : table) {
        if (entry.mountPoint == mountPoint)
            mounted = &entry; // later mounts cover earlier ones
    }
    if (!mounted)
        return std::nullopt;
    struct statvfs numbers {};
    if (::statvfs(mounted->nativeMountPoint.constData(), &numbers) != 0)
        return std::nullopt; // gone meanwhile, or not reachable

    Values result;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is zero.
    const unsigned long long unit = numbers.f_frsize ? numbers.f_frsize : numbers.f_bsize;
    result.totalCapacity = bytes(numbers.f_blocks, unit);
    // f_bavail leaves out the blocks reserved for privileged users, so this can be less than the
    // free space in total.
    result.availableForImportantUsage = bytes(numbers.f_bavail, unit);
    result.isReadOnly = (numbers.f_flag & ST_RDONLY) != 0;
    result.isLocal = !isNetworkFileSystem(mounted->fileSystem);

    // Sources such as "tmpfs" are not paths and have no device link to look for.
    if (mounted->source.startsWith(QLatin1Char('/'))) {
        if (const auto uuid = linkTo(devDisk + QStringLiteral("/by-uuid"), mounted->source))
            result.uuid = decodeLinkName(*uuid);
        if (const auto label = linkTo(devDisk + QStringLiteral("/by-label"), mounted->source)) {
            result.localizedName = decodeLinkName(*label);
            result.name = result.localizedName;
        }
    }
    // Without a by-uuid link the file-system id serves as the identifier.
    if (!result.uuid)
        result.uuid = fsidText(quint64(numbers.f_fsid));
    return result;
}

} // namespace VolumeInfo

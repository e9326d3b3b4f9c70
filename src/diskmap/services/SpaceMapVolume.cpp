/*
 * Reads the figures of a volume, lists the mounted ones, builds the menu to choose from, and
 * counts snapshots by running a command-line tool. mountedVolumes() marks each mount as local or
 * hidden; choices() filters a list of that kind, given by its caller, and drops second spellings
 * by comparing menuIdentity() keys. Those keys serve comparison alone, and the menu entries keep
 * the normalized path. The snapshot count is independent of the rest.
 */
#include "diskmap/services/SpaceMapVolume.h"

#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "platform/HostLayout.h"
#include "platform/VolumeInfo.h"
#include "system/protection/SpaceMapProtection.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <atomic>
#include <memory>

namespace SpaceMapVolume {

namespace {

// A listing this long is no snapshot list: the tool is stopped and the
// count is unknown.
constexpr qint64 kOutputLimit = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds kToolGrace{500};
constexpr std::chrono::milliseconds kOutputDrain{2000};

// The comparison form without link resolution: lexical, and where the
// host's names fold, composed and case-folded.
QString comparable(const QString& path)
{
    if (HostLayout::current()->foldsNames)
        return SpaceMapProtection::folded(path);
    return SpaceMapProtection::lexical(path);
}

bool strictlyBelow(const QString& key, const QString& folder)
{
    // At least one character must follow the slash, so "/mnt/" is not below "/mnt". The size test
    // also keeps at() in range.
    return key.size() > folder.size() + 1 && key.startsWith(folder) && key.at(folder.size()) == QLatin1Char('/');
}

// Mounted directly inside a folder that holds drives: "/Volumes/Stick",
// here also "/media/ann/Stick" or "/mnt/disk".
bool isDirectlyInDriveFolder(const QString& key)
{
    QStringList folders{QStringLiteral("/Volumes")};
    folders << HostLayout::current()->removableMountFolders;
    for (const QString& folder : std::as_const(folders)) {
        // The folder takes the same form as the key it is compared with; on a host that folds
        // names, an unfolded folder could miss a folded key.
        const QString folderKey = comparable(folder);
        // What remains after the folder and its slash must be a single name: below "/mnt",
        // "/mnt/disk" leaves "disk" and passes, while "/mnt/disk/sub" leaves "disk/sub" and does
        // not.
        if (strictlyBelow(key, folderKey) && !key.mid(folderKey.size() + 1).contains(QLatin1Char('/')))
            return true;
    }
    return false;
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

SpaceMapHeadline readCapacity(const QString& path)
{
    SpaceMapHeadline headline;
    const QStorageInfo volume(path);
    if (!volume.isValid() || !volume.isReady())
        return headline;
    headline.name = volume.name();
    // Qt answers -1 for a size it does not know, which becomes 0 here.
    headline.capacity = std::max<qint64>(volume.bytesTotal(), 0);
    headline.available = std::max<qint64>(volume.bytesAvailable(), 0);
    return headline;
}

QList<SpaceMapMountedVolume> mountedVolumes()
{
    return mountedVolumes(MountTable::current());
}

QList<SpaceMapMountedVolume> mountedVolumes(const QList<MountTable::Entry>& table, const QString& devDisk)
{
    const QStringList disks = VolumeInfo::volumeMounts(table);
    QHash<QString, QString> labels;
    QList<SpaceMapMountedVolume> volumes;
    volumes.reserve(table.size());
    for (const MountTable::Entry& entry : table) {
        SpaceMapMountedVolume volume;
        volume.path = entry.mountPoint;
        const bool network = VolumeInfo::isNetworkFileSystem(entry.fileSystem);
        const bool disk = disks.contains(entry.mountPoint);
        volume.isLocal = !network;
        volume.isHidden = !disk && !network;
        if (disk) {
            // Several entries can share a mount point when one file system is mounted over
            // another. The label is looked up once for them all, and an empty answer is remembered
            // too.
            if (!labels.contains(entry.mountPoint)) {
                const std::optional<VolumeInfo::Values> values = VolumeInfo::values(entry.mountPoint, table, devDisk);
                QString label;
                if (values)
                    label = values->localizedName.value_or(values->name.value_or(QString()));
                // A label of blanks names nothing a user could read.
                labels.insert(entry.mountPoint, label.trimmed().isEmpty() ? QString() : label);
            }
            volume.name = labels.value(entry.mountPoint);
        }
        volumes.append(volume);
    }
    return volumes;
}

QString normalize(const QString& path)
{
    QString trimmed = path.trimmed();
    // The size test keeps "/" whole. Only one slash is taken off, so "/mnt/disk//" becomes
    // "/mnt/disk/".
    if (trimmed.size() >= 2 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

QString menuIdentity(const QString& path)
{
    // Links are resolved before the case is folded, because a folded path may no longer name the
    // entry on disk.
    return comparable(SpaceMapProtection::resolve(normalize(path)));
}

QList<SpaceMapVolumeChoice> choices(const QString& dataRoot, const QList<SpaceMapMountedVolume>& mounted,
                                    const QStringList& excluded)
{
    QSet<QString> excludedKeys;
    // Blank entries are skipped so that no key is made from an empty path.
    for (const QString& path : excluded)
        if (!normalize(path).isEmpty())
            excludedKeys.insert(menuIdentity(path));

    const QString root = normalize(dataRoot);
    const QString rootKey = menuIdentity(root);
    const QString slashKey = menuIdentity(QStringLiteral("/"));
    const QString dataVolume = normalize(HostLayout::current()->dataVolume);

    QList<SpaceMapVolumeChoice> menu;
    QSet<QString> offered;
    // The data root and the mounted volumes both enter the menu through here, so the same refusals
    // apply to both. The first spelling of a volume wins: the root is added first, and a mount
    // with the same key is then dropped.
    const auto add = [&](const QString& rawPath, const QString& name) {
        const QString path = normalize(rawPath);
        if (!path.startsWith(QLatin1Char('/')) || SpaceMapProtection::refusesProtectedTree(path))
            return;
        const QString key = menuIdentity(path);
        if (excludedKeys.contains(key) || offered.contains(key))
            return;
        // Where the data root is a volume of its own, "/" gets no entry beside it; where the data
        // root is "/" itself, the entry passes.
        if (key == slashKey && rootKey != slashKey)
            return;
        QString label = name;
        // A volume without a label goes by its folder, "/mnt/disk" as "disk". "/" has no last
        // component, so it needs the fixed word.
        if (label.isEmpty())
            label = path == QLatin1String("/") || path == dataVolume ? QStringLiteral("Data") : lastComponent(path);
        offered.insert(key);
        menu.append({path, label});
    };

    QString rootName;
    // The first mount with the root's key settles the name, even when its label is empty; add()
    // then chooses a fallback.
    for (const SpaceMapMountedVolume& volume : mounted) {
        if (menuIdentity(volume.path) == rootKey) {
            rootName = volume.name;
            break;
        }
    }
    add(root, rootName);

    const QString systemVolumes = comparable(QStringLiteral("/System/Volumes"));
    const QString dataKey = comparable(dataVolume);
    for (const SpaceMapMountedVolume& volume : mounted) {
        if (!volume.isLocal || volume.isHidden || !volume.isBrowsable)
            continue;
        const QString key = menuIdentity(volume.path);
        // The second test includes the slash, so that a path such as "/devices" is not taken for
        // one below "/dev".
        if (key == QLatin1String("/dev") || key.startsWith(QLatin1String("/dev/")))
            continue;
        // Of the mounts below this folder only the data volume gets past this line, and it must
        // still meet the drive folder test that follows.
        if (strictlyBelow(key, systemVolumes) && key != dataKey)
            continue;
        if (!isDirectlyInDriveFolder(key))
            continue;
        add(volume.path, volume.name);
    }
    return menu;
}

std::optional<int> localSnapshotCount()
{
    const QString tool = ChildProcess::locateTool({QStringLiteral("/usr/bin/tmutil")});
    if (tool.isEmpty())
        return std::nullopt;
    return localSnapshotCount(tool);
}

std::optional<int> localSnapshotCount(const QString& tool, std::chrono::milliseconds limit)
{
    if (GuiThread::refusesBlockingWait("SpaceMapVolume::localSnapshotCount"))
        return std::nullopt;
    ChildProcess::Request request;
    request.program = tool;
    request.arguments = {QStringLiteral("listlocalsnapshots"), QStringLiteral("/")};
    request.timeout = limit;
    request.killGrace = kToolGrace;
    request.finalDrain = kOutputDrain;
    // The flag is shared between the request and the output callback, which is how the callback
    // asks for the run to be stopped.
    request.cancel = std::make_shared<std::atomic_bool>(false);
    qint64 received = 0;
    request.onOutput = [&received, cancel = request.cancel](ChildProcess::Stream, const QByteArray& chunk) {
        received += chunk.size();
        // Exactly 4,194,304 bytes are still accepted; one more sets the flag.
        if (received > kOutputLimit)
            cancel->store(true);
    };
    const ChildProcess::Result result = ChildProcess::run(request);
    // A stopped run may have printed only part of its list, and counting that part would give too
    // small a number, so the answer is none.
    if (!result.launched || result.timedOut || result.cancelled)
        return std::nullopt;

    // A carriage return with a line feed counts as two breaks, and the empty part between them is
    // skipped. A heading followed by two lines that begin with the prefix gives 2.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    int count = 0;
    for (const QString& line : QString::fromUtf8(result.standardOutput).split(lineBreaks, Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("com.apple.")))
            ++count;
    return count;
}

} // namespace SpaceMapVolume

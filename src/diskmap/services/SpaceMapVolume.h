#pragma once

#include "diskmap/services/SpaceMapHeadline.h"
#include "platform/MountTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// One mounted volume as this host reports it.
struct SpaceMapMountedVolume {
    QString path; // the mount point
    QString name; // the volume's label, else empty
    bool isLocal = true;
    bool isHidden = false;
    bool isBrowsable = true;

    bool operator==(const SpaceMapMountedVolume&) const = default;
};

// One entry of the volume menu: its normalized path and the label shown.
struct SpaceMapVolumeChoice {
    QString path;
    QString name;

    bool operator==(const SpaceMapVolumeChoice&) const = default;
};

// The volumes the Disk Map and Big & Forgotten Files offer and the figures
// of the one shown. Pure apart from reading the system; any thread, except
// localSnapshotCount (a tool run, refused on the GUI thread).
namespace SpaceMapVolume {

// The volume's label (empty when it has none), total and available bytes (0
// when unknown). This system keeps no purgeable space, so that is 0. A volume
// that cannot be read at all gives an empty name and zeros. Synchronous: one
// statfs-like query.
SpaceMapHeadline readCapacity(const QString& path);

// The mounted file systems in mount order. A mount is local unless it is
// reached over a network; hidden unless it is a disk worth showing (a block
// device mounted at its own root, VolumeInfo::volumeMounts) or a network
// mount. Only disks are asked for their label, so a stalled network mount
// never holds the caller. `devDisk` is the folder of the device-name links.
QList<SpaceMapMountedVolume> mountedVolumes();
QList<SpaceMapMountedVolume> mountedVolumes(const QList<MountTable::Entry>& table,
                                            const QString& devDisk = QStringLiteral("/dev/disk"));

// Surrounding blanks and line breaks removed, then one trailing "/" unless
// the path is "/" itself.
QString normalize(const QString& path);

// The key that tells two spellings of one volume apart: the normalized path
// with links resolved, rebuilt lexically and, where the host's names fold,
// composed and case-folded. Equal keys name the same volume.
QString menuIdentity(const QString& path);

// The volume menu: the startup disk's data root first (labelled with the
// matching mounted volume's name, else "Data"), then every local, shown,
// browsable volume mounted directly inside a drive folder ("/Volumes", or
// one of the host's), leaving out protected trees, the excluded paths and
// any second spelling of a volume already offered.
QList<SpaceMapVolumeChoice> choices(const QString& dataRoot, const QList<SpaceMapMountedVolume>& mounted,
                                    const QStringList& excluded);

// The number of local snapshots of the startup disk, from the snapshot tool's
// listing: its lines that begin with "com.apple.". None when the tool is
// missing, cannot start, runs past `limit` (it is then stopped) or floods its
// output. Blocks for up to `limit` plus a bounded drain: refused on the GUI
// thread (none); callers run it on the process-wait pool.
std::optional<int> localSnapshotCount();
std::optional<int> localSnapshotCount(const QString& tool,
                                      std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

} // namespace SpaceMapVolume

#pragma once

#include "platform/MountTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The mounted volumes a user thinks of as disks, and what the system says of
// one of them, in the terms drive health reads (identity, names, capacity,
// free space, local and read-only flags). Each value is absent when the
// system does not say.
namespace VolumeInfo {

struct Values {
    std::optional<QString> uuid;
    std::optional<QString> localizedName;
    std::optional<QString> name;
    std::optional<qint64> totalCapacity;
    std::optional<qint64> availableForImportantUsage;
    std::optional<bool> isLocal;
    std::optional<bool> isReadOnly;
    bool operator==(const Values&) const = default;
};

// The mount points worth showing, in mount order: "/" and each block-device
// file system mounted at its own root, once per device, leaving out the
// system's own trees (/boot, /proc, /sys, /dev, /run, except /run/media).
// Bind mounts of a folder and repeated mounts of one device are left out.
QStringList volumeMounts(const QList<MountTable::Entry>& table);

// The values of the volume mounted exactly at `mountPoint`; none when nothing
// is mounted there (the topmost of stacked mounts counts) or it cannot be
// measured. `devDisk` is the folder of the device-name links ("by-uuid",
// "by-label").
std::optional<Values> values(const QString& mountPoint, const QList<MountTable::Entry>& table,
                             const QString& devDisk = QStringLiteral("/dev/disk"));

// File systems reached over a network.
bool isNetworkFileSystem(const QString& type);

// The name a device link stands for: "My\x20Disk" is "My Disk".
QString decodeLinkName(const QString& linkName);

// The file-system id as 16 hexadecimal digits.
QString fsidText(quint64 fsid);

} // namespace VolumeInfo

/*
 * Turns mounted volumes into the readings the health rules use. The argument-free entry takes one
 * mount table and hands its mount points, with a reader bound to that same table, to the general
 * overload. That overload builds a reading per mount point, drops those that yield none and sorts
 * the rest. Passing the reader in keeps the selection rules independent of the real file system.
 */
#include "health/VolumeListing.h"

#include "platform/MountTable.h"

#include <algorithm>

namespace VolumeListing {

namespace {

const QString kRoot = QStringLiteral("/");
const QString kDataVolume = QStringLiteral("/System/Volumes/Data");

template <class T>
std::optional<T> first(const std::optional<VolumeInfo::Values>& a, const std::optional<VolumeInfo::Values>& b,
                       std::optional<T> VolumeInfo::Values::*member)
{
    if (a && (*a).*member)
        return (*a).*member;
    if (b && (*b).*member)
        return (*b).*member;
    return std::nullopt;
}

std::optional<VolumeReading> reading(const QString& mountPoint, const ValuesReader& read)
{
    // Mounted beside the startup volume, it would otherwise appear as a second entry with the same
    // identity.
    if (mountPoint == kDataVolume)
        return std::nullopt; // listed through the startup volume
    const std::optional<VolumeInfo::Values> values = read(mountPoint);
    if (values && values->isLocal == false)
        return std::nullopt;

    const bool isStartup = mountPoint == kRoot;
    std::optional<VolumeInfo::Values> data;
    if (isStartup) {
        data = read(kDataVolume);
    } else {
        if (values && values->isReadOnly == true)
            return std::nullopt;
        data = values;
    }

    // The data volume wins field by field and the startup volume fills gaps: with a capacity but
    // no uuid on the data side, the uuid comes from "/". For other volumes both arguments are the
    // same.
    const std::optional<QString> uuid = first(data, values, &VolumeInfo::Values::uuid);
    if (!uuid || uuid->isEmpty())
        return std::nullopt;
    const qint64 capacity = first(data, values, &VolumeInfo::Values::totalCapacity).value_or(0);
    // Unlike a missing capacity, a missing free figure keeps the volume, as 0 bytes free.
    const qint64 importantFree = first(data, values, &VolumeInfo::Values::availableForImportantUsage).value_or(0);
    if (capacity <= 0)
        return std::nullopt;

    // Names come from the mount point itself, not the data volume. Without one, "/Volumes/Backup/"
    // gives "Backup".
    QString name;
    if (values && values->localizedName)
        name = *values->localizedName;
    else if (values && values->name)
        name = *values->name;
    else if (isStartup)
        name = kRoot;
    else
        name = mountPoint.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    if (name.isEmpty())
        name = kRoot;
    return VolumeReading{VolumeID{*uuid}, name, isStartup, capacity, importantFree};
}

} // namespace

QList<VolumeReading> localVolumes(const QStringList& mountPoints, const ValuesReader& values)
{
    QList<VolumeReading> readings;
    for (const QString& mountPoint : mountPoints) {
        if (std::optional<VolumeReading> one = reading(mountPoint, values))
            readings.append(std::move(*one));
    }
    std::stable_sort(readings.begin(), readings.end(),
                     [](const VolumeReading& a, const VolumeReading& b) { return a.id < b.id; });
    return readings;
}

QList<VolumeReading> localVolumes()
{
    // The lambda may hold the table by reference because it is only called before this function
    // returns.
    const QList<MountTable::Entry> table = MountTable::readNow();
    return localVolumes(VolumeInfo::volumeMounts(table),
                        [&table](const QString& mountPoint) { return VolumeInfo::values(mountPoint, table); });
}

} // namespace VolumeListing

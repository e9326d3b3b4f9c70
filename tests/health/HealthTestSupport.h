/*
 * Shared builders for the drive-health tests: a fixed time origin, decimal gigabytes, and short
 * ways to make settings, volume and drive readings.
 */
#pragma once

#include "health/DriveHealthModel.h"

#include <ostream>

// GoogleTest finds this through argument-dependent lookup, so it has to stay in AlertKey's own
// namespace.
inline void PrintTo(const AlertKey& key, std::ostream* out)
{
    *out << key.requestIdentifier().toStdString();
}

// A fixed origin for the drive-health tests: 2025-03-01 00:00:00 UTC.
inline QDateTime moment(qint64 seconds = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC).addSecs(seconds);
}

// A decimal gigabyte, not 2^30 bytes.
inline constexpr qint64 GB = 1'000'000'000;

// Alerts on, with the listed volumes watched at 15 GB or 10 % and 5 GB or 3 %.
inline AlertSettings alertsOn(std::initializer_list<const char*> watched = {})
{
    AlertSettings settings;
    settings.notificationsOn = true;
    for (const char* id : watched)
        settings.volumes[VolumeID{id}] = VolumeRule{true, {15, 10}, {5, 3}};
    return settings;
}

// An empty name falls back to the id.
inline VolumeReading volume(const QString& id, qint64 capacity, qint64 free, bool startup = false,
                            const QString& name = QString())
{
    return VolumeReading{VolumeID{id}, name.isEmpty() ? id : name, startup, capacity, free};
}

inline DriveReading drive(const QString& model, SmartStatus smart, bool internal = true, qint64 capacity = 512 * GB,
                          const QString& disk = QStringLiteral("disk0"), const QString& bus = QStringLiteral("PCI"))
{
    // The id joins model, bus and capacity, as in "WD|SATA|1000". The disk name is not part of it,
    // so two drives alike in those three share an id.
    return DriveReading{DriveID{model + QLatin1Char('|') + bus + QLatin1Char('|') + QString::number(capacity)},
                        WholeDisk{disk}, model, internal, bus, capacity, smart};
}

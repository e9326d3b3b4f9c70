#pragma once

#include "health/DriveHealthModel.h"

#include <optional>

// Every drive-health sentence that depends on readings: spoken labels of the
// rows, the headline, the sparkline summary and the alert texts. English
// only; numbers never follow the user's locale and the one clock time shown
// is in UTC. Pure; any thread.
namespace StorageHealthCopy {

// A byte count in words with decimal units: "0 bytes", "1 byte",
// "1.5 kilobytes", "9223.4 petabytes". The sign is dropped.
QString spoken(qint64 bytes);

QString volumeLabel(const QString& name, qint64 free, StorageLevel level,
                    const std::optional<ResolvedThresholds>& thresholds);
QString sparklineSummary(const QList<SparkPoint>& points);

// After a failed drive read: when the last good list was read (if known) and
// the drive's status in it.
struct ReadError {
    std::optional<QDateTime> knownAt;
    SmartStatus status = SmartStatus::notAvailable;
};
QString driveLabel(const DriveReading& reading, const std::optional<ReadError>& readError);

QString headline(const QList<VolumeRow>& volumes, qint64 failing);
QString batteryLabel(const BatteryReading& reading);

// The title and body of a low, critical or below-80 % battery alert.
Delivery delivery(const AlertKey& key, const HealthReadings& readings);

// Clock time of a moment in UTC, "3:07 PM".
QString shortTime(const QDateTime& moment);

} // namespace StorageHealthCopy

#pragma once

#include "health/DriveHealthModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the Drive Health screen, its cards and wells, the Dashboard card and
// the menu-bar section draw, worked out from the published records: every
// text, every choice of what shows and every colour (as a token name that
// `HealthPalette.named` resolves). Pure; the view models hand the records to
// QML as they are. Whole numbers are printed in plain digits whatever the
// locale.
namespace DriveHealthViewCopy {

// The fixed words of the drive-health views.
QVariantMap text();

// The sentence over the screen when the first watched volume at level low
// (in the given order) runs short; none otherwise. Critical and unwatched
// volumes never give it.
std::optional<QString> lowBanner(const QList<VolumeRow>& volumes);

// The status chip: its pill tone ("ok", "warn", "bad", or "neutral" for a
// chip without a level).
QString chipTone(std::optional<StorageLevel> level);
// A row's chip: neutral for an unwatched volume, by level otherwise.
QString chipTone(const VolumeRow& row);

// "12.3 GB available".
QString availableText(qint64 importantFree);

// The value arc's colour token: the track's for an unwatched volume, else by level.
QString arcColor(const VolumeRow& row);

// One volume well: texts, what shows, and the gauge's spans.
QVariantMap volumeWell(const VolumeRow& row, qsizetype index);

// The SMART word (saying why it is not available, when known) and its colour token.
QString smartWord(SmartStatus status, std::optional<SmartUnavailable> unavailable = std::nullopt);
QString smartColor(SmartStatus status);
QVariantList driveRows(const QList<DriveRow>& rows);
// The drives card by state; "Checked …" measured against `now`.
QVariantMap drivesCard(const DrivesState& state, const QDateTime& now);

QString conditionWord(BatteryCondition condition);
QString conditionColor(BatteryCondition condition);
// "87% maximum"; empty without a reading.
QString capacityText(std::optional<qint64> maxCapacityPercent);
// "312 cycles" (also "1 cycles"); empty without a reading.
QString cyclesText(std::optional<qint64> cycleCount);
QVariantMap batteryCard(const BatteryRow& row);

// "<model> is failing".
QString failingTitle(const QString& model);
QVariantMap failingCard(const FailingDrive& drive, qsizetype index);

// The first three volumes for the Dashboard card and the menu-bar section.
inline constexpr qsizetype glanceLimit = 3;
QVariantList glanceRows(const QList<VolumeRow>& volumes);

} // namespace DriveHealthViewCopy

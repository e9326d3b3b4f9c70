/*
 * Keeps one record per day with the lowest free space of each watched volume and the lowest
 * battery capacity seen that day, and reads them back as sparkline points. record() either merges
 * into today's record or adds one, then sorts and trims the list. Both readers go through
 * points(), which relies on that ascending order to pick the latest days.
 */
#include "health/DriveHealthModel.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr qsizetype kDaysKept = 365;
constexpr qsizetype kSparklineDays = 90;

// Times ten, nearest whole number with halves away from zero, over ten.
double roundedToTenths(double value)
{
    return std::round(value * 10.0) / 10.0;
}

QList<SparkPoint> points(const QList<HealthHistory::Day>& days, const QDateTime& through,
                         const std::function<std::optional<double>(const HealthHistory::Day&)>& value)
{
    const qint64 today = HealthHistory::dayNumber(through);
    // Pointers into `days`, valid because the list isn't changed while they are in use. Days after
    // `through` are left out, as a clock set back can leave some.
    QList<const HealthHistory::Day*> upToToday;
    for (const HealthHistory::Day& day : days) {
        if (day.day <= today)
            upToToday.append(&day);
    }
    // Counts recorded days, not calendar days: of 120 records, those at 30 to 119 are read. Days
    // without the wanted value still count, so fewer than 90 points may come back.
    const qsizetype first = std::max<qsizetype>(0, upToToday.size() - kSparklineDays);
    QList<SparkPoint> result;
    for (qsizetype i = first; i < upToToday.size(); ++i) {
        if (const std::optional<double> number = value(*upToToday[i]))
            result.append(SparkPoint{HealthHistory::dayStart(upToToday[i]->day), *number});
    }
    return result;
}

} // namespace

qint64 HealthHistory::dayNumber(const QDateTime& moment)
{
    // Truncated toward zero, as integer division is.
    return moment.toMSecsSinceEpoch() / kDayMs;
}

QDateTime HealthHistory::dayStart(qint64 day)
{
    // A hand-edited ledger may hold any day number; keep the product in range.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / kDayMs;
    return QDateTime::fromMSecsSinceEpoch(std::clamp(day, -limit, limit) * kDayMs, Qt::UTC);
}

void HealthHistory::record(const HealthReadings& readings, const std::set<VolumeID>& watched, const QDateTime& now)
{
    const qint64 today = dayNumber(now);

    std::map<VolumeID, float> free;
    for (const VolumeReading& volume : readings.volumes) {
        // Bytes become decimal gigabytes with one decimal: 12,345,678,901 is stored as 12.3. If an
        // id occurs twice, the later reading wins.
        if (watched.count(volume.id))
            free[volume.id] = float(roundedToTenths(double(volume.importantFree) / 1e9));
    }
    std::optional<qint64> percent;
    if (const std::optional<BatteryReading> battery = readings.currentBattery())
        percent = battery->maxCapacityPercent;
    // With nothing to store, no empty day is added that would push out an older one.
    if (free.empty() && !percent)
        return;

    for (Day& day : days) {
        if (day.day != today)
            continue;
        for (const auto& [id, value] : free) {
            const auto stored = day.minFreeGB.find(id);
            if (stored == day.minFreeGB.end())
                day.minFreeGB.emplace(id, value);
            else if (value < stored->second)
                stored->second = value;
        }
        // Without a new percentage, the stored one stays; 88 followed by 87 leaves 87.
        if (percent)
            day.batteryMaxPercent = day.batteryMaxPercent ? std::min(*day.batteryMaxPercent, *percent) : *percent;
        return;
    }

    days.append(Day{today, std::move(free), percent});
    // The new day isn't the latest if the clock went back, and the trim below drops from the
    // front, which must hold the oldest days.
    std::stable_sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return a.day < b.day; });
    if (days.size() > kDaysKept)
        days.remove(0, days.size() - kDaysKept);
}

QList<SparkPoint> HealthHistory::freeSpace(const VolumeID& volume, const QDateTime& through) const
{
    return points(days, through, [&](const Day& day) -> std::optional<double> {
        const auto found = day.minFreeGB.find(volume);
        if (found == day.minFreeGB.end())
            return std::nullopt;
        return double(found->second);
    });
}

QList<SparkPoint> HealthHistory::batteryCapacity(const QDateTime& through) const
{
    return points(days, through, [](const Day& day) -> std::optional<double> {
        if (!day.batteryMaxPercent)
            return std::nullopt;
        return double(*day.batteryMaxPercent);
    });
}

/*
 * Turns health readings into English sentences for labels, headlines and alerts. Decimal numbers
 * go through fixed and plain, byte counts through spoken, and a drive's status through statusText,
 * so a change to one of these helpers reaches several sentences. Nothing is kept between calls.
 * Where several facts hold at once, the order of the checks decides which one is spoken, such as a
 * failing drive ahead of low space.
 */
#include "health/StorageHealthCopy.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <system_error>

namespace StorageHealthCopy {

namespace {

// The index is the power of 1000. The loop in spoken stops at 5, the last entry, so a longer list
// needs a higher limit there.
const char* const kUnits[] = {"byte", "kilobyte", "megabyte", "gigabyte", "terabyte", "petabyte"};

bool isWhole(double value)
{
    return std::round(value) == value;
}

// Fixed notation with the given decimals, whatever the C locale says.
QString fixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, so 400 characters leave room for a sign,
    // the point and the few decimals used here.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// "12" when whole, "12.3" otherwise.
QString plain(double value)
{
    return fixed(value, isWhole(value) ? 0 : 1);
}

QString statusText(SmartStatus status)
{
    switch (status) {
    case SmartStatus::verified: return QStringLiteral("health verified");
    case SmartStatus::failing: return QStringLiteral("health failing");
    case SmartStatus::notAvailable: break;
    }
    return QStringLiteral("health not available for this drive");
}

} // namespace

QString spoken(qint64 bytes)
{
    // Through double, so the magnitude of the most negative count is fine.
    const double magnitude = std::fabs(double(bytes));
    QString number;
    if (magnitude < 1000) {
        number = fixed(magnitude, 0);
    } else {
        int unit = 1;
        double quotient = magnitude / 1000.0;
        double rounded = std::round(quotient * 10.0) / 10.0;
        // The rounded value is tested, not the quotient, so that "1000 kilobytes" cannot appear.
        // 999,960 bytes give 999.96, which rounds to 1000, so the loop moves on to 1 megabyte.
        // Petabytes are the last unit and may pass 1000.
        while (rounded >= 1000 && unit < 5) {
            quotient /= 1000.0;
            rounded = std::round(quotient * 10.0) / 10.0;
            ++unit;
        }
        // Rounding comes before plain because plain tests for a whole value: 12.04 becomes 12 and
        // prints "12", where the raw quotient would print "12.0".
        number = plain(rounded);
        bool ok = false;
        // The plural follows the printed number, so 1,040,000 bytes read "1 megabyte" and
        // 1,100,000 read "1.1 megabytes".
        const double readBack = number.toDouble(&ok);
        const QString word = QString::fromLatin1(kUnits[unit]);
        return number + QLatin1Char(' ') + word + (ok && std::fabs(readBack) == 1 ? QString() : QStringLiteral("s"));
    }
    const QString word = QString::fromLatin1(kUnits[0]);
    return number + QLatin1Char(' ') + word + (magnitude == 1 ? QString() : QStringLiteral("s"));
}

QString shortTime(const QDateTime& moment)
{
    return QLocale::c().toString(moment.toUTC().time(), QStringLiteral("h:mm AP"));
}

QString volumeLabel(const QString& name, qint64 free, StorageLevel level,
                    const std::optional<ResolvedThresholds>& thresholds)
{
    QString label = name + QStringLiteral(", ") + spoken(free) + QStringLiteral(" available");
    // No thresholds means the volume is not watched; its level is then left unspoken, whatever it
    // holds.
    if (!thresholds)
        return label + QStringLiteral(", not watched.");
    switch (level) {
    case StorageLevel::low: return label + QStringLiteral(", low.");
    case StorageLevel::critical: return label + QStringLiteral(", critical.");
    case StorageLevel::ok: break;
    }
    return label + QStringLiteral(", OK. Low below ") + spoken(thresholds->low) + QStringLiteral(", critical below ")
        + spoken(thresholds->critical) + QLatin1Char('.');
}

QString sparklineSummary(const QList<SparkPoint>& points)
{
    if (points.isEmpty())
        return QString();
    // The span is the number of points, so seven points read as "7 days".
    const QString span = points.size() == 1 ? QStringLiteral("1 day")
                                            : QString::number(points.size()) + QStringLiteral(" days");
    return QStringLiteral("Free space went from ") + plain(points.first().value) + QStringLiteral(" to ")
        + plain(points.last().value) + QStringLiteral(" gigabytes over ") + span;
}

QString driveLabel(const DriveReading& reading, const std::optional<ReadError>& readError)
{
    const QString kind = reading.isInternal ? QStringLiteral("internal") : QStringLiteral("external");
    const QString start = reading.model + QStringLiteral(", ") + kind;
    // After a failed read the last known status is spoken in place of the reading's own, with its
    // time if there is one.
    if (readError) {
        return start + QStringLiteral(", couldn't read drive status, last known ") + statusText(readError->status)
            + QStringLiteral(" at ")
            + (readError->knownAt ? shortTime(*readError->knownAt) : QStringLiteral("an earlier check"));
    }
    // Without a status the capacity is left out and the reason takes its place; a reason not
    // handled here gets the general wording.
    if (reading.smart == SmartStatus::notAvailable) {
        if (reading.unavailable == SmartUnavailable::needsPrivileges)
            return start + QStringLiteral(", health not available, reading it needs administrator rights");
        if (reading.unavailable == SmartUnavailable::asleep)
            return start + QStringLiteral(", health not available while the drive sleeps");
        return start + QStringLiteral(", ") + statusText(reading.smart);
    }
    return start + QStringLiteral(", ") + spoken(reading.capacity) + QStringLiteral(", ") + statusText(reading.smart);
}

QString headline(const QList<VolumeRow>& volumes, qint64 failing)
{
    // Failing drives outrank space, so the volumes are looked at only when the count is below one.
    if (failing == 1)
        return QStringLiteral("A drive is failing");
    if (failing >= 2)
        return QString::number(failing) + QStringLiteral(" drives are failing");
    const auto watchedAt = [&](StorageLevel level) {
        // A volume without thresholds is skipped even if its level is low or critical, to agree
        // with its "not watched" label.
        return std::any_of(volumes.cbegin(), volumes.cend(),
                           [&](const VolumeRow& row) { return row.thresholds && row.level == level; });
    };
    if (watchedAt(StorageLevel::critical))
        return QStringLiteral("Space is critically low");
    if (watchedAt(StorageLevel::low))
        return QStringLiteral("Space is low");
    return QStringLiteral("Storage looks fine");
}

QString batteryLabel(const BatteryReading& reading)
{
    // Any condition other than normal reads as "service recommended". A missing cycle count or
    // capacity is left out, not spoken as zero.
    QStringList parts{QStringLiteral("Battery"),
                      reading.condition == BatteryCondition::normal ? QStringLiteral("normal")
                                                                     : QStringLiteral("service recommended")};
    if (reading.cycleCount)
        parts.append(QString::number(*reading.cycleCount) + QStringLiteral(" cycles"));
    if (reading.maxCapacityPercent)
        parts.append(QString::number(*reading.maxCapacityPercent) + QStringLiteral(" percent maximum capacity"));
    parts.append(reading.isCharging ? QStringLiteral("charging") : QStringLiteral("not charging"));
    return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

Delivery delivery(const AlertKey& key, const HealthReadings& readings)
{
    // (name, body) of the key's volume; QString spelled out so that no
    // string builder outlives its operands.
    const auto volumeText = [&](const VolumeID& id) -> std::pair<QString, QString> {
        for (const VolumeReading& volume : readings.volumes) {
            if (volume.id == id)
                return {volume.name, QString(spoken(volume.importantFree) + QStringLiteral(" available."))};
        }
        // The volume may be gone from these readings; the alert still gets a title and "0 bytes
        // available."
        return {QStringLiteral("This volume"), QString(spoken(0) + QStringLiteral(" available."))};
    };
    if (const auto* low = std::get_if<AlertKey::Low>(&key.value)) {
        const auto [name, body] = volumeText(low->volume);
        return {key, QStringLiteral("Low space on ") + name, body};
    }
    if (const auto* critical = std::get_if<AlertKey::Critical>(&key.value)) {
        const auto [name, body] = volumeText(critical->volume);
        return {key, QStringLiteral("Very little space on ") + name, body};
    }
    // The battery's capacity alert (the rules word the other two keys).
    const std::optional<BatteryReading> battery = readings.currentBattery();
    // Without a current capacity figure the fixed sentence below is used, which names the limit
    // and not a measured value.
    if (battery && battery->maxCapacityPercent) {
        return {key, QStringLiteral("Battery capacity dropped"),
                QStringLiteral("Maximum capacity is ") + QString::number(*battery->maxCapacityPercent)
                    + QStringLiteral(" percent.")};
    }
    return {key, QStringLiteral("Battery capacity dropped"),
            QStringLiteral("Maximum capacity dropped below 80 percent.")};
}

} // namespace StorageHealthCopy

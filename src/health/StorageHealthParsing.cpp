/*
 * Turns property lists, JSON power data and battery samples into drive and battery readings,
 * keeping no state from one call to the next. Disk data goes through topDictionary, the one step
 * that can give a parse error; after it, a bad field costs only itself and takes a default.
 * Battery data comes from up to three sources that are merged field by field in a fixed order of
 * preference, and a source that can't be read counts as absent. The value readers check a
 * variant's type before converting, because QVariant's own conversions would turn a wrong type
 * into zero or empty text.
 */
#include "health/StorageHealthParsing.h"

#include "system/runtime/HealthReadRunner.h"
#include "system/probes/PropertyList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace StorageHealthParsing {

namespace {

// The battery entry of the power data.
struct ProfileBattery {
    std::optional<QString> condition;
    std::optional<qint64> cycleCount;
    std::optional<qint64> maxCapacityPercent;
    std::optional<bool> isCharging;
    // True once a battery entry was found, even if none of its fields could be read. battery()
    // needs it to tell a battery without details from power data that lists none.
    bool hasBattery = false;
};

// Bool is left out on purpose: boolean() deals with it before asking here.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A double cut to its whole part, when that fits 64 bits.
std::optional<qint64> wholePart(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // The upper bound is 2^63 itself, because a double can't hold 2^63 - 1, hence >= on that side;
    // -2^63 does fit and passes. Infinities end here too. Casting a double outside this range
    // would be undefined behaviour.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

// Digits with an optional sign and nothing else, within 64 bits.
std::optional<qint64> decimal(const QString& text)
{
    // The form is checked first because toLongLong also accepts surrounding spaces, and \z, unlike
    // $, refuses a trailing newline: "42" passes, while " 42" and "42\n" give none.
    static const QRegularExpression form(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // The form sets no limit on length, so a number too large for 64 bits, such as
    // "9223372036854775808", is caught here.
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QVariantMap> dictionary(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// All or nothing: one entry that is not a string makes the whole list none, so that wholeDisks()
// turns to its other list instead of using a partial one. An empty list is still a result.
std::optional<QStringList> texts(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList result;
    for (const QVariant& entry : value.toList()) {
        if (entry.typeId() != QMetaType::QString)
            return std::nullopt;
        result.append(entry.toString());
    }
    return result;
}

std::optional<QString> text(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

Expected<QVariantMap, HealthParseError> topDictionary(const QByteArray& data)
{
    const QVariant value = PropertyList::parse(data);
    if (!value.isValid())
        return unexpected(HealthParseError{HealthParseError::Kind::Unreadable});
    const std::optional<QVariantMap> map = dictionary(value);
    if (!map)
        return unexpected(HealthParseError{HealthParseError::Kind::Malformed});
    return *map;
}

// None means the data has not the expected shape; a default value with hasBattery false means it
// was readable but names no battery. The first matching entry wins.
std::optional<ProfileBattery> profileBattery(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(QStringLiteral("SPPowerDataType"));
    if (!list.isArray())
        return std::nullopt;
    const QJsonArray entries = list.toArray();
    // Every entry is checked before one is used, so an entry that is not an object voids the data
    // even when it stands after the battery.
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject())
            return std::nullopt;
    }
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        if (object.value(QStringLiteral("_name")).toString() != QLatin1String("spbattery_information")
            || !object.value(QStringLiteral("_name")).isString())
            continue;
        ProfileBattery battery;
        battery.hasBattery = true;
        const QVariant healthPart = object.value(QStringLiteral("sppower_battery_health_info")).toVariant();
        const QVariant chargePart = object.value(QStringLiteral("sppower_battery_charge_info")).toVariant();
        // A part that is missing becomes an invalid variant, which dictionary() refuses. Its
        // fields then stay none while the other part is still read.
        if (const std::optional<QVariantMap> health = dictionary(healthPart)) {
            battery.condition = text(health->value(QStringLiteral("sppower_battery_health")));
            battery.cycleCount = integer(health->value(QStringLiteral("sppower_battery_cycle_count")));
            battery.maxCapacityPercent =
                percentText(text(health->value(QStringLiteral("sppower_battery_health_maximum_capacity"))));
        }
        if (const std::optional<QVariantMap> charge = dictionary(chargePart))
            battery.isCharging = truth(charge->value(QStringLiteral("sppower_battery_is_charging")));
        return battery;
    }
    return ProfileBattery{};
}

// The power source decides first, and the profile is asked only when it gives no verdict. A health
// of "Good" thus returns normal even if the profile would ask for service, while a word such as
// "Fair" falls through to the profile. With no word from either, the result is normal.
BatteryCondition condition(const std::optional<PowerSourceSample>& power, const std::optional<ProfileBattery>& profile)
{
    if (power) {
        // Stands before the health word, so that "Check Battery" outranks a "Good" reported with
        // it.
        if (power->healthCondition && isService(*power->healthCondition))
            return BatteryCondition::serviceRecommended;
        if (power->health == QStringLiteral("Good"))
            return BatteryCondition::normal;
        if (power->health == QStringLiteral("Poor"))
            return BatteryCondition::serviceRecommended;
    }
    if (profile && profile->condition && isService(*profile->condition))
        return BatteryCondition::serviceRecommended;
    return BatteryCondition::normal;
}

std::optional<qint64> percent(const std::optional<BatteryRegistrySample>& registry,
                              const std::optional<ProfileBattery>& profile)
{
    if (registry && registry->designCapacity && *registry->designCapacity > 0) {
        const std::optional<qint64> full =
            registry->appleRawMaxCapacity ? registry->appleRawMaxCapacity : registry->maxCapacity;
        if (full) {
            // Nonsensical registry numbers give no percentage rather than an
            // out-of-range one.
            return wholePart(std::round(double(*full) / double(*registry->designCapacity) * 100.0));
        }
    }
    return profile ? profile->maxCapacityPercent : std::nullopt;
}

} // namespace

// Numbers lose their fraction but text must be whole: the double 12.5 gives 12, the string "12.5"
// none. A bool gives none as well.
std::optional<qint64> integer(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong wide = value.toULongLong();
        // Beyond this limit the cast below would wrap to a negative number.
        if (wide > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(wide);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return wholePart(value.toDouble());
    case QMetaType::QString:
        return decimal(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<qint64> percentText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Only the whole part: "87.5%" is 87, not 875.
    const QString whole = text->section(QLatin1Char('.'), 0, 0);
    QString digits;
    for (const QChar c : whole) {
        // Signs, spaces and "%" drop out here. isNumber() also lets through digits outside ASCII,
        // which decimal() then refuses, so such text gives none.
        if (c.isNumber())
            digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    return decimal(digits);
}

// Text must be one of six words, in upper or lower case, so the string "2" gives none, whereas the
// number 2 is true by way of boolean().
std::optional<bool> truth(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString upper = value.toString().toUpper();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("YES") || upper == QLatin1String("1"))
            return true;
        if (upper == QLatin1String("FALSE") || upper == QLatin1String("NO") || upper == QLatin1String("0"))
            return false;
        return std::nullopt;
    }
    return boolean(value);
}

std::optional<bool> boolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    return std::nullopt;
}

bool isService(const QString& text)
{
    const QString folded = text.toCaseFolded();
    // Matched anywhere in the text, so "Service Recommended" and "Replace Now" both count. The
    // words must stay in lower case, since they are compared with case-folded text.
    for (const char* word : {"service", "check", "poor", "replace"}) {
        if (folded.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

SmartStatus smartStatus(const std::optional<QString>& text)
{
    if (text == QStringLiteral("Verified"))
        return SmartStatus::verified;
    if (text == QStringLiteral("Failing"))
        return SmartStatus::failing;
    return SmartStatus::notAvailable;
}

Expected<QList<WholeDisk>, HealthParseError> wholeDisks(const QByteArray& data)
{
    const auto top = topDictionary(data);
    if (!top)
        return unexpected(top.error());
    std::optional<QStringList> names = texts(top->value(QStringLiteral("WholeDisks")));
    // Used only when the first list is missing or holds something other than strings; an empty
    // first list is kept and gives no disks.
    if (!names)
        names = texts(top->value(QStringLiteral("AllDisks")));
    // Keeps partitions out, which matters most for the second list: "disk2" passes, "disk2s1" does
    // not.
    static const QRegularExpression whole(QStringLiteral("\\Adisk[0-9]+\\z"));
    QList<WholeDisk> disks;
    for (const QString& name : names.value_or(QStringList())) {
        if (whole.match(name).hasMatch())
            disks.append(WholeDisk{name});
    }
    return disks;
}

Expected<DriveReading, HealthParseError> drive(const QByteArray& data, const WholeDisk& disk)
{
    const auto top = topDictionary(data);
    if (!top)
        return unexpected(top.error());
    DriveReading reading;
    reading.model = text(top->value(QStringLiteral("MediaName"))).value_or(QStringLiteral("Drive"));
    reading.bus = text(top->value(QStringLiteral("BusProtocol"))).value_or(QString());
    reading.capacity = integer(top->value(QStringLiteral("TotalSize"))).value_or(0);
    // Built from the defaults too, so a report with none of the three fields gives "Drive||0". The
    // disk name is left out, which keeps the id the same when the system gives the drive another
    // disk number.
    reading.id = DriveID{reading.model + QLatin1Char('|') + reading.bus + QLatin1Char('|')
                         + QString::number(reading.capacity)};
    reading.isInternal = boolean(top->value(QStringLiteral("Internal"))).value_or(false);
    reading.smart = smartStatus(text(top->value(QStringLiteral("SMARTStatus"))));
    // Where this host's reader knows why there is no status, it says so.
    if (reading.smart == SmartStatus::notAvailable) {
        if (const std::optional<QString> why = text(top->value(HealthReadRunner::smartUnavailableKey())))
            reading.unavailable = smartUnavailableFromString(*why);
    }
    reading.disk = disk;
    return reading;
}

Battery battery(const std::optional<PowerSourceSample>& power, const std::optional<BatteryRegistrySample>& registry,
                const std::optional<QByteArray>& profileData)
{
    const std::optional<ProfileBattery> profile = profileData ? profileBattery(*profileData) : std::nullopt;
    // A power or registry sample is proof enough of a battery; power data counts only if it held a
    // battery entry.
    if (!power && !registry && (!profile || !profile->hasBattery))
        return Battery::absent();
    BatteryReading reading;
    reading.condition = condition(power, profile);
    reading.cycleCount = registry && registry->cycleCount ? registry->cycleCount
                                                          : (profile ? profile->cycleCount : std::nullopt);
    reading.maxCapacityPercent = percent(registry, profile);
    // A power sample settles this even when it says false. Without one, an unknown charging state
    // counts as not charging.
    reading.isCharging = power ? power->isCharging : (profile && profile->isCharging == true);
    return Battery::of(reading);
}

} // namespace StorageHealthParsing

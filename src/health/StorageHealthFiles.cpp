/*
 * Keeps the alert settings and the alert ledger as two JSON files in one folder. load reads each
 * file whole, parses it and decodes it, with defaults for one that is missing, too large or
 * broken. The ledger is strict: one value that fails its reader rejects it all, so a partly read
 * state is not used. Settings are read member by member, and a misfit keeps that member's default.
 * Readers and writers spell the member names separately, so a change to one side needs the same
 * change on the other.
 */
#include "health/StorageHealthFiles.h"

#include "design/formats/TimeFormat.h"
#include "platform/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString kSettingsName = QStringLiteral("storage-alerts-settings.json");
const QString kLedgerName = QStringLiteral("storage-health-ledger.app.json");

// A year of history for a dozen volumes is far below this; a larger file is
// not ours, and its defaults apply.
constexpr qint64 kLargestFile = 8 * 1024 * 1024;

// ---- Reading, strict ----

// Every reader answers none for a value that does not fit.
template <typename T>
using Maybe = std::optional<T>;

// A missing member arrives as an undefined value, which is not an object, so absence is refused
// just like a wrong type. The text, truth and number readers below work the same way.
Maybe<QJsonObject> object(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

Maybe<QString> text(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The numbers 0 and 1 are not taken for false and true.
Maybe<bool> truth(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// A JSON number that is a whole number within 64 bits.
Maybe<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger returns its argument when the number is not a 64-bit whole number, so two
    // different defaults expose that case. 1.5 gives 0 and then 1, which differ; a real 0 gives 0
    // both times.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt; // not integral, or not representable
    return a;
}

Maybe<double> number(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

Maybe<float> single(const QJsonValue& value)
{
    // The range is checked before narrowing, because converting a double beyond the float range is
    // undefined. 1e39 is refused here.
    const Maybe<double> wide = number(value);
    if (!wide || !std::isfinite(*wide) || std::fabs(*wide) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*wide);
}

// An optional member: missing or null is none (outer value present); another
// type is a failure (outer none).
template <typename T, typename Reader>
Maybe<Maybe<T>> optionalMember(const QJsonObject& json, const QString& name, Reader read)
{
    const QJsonValue value = json.value(name);
    // The inner type is named on purpose: a bare std::nullopt would empty the outer value, and a
    // missing member would count as a failure.
    if (value.isUndefined() || value.isNull())
        return Maybe<T>();
    const Maybe<T> read_ = read(value);
    if (!read_)
        return std::nullopt;
    return Maybe<T>(*read_);
}

Maybe<QDateTime> date(const QJsonValue& value)
{
    const Maybe<QString> written = text(value);
    if (!written)
        return std::nullopt;
    return StorageHealthFiles::parseDate(*written);
}

// The one case member of an enumeration object and its payload object.
Maybe<std::pair<QString, QJsonObject>> oneCase(const QJsonValue& value, const QStringList& cases)
{
    const Maybe<QJsonObject> json = object(value);
    if (!json)
        return std::nullopt;
    std::optional<QString> found;
    // Two known names in one object are refused, since nothing says which holds:
    // {"armed":{},"spent":{}} gives none. Names outside the list are ignored.
    for (const QString& name : cases) {
        if (!json->contains(name))
            continue;
        if (found)
            return std::nullopt;
        found = name;
    }
    if (!found)
        return std::nullopt;
    // The payload must be an object even where it carries nothing, as in {"armed":{}}.
    const Maybe<QJsonObject> payload = object(json->value(*found));
    if (!payload)
        return std::nullopt;
    return std::pair{*found, *payload};
}

Maybe<Arm> arm(const QJsonValue& value)
{
    const auto chosen = oneCase(value, {QStringLiteral("armed"), QStringLiteral("spent")});
    if (!chosen)
        return std::nullopt;
    if (chosen->first == QLatin1String("armed"))
        return Arm::armed();
    // A spent arm needs its moment: {"spent":{}} is refused, not read as armed.
    const Maybe<QDateTime> at = date(chosen->second.value(QStringLiteral("at")));
    if (!at)
        return std::nullopt;
    return Arm::spent(*at);
}

Maybe<AlertKey> alertKey(const QJsonValue& value)
{
    const auto chosen = oneCase(value, {QStringLiteral("low"), QStringLiteral("critical"), QStringLiteral("smartFailing"),
                                        QStringLiteral("batteryService"), QStringLiteral("batteryBelowEighty")});
    if (!chosen)
        return std::nullopt;
    const QString& name = chosen->first;
    // The two battery keys carry no identifier, so they must be settled before the payload is
    // asked for one.
    if (name == QLatin1String("batteryService"))
        return AlertKey::batteryService();
    if (name == QLatin1String("batteryBelowEighty"))
        return AlertKey::batteryBelowEighty();
    // The other three kinds keep their identifier under "_0", the name keyValue writes.
    const Maybe<QString> id = text(chosen->second.value(QStringLiteral("_0")));
    if (!id)
        return std::nullopt;
    if (name == QLatin1String("low"))
        return AlertKey::low(VolumeID{*id});
    if (name == QLatin1String("critical"))
        return AlertKey::critical(VolumeID{*id});
    // oneCase returns only names from its list, so smartFailing is the one left. A new name in
    // that list needs its own branch above this line.
    return AlertKey::smartFailing(DriveID{*id});
}

Maybe<SnoozeScope> scope(const QJsonValue& value)
{
    const auto chosen = oneCase(value, {QStringLiteral("volume"), QStringLiteral("drive")});
    if (!chosen)
        return std::nullopt;
    const Maybe<QString> id = text(chosen->second.value(QStringLiteral("_0")));
    if (!id)
        return std::nullopt;
    if (chosen->first == QLatin1String("volume"))
        return SnoozeScope::volume(VolumeID{*id});
    // Only "drive" can remain here, for the same reason as in alertKey.
    return SnoozeScope::drive(DriveID{*id});
}

// Alternating key and value; a repeated key keeps the later value.
template <typename K, typename V, typename KeyReader, typename ValueReader>
Maybe<std::map<K, V>> pairs(const QJsonValue& value, KeyReader readKey, ValueReader readValue)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // An odd count means a key without its value. The test also keeps at(i + 1) inside the array
    // in the loop below.
    if (array.size() % 2 != 0)
        return std::nullopt;
    std::map<K, V> result;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        Maybe<K> key = readKey(array.at(i));
        Maybe<V> mapped = readValue(array.at(i + 1));
        // One bad pair rejects the whole map. With ["A", x, "B", y], a misfit in y loses A as
        // well, and with it the ledger.
        if (!key || !mapped)
            return std::nullopt;
        result.insert_or_assign(std::move(*key), std::move(*mapped));
    }
    return result;
}

Maybe<VolumeArming> volumeArming(const QJsonValue& value)
{
    const Maybe<QJsonObject> json = object(value);
    if (!json)
        return std::nullopt;
    const Maybe<Arm> critical = arm(json->value(QStringLiteral("critical")));
    const Maybe<Arm> low = arm(json->value(QStringLiteral("low")));
    if (!critical || !low)
        return std::nullopt;
    // Both values are of type Arm, so swapping them would still compile and would exchange the
    // states of the two alerts.
    return VolumeArming{*low, *critical};
}

Maybe<DriveArming> driveArming(const QJsonValue& value)
{
    const Maybe<QJsonObject> json = object(value);
    if (!json)
        return std::nullopt;
    const auto announced = optionalMember<QDateTime>(*json, QStringLiteral("announcedEpisode"), date);
    const auto failing = optionalMember<QDateTime>(*json, QStringLiteral("failingSince"), date);
    // Only the outer values are tested. A drive with neither date is valid and is read from an
    // empty object.
    if (!announced || !failing)
        return std::nullopt;
    // Both are optional dates, so the compiler would not notice a wrong order.
    return DriveArming{*failing, *announced};
}

Maybe<BatteryArming> batteryArming(const QJsonValue& value)
{
    const Maybe<QJsonObject> json = object(value);
    if (!json)
        return std::nullopt;
    const auto below = optionalMember<bool>(*json, QStringLiteral("belowEighty"), truth);
    const auto condition = optionalMember<BatteryCondition>(
        *json, QStringLiteral("lastCondition"),
        [](const QJsonValue& v) -> Maybe<BatteryCondition> {
            // A condition must be text that batteryConditionFromString knows. An unknown word is a
            // failure, not a missing condition, and so rejects the ledger.
            const Maybe<QString> written = text(v);
            return written ? batteryConditionFromString(*written) : std::nullopt;
        });
    if (!below || !condition)
        return std::nullopt;
    return BatteryArming{*condition, *below};
}

Maybe<HealthHistory::Day> day(const QJsonValue& value)
{
    const Maybe<QJsonObject> json = object(value);
    if (!json)
        return std::nullopt;
    const Maybe<qint64> number = integer(json->value(QStringLiteral("d")));
    // The battery figure may be absent, but a fraction such as 81.5 is a failure because integer
    // refuses it.
    const auto battery = optionalMember<qint64>(*json, QStringLiteral("b"), integer);
    if (!number || !battery)
        return std::nullopt;
    HealthHistory::Day result{*number, {}, *battery};
    const QJsonValue volumes = json->value(QStringLiteral("v"));
    // A day without "v" is accepted with no volumes. A null "v" is not undefined, so it goes on to
    // object and is refused.
    if (volumes.isUndefined())
        return result;
    const Maybe<QJsonObject> map = object(volumes);
    if (!map)
        return std::nullopt;
    for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
        const Maybe<float> free = single(it.value());
        if (!free)
            return std::nullopt;
        result.minFreeGB.insert_or_assign(VolumeID{it.key()}, *free);
    }
    return result;
}

Maybe<HealthHistory> history(const QJsonValue& value)
{
    const Maybe<QJsonObject> json = object(value);
    // The days array must be there, though it may be empty. Days keep the order of the file; they
    // are not sorted or merged here.
    if (!json || !json->value(QStringLiteral("days")).isArray())
        return std::nullopt;
    HealthHistory result;
    for (const QJsonValue& entry : json->value(QStringLiteral("days")).toArray()) {
        const Maybe<HealthHistory::Day> read = day(entry);
        if (!read)
            return std::nullopt;
        result.days.append(*read);
    }
    return result;
}

Maybe<QList<SentAlert>> sentAlerts(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<SentAlert> result;
    for (const QJsonValue& entry : value.toArray()) {
        const Maybe<QJsonObject> json = object(entry);
        if (!json)
            return std::nullopt;
        const Maybe<QDateTime> at = date(json->value(QStringLiteral("at")));
        const Maybe<AlertKey> key = alertKey(json->value(QStringLiteral("key")));
        if (!at || !key)
            return std::nullopt;
        // Alerts stay in file order, and repeated keys are kept, unlike in the maps that pairs
        // builds.
        result.append({*key, *at});
    }
    return result;
}

// This and driveID wrap plain text in a typed identifier so that pairs can use them as key
// readers.
Maybe<VolumeID> volumeID(const QJsonValue& value)
{
    const Maybe<QString> id = text(value);
    return id ? Maybe<VolumeID>(VolumeID{*id}) : std::nullopt;
}

Maybe<DriveID> driveID(const QJsonValue& value)
{
    const Maybe<QString> id = text(value);
    return id ? Maybe<DriveID>(DriveID{*id}) : std::nullopt;
}

// ---- Reading, lenient (settings) ----

Maybe<Threshold> threshold(const QJsonValue& value)
{
    const Maybe<QJsonObject> json = object(value);
    if (!json)
        return std::nullopt;
    const Maybe<double> gigabytes = number(json->value(QStringLiteral("gigabytes")));
    const Maybe<double> percent = number(json->value(QStringLiteral("percent")));
    // Both numbers are needed; a threshold with one of them is refused, not completed with a
    // default.
    if (!gigabytes || !percent)
        return std::nullopt;
    return Threshold{*gigabytes, *percent};
}

Maybe<std::map<VolumeID, VolumeRule>> rules(const QJsonValue& value)
{
    const Maybe<QJsonObject> json = object(value);
    if (!json)
        return std::nullopt;
    std::map<VolumeID, VolumeRule> result;
    // Here the identifiers are member names of a JSON object, not entries of an alternating array
    // as in the ledger.
    for (auto it = json->constBegin(); it != json->constEnd(); ++it) {
        const Maybe<QJsonObject> rule = object(it.value());
        if (!rule)
            return std::nullopt;
        const Maybe<Threshold> critical = threshold(rule->value(QStringLiteral("critical")));
        const Maybe<Threshold> low = threshold(rule->value(QStringLiteral("low")));
        const Maybe<bool> watched = truth(rule->value(QStringLiteral("watched")));
        // One bad rule refuses the whole set, and decodeSettings then leaves the default volumes
        // in place.
        if (!critical || !low || !watched)
            return std::nullopt;
        // low comes before critical; both are thresholds, so a swap would compile and exchange the
        // limits.
        result.insert_or_assign(VolumeID{it.key()}, VolumeRule{*watched, *low, *critical});
    }
    return result;
}

// ---- Writing ----

QJsonValue dateValue(const QDateTime& date)
{
    return StorageHealthFiles::dateText(date);
}

QJsonObject caseObject(const QString& name, QJsonObject payload = {})
{
    // The default payload is written as {}, not left out, because oneCase insists on an object.
    return QJsonObject{{name, payload}};
}

QJsonObject armValue(const Arm& value)
{
    // An arm is told apart by its date alone: without spentAt it is armed.
    if (!value.spentAt)
        return caseObject(QStringLiteral("armed"));
    return caseObject(QStringLiteral("spent"), QJsonObject{{QStringLiteral("at"), dateValue(*value.spentAt)}});
}

QJsonObject keyValue(const AlertKey& key)
{
    const auto withId = [](const QString& name, const QString& id) {
        return caseObject(name, QJsonObject{{QStringLiteral("_0"), id}});
    };
    if (const auto* low = std::get_if<AlertKey::Low>(&key.value))
        return withId(QStringLiteral("low"), low->volume.rawValue);
    if (const auto* critical = std::get_if<AlertKey::Critical>(&key.value))
        return withId(QStringLiteral("critical"), critical->volume.rawValue);
    if (const auto* smart = std::get_if<AlertKey::SmartFailing>(&key.value))
        return withId(QStringLiteral("smartFailing"), smart->drive.rawValue);
    if (std::holds_alternative<AlertKey::BatteryService>(key.value))
        return caseObject(QStringLiteral("batteryService"));
    // Reached by what is left after the four tests above. A new kind of key needs its own test
    // before this line, and its name in alertKey's list.
    return caseObject(QStringLiteral("batteryBelowEighty"));
}

QJsonObject scopeValue(const SnoozeScope& scope)
{
    if (const auto* volume = std::get_if<SnoozeScope::Volume>(&scope.value))
        return caseObject(QStringLiteral("volume"), QJsonObject{{QStringLiteral("_0"), volume->id.rawValue}});
    // With Volume ruled out this must be a Drive; std::get throws if it is anything else.
    const auto& drive = std::get<SnoozeScope::Drive>(scope.value);
    return caseObject(QStringLiteral("drive"), QJsonObject{{QStringLiteral("_0"), drive.id.rawValue}});
}

// The shortest text that reads back as the same single-precision value, as
// a double: 12.3 rather than 12.300000190734863.
double shortestSingle(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Starts as the plain widening, so there is still a value to return if the text could not be
    // made.
    double wide = double(value);
    if (result.ec == std::errc())
        std::from_chars(buffer, result.ptr, wide);
    return wide;
}

QJsonObject thresholdValue(const Threshold& threshold)
{
    return {{QStringLiteral("gigabytes"), threshold.gigabytes}, {QStringLiteral("percent"), threshold.percent}};
}

Expected<Done, StorageHealthFileError> writeBytes(const QString& directory, const QString& file,
                                                  const QByteArray& bytes)
{
    // The folder itself is opened without following a link, as is the file.
    const QString within = QFileInfo(QDir::cleanPath(directory)).absolutePath();
    // For the directory "/a/b/" the cleaned path is "/a/b" and within is "/a", the folder's
    // parent. Without the cleaning, the trailing slash would make within "/a/b" itself.
    const auto written = SafeFileWrite::replace(within, file, bytes);
    if (!written) {
        const SafeFileWrite::Failure& failure = written.error();
        // A folder failure names the directory and carries no reason; a later failure names the
        // file.
        if (failure.stage == SafeFileWrite::Failure::Stage::createFolder)
            return unexpected(StorageHealthFileError{StorageHealthFileError::Kind::CreateFolder, directory, QString()});
        // strerror may reuse its buffer at the next call, so its text is copied into a QString at
        // once.
        return unexpected(StorageHealthFileError{StorageHealthFileError::Kind::Write, file,
                                                 QString::fromLocal8Bit(std::strerror(failure.code))});
    }
    return Done{};
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and one over the limit both give empty bytes, which topObject
    // refuses, so load needs one fallback for both. The read below has the same limit, so a file
    // that grows after the size check still cannot exceed it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return {};
    return file.read(kLargestFile);
}

Maybe<QJsonObject> topObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON is not enough: an array at the top level is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QString StorageHealthFileError::description() const
{
    if (kind == Kind::CreateFolder)
        return QStringLiteral("The folder ") + path + QStringLiteral(" could not be created.");
    // The reason is put in only when there is one, so the sentence ends cleanly either way: "could
    // not be written." or "could not be written: reason."
    return QStringLiteral("The file ") + path + QStringLiteral(" could not be written")
        + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + QLatin1Char('.');
}

StorageHealthFiles StorageHealthFiles::temporary()
{
    // The random identifier gives each call a folder of its own. Only the path is made here; no
    // folder is created.
    return {QStringLiteral("/tmp/larkspan-health-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()};
}

QString StorageHealthFiles::settingsFile() const
{
    return directory + QLatin1Char('/') + kSettingsName;
}

QString StorageHealthFiles::ledgerFile() const
{
    return directory + QLatin1Char('/') + kLedgerName;
}

std::pair<AlertSettings, AlertLedger> StorageHealthFiles::load() const
{
    // Each file falls back on its own, so a broken ledger does not cost the user the settings. No
    // error is reported to the caller.
    return {decodeSettings(readWhole(settingsFile())).value_or(AlertSettings{}),
            decodeLedger(readWhole(ledgerFile())).value_or(AlertLedger{})};
}

Expected<Done, StorageHealthFileError> StorageHealthFiles::write(const AlertSettings& settings,
                                                                 const QString& file) const
{
    // The caller picks the target file, while the folder is the one this object was made with.
    return writeBytes(directory, file, encode(settings));
}

Expected<Done, StorageHealthFileError> StorageHealthFiles::write(const AlertLedger& ledger, const QString& file) const
{
    return writeBytes(directory, file, encode(ledger));
}

QString StorageHealthFiles::dateText(const QDateTime& date)
{
    // The moment is turned to UTC before the "Z" is added: 14:30 at two hours ahead of UTC is
    // written as 12:30:00Z. Fractions of a second are dropped, so a date read back can be up to a
    // second earlier than the one saved.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> StorageHealthFiles::parseDate(const QString& text)
{
    // This must accept all that dateText writes, or a saved ledger would be refused at the next
    // load.
    return TimeFormat::parseInternetDate(text, {.fraction = true, .offset = false});
}

QByteArray StorageHealthFiles::encode(const AlertSettings& settings)
{
    QJsonObject volumes;
    for (const auto& [id, rule] : settings.volumes) {
        volumes.insert(id.rawValue, QJsonObject{{QStringLiteral("critical"), thresholdValue(rule.critical)},
                                                {QStringLiteral("low"), thresholdValue(rule.low)},
                                                {QStringLiteral("watched"), rule.watched}});
    }
    // All five members are written even when they equal the defaults, so a later change of a
    // default does not alter saved settings. QJsonObject keeps its names sorted, so equal settings
    // give equal bytes.
    const QJsonObject json{{QStringLiteral("batteryBelowEighty"), settings.batteryBelowEighty},
                           {QStringLiteral("batteryService"), settings.batteryService},
                           {QStringLiteral("notificationsOn"), settings.notificationsOn},
                           {QStringLiteral("smartFailing"), settings.smartFailing},
                           {QStringLiteral("volumes"), volumes}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

QByteArray StorageHealthFiles::encode(const AlertLedger& ledger)
{
    // Values that are not known are left out, which optionalMember reads back as none. The object
    // itself is written even when empty, because batteryArming needs one.
    QJsonObject battery;
    if (ledger.battery.belowEighty)
        battery.insert(QStringLiteral("belowEighty"), *ledger.battery.belowEighty);
    if (ledger.battery.lastCondition)
        battery.insert(QStringLiteral("lastCondition"), toString(*ledger.battery.lastCondition));

    QJsonArray drives;
    for (const auto& [id, arming] : ledger.drives) {
        QJsonObject record;
        if (arming.announcedEpisode)
            record.insert(QStringLiteral("announcedEpisode"), dateValue(*arming.announcedEpisode));
        if (arming.failingSince)
            record.insert(QStringLiteral("failingSince"), dateValue(*arming.failingSince));
        // The identifier goes first and its record second, as pairs expects. A drive without dates
        // still adds an empty record, or all later entries would shift by one.
        drives.append(id.rawValue);
        drives.append(record);
    }

    QJsonArray days;
    for (const HealthHistory::Day& day : ledger.history.days) {
        QJsonObject volumes;
        // Free space is held in single precision; shortestSingle keeps the widened number short in
        // the file, as 12.3.
        for (const auto& [id, free] : day.minFreeGB)
            volumes.insert(id.rawValue, shortestSingle(free));
        QJsonObject entry{{QStringLiteral("d"), day.day}, {QStringLiteral("v"), volumes}};
        if (day.batteryMaxPercent)
            entry.insert(QStringLiteral("b"), *day.batteryMaxPercent);
        days.append(entry);
    }

    QJsonArray sent;
    for (const SentAlert& alert : ledger.sent)
        sent.append(QJsonObject{{QStringLiteral("at"), dateValue(alert.at)}, {QStringLiteral("key"), keyValue(alert.key)}});

    QJsonArray snoozes;
    for (const auto& [scope, until] : ledger.snoozedUntil) {
        // The key is itself an object, such as {"volume":{"_0":"A"}}, and could not be a JSON
        // member name; the alternating array makes room for it.
        snoozes.append(scopeValue(scope));
        snoozes.append(dateValue(until));
    }

    QJsonArray volumes;
    for (const auto& [id, arming] : ledger.volumes) {
        volumes.append(id.rawValue);
        volumes.append(QJsonObject{{QStringLiteral("critical"), armValue(arming.critical)},
                                   {QStringLiteral("low"), armValue(arming.low)}});
    }

    // decodeLedger requires all six members, so they are written even when empty. Leaving one out
    // would make the next load start from an empty ledger.
    const QJsonObject json{{QStringLiteral("battery"), battery},
                           {QStringLiteral("drives"), drives},
                           {QStringLiteral("history"), QJsonObject{{QStringLiteral("days"), days}}},
                           {QStringLiteral("sent"), sent},
                           {QStringLiteral("snoozedUntil"), snoozes},
                           {QStringLiteral("volumes"), volumes}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<AlertSettings> StorageHealthFiles::decodeSettings(const QByteArray& bytes)
{
    const Maybe<QJsonObject> json = topObject(bytes);
    if (!json)
        return std::nullopt;
    // Starts from the defaults, and what reads well replaces them one at a time. With
    // "smartFailing": 1 that flag keeps its default, while the other flags are still taken.
    AlertSettings settings;
    const auto flag = [&](const char* name, bool& field) {
        if (const Maybe<bool> value = truth(json->value(QLatin1String(name))))
            field = *value;
    };
    flag("batteryBelowEighty", settings.batteryBelowEighty);
    flag("batteryService", settings.batteryService);
    flag("notificationsOn", settings.notificationsOn);
    flag("smartFailing", settings.smartFailing);
    // The rules are replaced as a set or not at all; they are not merged with the defaults.
    if (Maybe<std::map<VolumeID, VolumeRule>> read = rules(json->value(QStringLiteral("volumes"))))
        settings.volumes = std::move(*read);
    return settings;
}

std::optional<AlertLedger> StorageHealthFiles::decodeLedger(const QByteArray& bytes)
{
    const Maybe<QJsonObject> json = topObject(bytes);
    if (!json)
        return std::nullopt;
    const Maybe<BatteryArming> battery = batteryArming(json->value(QStringLiteral("battery")));
    const auto drives = pairs<DriveID, DriveArming>(json->value(QStringLiteral("drives")), driveID, driveArming);
    const Maybe<HealthHistory> days = history(json->value(QStringLiteral("history")));
    const Maybe<QList<SentAlert>> sent = sentAlerts(json->value(QStringLiteral("sent")));
    const auto snoozes = pairs<SnoozeScope, QDateTime>(json->value(QStringLiteral("snoozedUntil")), scope, date);
    const auto volumes = pairs<VolumeID, VolumeArming>(json->value(QStringLiteral("volumes")), volumeID, volumeArming);
    // The parts are checked together before any is used. An empty drives array passes, a missing
    // one does not.
    if (!battery || !drives || !days || !sent || !snoozes || !volumes)
        return std::nullopt;
    // Filled only now that all six parts have been read, so a half-filled ledger cannot leave this
    // method.
    AlertLedger ledger;
    ledger.volumes = *volumes;
    ledger.drives = *drives;
    ledger.battery = *battery;
    ledger.sent = *sent;
    ledger.snoozedUntil = *snoozes;
    ledger.history = *days;
    return ledger;
}

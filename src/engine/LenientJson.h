#pragma once

#include "platform/Expected.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Why the engine's JSON could not be read at all. Everything below the top
// level never fails: it falls back to the field's default instead.
struct JsonDecodeError {
    enum class Kind {
        malformed,   // not standard JSON (or nested deeper than the reader allows)
        notAnObject, // valid JSON, but the top level is an array, text or number
    };
    Kind kind = Kind::malformed;
    QString detail; // the reader's own message, for logs; never shown to users

    QString description() const;
    QString recoverySuggestion() const;
    bool operator==(const JsonDecodeError&) const = default;
};

// One JSON object read leniently: every field is looked up on its own, and a
// missing key, a null, a value of another kind, or a number its type cannot
// hold exactly gives the caller's default. Keys are matched after the
// engine's snake case is turned into lower camel case ("uptime_seconds"
// answers to "uptimeSeconds"), so lookups use the record's field names.
//
// Numbers never reach a C++ conversion out of range: a count (unsigned),
// integer or double that does not fit takes the default rather than being
// clamped, and JSON numbers too large for a double read as null.
class LenientJson {
public:
    LenientJson() = default; // an empty object: every lookup gives its default
    explicit LenientJson(const QJsonObject& object);

    // The one entry point for engine output: standard JSON whose top level is
    // an object.
    static Expected<LenientJson, JsonDecodeError> parseObject(const QByteArray& json);

    // The key conversion: "disk_io" -> "diskIo"; "load15" and "_x" unchanged.
    static QString fieldName(const QString& key);

    // A decoder for one record type: Record::fromJson(const LenientJson&).
    template <typename Record>
    static Expected<Record, JsonDecodeError> decode(const QByteArray& json)
    {
        auto object = parseObject(json);
        if (!object)
            return unexpected(object.error());
        return Record::fromJson(*object);
    }

    QString text(const char* field, const QString& fallback = {}) const;
    std::optional<QString> optionalText(const char* field) const;
    bool boolean(const char* field, bool fallback = false) const;
    qint64 integer(const char* field, qint64 fallback = 0) const;
    quint64 count(const char* field, quint64 fallback = 0) const;
    double number(const char* field, double fallback = 0) const;

    // A list of numbers, empty unless the value is an array of numbers only.
    QList<double> numbers(const char* field) const;

    // A nested object; an empty one (all defaults) when the value is not an object.
    LenientJson object(const char* field) const;

    // A list of objects, empty unless the value is an array of objects only:
    // one stray element empties the whole list.
    QList<LenientJson> objects(const char* field) const;

    template <typename Record>
    Record record(const char* field) const
    {
        return Record::fromJson(object(field));
    }

    template <typename Record>
    QList<Record> records(const char* field) const
    {
        QList<Record> result;
        const QList<LenientJson> elements = objects(field);
        result.reserve(elements.size());
        for (const LenientJson& element : elements)
            result.append(Record::fromJson(element));
        return result;
    }

    // The value conversions behind the lookups, for callers holding a bare value.
    static std::optional<qint64> toInteger(const QJsonValue& value);
    static std::optional<quint64> toCount(const QJsonValue& value);
    static std::optional<double> toNumber(const QJsonValue& value);

private:
    QJsonValue value(const char* field) const;

    QHash<QString, QJsonValue> m_fields;
};

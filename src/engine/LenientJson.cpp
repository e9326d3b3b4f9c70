#include "engine/LenientJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <charconv>
#include <cmath>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when [begin, end) is a number exactly as JSON writes one:
// -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
bool isJsonNumber(const char* begin, const char* end)
{
    const char* p = begin;
    if (p != end && *p == '-')
        ++p;
    if (p == end)
        return false;
    if (*p == '0') {
        ++p;
    } else if (isDigit(*p)) {
        while (p != end && isDigit(*p))
            ++p;
    } else {
        return false;
    }
    if (p != end && *p == '.') {
        ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p != end && isDigit(*p))
            ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p != end && isDigit(*p))
            ++p;
    }
    return p == end;
}

// For a well-formed JSON number that a double cannot hold: true when it is
// too large, false when it is too close to zero. Decided from the decimal
// exponent of its first significant digit, without converting anything.
bool overflows(const char* begin, const char* end)
{
    const char* p = begin;
    if (*p == '-')
        ++p;
    long long magnitude = 0; // position of the first significant digit
    bool seenSignificant = false;
    bool afterPoint = false;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (!seenSignificant && *p == '0') {
            if (afterPoint)
                --magnitude;
            continue;
        }
        if (!seenSignificant) {
            seenSignificant = true;
            if (afterPoint)
                --magnitude;
        } else if (!afterPoint) {
            ++magnitude;
        }
    }
    long long exponent = 0;
    if (p != end) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        for (; p != end; ++p) {
            // Saturates: any exponent beyond this is out of range either way.
            if (exponent < 1'000'000)
                exponent = exponent * 10 + (*p - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// Qt's reader refuses the whole document when one number is beyond a
// double's range. The engine's numbers are read one field at a time, so such
// a number becomes null (the field's default) and one too small to hold
// becomes 0; everything else is copied byte for byte and still validated by
// the reader afterwards.
QByteArray withUnrepresentableNumbersReplaced(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size());
    const char* p = json.constData();
    const char* const end = p + json.size();
    bool inString = false;
    bool escaped = false;
    while (p != end) {
        const char c = *p;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            out.append(c);
            ++p;
            continue;
        }
        if (c == '"') {
            inString = true;
            out.append(c);
            ++p;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            out.append(c);
            ++p;
            continue;
        }
        const char* tokenEnd = p;
        while (tokenEnd != end
               && (isDigit(*tokenEnd) || *tokenEnd == '-' || *tokenEnd == '+' || *tokenEnd == '.'
                   || *tokenEnd == 'e' || *tokenEnd == 'E'))
            ++tokenEnd;
        double parsed = 0;
        const auto [ptr, ec] = std::from_chars(p, tokenEnd, parsed);
        if (isJsonNumber(p, tokenEnd) && ptr == tokenEnd && ec == std::errc::result_out_of_range)
            out.append(overflows(p, tokenEnd) ? "null" : "0");
        else
            out.append(p, tokenEnd - p);
        p = tokenEnd;
    }
    return out;
}

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Qt keeps a JSON integer that fits in 64 signed bits exactly; every other
// number arrives as a double.
bool holdsExactInteger(const QJsonValue& value)
{
    return value.toVariant().typeId() == QMetaType::LongLong;
}

} // namespace

QString JsonDecodeError::description() const
{
    switch (kind) {
    case Kind::malformed:
        return QStringLiteral("The cleanup engine’s output is not valid JSON.");
    case Kind::notAnObject:
        return QStringLiteral("The cleanup engine’s output is not a JSON object.");
    }
    return {};
}

QString JsonDecodeError::recoverySuggestion() const
{
    return QStringLiteral("The cleanup engine may have changed its format. Try updating it.");
}

LenientJson::LenientJson(const QJsonObject& object)
{
    m_fields.reserve(object.size());
    // QJsonObject iterates its keys in sorted order; when two keys convert to
    // the same name ("disk_io" and "diskIo") the first one in that order wins.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString name = fieldName(it.key());
        if (!m_fields.contains(name))
            m_fields.insert(name, it.value());
    }
}

Expected<LenientJson, JsonDecodeError> LenientJson::parseObject(const QByteArray& json)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::IllegalNumber)
        document = QJsonDocument::fromJson(withUnrepresentableNumbersReplaced(json), &error);
    if (error.error != QJsonParseError::NoError)
        return unexpected(JsonDecodeError{JsonDecodeError::Kind::malformed, error.errorString()});
    if (!document.isObject())
        return unexpected(JsonDecodeError{JsonDecodeError::Kind::notAnObject, QString()});
    return LenientJson(document.object());
}

QString LenientJson::fieldName(const QString& key)
{
    if (!key.contains(QLatin1Char('_')))
        return key;
    qsizetype first = 0;
    qsizetype last = key.size();
    while (first < last && key.at(first) == QLatin1Char('_'))
        ++first;
    while (last > first && key.at(last - 1) == QLatin1Char('_'))
        --last;
    const QStringList pieces = key.mid(first, last - first).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return key;
    QString name = key.left(first) + pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        name += piece.left(1).toUpper() + piece.mid(1);
    }
    return name + key.mid(last);
}

QJsonValue LenientJson::value(const char* field) const
{
    return m_fields.value(QString::fromLatin1(field), QJsonValue(QJsonValue::Undefined));
}

QString LenientJson::text(const char* field, const QString& fallback) const
{
    const QJsonValue v = value(field);
    return v.isString() ? v.toString() : fallback;
}

std::optional<QString> LenientJson::optionalText(const char* field) const
{
    const QJsonValue v = value(field);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

bool LenientJson::boolean(const char* field, bool fallback) const
{
    const QJsonValue v = value(field);
    return v.isBool() ? v.toBool() : fallback;
}

qint64 LenientJson::integer(const char* field, qint64 fallback) const
{
    return toInteger(value(field)).value_or(fallback);
}

quint64 LenientJson::count(const char* field, quint64 fallback) const
{
    return toCount(value(field)).value_or(fallback);
}

double LenientJson::number(const char* field, double fallback) const
{
    return toNumber(value(field)).value_or(fallback);
}

QList<double> LenientJson::numbers(const char* field) const
{
    const QJsonValue v = value(field);
    if (!v.isArray())
        return {};
    const QJsonArray array = v.toArray();
    QList<double> result;
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        const std::optional<double> n = toNumber(element);
        if (!n)
            return {};
        result.append(*n);
    }
    return result;
}

LenientJson LenientJson::object(const char* field) const
{
    const QJsonValue v = value(field);
    return v.isObject() ? LenientJson(v.toObject()) : LenientJson();
}

QList<LenientJson> LenientJson::objects(const char* field) const
{
    const QJsonValue v = value(field);
    if (!v.isArray())
        return {};
    const QJsonArray array = v.toArray();
    // Checked before any element is converted, so a stray element late in a
    // huge array costs no work on the ones before it.
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return {};
    }
    QList<LenientJson> result;
    result.reserve(array.size());
    for (const QJsonValue& element : array)
        result.append(LenientJson(element.toObject()));
    return result;
}

std::optional<qint64> LenientJson::toInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    if (holdsExactInteger(value))
        return value.toInteger();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -kTwoTo63 || d >= kTwoTo63)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<quint64> LenientJson::toCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    if (holdsExactInteger(value)) {
        const qint64 i = value.toInteger();
        if (i < 0)
            return std::nullopt;
        return static_cast<quint64>(i);
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < 0 || d >= kTwoTo64)
        return std::nullopt;
    return static_cast<quint64>(d);
}

std::optional<double> LenientJson::toNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

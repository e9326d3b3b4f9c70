/*
 * Turns change records into JSON text and back. Writing builds the text by hand in one byte array,
 * so keys come out in the order of the calls; reading uses Qt's JSON parser and hands each array
 * element to a strict decoder. The decoder reads all fields before it looks at one shared failure
 * flag, and a single bad element rejects the whole text. Key names are literals on both sides, so
 * a key renamed in the writer must be renamed in the reader too.
 */
#include "startup/rules/StartupJournal.h"

#include "system/files/JunkFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <type_traits>

namespace StartupJournal {

using StartupItems::Change;

namespace {

// Joins seconds and nanoseconds into one count when writing and splits them again when reading, so
// both directions depend on the same value.
constexpr std::int64_t kNanoseconds = 1'000'000'000;

// The comma goes before a key, not after a value, so a left-out optional leaves no stray comma.
// Exactly the first key of an object passes `first`. The name is written unescaped and must hold
// no quote or backslash.
void key(QByteArray& out, const char* name, bool first = false)
{
    if (!first)
        out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void text(QByteArray& out, const char* name, const QString& value)
{
    key(out, name);
    JunkFile::appendJsonString(out, value);
}

void flag(QByteArray& out, const char* name, bool value)
{
    key(out, name);
    out += value ? "true" : "false";
}

void append(QByteArray& out, const Change& change)
{
    out += '{';
    key(out, "at", true);
    JunkFile::appendJsonString(out, change.at);
    text(out, "identity", change.identity);
    text(out, "previous", change.previous);
    text(out, "action", change.action);
    // An unset optional writes no key, which the reader takes as unset again.
    if (change.plistPath)
        text(out, "plistPath", *change.plistPath);
    flag(out, "wasLoaded", change.wasLoaded);
    if (change.loginName)
        text(out, "loginName", *change.loginName);
    if (change.loginPath)
        text(out, "loginPath", *change.loginPath);
    if (change.loginHidden)
        flag(out, "loginHidden", *change.loginHidden);
    if (change.trashedPath)
        text(out, "trashedPath", *change.trashedPath);
    if (change.trashedFile) {
        // As texts: a JSON number reader may keep only 53 bits.
        const StartupItems::MovedFile& file = *change.trashedFile;
        key(out, "trashedFile");
        out += '{';
        key(out, "device", true);
        JunkFile::appendJsonString(out, QString::number(file.device));
        text(out, "inode", QString::number(file.inode));
        text(out, "size", QString::number(file.size));
        text(out, "modified", QString::number(file.modifiedNs));
        // A type of 0 is not written; the reader then leaves the field at its default.
        if (file.type != 0)
            text(out, "type", QString::number(file.type));
        // One signed count: 5 seconds and 250 nanoseconds become "5000000250", and -2 seconds with
        // 500000000 nanoseconds become "-1500000000".
        if (file.birth)
            text(out, "born", QString::number(file.birth->seconds * kNanoseconds + file.birth->nanoseconds));
        out += '}';
    }
    out += '}';
}

// Reads one object strictly: a required key must be there with its type; an
// optional one may be missing or null, else it must have its type too.
struct Reader {
    // Only a reference, so the object must outlive the reader.
    const QJsonObject& object;
    // Once false it stays false. The methods still return a value after a failure, which means
    // nothing until this has been checked.
    bool ok = true;

    QString text(const QJsonValue& value)
    {
        ok = ok && value.isString();
        return value.toString();
    }

    bool flag(const QJsonValue& value)
    {
        ok = ok && value.isBool();
        return value.toBool();
    }

    // Checks nothing itself: a missing key gives an undefined value, which text() or flag() then
    // rejects by its type.
    QJsonValue required(const char* name) const { return object.value(QLatin1String(name)); }

    std::optional<QJsonValue> present(const char* name) const
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value;
    }

    std::optional<QString> optionalText(const char* name)
    {
        const std::optional<QJsonValue> value = present(name);
        // A present value of the wrong type gives a set optional holding an empty text, with `ok`
        // cleared.
        return value ? std::optional(text(*value)) : std::nullopt;
    }

    std::optional<bool> optionalFlag(const char* name)
    {
        const std::optional<QJsonValue> value = present(name);
        return value ? std::optional(flag(*value)) : std::nullopt;
    }

    // A whole number written as decimal digits, a leading "-" when signed.
    template <class Number>
    Number number(const QJsonObject& from, const char* name)
    {
        // The characters are checked here because Qt's conversion would also take spaces around
        // the number or a leading "+". A missing key gives an empty text and fails below.
        const QString digits = text(from.value(QLatin1String(name)));
        // For an unsigned type the "-" is not skipped, so "-5" fails the digit test.
        const qsizetype first = std::is_signed_v<Number> && digits.startsWith(QLatin1Char('-')) ? 1 : 0;
        // Rejects an empty text and a lone "-", which the loop would let through.
        bool read = digits.size() > first;
        for (qsizetype i = first; i < digits.size(); ++i)
            read = read && digits.at(i) >= QLatin1Char('0') && digits.at(i) <= QLatin1Char('9');
        Number value = 0;
        // The conversion clears `read` when the digits overflow 64 bits, so such a number fails
        // the entry.
        if constexpr (std::is_signed_v<Number>)
            value = read ? Number(digits.toLongLong(&read)) : 0;
        else
            value = read ? Number(digits.toULongLong(&read)) : 0;
        ok = ok && read;
        return value;
    }

    std::optional<StartupItems::MovedFile> optionalMovedFile(const char* name)
    {
        const std::optional<QJsonValue> value = present(name);
        if (!value)
            return std::nullopt;
        // A value that is no object becomes an empty one; the reads below then run harmlessly,
        // since `ok` is already false.
        ok = ok && value->isObject();
        const QJsonObject file = value->toObject();
        StartupItems::MovedFile moved;
        moved.device = number<std::uint64_t>(file, "device");
        moved.inode = number<std::uint64_t>(file, "inode");
        moved.size = number<std::int64_t>(file, "size");
        moved.modifiedNs = number<std::int64_t>(file, "modified");
        // Written since the type and birth time were kept; an older entry
        // compares without them.
        const auto given = [&file](const char* key) {
            // Same rule as present(), but looked up in the nested object instead of the reader's
            // own.
            const QJsonValue value = file.value(QLatin1String(key));
            return !value.isUndefined() && !value.isNull();
        };
        if (given("type"))
            moved.type = number<std::uint32_t>(file, "type");
        if (given("born")) {
            const std::int64_t born = number<std::int64_t>(file, "born");
            std::int64_t seconds = born / kNanoseconds;
            std::int64_t nanoseconds = born % kNanoseconds;
            // Division rounds toward zero, so -1500000000 first gives -1 and -500000000. Borrowing
            // one second makes it -2 and 500000000, which keeps the nanoseconds within 0 to
            // 999999999 for the unsigned field.
            if (nanoseconds < 0) {
                --seconds;
                nanoseconds += kNanoseconds;
            }
            moved.birth = FileBirth{seconds, std::uint32_t(nanoseconds)};
        }
        return moved;
    }
};

std::optional<Change> decodeChange(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader read{object};
    Change change;
    change.at = read.text(read.required("at"));
    change.identity = read.text(read.required("identity"));
    change.previous = read.text(read.required("previous"));
    change.action = read.text(read.required("action"));
    change.plistPath = read.optionalText("plistPath");
    change.wasLoaded = read.flag(read.required("wasLoaded"));
    change.loginName = read.optionalText("loginName");
    change.loginPath = read.optionalText("loginPath");
    change.loginHidden = read.optionalFlag("loginHidden");
    change.trashedPath = read.optionalText("trashedPath");
    change.trashedFile = read.optionalMovedFile("trashedFile");
    // The one place where failures of all the reads above take effect; nothing of `change` may be
    // used before it.
    if (!read.ok)
        return std::nullopt;
    return change;
}

} // namespace

// Gives a bare object without brackets, which decode() does not accept as a file.
QByteArray encode(const Change& change)
{
    QByteArray out;
    append(out, change);
    return out;
}

// An empty list gives "[]", which decode() reads as an empty list and not as a failure.
QByteArray encode(const QList<Change>& changes)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < changes.size(); ++i) {
        if (i > 0)
            out += ',';
        append(out, changes.at(i));
    }
    out += ']';
    return out;
}

std::optional<QList<Change>> decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<Change> changes;
    changes.reserve(array.size());
    for (const QJsonValue& value : array) {
        std::optional<Change> read = decodeChange(value);
        // Stops at the first bad element and drops those already read, so a caller never gets part
        // of a journal.
        if (!read)
            return std::nullopt;
        changes.append(*std::move(read));
    }
    return changes;
}

} // namespace StartupJournal

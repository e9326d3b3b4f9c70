/*
 * Turns lists of operation records into JSON text and back, and appends to such a file without
 * losing what it holds. An append takes the lock of its file, reads and decodes the old entries,
 * adds the new one, drops the oldest beyond the limit, encodes the list and replaces the file. Any
 * failure on that path returns before the replacement. Reader and Writer each gather failures in
 * an `ok` flag that their users test before they trust the result. The only state that outlives a
 * call is the table of locks, one for each path.
 */
#include "system/files/SystemJunkHistory.h"

#include "system/files/JunkFile.h"
#include "platform/ProgramIdentity.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

namespace {

using Entry = SystemJunkHistoryEntry;
using Error = SystemJunkHistoryError;

Error failure(Error::Kind kind, const QString& path, const QString& detail = {})
{
    return {kind, path, detail};
}

// ---- Reading -------------------------------------------------------------
//
// Strict where the format says "required", lenient only about optional keys
// that are missing or null: a present value of the wrong type fails the whole
// file, as it would for any typed decoder.

struct Reader {
    // Held by reference, so the object must outlive the reader; both decoders keep it in a local
    // of their own for that reason.
    const QJsonObject& object;
    // Only ever goes from true to false. A decoder can therefore read its fields one after another
    // and test once at the end, since a later good value cannot hide an earlier bad one.
    bool ok = true;

    QJsonValue required(const char* key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            ok = false;
        return value;
    }

    std::optional<QJsonValue> optional(const char* key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value;
    }

    QString text(const QJsonValue& value)
    {
        ok = ok && value.isString();
        return value.toString();
    }

    double number(const QJsonValue& value)
    {
        ok = ok && value.isDouble();
        return value.toDouble();
    }

    // toInteger() returns its argument when the value is not a whole number in range, so two
    // different defaults agree only if it converted. 3.5 gives 0 and 1 and is refused; a real 0
    // gives 0 both times and passes, which a single default could not tell from a refusal.
    qint64 integer(const QJsonValue& value)
    {
        // A whole number that fits; 3.0 reads as 3, 3.5 does not read.
        const bool whole = value.isDouble() && value.toInteger(0) == value.toInteger(1);
        ok = ok && whole;
        return whole ? value.toInteger() : 0;
    }

    QString requiredText(const char* key) { return text(required(key)); }
    double requiredNumber(const char* key) { return number(required(key)); }
    qint64 requiredInteger(const char* key) { return integer(required(key)); }
    qint64 optionalInteger(const char* key)
    {
        // Missing and null both give 0 and leave `ok` alone; a present value of another type still
        // clears it through integer().
        const auto value = optional(key);
        return value ? integer(*value) : 0;
    }
};

std::optional<Entry::Row> decodeRow(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader reader{object};
    Entry::Row row;
    row.path = reader.requiredText("path");
    row.bytes = reader.requiredNumber("bytes");
    row.mode = reader.requiredText("mode");
    row.status = reader.requiredText("status");
    return reader.ok ? std::optional(row) : std::nullopt;
}

std::optional<Entry> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader reader{object};
    Entry entry;
    entry.startedAt = reader.requiredText("startedAt");
    entry.bytes = reader.requiredNumber("bytes");
    entry.trashed = reader.requiredInteger("trashed");
    entry.removed = reader.requiredInteger("removed");
    entry.failed = reader.requiredInteger("failed");
    const QJsonValue deletions = reader.required("deletions");
    // The reader has no conversion for arrays, so the type is checked here, together with the
    // fields read so far, before any row is decoded.
    if (!reader.ok || !deletions.isArray())
        return std::nullopt;
    for (const QJsonValue& rowValue : deletions.toArray()) {
        const std::optional<Entry::Row> row = decodeRow(rowValue);
        // One bad row fails the entry, and through decode() the whole file, so that a later append
        // cannot write the list back without it.
        if (!row)
            return std::nullopt;
        entry.deletions.append(*row);
    }
    entry.groups = reader.optionalInteger("groups");
    if (const auto kind = reader.optional("kind"))
        entry.kind = reader.text(*kind);
    entry.left = reader.optionalInteger("left");
    if (const auto listed = reader.optional("bytesListed"))
        entry.bytesListed = reader.number(*listed);
    if (const auto landed = reader.optional("landed")) {
        if (!landed->isArray())
            return std::nullopt;
        // A path that is not text adds an empty string and clears `ok`, so the return below
        // discards the entry.
        for (const QJsonValue& path : landed->toArray())
            entry.landed.append(reader.text(path));
    }
    return reader.ok ? std::optional(entry) : std::nullopt;
}

// ---- Writing -------------------------------------------------------------
//
// A writer of our own: keys in declaration order and "/" escaped, as the
// files have always been written.

class Writer {
public:
    // Cleared by a number that is not finite. The text then has a key without a value, so `out`
    // must not be used; encode() checks this before it returns the bytes.
    bool ok = true;
    QByteArray out;

    void string(const QString& text) { JunkFile::appendJsonString(out, text); }

    void number(double value)
    {
        if (!std::isfinite(value)) {
            ok = false;
            return;
        }
        // Whole numbers print without a fraction ("1024", not "1024.0").
        if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
            // The bound of 2^53 is tested before the cast, which keeps the value well inside
            // qint64. Something like 1e300 is whole too, but takes the path below.
            out += QByteArray::number(qint64(value));
            return;
        }
        char buffer[32];
        // Without a precision argument to_chars gives the shortest text that reads back as the
        // same double, 0.1 for 0.1, whatever the locale. It writes no closing NUL, so the length
        // comes from `result.ptr`.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr - buffer);
    }

    void integer(qint64 value) { out += QByteArray::number(value); }

    // The name goes out unescaped, so it must be plain text without quotes or backslashes. `first`
    // leaves out the comma, and is needed for the first key after each "{".
    void key(const char* name, bool first = false)
    {
        if (!first)
            out += ',';
        out += '"';
        out += name;
        out += "\":";
    }

    void row(const Entry::Row& row)
    {
        out += '{';
        key("path", true);
        string(row.path);
        key("bytes");
        number(row.bytes);
        key("mode");
        string(row.mode);
        key("status");
        string(row.status);
        out += '}';
    }

    void entry(const Entry& entry)
    {
        out += '{';
        key("startedAt", true);
        string(entry.startedAt);
        key("bytes");
        number(entry.bytes);
        key("trashed");
        integer(entry.trashed);
        key("removed");
        integer(entry.removed);
        key("failed");
        integer(entry.failed);
        key("deletions");
        out += '[';
        for (qsizetype i = 0; i < entry.deletions.size(); ++i) {
            if (i > 0)
                out += ',';
            row(entry.deletions.at(i));
        }
        out += ']';
        // From here on come the keys that decodeEntry() may find missing. They are written even at
        // their defaults, so an old entry without "left" gains "left":0 the next time its file is
        // replaced.
        key("groups");
        integer(entry.groups);
        key("kind");
        string(entry.kind);
        key("left");
        integer(entry.left);
        key("bytesListed");
        number(entry.bytesListed);
        key("landed");
        out += '[';
        for (qsizetype i = 0; i < entry.landed.size(); ++i) {
            if (i > 0)
                out += ',';
            string(entry.landed.at(i));
        }
        out += ']';
        out += '}';
    }
};

// ---- One append at a time per file -----------------------------------------

std::shared_ptr<QMutex> fileLock(const QString& url)
{
    static QMutex registryLock; // guards `locks` only
    static QHash<QString, std::shared_ptr<QMutex>> locks;
    // Brings different spellings of a path to one key, so that "/a/x/../h.json" and "/a/h.json"
    // share a mutex.
    const QString key = QDir::cleanPath(QFileInfo(url).absoluteFilePath());
    QMutexLocker locker(&registryLock);
    // Looking up a new path inserts a null pointer, which is filled just below. Entries are never
    // removed, so a path keeps the same mutex for as long as the process runs.
    std::shared_ptr<QMutex>& lock = locks[key];
    if (!lock)
        lock = std::make_shared<QMutex>();
    // The copy is made before `locker` lets go; after that, another thread's insertion could move
    // the element that `lock` refers to.
    return lock;
}

bool onGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no GUI thread to protect, so the answer is no.
    return application && QThread::currentThread() == application->thread();
}

} // namespace

QString SystemJunkHistoryEntry::timestamp(const QDateTime& moment)
{
    // Converting first is what makes the text end in "Z": 11:30 at two hours ahead of UTC becomes
    // 09:30:00Z. Qt::ISODate leaves out milliseconds.
    return moment.toUTC().toString(Qt::ISODate);
}

namespace SystemJunkHistory {

QString fileURL(const QString& home)
{
    // cleanPath() drops a trailing slash, so a home given as "/a/b/" does not yield a double
    // slash.
    return QDir::cleanPath(home) + QStringLiteral("/Library/Application Support/") + ProgramIdentity::name()
        + QStringLiteral("/system-junk-history.json");
}

QString fileURL()
{
    return fileURL(resolvedHome());
}

// Knows only the bytes, so its errors carry an empty path, which read() fills in. Empty input is
// an error here, though an empty array is not; read() deals with empty files before it calls this.
// The entry number in the error text counts from 0.
Expected<QList<Entry>, Error> decode(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return unexpected(failure(Error::Kind::undecodable, {}, parseError.errorString()));
    if (!document.isArray())
        return unexpected(failure(Error::Kind::undecodable, {}, QStringLiteral("not an array")));
    QList<Entry> entries;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        std::optional<Entry> entry = decodeEntry(array.at(i));
        if (!entry)
            return unexpected(
                failure(Error::Kind::undecodable, {}, QStringLiteral("entry %1 does not read").arg(i)));
        entries.append(std::move(*entry));
    }
    return entries;
}

Expected<QByteArray, Error> encode(const QList<Entry>& entries)
{
    Writer writer;
    writer.out += '[';
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            writer.out += ',';
        writer.entry(entries.at(i));
    }
    writer.out += ']';
    // Tested once, after the last entry, since the writer carries on past a bad number. An empty
    // list passes and gives "[]".
    if (!writer.ok)
        return unexpected(failure(Error::Kind::encode, {}, QStringLiteral("a number is not finite")));
    return writer.out;
}

Expected<QList<Entry>, Error> read(const QString& url)
{
    const auto bytes = RegularFile::readIfPresent(url, kReadLimit);
    if (!bytes)
        return unexpected(failure(Error::Kind::unreadable, url, bytes.error().description()));
    // A missing or empty file holds nothing to keep.
    if (!*bytes || (*bytes)->isEmpty())
        return QList<Entry>();
    auto entries = decode(**bytes);
    // Builds the error anew to add the path, and keeps the decoder's text as the detail.
    if (!entries)
        return unexpected(failure(Error::Kind::undecodable, url, entries.error().systemDescription));
    return entries;
}

namespace {

Expected<Done, Error> appendAnywhere(const Entry& entry, const QString& url, int limit)
{
    // Held from before the read until after the replacement. If two threads could both read first,
    // the second write would drop the entry of the first.
    const std::shared_ptr<QMutex> lock = fileLock(url);
    QMutexLocker locker(lock.get());

    auto existing = read(url);
    // Must stop here: going on with an empty list would replace records that could not be read.
    if (!existing)
        return unexpected(existing.error());
    QList<Entry> entries = std::move(*existing);
    entries.append(entry);
    // With 200 entries and a limit of 200, the append makes 201 and one is removed from the front,
    // where the oldest stands. A limit of 0 or less keeps nothing, and the file becomes "[]".
    const qsizetype keep = qMax(0, limit);
    if (entries.size() > keep)
        entries.remove(0, entries.size() - keep);

    const auto data = encode(entries);
    if (!data)
        return unexpected(failure(Error::Kind::encode, url, data.error().systemDescription));
    const auto written = JunkFile::replace(*data, url);
    if (!written) {
        // Only the folder stage keeps its own kind; any other stage is reported as a failed write.
        const bool folder = written.error().stage == JunkFile::Failure::Stage::createFolder;
        return unexpected(failure(folder ? Error::Kind::createFolder : Error::Kind::write, url, written.error().detail));
    }
    return Done{};
}

} // namespace

Expected<Done, Error> append(const Entry& entry, const QString& url, int limit)
{
    // Tested before the lock is taken, since waiting for another append would block the thread as
    // much as the disk would.
    if (onGuiThread())
        return unexpected(failure(Error::Kind::refusedOnGuiThread, url));
    return appendAnywhere(entry, url, limit);
}

// The task copies its arguments, because it may run after the caller's references have gone.
QFuture<Expected<Done, Error>> appendInBackground(const Entry& entry, const QString& url, int limit)
{
    // Not append(): a caller that waits on the future from the GUI thread may
    // have the pool hand the queued task to that thread, and having chosen to
    // wait it gets the result rather than a refusal.
    return QtConcurrent::run([entry, url, limit] { return appendAnywhere(entry, url, limit); });
}

} // namespace SystemJunkHistory

QString SystemJunkHistoryError::description() const
{
    return QStringLiteral("Couldn\u2019t save the history.");
}

QString SystemJunkHistoryError::recoverySuggestion() const
{
    // An empty text means there is nothing to suggest. The switch has no default, so a compiler
    // can warn when a new kind is not handled; the return after it serves values outside the
    // enumeration.
    switch (kind) {
    case Kind::unreadable:
    case Kind::undecodable:
        return QStringLiteral("The history file couldn\u2019t be read, so it was left as it is.");
    case Kind::refusedOnGuiThread:
    case Kind::encode:
        return QString();
    case Kind::createFolder:
    case Kind::write:
        return QStringLiteral("Check that your home folder can be written to, then try again.");
    }
    return {};
}

/*
 * Keeps the privacy resets in a small JSON file and shows them as history sessions. record() reads
 * the file, decodes it, appends an entry, trims the oldest and writes the whole list back under a
 * process-wide lock. merging() reads the same file without that lock and adds one session per
 * entry to a copy of the history. Both go through decode(), which accepts a file whole or not at
 * all, and both read with the same size limit.
 */
#include "leftovers/PrivacyResetHistory.h"

#include "system/files/JunkFile.h"
#include "system/files/SystemJunkHistory.h"
#include "leftovers/PrivacyReset.h"
#include "platform/ProgramIdentity.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace PrivacyResetHistory {

namespace {

// Records of this process one at a time, so two resets lose no entry.
QMutex& recordLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

QString commandPrefix()
{
    return QStringLiteral("Reset permissions for ");
}

QString fileURL(const QString& home)
{
    return QDir::cleanPath(home) + QStringLiteral("/Library/Application Support/") + ProgramIdentity::name()
        + QStringLiteral("/privacy-reset-history.json");
}

// One bad element rejects the entire array rather than being skipped, so callers never work with a
// partial list. An empty array is valid and gives an empty list, which differs from none.
std::optional<QList<Entry>> decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue startedAt = object.value(QLatin1String("startedAt"));
        const QJsonValue appName = object.value(QLatin1String("appName"));
        if (!startedAt.isString() || !appName.isString())
            return std::nullopt;
        entries.append({startedAt.toString(), appName.toString()});
    }
    return entries;
}

// Written by hand because QJsonObject would sort the keys and put "appName" before "startedAt".
// Both values pass through the JSON escaper, so quotes in an application name cannot break the
// array.
QByteArray encode(const QList<Entry>& entries)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ',';
        out += "{\"startedAt\":";
        JunkFile::appendJsonString(out, entries.at(i).startedAt);
        out += ",\"appName\":";
        JunkFile::appendJsonString(out, entries.at(i).appName);
        out += '}';
    }
    out += ']';
    return out;
}

Expected<Done, RecordError> record(const QString& appName, const QDateTime& at, const QString& url)
{
    // Held until the function returns: the read and the replacement must be one unit, or two
    // threads could start from the same list and the later write would drop the other's entry. It
    // does not guard against another process.
    QMutexLocker locker(&recordLock());
    const auto bytes = RegularFile::readIfPresent(url, SystemJunkHistory::kReadLimit);
    // There are two levels here: a failed read stops before anything is written, while a missing
    // file is a successful read with no bytes and starts an empty list.
    if (!bytes)
        return unexpected(RecordError{RecordError::Kind::unreadable, bytes.error().description()});
    QList<Entry> entries;
    if (*bytes)
        entries = decode(**bytes).value_or(QList<Entry>()); // a corrupt file is replaced
    entries.append({SystemJunkHistoryEntry::timestamp(at), appName});
    // Entries are oldest first, so the surplus goes from the front: 200 stored plus the new one
    // makes 201, and one is removed. A longer file is cut back to the limit in the same step.
    if (entries.size() > kLimit)
        entries.remove(0, entries.size() - kLimit);
    const auto written = JunkFile::replace(encode(entries), url);
    if (!written) {
        const bool folder = written.error().stage == JunkFile::Failure::Stage::createFolder;
        return unexpected(
            RecordError{folder ? RecordError::Kind::createFolder : RecordError::Kind::write, written.error().detail});
    }
    return Done{};
}

ZiveHistory merging(const ZiveHistory& history, const QString& url)
{
    const auto bytes = RegularFile::readIfPresent(url, SystemJunkHistory::kReadLimit);
    if (!bytes || !*bytes)
        return history;
    const std::optional<QList<Entry>> entries = decode(**bytes);
    if (!entries || entries->isEmpty())
        return history;
    ZiveHistory merged = history;
    for (const Entry& entry : *entries) {
        ZiveHistory::Session session;
        // The file holds the name as it was passed, so it is put on one line here, when shown. An
        // empty name reads "Reset permissions for This application".
        session.command = commandPrefix() + PrivacyReset::displayName(entry.appName);
        session.startedAt = entry.startedAt;
        session.size = QStringLiteral("0B");
        merged.sessions.append(std::move(session));
    }
    // Needed because the entries were appended oldest first behind the existing sessions.
    ZiveHistory::sortNewestFirst(merged.sessions);
    return merged;
}

} // namespace PrivacyResetHistory

#pragma once

#include "engine/ZiveHistory.h"
#include "platform/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The record of privacy resets: privacy-reset-history.json, a JSON array of
// {startedAt, appName}, oldest first, the newest 200 kept. History shows each
// reset as a session.
namespace PrivacyResetHistory {

inline constexpr int kLimit = 200;

struct Entry {
    QString startedAt; // "2024-05-01T09:30:00Z"
    QString appName;   // as the caller passed it
    bool operator==(const Entry&) const = default;
};

// Why a reset could not be recorded. The file on disk is then as it was.
struct RecordError {
    enum class Kind {
        unreadable,   // the file exists but could not be read: left alone
        createFolder, // the folder could not be made
        write,        // the file could not be written
    };
    Kind kind = Kind::write;
    QString detail; // the file system's own text, for logs
    bool operator==(const RecordError&) const = default;
};

// The command of a reset session begins with this ("Reset permissions for ").
QString commandPrefix();

// <home>/Library/Application Support/Larkspan/privacy-reset-history.json
QString fileURL(const QString& home);

// The entries of a file's text; none when it is not such an array (both
// keys are required as texts, other keys are ignored).
std::optional<QList<Entry>> decode(const QByteArray& json);
// Compact, keys in declaration order, "/" escaped.
QByteArray encode(const QList<Entry>& entries);

// Appends one entry (`at` written as UTC ISO 8601 to the second), keeps the
// newest 200 and replaces the file in one step. A missing file or one that
// does not decode is replaced; one that exists but cannot be read is left
// alone (its entries would otherwise be lost). Blocks on the file system.
Expected<Done, RecordError> record(const QString& appName, const QDateTime& at, const QString& url);

// The history with one session appended for every recorded reset and the
// sessions re-sorted newest first (stable; undated last). A missing,
// unreadable, undecodable or empty file leaves the history as it is. Logs,
// limit and deletions are never touched.
ZiveHistory merging(const ZiveHistory& history, const QString& url);

} // namespace PrivacyResetHistory

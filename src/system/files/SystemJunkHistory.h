#pragma once

#include "junk/rules/SystemJunkHistoryHome.h"
#include "platform/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

// One operation of one feature (a clean, an emptying of the Trash, a batch of
// moves): the one record format of every history file the program keeps.
struct SystemJunkHistoryEntry {
    // One item of the operation. A row whose mode is "LANDED" carries a path
    // inside the Trash instead of a deletion; no writer produces it, readers
    // accept it.
    struct Row {
        QString path;
        double bytes = 0;
        QString mode;
        QString status;
        bool operator==(const Row&) const = default;
    };

    QString startedAt; // ISO 8601 in UTC, whole seconds, "Z" (see timestamp())
    double bytes = 0;  // freed
    qint64 trashed = 0;
    qint64 removed = 0;
    qint64 failed = 0;
    QList<Row> deletions;
    // Optional on reading; always written.
    qint64 groups = 0;    // groups touched (duplicates)
    QString kind;         // "" for an ordinary operation, "empty-trash" for emptying the Trash
    qint64 left = 0;      // items left in place (Trash emptying)
    double bytesListed = 0; // bytes listed before the operation ran (Trash emptying)
    QStringList landed;   // where moved items landed inside the Trash

    // The `startedAt` text of a moment: "2024-05-01T09:30:00Z".
    static QString timestamp(const QDateTime& moment);

    bool operator==(const SystemJunkHistoryEntry&) const = default;
};

// Why a history file could not be read or appended to. After any failure the
// file on disk is as it was.
struct SystemJunkHistoryError {
    enum class Kind {
        refusedOnGuiThread, // an append was asked on the GUI thread
        unreadable,         // the file exists but could not be read
        undecodable,        // the file is not an array of entries; it is someone's data
        createFolder,       // the file's folder could not be created
        encode,             // an entry holds a number JSON cannot carry
        write,              // the file could not be written
    };
    Kind kind = Kind::write;
    QString path;
    QString systemDescription; // the failing layer's own text, for logs
    bool operator==(const SystemJunkHistoryError&) const = default;

    QString description() const;
    QString recoverySuggestion() const;
};

// The program's own history files: a JSON array of entries, oldest first, at
// most `limit` (kLimit) entries. System Junk cleaning and Trash emptying
// write system-junk-history.json; other features write their own files with
// the same format and the same append.
namespace SystemJunkHistory {

inline constexpr int kLimit = 200;

// History files are read only when they are regular files of at most this
// size (a link at the path is not followed, a pipe never waited on).
inline constexpr qint64 kReadLimit = 64 * 1024 * 1024;

// <home>/Library/Application Support/Larkspan/system-junk-history.json
QString fileURL(const QString& home);
// The same under resolvedHome().
QString fileURL();

// A whole file's text to its entries. Fails as a whole when any entry lacks
// a required key or holds a value of the wrong type; optional keys that are
// missing or null take their defaults.
Expected<QList<SystemJunkHistoryEntry>, SystemJunkHistoryError> decode(const QByteArray& json);

// Entries to a file's text: compact, every key written in declaration order,
// "/" escaped. Fails only on a number JSON cannot carry (NaN, infinity).
Expected<QByteArray, SystemJunkHistoryError> encode(const QList<SystemJunkHistoryEntry>& entries);

// The entries of the file at `url`; a missing (or empty) file has none.
// Anything at the path that is not a regular file within kReadLimit is
// unreadable.
Expected<QList<SystemJunkHistoryEntry>, SystemJunkHistoryError> read(const QString& url);

// Appends the entry, keeps the newest `limit`, and replaces the file in one
// step. A missing file starts a new one; a file that exists but cannot be read
// or decoded is never replaced. Appends to one file within this process run
// one at a time, so concurrent appends lose no entry. Blocks on the file
// system, so it is refused on the GUI thread.
Expected<Done, SystemJunkHistoryError> append(const SystemJunkHistoryEntry& entry, const QString& url,
                                              int limit);

// append() on the global thread pool; the future holds its result.
QFuture<Expected<Done, SystemJunkHistoryError>> appendInBackground(const SystemJunkHistoryEntry& entry,
                                                                   const QString& url, int limit);

} // namespace SystemJunkHistory

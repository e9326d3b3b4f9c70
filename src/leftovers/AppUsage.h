#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// When an application was last used: what the cleanup engine recorded in its
// uninstall metadata cache, else the desktop's last-used record, else the
// bundle's modification date. Dates before 2001 are never reported. The
// engine's file is parsed once per change and kept for the process.
namespace AppUsage {

// Reads the file system: call it off the GUI thread.
std::optional<QDateTime> lastUsed(const QString& bundlePath);

// Six calendar months before `now` (the end of a shorter month when the day
// does not exist there).
QDateTime unusedCutoff();
QDateTime unusedCutoff(const QDateTime& now);

// Seconds since 1970 of 2001-01-01 00:00 UTC: earlier dates count as none.
inline constexpr qint64 kEarliestSeconds = 978307200;

// The engine's cache file is read only when it is a regular file of at most
// this size (a link at the path is not followed, a pipe never waited on).
inline constexpr qint64 kCacheReadLimit = 8 * 1024 * 1024;

// The engine's dates by bundle path, parsed from its cache file when that
// changed (path or modification time), or while it gave nothing. Reads the
// file system: call it off the GUI thread.
QHash<QString, QDateTime> engineDates();

// The dates of one cache text (tests).
QHash<QString, QDateTime> parseEngineCache(const QString& text);

// How many times the engine's cache file was read (tests).
int engineCacheReads();
// Forgets the parsed cache (tests).
void resetForTesting();

} // namespace AppUsage

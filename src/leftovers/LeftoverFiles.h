#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The file facts the leftover finders read: lstat facts, folder listings and
// capped property-list reads. A listing skips hidden entries (a leading ".")
// and comes sorted by name in scalar order, so results never depend on the
// order a file system happens to return. Every look at the disk made here is
// told, on the reading thread, to SpaceMapProtection's read hook (tests check
// that none happens on the GUI thread).
namespace LeftoverFiles {

struct Facts {
    bool isLink = false;
    bool isDirectory = false;
    bool isRegular = false;
    qint64 size = 0;        // st_size
    qint64 allocated = 0;   // st_blocks × 512
    qint64 modifiedMs = 0;  // st_mtim in whole milliseconds since 1970, truncated toward zero
};

// lstat of the path (the final link not followed); nullopt when it fails.
std::optional<Facts> facts(const QString& path);

// Whether the path is a folder, links followed.
bool isDirectoryFollowingLinks(const QString& path);

struct Entry {
    QString name;
    QString path;
    std::optional<bool> isLink; // nullopt: could not be read
    bool isDirectory = false;   // links not followed
};

// The folder's entries, hidden ones skipped, sorted by name; an unlistable
// folder gives nothing. An entry whose name is not UTF-8 or starts with a
// byte-order mark is left out: its text would name another file.
QList<Entry> list(const QString& folder);

// Bundles and profiles come from outside: files above this size are not read.
inline constexpr qint64 kReadLimit = 8 * 1024 * 1024;

// The file's bytes when it is a regular file of at most kReadLimit bytes (a
// link at the path is not followed, a pipe never waited on).
std::optional<QByteArray> readCapped(const QString& path);

// The property list at the path (either form), when its top level is a
// dictionary and PropertyList::readFile reads the file.
std::optional<QVariantMap> readDictionary(const QString& path);

// Called with the path of every symbolic-link probe of the path guard (tests
// count them); an empty function removes it. Not for concurrent replacement.
void setLinkProbeHook(std::function<void(const QString&)> hook);
void notifyLinkProbe(const QString& path);

} // namespace LeftoverFiles

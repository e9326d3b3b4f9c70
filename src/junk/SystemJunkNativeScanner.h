#pragma once

#include "junk/SystemJunkCandidate.h"
#include "junk/SystemJunkSource.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What System Junk finds by itself beside the engine's preview: the entries
// of the cache and log folders and of the build-products folder (the deep
// scan), the device backups, three well-known application caches and the
// entries of the user's Trash, each measured by the space it occupies.
// Stateless and synchronous: the functions read the disk while the caller
// waits, so call them from background work. Entries are measured in parallel.
namespace SystemJunkNativeScanner {

// Every candidate found under `home`, in this order: (deep scan only) the
// entries of Library/Caches and Library/Logs, of the system library's Caches
// and Logs (only with `includeSystemLocations`), of the build-products
// folder; then always the device backups, the three application caches and
// the Trash entries (of trashFolder(home)). `systemLibrary` is the
// machine-wide library folder.
QList<SystemJunkCandidate> scan(const QString& home, bool includeSystemLocations, bool deepCaches,
                                const QString& systemLibrary = QStringLiteral("/Library"));

// The folder whose entries are the user's Trash items: the fixture home's
// ".Trash" while fixture mode confines deletions, else the platform Trash
// (PlatformTrash::trashFolder()), where every real move lands.
QString trashFolder(const QString& home);

// One candidate per direct entry of `folder` that occupies space, in the
// listing's order. Links, language folders (".lproj") and, without
// `includeHidden`, hidden entries give none; so do names that are not UTF-8
// (no path text would name them again). An unreadable folder gives none.
QList<SystemJunkCandidate> children(const QString& folder, SystemJunkSource source, bool includeHidden);

// The item itself as one candidate, or none when nothing is there (links
// followed) or it occupies no space.
QList<SystemJunkCandidate> single(const QString& path, SystemJunkSource source);

// The item's last access, else its last modification; none when it cannot
// be read. Links are not followed.
std::optional<QDateTime> lastUsed(const QString& path);

// The space the item occupies: a folder's whole tree, a file's room on disk
// (FileStorageTraits::countedBytes: a sparse file counts what du counts); 0
// for a link or when nothing can be read.
double allocatedSize(const QString& path);

// The space of a folder tree. When the fast walk cannot start at the path
// (a link to a folder, for one), it walks the folder the path leads to; 0
// when that fails too. Names below are counted whether UTF-8 or not.
double directoryAllocatedSize(const QString& path);

} // namespace SystemJunkNativeScanner

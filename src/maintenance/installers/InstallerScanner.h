#pragma once

#include "maintenance/installers/InstallerFile.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Finds leftover installer files: disk images, installer packages, optical
// disc images and xip archives of any size, and zip archives of 200 MiB or
// more, lying at the top of four download folders of the home. It only lists
// folders and reads each candidate's status (never through a link); no file
// is opened, and none the shared protection rules keep in place is listed. A
// file's size is the room it takes (FileStorageTraits::countedBytes); the
// archive minimum is judged on its length. Keeps no state; any thread. The
// Installers store and System Junk's scan both run `scan()` off the GUI
// thread.
namespace InstallerScanner {

// One searched folder: its name as the screen shows it, and its path.
struct Location {
    QString name;
    QString path;
    bool operator==(const Location&) const = default;
};

// Lower-case extensions listed at any size above zero.
const QSet<QString>& extensions();
// Lower-case extensions listed only from kArchiveMinimumBytes on.
const QSet<QString>& archiveExtensions();
inline constexpr qint64 kArchiveMinimumBytes = qint64(200) * 1024 * 1024;
// A file modified more recently than this starts unticked.
inline constexpr qint64 kRecentWindowSeconds = 1'209'600; // 14 days

// Downloads, Desktop, the package manager's download cache and the cloud
// Downloads folder under `home`, in that order, keeping those that exist now.
QList<Location> locations(const QString& home);

// The files at the top of every location under the runtime's home (or
// `home`), largest first; files of equal size keep the order found
// (location order, then the listing's). Never fails: a folder that cannot be
// listed contributes nothing.
QList<InstallerFile> scan();
QList<InstallerFile> scan(const QString& home);

// Whether a file modified at `modified` starts ticked at `now`: with no date,
// or 14 days old or older.
bool startsTicked(const std::optional<QDateTime>& modified, const QDateTime& now);

// Whether the item's data lives only in the cloud (not downloaded, or
// dataless), through the platform's storage probe.
bool isPlaceholder(const QString& path);

} // namespace InstallerScanner

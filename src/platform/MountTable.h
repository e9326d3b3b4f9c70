#pragma once

#include <QList>
#include <QString>

#include <optional>

// The kernel's table of mounted file systems, and the mount that holds a
// path. The table is read from /proc/self/mountinfo and kept until the
// kernel signals a change, so asking for many paths costs one read.
namespace MountTable {

struct Entry {
    QString mountPoint;  // with the kernel's octal escapes decoded
    QString fileSystem;  // "ext4", "tmpfs", ...
    QString source;      // "/dev/sda1", "tmpfs", ...
    quint64 mountId = 0;   // the kernel's id of this mount (statx's mount id)
    quint64 parentId = 0;  // the mount this one is attached to
    quint64 device = 0;    // the file system's device number
    QByteArray root;       // the folder of the file system shown at the mount point
    QByteArray nativeMountPoint; // the mount point's bytes
    QByteArray subvolume;  // the subvolume a btrfs mount shows ("subvol="), else empty
    bool operator==(const Entry&) const = default;

    // Whether the mount shows one folder of its file system (a bind mount of
    // a folder) rather than the whole of it or a whole subvolume: a view, not
    // a volume. Nothing may treat a view's top as the top of a volume.
    bool isView() const;
};

// The outcome of asking which mount holds a path.
struct Lookup {
    enum class Kind { Mounted, Missing, Failed };
    Kind kind = Kind::Failed;
    QString mountPoint; // set when Mounted
    bool operator==(const Lookup&) const = default;
};

// Parses the text of a mountinfo file; lines that cannot be read are skipped.
QList<Entry> parseMountInfo(const QByteArray& text);

// The current table (cached, re-read after the kernel reports a change).
QList<Entry> current();

// The table as the calling process sees it now, read afresh (a process that
// entered a mount namespace of its own after the cache was filled sees its
// own mounts here).
QList<Entry> readNow();

// The longest mount point of `mounts` that is `canonicalPath` or above it.
// `canonicalPath` must be absolute and free of links; empty when none.
QString longestMountAbove(const QString& canonicalPath, const QList<Entry>& mounts);

// The mount of `mounts` through which the absolute, link-free `path` is
// reached: the longest mount point at or above it, the last one mounted
// where several share it; nullptr when none.
const Entry* holding(const QByteArray& path, const QList<Entry>& mounts);

// Where the item at `path` (reached through `mount`) lies in its file
// system: the mount's root folder followed by the path below the mount point.
QByteArray placeInFileSystem(const Entry& mount, const QByteArray& path);

// For an absolute, link-free `path` that lies in a view, the path at which
// the same item is reached through the mount that shows the widest part of
// its file system (where the view's folder really is): what a rule about
// places must judge. Nothing when the path lies in no view, or no wider
// mount shows it.
std::optional<QString> pathBeyondView(const QString& path, const QList<Entry>& mounts);
std::optional<QString> pathBeyondView(const QString& path);

// The mount that holds `path`, following links as the kernel does:
// Missing when the path or one of its folders does not exist (or a
// component is not a folder), Failed for any other failure.
Lookup mountOf(const QString& path);

} // namespace MountTable

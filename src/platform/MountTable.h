#pragma once

#include <QList>
#include <QString>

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
    bool operator==(const Entry&) const = default;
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

// The mount that holds `path`, following links as the kernel does:
// Missing when the path or one of its folders does not exist (or a
// component is not a folder), Failed for any other failure.
Lookup mountOf(const QString& path);

} // namespace MountTable

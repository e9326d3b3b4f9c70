#pragma once

#include "platform/Expected.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Files that other programs or people can write (history files, caches,
// property lists inside bundles), read whole only when they are what they
// claim to be: a regular file at the path itself, a symbolic link there not
// followed, opened without blocking (a named pipe in its place cannot stall
// the reader) and no larger than the caller's cap. Blocks on the file system:
// callers that load run off the GUI thread.
namespace RegularFile {

struct ReadError {
    enum class Kind {
        missing,    // nothing at the path, or a folder on the way is missing
        notRegular, // a symbolic link, a folder, a pipe, a device or a socket
        tooLarge,   // over the cap, or grew past it while being read
        unreadable, // the system refused to open or read it
    };
    Kind kind = Kind::unreadable;
    int code = 0; // the system's error number, when it gave one
    bool operator==(const ReadError&) const = default;

    // Why, in the file system's words, for logs.
    QString description() const;
};

Expected<QByteArray, ReadError> read(const QString& path, qint64 limit);

// The same, with nothing at the path answered as no bytes rather than an
// error: for files that may not have been made yet. Anything else that stands
// there and cannot be read is an error, so no caller takes it for a missing
// file and replaces it.
Expected<std::optional<QByteArray>, ReadError> readIfPresent(const QString& path, qint64 limit);

// The same as read(), with the modification time of the file that was read,
// taken from the same open file: both describe one file even when it is
// replaced meanwhile.
struct Stamped {
    QByteArray bytes;
    QDateTime modified;
};
Expected<Stamped, ReadError> readStamped(const QString& path, qint64 limit);

// The same as read(), with what the file that was read is on disk (device,
// inode, mode, owner, size and birth time), taken from the same open file: a
// later step that must touch only that file (a move) checks it against this,
// so a file put in its place meanwhile stays.
struct Identified {
    QByteArray bytes;
    FileIdentity identity;
};
Expected<Identified, ReadError> readIdentified(const QString& path, qint64 limit);

// The same as read(), except that links at the path are followed: for the
// user's own configuration, which dotfile managers keep elsewhere and link
// to. What the links lead to must still be a regular file within the cap.
Expected<QByteArray, ReadError> readFollowingLinks(const QString& path, qint64 limit);

} // namespace RegularFile

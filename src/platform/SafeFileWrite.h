#pragma once

#include "platform/Expected.h"

#include <QByteArray>
#include <QString>

// The one way Larkspan writes a file of its own (history, settings, ledgers,
// preference lists, the engine's skip list, staged copies). Unlike QSaveFile,
// it never writes through a link: a link planted at the file, or at a folder
// on the way, is refused instead of having its target replaced.
namespace SafeFileWrite {

struct Failure {
    enum class Stage { createFolder, write };
    Stage stage = Stage::write;
    QString path; // the folder or file that failed
    int code = 0; // errno
    bool operator==(const Failure&) const = default;

    // The path and the system's words, for logs and details.
    QString detail() const;
};

// Puts `bytes` in place as the file at `path` in one step: a reader sees the
// old file or the new one, never a part. `path` must lie inside `within` (its
// own folder or one further up): `within` is reached as the system resolves
// it (and created when missing), and from there every folder on the way
// (created private when missing) and the file are opened without following a
// link. The bytes go to a new file made beside the target with
// O_EXCL | O_NOFOLLOW, are synced, and are renamed over the target only when
// it is missing or a regular file. An existing file keeps its permission
// bits; a new one gets `mode`.
Expected<Done, Failure> replace(const QString& within, const QString& path, const QByteArray& bytes,
                                unsigned mode = 0600);

// replace() with the file's own folder as `within`'s child: the folder that
// holds the file may not be a link either (its parent is resolved).
Expected<Done, Failure> replaceInOwnFolder(const QString& path, const QByteArray& bytes, unsigned mode = 0600);

} // namespace SafeFileWrite

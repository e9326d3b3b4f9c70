#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>

#include "platform/ProcessTable.h"

// Whether another process of the user holds a file open.
enum class FileUse {
    free,    // no other process of the user holds it, or it does not exist
    busy,    // at least one does
    unknown, // the user's processes could not be listed
};

// Tells whether a file is in use before it is moved away from under a running
// program. A file is identified by its device and file number, so every hard
// link to an open file is in use while a copy is not; a symbolic link is
// examined itself, not its target. Stateless; safe on any thread.
namespace OpenFileProbe {

FileUse status(const QString& path);

// The same, reading the process table from `processTableRoot`.
FileUse status(const QString& path, const QString& processTableRoot);

// The same by the path's own bytes (a scanned item's native path).
FileUse statusNative(const QByteArray& path, const QString& processTableRoot = ProcessTable::defaultRoot());

// Whether process `pid` has a descriptor open on this device and file number.
bool holds(pid_t pid, std::uint64_t device, std::uint64_t fileID,
           const QString& processTableRoot = ProcessTable::defaultRoot());

} // namespace OpenFileProbe

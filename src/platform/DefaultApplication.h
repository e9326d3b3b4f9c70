#pragma once

#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <optional>

// Opens a file with the desktop's default application for its kind.
namespace DefaultApplication {

// Where the desktop's opener is looked for, in order (never through PATH).
QStringList openerLocations();

// The detached run that opens the file, or nullopt when the desktop has no
// opener or the path is empty. The file goes to the opener as a file URL,
// never as a bare path, so that no file name can be taken for one of the
// opener's options.
std::optional<ChildProcess::Request> openRequest(const QString& path,
                                                 const QStringList& locations = openerLocations());

// Starts the opener and returns at once; false when it could not start.
bool open(const QString& path);

} // namespace DefaultApplication

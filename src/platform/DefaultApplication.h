#pragma once

#include <QString>

// Opens a file with the desktop's default application for its kind.
namespace DefaultApplication {

// Starts the opener and returns at once; false when the desktop has none.
// The file goes to the opener as a file URL, never as a bare path, so that
// no file name can be taken for one of the opener's options.
bool open(const QString& path);

} // namespace DefaultApplication

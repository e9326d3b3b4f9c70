#pragma once

#include "platform/DirectoryLister.h"
#include "platform/FileStorageTraits.h"

#include <QFile>
#include <QString>

#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// What kind of file system holds a test's folder: whether a hole there takes
// no room as du counts it decides which sizes a test can expect.
namespace TestEnvironment {

// The type name of the file system holding `folder`; empty when it cannot
// be read.
inline std::string volumeTypeOf(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const std::optional<DirectoryLister::Volume> volume = DirectoryLister::volumeOf(fd);
    ::close(fd);
    return volume ? volume->typeName : std::string();
}

// Whether that file system keeps block counts of its own; false when it
// cannot be read.
inline bool reportsAllocation(const QString& folder)
{
    const std::string type = volumeTypeOf(folder);
    return !type.empty() && FileStorageTraits::reportsAllocation(type);
}

} // namespace TestEnvironment

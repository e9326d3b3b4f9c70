#pragma once

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Small files made and read by their bytes, for tests whose names are not
// always UTF-8 (which QFile cannot make).
namespace NativeFiles {

inline bool put(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

// What the file holds, or "<gone>" when it cannot be read.
inline QByteArray read(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
}

// Whether anything is at the path, a link not followed.
inline bool exists(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

} // namespace NativeFiles

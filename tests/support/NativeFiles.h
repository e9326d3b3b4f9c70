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

// A chain of folders below a root, each inside the last, deeper than the
// longest path the system takes whole: made by names relative to open
// folders. `bottom` is the last folder, open (the caller closes it), or -1
// when a step failed; `path` is its whole path.
struct DeepChain {
    int bottom = -1;
    QByteArray path;
};

inline DeepChain makeDeepChain(const QByteArray& root, int levels = 25, int nameBytes = 200)
{
    const QByteArray name(nameBytes, 'd');
    DeepChain chain{::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), root};
    for (int level = 0; level < levels && chain.bottom >= 0; ++level) {
        const int next = ::mkdirat(chain.bottom, name.constData(), 0700) == 0
            ? ::openat(chain.bottom, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        ::close(chain.bottom);
        chain.bottom = next;
        chain.path += '/' + name;
    }
    return chain;
}

} // namespace NativeFiles

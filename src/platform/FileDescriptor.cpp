/*
 * Repeats write() until all bytes are out; on failure a first part may already be written.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>

#include <unistd.h>

bool writeAllTo(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so one is supplied.
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

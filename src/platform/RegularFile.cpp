/*
 * Reads a whole file into memory through one descriptor, after fstat() on that descriptor has
 * shown a regular file within the caller's cap. The public readers all end in readAt(), which
 * opens the path and sorts open errors into kinds, and readOpen(), which checks and reads. They
 * differ in whether a link at the path is followed and in what they return beside the bytes. A
 * failure travels back as a ReadError, with the errno where a system call gave one.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace RegularFile {

namespace {

Unexpected<ReadError> readFailure(ReadError::Kind kind, int code = 0)
{
    return unexpected(ReadError{kind, code});
}

// The bytes of the open file when it is a regular one within the cap; its
// status in `st`.
Expected<QByteArray, ReadError> readOpen(int fd, qint64 limit, struct stat& st)
{
    if (::fstat(fd, &st) != 0)
        return readFailure(ReadError::Kind::unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return readFailure(ReadError::Kind::notRegular);
    if (st.st_size > limit)
        return readFailure(ReadError::Kind::tooLarge);
    QByteArray bytes;
    // The reported size is only a hint for the buffer: the loop reads on to the end of the file,
    // so one that reports 0 bytes but has content is still read.
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return readFailure(ReadError::Kind::unreadable, errno);
        }
        if (got == 0)
            return bytes;
        // A file exactly at the cap passes: with a limit of 100 and 90 bytes held, 10 more are
        // accepted and 11 are refused.
        if (bytes.size() + got > limit) // grew while we read
            return readFailure(ReadError::Kind::tooLarge);
        bytes.append(buffer, qsizetype(got));
    }
}

Expected<QByteArray, ReadError> readAt(const QString& path, qint64 limit, bool followLinks, struct stat* status = nullptr,
                                       std::optional<FileIdentity>* identity = nullptr)
{
    if (path.isEmpty())
        return readFailure(ReadError::Kind::missing, ENOENT);
    // O_NOFOLLOW covers only the last part of the path; links among the folders before it are
    // still followed. O_NOCTTY keeps a terminal at the path from becoming the controlling one
    // before the type check refuses it.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int error = errno;
        // A name too long for the file system names no file either.
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG)
            return readFailure(ReadError::Kind::missing, error);
        if (error == ELOOP)
            return readFailure(ReadError::Kind::notRegular, error);
        return readFailure(ReadError::Kind::unreadable, error);
    }
    struct stat st {};
    Expected<QByteArray, ReadError> bytes = readOpen(fd, limit, st);
    // Must come before the close, while the descriptor still names the file that was read.
    if (identity && bytes)
        *identity = FileIdentities::at(fd, {});
    ::close(fd);
    // Filled after a failed read too, so callers look at it only once they have the bytes.
    if (status)
        *status = st;
    return bytes;
}

} // namespace

QString ReadError::description() const
{
    switch (kind) {
    case Kind::missing:
        return QStringLiteral("No such file");
    case Kind::notRegular:
        return code == ELOOP ? QStringLiteral("A symbolic link stands where the file belongs")
                             : QStringLiteral("Not a regular file");
    case Kind::tooLarge:
        return QStringLiteral("The file is larger than this program reads");
    case Kind::unreadable:
        break;
    }
    return code ? QString::fromLocal8Bit(std::strerror(code)) : QStringLiteral("The file could not be read");
}

Expected<QByteArray, ReadError> read(const QString& path, qint64 limit)
{
    return readAt(path, limit, false);
}

Expected<Stamped, ReadError> readStamped(const QString& path, qint64 limit)
{
    struct stat st {};
    Expected<QByteArray, ReadError> bytes = readAt(path, limit, false, &st);
    if (!bytes)
        return unexpected(bytes.error());
    // 12 s and 345678901 ns give 12345 ms; the rest of the nanoseconds is dropped.
    const qint64 milliseconds = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return Stamped{std::move(*bytes), QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC)};
}

Expected<Identified, ReadError> readIdentified(const QString& path, qint64 limit)
{
    std::optional<FileIdentity> identity;
    Expected<QByteArray, ReadError> bytes = readAt(path, limit, false, nullptr, &identity);
    if (!bytes)
        return unexpected(bytes.error());
    // Bytes without an identity would leave the caller nothing to compare later, so the read
    // counts as failed, with no error number.
    if (!identity)
        return readFailure(ReadError::Kind::unreadable);
    return Identified{std::move(*bytes), *identity};
}

Expected<QByteArray, ReadError> readFollowingLinks(const QString& path, qint64 limit)
{
    return readAt(path, limit, true);
}

Expected<std::optional<QByteArray>, ReadError> readIfPresent(const QString& path, qint64 limit)
{
    Expected<QByteArray, ReadError> bytes = read(path, limit);
    // An empty file answers an optional holding zero bytes; a missing one answers an empty
    // optional.
    if (bytes)
        return std::optional<QByteArray>(std::move(*bytes));
    if (bytes.error().kind == ReadError::Kind::missing)
        return std::optional<QByteArray>();
    return unexpected(bytes.error());
}

} // namespace RegularFile

#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Puts a new item where one was removed, with the removed item's inode
// number: what a file system does by itself when it hands freed numbers out
// again, and what an identity check must tell apart from the item it read.
namespace InodeReuse {

enum class Newcomer { file, pipe, folder };

inline bool make(const QByteArray& path, Newcomer kind)
{
    if (kind == Newcomer::pipe)
        return ::mkfifo(path.constData(), 0644) == 0;
    if (kind == Newcomer::folder)
        return ::mkdir(path.constData(), 0755) == 0;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "newcomer", 8) == 8;
    ::close(fd);
    return written;
}

// Waits until the clock that stamps new items has passed the birth of the
// item at `path`, so that a newcomer is born later than it (a file made in
// the same tick has the same birth time). True at once where the file system
// keeps no birth time.
inline bool waitPastBirth(const QByteArray& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0)
        return false;
    if (!(st.stx_mask & STATX_BTIME))
        return true;
    return TestEnvironment::pollUntil([&] {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return now.tv_sec > st.stx_btime.tv_sec
               || (now.tv_sec == st.stx_btime.tv_sec && now.tv_nsec > long(st.stx_btime.tv_nsec));
    });
}

// Removes the item at `path` (a file, or an empty folder) and makes a
// newcomer there, again and again (a bounded number of tries) until it is
// given the removed item's inode number. A newcomer stands at the path either
// way; true when the number was reused.
inline bool replace(const QByteArray& path, Newcomer kind, int tries = 256)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    const ino_t freed = st.st_ino;
    for (int i = 0; i < tries; ++i) {
        if (::remove(path.constData()) != 0 || !make(path, kind))
            return false;
        if (::lstat(path.constData(), &st) == 0 && st.st_ino == freed)
            return true;
    }
    return false;
}

// The same for a file of the given bytes and of the removed file's
// modification time: a newcomer that only its birth time tells apart.
inline bool replaceWithFile(const QByteArray& path, const QByteArray& content, int tries = 256)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    const ino_t freed = st.st_ino;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    bool reused = false;
    for (int i = 0; i < tries && !reused; ++i) {
        if (::remove(path.constData()) != 0)
            return false;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        if (!written)
            return false;
        reused = ::lstat(path.constData(), &st) == 0 && st.st_ino == freed;
    }
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
    return reused;
}

inline std::uint64_t inodeOf(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? std::uint64_t(st.st_ino) : 0;
}

} // namespace InodeReuse

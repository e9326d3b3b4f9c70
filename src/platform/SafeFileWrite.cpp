/*
 * Replaces a file's whole content by writing a draft beside it and renaming the draft over the
 * target. replace() first checks the paths as text, then walks from `within` to the target's
 * folder one descriptor at a time. Draft, checks and rename all name files relative to that last
 * descriptor, so they stay in one folder even if the path is relinked meanwhile. Once the draft
 * exists, a failing step removes it before reporting.
 */
#include "platform/SafeFileWrite.h"

#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFileWrite {

namespace {

// O_PATH gives a descriptor that serves as a starting point for the *at() calls and needs no read
// permission on the folder.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Unexpected<Failure> fail(Failure::Stage stage, const QString& path, int code)
{
    return unexpected(Failure{stage, path, code});
}


// Opens (creating it when missing) the folder `name` inside `parentFd`
// without following a link.
int openFolder(int parentFd, const QByteArray& name)
{
    // EEXIST may also mean a file or a link stands there; the open below refuses both. Mode 0700
    // applies only to folders made here.
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::openat(parentFd, name.constData(), kFolderFlags);
    // With O_DIRECTORY set, a link fails as ENOTDIR; the second look turns that into ELOOP, so the
    // report tells a link from a plain file.
    if (fd < 0) {
        struct stat st {};
        if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            errno = ELOOP;
    }
    return fd;
}

} // namespace

QString Failure::detail() const
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

Expected<Done, Failure> replace(const QString& within, const QString& path, const QByteArray& bytes, unsigned mode)
{
    const QString base = QDir::cleanPath(within);
    const QString target = QDir::cleanPath(path);
    // The closing slash keeps siblings out: within "/a/b", "/a/bc/f" is refused, and "/a/b/../c"
    // has already been cleaned to "/a/c". The root keeps its single slash, as no cleaned path
    // starts with "//".
    const QString prefix = base == QLatin1String("/") ? base : base + QLatin1Char('/');
    if (!base.startsWith(QLatin1Char('/')) || !target.startsWith(prefix) || target.size() == prefix.size()
        || target.contains(QChar(0)))
        return fail(Failure::Stage::write, path, EINVAL);

    // `within` is the caller's trusted folder, wherever links put it.
    FileDescriptor folder(::open(QFile::encodeName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() && errno == ENOENT && QDir().mkpath(base))
        folder = FileDescriptor(::open(QFile::encodeName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return fail(Failure::Stage::createFolder, base, errno);

    const QStringList parts = target.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = base;
    // Stops before the last part, which is the file's name: for "x/y/f", x and y are opened and f
    // is left.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        walked = prefix + parts.mid(0, i + 1).join(QLatin1Char('/'));
        FileDescriptor next(openFolder(folder.get(), QFile::encodeName(parts[i])));
        if (!next.valid())
            return fail(Failure::Stage::createFolder, walked, errno);
        folder = std::move(next);
    }

    const QByteArray name = QFile::encodeName(parts.last());
    // The caller's mode counts only for a new file; an existing one keeps its own permission bits.
    unsigned finalMode = mode & 0777;
    struct stat existing {};
    if (::fstatat(folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(existing.st_mode))
            return fail(Failure::Stage::write, target, S_ISLNK(existing.st_mode) ? ELOOP : EEXIST);
        finalMode = existing.st_mode & 0777;
    } else if (errno != ENOENT) {
        return fail(Failure::Stage::write, target, errno);
    }

    // The new content goes to a fresh file of our own beside the target: it
    // cannot be a link or someone else's file, and a crash leaves the old
    // file whole.
    QByteArray draft;
    FileDescriptor out;
    for (int attempt = 0; attempt < 16 && !out.valid(); ++attempt) {
        // At most 1 + 200 + 1 + 13 + 4 = 219 bytes, within the usual 255-byte limit on names. Only
        // a name already taken leads to another try.
        draft = "." + name.left(200) + "." + QByteArray::number(QRandomGenerator::global()->generate64(), 36)
            + ".tmp";
        out = FileDescriptor(::openat(folder.get(), draft.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600));
        if (!out.valid() && errno != EEXIST)
            break;
    }
    if (!out.valid())
        return fail(Failure::Stage::write, target, errno);
    // The code is passed in because unlinkat() may overwrite errno.
    const auto dropDraft = [&](int code) {
        ::unlinkat(folder.get(), draft.constData(), 0);
        return fail(Failure::Stage::write, target, code);
    };
    // fchmod() sets the exact mode, which the umask could have narrowed at creation. The sync
    // comes before the rename, or a crash could leave the target's name on content not yet on
    // disk.
    if (!writeAllTo(out.get(), bytes) || ::fchmod(out.get(), finalMode) != 0 || ::fsync(out.get()) != 0)
        return dropDraft(errno);
    out = FileDescriptor();
    // A rename never follows a link at the target: what stands there is
    // replaced itself, and a folder swapped in refuses.
    if (::renameat(folder.get(), draft.constData(), folder.get(), name.constData()) != 0)
        return dropDraft(errno);
    return Done{};
}

Expected<Done, Failure> replaceInOwnFolder(const QString& path, const QByteArray& bytes, unsigned mode)
{
    // "/a/b/c.txt" is written within "/a", so b is created when missing and refused when it is a
    // link.
    const QString folder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    return replace(QFileInfo(folder).absolutePath(), path, bytes, mode);
}

} // namespace SafeFileWrite

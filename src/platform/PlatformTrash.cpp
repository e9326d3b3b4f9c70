#include "platform/PlatformTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformTrash {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Creates every missing folder of `path` with mode 0700; false on failure.
bool makePrivatePath(const QString& path, int* error)
{
    const QString clean = QDir::cleanPath(path);
    QString prefix;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        const QByteArray p = native(prefix);
        if (::mkdir(p.constData(), 0700) == 0)
            continue;
        if (errno != EEXIST) {
            *error = errno;
            return false;
        }
        struct stat st {};
        if (::stat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *error = ENOTDIR;
            return false;
        }
    }
    return true;
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

// The Trash folders a landing may lie in: the home Trash's files/, and the
// per-user Trash at the top of the item's own volume (both forms).
QStringList acceptedFolders(const QString& itemPath)
{
    QStringList folders{QDir::cleanPath(trashFolder())};
    const QString home = QFileInfo(folders.first()).canonicalFilePath();
    if (!home.isEmpty())
        folders << home;
    const QStorageInfo volume(QFileInfo(itemPath).absolutePath());
    if (volume.isValid()) {
        const QString top = QDir::cleanPath(volume.rootPath());
        const QString uid = QString::number(::getuid());
        const QString base = top == QLatin1String("/") ? QString() : top;
        folders << base + QStringLiteral("/.Trash/") + uid + QStringLiteral("/files")
                << base + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files");
    }
    return folders;
}

bool landedInTrash(const QString& landing, const QStringList& folders)
{
    if (!QDir::isAbsolutePath(landing) || QDir::cleanPath(landing) != landing)
        return false;
    const QString parent = QFileInfo(landing).absolutePath();
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    return folders.contains(parent) || (!canonicalParent.isEmpty() && folders.contains(canonicalParent));
}

bool hasDotComponent(const QString& path)
{
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return true;
    return false;
}

// Puts a wrongly landed item back at its old path (never over another item)
// and removes the info record the system may have written for it.
void putBack(const QString& landing, const QString& original)
{
    const QByteArray from = native(landing);
    const QByteArray to = native(original);
    ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    const QFileInfo landed(landing);
    const QString info = QFileInfo(landed.absolutePath()).absolutePath() + QStringLiteral("/info/")
        + landed.fileName() + QStringLiteral(".trashinfo");
    if (QFileInfo(landed.absolutePath()).fileName() == QLatin1String("files"))
        QFile::remove(info);
}

// Qt 6.4 writes the original path into the info record as raw text, so a
// name holding a newline breaks the record and one holding "%" is restored
// to the wrong place. The record is rewritten with the path URL-escaped, as
// the freedesktop format asks.
void rewriteInfoRecord(const QString& landing, const QString& original, const QString& volumeTop)
{
    const QFileInfo landed(landing);
    const QString info = QFileInfo(landed.absolutePath()).absolutePath() + QStringLiteral("/info/")
        + landed.fileName() + QStringLiteral(".trashinfo");
    QFile current(info);
    if (!current.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = current.readAll();
    current.close();
    QByteArray deletionDate;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("DeletionDate="))
            deletionDate = line;
    // Items in a volume's own Trash are recorded relative to the volume's top.
    QString recorded = original;
    const bool homeTrash = QFileInfo(landed.absolutePath()).canonicalFilePath()
        == QFileInfo(trashFolder()).canonicalFilePath();
    if (!homeTrash && volumeTop != QLatin1String("/") && original.startsWith(volumeTop + QLatin1Char('/')))
        recorded = original.mid(volumeTop.size() + 1);
    QSaveFile out(info);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write("[Trash Info]\nPath=" + QUrl::toPercentEncoding(recorded, "/") + '\n');
    if (!deletionDate.isEmpty())
        out.write(deletionDate + '\n');
    out.commit();
}

} // namespace

QString trashRoot()
{
#ifdef Q_OS_MACOS
    return QDir::homePath() + QStringLiteral("/.Trash");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
#endif
}

QString trashFolder()
{
#ifdef Q_OS_MACOS
    return trashRoot();
#else
    return trashRoot() + QStringLiteral("/files");
#endif
}

QString MoveError::description() const
{
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case Kind::Missing:
        return QStringLiteral("“%1” couldn’t be moved to the Trash because it no longer exists.").arg(name);
    case Kind::CannotPrepare:
        return QStringLiteral("The Trash folder couldn’t be created.");
    case Kind::UnclearPath:
    case Kind::StrayLanding:
    case Kind::ChangedDuringMove:
        return QStringLiteral("“%1” couldn’t be moved to the Trash safely, so it was left in place.").arg(name);
    case Kind::SystemRefused:
        break;
    }
    if (code != 0)
        return QStringLiteral("“%1” couldn’t be moved to the Trash (%2).")
            .arg(name, QString::fromLocal8Bit(std::strerror(code)));
    return QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(name);
}

QString MoveError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::CannotPrepare:
        return QStringLiteral("Check that your home folder can be written to.");
    case Kind::ChangedDuringMove:
        return QStringLiteral("The item changed while it was being moved. Scan again and retry.");
    default:
        return {};
    }
}

Expected<QString, MoveError> moveToTrash(const QString& path, const Mover& mover)
{
    // A relative path names whatever the process's current folder holds, and
    // the kernel reads "a/link/.." through the link while every check reads
    // it as "a": only the plain form is moved.
    if (!path.startsWith(QLatin1Char('/')) || hasDotComponent(path))
        return unexpected(MoveError{MoveError::Kind::UnclearPath, path, 0});
    const std::optional<Identity> before = identityOf(path);
    if (!before)
        return unexpected(MoveError{MoveError::Kind::Missing, path, errno});

#ifndef Q_OS_MACOS
    // Without its folders, the system's call would "trash" the item into
    // ./files under the current folder and still report success.
    int prepareError = 0;
    if (!makePrivatePath(trashRoot() + QStringLiteral("/files"), &prepareError)
        || !makePrivatePath(trashRoot() + QStringLiteral("/info"), &prepareError))
        return unexpected(MoveError{MoveError::Kind::CannotPrepare, path, prepareError});
#endif

    const QStringList folders = acceptedFolders(path);
    const QString original = [&] {
        QString absolute = QFileInfo(path).absoluteFilePath();
        while (absolute.size() > 1 && absolute.endsWith(QLatin1Char('/')))
            absolute.chop(1);
        return absolute;
    }();
    const QStorageInfo volume(QFileInfo(original).absolutePath());
    const QString volumeTop = volume.isValid() ? QDir::cleanPath(volume.rootPath()) : QStringLiteral("/");
    QString landing;
    errno = 0;
    const bool moved = mover ? mover(path, &landing) : QFile::moveToTrash(path, &landing);
    const int moveErrno = errno;
    if (!moved) {
        if (!identityOf(path))
            return unexpected(MoveError{MoveError::Kind::Missing, path, ENOENT});
        return unexpected(MoveError{MoveError::Kind::SystemRefused, path, moveErrno});
    }
    if (!landedInTrash(landing, folders)) {
        putBack(landing, path);
        return unexpected(MoveError{MoveError::Kind::StrayLanding, path, 0});
    }
    if (identityOf(landing) != before) {
        putBack(landing, path);
        return unexpected(MoveError{MoveError::Kind::ChangedDuringMove, path, 0});
    }
    rewriteInfoRecord(landing, original, volumeTop);
    return landing;
}

} // namespace PlatformTrash

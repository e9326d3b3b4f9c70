#include "system/trash/FixtureTrash.h"

#include "junk/rules/SystemJunkClassifier.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/PlatformTrash.h"
#include "system/protection/SpaceMapProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace FixtureTrash {

namespace {

int openFolder(int at, const QByteArray& name, bool followLinks)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::openat(at, name.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

MoveError fileSystemError(const QString& path, int code)
{
    return MoveError{MoveError::Kind::fileSystem, path, code};
}

} // namespace

MoveError MoveError::refused(FixtureDeletionError error, const QString& path)
{
    return MoveError{error == FixtureDeletionError::outsideFixture ? Kind::outsideFixture : Kind::protectedItem, path,
                     0};
}

QString MoveError::description() const
{
    switch (kind) {
    case Kind::outsideFixture:
        return QStringLiteral("This item is outside the test home folder, so it stays in place.");
    case Kind::protectedItem:
        return QStringLiteral("This item is protected, so it stays in place.");
    case Kind::mountPoint:
        return PlatformTrash::MoveError{PlatformTrash::MoveError::Kind::MountPoint, path, code}.description();
    case Kind::fileSystem:
        break;
    }
    const QString name = SpaceMapProtection::lexical(path).section(QLatin1Char('/'), -1);
    return QStringLiteral("“%1” couldn’t be moved to the Trash (%2).")
        .arg(name, QString::fromLocal8Bit(std::strerror(code)));
}

QString MoveError::recoverySuggestion() const
{
    return {};
}

Expected<QString, MoveError> move(const QString& path, const QString& fixture)
{
    const QString fixturePath = QDir::cleanPath(QDir(fixture).absolutePath());
    if (const std::optional<FixtureDeletionError> refusal =
            SystemJunkDeletionGuard::refusal(path, fixturePath, fixturePath))
        return unexpected(MoveError::refused(*refusal, path));
    return moveChecked(path, SystemJunkClassifier::normalize(path, fixturePath), fixturePath);
}

Expected<QString, MoveError> moveChecked(const QString& path, const QString& normalized, const QString& fixturePath)
{
    if (!normalized.startsWith(fixturePath + QLatin1Char('/')))
        return unexpected(fileSystemError(path, EINVAL)); // only what lies inside the fixture moves

    if (!QDir().mkpath(fixturePath + QStringLiteral("/.Trash")))
        return unexpected(fileSystemError(path, errno ? errno : EIO));

    // The fixture folder itself may lie below a link (/tmp on a Mac); below
    // it, every folder is opened without following links.
    FileDescriptor folder(openFolder(AT_FDCWD, QFile::encodeName(fixturePath), true));
    if (folder.get() < 0)
        return unexpected(fileSystemError(path, errno));
    FileDescriptor trash(openFolder(folder.get(), QByteArrayLiteral(".Trash"), false));
    if (trash.get() < 0)
        return unexpected(fileSystemError(path, errno));

    const QStringList parts = normalized.mid(fixturePath.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = openFolder(folder.get(), QFile::encodeName(parts[i]), false);
        if (next < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                return unexpected(MoveError::refused(FixtureDeletionError::protectedItem, path));
            return unexpected(fileSystemError(path, errno));
        }
        folder.reset(next);
    }

    // The real route's mount rule, judged where the item really is.
    const QByteArray itemName = QFile::encodeName(parts.last());
    const std::optional<FileIdentity> holder = FileIdentities::at(folder.get(), {});
    const std::optional<FileIdentity> item = FileIdentities::at(folder.get(), itemName);
    if (!holder || !item)
        return unexpected(fileSystemError(path, errno));
    const QString realFixture = QFileInfo(fixturePath).canonicalFilePath();
    const QString realPath = (realFixture.isEmpty() ? fixturePath : realFixture) + normalized.mid(fixturePath.size());
    if (PlatformTrash::mountRefusal(*holder, *item, realPath))
        return unexpected(MoveError{MoveError::Kind::mountPoint, path, EBUSY});

    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-')
        + parts.last();
    if (::renameat2(folder.get(), itemName.constData(), trash.get(),
                    QFile::encodeName(name).constData(), RENAME_NOREPLACE)
        != 0)
        return unexpected(fileSystemError(path, errno));
    return QString(fixturePath + QStringLiteral("/.Trash/") + name);
}

} // namespace FixtureTrash

/*
 * Moves items of a fixture folder into its own ".Trash" and puts them back. move() works on text
 * paths and moveNative() on raw bytes; each checks the path, cuts it into the names below the
 * fixture and ends in moveParts(), which does the rename. That walk holds open folder descriptors,
 * and the rename is made relative to them, so the item's path is not looked up again from the top.
 * Putting back is handed to PlatformTrash, with the fixture folder as the base.
 */
#include "system/trash/FixtureTrash.h"

#include "junk/rules/SystemJunkClassifier.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/FileNameText.h"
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

// Opens `name` relative to the folder `at`. The result is negative on failure, with errno left for
// the caller to read at once.
int openFolder(int at, const QByteArray& name, bool followLinks)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    int fd;
    // A signal can interrupt the open with EINTR, which says nothing about the folder, so it is
    // tried again.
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
    // Every guard answer other than outsideFixture becomes protectedItem. The code is 0 because no
    // system call failed.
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
        // This kind and the next two borrow the real route's wording, so both routes describe the
        // same failure alike.
        return PlatformTrash::MoveError{PlatformTrash::MoveError::Kind::MountPoint, path, code}.description();
    case Kind::changed:
        return PlatformTrash::MoveError{PlatformTrash::MoveError::Kind::ChangedDuringMove, path, code}.description();
    case Kind::stuckInTrash:
        return PlatformTrash::MoveError{PlatformTrash::MoveError::Kind::StuckInTrash, path, code}.description();
    case Kind::fileSystem:
        break;
    }
    // The last part of the cleaned path is the name shown: "/home/a/b.txt" gives "b.txt".
    const QString name = SpaceMapProtection::lexical(path).section(QLatin1Char('/'), -1);
    return QStringLiteral("“%1” couldn’t be moved to the Trash (%2).")
        .arg(name, QString::fromLocal8Bit(std::strerror(code)));
}

QString MoveError::recoverySuggestion() const
{
    return {};
}

namespace {

// Makes the folder absolute and drops a trailing slash, so "/tmp/home/" becomes "/tmp/home". The
// prefix tests below add their own slash and rely on this form.
QString cleanFixture(const QString& fixture)
{
    return QDir::cleanPath(QDir(fixture).absolutePath());
}

// Moves the item named by `parts` below the fixture folder into its Trash.
Expected<QByteArray, MoveError> moveParts(const QString& path, const QList<QByteArray>& parts,
                                          const QString& fixturePath, const std::optional<FileIdentity>& expected,
                                          const PlatformTrash::MoveHooks& hooks)
{
    // An empty list would mean the fixture folder itself, and parts.last() below needs at least
    // one name.
    if (parts.isEmpty())
        return unexpected(fileSystemError(path, EINVAL)); // only what lies inside the fixture moves

    if (!QDir().mkpath(fixturePath + QStringLiteral("/.Trash")))
        return unexpected(fileSystemError(path, errno ? errno : EIO));

    // The fixture folder itself may lie below a link (/tmp on a Mac); below
    // it, every folder is opened without following links.
    FileDescriptor folder(openFolder(AT_FDCWD, QFile::encodeName(fixturePath), true));
    if (folder.get() < 0)
        return unexpected(fileSystemError(path, errno));
    // Opened without following links, so a ".Trash" that is a link fails here instead of sending
    // items elsewhere.
    FileDescriptor trash(openFolder(folder.get(), QByteArrayLiteral(".Trash"), false));
    if (trash.get() < 0)
        return unexpected(fileSystemError(path, errno));

    // Stops one short of the end: for a, b, c it opens a, then b, and leaves `folder` at b, the
    // holder of c. The item itself is not opened, so it may be a file or a link.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = openFolder(folder.get(), parts[i], false);
        if (next < 0) {
            // A link refused by O_NOFOLLOW shows up as ELOOP or, with O_DIRECTORY set as well,
            // ENOTDIR. A plain file in the middle of the path also gives ENOTDIR and gets the same
            // answer.
            if (errno == ELOOP || errno == ENOTDIR)
                return unexpected(MoveError::refused(FixtureDeletionError::protectedItem, path));
            return unexpected(fileSystemError(path, errno));
        }
        folder.reset(next);
    }

    // The real route's mount rule, judged where the item really is.
    const QByteArray& itemName = parts.last();
    // The empty name asks for the identity of the open folder itself, which the mount rule
    // compares with the item's.
    const std::optional<FileIdentity> holder = FileIdentities::at(folder.get(), {});
    const std::optional<FileIdentity> item = FileIdentities::at(folder.get(), itemName);
    if (!holder || !item)
        return unexpected(fileSystemError(path, errno));
    // Compared before anything is touched, so a replaced item stays where it is.
    if (expected && !item->sameItem(*expected))
        return unexpected(MoveError{MoveError::Kind::changed, path, 0});
    QByteArray below;
    for (const QByteArray& part : parts)
        below += '/' + part;
    // The mount rule needs the resolved place. If "/tmp/home" leads to "/data/home", the parts a
    // and b are judged as "/data/home/a/b". The plain fixture path serves when nothing can be
    // resolved.
    const QString realFixture = QFileInfo(fixturePath).canonicalFilePath();
    const QString realPath =
        FileNameText::shown(QByteArray(QFile::encodeName(realFixture.isEmpty() ? fixturePath : realFixture) + below));
    if (PlatformTrash::mountRefusal(*holder, *item, realPath))
        return unexpected(MoveError{MoveError::Kind::mountPoint, path, EBUSY});

    // The UUID and hyphen put 37 bytes before the item's own name, so two items both called
    // "a.txt" can lie in the Trash together. The item's bytes are kept as they are, even when they
    // are not UTF-8.
    const QByteArray name =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() + '-' + itemName;
    if (hooks.beforeMove)
        hooks.beforeMove();
    // A non-zero answer from the fault hook stands in for errno, and the rename is then skipped.
    int moved = hooks.fault ? hooks.fault(PlatformTrash::MoveStep::moveItem) : 0;
    // RENAME_NOREPLACE makes the rename fail with EEXIST if the new name is already taken, so
    // nothing in the Trash is overwritten.
    if (moved == 0
        && ::renameat2(folder.get(), itemName.constData(), trash.get(), name.constData(), RENAME_NOREPLACE) != 0)
        moved = errno;
    if (moved != 0)
        return unexpected(fileSystemError(path, moved));
    // The rename takes whatever stands at the name by then: what landed must
    // be the item looked at, as on the real route; another goes back.
    if (const std::optional<PlatformTrash::MoveError> stranger =
            PlatformTrash::checkLanded(trash.get(), name, folder.get(), itemName, *item, path, hooks)) {
        // Any kind other than ChangedDuringMove is reported as stuckInTrash.
        const MoveError::Kind kind = stranger->kind == PlatformTrash::MoveError::Kind::ChangedDuringMove
            ? MoveError::Kind::changed
            : MoveError::Kind::stuckInTrash;
        return unexpected(MoveError{kind, path, stranger->code});
    }
    return QByteArray(QFile::encodeName(fixturePath) + "/.Trash/" + name);
}

} // namespace

Expected<QString, MoveError> move(const QString& path, const QString& fixture,
                                  const std::optional<FileIdentity>& expected, const PlatformTrash::MoveHooks& hooks)
{
    // Cleaned once here, because the guard, normalize() and the prefix test in moveChecked() must
    // all see the same spelling.
    const QString fixturePath = cleanFixture(fixture);
    if (const std::optional<FixtureDeletionError> refusal =
            SystemJunkDeletionGuard::refusal(path, fixturePath, fixturePath))
        return unexpected(MoveError::refused(*refusal, path));
    return moveChecked(path, SystemJunkClassifier::normalize(path, fixturePath), fixturePath, expected, hooks);
}

Expected<QByteArray, MoveError> moveNative(const QByteArray& path, const QString& fixture,
                                           const std::optional<FileIdentity>& expected, TrashRoute route,
                                           const PlatformTrash::MoveHooks& hooks)
{
    const QString fixturePath = cleanFixture(fixture);
    const QString shown = FileNameText::shown(path);
    // The guard reads text, so it judges the shown form; the checks after it work on the bytes and
    // apply to both routes.
    if (route == TrashRoute::cleaning) {
        if (const std::optional<FixtureDeletionError> refusal =
                SystemJunkDeletionGuard::refusal(shown, fixturePath, fixturePath))
            return unexpected(MoveError::refused(*refusal, shown));
    }
    // The bytes themselves must name a place below the fixture folder, with
    // no "." or ".." that the walk would have to read through.
    const QByteArray base = QFile::encodeName(fixturePath) + '/';
    if (!path.startsWith(base))
        return unexpected(MoveError::refused(FixtureDeletionError::outsideFixture, shown));
    // System calls end a name at the first zero byte, so such a path would name a different item
    // from the one given.
    if (path.contains('\0'))
        return unexpected(fileSystemError(shown, EINVAL));
    const QList<QByteArray> parts = path.mid(base.size()).split('/');
    QList<QByteArray> kept;
    for (const QByteArray& part : parts) {
        if (part == "." || part == "..")
            return unexpected(fileSystemError(shown, EINVAL));
        // Doubled and trailing slashes leave empty parts, so "a//b/" yields a and b. A path that
        // is just the base yields nothing, which moveParts() refuses with EINVAL.
        if (!part.isEmpty())
            kept << part;
    }
    // The fixture's Trash and what lies in it stay on every route.
    if (!kept.isEmpty() && kept.first() == ".Trash")
        return unexpected(MoveError::refused(FixtureDeletionError::protectedItem, shown));
    return moveParts(shown, kept, fixturePath, expected, hooks);
}

// Runs no deletion guard of its own: a caller must have done that already, as move() does.
// `fixturePath` must be in the form cleanFixture() gives.
Expected<QString, MoveError> moveChecked(const QString& path, const QString& normalized, const QString& fixturePath,
                                         const std::optional<FileIdentity>& expected,
                                         const PlatformTrash::MoveHooks& hooks)
{
    if (!normalized.startsWith(fixturePath + QLatin1Char('/')))
        return unexpected(fileSystemError(path, EINVAL)); // only what lies inside the fixture moves
    QList<QByteArray> parts;
    for (const QString& part : normalized.mid(fixturePath.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QFile::encodeName(part);
    // The names are walked from the normalized path, while errors carry `path` as the caller wrote
    // it.
    auto moved = moveParts(path, parts, fixturePath, expected, hooks);
    if (!moved)
        return unexpected(moved.error());
    return FileNameText::shown(*moved);
}

Expected<Done, PlatformTrash::PutBackError> putBack(const QByteArray& trashed, const QByteArray& original,
                                                    const QString& fixture,
                                                    const std::optional<FileIdentity>& expected)
{
    const QByteArray base = QFile::encodeName(cleanFixture(fixture));
    // Only the fixture's own Trash gives items back.
    if (!trashed.startsWith(QByteArray(base + "/.Trash/")))
        return unexpected(PlatformTrash::PutBackError{PlatformTrash::PutBackError::Kind::UnclearPath,
                                                      FileNameText::shown(original), EINVAL});
    // The base goes along so that the folders of both paths are opened from the fixture folder
    // down.
    return PlatformTrash::putBack(trashed, original, expected, {}, base);
}

} // namespace FixtureTrash

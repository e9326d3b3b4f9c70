/*
 * Carries out the move to the Trash and the way back through TrashService, and turns its errors
 * into those of SpaceMapTrashError. The text forms encode their paths and call the byte forms,
 * which do the work. Where the caller gives an identity, it is first compared with what stands at
 * the path, and the one that passes goes on to the service with the request. Without one, nothing
 * is compared here and the service is given none.
 */
#include "diskmap/services/SpaceMapTrash.h"

#include "platform/FileNameText.h"
#include "platform/PlatformTrash.h"
#include "system/trash/TrashService.h"

#include <QFile>

QString SpaceMapTrashError::description() const
{
    // With no default label, a compiler can warn when a new kind is added without a sentence.
    switch (kind) {
    case Kind::noDestination:
        return QStringLiteral("The Trash did not report where the item went.");
    case Kind::missingParent:
        return QStringLiteral("The original folder is gone.");
    case Kind::changedSinceScan:
        return QStringLiteral("This item changed since the scan.");
    case Kind::differentItem:
        return QStringLiteral("The Trash no longer has the item that was moved.");
    case Kind::missingIdentity:
        return QStringLiteral("Rescan before moving.");
    case Kind::failed:
        break;
    }
    return systemDescription;
}

namespace SpaceMapTrash {

namespace {

// Here `changed` always becomes changedSinceScan, which suits only the way into the Trash;
// restoreNative() takes that kind out before it calls this. A kind with no case of its own keeps
// the service's sentence.
SpaceMapTrashError fromRoute(const TrashMoveError& error)
{
    switch (error.kind) {
    case TrashMoveError::Kind::changed:
        return {SpaceMapTrashError::Kind::changedSinceScan, {}};
    case TrashMoveError::Kind::originalFolderGone:
        return {SpaceMapTrashError::Kind::missingParent, {}};
    default:
        return {SpaceMapTrashError::Kind::failed, error.description()};
    }
}

// The item at `path` as a rename of it will reach it, when it is still the
// entry `checked` names: where that walk cannot reach it (a fixture home
// below a link) the rename walks its own way, and what `checked` knows of
// the item is what it must still find. None when another entry stands there.
std::optional<FileIdentity> expectedAt(const QByteArray& path, const SpaceMapIdentity& checked)
{
    const FileIdentity asChecked = checked.fileIdentity();
    std::optional<FileIdentity> expected = PlatformTrash::identifyNative(path);
    // An item that cannot be identified here is not yet a failure: the checked identity stands in
    // and is passed on as what the move must find.
    if (!expected)
        expected = asChecked;
    if (!expected->sameItem(asChecked))
        return std::nullopt;
    return expected;
}

} // namespace

Expected<QString, SpaceMapTrashError> move(const QString& path, const std::optional<SpaceMapIdentity>& checked,
                                           TrashRoute route)
{
    auto landed = moveNative(QFile::encodeName(path), checked, route);
    if (!landed)
        return unexpected(landed.error());
    return FileNameText::shown(*landed);
}

Expected<QByteArray, SpaceMapTrashError> moveNative(const QByteArray& path,
                                                    const std::optional<SpaceMapIdentity>& checked, TrashRoute route)
{
    std::optional<FileIdentity> expected;
    if (checked) {
        expected = expectedAt(path, *checked);
        if (!expected)
            return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::changedSinceScan, {}});
    }
    auto landed = TrashService::moveNative(path, expected, route);
    if (!landed)
        return unexpected(fromRoute(landed.error()));
    // This error follows a move that succeeded, so a caller must not read it as the item still
    // being in its old place.
    if (landed->isEmpty())
        return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::noDestination, {}});
    return *landed;
}

Expected<Done, SpaceMapTrashError> restore(const QString& trashed, const QString& original,
                                           const std::optional<SpaceMapIdentity>& moved)
{
    return restoreNative(QFile::encodeName(trashed), QFile::encodeName(original), moved);
}

Expected<Done, SpaceMapTrashError> restoreNative(const QByteArray& trashed, const QByteArray& original,
                                                 const std::optional<SpaceMapIdentity>& moved)
{
    std::optional<FileIdentity> expected;
    if (moved) {
        expected = expectedAt(trashed, *moved);
        if (!expected)
            return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::differentItem, {}});
    }
    auto back = TrashService::putBack(trashed, original, expected);
    if (!back) {
        // On the way back, `changed` speaks of the item in the Trash. Through fromRoute() the user
        // would be told of a change since the scan instead.
        if (back.error().kind == TrashMoveError::Kind::changed)
            return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::differentItem, {}});
        return unexpected(fromRoute(back.error()));
    }
    return Done{};
}

} // namespace SpaceMapTrash

#pragma once

#include "diskmap/services/SpaceMapIdentity.h"
#include "platform/Expected.h"
#include "system/trash/FixtureTrash.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Why a checked move to the Trash, or a put-back, failed. The first five
// kinds carry fixed sentences; `failed` passes on the failing layer's own
// sentence (the Trash route's, the file system's).
struct SpaceMapTrashError {
    enum class Kind {
        noDestination,    // the Trash took the item but did not say where it went
        missingParent,    // the folder that held the item is no longer a folder on disk
        changedSinceScan, // the item at the path is not the one the scan recorded
        differentItem,    // the item in the Trash is missing or not the one that was moved
        missingIdentity,  // no identity was recorded for the item
        failed,           // the move or put-back itself failed: `systemDescription` says why
    };
    Kind kind = Kind::failed;
    QString systemDescription;
    bool operator==(const SpaceMapTrashError&) const = default;

    QString description() const;
};

// The removal features' move to the Trash and back. No state; any thread;
// every call blocks while the file system works, so callers run them off the
// GUI thread. Callers make their identity, protection and in-use checks
// first; these only carry the move out.
namespace SpaceMapTrash {

// Moves the item to the Trash (in fixture mode into the fixture's own Trash;
// under unit tests only a test's own items) and answers where it now lies.
// With `checked` (the identity its caller has just compared), the item is
// moved only while it is still that entry: one swapped in meanwhile stays,
// and the move fails as changedSinceScan. `route` as for moveNative().
Expected<QString, SpaceMapTrashError> move(const QString& path,
                                           const std::optional<SpaceMapIdentity>& checked = std::nullopt,
                                           TrashRoute route = TrashRoute::cleaning);
// The same by the path's own bytes, answering the landing's bytes: a name
// that is not UTF-8 moves, and comes back, as the bytes it is. A feature
// whose own guard has just allowed a file the user picked passes the
// user-chosen route (TrashRoute).
Expected<QByteArray, SpaceMapTrashError> moveNative(const QByteArray& path,
                                                    const std::optional<SpaceMapIdentity>& checked = std::nullopt,
                                                    TrashRoute route = TrashRoute::cleaning);

// Moves a trashed item back to its original path. Nothing is ever replaced:
// a taken place fails with the file system's sentence and both items stay as
// they are; an original folder that is gone, no folder or a link now fails
// with missingParent. With `moved` (the identity the item had as it went,
// which the rename into the Trash keeps), it goes back only while the item
// in the Trash is still that one, as it is renamed: another found in its
// stead stays there, and the put-back fails as differentItem. The item's
// Trash record goes once it is back.
Expected<Done, SpaceMapTrashError> restore(const QString& trashed, const QString& original,
                                           const std::optional<SpaceMapIdentity>& moved);
Expected<Done, SpaceMapTrashError> restoreNative(const QByteArray& trashed, const QByteArray& original,
                                                 const std::optional<SpaceMapIdentity>& moved);

} // namespace SpaceMapTrash

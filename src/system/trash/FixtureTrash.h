#pragma once

#include "platform/Expected.h"
#include "platform/FileIdentity.h"
#include "platform/PlatformTrash.h"
#include "system/protection/SystemJunkDeletionGuard.h"

#include <QString>

#include <optional>

// What the Trash route refuses besides what no move may do (leave the
// fixture, read through a link, take a mount along). The cleaning features
// hand it items their rules picked: it applies the deletion guard, which
// keeps the user's personal folders. The removal features hand it files the
// user picked one by one and their own guard has just allowed, personal
// folders included: like the real Trash, it then keeps only the Trash itself.
enum class TrashRoute { cleaning, userChosen };

// The Trash of fixture mode: an item goes to ".Trash" inside the fixture
// folder, under a fresh name, instead of the user's Trash.
namespace FixtureTrash {

struct MoveError {
    // mountPoint: the item is a mounted file system's root, or a folder
    // holding one, which a move must never take along. changed: the item is
    // no longer the one its caller checked, or another one took its place as
    // it was renamed; it stays, or went back. stuckInTrash: as the latter,
    // and the way back failed: what the rename took stays in the Trash.
    enum class Kind { outsideFixture, protectedItem, fileSystem, mountPoint, changed, stuckInTrash };
    Kind kind = Kind::fileSystem;
    QString path;
    int code = 0; // errno of a file-system failure
    bool operator==(const MoveError&) const = default;

    static MoveError refused(FixtureDeletionError error, const QString& path);
    QString description() const;
    QString recoverySuggestion() const;
};

// Checks the path with the deletion guard (the fixture folder serving as the
// home), then moves it to "<fixture>/.Trash/<UUID>-<name>" and answers that
// path. The walk to the item never follows a link, so a folder swapped for a
// link after the check cannot redirect the move; mount points and folders
// holding one stay, as on the real route. With `expected` (what the caller
// checked), another item found at the path stays and the move fails as
// changed. What the rename took is looked at as the real route looks at it
// (PlatformTrash::checkLanded): another item that took the path between the
// look and the rename goes back under its own name and the move fails as
// changed. `hooks` as for PlatformTrash::moveToTrash.
Expected<QString, MoveError> move(const QString& path, const QString& fixture,
                                  const std::optional<FileIdentity>& expected = std::nullopt,
                                  const PlatformTrash::MoveHooks& hooks = {});
// The same by the path's own bytes (a name that is not UTF-8), answering the
// landing's bytes; on the user-chosen route without the deletion guard.
Expected<QByteArray, MoveError> moveNative(const QByteArray& path, const QString& fixture,
                                           const std::optional<FileIdentity>& expected = std::nullopt,
                                           TrashRoute route = TrashRoute::cleaning,
                                           const PlatformTrash::MoveHooks& hooks = {});

// The move itself, after the checks: `normalized` (below `fixturePath`) is
// reached from the fixture folder without following any link, so a folder
// swapped for a link since the check refuses the move.
Expected<QString, MoveError> moveChecked(const QString& path, const QString& normalized,
                                         const QString& fixturePath,
                                         const std::optional<FileIdentity>& expected = std::nullopt,
                                         const PlatformTrash::MoveHooks& hooks = {});

// Puts an item back out of the fixture's Trash to where it was, never
// replacing anything, and only while it is still `expected` (as for
// PlatformTrash::putBack); both paths must lie inside the fixture folder,
// whose folders are opened below it without following a link.
Expected<Done, PlatformTrash::PutBackError> putBack(const QByteArray& trashed, const QByteArray& original,
                                                    const QString& fixture,
                                                    const std::optional<FileIdentity>& expected);

} // namespace FixtureTrash

#pragma once

#include "platform/Expected.h"
#include "system/protection/SystemJunkDeletionGuard.h"

#include <QString>

// The Trash of fixture mode: an item goes to ".Trash" inside the fixture
// folder, under a fresh name, instead of the user's Trash.
namespace FixtureTrash {

struct MoveError {
    // mountPoint: the item is a mounted file system's root, or a folder
    // holding one, which a move must never take along.
    enum class Kind { outsideFixture, protectedItem, fileSystem, mountPoint };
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
// holding one stay, as on the real route.
Expected<QString, MoveError> move(const QString& path, const QString& fixture);

// The move itself, after the checks: `normalized` (below `fixturePath`) is
// reached from the fixture folder without following any link, so a folder
// swapped for a link since the check refuses the move.
Expected<QString, MoveError> moveChecked(const QString& path, const QString& normalized,
                                         const QString& fixturePath);

} // namespace FixtureTrash

#pragma once

#include "platform/Expected.h"
#include "platform/FileIdentity.h"
#include "platform/PlatformTrash.h"
#include "system/trash/FixtureTrash.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The result of moving a list of paths to the Trash.
struct TrashOutcome {
    QStringList moved;                     // requested paths that moved, in order
    QList<QPair<QString, QString>> failed; // (path, the failure's description), in order
    double bytes = 0;                      // the caller's sizes of the moved paths
    bool operator==(const TrashOutcome&) const = default;

    // The result line shown to the user.
    QString summary() const;
};

// Why one move to the Trash failed.
struct TrashMoveError {
    enum class Kind {
        refused,        // the test switchboard marks the path as failing
        testRefused,    // unit tests never touch the real Trash or real files
        outsideFixture, // fixture mode: outside the fixture folder
        protectedItem,  // fixture mode: refused by the deletion guard
        fileSystem,     // the move itself failed
        changed,        // the item is no longer the one the caller checked; it stays
        originalFolderGone, // a put-back: the folder that held the item is gone or no folder
    };
    Kind kind = Kind::fileSystem;
    QString path;
    QString systemDescription; // the failing layer's own text (fileSystem)
    bool operator==(const TrashMoveError&) const = default;

    QString description() const;
    QString recoverySuggestion() const;
};

// How the program's features move the user's files to the Trash and show
// files in the file manager. Every caller decides first, with its own checks
// and the protection rules, which paths may go; this only carries out the
// move. In fixture mode moves go to the fixture's own Trash.
namespace TrashService {

// Moves one path and answers where it landed. Any thread; blocks while the
// file system works. Sets the switchboard's moved-to-Trash flag on success.
Expected<QString, TrashMoveError> move(const QString& path);

// The same by the path's own bytes, answering the landing's bytes. With
// `expected` (what the caller just checked, as PlatformTrash::identify reads
// it), an item found in its place stays and the move fails as changed.
// In fixture mode `route` says which refusals its Trash adds (TrashRoute).
Expected<QByteArray, TrashMoveError> moveNative(const QByteArray& path,
                                                const std::optional<FileIdentity>& expected = std::nullopt,
                                                TrashRoute route = TrashRoute::cleaning);

// Moves an item that a move above put in the Trash back to its original
// path, never replacing anything (PlatformTrash::putBack; in fixture mode
// out of the fixture's Trash). With `expected` (the item as it was moved, as
// PlatformTrash::identify reads it), another item found in the Trash in its
// stead stays there and the put-back fails as changed. Under unit tests
// without a fixture home only a test's own items move. Any thread; blocks
// while the file system works.
Expected<Done, TrashMoveError> putBack(const QByteArray& trashed, const QByteArray& original,
                                       const std::optional<FileIdentity>& expected);

// Moves the paths one after another off the calling thread, in order.
// `progress` (optional) receives (i + 1) / n on `context`'s thread after each
// path; the future finishes on that thread after the last progress call. A
// path that no longer exists is left out of both lists. A path with an
// `expected` identity (what the caller listed) moves only while the item
// there is still that one; another found in its place stays and is listed
// as failed. `mayMove` (optional) is asked on the moving thread just before
// each path that still exists moves: one it turns down stays and is listed
// as failed. Never fails.
QFuture<TrashOutcome> trash(const QStringList& paths, const QHash<QString, double>& sizes,
                            const std::function<void(double)>& progress, QObject* context,
                            const QHash<QString, FileIdentity>& expected = {},
                            const std::function<bool(const QString& path)>& mayMove = {});

// Shows the paths in the file manager; returns at once. Empty paths are
// dropped; nothing happens under unit tests.
void reveal(const QStringList& paths);

} // namespace TrashService

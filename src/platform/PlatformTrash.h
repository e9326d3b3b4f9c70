#pragma once

#include "platform/Expected.h"
#include "platform/FileIdentity.h"

#include <QString>

#include <functional>
#include <optional>

// The user's Trash as this platform keeps it, and the one move into it.
// On Linux that is the freedesktop Trash: the item under files/, a
// .trashinfo record under info/, restorable by the desktop's file manager.
namespace PlatformTrash {

// The Trash's top folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
QString trashRoot();

// The folder that holds the trashed items themselves (what the user sees as
// the Trash): the top folder's files/ (~/.Trash on a Mac).
QString trashFolder();

struct MoveError {
    enum class Kind {
        Missing,           // nothing at the path
        UnclearPath,       // relative, "." / ".." components, or no name
        ThroughLink,       // a folder on the way is a symbolic link
        MountPoint,        // the item is the root of a mounted file system
        HoldsMountPoint,   // a file system is mounted somewhere inside the item
        NoSafeTrash,       // the item's volume has no Trash that may be used
        CannotPrepare,     // the Trash folders could not be created
        SystemRefused,     // the system's move failed
        ChangedDuringMove, // another item took the path during the move; it was put back
        StuckInTrash,      // as above, and putting it back failed: it stays in the Trash, restorable
    };
    Kind kind = Kind::SystemRefused;
    QString path;
    int code = 0; // errno where one is known
    bool operator==(const MoveError&) const = default;

    QString description() const;
    QString recoverySuggestion() const;
};

// The steps of a move (and of a put-back) that tests can make fail.
enum class MoveStep { moveItem, putBack, restore };

// Test hooks: `beforeMove` runs after every check, right before the item is
// renamed into the Trash or out of it (a test swaps the item there); `fault`
// answers an errno with which a step must fail, or 0.
struct MoveHooks {
    std::function<void()> beforeMove;
    std::function<int(MoveStep)> fault;
};

// Moves one item to the Trash of its file system and answers where it
// landed. Every folder of the path is opened from "/" without following a
// link, and the item is renamed relative to those folders, never copied: an
// item on another file system than the home goes to that volume's
// ".Trash-<uid>" when the volume is no system volume and no view of a
// folder (a bind mount), and the folder is ours, private and no link;
// otherwise the move is refused. Mount points,
// and folders with a mount point inside, are refused. When what landed is
// not the item that was checked, it is put back, and its record kept unless
// it is back.
// With `expected` (what a gate checked, from identify()), an item that is no
// longer that one is left in place and the move fails as changed.
Expected<QString, MoveError> moveToTrash(const QString& path, const MoveHooks& hooks = {},
                                         const std::optional<FileIdentity>& expected = std::nullopt);
// The same by the path's own bytes, answering the landing's bytes: a name
// that is not UTF-8 is moved, and can be put back, by what it is on disk.
Expected<QByteArray, MoveError> moveToTrashNative(const QByteArray& path, const MoveHooks& hooks = {},
                                                  const std::optional<FileIdentity>& expected = std::nullopt);

// The look every move into a Trash takes once its rename has run: what now
// lies at `landed` in the open Trash folder `trashFd` (read without following
// a link) must be `before`, the item looked at just before the rename, by
// FileIdentity::sameItem. Another one goes back to `name` in the open folder
// `folderFd`, under its own name and never replacing anything. Nothing when
// the item landed; ChangedDuringMove when another one went back; StuckInTrash
// (with the errno) when it could not, and it stays in the Trash.
// `hooks.fault(MoveStep::putBack)` fails the way back.
std::optional<MoveError> checkLanded(int trashFd, const QByteArray& landed, int folderFd, const QByteArray& name,
                                     const FileIdentity& before, const QString& path, const MoveHooks& hooks = {});

struct PutBackError {
    enum class Kind {
        UnclearPath,   // relative, "." / ".." components, no name, or outside the given base
        MissingParent, // the folder that held the item is gone, no folder, or a link now
        Missing,       // nothing at the trashed path, or a link on the way to it, or what came out went at once
        Taken,         // something (a file, a folder, a link) is at the original path
        NotTheItem,    // the item in the Trash is no longer the one moved; it stays there
        StuckOutside,  // as above, found once renamed, and it could not go back into the Trash
        SystemRefused, // the system's rename failed otherwise
    };
    Kind kind = Kind::SystemRefused;
    QString path; // the original path, as shown
    int code = 0; // errno where one is known
    bool operator==(const PutBackError&) const = default;

    QString description() const;
};

// Moves a trashed item back to where it was, never replacing anything: the
// folders of both paths are opened from `base` (which may lie below a link)
// without following a link, as a move opens them, and the item is renamed
// only where the name is free. Where the file system cannot promise that, a
// file goes back as a new link that is then removed from the Trash; a folder
// then stays. The item's Trash record is removed once it is back. The home
// Trash's files/ is opened as the move opens it (the folders above the Trash
// may be links). Paths are bytes; both must lie below `base`.
// With `expected` (the item as it was moved: identifyNative() of it, or its
// device and inode), an item found in the Trash in its stead stays there and
// the put-back fails as NotTheItem. Either way, what the rename brought out
// must be the item looked at just before it (`hooks.beforeMove` runs between
// the two): another one goes back into the Trash under its own name.
Expected<Done, PutBackError> putBack(const QByteArray& trashed, const QByteArray& original,
                                     const std::optional<FileIdentity>& expected, const MoveHooks& hooks = {},
                                     const QByteArray& base = "/");

// Why an item may not be moved by renaming it, whatever Trash it would go
// to: it is the root of a mounted file system (`MountPoint`), or a folder
// with one mounted somewhere inside, also as another mount of the same file
// system shows that folder (`HoldsMountPoint`). `folder` and `item` are read
// inside the item's folder without following a link (FileIdentities::at);
// `path` is the item's absolute path, free of links. Nothing when it may.
std::optional<MoveError::Kind> mountRefusal(const FileIdentity& folder, const FileIdentity& item, const QString& path);

// The item at `path` as the move will find it (its folders opened from "/"
// without following a link), for a gate to hand to moveToTrash; nothing
// when it cannot be reached that way.
std::optional<FileIdentity> identify(const QString& path);
std::optional<FileIdentity> identifyNative(const QByteArray& path);

} // namespace PlatformTrash

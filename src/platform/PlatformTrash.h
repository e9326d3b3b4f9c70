#pragma once

#include "platform/Expected.h"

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
        UnclearPath,       // relative, or "." / ".." components the kernel
                           // would read through links
        CannotPrepare,     // the Trash folders could not be created
        SystemRefused,     // the system's move failed
        StrayLanding,      // the system reported a place outside the Trash
        ChangedDuringMove, // what landed is not the item that was at the path
    };
    Kind kind = Kind::SystemRefused;
    QString path;
    int code = 0; // errno where one is known
    bool operator==(const MoveError&) const = default;

    QString description() const;
    QString recoverySuggestion() const;
};

// The system's trash call: moves `path`, writes the landing path to
// `landing`, answers success. Replaceable so tests can reproduce its faults.
using Mover = std::function<bool(const QString& path, QString* landing)>;

// Moves one item to the Trash and answers where it landed. The Trash's
// folders are created first (mode 0700), and an answer that is not an
// absolute place inside a Trash folder, or a landed item that is not the one
// that was at the path when the move began, counts as a failure: the item is
// put back where it was.
Expected<QString, MoveError> moveToTrash(const QString& path, const Mover& mover = {});

} // namespace PlatformTrash

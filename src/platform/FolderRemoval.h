#pragma once

#include <QByteArray>
#include <QString>

// Removing a folder the program made for itself (a staging copy), with
// everything in it.
namespace FolderRemoval {

// Removes the folder at `path` and what it holds, by names relative to open
// folders (no path grows past the system's limit), never following a link
// and never leaving the folder's own mount: a mount inside it (another file
// system, or a bind mount of this one showing someone's files) is neither
// entered nor removed, and nothing is removed when the folder is itself a
// mount's top. Goes on past what stays; false when anything stayed. Nothing
// at the path counts as removed.
bool removeTree(const QString& path);
// The same by the path's bytes, for a name that is not UTF-8.
bool removeNativeTree(const QByteArray& path);

} // namespace FolderRemoval

/*
 * Deletes a folder tree from the bottom up, working through open folder descriptors. Both entry
 * points end in removeNativeTree, which opens the parent, looks the item up there, empties it if
 * it is a folder and unlinks it last. emptyFolder calls itself for folders inside and passes the
 * top folder's identity down unchanged, so every level is held to the same mount.
 */
#include "platform/FolderRemoval.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace FolderRemoval {

namespace {

// Empties `folder`, which lies on the mount of `top`.
bool emptyFolder(int folder, const FileIdentity& top)
{
    QList<QByteArray> names;
    if (!FileIdentities::namesIn(folder, &names))
        return false;
    bool removed = true;
    for (const QByteArray& name : names) {
        const std::optional<FileIdentity> found = FileIdentities::at(folder, name);
        if (!found) {
            // errno is read straight after the failed look-up: an entry that vanished since the
            // listing counts as gone, while another error marks the tree as not fully removed.
            removed = removed && errno == ENOENT;
            continue;
        }
        if (top.mountDiffers(*found)) {
            removed = false;
            continue;
        }
        if (found->isFolder()) {
            // The folder opened is the one read before anything in it goes.
            FileIdentity opened;
            const FileDescriptor inner(FileIdentities::openFolderAt(folder, name, *found, &opened));
            if (!inner.valid() || top.mountDiffers(opened) || !emptyFolder(inner.get(), top)) {
                removed = false;
                continue;
            }
        }
        // A folder needs AT_REMOVEDIR and must be empty by now; without the flag a symbolic link
        // is itself unlinked, not its target.
        if (::unlinkat(folder, name.constData(), found->isFolder() ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            removed = false;
    }
    return removed;
}

} // namespace

bool removeTree(const QString& path)
{
    return removeNativeTree(QFile::encodeName(path));
}

bool removeNativeTree(const QByteArray& path)
{
    QByteArray native = path;
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    // By now /a/b// has become /a/b, so slash is 2 and the name is b. A lone / gives an empty name
    // and is refused, as is a bare name without a slash.
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray name = native.mid(slash + 1);
    if (slash < 0 || name.isEmpty() || name == "." || name == "..")
        return false;
    const FileDescriptor parent(::open(slash == 0 ? "/" : native.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return errno == ENOENT;
    const std::optional<FileIdentity> holder = FileIdentities::at(parent.get(), {});
    const std::optional<FileIdentity> found = FileIdentities::at(parent.get(), name);
    if (!found)
        return errno == ENOENT;
    if (!holder || holder->mountDiffers(*found))
        return false;
    if (found->isFolder()) {
        FileIdentity opened;
        const FileDescriptor folder(FileIdentities::openFolderAt(parent.get(), name, *found, &opened));
        if (!folder.valid() || holder->mountDiffers(opened) || !emptyFolder(folder.get(), opened))
            return false;
    }
    return ::unlinkat(parent.get(), name.constData(), found->isFolder() ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

} // namespace FolderRemoval

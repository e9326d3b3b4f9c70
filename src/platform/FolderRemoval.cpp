#include "platform/FolderRemoval.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace FolderRemoval {

namespace {

bool namesIn(int folder, QList<QByteArray>* names)
{
    const int listed = ::dup(folder);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    errno = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    const bool read = errno == 0;
    ::closedir(listing);
    return read;
}

// Empties `folder`, which lies on the mount of `top`.
bool emptyFolder(int folder, const FileIdentity& top)
{
    QList<QByteArray> names;
    if (!namesIn(folder, &names))
        return false;
    bool removed = true;
    for (const QByteArray& name : names) {
        const std::optional<FileIdentity> found = FileIdentities::at(folder, name);
        if (!found) {
            removed = removed && errno == ENOENT;
            continue;
        }
        if (top.mountDiffers(*found)) {
            removed = false;
            continue;
        }
        if (found->isFolder()) {
            const FileDescriptor inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const std::optional<FileIdentity> opened = inner.valid() ? FileIdentities::at(inner.get(), {}) : std::nullopt;
            // The folder opened is the one read (nothing was mounted over it
            // or swapped in between) before anything in it goes.
            if (!opened || !opened->sameItem(*found) || top.mountDiffers(*opened) || !emptyFolder(inner.get(), top)) {
                removed = false;
                continue;
            }
        }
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
        const FileDescriptor folder(::openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const std::optional<FileIdentity> opened = folder.valid() ? FileIdentities::at(folder.get(), {}) : std::nullopt;
        if (!opened || !opened->sameItem(*found) || holder->mountDiffers(*opened) || !emptyFolder(folder.get(), *opened))
            return false;
    }
    return ::unlinkat(parent.get(), name.constData(), found->isFolder() ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

} // namespace FolderRemoval

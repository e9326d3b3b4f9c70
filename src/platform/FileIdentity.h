#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

struct statx;

// When an item was made, as its file system records it (statx's birth time).
struct FileBirth {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const FileBirth&) const = default;
};

// What an item on disk is, read without following a link: its device and
// inode, and the mount it is reached through. Two mounts of one file system
// (a bind mount) share a device number but never a mount id, so "does this
// step leave the mount" is asked of the mount id wherever the kernel gives one.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t mountId = 0;
    bool knowsMountId = false;
    bool mountRoot = false; // the item is the root of the mount it is reached through
    std::uint32_t mode = 0; // type bits 0: the type is not known (an identity made from a record that lacks it)
    std::uint32_t owner = 0;
    std::int64_t size = 0; // the apparent size in bytes
    std::optional<FileBirth> birth; // none where the file system keeps no birth time
    bool operator==(const FileIdentity&) const = default;

    bool isFolder() const;
    bool isLink() const;
    // The same object on disk: the one rule every "is this still the item
    // read before" goes by. A removed item's inode number is given to the
    // next one made on its file system, so the device and inode alone may
    // name a newcomer: the type must match too, and the birth time and the
    // mount where both readings know them. Size and times are no part of
    // it: a file being written is still the same item.
    bool sameItem(const FileIdentity& other) const;
    // Whether `child`, read inside this folder, lies on another mount.
    bool mountDiffers(const FileIdentity& child) const;
};

namespace FileIdentities {

// The item `name` inside the open folder `folderFd`, or the folder itself
// when `name` is empty. Never follows a link at the last step. Sets errno
// and answers nothing on failure.
std::optional<FileIdentity> at(int folderFd, const QByteArray& name);
// The item at `path` (absolute, or relative to the working folder), a link
// there not followed. Nothing for an empty path or one holding a NUL.
std::optional<FileIdentity> atPath(const QByteArray& path);

// The birth time a statx reading carries, when it asked for and got one.
std::optional<FileBirth> birthOf(const struct statx& st);

// Opens the folder at the absolute `path` one component at a time from "/",
// never following a link (a link on the way fails with ELOOP). `flags` are
// added to O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC (O_RDONLY to list it,
// O_PATH to only work inside it). Answers the descriptor, or -1 and errno.
int openFolderWithoutLinks(const QByteArray& path, int flags);

// Opens the folder `name` inside the open folder `parentFd` for listing, a
// link there never followed, and only while it is still the item `expected`
// describes (read before: nothing swapped in or mounted over it between).
// Answers the descriptor, or -1 and errno (EAGAIN when another item stands
// there now); `opened`, when given, receives the folder's identity as read
// through the descriptor.
int openFolderAt(int parentFd, const QByteArray& name, const FileIdentity& expected, FileIdentity* opened = nullptr);

// Appends the names in the open folder `folderFd` (not "." or "..") as their
// bytes to `names`; false when the folder cannot be read to its end. The
// descriptor stays open: the listing reads a copy of it, from the start.
bool namesIn(int folderFd, QList<QByteArray>* names);

} // namespace FileIdentities

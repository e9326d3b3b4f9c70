#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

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
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::int64_t size = 0; // the apparent size in bytes
    bool operator==(const FileIdentity&) const = default;

    bool isFolder() const;
    bool isLink() const;
    // The same object on disk, reached through the same mount where both
    // readings know their mount.
    bool sameItem(const FileIdentity& other) const;
    // Whether `child`, read inside this folder, lies on another mount.
    bool mountDiffers(const FileIdentity& child) const;
};

namespace FileIdentities {

// The item `name` inside the open folder `folderFd`, or the folder itself
// when `name` is empty. Never follows a link at the last step. Sets errno
// and answers nothing on failure.
std::optional<FileIdentity> at(int folderFd, const QByteArray& name);

// Opens the folder at the absolute `path` one component at a time from "/",
// never following a link (a link on the way fails with ELOOP). `flags` are
// added to O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC (O_RDONLY to list it,
// O_PATH to only work inside it). Answers the descriptor, or -1 and errno.
int openFolderWithoutLinks(const QByteArray& path, int flags);

} // namespace FileIdentities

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

} // namespace FileIdentities

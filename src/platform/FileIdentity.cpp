#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

bool FileIdentity::isFolder() const { return S_ISDIR(mode); }

bool FileIdentity::isLink() const { return S_ISLNK(mode); }

bool FileIdentity::sameItem(const FileIdentity& other) const
{
    if (device != other.device || inode != other.inode)
        return false;
    return !(knowsMountId && other.knowsMountId) || mountId == other.mountId;
}

bool FileIdentity::mountDiffers(const FileIdentity& child) const
{
    if (child.device != device || child.mountRoot)
        return true;
    return knowsMountId && child.knowsMountId && child.mountId != mountId;
}

namespace FileIdentities {

std::optional<FileIdentity> at(int folderFd, const QByteArray& name)
{
    struct statx st {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.isEmpty() ? AT_EMPTY_PATH : 0);
    if (::statx(folderFd, name.constData(), flags, STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_MNT_ID,
                &st) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    identity.inode = st.stx_ino;
    identity.knowsMountId = (st.stx_mask & STATX_MNT_ID) != 0;
    identity.mountId = identity.knowsMountId ? st.stx_mnt_id : 0;
    identity.mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    identity.mode = st.stx_mode;
    identity.owner = st.stx_uid;
    return identity;
}

} // namespace FileIdentities

/*
 * Checks which mounts count as volumes and what is reported about one of them. The choice of
 * mounts is tested on a written mount table passed through MountTable::parseMountInfo(). The
 * values of a volume are tested with a mixture: the table and the folder of device links are made
 * up, while the sizes come from the real root file system, so they are compared with the test's
 * own statvfs() call.
 */
#include "platform/VolumeInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>
#include "support/TestEnvironment.h"

namespace {

TEST(VolumeInfo, VolumeMountsAreTheRootAndOneMountPerBlockDevice)
{
    // Of these lines four remain, in table order. Entries numbered 0:x have no block device and
    // drop out, and so do /boot, /boot/efi and the stick under /run/user, although they have one.
    // A device already listed is not listed again: 8:4 gives /home and neither /srv/home-again nor
    // /work. The \040 in the disk's name is an octal escape for a space and comes back decoded.
    const QByteArray text =
        "21 27 0:20 / /proc rw - proc proc rw\n"
        "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
        "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "28 27 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
        "29 27 8:3 / /boot/efi rw - vfat /dev/sda3 rw\n"
        "30 27 0:40 / /run rw - tmpfs tmpfs rw\n"
        "31 30 8:17 / /run/media/ann/My\\040Disk rw - exfat /dev/sdb1 rw\n"
        "32 30 8:18 / /run/user/1000/stick rw - vfat /dev/sdb2 rw\n"
        "33 27 8:4 / /home rw - xfs /dev/sda4 rw\n"
        "34 27 8:4 / /srv/home-again rw - xfs /dev/sda4 rw\n"     // the same device again
        "35 27 8:4 /ann/projects /work rw - xfs /dev/sda4 rw\n"   // a folder bound elsewhere
        "36 27 8:1 / /var/snapshot rw - ext4 /dev/sda1 rw\n"      // the root's device again
        "37 27 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
        "38 27 0:51 / /tmp rw - tmpfs tmpfs rw\n"
        "39 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n";
    EXPECT_EQ(VolumeInfo::volumeMounts(MountTable::parseMountInfo(text)),
              (QStringList{"/", "/run/media/ann/My Disk", "/home", "/snap/core/1"}));
    // A root on a file system without a device (a container's overlay) is
    // still the startup volume.
    EXPECT_EQ(VolumeInfo::volumeMounts(MountTable::parseMountInfo("1 0 0:30 / / rw - overlay overlay rw\n")),
              QStringList{"/"});
    EXPECT_TRUE(VolumeInfo::volumeMounts({}).isEmpty());
}

TEST(VolumeInfo, ValuesOfAMountedVolume)
{
    TestEnvironment::ThrowawayFolder devDisk;
    TestEnvironment::ThrowawayFolder devices;
    const QString device = devices.filePath(QStringLiteral("vdz1"));
    // Opening for writing creates an empty file that plays the device, so the links made below
    // have something to resolve to.
    QFile(device).open(QIODevice::WriteOnly);
    QDir().mkpath(devDisk.filePath(QStringLiteral("by-uuid")));
    QDir().mkpath(devDisk.filePath(QStringLiteral("by-label")));
    // This link leads to another device, so its id must be passed over in favour of the one whose
    // target is the volume's source.
    QFile::link(devices.filePath(QStringLiteral("other")), devDisk.filePath(QStringLiteral("by-uuid/0000-AAAA")));
    QFile::link(device, devDisk.filePath(QStringLiteral("by-uuid/1234-ABCD")));
    QFile::link(device, devDisk.filePath(QStringLiteral("by-label/Work\\x20Disk")));

    QList<MountTable::Entry> table{{"/", "ext4", device}};
    // The mount point is held in a second, native form as well, which the braces above do not set.
    table[0].nativeMountPoint = "/";
    const std::optional<VolumeInfo::Values> values = VolumeInfo::values(QStringLiteral("/"), table, devDisk.path());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->uuid, QStringLiteral("1234-ABCD"));
    EXPECT_EQ(values->localizedName, QStringLiteral("Work Disk"));
    EXPECT_EQ(values->isLocal, true);
    struct statvfs numbers {};
    ASSERT_EQ(::statvfs("/", &numbers), 0);
    // f_blocks counts units of f_frsize, so the product is the size in bytes; both are widened
    // first so that it does not overflow a narrower type.
    EXPECT_EQ(values->totalCapacity, qint64(numbers.f_blocks) * qint64(numbers.f_frsize));
    EXPECT_GT(*values->totalCapacity, 0);

    // Without links: the file-system id, and no name.
    table[0].source = QStringLiteral("tmpfs");
    // Only the type name makes the volume count as remote; the mount point is still the local
    // root, so the id can be compared with the numbers read above.
    table[0].fileSystem = QStringLiteral("nfs");
    const std::optional<VolumeInfo::Values> bare = VolumeInfo::values(QStringLiteral("/"), table, devDisk.path());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->uuid, VolumeInfo::fsidText(quint64(numbers.f_fsid)));
    EXPECT_FALSE(bare->localizedName);
    EXPECT_EQ(bare->isLocal, false);

    // Not a mount point, or gone before it could be measured.
    EXPECT_FALSE(VolumeInfo::values(QStringLiteral("/elsewhere"), table, devDisk.path()));
    // The table lists this mount but the path does not exist, so measuring fails and no values are
    // returned at all, not even those the links could give.
    QList<MountTable::Entry> gone{{"/no/such/mount", "ext4", device}};
    gone[0].nativeMountPoint = "/no/such/mount";
    EXPECT_FALSE(VolumeInfo::values(QStringLiteral("/no/such/mount"), gone, devDisk.path()));
}

TEST(VolumeInfo, SmallPieces)
{
    // The id is padded to 16 hexadecimal digits, so 0x12ab gets twelve zeros in front.
    EXPECT_EQ(VolumeInfo::fsidText(0x12ab), QStringLiteral("00000000000012ab"));
    EXPECT_EQ(VolumeInfo::fsidText(~quint64(0)), QStringLiteral("ffffffffffffffff"));
    EXPECT_EQ(VolumeInfo::decodeLinkName(QStringLiteral("My\\x20Disk\\x2fA")), QStringLiteral("My Disk/A"));
    // An escape without two valid hexadecimal digits stays as it is: neither \xZZ nor the cut-off
    // \x2 at the end is changed.
    EXPECT_EQ(VolumeInfo::decodeLinkName(QStringLiteral("odd\\xZZ\\x2")), QStringLiteral("odd\\xZZ\\x2"));
    for (const char* network : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p"})
        EXPECT_TRUE(VolumeInfo::isNetworkFileSystem(QString::fromUtf8(network))) << network;
    for (const char* local : {"ext4", "xfs", "btrfs", "vfat", "exfat", "overlay", "tmpfs"})
        EXPECT_FALSE(VolumeInfo::isNetworkFileSystem(QString::fromUtf8(local))) << local;
}

} // namespace

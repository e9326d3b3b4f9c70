/*
 * Checks how mount data is parsed and how paths are matched to mounts, then the host-dependent
 * folder values that draw on it. Mount text becomes a list of entries, and the longest-mount and
 * view lookups work on such a list alone, so those cases do not depend on the machine's own
 * mounts. The later cases query the running Linux system and need /proc mounted. The host layout
 * carries its mount lookup as a replaceable function, and a scoped object swaps the current layout
 * for the length of a block.
 */
#include "platform/HostLayout.h"
#include "platform/MountTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/sysmacros.h>
#include "support/TestEnvironment.h"

namespace {

using LookupKind = MountTable::Lookup::Kind;

TEST(MountTable, ParsesMountInfoWithEscapesAndOptionalFields)
{
    // Mount points carry octal escapes: \040 is a space and \134 a backslash. The valid lines hold
    // none, one or two optional fields before the lone dash, so the file system type has to be
    // found from the dash, not at a fixed position. Six lines give four entries, since the garbage
    // line and the empty one are dropped.
    const QByteArray text =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "30 27 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "31 30 8:2 / /media/ann/My\\040Disk rw shared:7 master:2 - vfat /dev/sdb1 rw\n"
        "32 30 8:3 / /srv/back\\134slash rw - xfs /dev/sdc1 rw\n"
        "garbage line\n"
        "\n";
    const QList<MountTable::Entry> entries = MountTable::parseMountInfo(text);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], (MountTable::Entry{"/proc", "proc", "proc", 21, 27, makedev(0, 20), "/", "/proc"}));
    EXPECT_EQ(entries[1], (MountTable::Entry{"/", "ext4", "/dev/sda1", 30, 27, makedev(8, 1), "/", "/"}));
    EXPECT_EQ(entries[2].mountPoint, QStringLiteral("/media/ann/My Disk"));
    EXPECT_EQ(entries[2].fileSystem, QStringLiteral("vfat"));
    EXPECT_EQ(entries[3].mountPoint, QStringLiteral("/srv/back\\slash"));
    EXPECT_EQ(entries[2].nativeMountPoint, QByteArray("/media/ann/My Disk"));
}

TEST(MountTable, LongestMountAboveAPath)
{
    const QList<MountTable::Entry> mounts{{"/", "ext4", ""}, {"/home", "ext4", ""}, {"/home/ann/usb", "vfat", ""}};
    // A mount matches only at a component boundary: /homework begins with the text /home but
    // belongs to /, and /home/ann/usbx falls back to /home.
    const struct {
        const char* path;
        const char* mount;
    } cases[] = {
        {"/", "/"},
        {"/usr/bin", "/"},
        {"/home", "/home"},
        {"/homework", "/"},
        {"/home/ann/usb", "/home/ann/usb"},
        {"/home/ann/usb/x", "/home/ann/usb"},
        {"/home/ann/usbx", "/home"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountTable::longestMountAbove(QString::fromUtf8(c.path), mounts), QString::fromUtf8(c.mount))
            << c.path;
    EXPECT_EQ(MountTable::longestMountAbove("/x", {}), QString());
}

TEST(MountTable, APathInAViewIsNamedWhereItsFolderReallyIs)
{
    // A bind mount of ~/Documents inside the home's caches, a btrfs disk
    // whose subvolumes are mounted whole (volumes, not views) and once from
    // its top, and a container whose home is itself a view of a host folder.
    const QByteArray text =
        "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "40 27 254:0 /home/ann/Documents /home/ann/Library/Caches/v rw - ext4 /dev/vda rw\n"
        "41 27 254:0 /home/ann/Documents /home/ann/Library/Caches/v\\040w rw - ext4 /dev/vda rw\n"
        "50 27 0:33 /@home /home/bob rw - btrfs /dev/sdb rw,ssd,subvolid=257,subvol=/@home\n"
        "51 27 0:33 /@home/pics /srv/pics rw - btrfs /dev/sdb rw,subvolid=257,subvol=/@home\n"
        "52 27 0:33 / /mnt/top rw - btrfs /dev/sdb rw,subvolid=5,subvol=/\n"
        "60 27 0:44 /@data /data rw - btrfs /dev/sdc rw,subvol=/@data\n"
        "61 27 0:44 /@data/x /data2 rw - btrfs /dev/sdc rw,subvol=/@data\n"
        "70 27 8:1 /srv/homes/cy /home/cy rw - ext4 /dev/sda1 rw\n"
        "71 27 8:1 /srv/homes/cy/Documents /home/cy/v rw - ext4 /dev/sda1 rw\n"
        "80 27 9:9 /only/folder /opt/view rw - ext4 /dev/sdz rw\n";
    const QList<MountTable::Entry> mounts = MountTable::parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 11);
    EXPECT_EQ(mounts[3].subvolume, QByteArray("/@home"));
    // An entry is a view when its root inside the file system is neither / nor its own subvolume:
    // /@home mounted with subvol=/@home is whole, while /@home/pics with the same option is a
    // view.
    const QList<bool> views{false, true, true, false, true, false, false, true, true, true, true};
    for (qsizetype i = 0; i < mounts.size(); ++i)
        EXPECT_EQ(mounts[i].isView(), views[i]) << mounts[i].mountPoint.toStdString();

    // The rest of the path is joined to the view's root, then looked for under a wider mount of
    // the same device. /srv/pics/a.jpg is /@home/pics/a.jpg on its disk, and the answer goes
    // through /mnt/top, whose root is /, rather than the narrower /home/bob. A path on a mount
    // that is no view, such as /home/bob/x, has no answer.
    const struct {
        const char* path;
        const char* place; // empty: none
    } cases[] = {
        {"/home/ann/Library/Caches/v/secret.txt", "/home/ann/Documents/secret.txt"},
        {"/home/ann/Library/Caches/v", "/home/ann/Documents"},
        {"/home/ann/Library/Caches/v w/a", "/home/ann/Documents/a"},
        {"/home/ann/Library/Caches/vx/a", ""},
        {"/home/ann/Documents/a", ""},
        {"/home/bob/x", ""},
        {"/srv/pics/a.jpg", "/mnt/top/@home/pics/a.jpg"},
        {"/data2/y", "/data/x/y"},
        {"/opt/view/a", ""}, // no wider mount shows that disk's folder
        {"/home/cy/v/s", "/home/cy/Documents/s"},
        {"/home/cy/s", ""},
        {"relative/path", ""},
    };
    for (const auto& c : cases) {
        const std::optional<QString> place = MountTable::pathBeyondView(QString::fromUtf8(c.path), mounts);
        EXPECT_EQ(place.value_or(QString()), QString::fromUtf8(c.place)) << c.path;
    }
}

TEST(MountTable, LooksUpRealPaths)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const MountTable::Lookup root = MountTable::mountOf("/");
    EXPECT_EQ(root, (MountTable::Lookup{LookupKind::Mounted, "/"}));
    EXPECT_EQ(MountTable::mountOf("/proc/self").mountPoint, QStringLiteral("/proc"));
    EXPECT_EQ(MountTable::mountOf(dir.filePath("missing/deeper")).kind, LookupKind::Missing);
    // A path below a plain file counts as missing, just like an absent one, whereas the empty path
    // is a failure.
    EXPECT_EQ(MountTable::mountOf(dir.filePath("plain/child")).kind, LookupKind::Missing);
    EXPECT_EQ(MountTable::mountOf(dir.path()).kind, LookupKind::Mounted);
    EXPECT_EQ(MountTable::mountOf(QString()).kind, LookupKind::Failed);
    EXPECT_FALSE(MountTable::current().isEmpty());
}

TEST(HostLayout, MacAndLinuxValuesAndOverride)
{
    const HostLayout mac = HostLayout::macOS();
    EXPECT_EQ(mac.usersFolder, QStringLiteral("/Users"));
    EXPECT_EQ(mac.dataVolume, QStringLiteral("/System/Volumes/Data"));
    EXPECT_EQ(mac.automountTriggers, (QStringList{"/home", "/System/Volumes/Data/home"}));

    const HostLayout onLinux = HostLayout::linuxHost(QDir::homePath());
    EXPECT_EQ(onLinux.usersFolder, QStringLiteral("/home"));
    EXPECT_TRUE(onLinux.automountTriggers.isEmpty());
    // The data volume follows the mount that holds the given home, while the users folder is
    // expected to be /home.
    EXPECT_EQ(onLinux.dataVolume, MountTable::mountOf(QDir::homePath()).mountPoint);

    {
        HostLayout fake = HostLayout::macOS();
        fake.mountOf = [](const QString&) { return MountTable::Lookup{LookupKind::Mounted, "/Volumes/X"}; };
        // The override lasts until this block closes; the /home check after it shows that the
        // earlier layout is back.
        ScopedHostLayout scoped(fake);
        EXPECT_EQ(HostLayout::current()->usersFolder, QStringLiteral("/Users"));
        EXPECT_EQ(HostLayout::current()->mountOf("/a").mountPoint, QStringLiteral("/Volumes/X"));
    }
    EXPECT_EQ(HostLayout::current()->usersFolder, QStringLiteral("/home"));
}

} // namespace

#include "platform/HostLayout.h"
#include "platform/MountTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/sysmacros.h>

namespace {

using LookupKind = MountTable::Lookup::Kind;

TEST(MountTable, ParsesMountInfoWithEscapesAndOptionalFields)
{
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

TEST(MountTable, LooksUpRealPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const MountTable::Lookup root = MountTable::mountOf("/");
    EXPECT_EQ(root, (MountTable::Lookup{LookupKind::Mounted, "/"}));
    EXPECT_EQ(MountTable::mountOf("/proc/self").mountPoint, QStringLiteral("/proc"));
    EXPECT_EQ(MountTable::mountOf(dir.filePath("missing/deeper")).kind, LookupKind::Missing);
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
    EXPECT_EQ(onLinux.dataVolume, MountTable::mountOf(QDir::homePath()).mountPoint);

    {
        HostLayout fake = HostLayout::macOS();
        fake.mountOf = [](const QString&) { return MountTable::Lookup{LookupKind::Mounted, "/Volumes/X"}; };
        ScopedHostLayout scoped(fake);
        EXPECT_EQ(HostLayout::current().usersFolder, QStringLiteral("/Users"));
        EXPECT_EQ(HostLayout::current().mountOf("/a").mountPoint, QStringLiteral("/Volumes/X"));
    }
    EXPECT_EQ(HostLayout::current().usersFolder, QStringLiteral("/home"));
}

} // namespace

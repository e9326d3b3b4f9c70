#include "platform/ChildProcess.h"
#include "platform/DiskInventory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Captured from a laptop with an NVMe drive, a USB stick, a card reader, an
// optical drive, loop devices and compressed swap.
const char* const kCaptured = R"({
   "blockdevices": [
      {"name": "loop0", "type": "loop", "model": null, "tran": null, "size": 58363904, "rm": false},
      {"name": "sda", "type": "disk", "model": "Cruzer Blade", "tran": "usb", "size": 15682240512, "rm": true},
      {"name": "sdb", "type": "disk", "model": "Portable SSD ", "tran": "usb", "size": 1000204886016, "rm": false},
      {"name": "mmcblk0", "type": "disk", "model": null, "tran": null, "size": 31914983424, "rm": true},
      {"name": "sr0", "type": "rom", "model": "DVD-RW", "tran": "sata", "size": 1073741312, "rm": true},
      {"name": "zram0", "type": "disk", "model": null, "tran": null, "size": 8589934592, "rm": false},
      {"name": "ram0", "type": "disk", "model": null, "tran": null, "size": 4194304, "rm": false},
      {"name": "nvme0n1", "type": "disk", "model": "SAMSUNG MZVL21T0", "tran": "nvme", "size": 1024209543168, "rm": false},
      {"name": "sdc", "type": "disk", "model": "No sequence", "tran": "sata", "size": 1, "rm": false},
      {"name": "../sda", "type": "disk", "model": "Escape", "tran": "sata", "size": 1, "rm": false}
   ]
})";

void sequence(const QString& block, const char* device, const char* number)
{
    ASSERT_TRUE(QDir().mkpath(block + QLatin1Char('/') + QLatin1String(device)));
    QFile file(block + QLatin1Char('/') + QLatin1String(device) + QStringLiteral("/diskseq"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(number);
}

TEST(DiskInventory, WholeDisksOfACapturedListing)
{
    QTemporaryDir block;
    for (const auto& [device, number] : {std::pair{"sda", "12\n"}, {"sdb", "13\n"}, {"mmcblk0", "4\n"},
                                         {"sr0", "5\n"}, {"zram0", "6\n"}, {"ram0", "7\n"}, {"nvme0n1", "1\n"},
                                         {"loop0", "9\n"}, {"sdc", "x\n"}})
        sequence(block.path(), device, number);

    const QList<DiskInventory::Disk> disks = DiskInventory::fromLsblk(kCaptured, block.path());
    ASSERT_EQ(disks.size(), 4);
    EXPECT_EQ(disks[0], (DiskInventory::Disk{"sda", "disk12", "Cruzer Blade", "usb", 15682240512, true}));
    EXPECT_EQ(disks[1], (DiskInventory::Disk{"sdb", "disk13", "Portable SSD", "usb", 1000204886016, false}));
    EXPECT_EQ(disks[2], (DiskInventory::Disk{"mmcblk0", "disk4", "", "", 31914983424, true}));
    EXPECT_EQ(disks[3], (DiskInventory::Disk{"nvme0n1", "disk1", "SAMSUNG MZVL21T0", "nvme", 1024209543168, false}));
    EXPECT_FALSE(disks[0].isInternal());
    EXPECT_FALSE(disks[1].isInternal()); // attached by USB
    EXPECT_FALSE(disks[2].isInternal()); // removable
    EXPECT_TRUE(disks[3].isInternal());
}

TEST(DiskInventory, GarbageGivesNoDisks)
{
    for (const char* garbage : {"", "[]", "{\"blockdevices\":{}}", "{\"blockdevices\":[1,\"x\",null]}", "\xff\xfe",
                                "{\"blockdevices\":[{\"name\":\"sda\",\"type\":\"disk\"}]"})
        EXPECT_TRUE(DiskInventory::fromLsblk(garbage, QStringLiteral("/nonexistent")).isEmpty()) << garbage;
}

TEST(DiskInventory, ThisMachinesDisks)
{
    if (!QFileInfo(QStringLiteral("/usr/bin/lsblk")).isExecutable())
        GTEST_SKIP() << "no block-device lister here";
    ChildProcess::Request request;
    request.program = QStringLiteral("/usr/bin/lsblk");
    request.arguments = DiskInventory::lsblkArguments();
    request.timeout = std::chrono::seconds(10);
    const ChildProcess::Result result = ChildProcess::run(request);
    ASSERT_TRUE(result.launched);
    ASSERT_EQ(result.exitStatus, 0);
    for (const DiskInventory::Disk& disk : DiskInventory::fromLsblk(result.standardOutput)) {
        EXPECT_TRUE(disk.name.startsWith(QLatin1String("disk"))) << disk.name.toStdString();
        EXPECT_FALSE(disk.device.startsWith(QLatin1String("loop")));
        EXPECT_FALSE(disk.device.startsWith(QLatin1String("zram")));
        EXPECT_GE(disk.size, 0);
        QFile seq(QStringLiteral("/sys/block/") + disk.device + QStringLiteral("/diskseq"));
        ASSERT_TRUE(seq.open(QIODevice::ReadOnly));
        EXPECT_EQ(disk.name, QStringLiteral("disk") + QString::fromLatin1(seq.readAll().trimmed()));
    }
}

} // namespace

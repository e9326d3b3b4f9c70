/*
 * Feeds captured answers of lsblk and smartctl to the parsers and checks the disks and health
 * verdicts they yield. The parsers take the answer as bytes, and the lsblk one also takes the
 * folder that holds the block devices, so a throwaway folder with diskseq files can stand for
 * /sys/block. The disk's name is built from that sequence number, not from the device name. The
 * last test runs the real lsblk and compares its result with the system's own diskseq files.
 */
#include "platform/ChildProcess.h"
#include "platform/DiskInventory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "support/TestEnvironment.h"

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

// Writes block/device/diskseq the way the kernel lays it out. A failed ASSERT here leaves only
// this helper; the calling test goes on and then fails on the missing disk.
void sequence(const QString& block, const char* device, const char* number)
{
    ASSERT_TRUE(QDir().mkpath(block + QLatin1Char('/') + QLatin1String(device)));
    QFile file(block + QLatin1Char('/') + QLatin1String(device) + QStringLiteral("/diskseq"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(number);
}

TEST(DiskInventory, WholeDisksOfACapturedListing)
{
    TestEnvironment::ThrowawayFolder block;
    // The numbers end in a newline, as the kernel's files do, so reading them needs trimming. "x"
    // for sdc is no number at all, and the entry "../sda" gets no file from this loop.
    for (const auto& [device, number] : {std::pair{"sda", "12\n"}, {"sdb", "13\n"}, {"mmcblk0", "4\n"},
                                         {"sr0", "5\n"}, {"zram0", "6\n"}, {"ram0", "7\n"}, {"nvme0n1", "1\n"},
                                         {"loop0", "9\n"}, {"sdc", "x\n"}})
        sequence(block.path(), device, number);

    const std::optional<QList<DiskInventory::Disk>> listed = DiskInventory::fromLsblk(kCaptured, block.path());
    ASSERT_TRUE(listed);
    const QList<DiskInventory::Disk>& disks = *listed;
    // Ten entries go in and four stay. loop0 and sr0 are not of type disk; zram0 and ram0 are
    // dropped although they claim to be; sdc has no usable sequence; "../sda" is not a plain
    // device name.
    ASSERT_EQ(disks.size(), 4);
    // The second field joins "disk" with the trimmed sequence, so "12\n" gives disk12.
    EXPECT_EQ(disks[0], (DiskInventory::Disk{"sda", "disk12", "Cruzer Blade", "usb", 15682240512, true}));
    // The captured model ends in a space, which is trimmed away.
    EXPECT_EQ(disks[1], (DiskInventory::Disk{"sdb", "disk13", "Portable SSD", "usb", 1000204886016, false}));
    // A null model or transport becomes an empty string, and the disk is still listed.
    EXPECT_EQ(disks[2], (DiskInventory::Disk{"mmcblk0", "disk4", "", "", 31914983424, true}));
    EXPECT_EQ(disks[3], (DiskInventory::Disk{"nvme0n1", "disk1", "SAMSUNG MZVL21T0", "nvme", 1024209543168, false}));
    EXPECT_FALSE(disks[0].isInternal());
    EXPECT_FALSE(disks[1].isInternal()); // attached by USB
    EXPECT_FALSE(disks[2].isInternal()); // removable
    // Internal means neither attached by USB nor removable. The transport alone is not enough: the
    // card reader above has none and is still external.
    EXPECT_TRUE(disks[3].isInternal());
}

// An answer that is not the lister's listing is no listing at all (a failed
// reading), never a machine without disks.
TEST(DiskInventory, GarbageIsNoListing)
{
    // Covers empty input, a wrong outer type, a missing or wrongly typed list, elements that are
    // not objects, bytes that are no UTF-8, an error text, and JSON that lacks its last brace.
    for (const char* garbage : {"", "[]", "{}", "{\"blockdevices\":{}}", "{\"blockdevices\":[1,\"x\",null]}",
                                "\xff\xfe", "lsblk: unknown column: TRAN",
                                "{\"blockdevices\":[{\"name\":\"sda\",\"type\":\"disk\"}]"})
        EXPECT_EQ(DiskInventory::fromLsblk(garbage, QStringLiteral("/nonexistent")), std::nullopt) << garbage;
    // An empty array is a valid answer: a list with no disks, which callers can tell from nullopt.
    EXPECT_EQ(DiskInventory::fromLsblk(R"({"blockdevices": []})", QStringLiteral("/nonexistent")),
              QList<DiskInventory::Disk>());
}

// The SMART tool's answers, captured in its JSON form (-j -H -n standby):
// the verdict, a disk left asleep, a device this user may not open.
TEST(DiskInventory, SmartVerdictsOfCapturedAnswers)
{
    // Ends inside the still open "smartctl" object. Every answer below adds its argv and
    // exit_status and closes that object itself.
    const QByteArray head = R"j({"json_format_version":[1,0],"smartctl":{"version":[7,3],"svn_revision":"5338",)j"
                            R"j("platform_info":"x86_64-linux-6.1.0-18-amd64","build_info":"(local build)",)j";
    const QByteArray healthyNvme = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/nvme0n1"],)j"
        R"j("exit_status":0},"local_time":{"time_t":1718000000,"asctime":"Mon Jun 10 06:13:20 2024 UTC"},)j"
        R"j("device":{"name":"/dev/nvme0n1","info_name":"/dev/nvme0n1","type":"nvme","protocol":"NVMe"},)j"
        R"j("smart_status":{"passed":true,"nvme":{"value":0}}})j";
    // A failing disk also flags its attributes and logs (bits 3, 4 and 6).
    const QByteArray failingSata = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/sda"],)j"
        R"j("exit_status":88},"device":{"name":"/dev/sda","info_name":"/dev/sda [SAT]","type":"sat",)j"
        R"j("protocol":"ATA"},"smart_status":{"passed":false}})j";
    // Attribute and log flags beside a passing verdict.
    const QByteArray passedWithFlags = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/sdb"],)j"
        R"j("exit_status":192},"device":{"name":"/dev/sdb","info_name":"/dev/sdb [SAT]","type":"sat",)j"
        R"j("protocol":"ATA"},"smart_status":{"passed":true}})j";
    // Carries exit status 2, just like the refused opens below, so the status alone cannot tell a
    // sleeping disk from a denied one; the message text has to.
    const QByteArray standby = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/sdb"],)j"
        R"j("messages":[{"string":"Device is in STANDBY mode, exit(2)","severity":"information"}],)j"
        R"j("exit_status":2},"device":{"name":"/dev/sdb","info_name":"/dev/sdb [SAT]","type":"sat",)j"
        R"j("protocol":"ATA"}})j";
    const QByteArray denied = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/sda"],)j"
        R"j("messages":[{"string":"Smartctl open device: /dev/sda failed: Permission denied","severity":"error"}],)j"
        R"j("exit_status":2},"local_time":{"time_t":1797456750,"asctime":"Wed Dec 16 21:32:30 2026 UTC"}})j";
    const QByteArray notPermitted = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/sda"],)j"
        R"j("messages":[{"string":"Smartctl open device: /dev/sda [SAT] failed: Operation not permitted",)j"
        R"j("severity":"error"}],"exit_status":2}})j";
    const QByteArray gone = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/sdc"],)j"
        R"j("messages":[{"string":"Smartctl open device: /dev/sdc failed: No such device","severity":"error"}],)j"
        R"j("exit_status":2}})j";
    const QByteArray unknownBridge = head + R"j("argv":["smartctl","-j","-H","-n","standby","/dev/sdd"],)j"
        R"j("messages":[{"string":"/dev/sdd: Unknown USB bridge [0x0bda:0x9210 (0xf01)]","severity":"error"},)j"
        R"j({"string":"Please specify device type with the -d option.","severity":"error"}],"exit_status":1}})j";

    using V = DiskInventory::SmartVerdict;
    // Each row pairs an answer and exit status with whether the caller is the administrator. The
    // status is a bit mask: 88 is 64 + 16 + 8 and includes bit 3, the failing verdict, while 192
    // is 128 + 64 and does not. The answer cut to 60 bytes is no valid JSON, so status 8 alone
    // must yield failing. An empty answer with status 0 is not a pass, and status -1 voids even a
    // readable answer.
    const struct {
        const char* name;
        QByteArray json;
        int status;
        bool administrator;
        V verdict;
    } cases[] = {
        {"healthy", healthyNvme, 0, true, V::passed},
        {"failing", failingSata, 88, true, V::failing},
        {"passed with flags", passedWithFlags, 192, true, V::passed},
        {"failing, answer cut short", failingSata.left(60), 8, true, V::failing},
        {"asleep", standby, 2, true, V::asleep},
        {"asleep, not the administrator", standby, 2, false, V::asleep},
        {"denied", denied, 2, false, V::needsPrivileges},
        {"not permitted to a user", notPermitted, 2, false, V::needsPrivileges},
        {"not permitted to the administrator", notPermitted, 2, true, V::none},
        {"device gone", gone, 2, false, V::none},
        {"unknown bridge", unknownBridge, 1, false, V::none},
        {"no answer", "", 0, false, V::none},
        {"no status", standby, -1, true, V::none},
    };
    // A refused open asks for privileges only when the caller lacks them. "Operation not
    // permitted" told to the administrator gives no verdict, since more rights would not help.
    for (const auto& c : cases)
        EXPECT_EQ(DiskInventory::fromSmartctl(c.json, c.status, c.administrator), c.verdict) << c.name;

    // A sleeping disk is not spun up to be checked.
    const QStringList arguments = DiskInventory::smartctlArguments(QStringLiteral("sda"));
    // The option and its value must stand next to each other; mid() cuts out exactly that pair for
    // the comparison.
    EXPECT_EQ(arguments.mid(arguments.indexOf(QStringLiteral("-n")), 2),
              (QStringList{QStringLiteral("-n"), QStringLiteral("standby")}));
    EXPECT_EQ(arguments.last(), QStringLiteral("/dev/sda"));
}

TEST(DiskInventory, ThisMachinesDisks)
{
    // Without an executable lsblk there is nothing to compare, so the test is skipped, not failed.
    if (!QFileInfo(QStringLiteral("/usr/bin/lsblk")).isExecutable())
        GTEST_SKIP() << "no block-device lister here";
    ChildProcess::Request request;
    request.program = QStringLiteral("/usr/bin/lsblk");
    request.arguments = DiskInventory::lsblkArguments();
    request.timeout = std::chrono::seconds(10);
    const ChildProcess::Result result = ChildProcess::run(request);
    ASSERT_TRUE(result.launched);
    ASSERT_EQ(result.exitStatus, 0);
    // No block folder is passed, so the parser falls back to its default. The loop below checks
    // the outcome against /sys/block.
    const std::optional<QList<DiskInventory::Disk>> disks = DiskInventory::fromLsblk(result.standardOutput);
    ASSERT_TRUE(disks);
    for (const DiskInventory::Disk& disk : *disks) {
        EXPECT_TRUE(disk.name.startsWith(QLatin1String("disk"))) << disk.name.toStdString();
        EXPECT_FALSE(disk.device.startsWith(QLatin1String("loop")));
        EXPECT_FALSE(disk.device.startsWith(QLatin1String("zram")));
        EXPECT_GE(disk.size, 0);
        QFile seq(QStringLiteral("/sys/block/") + disk.device + QStringLiteral("/diskseq"));
        // A listed disk must have a readable sequence file, because its name could not have been
        // formed without one.
        ASSERT_TRUE(seq.open(QIODevice::ReadOnly));
        EXPECT_EQ(disk.name, QStringLiteral("disk") + QString::fromLatin1(seq.readAll().trimmed()));
    }
}

} // namespace

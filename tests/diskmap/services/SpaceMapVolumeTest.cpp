/*
 * Tests how mounted volumes become the entries of a menu, and how capacity and snapshot figures
 * are read. The menu tables run on hand-made lists under a ScopedHostLayout that picks macOS or
 * Linux rules, so they don't depend on the disks of the machine. Other tests use real links, shell
 * scripts and a small tmpfs, kept in throwaway folders. Where a check needs a refusal, the
 * expected value is an absent count, an empty list or a default headline.
 */
#include "diskmap/services/SpaceMapVolume.h"
#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"

#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"
#include "system/PathFixtures.h"
#include "system/ToolScripts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStorageInfo>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using Mounted = SpaceMapMountedVolume;
using Choice = SpaceMapVolumeChoice;
using TestEnvironment::s;

// The defaults describe a local, visible, browsable volume without a name, so a table row spells
// out only what makes it special.
Mounted volume(const QString& path, const QString& name = {}, bool local = true, bool hidden = false,
               bool browsable = true)
{
    return Mounted{path, name, local, hidden, browsable};
}

// Trimming is for the ends only: blanks and line ends go first, then a single slash, so "/a//"
// keeps one and becomes "/a/". The root never shrinks to nothing, and a line break inside a path
// stays because a file name may hold one.
TEST(SpaceMapVolume, NormalizeTrimsBlanksAndOneTrailingSlash)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/Volumes/Stick/", "/Volumes/Stick"}, {"  /Volumes/Stick \n", "/Volumes/Stick"},
        {"\t/x\r\n", "/x"},                   {"/", "/"},
        {"//", "/"},                          {"/a//", "/a/"},
        {"", ""},                             {" \n ", ""},
        {"relative/", "relative"},            {"/line\nbreak/", "/line\nbreak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpaceMapVolume::normalize(s(c.in)), s(c.out)) << c.in;
}

TEST(SpaceMapVolume, MenuIdentityByLayout)
{
    // Identity follows symbolic links, which takes a folder and a link that exist on disk.
    TestEnvironment::ThrowawayFolder dir(TestEnvironment::home() + "/menu-identity-XXXXXX");
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/Disk");
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/Disk").constData(), QFile::encodeName(root + "/Alias").constData()),
              0);
    // Both strings look alike on screen: the first holds é as one code point, the second an e
    // followed by a combining accent.
    const QString composed = s("/Volumes/Caf\u00e9");
    const QString decomposed = s("/Volumes/Cafe\u0301");
    {
        ScopedHostLayout mac(PathFixtures::macLayout());
        const auto id = &SpaceMapVolume::menuIdentity;
        // Case and the trailing slash differ at once here, and under the macOS layout neither
        // makes another volume.
        EXPECT_EQ(id("/Volumes/Stick/"), id("/volumes/STICK"));
        EXPECT_EQ(id(" /Volumes/Stick\n"), id("/Volumes/Stick"));
        EXPECT_EQ(id(composed), id(decomposed));
        // The link and its target must give one identity, or one disk could be listed twice.
        EXPECT_EQ(id(root + "/Alias"), id(root + "/Disk"));
        EXPECT_EQ(id("/Volumes/./Stick"), id("/Volumes/Stick"));
        // Guards against matching by prefix: a longer name that begins alike is another volume.
        EXPECT_NE(id("/Volumes/Stick"), id("/Volumes/Stick2"));
        EXPECT_EQ(id("/"), "/");
    }
    {
        // Where names do not fold, letter case and Unicode form name other volumes.
        ScopedHostLayout host(PathFixtures::linuxLayout({"/"}, "/"));
        const auto id = &SpaceMapVolume::menuIdentity;
        EXPECT_EQ(id("/media/ann/USB/"), id("/media/ann/USB"));
        EXPECT_NE(id("/media/ann/USB"), id("/media/ann/usb"));
        EXPECT_NE(id(composed), id(decomposed));
        // Links are followed under this layout too, with the slash after the link's name trimmed.
        EXPECT_EQ(id(root + "/Alias/"), id(root + "/Disk"));
    }
}

TEST(SpaceMapVolume, MacMenuTable)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    // Nearly every row stands for one rule: a second spelling of a path, a network share, hidden
    // and unbrowsable volumes, one nested below another folder, one outside /Volumes, and a
    // relative path.
    const QList<Mounted> mounted{
        volume("/", "Macintosh HD"),
        volume("/System/Volumes/Data", "Macintosh HD - Data", true, true),
        volume("/System/Volumes/VM", "VM"),
        volume("/System/Volumes/Preboot", "Preboot"),
        volume("/Volumes/Stick", "Stick"),
        volume("/Volumes/stick/", "Second spelling"),
        volume("/Volumes/Nameless"),
        volume("/Volumes/Share", "Share", false),
        volume("/Volumes/Hidden", "Hidden", true, true),
        volume("/Volumes/Closed", "Closed", true, false, false),
        volume("/Volumes/Image/Inner", "Inner"),
        volume("/Volumes/Backup", "Backup"),
        volume("/dev", "devfs"),
        volume("/Volumes/Stick/.Spotlight-V100", "meta"),
        volume("relative", "Relative"),
    };
    // Three rows survive. The data volume is hidden but offered first because it is the data root;
    // of the two Stick spellings the earlier one wins; Nameless takes its name from the last part
    // of its path. The exclusion matches Backup in spite of its trailing slash.
    EXPECT_EQ(SpaceMapVolume::choices("/System/Volumes/Data", mounted, {"/Volumes/Backup/"}),
              (QList<Choice>{{"/System/Volumes/Data", "Macintosh HD - Data"}, {"/Volumes/Stick", "Stick"},
                             {"/Volumes/Nameless", "Nameless"}}));
    // Without an excluded list the backup disk is offered.
    EXPECT_TRUE(SpaceMapVolume::choices("/System/Volumes/Data", mounted, {}).contains(Choice{"/Volumes/Backup", "Backup"}));
    // No mounted volume matches the data root: "Data".
    EXPECT_EQ(SpaceMapVolume::choices("/System/Volumes/Data/", {volume("/Volumes/Stick", "Stick")}, {}),
              (QList<Choice>{{"/System/Volumes/Data", "Data"}, {"/Volumes/Stick", "Stick"}}));
    // The data root "/" comes first, with its volume's name or "Data".
    EXPECT_EQ(SpaceMapVolume::choices("/", mounted, {}).first(), (Choice{"/", "Macintosh HD"}));
    // The root has no last path part to borrow as a name, so an unnamed one falls back to "Data".
    EXPECT_EQ(SpaceMapVolume::choices("/", {volume("/")}, {}), QList<Choice>{(Choice{"/", "Data"})});
    // A data root that is excluded is not offered; blank exclusions name nothing.
    EXPECT_EQ(SpaceMapVolume::choices("/", {volume("/")}, {"/"}), QList<Choice>{});
    // If a blank exclusion were taken for the root, the only entry would vanish and the size would
    // be 0.
    EXPECT_EQ(SpaceMapVolume::choices("/", {volume("/")}, {"", " \n"}).size(), 1);
    // A protected tree as data root is dropped.
    EXPECT_TRUE(SpaceMapVolume::choices("/System/Library", {}, {}).isEmpty());
}

TEST(SpaceMapVolume, LinuxMenuTable)
{
    // The mount points the layout knows are given apart from the list of volumes below. USB and
    // usb are both there, as two disks that differ only in case.
    ScopedHostLayout host(PathFixtures::linuxLayout(
        {"/", "/home", "/media/ann/USB", "/media/ann/usb", "/mnt/backup", "/run/media/ann/Disk", "/boot/efi"}, "/"));
    // The last row repeats the USB path with a trailing slash and another name; it must neither
    // add an entry nor rename the first.
    const QList<Mounted> mounted{
        volume("/"),
        volume("/home", "home"),
        volume("/boot/efi", "EFI", true, true),
        volume("/media/ann/USB", "USB STICK"),
        volume("/media/ann/usb"),
        volume("/mnt/backup", "Backup"),
        volume("/media/ann/Share", "Share", false),
        volume("/run/media/ann/Disk", "Disk"),
        volume("/run/media/ann/Disk/inner", "Inner"),
        volume("/mnt", "mnt"),
        volume("/media/ann/USB/", "again"),
    };
    // The unnamed usb is called after its folder. Left out are /home, the hidden EFI volume, the
    // excluded backup, the share, the disk nested in another and the bare /mnt.
    EXPECT_EQ(SpaceMapVolume::choices("/", mounted, {"/mnt/backup"}),
              (QList<Choice>{{"/", "Data"}, {"/media/ann/USB", "USB STICK"}, {"/media/ann/usb", "usb"},
                             {"/run/media/ann/Disk", "Disk"}}));
    // The home on its own volume is the data root: first, named by its volume.
    ScopedHostLayout separate(PathFixtures::linuxLayout({"/", "/home", "/media/ann/USB"}, "/home"));
    // The same list is used again, so only the layout and the data root account for the new first
    // entry.
    EXPECT_EQ(SpaceMapVolume::choices("/home", mounted, {}).first(), (Choice{"/home", "home"}));
    EXPECT_FALSE(SpaceMapVolume::choices("/home", mounted, {}).contains(Choice{"/", "Data"}));
}

// A mount table as the kernel writes it, over real folders and stand-in
// device files, with the device-name links of a folder of its own.
TEST(SpaceMapVolume, MountedVolumesFromTheMountTable)
{
    TestEnvironment::ThrowawayFolder dir(TestEnvironment::home() + "/mounted-XXXXXX");
    const QString root = QDir(dir.path()).canonicalPath();
    for (const char* folder : {"media/ann/My Disk", "media/ann/Blank", "mnt/odd", "srv/share", "proc", "view"})
        QDir().mkpath(root + "/" + folder);
    QDir().mkpath(root + "/disk/by-label");
    // ASSERT_EQ leaves only the lambda when it fails, not the test, and it needs a function that
    // returns void, as this one does.
    const auto link = [&](const char* name, const char* device) {
        ASSERT_EQ(::symlink(device, QFile::encodeName(root + "/disk/by-label/" + name).constData()), 0);
    };
    // Label links spell a blank as \x20, so the doubled backslash puts those four characters into
    // the file name. The target is the device named in the second table row, which is how that row
    // gets the name "Stick One".
    link("Stick\\x20One", "/dev/zero");
    link("\\x20\\x20", "/dev/full");
    // The folder's path goes into the table as raw bytes, without the octal escapes the kernel
    // would use. Only the \040 in "My\040Disk" tests unescaping.
    const QByteArray r = QFile::encodeName(root);
    // The fourth field is the folder of the file system that is mounted: "/" for a whole volume,
    // "/sub" in the last row. The words after the dash are the type and the source, which decide
    // between local, network and hidden.
    const QByteArray table = "1 0 8:1 / / rw - ext4 /dev/null rw\n"
                             "2 1 8:2 / " + r + "/media/ann/My\\040Disk rw - vfat /dev/zero rw\n"
                             "3 1 8:3 / " + r + "/media/ann/Blank rw - exfat /dev/full rw\n"
                             "4 1 8:4 / " + r + "/mnt/odd rw - weirdfs /dev/random rw\n"
                             "5 1 0:40 / " + r + "/srv/share rw - nfs4 server:/export rw\n"
                             "6 1 0:5 / " + r + "/proc rw - proc proc rw\n"
                             "7 1 8:2 /sub " + r + "/view rw - vfat /dev/zero rw\n"
                             "garbage line\n";
    const QList<Mounted> volumes =
        SpaceMapVolume::mountedVolumes(MountTable::parseMountInfo(table), root + "/disk");
    // Eight lines give seven volumes, since the garbage line is dropped. The assertion stops the
    // test before an index could run past the end.
    ASSERT_EQ(volumes.size(), 7);
    // No label link leads to /dev/null, so the root stays without a name.
    EXPECT_EQ(volumes[0], volume("/"));
    EXPECT_EQ(volumes[1], volume(root + "/media/ann/My Disk", "Stick One"));
    EXPECT_EQ(volumes[2], volume(root + "/media/ann/Blank")); // a label of blanks names nothing
    EXPECT_EQ(volumes[3], volume(root + "/mnt/odd"));         // an unknown type is a local disk
    // A network file system is marked as not local but is not hidden, unlike proc below, which is
    // local and hidden.
    EXPECT_EQ(volumes[4], volume(root + "/srv/share", {}, false, false));
    EXPECT_EQ(volumes[5], volume(root + "/proc", {}, true, true));
    EXPECT_EQ(volumes[6], volume(root + "/view", {}, true, true)); // a view of a folder is no volume
    EXPECT_TRUE(SpaceMapVolume::mountedVolumes({}).isEmpty());
}

TEST(SpaceMapVolume, CapacityOfARealSecondVolume)
{
    // A path that doesn't exist gives a default headline instead of an error.
    const SpaceMapHeadline nothing = SpaceMapVolume::readCapacity("/no/such/place/at/all");
    EXPECT_EQ(nothing, SpaceMapHeadline{});

    TestEnvironment::ThrowawayFolder dir(TestEnvironment::home() + "/capacity-XXXXXX");
    const QString point = QDir(dir.path()).canonicalPath() + "/volume";
    QDir().mkpath(point);
    // The first function mounts, the second measures. Problems come back as bytes because a failed
    // expectation in the child would not reach this process; an empty report means success.
    const QByteArray report = MountNamespace::inChild(
        [&] {
            // The size option makes the expected capacity exact: 4 * 1024 * 1024 = 4194304 bytes.
            return ::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", 0, "size=4m") == 0;
        },
        [&]() -> QByteArray {
            const SpaceMapHeadline headline = SpaceMapVolume::readCapacity(point);
            QByteArray problems;
            if (headline.capacity != 4 * 1024 * 1024)
                problems += "capacity " + QByteArray::number(headline.capacity) + "; ";
            // Free space is checked as a range, above zero and at most the capacity, since the
            // exact figure is the kernel's affair.
            if (headline.available <= 0 || headline.available > headline.capacity)
                problems += "available " + QByteArray::number(headline.available) + "; ";
            if (headline.purgeable != 0 || headline.userBytes != 0 || headline.systemBytes != 0
                || headline.snapshotCount)
                problems += "figures it does not fill; ";
            return problems;
        });
    // Must come before the comparison below, which would report a refused mount as a failure.
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
}

TEST(SpaceMapVolume, LocalSnapshotCountFromTheTool)
{
    ToolScripts tools;
    // The tool is asked for the startup disk's snapshots.
    const QString three = tools.write("three", "[ \"$1 $2\" = 'listlocalsnapshots /' ] || exit 0\n"
                                               "printf 'Snapshots for disk /:\\ncom.apple.TimeMachine.2024-01-01\\n"
                                               "com.apple.TimeMachine.2024-01-02\\r\\nnot.apple\\n\\n"
                                               "com.apple.os.update-\\377\\376\\n  com.apple.indented\\n'");
    // A tool that runs, prints nothing and exits with 3 counts as zero snapshots, while a tool
    // that can't be found gives no count at all.
    const QString nothing = tools.write("nothing", "exit 3");
    // exec puts sleep in the place of the shell, so stopping the tool's process stops the sleep as
    // well.
    const QString sleeper = tools.write("sleeper", "exec sleep 30");
    // Prints matching lines without end, so a count taken from partial output would be a wrong
    // number; no count is expected.
    const QString flood = tools.write("flood", "yes com.apple.x");
    // The count is refused on the GUI thread, so each call is moved to another one.
    const auto count = [](const QString& tool, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        return TestEnvironment::offGuiThread([&] { return SpaceMapVolume::localSnapshotCount(tool, limit); });
    };
    // Four lines name com.apple, one of them after leading blanks; 3 is what matching at the start
    // of the line gives. The script prints nothing for other arguments, so the count also proves
    // how it was called.
    EXPECT_EQ(count(three), 3);
    EXPECT_EQ(count(nothing), 0);
    EXPECT_EQ(count(tools.path("missing")), std::nullopt);
    EXPECT_EQ(count(flood), std::nullopt);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(count(sleeper), std::nullopt);
    // Shows that the limit of 3000 ms was really waited for, with 100 ms of slack for the timer.
    EXPECT_GE(timer.elapsed(), 2900);
    EXPECT_LT(timer.elapsed(), 25000); // stopped, not waited out

    // The real tool is absent here: none, at once.
    if (ChildProcess::locateTool({"/usr/bin/tmutil"}).isEmpty()) {
        EXPECT_EQ(TestEnvironment::offGuiThread([] { return SpaceMapVolume::localSnapshotCount(); }), std::nullopt);
    }

    // Never on the GUI thread.
    GuiThread::ScopedAssertionOff off;
    // The script gives 3 on another thread, so the missing value comes from the thread alone. The
    // assertion is off so that the refusal can be seen as a return value.
    EXPECT_EQ(SpaceMapVolume::localSnapshotCount(three), std::nullopt);
}

} // namespace

/*
 * Checks which rule, if any, SpaceMapProtection::refusal gives for a path, along with the pieces
 * it rests on: swap tables, personal folders, the Trash, bundle identifiers and SafetyPolicy. Most
 * tests install a host layout, then run a table of cases through refuse and expectRules, where
 * nullopt means the item may go. Tests that depend on links, devices or file contents build real
 * trees, several of them through LinkTree. The layout, the environment variables and the swap
 * table are shared state, so each is set through an object that puts it back when its scope ends.
 */
#include "platform/FileNameText.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/StartupDiskRoot.h"

#include "system/CraftedPropertyLists.h"
#include "system/PathFixtures.h"
#include "support/StuckPipe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

namespace SMP = SpaceMapProtection;
using Rule = SpaceMapRule;
using std::nullopt;
using TestEnvironment::ScopedEnv;

// One row of a verdict table. No rule means the path may be moved. The default scan root is the
// Mac's data volume, so Linux rows have to name their own; the scan root matters because it
// decides what counts as another volume.
struct Case {
    QString path;
    std::optional<Rule> rule;
    QString scanRoot = QStringLiteral("/System/Volumes/Data");
};

// Leaves out the scan root's device and the running programs and passes false for the last flag,
// so the verdict rests on the path, the scan root, the home, the installed layout and whatever
// lies on disk.
std::optional<Rule> refuse(const QString& path, const QString& scanRoot, const QString& home,
                           std::optional<QString> synthetic = nullopt)
{
    return SMP::refusal(path, scanRoot, home, nullopt, {}, synthetic, false);
}

// Uses EXPECT, so one wrong row does not hide the others, and prints the scan root because the
// same path can appear with several.
void expectRules(const QList<Case>& cases, const QString& home)
{
    for (const Case& c : cases)
        EXPECT_EQ(refuse(c.path, c.scanRoot, home), c.rule)
            << qPrintable(c.path) << " (scan root " << qPrintable(c.scanRoot) << ")";
}

TEST(SpaceMapRule, NamesSentencesAndParsing)
{
    EXPECT_EQ(allSpaceMapRules().size(), 10);
    for (Rule rule : allSpaceMapRules())
        EXPECT_EQ(spaceMapRuleFromString(toString(rule)), rule);
    // Parsing is exact: a different case or a trailing blank gives no rule rather than a near
    // match.
    EXPECT_EQ(spaceMapRuleFromString("VolumeRoot"), nullopt);
    EXPECT_EQ(spaceMapRuleFromString("volumeRoot "), nullopt);
    EXPECT_EQ(explanation(Rule::otherUserHome), QStringLiteral("Another person\u2019s home folder stays in place."));
    EXPECT_EQ(explanation(Rule::runningAppPackage),
              QStringLiteral("This belongs to an app that is still open. Quit the app before moving it."));
    // Two different rules may share a sentence, so the text cannot be turned back into the rule.
    EXPECT_EQ(explanation(Rule::homeFolder), explanation(Rule::directoryRoot));
}

TEST(SpaceMapProtection, MacLayoutTable)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    const QString data = QStringLiteral("/System/Volumes/Data");
    // A kept folder does not keep its contents: "/Users/ann/Documents" stays while "Documents/x"
    // may go. The scan root changes the verdict for a drive: "/Volumes/Stick/docs" is on another
    // volume when the data volume is scanned and free when the stick is, yet the stick's
    // ".Spotlight-V100" is a system location both times. Paths are reduced first, so
    // "Documents/../Desktop" is judged as Desktop.
    expectRules(
        {
            {"/System/Volumes/Data", Rule::volumeRoot},
            {"/", Rule::volumeRoot},
            {"/System/Volumes/Data/Users", Rule::directoryRoot},
            {"/Users", Rule::directoryRoot},
            {"/Applications", Rule::directoryRoot},
            {"/Users/ann", Rule::homeFolder},
            {"/Users/ann/Documents", Rule::homeFolder},
            {"/users/ANN/documents/", Rule::homeFolder},
            {"/Users/ann/.Trash", Rule::homeFolder},
            {"/Users/ann/Documents/x", nullopt},
            {"/Users/ann/Documents/../Desktop", Rule::homeFolder},
            {"/Users/bob/x", Rule::otherUserHome},
            {"/Users/bob", Rule::otherUserHome},
            {"/System/Volumes/Data/Users/bob/x", Rule::otherUserHome},
            {"/Users/Shared/x", nullopt},
            {"/usr/local/bin", Rule::systemLocation},
            {"/Library/Apple/x", Rule::systemLocation},
            {"/private/var/db", Rule::systemLocation},
            {"/Users/ann/Library/Mobile Documents/com~apple~CloudDocs", Rule::cloudRoot},
            {"/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/file.txt", nullopt},
            {"/Users/ann/Library/CloudStorage", Rule::cloudRoot},
            {"/Volumes/Stick", Rule::volumeRoot},
            {"/Volumes/Stick/docs", Rule::otherVolume},
            {"/Volumes/Stick/docs", nullopt, "/Volumes/Stick"},
            {"/Volumes/Stick/docs/a", nullopt, "/Volumes/Stick/docs"},
            {"/Volumes/Stick/.Spotlight-V100", Rule::systemLocation},
            {"/Volumes/Stick/.Spotlight-V100", Rule::systemLocation, "/Volumes/Stick"},
            {"/dev", Rule::systemLocation},
            {"/dev/disk1", Rule::systemLocation},
            {"/home", Rule::otherVolume},
            {"/System/Volumes/Data/home", Rule::otherVolume},
            {"/home/x", Rule::otherVolume},
            {"/System/Volumes/Data/private/x", Rule::systemLocation},
            {"/System/Volumes/Data/SomethingHidden", Rule::systemLocation},
            {"/System/Volumes/Data/.Spotlight-V100", Rule::systemLocation},
            {"/System/Volumes/Data/Users/ann/Library/Application Support/app.larkspan.Larkspan/x", Rule::ownApp},
            {"/Users/ann/Library/Caches/APP.LARKSPAN.LARKSPAN", Rule::ownApp},
            {"/Users/ann/Library/Caches/other", nullopt},
        },
        "/Users/ann");
    EXPECT_EQ(refuse("/x/Purgeable", data, "/Users/ann", QStringLiteral("Purgeable")), Rule::syntheticNode);
    // The name alone makes the node synthetic, and it is asked about before the path is: "/" would
    // otherwise be a volume root, as in the table above.
    EXPECT_EQ(refuse("/", data, "/Users/ann", QStringLiteral("Purgeable")), Rule::syntheticNode);
    EXPECT_EQ(refuse("/Users/ann/x", data, "/Users/ann", QStringLiteral("purgeable")), nullopt);
    // The last argument on its own turns this path, free in the line above, into a system
    // location.
    EXPECT_EQ(SMP::refusal("/Users/ann/x", data, "/Users/ann", nullopt, {}, nullopt, true), Rule::systemLocation);
    EXPECT_EQ(SMP::refusal("/Applications/Tool.app/Contents/x", data, "/Users/ann", nullopt,
                           {"/Applications/Tool.app"}, nullopt, false),
              Rule::runningAppPackage);
    // "Toolbox.app" begins like "Tool.app" but is another name, so a running Tool does not hold
    // it.
    EXPECT_EQ(SMP::refusal("/Applications/Toolbox.app", data, "/Users/ann", nullopt, {"/Applications/Tool.app"},
                           nullopt, false),
              nullopt);
    // A home of "/" has no home rules at all.
    EXPECT_EQ(refuse("/Users/x", data, "/"), Rule::otherUserHome);
    // Were "/" taken as a home, this would be its Documents folder and would be refused.
    EXPECT_EQ(refuse("/Documents", data, "/"), nullopt);
}

// A running application is known here by its program's path: the bundle
// holding it stays whole, and so does any folder that holds the program.
TEST(SpaceMapProtection, RunningProgramsKeepTheirBundlesAndFolders)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    const QString data = QStringLiteral("/System/Volumes/Data");
    // Three shapes: a program inside a bundle, a plain program in a folder, and a bundle named
    // directly.
    const QStringList running{"/Users/ann/Apps/Tool.app/Contents/MacOS/tool", "/Users/ann/bin/agent/agentd",
                              "/Applications/Plain.app"};
    // Inside a bundle everything stays, even an icon the program may not be using. A plain program
    // keeps itself and the folders above it, but not its neighbours: "agent" and "agentd" stay
    // while "agent/notes.txt" may go. "agentx" and "Toolbox.app" only begin alike.
    const struct {
        const char* path;
        std::optional<Rule> rule;
    } cases[] = {
        {"/Users/ann/Apps/Tool.app", Rule::runningAppPackage},
        {"/Users/ann/Apps/Tool.app/Contents/Resources/icon.png", Rule::runningAppPackage},
        {"/Users/ann/Apps/Tool.app/Contents/MacOS/tool", Rule::runningAppPackage},
        {"/Users/ann/Apps", Rule::runningAppPackage},
        {"/Users/ann/Apps/Toolbox.app", nullopt},
        {"/Users/ann/Apps/Other", nullopt},
        {"/Users/ann/bin/agent", Rule::runningAppPackage},
        {"/Users/ann/bin/agent/agentd", Rule::runningAppPackage},
        {"/Users/ann/bin/agent/notes.txt", nullopt},
        {"/Users/ann/bin/agentx", nullopt},
        {"/Applications/Plain.app/Contents/x", Rule::runningAppPackage},
        {"/Users/ann/Downloads/file", nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SMP::refusal(c.path, data, "/Users/ann", nullopt, running, nullopt, false), c.rule) << c.path;
}

TEST(SpaceMapProtection, CloudWarningAndProtectedTrees)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    const QString warning = QStringLiteral("Stored in iCloud: removing it removes it from all your devices.");
    EXPECT_EQ(SMP::cloudContentWarning("/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/f", "/Users/ann"),
              warning);
    // The warning is for content. A provider's own folder directly in CloudStorage gets none, as
    // the next line shows, and a home of "/" gives none either.
    EXPECT_EQ(SMP::cloudContentWarning("/Users/ann/Library/CloudStorage/Drive/f", "/Users/ann"), warning);
    EXPECT_EQ(SMP::cloudContentWarning("/Users/ann/Library/CloudStorage/Drive", "/Users/ann"), nullopt);
    EXPECT_EQ(SMP::cloudContentWarning("/Users/ann/Documents/f", "/Users/ann"), nullopt);
    EXPECT_EQ(SMP::cloudContentWarning("/Users/ann/Library/CloudStorage/Drive/f", "/"), nullopt);

    // System folders are refused under the data prefix and on a drive as well, where
    // "/Volumes/Stick/Library/x" counts like "/Library". The user's own Library, tested below,
    // does not.
    for (const char* path : {"/System/Volumes/Data/usr", "/Library", "/Volumes/Stick/Library/x", "/private/var",
                             "/dev/null", "/Volumes/Stick/.fseventsd"})
        EXPECT_TRUE(SMP::refusesProtectedTree(path)) << path;
    for (const char* path : {"/Users/ann", "/Volumes/Stick", "/Users/ann/Library"})
        EXPECT_FALSE(SMP::refusesProtectedTree(path)) << path;

    HostLayout noMounts = PathFixtures::macLayout();
    // An empty Lookup is a mount table that cannot be read. A path whose volume is unknown is
    // refused as a system location, even though the same kind of path is free when the lookup
    // works.
    noMounts.mountOf = [](const QString&) { return MountTable::Lookup{}; };
    ScopedHostLayout failing(noMounts);
    EXPECT_TRUE(SMP::refusesProtectedTree("/Users/ann"));
    EXPECT_EQ(refuse("/Users/ann/x", "/System/Volumes/Data", "/Users/ann"), Rule::systemLocation);
}

TEST(SpaceMapProtection, LinuxLayoutBesideTheMac)
{
    // Two hosts share one table: one with everything on a single volume, and one with "/home" and
    // a USB drive mounted separately. Only the verdict for "/home" differs between them, since it
    // becomes a volume root when it is a mount.
    for (const auto& [mounts, data] : {std::pair{QStringList{"/"}, QString("/")},
                                       std::pair{QStringList{"/", "/home", "/media/ann/USB"}, QString("/home")}}) {
        ScopedHostLayout onLinux(PathFixtures::linuxLayout(mounts, data));
        const bool homeIsAVolume = mounts.contains("/home");
        expectRules(
            {
                {"/home/ann", Rule::homeFolder, data},
                {"/home/ann/Documents", Rule::homeFolder, data},
                {"/home/ann/Documents/x", nullopt, data},
                {"/home/ann/.cache/thumbnails", nullopt, data},
                {"/home/bob", Rule::otherUserHome, data},
                {"/home/bob/x", Rule::otherUserHome, data},
                {"/home//bob/./x", Rule::otherUserHome, data},
                {"/home/anna/x", Rule::otherUserHome, data},
                {"/home", homeIsAVolume ? Rule::volumeRoot : Rule::directoryRoot, "/"},
                {"/boot/vmlinuz", Rule::systemLocation, data},
                {"/proc/1", Rule::systemLocation, data},
                {"/usr/bin", Rule::systemLocation, data},
                {"/etc/passwd", Rule::systemLocation, data},
                {"/Users/bob/x", Rule::otherUserHome, data},
                {"/dev/sda", Rule::systemLocation, data},
            },
            "/home/ann");
        // The drive is mounted only in the second host, so these checks have no meaning in the
        // first.
        if (homeIsAVolume) {
            EXPECT_EQ(refuse("/media/ann/USB", "/", "/home/ann"), Rule::volumeRoot);
            // A drive's own Trash is its metadata, like ".Trashes".
            EXPECT_EQ(refuse("/media/ann/USB/.Trash-1000", "/", "/home/ann"), Rule::systemLocation);
            // Scanning the drive itself does not free its Trash, nor the items deep inside it.
            EXPECT_EQ(refuse("/media/ann/USB/.Trash-1000/files/x", "/media/ann/USB", "/home/ann"), Rule::systemLocation);
            EXPECT_EQ(refuse("/media/ann/USB/.Trash", "/media/ann/USB", "/home/ann"), Rule::systemLocation);
            // The numbered form ".Trash-1000" and plain ".Trash" are the drive's metadata; another
            // ending is an ordinary folder.
            EXPECT_EQ(refuse("/media/ann/USB/.Trash-x", "/media/ann/USB", "/home/ann"), nullopt);
            EXPECT_EQ(refuse("/media/ann/USB/System Volume Information", "/", "/home/ann"), Rule::systemLocation);
        }
    }
}

// On a Linux startup disk only the homes folder and the drive folders
// directly in "/" belong to users; a swap file the kernel uses, and the
// folders holding it, stay wherever they lie.
TEST(SpaceMapProtection, LinuxStartupDiskVerdicts)
{
    // The text has the form of the kernel's swap table: a header line, then one line per area with
    // its path first. A blank in a path is written as \040, so the second entry is
    // "/home/ann/Extra swap".
    StartupDiskRoot::setSwapTableForTesting([] {
        return QByteArray("Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                          "/swapfile                               file\t\t2097148\t\t0\t\t-2\n"
                          "/home/ann/Extra\\040swap               file\t\t1048572\t\t0\t\t-3\n"
                          "/home/ann/Swap\\040Files/active         file\t\t1048572\t\t0\t\t-3\n"
                          "/dev/vda3                               partition\t1048572\t\t0\t\t-4\n");
    });
    // A shared_ptr calls its deleter even when it holds a null pointer, so this runs at the end of
    // the scope, also when an ASSERT leaves the test early. Without it later tests would keep
    // reading this table.
    const std::shared_ptr<void> restore(nullptr, [](void*) { StartupDiskRoot::setSwapTableForTesting({}); });
    // Here the table is never read on the GUI thread: the first answer is
    // the last read, and a read off it follows.
    StartupDiskRoot::activeSwapKeys();
    // An ASSERT, because the swap verdicts below depend on the table having arrived. The lookup
    // goes through withoutDataPrefix, as the set holds folded keys.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return StartupDiskRoot::activeSwapKeys().contains(SMP::withoutDataPrefix("/home/ann/Extra swap")); }));

    for (const auto& [mounts, data] : {std::pair{QStringList{"/"}, QString("/")},
                                       std::pair{QStringList{"/", "/home"}, QString("/home")}}) {
        SCOPED_TRACE(qPrintable(mounts.join(' ')));
        ScopedHostLayout onLinux(PathFixtures::linuxLayout(mounts, data));
        const bool homeIsAVolume = mounts.contains("/home");
        // Directly in "/" an entry can be kept while its contents are free: "/data" stays,
        // "/data/film.mov" may go. A swap file in use holds itself and the folders above it, so
        // "Swap Files" stays for the sake of "active", while "spare" beside it may go. "Extra swap
        // 2" and "Swap" only resemble a swap file's path.
        expectRules(
            {
                {"/", Rule::volumeRoot, "/"},
                {"/swapfile", Rule::systemLocation, "/"},
                {"/swap.img", Rule::systemLocation, "/"},
                {"/data", Rule::systemLocation, "/"},
                {"/tmp", Rule::systemLocation, "/"},
                {"/data/film.mov", nullopt, "/"},
                {"/home", homeIsAVolume ? Rule::volumeRoot : Rule::directoryRoot, "/"},
                {"/media", Rule::directoryRoot, "/"},
                {"/mnt", Rule::directoryRoot, "/"},
                {"/root", Rule::otherUserHome, "/"},
                {"/opt/tool", Rule::systemLocation, "/"},
                {"/home/ann/Extra swap", Rule::systemLocation, data},
                {"/home/ann/Extra swap 2", nullopt, data},
                // A folder holding a swap file in use would take it along.
                {"/home/ann/Swap Files", Rule::systemLocation, data},
                {"/home/ann/Swap Files/active", Rule::systemLocation, data},
                {"/home/ann/Swap Files/spare", nullopt, data},
                {"/home/ann/Swap", nullopt, data},
                {"/home/ann/Downloads/disk.iso", nullopt, data},
            },
            "/home/ann");
    }
    // The current user's home directly in "/" (the administrator's) is theirs.
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/"}, "/"));
    // With "/root" passed as the home it is judged as the user's own, so its contents are free; in
    // the table above the same folder is another person's.
    EXPECT_EQ(refuse("/root", "/", "/root"), Rule::homeFolder);
    EXPECT_EQ(refuse("/root/big.iso", "/", "/root"), nullopt);
}

// A swap file's name as its bytes, and as the kernel's table writes it:
// space, tab, line feed and backslash escaped in octal, every other byte
// (a carriage return, a vertical tab, a form feed, bytes that are not
// UTF-8) as it is.
struct SwapName {
    QByteArray bytes;
    QByteArray written;
};

const QList<SwapName>& oddSwapNames()
{
    // The literal with \xff\xfe is split before "file" because a hex escape takes every hex digit
    // that follows and would swallow the "f". The last entry begins with a UTF-8 byte order mark,
    // which a text reader might strip. SwapFilesOfAnyNameStay waits for that last entry to learn
    // that the table has been read.
    static const QList<SwapName> names{
        {"swap\rfile", "swap\rfile"},
        {"swap\vfile", "swap\vfile"},
        {"swap\ffile", "swap\ffile"},
        {"swap\r", "swap\r"},
        {"swap file", "swap\\040file"},
        {"swap\tfile", "swap\\011file"},
        {"swap\nfile", "swap\\012file"},
        {"swap\\file", "swap\\134file"},
        {"swap\xff\xfe" "file", "swap\xff\xfe" "file"},
        {"\xef\xbb\xbfswap", "\xef\xbb\xbfswap"},
    };
    return names;
}

// The paths must already be escaped as the kernel writes them, since nothing is escaped here; a
// raw blank would end the path column early.
QByteArray swapTableOf(const QList<QByteArray>& writtenPaths)
{
    QByteArray text = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    for (const QByteArray& path : writtenPaths)
        text += path + "                               file\t\t1048572\t\t0\t\t-3\n";
    return text;
}

TEST(SpaceMapProtection, SwapTableTexts)
{
    // The first line is dropped as the header whatever it says. A path that is not absolute gives
    // no key, and neither does "/x", which has no further columns. Leading tabs are skipped, and
    // "/a\040b\134c" is decoded to a blank and a backslash. Partitions are listed like files.
    const struct {
        QByteArray text;
        QSet<QString> keys;
    } cases[] = {
        {"", {}},
        {"Filename\tType\tSize\tUsed\tPriority\n", {}},
        {"Filename Type\n/swapfile file 10 0 -2\n", {"/swapfile"}},
        {"Filename Type\n/a\\040b\\134c file 10 0 -2\n/dev/sda2 partition 5 0 -3\n", {"/a b\\c", "/dev/sda2"}},
        {"Filename Type\nrelative file 10 0 -2\n/x\n", {}},
        {"Filename Type\n\t/lead\tfile 10 0 -2\n", {"/lead"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartupDiskRoot::swapKeysFrom(c.text), c.keys) << c.text.constData();

    // Each name comes back whole, as its bytes; its key is the name as the
    // rules are asked about it (shown).
    for (const SwapName& name : oddSwapNames()) {
        const QByteArray path = QByteArray("/swaps/") + name.bytes;
        const QByteArray text =
            swapTableOf({QByteArray("/swaps/") + name.written}) + QByteArray("/dev/sda2\tpartition\t5\t0\t-3\n");
        // The path must survive byte for byte. For "swap\r" this means that the carriage return
        // before the padding belongs to the name and must not be trimmed as blank space. The
        // partition line after it shows that an odd name does not disturb the next entry.
        EXPECT_EQ(StartupDiskRoot::swapPathsFrom(text), (QList<QByteArray>{path, "/dev/sda2"}))
            << name.written.toHex().constData();
        // The key is made in two steps, the bytes turned into the shown text and that text folded,
        // so it equals what the rules derive from a path shown to the user.
        EXPECT_EQ(StartupDiskRoot::swapKeysFrom(text),
                  (QSet<QString>{SMP::withoutDataPrefix(FileNameText::shown(path)), QStringLiteral("/dev/sda2")}))
            << name.written.toHex().constData();
    }
}

TEST(SpaceMapProtection, RemovableDrivesAreOtherVolumes)
{
    // The drive folders name the drives, as "/Volumes" does, mounted or not
    // ("/run/media/ann/Disk" is mounted, the others are not).
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/", "/run/media/ann/Disk"}, "/"));
    // "/media/ann" is a folder of drives, while "/media/usb0" is a drive itself. From "/" a drive
    // is a volume root and its contents belong to another volume; they become free when the drive
    // or a folder in it is the scan root. Drive names are compared exactly: "usb" and "USB2" are
    // not the scanned "USB". "/mediathek" shares only its first letters with "/media".
    expectRules(
        {
            {"/media/ann/USB", Rule::volumeRoot, "/"},
            {"/media/ann/USB/docs/x", Rule::otherVolume, "/"},
            {"/media/ann/USB/docs/x", Rule::otherVolume, "/home/ann"},
            {"/media/ann/USB/docs/x", nullopt, "/media/ann/USB"},
            {"/media/ann/USB/docs/x", nullopt, "/media/ann/USB/docs"},
            {"/media/ann/usb/docs/x", Rule::otherVolume, "/media/ann/USB"},
            {"/media/ann/USB2/x", Rule::otherVolume, "/media/ann/USB"},
            {"/media/ann", Rule::directoryRoot, "/"},
            {"/media", Rule::directoryRoot, "/"},
            {"/media/usb0", Rule::volumeRoot, "/"},
            {"/media/usb0/x", Rule::otherVolume, "/"},
            {"/run/media/ann/Disk", Rule::volumeRoot, "/"},
            {"/run/media/ann/Disk/x", Rule::otherVolume, "/"},
            {"/mnt/backup", Rule::volumeRoot, "/"},
            {"/mnt/backup/x", Rule::otherVolume, "/"},
            {"/mnt/backup/x", nullopt, "/mnt/backup"},
            {"/mnt/backup/.Trash-1000/files/x", Rule::otherVolume, "/"},
            {"/mnt", Rule::directoryRoot, "/"},
            {"/mediathek/x", nullopt, "/"},
        },
        "/home/ann");
}

TEST(SpaceMapProtection, HomesDifferingOnlyInCaseOrSpellingAreOtherPeoples)
{
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/"}, "/"));
    // Both names look the same on screen, but one has a single character for the last letter and
    // the other an "e" plus a combining mark. On Linux these are different bytes and so two
    // different folders.
    const QString composed = QStringLiteral("/home/Zo\u00eb");
    const QString decomposed = QStringLiteral("/home/Zoe\u0301");
    // The owner's name is compared exactly, but a known folder inside the user's own home is still
    // matched with case folded: "/home/ann/documents" stays like "Documents".
    expectRules(
        {
            {"/home/Ann", Rule::otherUserHome, "/"},
            {"/home/Ann/x", Rule::otherUserHome, "/"},
            {"/home/ANN/Documents", Rule::otherUserHome, "/"},
            {"/home/ann/x", nullopt, "/"},
            {"/home/ann/Documents", Rule::homeFolder, "/"},
            {"/home/ann/documents", Rule::homeFolder, "/"},
            {"/root", Rule::otherUserHome, "/"},
            {"/root/.cache/x", Rule::otherUserHome, "/"},
        },
        "/home/ann");
    EXPECT_EQ(refuse(composed + "/x", "/", composed), nullopt);
    EXPECT_EQ(refuse(composed, "/", composed), Rule::homeFolder);
    // If both sides were normalised before comparing, this other person's folder would pass as the
    // user's own.
    EXPECT_EQ(refuse(decomposed + "/x", "/", composed), Rule::otherUserHome);
    EXPECT_EQ(refuse(decomposed, "/", composed), Rule::otherUserHome);
    EXPECT_EQ(refuse("/root/.cache/x", "/", "/root"), nullopt);
    EXPECT_EQ(refuse("/root", "/", "/root"), Rule::homeFolder);
    // The roles swap with the home that is passed: for the administrator, ann's home is another
    // person's.
    EXPECT_EQ(refuse("/home/ann/x", "/", "/root"), Rule::otherUserHome);

    // The Mac's names fold: there "/Users/ANN" is the user's own home.
    ScopedHostLayout mac(PathFixtures::macLayout());
    // This layout takes over from the Linux one for the rest of the test, so the same difference
    // in case now leads to the user's own home.
    EXPECT_EQ(refuse("/Users/ANN/x", "/System/Volumes/Data", "/Users/ann"), nullopt);
    EXPECT_EQ(refuse("/Users/ANN", "/System/Volumes/Data", "/Users/ann"), Rule::homeFolder);
}

// Image-based systems keep homes below "/var", on the root volume or on a
// volume of its own. The home is the user's place: only the system-folder
// answer is lifted, and only for the home itself and what it holds (as the
// host names it, within the scan root); its named and personal folders, the
// Trash's records and items, and the homes beside it stay.
TEST(SpaceMapProtection, AHomeInsideASystemFolderIsTheUsersPlace)
{
    const QString home = QStringLiteral("/var/home/ann");
    // Places the platform Trash inside this home whatever the environment says, so the Trash rows
    // below have a known path.
    ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
    const QString trash = home + "/.local/share/Trash";
    // The home's volume is in turn the root volume, "/var" and "/var/home". The verdicts in the
    // table must not depend on which.
    for (const auto& [mounts, data] : {std::pair{QStringList{"/"}, QString("/")},
                                       std::pair{QStringList{"/", "/var"}, QString("/var")},
                                       std::pair{QStringList{"/", "/var/home"}, QString("/var/home")}}) {
        SCOPED_TRACE(qPrintable(data));
        ScopedHostLayout onLinux(PathFixtures::linuxLayout(mounts, data));
        // The exemption ends at the scan root: "Documents/x" is free from "/" but a system
        // location when only "Projects" is scanned. It also does not reach the Trash, where
        // "files" is kept as a home folder and its items as system locations. Homes beside this
        // one are answered as part of "/var", so they give the system rule and not the rule for
        // another person's home.
        expectRules(
            {
                {home + "/Documents/report.pdf", nullopt, "/"},
                {home + "/Projects/big.iso", nullopt, data},
                {home + "/.cache/x", nullopt, home},
                {home, Rule::homeFolder, "/"},
                {home + "/Library", Rule::homeFolder, "/"},
                {home + "/library", Rule::homeFolder, "/"},
                {home + "/Desktop", Rule::homeFolder, "/"},
                {home + "/Videos", Rule::homeFolder, "/"},
                {trash + "/info", Rule::systemLocation, "/"},
                {trash + "/info/big.iso.trashinfo", Rule::systemLocation, "/"},
                {trash + "/expunged/x", Rule::systemLocation, home},
                {trash + "/files/big.iso", Rule::systemLocation, "/"},
                {trash + "/files/folder/inner", Rule::systemLocation, home},
                {trash + "/files", Rule::homeFolder, "/"},
                // Other people's homes, however like the user's.
                {"/var/home/Ann/x", Rule::systemLocation, "/"},
                {"/var/home/ANN", Rule::systemLocation, "/"},
                {"/var/home/anna/x", Rule::systemLocation, "/"},
                {"/var/home/bob/x", Rule::systemLocation, "/"},
                {"/var/lib/dpkg/status", Rule::systemLocation, "/"},
                // Inside the home, outside the scan root.
                {home + "/Documents/x", Rule::systemLocation, home + "/Projects"},
                {home + "/Projects/x", nullopt, home + "/Projects"},
            },
            home);
        // The exemption compares the home by its exact characters, so the look-alike spelling
        // stays a system place.
        const QString composed = QStringLiteral("/var/home/Zo\u00eb");
        const QString decomposed = QStringLiteral("/var/home/Zoe\u0301");
        EXPECT_EQ(refuse(composed + "/x", "/", composed), nullopt);
        EXPECT_EQ(refuse(decomposed + "/x", "/", composed), Rule::systemLocation);
        EXPECT_EQ(refuse(decomposed, "/", composed), Rule::systemLocation);
        // Only the refusal is checked and not its reason, since in the third layout this folder is
        // itself a mount.
        EXPECT_TRUE(refuse("/var/home", "/", home).has_value());

        // The home and what it holds may be chosen to scan; nothing beside it.
        EXPECT_FALSE(SMP::refusesProtectedTree(home, home));
        EXPECT_FALSE(SMP::refusesProtectedTree(home + "/Projects", home));
        EXPECT_TRUE(SMP::refusesProtectedTree("/var/home/Ann", home));
        EXPECT_TRUE(SMP::refusesProtectedTree("/var/lib", home));
        // The exemption follows the home that is passed: the same folder is refused when the
        // user's home is elsewhere.
        EXPECT_TRUE(SMP::refusesProtectedTree(home + "/Projects", "/home/ann"));
    }
}

TEST(SpaceMapProtection, PersonalFoldersOfThisHostStayLikeTheMacs)
{
    HostLayout layout = PathFixtures::linuxLayout({"/"}, "/");
    // The layout supplies these folders, so the rules need not know their names. "/data/Fotos"
    // shows that a personal folder may lie outside the home.
    layout.personalFolders = [](const QString& home) {
        return QStringList{home + "/Videos", home + "/Templates", home + "/.ssh", home + "/.gnupg", "/data/Fotos"};
    };
    ScopedHostLayout onLinux(layout);
    // Folders from the layout are compared exactly here: "Videos" stays and "videos" may go. Other
    // people's folders of the same name are refused for their owner, not as personal folders.
    expectRules(
        {
            {"/home/ann/Videos", Rule::homeFolder, "/"},
            {"/home/ann/Templates", Rule::homeFolder, "/"},
            {"/home/ann/.ssh", Rule::homeFolder, "/"},
            {"/home/ann/.gnupg", Rule::homeFolder, "/"},
            {"/data/Fotos", Rule::homeFolder, "/"},
            {"/home/ann/Videos/clip.mp4", nullopt, "/"},
            {"/home/ann/videos", nullopt, "/"},
            {"/home/Ann/Videos", Rule::otherUserHome, "/"},
        },
        "/home/ann");
    // The host's own folders, read from the user's settings file.
    TestEnvironment::ThrowawayFolder dir;
    // Nothing exists at this home yet, so the first reading has no settings file and gives the ten
    // standard folders.
    const QString home = QDir(dir.path()).canonicalPath() + "/ann";
    EXPECT_EQ(HostLayout::xdgPersonalFolders(home),
              (QStringList{home + "/Desktop", home + "/Documents", home + "/Downloads", home + "/Music",
                           home + "/Pictures", home + "/Videos", home + "/Templates", home + "/Public",
                           home + "/.ssh", home + "/.gnupg"}));
    // The lines cover a path below $HOME, an absolute one elsewhere, two spellings of the home
    // itself, escaped quotes inside a name, and a relative path. Only the first, second and fourth
    // kinds name a personal folder.
    ASSERT_TRUE(PathFixtures::touch(home + "/.config/user-dirs.dirs",
                                    "# written by the desktop\n"
                                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                    "XDG_DOCUMENTS_DIR=\"/srv/docs/ann\"\n"
                                    "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"
                                    "XDG_TEMPLATES_DIR=\"$HOME\"\n"
                                    "XDG_MUSIC_DIR=\"$HOME/My \\\"Music\\\"\"\n"
                                    "XDG_VIDEOS_DIR=relative\n"));
    const QStringList read = HostLayout::xdgPersonalFolders(home);
    // Folders from the file are added to the standard ones: Documents stays in the list although
    // the file sends it to "/srv/docs/ann".
    for (const QString& folder : QStringList{home + "/Schreibtisch", QStringLiteral("/srv/docs/ann"), home + "/My \"Music\"",
                                  home + "/Documents", home + "/.ssh"})
        EXPECT_TRUE(read.contains(folder)) << qPrintable(folder);
    // An entry naming the home itself is left out, since the home is not one of its own personal
    // folders; it has a rule of its own.
    EXPECT_FALSE(read.contains(home));
    EXPECT_FALSE(read.contains(home + "/relative"));
    EXPECT_FALSE(read.contains("relative"));
}

// The settings file counts only as a regular file within 64 KiB, linked to
// or not; anything else there leaves the standard folders, and never waits.
TEST(SpaceMapProtection, PersonalFoldersAreReadOnlyFromARegularSettingsFile)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString base = QDir(dir.path()).canonicalPath();
    const QByteArray line = "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    // Fills up with a "#" comment to exactly the size asked for: the line, then size minus the
    // line minus one marks, then the line end. At 64 * 1024 that is 65536 bytes, so the next case
    // exceeds the cap by a single byte while its setting stays readable at the top.
    const auto padded = [&](qsizetype size) -> QByteArray {
        return line + QByteArray(size - line.size() - 1, '#') + '\n';
    };
    const QString elsewhere = base + "/elsewhere.dirs";
    ASSERT_TRUE(PathFixtures::touch(elsewhere, line));
    struct Shape {
        const char* name;
        std::function<void(const QString& file)> make;
        bool readsTheFile;
    };
    const QList<Shape> shapes{
        {"regular at the cap", [&](const QString& file) { ASSERT_TRUE(PathFixtures::touch(file, padded(64 * 1024))); },
         true},
        {"one byte over the cap",
         [&](const QString& file) { ASSERT_TRUE(PathFixtures::touch(file, padded(64 * 1024 + 1))); }, false},
        {"link to a regular file",
         [&](const QString& file) {
             // A link does not create the folder it goes into, so the .config folder has to be
             // made first.
             QDir().mkpath(QFileInfo(file).absolutePath());
             ASSERT_TRUE(QFile::link(elsewhere, file));
         },
         true},
        {"link to a named pipe",
         [&](const QString& file) {
             // The link's target is the pipe, so a check of the link alone would not notice that
             // what it leads to is no regular file.
             StuckPipe::make(file + ".pipe");
             ASSERT_TRUE(QFile::link(file + ".pipe", file));
         },
         false},
        {"named pipe", [&](const QString& file) { StuckPipe::make(file); }, false},
        {"missing", [&](const QString& file) { QDir().mkpath(QFileInfo(file).absolutePath()); }, false},
    };
    for (const Shape& shape : shapes) {
        const QString home = base + "/" + shape.name;
        const QString file = home + "/.config/user-dirs.dirs";
        shape.make(file);
        QStringList read;
        // Opening a pipe for reading normally waits for a writer, and none comes here. The reading
        // therefore runs under a helper that reports whether it returned, instead of hanging the
        // whole run.
        EXPECT_TRUE(StuckPipe::readerReturns({file}, [&] { read = HostLayout::xdgPersonalFolders(home); }))
            << shape.name;
        // The setting counts exactly for the shapes marked so. The standard folders must be there
        // in every case, so a file that is refused never leaves the list empty.
        EXPECT_EQ(read.contains(home + "/Schreibtisch"), shape.readsTheFile) << shape.name;
        EXPECT_TRUE(read.contains(home + "/Desktop") && read.contains(home + "/.ssh")) << shape.name;
    }
}

TEST(SpaceMapProtection, TheTrashRecordsStay)
{
    LarkspanRuntime::resetForTesting();
    // The fixture home is the parent of the test home, so the home used in these cases lies inside
    // the fixture.
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", QFileInfo(TestEnvironment::home()).absolutePath().toUtf8());
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/"}, "/"));
    const QString root = PlatformTrash::trashRoot();
    for (const QString& path : QStringList{root + "/info", root + "/info/old.trashinfo", root + "/expunged",
                                           root + "/expunged/x/y", root + "/directorysizes"})
        EXPECT_EQ(refuse(path, "/", TestEnvironment::home()), Rule::systemLocation) << qPrintable(path);
    // "infox" begins like the records folder but is another name, and other entries at the Trash's
    // root are not kept.
    EXPECT_EQ(refuse(root + "/infox", "/", TestEnvironment::home()), nullopt);
    LarkspanRuntime::resetForTesting();
}

TEST(SpaceMapProtection, ThePlatformTrashStaysLikeTheHomeTrash)
{
    LarkspanRuntime::resetForTesting();
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", QFileInfo(TestEnvironment::home()).absolutePath().toUtf8());
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/"}, "/"));
    // The folder holding the items and the root above it are both kept as home folders. The
    // trailing slash in the second call must make no difference.
    EXPECT_EQ(refuse(PlatformTrash::trashFolder(), "/", TestEnvironment::home()), Rule::homeFolder);
    EXPECT_EQ(refuse(PlatformTrash::trashRoot() + "/", "/", TestEnvironment::home()), Rule::homeFolder);
    LarkspanRuntime::resetForTesting();
}

// An item already in a Trash, moved to the Trash again, would leave its
// first record pointing at nothing: the platform Trash and the fixture's own
// keep what they hold, however the item is reached.
TEST(SpaceMapProtection, WhatLiesInATrashStays)
{
    LarkspanRuntime::resetForTesting();
    const QString home = TestEnvironment::home();
    // The fixture keeps a Trash of its own directly in this folder, beside the test home, so the
    // cases below have two Trashes to respect.
    const QString fixtureHome = QFileInfo(home).absolutePath();
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", fixtureHome.toUtf8());
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/"}, "/"));
    TestEnvironment::ThrowawayFolder place(home + "/trash-place-XXXXXX");
    ASSERT_TRUE(place.isValid());
    // The data folder reached through a link: the scan of "/" meets the
    // Trash where it really is.
    const QString data = place.path() + "/data", linked = place.path() + "/data-link";
    ASSERT_TRUE(QDir().mkpath(data + "/Trash/files/old folder"));
    ASSERT_TRUE(QFile::link(data, linked));
    // A second way into the same Trash, by a link that has nothing to do with the configured data
    // folder.
    ASSERT_TRUE(QFile::link(data + "/Trash/files", place.path() + "/to-trash"));
    ScopedEnv dataHome("XDG_DATA_HOME", linked.toUtf8());
    // The platform must report the Trash by the linked spelling. Otherwise the rows that use the
    // real folder would only repeat those that use "files".
    ASSERT_EQ(PlatformTrash::trashFolder(), linked + "/Trash/files");
    const QString files = PlatformTrash::trashFolder(), fixtureTrash = fixtureHome + "/.Trash";
    // The same item is asked about by the configured path, by its real place and through an
    // unrelated link, and stays each time. Free are "filesx", an entry beside "files", and the
    // fixture's ".Trashy" and ".trash", which are other names on a Linux host.
    const QList<Case> cases{
        {files + "/old folder", Rule::systemLocation, "/"},
        {files + "/old folder/inner.txt", Rule::systemLocation, "/"},
        {files + "/.hidden", Rule::systemLocation, "/"},
        {data + "/Trash/files/old folder", Rule::systemLocation, "/"},      // where it really is
        {place.path() + "/to-trash/old folder", Rule::systemLocation, "/"}, // through a link
        {fixtureTrash + "/3F2A-photo.jpg", Rule::systemLocation, "/"},
        {fixtureTrash + "/3F2A-folder/x", Rule::systemLocation, "/"},
        // The Trash folders themselves stay as before; their neighbours move.
        {files, Rule::homeFolder, "/"},
        {data + "/Trash/filesx/a", nullopt, "/"},
        {data + "/Trash/old", nullopt, "/"},
        {fixtureHome + "/.Trashy/a", nullopt, "/"},
        {fixtureHome + "/.trash/a", nullopt, "/"}, // names do not fold here
    };
    expectRules(cases, home);
    LarkspanRuntime::resetForTesting();
}

// Real links in a fixture folder that holds the home.
struct LinkTree {
    // Removed by its bytes: the swap files' names are not all UTF-8.
    TestEnvironment::ThrowawayFolder dir;
    // The members are initialised in the order they are declared: root needs dir and home needs
    // root, so they must not be reordered.
    QString root = QDir(dir.path()).canonicalPath();
    QString home = root + "/home";
    std::unique_ptr<ScopedEnv> fixture;
    std::unique_ptr<ScopedHostLayout> layout;

    LinkTree()
    {
        LarkspanRuntime::resetForTesting();
        // The fixture holds the home, so the temporary folder is not a system place.
        fixture = std::make_unique<ScopedEnv>("LARKSPAN_FIXTURE_HOME", root.toUtf8());
        QDir().mkpath(home + "/Documents");
        QDir().mkpath(home + "/scan");
        QDir().mkpath(root + "/stick/docs");
        HostLayout l = HostLayout::linuxHost(home);
        l.dataVolume = "/";
        // Makes "stick" a volume by the table alone, without a real mount. Its device number is
        // still that of the folder around it, so only the mount lookup can tell it apart.
        l.mountOf = PathFixtures::realPathMounts({"/", root + "/stick"});
        layout = std::make_unique<ScopedHostLayout>(l);
    }
    ~LinkTree() { LarkspanRuntime::resetForTesting(); }
};

// Swap files with those names on disk stay where they lie; the file named
// as a name cut at its first blank would be does not.
TEST(SpaceMapProtection, SwapFilesOfAnyNameStay)
{
    LinkTree t;
    const QString folder = t.home + "/scan";
    const QByteArray native = QFile::encodeName(folder);
    // Joins bytes and not text, since a QString cannot carry every one of these names unchanged.
    const auto inFolder = [&native](const QByteArray& name) { return QByteArray(native + '/' + name); };
    QList<QByteArray> written;
    for (const SwapName& name : oddSwapNames()) {
        // Opened through the system call so that the name reaches the disk byte for byte. O_EXCL
        // makes the call fail if two of the names should ever come out as the same file.
        const int fd = ::open(inFolder(name.bytes).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name.bytes.toHex().constData();
        ::close(fd);
        written << inFolder(name.written);
    }
    // "swap file" cut at its blank would be "swap"; this real file shows whether a shortened name
    // is protected by mistake.
    ASSERT_TRUE(PathFixtures::touch(folder + "/swap"));
    const QByteArray table = swapTableOf(written);
    StartupDiskRoot::setSwapTableForTesting([table] { return table; });
    const std::shared_ptr<void> restore(nullptr, [](void*) { StartupDiskRoot::setSwapTableForTesting({}); });
    // The last name in the table serves as the sign that the whole text has been taken in, before
    // any verdict is asked for.
    const QString last = FileNameText::shown(inFolder(oddSwapNames().last().bytes));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return StartupDiskRoot::activeSwapKeys().contains(SMP::withoutDataPrefix(last)); }));

    for (const SwapName& name : oddSwapNames())
        EXPECT_EQ(refuse(FileNameText::shown(inFolder(name.bytes)), folder, t.home), Rule::systemLocation)
            << name.bytes.toHex().constData();
    // Neither half of "swap file" may be held: not "swap", which exists, and not "file", which
    // does not.
    EXPECT_EQ(refuse(folder + "/swap", folder, t.home), nullopt);
    EXPECT_EQ(refuse(folder + "/file", folder, t.home), nullopt);
}

TEST(SpaceMapProtection, LinksAreJudgedByWhatTheyReach)
{
    LinkTree t;
    ASSERT_TRUE(QFile::link(t.root + "/stick", t.home + "/scan/to-stick"));
    ASSERT_TRUE(QFile::link(t.home, t.home + "/scan/to-home"));
    ASSERT_TRUE(QFile::link(t.home + "/Documents", t.home + "/scan/to-docs"));
    ASSERT_TRUE(QFile::link(t.home + "/scan/loop2", t.home + "/scan/loop1"));
    ASSERT_TRUE(QFile::link(t.home + "/scan/loop1", t.home + "/scan/loop2"));
    const QString scan = t.home + "/scan";

    // The link lies in the scan folder but leads to a volume, a home or a personal folder, and
    // gets that place's rule. One step below, "to-docs/x" becomes Documents/x, which is free like
    // any content.
    EXPECT_EQ(refuse(scan + "/to-stick", scan, t.home), Rule::volumeRoot);
    EXPECT_EQ(refuse(scan + "/to-home", scan, t.home), Rule::homeFolder);
    EXPECT_EQ(refuse(scan + "/to-docs", scan, t.home), Rule::homeFolder);
    EXPECT_EQ(refuse(scan + "/to-docs/x", scan, t.home), nullopt);
    // A loop leads nowhere, so it is judged by its own path, which no rule keeps.
    EXPECT_EQ(refuse(scan + "/loop1", scan, t.home), nullopt);
    // The scan root counts as a volume root although it is a plain folder here. The next line
    // reaches it by a folded key, so another case does not get round this even on a Linux host.
    EXPECT_EQ(refuse(scan, scan, t.home), Rule::volumeRoot);
    EXPECT_EQ(refuse(t.home + "/SCAN/", scan, t.home), Rule::volumeRoot);

    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(scan).constData(), &st), 0);
    const auto device = static_cast<std::int32_t>(st.st_dev);
    // A device that differs from the scan root's means another volume, but only for an entry whose
    // device can be read. The path does not exist yet, so the wrong number has no effect; once the
    // folder is made, the same call refuses it.
    EXPECT_EQ(SMP::refusal(scan + "/x", scan, t.home, device + 1, {}, nullopt, false), nullopt); // missing: no lstat
    QDir().mkpath(scan + "/x");
    EXPECT_EQ(SMP::refusal(scan + "/x", scan, t.home, device + 1, {}, nullopt, false), Rule::otherVolume);
    // With the true device the folder is free again, which shows that the number alone caused the
    // refusal above.
    EXPECT_EQ(SMP::refusal(scan + "/x", scan, t.home, device, {}, nullopt, false), nullopt);
}

TEST(SpaceMapProtection, AnotherCopyOfTheProgramStays)
{
    LinkTree t;
    QDir().mkpath(t.home + "/Apps/Copy.app/Contents/MacOS");
    QDir().mkpath(t.home + "/Apps/Other.app/Contents");
    // The identifier differs from the program's own in case only, and must still be recognised.
    QFile plist(t.home + "/Apps/Copy.app/Contents/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>CFBundleIdentifier</key><string>App.Larkspan.LARKSPAN</string></dict></plist>\n");
    // Closing writes out what is buffered; the rule reads the file by its path just below.
    plist.close();
    EXPECT_EQ(refuse(t.home + "/Apps/Copy.app", t.home, t.home), Rule::ownApp);
    // The identifier belongs to the bundle, so a folder deep inside is judged by the bundle around
    // it. Other.app has no Info.plist and therefore nothing to recognise it by.
    EXPECT_EQ(refuse(t.home + "/Apps/Copy.app/Contents/MacOS", t.home, t.home), Rule::ownApp);
    EXPECT_EQ(refuse(t.home + "/Apps/Other.app/Contents", t.home, t.home), nullopt);
    // Only the refusal is checked, as where the test program lies decides which rule answers
    // first.
    EXPECT_EQ(refuse(QCoreApplication::applicationFilePath(), t.home, t.home).has_value(), true);
}

// Bundles under a scan are anyone's: an Info.plist holding a NUL in its
// identifier reads as damaged (the library's getters would end the process),
// and a link or a pipe in its place is neither followed nor waited on.
TEST(SpaceMapProtection, ACraftedInfoListReadsAsDamaged)
{
    LinkTree t;
    const QString ownID = "app.larkspan.Larkspan";
    const auto place = [&](const QString& bundle, const QByteArray& bytes) {
        ASSERT_TRUE(PathFixtures::touch(t.home + "/Apps/" + bundle + "/Contents/Info.plist", bytes));
    };
    // Cut at the NUL, this identifier would equal the program's own and give ownApp. Read as
    // damaged, it gives no identifier and the bundle is free.
    place("Nul.app", CraftedPropertyLists::stringDictionary({{"CFBundleIdentifier", ownID + QChar(0)}}));
    // Here the identifier is right and the NUL sits in another key, so one damaged entry makes the
    // whole list unreadable.
    place("NulKey.app", CraftedPropertyLists::stringDictionary(
                            {{"CFBundleIdentifier", ownID}, {QString("x") + QChar(0), "y"}}));
    place("Own.app", CraftedPropertyLists::stringDictionary({{"CFBundleIdentifier", ownID}}));
    QDir().mkpath(t.home + "/Apps/Linked.app/Contents");
    // The link leads to a list that does hold the program's identifier, so ownApp for this bundle
    // would mean that the link was followed.
    ASSERT_TRUE(QFile::link(t.home + "/Apps/Own.app/Contents/Info.plist",
                            t.home + "/Apps/Linked.app/Contents/Info.plist"));
    StuckPipe::make(t.home + "/Apps/Piped.app/Contents/Info.plist");

    const struct { const char* bundle; std::optional<Rule> rule; } cases[] = {
        {"Own.app", Rule::ownApp},
        {"Nul.app", nullopt},
        {"NulKey.app", nullopt},
        {"Linked.app", nullopt},
        {"Piped.app", nullopt},
    };
    for (const auto& c : cases) {
        const QString bundle = t.home + "/Apps/" + c.bundle;
        // Starts as the value that four of the five cases must not give, so a call that never
        // stored its answer cannot pass for them.
        std::optional<Rule> rule = Rule::ownApp;
        // An ASSERT, since a reading that did not return leaves no verdict worth comparing.
        ASSERT_TRUE(StuckPipe::readerReturns({t.home + "/Apps/Piped.app/Contents/Info.plist"},
                                             [&] { rule = refuse(bundle + "/Contents", t.home, t.home); }))
            << c.bundle << " waited on a pipe";
        EXPECT_EQ(rule, c.rule) << c.bundle;
    }
}

TEST(SafetyPolicy, BlocksBundlesTheSystemLibraryAndCriticalData)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    using Block = SafetyPolicy::Block;
    // The Applications folder itself has no block, but whatever lies in it does, even a plain text
    // file. Elsewhere a name ending in ".app" in any case counts as a bundle. Critical folders
    // match by whole names with case folded: "Library/Mail/V10/x" is blocked, "Library/Mailbox" is
    // not.
    const struct {
        const char* path;
        std::optional<Block> block;
    } cases[] = {
        {"/Applications/Tool.app/Contents/x", Block::appBundle},
        {"/Users/ann/Downloads/Old.APP", Block::appBundle},
        {"/Applications", nullopt},
        {"/Applications/readme.txt", Block::appBundle},
        {"/Library/Caches/x", Block::systemLibrary},
        {"/System/Volumes/Data/Library", Block::systemLibrary},
        {"/Users/ann/Library/Mail/V10/x", Block::criticalLibrary},
        {"/Users/ann/Library/Group Containers", Block::criticalLibrary},
        {"/users/ann/library/KEYCHAINS", Block::criticalLibrary},
        {"/Users/ann/Library/Caches/x", nullopt},
        {"/Users/ann/Library/Mailbox", nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafetyPolicy::canSelect(c.path, "/Users/ann"), c.block) << c.path;
    // A home of "/" gives no roots, so no path is measured against its Library.
    EXPECT_EQ(SafetyPolicy::homeRoots("/"), QStringList());
    // The entries are already folded and have no leading slash, ready to be joined to a home root
    // that is a key too.
    EXPECT_EQ(SafetyPolicy::criticalRelatives().first(), QStringLiteral("library/keychains"));
}

TEST(SafetyPolicy, AHomeThatIsALinkIsGuardedInBothForms)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/real-home/Library/Mail");
    ASSERT_TRUE(QFile::link(root + "/real-home", root + "/home-link"));
    const QString home = root + "/home-link";
    // Both forms are kept as keys, the spelling that was given first and the real place after it.
    // With either one alone, the same Mail folder could be selected by its other path.
    EXPECT_EQ(SafetyPolicy::homeRoots(home),
              (QStringList{SMP::withoutDataPrefix(home), SMP::withoutDataPrefix(root + "/real-home")}));
    EXPECT_EQ(SafetyPolicy::canSelect(root + "/real-home/Library/Mail/x", home), SafetyPolicy::Block::criticalLibrary);
    EXPECT_EQ(SafetyPolicy::canSelect(home + "/Library/Mail", home), SafetyPolicy::Block::criticalLibrary);
    EXPECT_EQ(SafetyPolicy::canSelect(home + "/Library/Other", home), nullopt);
}

} // namespace

namespace {

// The prepared form answers as the plain call does: for the Mac's layout by
// table, and for every entry of a real tree reached as a walk reaches it,
// each resolved form made from its parent's (a link is never entered).
TEST(SpaceMapProtection, PreparedRefusalAnswersAsThePlainCall)
{
    {
        ScopedHostLayout mac(PathFixtures::macLayout());
        const QString home = QStringLiteral("/Users/ann");
        // The scan root, home, device, programs and flag are fixed once here; each question then
        // brings only the path and its resolved form.
        const SMP::PreparedRefusal prepared(QStringLiteral("/System/Volumes/Data"), home, nullopt, {}, false);
        for (const char* path : {"/System/Volumes/Data", "/", "/Users", "/Users/ann/Documents", "/users/ANN/documents/",
                                 "/Users/bob/x", "/usr/local/bin", "/Volumes/Stick/docs", "/dev/disk1", "/home/x",
                                 "/System/Volumes/Data/private/x", "/Users/ann/Library/Caches/APP.LARKSPAN.LARKSPAN",
                                 "/Users/ann/Library/Mobile Documents/com~apple~CloudDocs", "/Users/ann/Documents/x"})
            EXPECT_EQ(prepared.refusal(path, SMP::resolve(path)), refuse(path, "/System/Volumes/Data", home)) << path;
    }

    LinkTree t;
    const QString scan = t.home + "/scan";
    // Gives the walk something for several rules to answer: a folder named like the program's
    // identifier, a nested tree, a bundle without an Info.plist and a link to a personal folder.
    QDir().mkpath(scan + "/Library/Caches/app.larkspan.Larkspan/x");
    QDir().mkpath(scan + "/Documents/deep/er");
    QDir().mkpath(scan + "/Tool.app/Contents");
    TestEnvironment::touch(scan + "/Documents/deep/er/file");
    ASSERT_TRUE(QFile::link(t.home + "/Documents", scan + "/to-docs"));
    ASSERT_TRUE(QFile::link(t.root + "/stick", t.home + "/stick-link"));
    // Walked through a linked parent: the resolved forms are the real places.
    const QString linked = t.home + "/stick-link/docs";
    QDir().mkpath(t.root + "/stick/docs/inner");
    // The second top is reached through a link in its parent, so its paths and its resolved forms
    // differ from the first step on.
    for (const QString& top : {scan, linked}) {
        const SMP::PreparedRefusal prepared(top, t.home, nullopt, {}, false);
        // Each entry carries its path and its resolved form. Only the top is resolved through the
        // file system.
        std::vector<std::pair<QString, QString>> stack{{top, SMP::resolve(top)}};
        int compared = 0;
        while (!stack.empty()) {
            // Copies the pair, because pop_back destroys the element it was read from.
            const auto [path, resolved] = stack.back();
            stack.pop_back();
            if (QFileInfo(path).isSymLink())
                continue; // a walk skips a link before any rule
            // The plain call resolves the path by itself, so equal verdicts also confirm the
            // resolved form that was built by joining names.
            EXPECT_EQ(prepared.refusal(path, resolved), refuse(path, top, t.home)) << qPrintable(path);
            ++compared;
            if (!QFileInfo(path).isDir())
                continue;
            // The parent's resolved form plus the name is the real place only because links were
            // skipped above; below an entered link the two would part.
            for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                stack.emplace_back(path + "/" + name, resolved + "/" + name);
        }
        // The top and at least one entry must have been compared, or an empty walk would pass. The
        // linked tree holds exactly that: "docs" and "inner".
        EXPECT_GE(compared, 2);
    }
}

} // namespace

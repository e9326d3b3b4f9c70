/*
 * Checks the path functions of SpaceMapProtection against exact expected texts, mounts and yes or
 * no answers, first on literal paths and then on small trees built on disk. Tests whose answers
 * depend on the host install a layout with ScopedHostLayout first, and a layout's mountOf supplies
 * the mounts, so no real volume is needed there. Trees start from a canonicalPath, because resolve
 * returns real places and a temporary folder reached through a link would not match. The last two
 * tests record the plain answers before a ScopedPathMemo exists and then ask again under it, so
 * the uncached functions are the reference.
 */
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"

#include "system/PathFixtures.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

namespace SMP = SpaceMapProtection;
using TestEnvironment::ScopedEnv;

// The paths need not exist. "/a/./b/../c/" drops the dot, then "b" together with its "..", and the
// trailing slash, leaving "/a/c"; a ".." at the root has nothing to remove, so "/../.." is "/".
// Relative and empty input is made absolute. "...", "..b" and "~" are ordinary names and are kept.
TEST(SpaceMapPaths, LexicalForm)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "/"},          {"/", "/"},         {"/a/./b/../c/", "/a/c"}, {"/../..", "/"},
        {"a//b", "/a/b"},   {"///x///", "/x"},  {"/a/b/..", "/a"},        {"~/x", "/~/x"},
        {"/a/.../b", "/a/.../b"}, {"/a\nb/c", "/a\nb/c"},
        // Already lexical, or nearly: the text itself comes back only when nothing changes.
        {"/a/b", "/a/b"},   {"/a/.", "/a"},     {"/.a/..b", "/.a/..b"},   {"/a/b/", "/a/b"}, {"//", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SMP::lexical(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// A key is for comparing, not for opening a file: case is folded, "e" plus U+0301 becomes the
// single U+00E9, and the data volume's prefix is cut. The prefix must end at a whole name, so
// "/System/Volumes/DataX" keeps all of its text while "/SYSTEM/volumes/DATA/" becomes "/".
TEST(SpaceMapPaths, KeysFoldCaseUnicodeAndTheDataPrefix)
{
    const struct {
        QString in;
        QString key;
    } cases[] = {
        {"/System/Volumes/Data", "/"},
        {"/SYSTEM/volumes/DATA/", "/"},
        {"/System/Volumes/Data/Users/Ann", "/users/ann"},
        {"/System/Volumes/DataX", "/system/volumes/datax"},
        {"/Users/ann/Caf\u00e9", "/users/ann/caf\u00e9"},
        {QString("/Users/ann/Cafe\u0301"), "/users/ann/caf\u00e9"},
        {"/USERS/ANN/CAF\u00c9", "/users/ann/caf\u00e9"},
        {"//Users/./ann/../ann/", "/users/ann"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SMP::withoutDataPrefix(c.in), c.key) << qPrintable(c.in);
}

// The trigger is recognised through its key, so the prefixed and upper-case spelling counts as
// well, but what lies below it does not.
TEST(SpaceMapPaths, AutomountTriggersAreNeverResolvedOnAMac)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    EXPECT_TRUE(SMP::isAutomountTrigger("/home"));
    EXPECT_TRUE(SMP::isAutomountTrigger("/System/Volumes/Data/HOME/"));
    EXPECT_FALSE(SMP::isAutomountTrigger("/home/x"));
    // /home exists on this machine; as a trigger it is not resolved.
    EXPECT_EQ(SMP::resolve("/home/"), QStringLiteral("/home"));
    // An unresolved trigger comes back in its lexical form, not as its key: the dot goes and the
    // data prefix stays.
    EXPECT_EQ(SMP::resolve("/System/Volumes/Data/./home"), QStringLiteral("/System/Volumes/Data/home"));

    // The same name is an ordinary folder once a Linux layout is in force, so the trigger rule
    // belongs to the layout and not to the path.
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/"}, "/"));
    EXPECT_FALSE(SMP::isAutomountTrigger("/home"));
}

TEST(SpaceMapPaths, ResolvesLinksAndFallsBackToTheLexicalForm)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/real/inner");
    ASSERT_TRUE(QFile::link(root + "/real", root + "/link"));
    // The two links point at each other. The first is made while its target does not exist yet,
    // which a symbolic link allows.
    ASSERT_TRUE(QFile::link(root + "/loop-a", root + "/loop-b"));
    ASSERT_TRUE(QFile::link(root + "/loop-b", root + "/loop-a"));

    EXPECT_EQ(SMP::resolve(root + "/link/inner/"), root + "/real/inner");
    EXPECT_EQ(SMP::resolve(root + "/link/../link/inner"), root + "/real/inner");
    // Neither a missing path nor the loop below can be resolved, so both come back tidied but
    // otherwise as given, rather than empty.
    EXPECT_EQ(SMP::resolve(root + "/missing//x/"), root + "/missing/x");
    EXPECT_EQ(SMP::resolve(root + "/loop-a/x"), root + "/loop-a/x");
    // System calls end a path at the NUL and would answer for "/real" here. The whole text must
    // come back, or a path would be judged as a different, existing one.
    EXPECT_EQ(SMP::resolve(root + QStringLiteral("/real") + QChar(0) + "/x"), root + QStringLiteral("/real") + QChar(0) + "/x");
}

TEST(SpaceMapPaths, MountContainingWalksUpAndNeverFollowsALink)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/vol/data");
    QDir().mkpath(root + "/home/ann");
    ASSERT_TRUE(QFile::link(root + "/vol", root + "/home/ann/to-vol"));
    HostLayout layout = HostLayout::linuxHost(root + "/home/ann");
    // The table names "/" and the vol folder as mounts, though vol is a plain folder on disk.
    layout.mountOf = PathFixtures::realPathMounts({"/", root + "/vol"});
    ScopedHostLayout scoped(layout);

    // "not/there" does not exist, so the answer comes from the nearest folder above it that does,
    // which is vol/data.
    EXPECT_EQ(SMP::mountContaining(root + "/vol/data/not/there"), std::optional<QString>(root + "/vol"));
    // A link as the last name is an entry of the folder it lies in, hence "/". In the next line
    // the link is on the way to "data", so it is passed through and the answer is the volume it
    // leads to.
    EXPECT_EQ(SMP::mountContaining(root + "/home/ann/to-vol"), std::optional<QString>("/"));
    EXPECT_EQ(SMP::mountContaining(root + "/home/ann/to-vol/data"), std::optional<QString>(root + "/vol"));
    EXPECT_EQ(SMP::mountContaining("/"), std::optional<QString>("/"));

    // An empty Lookup is a failed reading. The result must be nullopt and not "/", so that callers
    // can tell an unknown mount from the root volume.
    layout.mountOf = [](const QString&) { return MountTable::Lookup{}; };
    ScopedHostLayout failing(layout);
    EXPECT_EQ(SMP::mountContaining(root + "/vol"), std::nullopt);
}

TEST(SpaceMapPaths, MountPointsAndRelativeKeys)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    // The first argument is already a folded key, while the mount is spelled as the system names
    // it. A key outside the mount, such as "stickx" against "Stick", comes back whole.
    EXPECT_EQ(SMP::relativeToMount("/volumes/stick/docs", "/Volumes/Stick"), QStringLiteral("/docs"));
    EXPECT_EQ(SMP::relativeToMount("/volumes/stick", "/Volumes/Stick"), QStringLiteral("/"));
    EXPECT_EQ(SMP::relativeToMount("/volumes/stickx/a", "/Volumes/Stick"), QStringLiteral("/volumes/stickx/a"));
    // Keys on the data volume have lost its prefix already, so there is nothing left to cut.
    EXPECT_EQ(SMP::relativeToMount("/users/ann", "/System/Volumes/Data"), QStringLiteral("/users/ann"));
    EXPECT_EQ(SMP::relativeToMount("/usr/bin", "/"), QStringLiteral("/usr/bin"));
    EXPECT_TRUE(SMP::isMountPoint("/Volumes/Stick/", "/Volumes/Stick"));
    EXPECT_TRUE(SMP::isMountPoint("/System/Volumes/Data", "/System/Volumes/Data"));
    // "/" counts as a mount point whatever mount is passed beside it.
    EXPECT_TRUE(SMP::isMountPoint("/", "/Volumes/Stick"));
    EXPECT_FALSE(SMP::isMountPoint("/Volumes/Stick/docs", "/Volumes/Stick"));

    // On Linux a separate /home volume is the data volume: its keys stay whole.
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/", "/home"}, "/home"));
    EXPECT_EQ(SMP::relativeToMount("/home/ann/documents", "/home"), QStringLiteral("/home/ann/documents"));
    EXPECT_EQ(SMP::relativeToMount("/media/usb/docs", "/media/usb"), QStringLiteral("/docs"));

    EXPECT_TRUE(SMP::isInside("/a/b", "/a"));
    EXPECT_TRUE(SMP::isInside("/a", "/a"));
    // Containment goes by whole names, so "/ab" is not in "/a". "/" and the empty text contain
    // nothing here, so a caller that means the entire disk has to handle that case itself.
    EXPECT_FALSE(SMP::isInside("/ab", "/a"));
    EXPECT_FALSE(SMP::isInside("/a", "/"));
    EXPECT_FALSE(SMP::isInside("/a", ""));
}

TEST(SpaceMapPaths, FixtureChildAcceptsBothTemporaryForms)
{
    LarkspanRuntime::resetForTesting();
    // With no fixture home set, no path is a fixture's child.
    EXPECT_FALSE(SMP::fixtureChild("/tmp/f/a"));
    {
        // Where names differ only in case they are different folders.
        ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", "/tmp/f");
        ScopedHostLayout onLinux(HostLayout::linuxHost("/home/ann", "ann"));
        EXPECT_TRUE(SMP::fixtureChild("/private/tmp/f/a"));
        EXPECT_TRUE(SMP::fixtureChild("/tmp/f/a"));
        EXPECT_FALSE(SMP::fixtureChild("/TMP/F/a/b"));
        EXPECT_FALSE(SMP::fixtureChild("/tmp/F/a"));
    }
    // This layout outlasts both blocks below. Names fold under it, which is why "/TMP/F/a/b" is
    // accepted here and refused above.
    ScopedHostLayout mac(HostLayout::macOS());
    {
        ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", "/tmp/f");
        EXPECT_TRUE(SMP::fixtureChild("/private/tmp/f/a"));
        EXPECT_TRUE(SMP::fixtureChild("/tmp/f/a"));
        EXPECT_TRUE(SMP::fixtureChild("/TMP/F/a/b"));
        // The fixture folder is not its own child, "/tmp/fa" merely begins alike, and
        // "/tmp/f/../g" is reduced to "/tmp/g" before it is compared.
        EXPECT_FALSE(SMP::fixtureChild("/tmp/f"));
        EXPECT_FALSE(SMP::fixtureChild("/tmp/fa"));
        EXPECT_FALSE(SMP::fixtureChild("/tmp/f/../g"));
    }
    {
        // The two temporary forms match in the other direction too: the variable holds the
        // "/private" form and the path the short one.
        ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", "/private/tmp/f");
        EXPECT_TRUE(SMP::fixtureChild("/tmp/f/a"));
    }
    LarkspanRuntime::resetForTesting();
}

TEST(SpaceMapPaths, FirmlinkNames)
{
    const QSet<QString> builtIn = SMP::firmlinkNamesFrom(std::nullopt);
    EXPECT_EQ(builtIn.size(), 10);
    EXPECT_TRUE(builtIn.contains("appleinternal"));
    // Each line has two columns parted by tabs, and the name is the first part of the right one,
    // folded: "usr/local" gives "usr", "New Stuff/x" gives "new stuff". Blank lines and the
    // carriage return are dropped. Three lines give 11 names, so the ten built-in ones are kept
    // and repeated ones count once.
    const QSet<QString> read =
        SMP::firmlinkNamesFrom(QByteArray("/Applications\tApplications\n\n/usr/local\t\tusr/local\n/Extra\tNew Stuff/x\r\n"));
    EXPECT_TRUE(read.contains("usr"));
    EXPECT_TRUE(read.contains("new stuff"));
    EXPECT_EQ(read.size(), 11);
    EXPECT_EQ(SMP::firmlinkNames(), builtIn); // this machine has no firmlinks file
}

} // namespace

namespace {

// Under a path memo every answer is the one given without it: links to
// folders, links to files, dangling links, missing entries, links on the way.
TEST(SpaceMapPaths, APathMemoAnswersAsTheFileSystemDoes)
{
    TestEnvironment::ThrowawayFolder dir(TestEnvironment::home() + "/path-memo-XXXXXX");
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/real/inner");
    QFile(root + "/real/inner/file").open(QIODevice::WriteOnly);
    QFile::link(root + "/real", root + "/to-real");
    QFile::link(root + "/real/inner/file", root + "/real/file-link");
    QFile::link(root + "/nowhere", root + "/dangling");
    // A relative target is read from the link's own folder: real/inner/../.. is the root, so
    // real/up/to-real/inner ends at real/inner. Cutting the dots out of the path's own text would
    // not find that.
    QFile::link("inner/../..", root + "/real/up");
    const QStringList paths{root + "/to-real/inner/file", root + "/real/inner/file", root + "/real/file-link",
                            root + "/to-real/file-link", root + "/dangling", root + "/missing/x",
                            root + "/real/up/to-real/inner", root + "/to-real/../real/inner/", "/", "relative"};
    // These answers must be taken before the memo below exists, or it would be compared with
    // itself.
    QStringList resolved, keys;
    QList<std::optional<QString>> mounts;
    for (const QString& path : paths) {
        resolved << SMP::resolve(path);
        keys << SMP::resolvedKey(path);
        mounts << SMP::mountContaining(path);
    }
    const SMP::ScopedPathMemo memo;
    for (int pass = 0; pass < 2; ++pass) { // filling the memo, then from it
        for (qsizetype i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(SMP::resolve(paths[i]), resolved[i]) << qPrintable(paths[i]);
            EXPECT_EQ(SMP::resolvedKey(paths[i]), keys[i]) << qPrintable(paths[i]);
            EXPECT_EQ(SMP::mountContaining(paths[i]), mounts[i]) << qPrintable(paths[i]);
        }
    }
    // A fixed expectation, so that the comparison above cannot pass with both sides wrong in the
    // same way.
    EXPECT_EQ(SMP::resolve(root + "/to-real/inner/file"), root + "/real/inner/file");
}

// A memo works a folder's entries out from the folder (its mount read once):
// on a real tree with links, a loop, a mount below, a file mounted over
// another and a view, every path, in walk order and children first, answers
// as without a memo, for the mount and for the rules.
TEST(SpaceMapPaths, EntriesJudgedFromTheirFolderAnswerAsAlone)
{
    TestEnvironment::ThrowawayFolder dir(TestEnvironment::home() + "/folder-memo-XXXXXX");
    const QString root = QDir(dir.path()).canonicalPath();
    for (const char* folder : {"/a/b/c", "/a/m", "/a/v", "/d"})
        QDir().mkpath(root + folder);
    for (const char* file : {"/a/b/c/f", "/a/b/g", "/a/over", "/a/under", "/d/h"})
        TestEnvironment::touch(root + file, "x");
    QFile::link(root + "/a", root + "/d/to-a");
    QFile::link(root + "/loop-y", root + "/loop-x");
    QFile::link(root + "/loop-x", root + "/loop-y");
    QFile::link("b/c/f", root + "/a/f-link");
    // The first function sets up the mounts and the second does the checking. It runs in a child,
    // so it gathers its findings as text, and the parent does the expecting.
    const QByteArray report = MountNamespace::inChild(
        [&] {
            return MountNamespace::tmpfs(root + "/a/m") && MountNamespace::bind(root + "/a/under", root + "/a/over")
                && MountNamespace::bind(root + "/a/b", root + "/a/v");
        },
        [&]() -> QByteArray {
            // Made after the tmpfs is mounted, since folders made earlier at that place would be
            // hidden beneath it.
            QDir().mkpath(root + "/a/m/inside/deep");
            // A walk that does not enter links never reaches these: a missing path, one through
            // the loop, and two through the link to "a".
            QStringList paths{root, root + "/missing/x", root + "/loop-x/z", root + "/d/to-a/b/c/f",
                              root + "/d/to-a/m/inside/deep", root + "/a/v/c/f"};
            // A folder is listed before its entries are, so reading the list backwards gives
            // children first. Links are listed but not entered.
            for (QStringList stack{root}; !stack.isEmpty();) {
                const QString at = stack.takeLast();
                for (const QString& name :
                     QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                    paths << at + "/" + name;
                    if (QFileInfo(at + "/" + name).isDir() && !QFileInfo(at + "/" + name).isSymLink())
                        stack << at + "/" + name;
                }
            }
            const QString home = TestEnvironment::home();
            // With the root's device too: an entry on another device is
            // judged by the device its stat gives.
            const std::optional<SMP::EntryStat> rootStat = SMP::entryStat(root);
            // The rules take the device as a 32-bit number, so the stat's wider value is narrowed
            // before it is handed over.
            const std::optional<std::int32_t> rootDevice =
                rootStat ? std::optional<std::int32_t>(std::int32_t(rootStat->device)) : std::nullopt;
            QList<std::optional<QString>> mounts;
            QList<std::optional<SpaceMapRule>> rules, deviceRules;
            QList<std::optional<SMP::EntryStat>> stats;
            for (const QString& path : paths) {
                mounts << SMP::mountContaining(path);
                rules << SMP::refusal(path, root, home, std::nullopt, {}, std::nullopt, false);
                deviceRules << SMP::refusal(path, root, home, rootDevice, {}, std::nullopt, false);
                stats << SMP::entryStat(path);
            }
            QByteArray problems;
            // Each order with and without the entry's stat handed in, as a
            // walk that read it hands it.
            for (const bool childrenFirst : {false, true}) {
                for (const bool givenStat : {false, true}) {
                    // A new memo for each combination, so that no order is answered from what
                    // another one left behind.
                    const SMP::ScopedPathMemo memo;
                    const SMP::PreparedRefusal prepared(root, home, std::nullopt, {}, false);
                    const SMP::PreparedRefusal withDevice(root, home, rootDevice, {}, false);
                    for (qsizetype k = 0; k < paths.size(); ++k) {
                        const qsizetype i = childrenFirst ? paths.size() - 1 - k : k;
                        // A path without a stat, such as the missing one, falls back to the plain
                        // calls even in the round that hands stats in.
                        const std::optional<SMP::EntryStat> entry = givenStat ? stats[i] : std::nullopt;
                        const QString resolved = entry ? SMP::resolve(paths[i], *entry) : SMP::resolve(paths[i]);
                        if ((entry ? SMP::mountContaining(paths[i], *entry) : SMP::mountContaining(paths[i])) != mounts[i])
                            problems += "mount of " + paths[i].toUtf8() + "; ";
                        if (prepared.refusal(paths[i], resolved, std::nullopt, entry) != rules[i])
                            problems += "rule of " + paths[i].toUtf8() + "; ";
                        if (withDevice.refusal(paths[i], resolved, std::nullopt, entry) != deviceRules[i])
                            problems += "rule with the device of " + paths[i].toUtf8() + "; ";
                    }
                }
            }
            // The tmpfs is another device: an entry in it is judged so.
            if (deviceRules[paths.indexOf(root + "/a/m/inside")] != SpaceMapRule::otherVolume)
                problems += "the mount's device was not seen; ";
            // Shows that the mounts took effect. The file bound over another is a mount of its
            // own, so its answer is its own path and not the folder's mount.
            if (mounts[paths.indexOf(root + "/a/m/inside")] != root + "/a/m" || mounts[paths.indexOf(root + "/a/over")] != root + "/a/over")
                problems += "the mounts were not seen; ";
            return problems;
        });
    // "skip" is the child's word for a system that refuses the mounts; an empty report means that
    // every answer agreed.
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
}

} // namespace

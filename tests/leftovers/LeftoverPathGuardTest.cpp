/*
 * Checks which paths the leftover guard refuses and for which reason, mostly by tables of a path
 * and its expected answer. The paths lie in a throwaway home, where the tests place real files,
 * symbolic links and, in one case, a bind mount, so that answers about links come from the disk.
 * The tables pin the order of the rules as well: a path that breaks two of them must report the
 * earlier one. Further tests cover the cache of link answers, fixture mode and the matching of
 * running applications. The base fixture clears runtime state and cached answers around each test,
 * so no test depends on another.
 */
#include "LeftoverTestSupport.h"

#include "leftovers/LeftoverFiles.h"
#include "support/MountNamespace.h"

#include <atomic>
#include "support/TestEnvironment.h"

using namespace LeftoverTestSupport;
namespace AL = AppLeftovers;
using PathRefusal = AL::LeftoverRefusal;

class PathGuardTest : public LeftoverTest {
protected:
    TempHome home;
    // The defaults state no facts and leave the cache off, which is the strict form used before a
    // move. A test that wants the discovery behaviour has to pass true for the cache itself.
    std::optional<PathRefusal> refusal(const QString& path, const AL::GuardFacts& facts = {}, bool cache = false)
    {
        return AL::pathRefusal(path, home.path(), cache, facts);
    }
};

TEST_F(PathGuardTest, ChainByTable)
{
    // The link targets must exist before the table runs. Both links have acceptable names inside
    // Library/Caches but lead to Elsewhere, one to a folder and one to a plain file, so a check of
    // the spelled path alone would accept them.
    writeBytes(home("Elsewhere/file"), "x");
    makeLink(home("Elsewhere"), home("Library/Caches/linked"));
    makeLink(home("Elsewhere/file"), home("Library/Caches/com.vendor.file"));
    const QString h = home.path();
    // Spelling must not change the verdict: a doubled slash, a trailing slash, "../Caches" and a
    // leading "~" all come down to the accepted Library/Caches/com.vendor.x. Letter case does not
    // hide a protected folder either, as "/library/launchagents" shows, yet "Foo.APP" is not
    // accepted as an application bundle. A root such as Library/Caches is itself protected, while
    // an entry inside it may pass.
    const struct { QString path; std::optional<PathRefusal> expected; } cases[] = {
        {s(""), PathRefusal::protectedItem},
        {s("  "), PathRefusal::protectedItem},
        {s("/"), PathRefusal::protectedItem},
        {h + s("/Library"), PathRefusal::protectedItem},
        {s("/Library"), PathRefusal::protectedItem},
        {h + s("/Library/Caches"), PathRefusal::protectedItem},
        {s("/Library/Caches"), PathRefusal::protectedItem},
        {h + s("/Library/Cookies/"), PathRefusal::protectedItem},
        {h + s("/Library/Logs/DiagnosticReports"), PathRefusal::protectedItem},
        {s("/Library/Preferences/ByHost"), PathRefusal::protectedItem},
        {h + s("/library/launchagents"), PathRefusal::protectedItem},
        {h, PathRefusal::protectedItem},
        {s("/System/Library/Caches/x"), PathRefusal::protectedItem},
        {s("/usr/lib/x"), PathRefusal::protectedItem},
        {s("/System/Volumes/Data") + h + s("/Library/Caches/com.vendor.x"), PathRefusal::apple},
        {h + s("/Library/Preferences/com.apple.finder.plist"), PathRefusal::apple},
        {h + s("/Library/Group Containers/group.com.apple.notes"), PathRefusal::apple},
        {h + s("/Library/Mail/com.vendor.x"), PathRefusal::outsideExpectedLocation},
        {h + s("/Documents2/com.vendor.x"), PathRefusal::outsideExpectedLocation},
        {s("Library/Caches/com.vendor.x"), PathRefusal::outsideExpectedLocation},
        {s("/Applications/Foo.app/Contents/Helper.app"), PathRefusal::outsideExpectedLocation},
        {s("/Applications/Foo.app/Contents/Info.plist"), PathRefusal::outsideExpectedLocation},
        {s("/Applications/Foo.APP"), PathRefusal::outsideExpectedLocation},
        {s("/Volumes/X/Foo.app"), PathRefusal::protectedItem},
        {h + s("/Library/Caches/linked"), PathRefusal::outsideExpectedLocation},
        {h + s("/Library/Caches/linked/inner"), PathRefusal::outsideExpectedLocation},
        {h + s("/Library/Caches/com.vendor.file"), PathRefusal::outsideExpectedLocation},
        {h + s("/Library/Caches/com.vendor.x"), std::nullopt},
        {h + s("/Library/Caches//com.vendor.x/"), std::nullopt},
        {h + s("/Library/Caches/../Caches/com.vendor.x"), std::nullopt},
        {s("~/Library/Caches/com.vendor.x"), std::nullopt},
        {h + s("/Library/Preferences/ByHost/com.vendor.x.0123456789AB.plist"), std::nullopt},
        {s("/Library/LaunchDaemons/com.vendor.x.plist"), std::nullopt},
        {s("/Applications/Foo.app"), std::nullopt},
        {s("/Applications/Tools/Foo.app"), std::nullopt},
        {h + s("/Applications/Foo.app"), std::nullopt},
    };
    // Each row is asked without the cache and then with it, because the cache may save work but
    // must never change an answer while the disk stays the same.
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.path), c.expected) << c.path.toStdString();
        EXPECT_EQ(refusal(c.path, {}, true), c.expected) << "cached " << c.path.toStdString();
    }
}

TEST_F(PathGuardTest, AccessAndRunningApplicationsComeLast)
{
    const QString h = home.path();
    const QString prefs = h + s("/Library/Preferences/");
    // The same access fact is given twice. The preference file passes the location rule and so
    // reports the access problem; the Mail path fails on location first, which shows that access
    // is judged later.
    EXPECT_EQ(refusal(prefs + s("com.vendor.x.plist"), {true, {}, {}}), PathRefusal::needsFullDiskAccess);
    EXPECT_EQ(refusal(h + s("/Library/Mail/x"), {true, {}, {}}), PathRefusal::outsideExpectedLocation);

    // The running identifiers differ from the file names in letter case on purpose. The path "/"
    // is a prefix of every absolute path, so the rows expecting false also prove that it is not
    // taken as a running bundle.
    const AL::GuardFacts running{false, {s("Com.Vendor.X"), s("com.vendor.app"), s("")},
                                 {s("/Applications/Run.app"), s("/")}};
    // For "com.vendor.x.0123456789ab.plist" the suffix and then the host token fall away, leaving
    // com.vendor.x, which is running. In "com.vendor.x.extra.plist" the word "extra" is no host
    // token, so the name belongs to another identifier and stays free.
    const struct { QString path; bool blocked; } cases[] = {
        {prefs + s("com.vendor.x.plist"), true},
        {prefs + s("ByHost/com.vendor.x.0123456789ab.plist"), true},
        {prefs + s("ByHost/com.vendor.x.01234567-89AB-CDEF-0123-456789ABCDEF.plist"), true},
        {h + s("/Library/Group Containers/group.com.vendor.x"), true},
        {h + s("/Library/Group Containers/groups.com.vendor.x"), true},
        {prefs + s("com.vendor.x.extra.plist"), false},
        {prefs + s("com.vendor.xy.plist"), false},
        {h + s("/Library/Application Support/com.vendor.app"), true}, // its identifier ends like a suffix
        {h + s("/Library/Application Support/com.vendor"), false},
        {s("/Applications/Run.app"), true},
        {s("/Applications/Runner.app"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.path, running), c.blocked ? std::optional(PathRefusal::runningApp) : std::nullopt)
            << c.path.toStdString();
        // Without running facts the same path is accepted, so the refusal above can come only from
        // the running applications and not from an earlier rule.
        EXPECT_EQ(refusal(c.path), std::nullopt) << "discovery " << c.path.toStdString();
    }
    // Blocking also works downwards: a path inside a running bundle is busy, and the trailing
    // slash on the running path makes no difference.
    EXPECT_TRUE(AL::blockedByRunningApp(s("/Applications/Run.app/Contents/x"), {}, {s("/Applications/Run.app/")}));
    // A bare root and a relative path are unusable as running paths and must block nothing;
    // otherwise "/" would make every item on the disk busy.
    EXPECT_FALSE(AL::blockedByRunningApp(s("/Applications/Run.app"), {}, {s("/"), s("x")}));
    EXPECT_FALSE(AL::blockedByRunningApp(s("/a/b"), {}, {}));

    // Running paths on this host are programs inside bundles: whatever holds
    // one is busy, a sibling that begins with the same letters is not.
    const QStringList programs{s("/Applications/Tool.app/Contents/MacOS/engine"),
                               h + s("/Library/Application Support/com.vendor.sync/bin/agent")};
    // Matching goes by whole path components. The running program Contents/MacOS/engine blocks
    // itself, Contents and Tool.app, but not its neighbour Contents/Resources, and
    // "Tool.application" only shares leading letters.
    const struct { QString path; bool blocked; } holding[] = {
        {s("/Applications/Tool.app"), true},
        {s("/Applications/Tool.app/Contents"), true},
        {s("/Applications/Tool.app/Contents/MacOS/engine"), true},
        {s("/Applications/Tool.application"), false},
        {s("/Applications/Tool.app/Contents/Resources"), false},
        {s("/Applications/Tools.app"), false},
        {h + s("/Library/Application Support/com.vendor.sync"), true},
        {h + s("/Library/Application Support/com.vendor.syncer"), false},
    };
    for (const auto& c : holding) {
        EXPECT_EQ(AL::blockedByRunningApp(c.path, {}, programs), c.blocked) << c.path.toStdString();
        // Only bundle rows go through the whole chain. A path such as Tool.app/Contents would be
        // refused for its location before the running check was reached.
        if (c.blocked && c.path.endsWith(s(".app"))) {
            EXPECT_EQ(refusal(c.path, {false, {}, programs}), PathRefusal::runningApp) << c.path.toStdString();
        }
    }
}

TEST_F(PathGuardTest, FixtureModeAsksTheDeletionGuard)
{
    // From here on the runtime counts the temporary home as the fixture. Paths elsewhere become
    // outsideFixture, except a protected root such as /Library/Caches, which keeps its own reason
    // because that rule answers first.
    enterFixture(home.path());
    const QString h = home.path();
    EXPECT_EQ(refusal(h + s("/Library/Caches")), PathRefusal::protectedItem);
    EXPECT_EQ(refusal(s("/Library/Caches")), PathRefusal::protectedItem);
    EXPECT_EQ(refusal(h + s("/Library/Caches/com.vendor.x")), std::nullopt);
    EXPECT_EQ(refusal(s("/Library/Caches/com.vendor.x")), PathRefusal::outsideFixture);
    EXPECT_EQ(refusal(s("/Applications/Foo.app")), PathRefusal::outsideFixture);
    EXPECT_EQ(refusal(h + s("/Applications/Foo.app")), std::nullopt);
    // Accepted by the deletion guard, then judged by the location rule.
    EXPECT_EQ(refusal(h + s("/Library/Mail/x")), PathRefusal::outsideExpectedLocation);
}

TEST_F(PathGuardTest, CachedLinkAnswersUntilCleared)
{
    std::atomic_int probes{0};
    // The hook holds a reference to the local counter, so it has to be removed before this test
    // returns. The base fixture does not do that.
    LeftoverFiles::setLinkProbeHook([&](const QString&) { ++probes; });
    const QString path = home("Library/Caches/com.vendor.x/inner");
    writeBytes(path, "x");

    EXPECT_EQ(refusal(path, {}, true), std::nullopt);
    const int first = probes.load();
    EXPECT_EQ(first, 3); // Caches, com.vendor.x, inner
    // The repeated question must be answered from memory alone, hence the unchanged probe count.
    EXPECT_EQ(refusal(path, {}, true), std::nullopt);
    EXPECT_EQ(probes.load(), first);

    // A link made after the first answer: discovery keeps the old answer, the
    // check before a move (cache off) sees it.
    TestEnvironment::removeTree(QFile::encodeName(home("Library/Caches/com.vendor.x")));
    // The target holds a file called "inner" too, so the old path still leads to an existing file
    // after the swap. The refusal that follows is therefore about the link and not about a missing
    // item.
    writeBytes(home("Elsewhere/inner"), "x");
    makeLink(home("Elsewhere"), home("Library/Caches/com.vendor.x"));
    EXPECT_EQ(refusal(path, {}, true), std::nullopt);
    EXPECT_EQ(refusal(path, {}, false), PathRefusal::outsideExpectedLocation);
    // Clearing drops the outdated acceptance. The counter restarts at zero so that a positive
    // count proves the disk was looked at again.
    AL::clearEscapeAnswers();
    probes = 0;
    EXPECT_EQ(refusal(path, {}, true), PathRefusal::outsideExpectedLocation);
    EXPECT_GT(probes.load(), 0);
    LeftoverFiles::setLinkProbeHook({});
}

TEST_F(PathGuardTest, AProtectedFolderShownThroughABindMountIsRefusedWhereItIs)
{
    writeBytes(home("Documents/secret.txt"), "secret");
    QDir().mkpath(home("Library/Caches/com.vendor.editor"));
    // The first callback sets up the mount and the second runs the check and reports in bytes:
    // empty means the expected refusal, "skip" means mounting was not possible, and "answered -1"
    // means the path was accepted.
    const QByteArray report = MountNamespace::inChild(
        [&] { return MountNamespace::bind(home("Documents"), home("Library/Caches/com.vendor.editor")); },
        [&] {
            // The spelled path is an ordinary cache entry and no symbolic link is involved, so the
            // guard has to recognise the mounted Documents folder. The expected reason is
            // protectedItem, not the location refusal that links get.
            const std::optional<PathRefusal> answer = refusal(home("Library/Caches/com.vendor.editor/secret.txt"));
            return answer == PathRefusal::protectedItem ? QByteArray()
                                                        : "answered " + QByteArray::number(answer ? int(*answer) : -1);
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
}

TEST(PathGuardRules, ComponentMatchesAndCategoryRoots)
{
    // A component matches when it is the identifier itself, the identifier with one host token at
    // its end, or a group form of it. Anything after the token, as in "com.a.b.0123456789ab.x",
    // makes it another name.
    EXPECT_TRUE(AL::componentMatches(s("com.a.b"), s("com.a.b")));
    EXPECT_TRUE(AL::componentMatches(s("com.a.b.0123456789ab"), s("com.a.b")));
    EXPECT_TRUE(AL::componentMatches(s("group.com.a.b"), s("com.a.b")));
    EXPECT_FALSE(AL::componentMatches(s("com.a.b.c"), s("com.a.b")));
    EXPECT_FALSE(AL::componentMatches(s("com.a.b.0123456789ab.x"), s("com.a.b")));
    EXPECT_FALSE(AL::componentMatches(s("com.a.b"), s("")));
    EXPECT_TRUE(AL::containsAppleIdentifier(s("/x/com.apple.Safari.savedState/y")));
    // The letters "com.apple" must end at a part boundary, so "com.applesauce" is not taken for an
    // Apple identifier.
    EXPECT_FALSE(AL::containsAppleIdentifier(s("/x/com.applesauce.y")));
}

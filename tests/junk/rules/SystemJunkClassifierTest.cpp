/*
 * Pins down the rules that decide which paths may be offered as junk, which must stay, and which
 * category or application a path belongs to. Most tests run a table of paths through one rule and
 * name the failing path. Many results depend on the host layout in force, so those tests hold a
 * scoped layout for their whole body: the Mac's with /Users/ann as home, or a Linux one. Paths
 * written with ~ count on the rule to expand them against the home it is given, while a few
 * lower-level rules are fed paths already in comparable form. The two home hooks tested along the
 * way are process-wide state and are put back afterwards.
 */
#include "support/TestEnvironment.h"
#include "junk/rules/JunkCategory.h"
#include "junk/rules/JunkWhitelistHome.h"
#include "junk/rules/SystemJunkClassifier.h"
#include "junk/rules/SystemJunkHistoryHome.h"
#include "junk/rules/SystemJunkPaths.h"
#include "platform/HostLayout.h"
#include "platform/PlatformTrash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace C = SystemJunkClassifier;

namespace {

// Passed to the rules explicitly, so expected strings do not depend on the account that runs the
// tests.
const QString kHome = QStringLiteral("/Users/ann");

// The Mac's rules, on the Mac's layout: names fold, homes under /Users.
struct OnTheMac {
    // Held as a member so that one named OnTheMac at the top of a test lasts to its end. An
    // unnamed temporary would be destroyed at the end of its own statement, before the first
    // check.
    ScopedHostLayout layout{HostLayout::macOS()};
};

using TestEnvironment::s;

} // namespace

// Spaces and tabs go from both ends, a leading ~ that stands alone or before a slash becomes the
// home, and then an absolute path has its dots and doubled slashes resolved. In "/a/./b/../c/" the
// dot drops out and ".." cancels b, leaving /a/c; ".." at the root stays at the root. A relative
// path is trimmed but otherwise left as written, and ~ann is not expanded.
TEST(SystemJunkNormalize, ExpandsTrimsAndResolves)
{
    const OnTheMac mac;
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"  ~/Library/Caches/ ", "/Users/ann/Library/Caches"},
        {"~", "/Users/ann"},
        {"~ann/x", "~ann/x"},
        {"/a/./b/../c/", "/a/c"},
        {"//a///b", "/a/b"},
        {"/../../usr", "/usr"},
        {"/", "/"},
        {"", ""},
        {" \t ", ""},
        {"\t relative/x/../y ", "relative/x/../y"},
        {"\n/a", "\n/a"}, // line breaks are not trimmed
    };
    // The raw input is printed because every row fails at this same statement.
    for (const auto& c : cases)
        EXPECT_EQ(C::normalize(s(c.path), kHome), s(c.expected)) << c.path;
}

// The comparable form lets two spellings of one place match as plain text: the data volume's
// prefix is dropped, /tmp, /var and /etc gain the /private they link to, and case is folded.
// Prefixes match whole names only, so /variable is not taken for /var.
TEST(SystemJunkPaths, ComparableForm)
{
    const OnTheMac mac;
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/System/Volumes/Data/Users/Ann/Library", "/users/ann/library"},
        {"/System/Volumes/Data", "/"},
        {"/System/Volumes/Data/", "/"},
        {"/tmp/x", "/private/tmp/x"},
        {"/var", "/private/var"},
        {"/etc/hosts", "/private/etc/hosts"},
        {"/variable", "/variable"},
        {"/Library/", "/library"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemJunkPaths::comparable(s(c.path)), s(c.expected)) << c.path;

    // Composed and decomposed forms of one name compare equal.
    const QString decomposed = QStringLiteral("/Users/Ann/Cafe") + QChar(0x0301);
    // The single character U+00E9, against a plain e followed by the combining accent U+0301
    // above.
    const QString composed = QStringLiteral("/users/ann/caf") + QChar(0x00e9);
    // Only one side goes through comparable(), so this also fixes the output itself as lower case
    // and composed, not merely as equal for both spellings.
    EXPECT_EQ(SystemJunkPaths::comparable(decomposed), composed);
}

// True means the path must stay. Some rows protect a whole tree, such as ~/Documents; others
// protect a folder whose contents may still go, such as ~/Library/Caches. Blank input counts as
// protected, so a missing value leads to keeping. The last row starts in Caches but resolves to
// ~/Documents/x, so dots must be resolved before the prefix is judged.
TEST(SystemJunkProtectedRoot, ProtectsRootsHomeContentAndOtherUsers)
{
    const OnTheMac mac;
    const char* protectedPaths[] = {
        "/", "/Applications", "/Users", "~", "~/", "~/Library", "~/Library/Caches", "~/library/caches/",
        "~/Documents", "~/Documents/report.pdf", "~/Desktop/x", "~/Downloads", "~/Downloads/notes.txt",
        "/usr/local/bin", "/Volumes/Backup", "/private/var/folders", "/var/folders", "/tmp",
        "/Users/bob/Library/Caches/x", "~/.Trash/old", "~/Library/Mobile Documents/x",
        "~/Library/CloudStorage/Drive/x", "~/Library/Caches/Larkspan", "~/Library/Caches/app.larkspan.Larkspan/x",
        "~/Library/Application Support/Larkspan/state.json", "/System/Volumes/Data/Users/ann/Documents/x",
        "", "   ", "/Library/Caches", "/private/var/log", "~/Library/Preferences", "~/Pictures",
        "~/Library/Caches/../../Documents/x",
    };
    for (const char* path : protectedPaths)
        EXPECT_TRUE(C::isProtectedRoot(s(path), kHome)) << path;

    // Near neighbours of the protected rows. Being open here does not make a path deletable:
    // ~/Library/Preferences/x.plist passes this check, yet the allow list in AllowListTable
    // refuses it.
    const char* open[] = {
        "~/Library/Caches/com.example.app", "/Library/Caches/com.example.helper", "/Users/Shared/x",
        "~/Downloads/setup.dmg", "~/Library/Preferences/x.plist", "/Library/Logs/x",
    };
    for (const char* path : open)
        EXPECT_FALSE(C::isProtectedRoot(s(path), kHome)) << path;
}

TEST(SystemJunkProtectedRoot, LeftoverInstallersAtTheTopOfTheSearchedFoldersMayGo)
{
    const OnTheMac mac;
    // What the Installers screen lists may move; System Junk still offers
    // only the installers in Downloads.
    const char* movable[] = {
        "~/Downloads/backup.zip", "~/Desktop/Setup.DMG", "~/desktop/tool.pkg", "~/Desktop/big.ZIP",
        "~/Library/Mobile Documents/com~apple~CloudDocs/Downloads/os.iso",
    };
    // Both rules are asked about each path because they must disagree: the protection lets the
    // file go, while the allow list does not offer it.
    for (const char* path : movable) {
        EXPECT_FALSE(C::isProtectedRoot(s(path), kHome)) << path;
        EXPECT_FALSE(C::isDeletableLocation(s(path), kHome)) << path;
    }
    EXPECT_TRUE(C::isDeletableLocation(s("~/Downloads/Setup.DMG"), kHome));
    // Each row misses the exception by one detail: a wrong ending, a folder too deep, nothing
    // before the ending, a character after it, or a folder that is not searched. The last row
    // looks like an installer until ".." turns it into ~/Desktop/notes.txt. Depth counts by type
    // as well: a zip in a subfolder of Downloads stays, while AllowListTable lets a pkg there go.
    const char* kept[] = {
        "~/Desktop/notes.txt", "~/Desktop/sub/setup.dmg", "~/Desktop/.dmg", "~/Desktop/x.dmg.",
        "~/Downloads/sub/backup.zip", "~/Documents/setup.dmg", "~/Library/Mobile Documents/com~apple~CloudDocs/x.dmg",
        "~/Library/Mobile Documents/com~apple~CloudDocs/Downloads", "~/Library/Mobile Documents/x/Downloads/x.dmg",
        "~/Desktop", "~/Desktop/Setup.DMG/../notes.txt",
    };
    for (const char* path : kept)
        EXPECT_TRUE(C::isProtectedRoot(s(path), kHome)) << path;
}

TEST(SystemJunkProtectedRoot, OtherUsersHomesAndTemporaryHomes)
{
    const OnTheMac mac;
    // isOtherUserHome and isBlockedTree are given lower-case paths with /private already in place,
    // the form comparable() yields on the Mac.
    const QString ann = QStringLiteral("/users/ann");
    EXPECT_FALSE(C::isOtherUserHome(QStringLiteral("/users/shared/x"), ann));
    EXPECT_FALSE(C::isOtherUserHome(QStringLiteral("/users"), ann));
    EXPECT_FALSE(C::isOtherUserHome(QStringLiteral("/users/ann/x"), ann));
    EXPECT_TRUE(C::isOtherUserHome(QStringLiteral("/users/bob"), ann));
    // With a home outside /users no folder there is the user's own, so bob is still someone else.
    // The shared folder is nobody's home in either case.
    EXPECT_TRUE(C::isOtherUserHome(QStringLiteral("/users/bob/x"), QStringLiteral("/home/ann")));
    EXPECT_FALSE(C::isOtherUserHome(QStringLiteral("/users/shared"), QStringLiteral("/home/ann")));

    // The temporary tree is blocked as a whole, but a home inside it is exempt, or tests could not
    // use a temporary home. The exemption does not reach that home's documents, which stay
    // blocked.
    const QString fixture = QStringLiteral("/private/tmp/fixture");
    EXPECT_FALSE(C::isBlockedTree(QStringLiteral("/private/tmp/fixture/library/caches/x"), fixture));
    EXPECT_TRUE(C::isBlockedTree(QStringLiteral("/private/tmp/other"), fixture));
    EXPECT_TRUE(C::isBlockedTree(QStringLiteral("/private/tmp/fixture/documents/x"), fixture));
    // A home written through the /tmp link is the same folder.
    EXPECT_FALSE(C::isProtectedRoot(QStringLiteral("/tmp/fixture/Library/Caches/x"), QStringLiteral("/private/tmp/fixture")));
    // The reverse of the check above: here the home is written through the link and the path is
    // not. Both must be brought to one form before they are compared.
    EXPECT_TRUE(C::isDeletableLocation(QStringLiteral("/private/tmp/fixture/Library/Caches/x"), QStringLiteral("/tmp/fixture")));
}

// An exact node guards the folder itself and says nothing about its children: /library/caches
// matches, /library/caches/x does not. The tree rules have to cover whatever needs protection
// below it.
TEST(SystemJunkProtectedRoot, ExactNodesProtectOnlyThemselves)
{
    const OnTheMac mac;
    const QString h = QStringLiteral("/users/ann");
    EXPECT_TRUE(C::isExactProtectedNode(QStringLiteral("/library/caches"), h));
    EXPECT_FALSE(C::isExactProtectedNode(QStringLiteral("/library/caches/x"), h));
    EXPECT_TRUE(C::isExactProtectedNode(QStringLiteral("/users/ann/library/developer"), h));
    EXPECT_TRUE(C::isExactProtectedNode(QStringLiteral("/users/ann/applications"), h));
    EXPECT_FALSE(C::isExactProtectedNode(QStringLiteral("/users/ann/library/developer/x"), h));
    // Without a home, /users/ann is no longer singled out; the root still matches, as it does not
    // depend on a home.
    EXPECT_FALSE(C::isExactProtectedNode(QStringLiteral("/users/ann"), QString()));
    EXPECT_TRUE(C::isExactProtectedNode(QStringLiteral("/"), QString()));
}

// Deletion works from an allow list: a path must lie in a known place, not merely escape
// protection. Some places may go as a whole, such as node_modules or CoreSimulator/Caches, others
// only by their contents, such as ~/Library/Caches. The data volume row shows that the prefix is
// removed before the lookup.
TEST(SystemJunkDeletableLocation, AllowListTable)
{
    const OnTheMac mac;
    const char* deletable[] = {
        "~/Library/Caches/com.example.app",
        "~/Library/Logs/x.log",
        "/Library/Logs/DiagnosticReports/x",
        "~/Downloads/setup.DMG",
        "~/Downloads/folder/tool.pkg",
        "~/Library/Application Support/MobileSync/Backup/00008030-ABC",
        "~/Library/Application Support/Spotify/PersistentCache",
        "~/Library/Application Support/Slack/Code Cache/js",
        "~/Projects/site/node_modules",
        "~/Projects/site/node_modules/left-pad",
        "~/Library/Developer/Xcode/DerivedData/x",
        "~/Library/Developer/CoreSimulator/Caches",
        "~/code/app/__pycache__",
        "/Library/Caches/com.example.x",
        "/System/Volumes/Data/Library/Caches/com.example.x",
    };
    for (const char* path : deletable)
        EXPECT_TRUE(C::isDeletableLocation(s(path), kHome)) << path;

    // com.apple rules out a system cache wherever it forms whole dotted parts of a name, as in
    // vendor.com.apple.y, and at any depth shown, as in x/com.apple. Protection wins over a
    // matching name: node_modules is refused inside Documents and outside the home. Names must
    // match whole, so node_modulesX fails, and a relative path has no place to be judged by.
    const char* notDeletable[] = {
        "~/Library/Caches",
        "~/Library/Caches/Larkspan",
        "~/Library/Caches/app.larkspan.larkspan/tiles",
        "/Library/Caches/com.apple.iconservices",
        "/Library/Caches/group.com.apple.notes/x",
        "/Library/Caches/groups.com.apple.x",
        "/Library/Caches/x/com.apple",
        "/Library/Caches/vendor.com.apple.y",
        "/Library/Caches/vendor.com.apple",
        "~/Downloads/notes.txt",
        "~/Downloads",
        "~/Downloads/.dmg",
        "~/Library/Developer/Xcode/Archives/2024-01-01",
        "~/Library/Developer/Xcode/Archives",
        "~/Library/Preferences/x.plist",
        "/",
        "",
        "relative/Library/Caches/x",
        "/Users/bob/Library/Caches/x",
        "~/Documents/project/node_modules",
        "/usr/local/lib/node_modules",
        "~/Projects/site/node_modulesX",
        "/opt/app/Library/Caches/x",
        "/Library/Application Support/x",
    };
    for (const char* path : notDeletable)
        EXPECT_FALSE(C::isDeletableLocation(s(path), kHome)) << path;
}

TEST(SystemJunkDeletableLocation, UnusableHomeAllowsNoHomeRelativePlaces)
{
    const OnTheMac mac;
    // With no home, nothing may count as "inside the home"; only the fixed
    // system places remain, and the system maker's caches stay excluded.
    EXPECT_FALSE(C::isDeletableLocation(QStringLiteral("/Library/Caches/com.apple.x"), QString()));
    EXPECT_FALSE(C::isDeletableLocation(QStringLiteral("/projects/node_modules"), QString()));
    // Taken literally, a home of "/" would put every absolute path inside the home, so it has to
    // count as no home.
    EXPECT_FALSE(C::isDeletableLocation(QStringLiteral("/projects/node_modules"), QStringLiteral("/")));
    // Shows that the refusals above come from the missing home and the excluded names, not from a
    // rule that refuses everything.
    EXPECT_TRUE(C::isDeletableLocation(QStringLiteral("/Library/Caches/com.example.x"), QString()));
}

// The trash folder counts as inside itself, and a drive's .Trashes counts like the one in the
// home. Names match whole, so .Trashcan is an ordinary folder.
TEST(SystemJunkTrash, InsideTrashAndTrashCategory)
{
    const OnTheMac mac;
    EXPECT_TRUE(C::isInsideTrash(QStringLiteral("~/.Trash/a"), kHome));
    EXPECT_TRUE(C::isInsideTrash(QStringLiteral("~/.Trash"), kHome));
    EXPECT_TRUE(C::isInsideTrash(QStringLiteral("/Volumes/X/.Trashes/501/a"), kHome));
    EXPECT_TRUE(C::isInsideTrash(QStringLiteral("/Volumes/X/.Trashes"), kHome));
    EXPECT_FALSE(C::isInsideTrash(QStringLiteral("~/.Trashcan/a"), kHome));

    EXPECT_TRUE(C::isTrash(QStringLiteral("/Users/ann/.Trash/a"), kHome));
    EXPECT_TRUE(C::isTrash(QStringLiteral("/Volumes/X/.Trashes/501"), kHome));
    EXPECT_TRUE(C::isTrash(QStringLiteral("/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/.Trash"), kHome));
    // Here the file's ending alone decides: x.trashed lies in no trash folder.
    EXPECT_TRUE(C::isTrash(QStringLiteral("/Users/ann/Library/Mobile Documents/x.trashed"), kHome));
    EXPECT_FALSE(C::isTrash(QStringLiteral("/Users/ann/Library/Caches/x"), kHome));
}

TEST(SystemJunkCategoryPredicates, SectionsAndPaths)
{
    // The word must begin where a word of the section title begins, though it may run on: "logs"
    // mentions log, but the letters before it hide cache in "precache". A digit does not join
    // words, so "ios2backup" still mentions backup.
    EXPECT_TRUE(C::sectionMentions(QStringLiteral("user app cache files"), QStringLiteral("cache")));
    EXPECT_TRUE(C::sectionMentions(QStringLiteral("logs"), QStringLiteral("log")));
    EXPECT_FALSE(C::sectionMentions(QStringLiteral("precache"), QStringLiteral("cache")));
    EXPECT_TRUE(C::sectionMentions(QStringLiteral("ios2backup"), QStringLiteral("backup")));
    EXPECT_FALSE(C::sectionMentions(QString(), QStringLiteral("log")));

    EXPECT_TRUE(C::isDeviceBackup(QStringLiteral("/Users/ann/Library/Application Support/MobileSync/Backup/x"), QString()));
    EXPECT_TRUE(C::isDeviceBackup(QStringLiteral("/x"), QStringLiteral("ios device backups")));
    // The word backups alone is not enough; a section title has to point to devices too, as the
    // row above does.
    EXPECT_FALSE(C::isDeviceBackup(QStringLiteral("/x"), QStringLiteral("backups")));

    EXPECT_TRUE(C::isCache(QStringLiteral("/Users/ann/Library/Containers/c/Data/Library/Caches/x"), kHome, QString()));
    // Case matters here: the lower-cased spelling is not recognised, so this predicate needs the
    // path as written and not its comparable form.
    EXPECT_FALSE(C::isCache(QStringLiteral("/Users/ann/library/caches/x"), kHome, QString()));
    EXPECT_TRUE(C::isAppSpecificCache(QStringLiteral("/Users/ann/Library/Application Support/Spotify/PersistentCache")));
    // A cache folder's name is not enough: GPUCache under Library/Caches belongs to the general
    // caches, while PersistentCache under Application Support is the application's own.
    EXPECT_FALSE(C::isAppSpecificCache(QStringLiteral("/Users/ann/Library/Caches/x/GPUCache")));
    EXPECT_TRUE(C::isLog(QStringLiteral("/Library/Logs/x"), kHome, QString()));
    EXPECT_TRUE(C::isLog(QStringLiteral("/x"), kHome, QStringLiteral("system logs")));
    EXPECT_TRUE(C::isDeveloper(QStringLiteral("/Users/ann/src/app/target"), QString()));
    EXPECT_TRUE(C::isDeveloper(QStringLiteral("/Users/ann/Library/Developer/Xcode/DerivedData/x"), QString()));
    EXPECT_TRUE(C::isDeveloper(QStringLiteral("/x"), QStringLiteral("xcode junk")));
    // The build folder's name must match whole, so targets is not target.
    EXPECT_FALSE(C::isDeveloper(QStringLiteral("/Users/ann/src/app/targets"), QString()));
    EXPECT_TRUE(C::looksLikeAppData(QStringLiteral("/Users/ann/Library/WebKit/com.x")));
    // The shared WebKit folder belongs to no single application; only an entry inside it looks
    // like application data.
    EXPECT_FALSE(C::looksLikeAppData(QStringLiteral("/Users/ann/Library/WebKit")));
}

// Each path component is tested for the shape of a reverse domain name, which needs at least three
// parts: com.example is too short. A second part that starts with a digit or holds a space spoils
// the match, but an empty part, as in com..example.app, does not.
TEST(SystemJunkBundleIdentifier, FindsTheLongestShapedPart)
{
    EXPECT_EQ(C::bundleIdentifier(QStringLiteral("/Users/a/Library/Containers/com.example.App/Data")),
              QStringLiteral("com.example.App"));
    EXPECT_EQ(C::bundleIdentifier(QStringLiteral("/x/com.example/y")), std::nullopt);
    EXPECT_EQ(C::bundleIdentifier(QStringLiteral("/x/com.1example.app/y")), std::nullopt);
    EXPECT_EQ(C::bundleIdentifier(QStringLiteral("/x/com.a.b/com.a.b.c")), QStringLiteral("com.a.b.c"));
    // Both candidates have seven characters, and on a tie the first one in the path wins.
    EXPECT_EQ(C::bundleIdentifier(QStringLiteral("/x/com.a.b/org.c.d")), QStringLiteral("com.a.b"));
    EXPECT_EQ(C::bundleIdentifier(QStringLiteral("/x/com.ex ample.app")), std::nullopt);
    EXPECT_EQ(C::bundleIdentifier(QStringLiteral("/x/com..example.app")), QStringLiteral("com..example.app"));
}

TEST(SystemJunkOwningApp, IdentifierDerivedDataAndBundleName)
{
    // Maps identifiers of running applications to display names; the calls given {} instead have
    // nothing to look up.
    const QHash<QString, QString> running = {{QStringLiteral("com.example.editor"), QStringLiteral("Editor")}};
    // A derived data folder is named after its project, a hyphen and a hexadecimal suffix, and the
    // part before the suffix is the answer. This holds only for the developer category and only
    // when the folder is the last component, as the next checks show. The z in 01234zz is not
    // hexadecimal, so that name gives nothing.
    EXPECT_EQ(C::owningApp(QStringLiteral("/x/DerivedData/MyApp-0123456789abcdef"), JunkCategory::developer, {}),
              QStringLiteral("MyApp"));
    EXPECT_EQ(C::owningApp(QStringLiteral("/x/DerivedData/MyApp-0123456789abcdef/Build"), JunkCategory::developer, {}),
              std::nullopt);
    EXPECT_EQ(C::owningApp(QStringLiteral("/x/DerivedData/MyApp-0123456789abcdef"), JunkCategory::userCaches, {}),
              std::nullopt);
    EXPECT_EQ(C::owningApp(QStringLiteral("/x/DerivedData/MyApp-01234zz"), JunkCategory::developer, {}), std::nullopt);
    EXPECT_EQ(C::owningApp(QStringLiteral("/Applications/Foo.app/Contents/x"), JunkCategory::userCaches, {}),
              QStringLiteral("Foo"));
    EXPECT_EQ(C::owningApp(QStringLiteral("/Applications/Foo.APP"), JunkCategory::userCaches, {}), QStringLiteral("Foo"));
    // A component that is only ".app" has no name in front of the ending, so there is no owner to
    // report.
    EXPECT_EQ(C::owningApp(QStringLiteral("/x/.app/y"), JunkCategory::userCaches, {}), std::nullopt);
    EXPECT_EQ(C::owningApp(QStringLiteral("/Caches/com.example.editor"), JunkCategory::userCaches, running),
              QStringLiteral("Editor"));
    // The lookup ignores case, and the display name comes from the table, not from the path.
    EXPECT_EQ(C::owningApp(QStringLiteral("/Caches/COM.EXAMPLE.EDITOR"), JunkCategory::userCaches, running),
              QStringLiteral("Editor"));
    // An identifier that is not in the table is still an answer: it is returned as it stands.
    EXPECT_EQ(C::owningApp(QStringLiteral("/Caches/com.example.other"), JunkCategory::userCaches, running),
              QStringLiteral("com.example.other"));
}

TEST(SystemJunkRunningApps, IdentifierPartsAndBundlePaths)
{
    const QStringList ids = {QStringLiteral("com.example.app")};
    // An identifier also covers names that continue with a dot, so com.example.app claims
    // com.example.app.helper. It does not claim com.example.apple, where the next character is a
    // letter.
    EXPECT_TRUE(C::belongsToRunningApp(QStringLiteral("/Users/ann/Library/Caches/com.example.app.helper"), ids, {}));
    EXPECT_TRUE(C::belongsToRunningApp(QStringLiteral("/Users/ann/Library/Caches/COM.EXAMPLE.APP"), ids, {}));
    EXPECT_FALSE(C::belongsToRunningApp(QStringLiteral("/Users/ann/Library/Caches/com.example.apple"), ids, {}));
    // An empty identifier or a bundle path of "/" would match every path and block everything, so
    // both have to be ignored.
    EXPECT_FALSE(C::belongsToRunningApp(QStringLiteral("/x"), {QString()}, {QStringLiteral("/")}));
    EXPECT_TRUE(C::belongsToRunningApp(QStringLiteral("/Applications/Foo.app/Contents"), {}, {QStringLiteral("/Applications/Foo.app")}));
    EXPECT_FALSE(C::belongsToRunningApp(QStringLiteral("/Applications/Foo.app2"), {}, {QStringLiteral("/Applications/Foo.app")}));

    const QStringList paths = {QStringLiteral("~/Library/Caches/com.example.app/"), QStringLiteral("~/Library/Caches/other"),
                               QStringLiteral("~/Apps/Tool.app/../Tool.app/Contents")};
    // Paths, identifiers and bundle paths are tidied for the comparison only: the result holds the
    // caller's own strings, with trailing slash and ".." intact, in their original order.
    EXPECT_EQ(C::pathsBlockedByRunningApps(paths, {QStringLiteral("COM.Example.App")}, {QStringLiteral("~/Apps/Tool.app/")}, kHome),
              (QStringList{paths[0], paths[2]}));
}

TEST(JunkCategoryText, RoundTripsCaseNamesInPlanOrder)
{
    QStringList names;
    for (JunkCategory category : kAllJunkCategories) {
        names.append(toString(category));
        EXPECT_EQ(junkCategoryFromString(toString(category)), category);
    }
    // Fixes both the spelling and the order. A category that is renamed, added or moved must be
    // changed here as well.
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("userCaches,appCaches,systemCaches,userLogs,systemLogs,trash,developer,installers,deviceBackups"));
    // Reading a name back is exact about case; anything else gives no category.
    EXPECT_EQ(junkCategoryFromString(QStringLiteral("UserCaches")), std::nullopt);
}

TEST(ResolvedHomes, DefaultToTheUserHomeAndCanBeRebound)
{
    EXPECT_EQ(SystemJunkHistory::resolvedHome(), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(JunkWhitelist::resolvedHome(), QDir::cleanPath(QDir::homePath()));
    // Two different folders show that the two hooks are independent: if they shared one value, the
    // second call would overwrite the first.
    SystemJunkHistory::setResolvedHome([] { return QStringLiteral("/tmp/fixture-a"); });
    JunkWhitelist::setResolvedHome([] { return QStringLiteral("/tmp/fixture-b"); });
    EXPECT_EQ(SystemJunkHistory::resolvedHome(), QStringLiteral("/tmp/fixture-a"));
    EXPECT_EQ(JunkWhitelist::resolvedHome(), QStringLiteral("/tmp/fixture-b"));
    // The hooks outlive this test, so an empty function restores the default for whatever runs
    // next. The checks above are EXPECT, which lets the test reach this point even after a
    // failure.
    SystemJunkHistory::setResolvedHome({});
    JunkWhitelist::setResolvedHome({});
    EXPECT_EQ(SystemJunkHistory::resolvedHome(), QDir::cleanPath(QDir::homePath()));
}

namespace {

// A Linux host whose user "ann" lives in /home/ann; her personal folders are
// the standard ones and a photo folder outside the home.
HostLayout linuxHost()
{
    HostLayout layout = HostLayout::linuxHost(QStringLiteral("/home/ann"), QStringLiteral("ann"));
    // Replaces the layout's own lookup with a fixed list, so the results do not depend on the
    // folder settings of the machine running the tests. Reading real settings is covered by
    // TheUsersOwnFolderSettingsAreRead.
    layout.personalFolders = [](const QString& home) {
        QStringList folders;
        for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates",
                                 "Public", ".ssh", ".gnupg"})
            folders << home + QLatin1Char('/') + QLatin1String(name);
        // Added without the home in front, to show that protection follows a personal folder out
        // of the home.
        return folders << QStringLiteral("/data/photos");
    };
    return layout;
}

} // namespace

TEST(SystemJunkLinuxRules, ProtectsTheHostsSystemDrivesOtherHomesAndPersonalFolders)
{
    const ScopedHostLayout onLinux(linuxHost());
    const QString home = QStringLiteral("/home/ann");
    // Home names are exact here, so /home/Ann and /home/ANN are other people's. Inside ann's own
    // home the protection is more generous: lower-case documents is kept too. Rows with "//", "."
    // or ".." have to be resolved first, since /home/ann/../bob/x only appears to be ann's.
    const char* protectedPaths[] = {
        "/home", "/home/", "/home/ann", "/home/bob", "/home/bob/.cache/x", "/home/bob/node_modules",
        "/home/Ann/.cache/x", "/home/ANN/projects/node_modules", "/home/anna/x", "/home/ann2/.cache/x",
        "/home//bob/./x", "/home/ann/../bob/x", "/root", "/root/.cache/x", "/boot/vmlinuz", "/proc/1/root",
        "/sys/kernel", "/dev/sda", "/run/user/1000/x", "/usr/lib/node_modules", "/etc/passwd", "/lib/x",
        "/lib64/ld.so", "/bin/sh", "/sbin/init", "/var/cache/apt/x", "/var/log/syslog", "/srv/www/node_modules",
        "/opt/app/x", "/media/ann/USB/node_modules", "/media/ann", "/media", "/run/media/ann/USB/x", "/mnt",
        "/mnt/data/.cache/x", "/snap/x", "/home/ann/Documents/x", "/home/ann/documents/x", "/home/ann/Videos/clip",
        "/home/ann/Templates/t", "/home/ann/Public", "/home/ann/.ssh/id_ed25519", "/home/ann/.ssh", "/home/ann/.gnupg/x",
        "/home/ann/Downloads/notes.txt", "/home/ann/Desktop", "/data/photos", "/data/photos/x.jpg",
        "/home/ann/Library/Caches", "/home/ann/Desktop/sub/setup.dmg", "/home/Ann/Desktop/setup.dmg",
    };
    for (const char* path : protectedPaths)
        EXPECT_TRUE(C::isProtectedRoot(s(path), home)) << path;

    // Names that merely begin like a protected folder, such as Videos2, .sshx or photos2, must
    // stay open: a prefix counts only up to a slash. The Mac-style cache folder keeps its rule on
    // Linux: its contents are open, the folder itself is not.
    const char* open[] = {
        "/home/ann/.cache/thumbnails", "/home/ann/projects/site/node_modules", "/home/ann/Downloads/setup.iso",
        "/home/ann/Library/Caches/com.example.app", "/home/ann/Videos2/x", "/home/ann/.sshx", "/data/photos2",
        "/home/ann/Documents2/x", "/home/ann/Desktop/setup.dmg", "/home/ann/Downloads/backup.zip",
    };
    for (const char* path : open)
        EXPECT_FALSE(C::isProtectedRoot(s(path), home)) << path;

    EXPECT_TRUE(C::isDeletableLocation(s("/home/ann/projects/site/node_modules"), home));
    EXPECT_TRUE(C::isDeletableLocation(s("/home/ann/Downloads/setup.iso"), home));
    EXPECT_TRUE(C::isDeletableLocation(s("/home/ann/Library/Caches/com.example.app"), home));
    // The same project path under another spelling of the home, a personal folder, a drive and
    // root's home: node_modules is deletable only in the user's own unprotected folders.
    EXPECT_FALSE(C::isDeletableLocation(s("/home/Ann/projects/site/node_modules"), home));
    EXPECT_FALSE(C::isDeletableLocation(s("/home/ann/Videos/node_modules"), home));
    EXPECT_FALSE(C::isDeletableLocation(s("/media/ann/USB/node_modules"), home));
    EXPECT_FALSE(C::isDeletableLocation(s("/root/projects/node_modules"), home));
}

TEST(SystemJunkLinuxRules, NamesAreComparedExactlyWhereTheHostDoesNot)
{
    const ScopedHostLayout onLinux(linuxHost());
    // Composed and decomposed spellings are two folders here.
    const QString composed = QStringLiteral("/home/Zo\u00eb");
    const QString decomposed = QStringLiteral("/home/Zoe\u0301");
    EXPECT_EQ(SystemJunkPaths::comparable(composed), composed);
    EXPECT_EQ(SystemJunkPaths::comparable(decomposed + "/"), decomposed);
    EXPECT_EQ(SystemJunkPaths::comparable(QStringLiteral("/home/Ann")), QStringLiteral("/home/Ann"));
    // The /private form is used on this layout too, where no such folder need exist, so a
    // comparable path is meant for comparing and not for opening files.
    EXPECT_EQ(SystemJunkPaths::comparable(QStringLiteral("/tmp/x")), QStringLiteral("/private/tmp/x"));
    EXPECT_FALSE(C::isProtectedRoot(composed + "/.cache/x", composed));
    // Whichever spelling is the user's home, the other one is somebody else's, so the pair is
    // tested in both directions.
    EXPECT_TRUE(C::isProtectedRoot(decomposed + "/.cache/x", composed));
    EXPECT_TRUE(C::isProtectedRoot(composed + "/.cache/x", decomposed));
    EXPECT_TRUE(C::isDeletableLocation(composed + "/p/node_modules", composed));
    EXPECT_FALSE(C::isDeletableLocation(decomposed + "/p/node_modules", composed));

    // The administrator's home is a home like any other: its own rules apply
    // to root, and it is another person's to everyone else.
    EXPECT_FALSE(C::isProtectedRoot(QStringLiteral("/root/.cache/x"), QStringLiteral("/root")));
    EXPECT_TRUE(C::isProtectedRoot(QStringLiteral("/root/Documents/x"), QStringLiteral("/root")));
    EXPECT_TRUE(C::isProtectedRoot(QStringLiteral("/root"), QStringLiteral("/root")));
    EXPECT_TRUE(C::isProtectedRoot(QStringLiteral("/home/ann/.cache/x"), QStringLiteral("/root")));
    // A home outside the homes folder: every home in it is another person's.
    EXPECT_TRUE(C::isProtectedRoot(QStringLiteral("/home/ann/.cache/x"), QStringLiteral("/tmp/fixture")));
    EXPECT_FALSE(C::isProtectedRoot(QStringLiteral("/tmp/fixture/.cache/x"), QStringLiteral("/tmp/fixture")));
    // In exact case this is not the home, so it loses the home's exemption from the blocked
    // temporary tree.
    EXPECT_TRUE(C::isProtectedRoot(QStringLiteral("/tmp/FIXTURE/.cache/x"), QStringLiteral("/tmp/fixture")));
}

TEST(SystemJunkLinuxRules, ThePlatformTrashAndDriveTrashes)
{
    const ScopedHostLayout onLinux(linuxHost());
    // PlatformTrash is not told a home, so the rules get the home of the account running the test
    // and not ann's. The assertion below stops the test if the Trash lies elsewhere, as the rows
    // are built on that.
    const QString home = QDir::homePath();
    const QString files = PlatformTrash::trashFolder();
    const QString root = PlatformTrash::trashRoot();
    ASSERT_TRUE(files.startsWith(home + "/"));
    // A drive's trash is recognised by .Trash- and a number, at whatever depth it is mounted here;
    // .Trash-x in the next table has no number and is an ordinary folder.
    for (const QString& path : QStringList{files, files + "/old.dmg", files + "/a/b", QStringLiteral("/media/ann/USB/.Trash-1000/files/x"),
                                QStringLiteral("/mnt/d/.Trash-0"), home + "/.Trash/x"}) {
        EXPECT_TRUE(C::isInsideTrash(path, home)) << qPrintable(path);
        EXPECT_TRUE(C::isTrash(path, home)) << qPrintable(path);
    }
    // Only the files folder holds trashed items. The root around it and the info records beside it
    // are not contents, so emptying by category must not pick them up one by one.
    for (const QString& path : QStringList{root + "/info/old.dmg.trashinfo", root, home + "/.Trash-x/y", home + "/files/x"}) {
        EXPECT_FALSE(C::isInsideTrash(path, home)) << qPrintable(path);
        EXPECT_FALSE(C::isTrash(path, home)) << qPrintable(path);
    }
    // The Trash, its records and what it holds are never junk of their own.
    for (const QString& path : QStringList{files, files + "/old", root, root + "/info/old.trashinfo", root + "/expunged/x",
                                root + "/directorysizes"})
        EXPECT_TRUE(C::isProtectedRoot(path, home)) << qPrintable(path);
}

// Removing a slash can uncover a space, and removing the space another slash. "/a/b /" ends in a
// slash, so trimming finds nothing; dropping the slash leaves "/a/b " with a space that a second
// call would remove. Normalising must go on until nothing changes, or two rules could see
// different paths for one input.
TEST(SystemJunkNormalize, IsIdempotent)
{
    const QString home = QStringLiteral("/Users/ann");
    for (const char* path : {"/a/b /", "/a/b \t/ /", " /a/ b/", "/a/b/ ", "~/x /", "/ /", " / ", "relative /",
                             "/a/./ /..", "/Users/ann/a # b /"}) {
        const QString once = C::normalize(s(path), home);
        EXPECT_EQ(C::normalize(once, home), once) << path;
    }
    EXPECT_EQ(C::normalize(s("/a/b /"), home), s("/a/b"));
    EXPECT_EQ(C::normalize(s("/a/b \t/ /"), home), s("/a/b"));
}

TEST(SystemJunkLinuxRules, TheUsersOwnFolderSettingsAreRead)
{
    // A home in the temporary folder, as fixtures are: its settings file
    // names where the desktop keeps the user's folders.
    TestEnvironment::ThrowawayFolder dir;
    // The temporary folder may be reached through a link; the canonical path gives the home and
    // every path built on it one spelling.
    const QString home = QDir(dir.path()).canonicalPath();
    QDir().mkpath(home + "/.config");
    QFile settings(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("XDG_PICTURES_DIR=\"$HOME/Fotos\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n");
    // Closing writes out the buffered text, so the file is complete before the layout is built.
    settings.close();
    const ScopedHostLayout onLinux(HostLayout::linuxHost(home, QStringLiteral("ann")));
    EXPECT_TRUE(C::isProtectedRoot(home + "/Fotos/x.jpg", home));
    // The settings move the pictures to Fotos, yet the standard Pictures folder stays protected as
    // well.
    EXPECT_TRUE(C::isProtectedRoot(home + "/Pictures/x.jpg", home));
    EXPECT_TRUE(C::isProtectedRoot(home + "/.gnupg/pubring.kbx", home));
    EXPECT_FALSE(C::isProtectedRoot(home + "/Fotos2/x.jpg", home));
    // Read as a real folder, that desktop entry would be the home itself and would protect
    // everything in it.
    EXPECT_FALSE(C::isProtectedRoot(home + "/.cache/x", home)); // "$HOME/" turns a folder off
    EXPECT_FALSE(C::isDeletableLocation(home + "/Fotos/node_modules", home));
    EXPECT_TRUE(C::isDeletableLocation(home + "/src/node_modules", home));
}

/*
 * Checks which paths may be ticked for removal, starting from plain path text and ending with
 * files on disk. The tests climb through three questions: whether a path lies inside a root, which
 * feature rule claims it, and what the full verdict is once scope, home, running bundles and
 * backup destinations from a GuardContext are added. The Mac tests create no files and judge path
 * strings under a fixed host layout. The last test builds a real tree with links and reads its
 * device number. Where a layout matters, it is installed before the first Guard call.
 */
#include "bigforgotten/rules/Guard.h"

#include "support/TestEnvironment.h"
#include "system/PathFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

using namespace BigForgotten;
using std::nullopt;

Selectability guarded(ProtectedReason reason) { return Selectability::protectedBy(reason); }
// Expected for the paths under the home's Library/Caches in these tables. A caution is a verdict
// of its own, equal neither to selectable nor to a protected one.
const Selectability kCaution = Selectability::caution(Caution::appData);

TEST(GuardTest, StaysInside)
{
    // Matching ignores letter case and a trailing slash, resolves "..", and goes by whole
    // components: "/Users/ab/x" begins with the text "/Users/a", but its second component is "ab",
    // so it is outside. An empty root holds nothing.
    const struct {
        const char* path;
        const char* root;
        bool inside;
    } cases[] = {
        {"/Users/A/x", "/users/a", true},
        {"/users/a/x", "/Users/A/", true},
        {"/Users/a", "/Users/a", false},          // never inside itself
        {"/Users/a/", "/Users/a", false},
        {"/Users/ab/x", "/Users/a", false},       // a sibling with a longer name
        {"/etc/passwd", "/", false},              // nothing is inside "/"
        {"/x", "", false},
        {"/Users/a/b/../x", "/Users/a", true},
        {"/Users/a/../b/x", "/Users/a", false},
        {"Users/a/x", "/Users/a", true},          // relative text is taken from "/"
        {"/Users/a/Cafe\xcc\x81/x", "/users/a/CAF\xc3\x89", true}, // decomposed against composed
        {"/Users/a/\xf0\x9f\x93\xa6/x", "/Users/a/\xf0\x9f\x93\xa6", true},
    };
    // Decoding from UTF-8 leaves composed and decomposed letters as different QStrings, so the two
    // spellings can only meet inside staysInside.
    for (const auto& c : cases)
        EXPECT_EQ(Guard::staysInside(QString::fromUtf8(c.path), QString::fromUtf8(c.root)), c.inside)
            << c.path << " in " << c.root;
}

TEST(GuardTest, FeatureRuleOnTheMacLayout)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    const QString home = QStringLiteral("/Users/ann");
    // Two of these destinations cover the whole disk. They must not turn each path into a backup
    // store, which the nullopt for "/Users/ann/Movies/x.mov" below proves; the first one is a real
    // drive and claims its contents.
    const QStringList backups{QStringLiteral("/Volumes/Backup Drive"), QStringLiteral("/"),
                              QStringLiteral("/System/Volumes/Data")};
    // nullopt means that no feature rule claims the path, which is not yet a permission: the
    // home's Library gets nullopt here but is protected as a home folder by canSelect in the last
    // test. Names match as whole components, so ".sshkeys.tar" is not ".ssh" and "Backup Drive 2"
    // is not "Backup Drive".
    const struct {
        const char* path;
        std::optional<Selectability> verdict;
    } cases[] = {
        {"/Users/ann/Pictures/Photos Library.photoslibrary/originals/a.heic",
         guarded(ProtectedReason::userLibrary(UserLibrary::photos))},
        {"/Users/ann/Pictures/OLD.PHOTOSLIBRARY", guarded(ProtectedReason::userLibrary(UserLibrary::photos))},
        {"/Users/ann/Music/Music Library.musiclibrary/x", guarded(ProtectedReason::userLibrary(UserLibrary::music))},
        {"/Volumes/Other/Backups.backupdb/mac/x", guarded(ProtectedReason::timeMachineStore())},
        {"/Users/ann/Old.BackupBundle", guarded(ProtectedReason::timeMachineStore())},
        {"/Volumes/Backup Drive", guarded(ProtectedReason::timeMachineStore())},
        {"/volumes/backup drive/x.dmg", guarded(ProtectedReason::timeMachineStore())},
        {"/Volumes/Backup Drive 2/x.dmg", nullopt},
        {"/Applications/Tool.app", guarded(ProtectedReason::appBundle())},
        {"/Users/ann/Downloads/Tool.app/Contents/x", guarded(ProtectedReason::appBundle())},
        {"/Library/Caches/x", guarded(ProtectedReason::systemLibrary())},
        {"/System/Volumes/Data/Library/x", guarded(ProtectedReason::systemLibrary())},
        {"/Users/ann/Library/Keychains/login.keychain-db", guarded(ProtectedReason::criticalLibrary())},
        {"/Users/ann/.ssh/id_ed25519", guarded(ProtectedReason::criticalLibrary())},
        {"/Users/ann/.gnupg", guarded(ProtectedReason::criticalLibrary())},
        {"/Users/ann/.sshkeys.tar", nullopt},
        {"/Users/ann/Library/Application Support/MobileSync/Backup", guarded(ProtectedReason::deviceBackup())},
        {"/Users/ann/library/application support/mobilesync/backup/1234/x",
         guarded(ProtectedReason::deviceBackup())},
        {"/Users/ann/Library/Caches/big.bin", kCaution},
        {"/System/Volumes/Data/Users/ann/Library/Caches/big.bin", kCaution},
        {"/Users/ann/Library", nullopt},
        {"/Users/ann/Movies/x.mov", nullopt},
        {"/Users/ann/Movies/../Library/Caches/x", kCaution},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guard::featureRule(QString::fromUtf8(c.path), home, backups), c.verdict) << c.path;
    // With "/" as the home, "/Users/ann/Library" is no longer the home's Library, so a path that
    // earned a caution in the table gets no verdict.
    EXPECT_EQ(Guard::featureRule(QStringLiteral("/Users/ann/Library/Caches/x"), QStringLiteral("/"), {}), nullopt);
}

TEST(GuardTest, FullVerdictOnTheMacLayout)
{
    ScopedHostLayout mac(PathFixtures::macLayout());
    GuardContext context;
    // The scope is written as the data volume while the paths below start at "/Users". The
    // selectable rows therefore also show that both spellings count as the same place.
    context.scopeRoot = QStringLiteral("/System/Volumes/Data");
    context.home = QStringLiteral("/Users/ann");
    context.runningBundlePaths = {QStringLiteral("/Users/ann/Apps/Editor.app")};
    context.backupDestinations = {QStringLiteral("/Volumes/TM")};
    // Order matters where two rules fit. Editor.app is listed as running and gets
    // runningAppPackage, although it is an app bundle as well; Other.app is not listed and falls
    // to the plain appBundle reason.
    const struct {
        const char* path;
        Selectability verdict;
    } cases[] = {
        {"/Users/ann/Downloads/Installer.dmg", Selectability::selectable()},
        {"/users/ANN/downloads/installer.dmg", Selectability::selectable()},
        {"/Users/bob/Movies/x.mov", guarded(ProtectedReason::path(SpaceMapRule::otherUserHome))},
        {"/System/Library/Kernels/kernel", guarded(ProtectedReason::path(SpaceMapRule::systemLocation))},
        {"/Users/ann", guarded(ProtectedReason::path(SpaceMapRule::homeFolder))},
        {"/Users/ann/Apps/Editor.app/Contents/Resources/x", guarded(ProtectedReason::path(SpaceMapRule::runningAppPackage))},
        {"/Users/ann/Apps/Other.app", guarded(ProtectedReason::appBundle())},
        {"/Users/ann/Library/Caches/x", kCaution},
        {"/Users/ann/Library/Mail/V10/x", guarded(ProtectedReason::criticalLibrary())},
        {"/Users/ann/.ssh/id_rsa", guarded(ProtectedReason::criticalLibrary())},
        {"/Users/ann/Pictures/P.photoslibrary/x", guarded(ProtectedReason::userLibrary(UserLibrary::photos))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guard::canSelect(QString::fromUtf8(c.path), context), c.verdict) << c.path;
}

// A temporary home on this host whose folder the layout counts as a system
// location: only its own files, within both the home and the scope, may be
// ticked, and links never carry a path into a protected place.
TEST(GuardTest, HomeInASystemLocationOnThisHost)
{
    TestEnvironment::ThrowawayFolder dir(PathFixtures::unitTestFolderTemplate("guard-system-home"));
    ASSERT_TRUE(dir.isValid());
    // The canonical form removes links in the temporary folder's own path. Otherwise the home and
    // scope text could differ from where a resolved link leads.
    const QString root = QDir(dir.path()).canonicalPath();
    const QString home = root + "/home";
    PathFixtures::touchOrFail(home + "/Downloads/big.iso");
    PathFixtures::touchOrFail(home + "/Projects/data.bin");
    PathFixtures::touchOrFail(home + "/.ssh/id_ed25519");
    PathFixtures::touchOrFail(root + "/outside/file.bin");
    // Another person's home that differs only in case, the user's Trash
    // with an item and its record, and the home's named folders.
    PathFixtures::touchOrFail(root + "/Home/Downloads/theirs.iso");
    PathFixtures::touchOrFail(home + "/.local/share/Trash/files/old.iso");
    PathFixtures::touchOrFail(home + "/.local/share/Trash/info/old.iso.trashinfo");
    PathFixtures::touchOrFail(home + "/Library/Caches/c.bin");
    ASSERT_TRUE(QDir().mkpath(home + "/Desktop"));
    // Points the user's data folder at the fixture, so that the Trash created above is the one the
    // rules see and not that of the account running the test.
    TestEnvironment::ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
    // The first argument is the target and the second the link's name. One link leads to a
    // protected folder inside the home, the other to a file outside it.
    ASSERT_TRUE(QFile::link(home + "/.ssh", home + "/Downloads/keys"));
    ASSERT_TRUE(QFile::link(root + "/outside/file.bin", home + "/Downloads/outside-link"));

    HostLayout layout = HostLayout::linuxHost(home);
    // Makes the parent of the home a system location too, so a file in the home is selectable only
    // if the home is excepted from that rule.
    layout.systemFolders << root;
    ScopedHostLayout scoped(layout);

    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(home).constData(), &st), 0);
    GuardContext context;
    context.scopeRoot = home;
    context.home = home;
    // Taken from the home itself, so the files created in the tree are on the device that the
    // context names.
    context.rootDevice = std::int32_t(st.st_dev);
    const Selectability system = guarded(ProtectedReason::path(SpaceMapRule::systemLocation));

    // The home equals the scope root here and is reported as volumeRoot, whereas the Mac test,
    // with a wider scope, reports it as homeFolder. "keys/id_ed25519" lies in Downloads by its
    // text, but the link leads to ".ssh", so it gets the critical verdict.
    const struct {
        QString path;
        Selectability verdict;
    } cases[] = {
        {home + "/Downloads/big.iso", Selectability::selectable()},
        {home + "/Downloads/../Projects/data.bin", Selectability::selectable()},
        {home + "/Downloads/keys/id_ed25519", guarded(ProtectedReason::criticalLibrary())},
        {home + "/.ssh/id_ed25519", guarded(ProtectedReason::criticalLibrary())},
        {home + "/Downloads/outside-link", system}, // judged where it leads: outside the home
        {root + "/outside/file.bin", system},                            // outside the home
        {home, guarded(ProtectedReason::path(SpaceMapRule::volumeRoot))},
        {home + "/Library", guarded(ProtectedReason::path(SpaceMapRule::homeFolder))},
        {home + "/Desktop", guarded(ProtectedReason::path(SpaceMapRule::homeFolder))},
        {home + "/Library/Caches/c.bin", kCaution},
        {home + "/.local/share/Trash/info", system},
        {home + "/.local/share/Trash/info/old.iso.trashinfo", system},
        {home + "/.local/share/Trash/files/old.iso", system},
        {root + "/Home/Downloads/theirs.iso", system},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guard::canSelect(c.path, context), c.verdict) << qPrintable(c.path);
    // The folder itself is asked only for protection, not for a particular reason.
    EXPECT_TRUE(Guard::canSelect(root + "/Home", context).isProtected());

    // Inside the home but outside the scope.
    context.scopeRoot = home + "/Projects";
    EXPECT_EQ(Guard::canSelect(home + "/Downloads/big.iso", context), system);
    EXPECT_EQ(Guard::canSelect(home + "/Projects/data.bin", context), Selectability::selectable());
}

} // namespace

/*
 * Checks which paths may be deleted below a home folder, and how items travel into a fixture's own
 * trash. Tests that need real files build a GuardTree, then ask the guard about a path, a home and
 * an optional fixture root; the answer is nullopt for a path that passes, or the error that
 * refuses it. The trash tests send the same sort of paths through FixtureTrash::move. The last
 * test splits checking from moving, so that it can change the tree between the two.
 */
#include "platform/PlatformTrash.h"
#include "system/trash/FixtureTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SystemJunkDeletionGuard.h"

#include "system/PathFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using Error = FixtureDeletionError;
using std::nullopt;

using PathFixtures::touchOrFail;

// The members initialise in the order they are written: root needs dir, and fixture needs root, so
// they can't be reordered. The constructor then fills the tree below paths that are already known.
struct GuardTree {
    TestEnvironment::ThrowawayFolder dir{PathFixtures::unitTestFolderTemplate("guard")};
    // Canonical, so that no link is left in the path to the temporary folder. Outside fixture mode
    // a link on the way blocks a path, and cases expected to pass would then be refused.
    QString root = QDir(dir.path()).canonicalPath();
    QString fixture = root + "/fixture";

    GuardTree()
    {
        touchOrFail(fixture + "/Library/Caches/app/cache.bin");
        touchOrFail(fixture + "/Documents/secret.txt");
        touchOrFail(fixture + "/real/inner.txt");
        // Shares the beginning of its name with the fixture: a bare string prefix test would take
        // /fixtureX/sibling.txt for something inside /fixture.
        touchOrFail(root + "/fixtureX/sibling.txt");
        // Two kinds of link: mid-link is a folder on the way, so mid-link/inner.txt reads as a
        // cache path but lies in /real, while item-link is itself the last part of the path.
        QFile::link(fixture + "/real", fixture + "/Library/Caches/mid-link");
        QFile::link(fixture + "/Library/Caches/app/cache.bin", fixture + "/Library/Caches/item-link");
    }
};

TEST(SystemJunkDeletionGuard, RefusalTable)
{
    GuardTree t;
    const QString f = t.fixture;
    // Rows pair a path with the answer in and out of fixture mode. Stray blanks, doubled slashes
    // and a closing slash don't stop a good path from passing, and "~" stands for the given home.
    // Dots are resolved before judging: /Library/Caches/../../Documents/secret.txt climbs back to
    // the home and ends in /Documents, so it is refused.
    const struct {
        QString path;
        std::optional<Error> withFixture;
        std::optional<Error> withoutFixture;
    } cases[] = {
        {"", Error::protectedItem, Error::protectedItem},
        {"   \t", Error::protectedItem, Error::protectedItem},
        {"relative/Library/Caches/x", Error::protectedItem, Error::protectedItem},
        {f + "/Library/Caches/app/cache.bin", nullopt, nullopt},
        {" " + f + "//Library///Caches/app/cache.bin/ ", nullopt, nullopt},
        {"~/Library/Caches/app/cache.bin", nullopt, nullopt},
        {f + "/Library/Caches/app/a\nb", nullopt, nullopt},
        {f + "/Library/Caches", Error::protectedItem, Error::protectedItem},
        {f + "/Documents/secret.txt", Error::protectedItem, Error::protectedItem},
        {f + "/DOCUMENTS/secret.txt", Error::protectedItem, Error::protectedItem},
        {f + "/Library/Caches/../../Documents/secret.txt", Error::protectedItem, Error::protectedItem},
        {f, Error::protectedItem, Error::protectedItem}, // the home itself
        {f + "/Library/Caches/mid-link/inner.txt", Error::protectedItem, Error::protectedItem},
        {f + "/Library/Caches/item-link", Error::protectedItem, Error::protectedItem},
        {t.root + "/fixtureX/sibling.txt", Error::protectedItem, Error::protectedItem},
        // A NUL would cut the path short at the system call.
        {f + "/Library/Caches/app/x" + QChar(0) + "y", Error::protectedItem, Error::protectedItem},
        {"/usr/lib/x", Error::protectedItem, Error::protectedItem},
    };
    for (const auto& c : cases) {
        // Home and fixture are the same folder here, so the sibling in /fixtureX is refused as
        // protected, being outside the home. The outsideFixture error needs a home that lies
        // higher up, as tried after the loop.
        EXPECT_EQ(SystemJunkDeletionGuard::refusal(c.path, f, f), c.withFixture) << qPrintable(c.path);
        EXPECT_EQ(SystemJunkDeletionGuard::refusal(c.path, f, nullopt), c.withoutFixture) << qPrintable(c.path);
    }
    // With a home above the fixture, a sibling whose name extends the
    // fixture's is outside it, and the fixture folder itself passes.
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(t.root + "/fixtureX/sibling.txt", t.root, f), Error::outsideFixture);
    // The same folder was refused in the table, where it was the home. With the home one level up
    // it is an ordinary folder below it.
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(f, t.root, f), nullopt);
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(f + "/Library/Caches/app/cache.bin", t.root, f), nullopt);
}

TEST(SystemJunkDeletionGuard, ALinkAboveTheFixtureIsNotExamined)
{
    GuardTree t;
    ASSERT_TRUE(QFile::link(t.fixture, t.root + "/fixture-link"));
    const QString viaLink = t.root + "/fixture-link";
    // Reached through the link, the fixture is usable when it is the fixture...
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(viaLink + "/Library/Caches/app/cache.bin", viaLink, viaLink), nullopt);
    // ...but outside fixture mode the link on the way blocks.
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(viaLink + "/Library/Caches/app/cache.bin", viaLink, nullopt),
              Error::protectedItem);
    // The second argument sets where the search for links begins. Without it the link in viaLink
    // is found; with viaLink as the fixture, that link and what lies above it are left out.
    EXPECT_TRUE(SystemJunkDeletionGuard::symbolicLinkBlocks(viaLink + "/x", nullopt));
    EXPECT_FALSE(SystemJunkDeletionGuard::symbolicLinkBlocks(viaLink + "/x", viaLink));
    // The path is the fixture itself, so there is nothing below it to examine.
    EXPECT_FALSE(SystemJunkDeletionGuard::symbolicLinkBlocks(viaLink, viaLink));
}

TEST(SystemJunkDeletionGuard, APlaceThatCannotBeLookedAtBlocksTheWalk)
{
    GuardTree t;
    const QString caches = t.fixture + "/Library/Caches";
    // A name longer than the file system takes: nobody can tell whether it
    // is a link, so the walk stops there.
    const QString tooLong = caches + "/" + QString(300, QChar('n')) + "/item";
    // The 300 letters sit in a middle part of the path, past the usual limit of 255 bytes for one
    // name. Looking it up fails for another reason than "not found", and the walk must not read
    // that as "no link".
    EXPECT_TRUE(SystemJunkDeletionGuard::symbolicLinkBlocks(tooLong, nullopt));
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(tooLong, t.fixture, nullopt), Error::protectedItem);
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(tooLong, t.fixture, t.fixture), Error::protectedItem);
    // What does not exist, or lies below a file, is no link.
    EXPECT_FALSE(SystemJunkDeletionGuard::symbolicLinkBlocks(caches + "/missing/item", nullopt));
    // cache.bin is a file, so nothing can exist below it, and a lookup there fails without leaving
    // doubt about a link.
    EXPECT_FALSE(SystemJunkDeletionGuard::symbolicLinkBlocks(caches + "/app/cache.bin/below", nullopt));
    // The guard judges the path and not whether the item exists. A missing item is reported later
    // by the move, as a fileSystem error.
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(caches + "/missing/item", t.fixture, t.fixture), nullopt);
}

TEST(SystemJunkDeletionGuard, OnlyTheSystemsPrivateLinksArePermittedAliases)
{
    // This host's /var and /etc are folders, not links into /private.
    EXPECT_FALSE(SystemJunkDeletionGuard::isPermittedRootAlias("/var"));
    // Neither the spelling in capitals nor the name alone makes a folder an alias.
    EXPECT_FALSE(SystemJunkDeletionGuard::isPermittedRootAlias("/ETC"));
    EXPECT_FALSE(SystemJunkDeletionGuard::isPermittedRootAlias("/tmp"));
    EXPECT_FALSE(SystemJunkDeletionGuard::isPermittedRootAlias("/var/x"));
}

TEST(SystemJunkDeletionGuard, TheHostLayoutAddsItsOwnProtectedPlaces)
{
    GuardTree t;
    // Lives to the end of the test, as does the mac layout declared further down; they are
    // destroyed in reverse order, the mac one first.
    ScopedHostLayout onLinux(PathFixtures::linuxLayout({"/"}, "/"));
    const QString home = "/home/ann";
    // Another user's folder, and below it the parent of all homes, are both outside /home/ann. The
    // test creates none of these paths.
    EXPECT_EQ(SystemJunkDeletionGuard::refusal("/home/bob/.cache/x", home, nullopt), Error::protectedItem);
    EXPECT_EQ(SystemJunkDeletionGuard::refusal("/home", home, nullopt), Error::protectedItem);
    EXPECT_EQ(SystemJunkDeletionGuard::refusal("/boot/old-kernel", home, nullopt), Error::protectedItem);
    EXPECT_EQ(SystemJunkDeletionGuard::refusal("/proc/1/x", home, nullopt), Error::protectedItem);
    // What already lies in the host's trash is refused as well.
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(PlatformTrash::trashFolder() + "/old", home, nullopt),
              Error::protectedItem);
    // The control case: under the Linux layout a cache file below the given home still passes.
    EXPECT_EQ(SystemJunkDeletionGuard::refusal(t.fixture + "/Library/Caches/app/cache.bin", t.fixture, nullopt),
              nullopt);

    ScopedHostLayout mac(PathFixtures::macLayout());
    EXPECT_EQ(SystemJunkDeletionGuard::refusal("/Users/bob/Library/Caches/x", "/Users/ann", nullopt),
              Error::protectedItem);
}

TEST(FixtureTrash, MovesIntoTheFixtureTrashUnderFreshNames)
{
    GuardTree t;
    // Same file name as the first item but from another folder, so the two would collide in the
    // trash if they kept their plain names.
    touchOrFail(t.fixture + "/Library/Caches/other/cache.bin", "second");
    const auto first = FixtureTrash::move(t.fixture + "/Library/Caches/app/cache.bin", t.fixture);
    const auto second = FixtureTrash::move("~/Library/Caches/other/cache.bin", t.fixture);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // A landing name is a fresh identifier in capital hex digits, a hyphen and the old name, such
    // as 8-4-4-4-12 digits followed by "-cache.bin".
    static const QRegularExpression name(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-cache\\.bin$");
    for (const QString& landing : {*first, *second}) {
        // GuardTree makes no .Trash, so the folder has to come from the move.
        EXPECT_EQ(QFileInfo(landing).absolutePath(), t.fixture + "/.Trash");
        EXPECT_TRUE(name.match(QFileInfo(landing).fileName()).hasMatch()) << qPrintable(landing);
        EXPECT_TRUE(QFileInfo::exists(landing));
    }
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(QFileInfo::exists(t.fixture + "/Library/Caches/app/cache.bin"));

    touchOrFail(t.fixture + "/Library/Caches/folder/inner/leaf");
    // The closing slash still names the folder, which moves whole: its inner/leaf is found below
    // the landing path.
    const auto folder = FixtureTrash::move(t.fixture + "/Library/Caches/folder/", t.fixture);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(QFileInfo::exists(*folder + "/inner/leaf"));
}

TEST(FixtureTrash, RefusalsCreateAndMoveNothing)
{
    GuardTree t;
    using Kind = FixtureTrash::MoveError::Kind;
    // The missing file is the one row that passes the guard and then fails in the move itself,
    // hence its different kind.
    const struct {
        QString path;
        Kind kind;
    } cases[] = {
        {t.fixture + "/Documents/secret.txt", Kind::protectedItem},
        {t.fixture + "/Library/Caches/mid-link/inner.txt", Kind::protectedItem},
        {t.fixture + "/Library/Caches/item-link", Kind::protectedItem},
        {t.root + "/fixtureX/sibling.txt", Kind::protectedItem},
        {"", Kind::protectedItem},
        {t.fixture + "/Library/Caches/app/missing", Kind::fileSystem},
        {t.fixture, Kind::protectedItem},
    };
    for (const auto& c : cases) {
        const auto result = FixtureTrash::move(c.path, t.fixture);
        // Must hold before error() is read, since a successful result carries no error.
        ASSERT_FALSE(result) << qPrintable(c.path);
        EXPECT_EQ(result.error().kind, c.kind) << qPrintable(c.path);
    }
    EXPECT_TRUE(QFileInfo::exists(t.fixture + "/Documents/secret.txt"));
    EXPECT_TRUE(QFileInfo::exists(t.fixture + "/real/inner.txt"));
    // Asks about the link itself, whereas exists() would follow it to cache.bin.
    EXPECT_TRUE(QFileInfo(t.fixture + "/Library/Caches/item-link").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(t.root + "/fixtureX/sibling.txt"));
    // True whether .Trash was never made or is there with nothing in it.
    EXPECT_TRUE(QDir(t.fixture + "/.Trash").isEmpty());
}

} // namespace

namespace {

TEST(FixtureTrash, AFolderSwappedForALinkAfterTheCheckRefusesTheMove)
{
    GuardTree t;
    const QString caches = t.fixture + "/Library/Caches";
    touchOrFail(caches + "/swap/item.txt", "cache");
    // Has the same name as the cache item, so the swapped path leads to a real file and the
    // refusal can't come from a missing one.
    touchOrFail(t.fixture + "/Documents/item.txt", "keep");
    ASSERT_EQ(SystemJunkDeletionGuard::refusal(caches + "/swap/item.txt", t.fixture, t.fixture), std::nullopt);
    // After the check, the folder on the way becomes a link to Documents.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(caches + "/swap")));
    ASSERT_TRUE(QFile::link(t.fixture + "/Documents", caches + "/swap"));

    // Enters after the check, with a path that passed it a moment ago, so the refusal has to come
    // from the moving step.
    const auto result = FixtureTrash::moveChecked(caches + "/swap/item.txt", caches + "/swap/item.txt", t.fixture);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, FixtureTrash::MoveError::Kind::protectedItem);
    QFile kept(t.fixture + "/Documents/item.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The content tells the files apart: "keep" is the document, "cache" was the item.
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_TRUE(QDir(t.fixture + "/.Trash").isEmpty());

    // The item itself swapped for a link: the link goes, its target stays.
    touchOrFail(caches + "/plain/file", "cache");
    ASSERT_TRUE(QFile::remove(caches + "/plain/file"));
    ASSERT_TRUE(QFile::link(t.fixture + "/Documents/item.txt", caches + "/plain/file"));
    // The guard would refuse a link as the item, but it isn't asked here. Moving a link takes the
    // link along and leaves the document it points to.
    const auto link = FixtureTrash::moveChecked(caches + "/plain/file", caches + "/plain/file", t.fixture);
    ASSERT_TRUE(link);
    EXPECT_TRUE(QFileInfo(*link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(t.fixture + "/Documents/item.txt"));
}

} // namespace

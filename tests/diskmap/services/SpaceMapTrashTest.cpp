/*
 * Runs SpaceMapTrash and SpaceMapIdentity against real files, by two routes: the Trash of the
 * test's home and the ".Trash" of a fixture home. A typical test reads an item's identity, hands
 * it to a move, and uses the landing path the move returns for the put-back. Refusals are checked
 * twice, by the kind of error and by what still lies at both ends. LarkspanRuntime holds state for
 * the whole process, so both home structs reset it as they come and go, and only one route should
 * be in use at a time.
 */
#include "diskmap/services/SpaceMapIdentity.h"
#include "diskmap/services/SpaceMapTrash.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/InodeReuse.h"
#include "support/NativeFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestEnvironment::ScopedEnv;
using Kind = SpaceMapTrashError::Kind;

// The file system's bytes for a Qt path, as the POSIX calls here need them.
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A failed assertion leaves only this helper; the calling test is marked as failed but runs on.
void put(const QByteArray& path, const QByteArray& content)
{
    ASSERT_TRUE(NativeFiles::put(path, content)) << path.constData();
}

// Makes the missing parent folders first, so a test can name "tree/a/b.txt" in an empty home.
void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    put(native(path), content);
}

// The marker keeps a missing file apart from an empty one, so a comparison with the expected text
// fails either way and shows why.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A work folder in the test's own home, whose Trash is the home's: the real
// route serves it under unit tests. The switchboard starts fresh.
struct RealHome {
    // Must stay the first member: root is worked out from it, and being destroyed last it outlives
    // everything that names a path below it.
    TestEnvironment::ThrowawayFolder dir{TestEnvironment::home() + "/space-map-trash-XXXXXX"};
    // Links in the path are resolved here, so that paths built with at() compare equal to resolved
    // ones.
    QString root = QDir(dir.path()).canonicalPath();
    QString trashFiles = QDir::cleanPath(PlatformTrash::trashFolder());
    QString trashInfo = QDir::cleanPath(PlatformTrash::trashRoot()) + "/info";
    RealHome() { LarkspanRuntime::resetForTesting(); }
    ~RealHome() { LarkspanRuntime::resetForTesting(); }
    QString at(const QString& rest) const { return root + "/" + rest; }
};

// A fixture home: moves go to its own ".Trash".
struct FixtureHome {
    TestEnvironment::ThrowawayFolder dir{LarkspanRuntime::unitTestFixturesFolder() + "/space-map-trash-XXXXXX"};
    QString home;
    // Held by pointer because its value, the home's path, is known only in the constructor's body.
    // As the last member it is destroyed before the folder it points to.
    std::unique_ptr<ScopedEnv> fixture;
    FixtureHome()
    {
        home = QDir(dir.path()).canonicalPath() + "/home";
        QDir().mkpath(home);
        LarkspanRuntime::resetForTesting();
        fixture = std::make_unique<ScopedEnv>("LARKSPAN_FIXTURE_HOME", home.toUtf8());
    }
    ~FixtureHome() { LarkspanRuntime::resetForTesting(); }
};

// The known kinds have fixed texts and drop the message they were given; only `failed` shows its
// own message.
TEST(SpaceMapTrashError, Texts)
{
    const struct {
        Kind kind;
        const char* text;
    } cases[] = {
        {Kind::noDestination, "The Trash did not report where the item went."},
        {Kind::missingParent, "The original folder is gone."},
        {Kind::changedSinceScan, "This item changed since the scan."},
        {Kind::differentItem, "The Trash no longer has the item that was moved."},
        {Kind::missingIdentity, "Rescan before moving."},
    };
    for (const auto& c : cases)
        EXPECT_EQ((SpaceMapTrashError{c.kind, QStringLiteral("ignored")}.description()), QString::fromUtf8(c.text));
    EXPECT_EQ((SpaceMapTrashError{Kind::failed, QStringLiteral("The disk said no.")}.description()),
              QStringLiteral("The disk said no."));
}

TEST(SpaceMapIdentity, ReadsTheEntryItselfWithoutFollowingLinks)
{
    RealHome h;
    const QString file = h.at("file.txt");
    put(file, "first");
    const QString link = h.at("link");
    ASSERT_EQ(::symlink(native(file).constData(), native(link).constData()), 0);

    // An older time first, so that the rewrite below surely changes it.
    const timespec old[2] = {{1'600'000'000, 250'000'000}, {1'600'000'000, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native(file).constData(), old, 0), 0);
    const auto before = SpaceMapIdentity::read(file);
    ASSERT_TRUE(before);
    EXPECT_EQ(SpaceMapIdentity::read(file), before); // untouched: equal
    // 1,600,000,000 seconds and 250,000,000 nanoseconds. A quarter of a second has an exact binary
    // form, so the comparison loses nothing to rounding and shows that the part below a second is
    // kept.
    EXPECT_DOUBLE_EQ(before->modified, 1'600'000'000.25);
    struct stat st {};
    // lstat and not stat, so that the expected numbers are also those of the entry itself when the
    // same call is made on the link below.
    ASSERT_EQ(::lstat(native(file).constData(), &st), 0);
    EXPECT_EQ(before->device, quint64(st.st_dev));
    EXPECT_EQ(before->fileID, quint64(st.st_ino));

    const auto ofLink = SpaceMapIdentity::read(link);
    ASSERT_TRUE(ofLink);
    ASSERT_EQ(::lstat(native(link).constData(), &st), 0);
    EXPECT_EQ(ofLink->fileID, quint64(st.st_ino));
    // Had the read followed the link, both would carry the file's number.
    EXPECT_NE(ofLink->fileID, before->fileID);

    put(file, "rewritten in place"); // same inode, new time
    const auto after = SpaceMapIdentity::read(file);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->device, before->device);
    EXPECT_EQ(after->fileID, before->fileID);
    EXPECT_NE(after->modified, before->modified);

    // No entry, a path that runs through a plain file, and an empty path all give no identity
    // instead of one filled with zeros.
    EXPECT_FALSE(SpaceMapIdentity::read(h.at("missing")));
    EXPECT_FALSE(SpaceMapIdentity::read(h.at("file.txt/below")));
    EXPECT_FALSE(SpaceMapIdentity::read(QString()));
    // The byte e9 alone is not valid UTF-8, so this name cannot be relied on to survive a trip
    // through QString; it is built and read as bytes.
    const QByteArray odd = native(h.root) + "/caf\xe9";
    put(odd, "latin-1 name");
    EXPECT_TRUE(SpaceMapIdentity::readNative(odd));
    ::unlink(odd.constData()); // the temporary folder removes names by text only
}

TEST(SpaceMapTrash, MovesAndPutsBackOnTheRealRoute)
{
    RealHome h;
    const QString item = h.at("docs/report.txt");
    put(item, "report");
    const auto checked = SpaceMapIdentity::read(item);
    // The identity read just before goes along, so the move can refuse an item that is no longer
    // the one checked.
    const auto landing = SpaceMapTrash::move(item, checked);
    ASSERT_TRUE(landing) << qPrintable(landing.error().description());
    EXPECT_EQ(QFileInfo(*landing).absolutePath(), h.trashFiles);
    EXPECT_FALSE(QFileInfo::exists(item));
    // The record sits in the "info" folder beside "files" and takes its name from the landing, not
    // from the original: the Trash may have to rename an item whose name is taken.
    const QString record = h.trashInfo + "/" + QFileInfo(*landing).fileName() + ".trashinfo";
    EXPECT_TRUE(QFileInfo::exists(record));
    EXPECT_TRUE(LarkspanRuntime::movedToTrash());

    // Without an identity the put-back takes whatever lies at the landing path.
    const auto back = SpaceMapTrash::restore(*landing, item, std::nullopt);
    ASSERT_TRUE(back) << qPrintable(back.error().description());
    EXPECT_EQ(contentOf(item), "report");
    EXPECT_EQ(SpaceMapIdentity::read(item)->fileID, checked->fileID); // renamed, never copied
    EXPECT_FALSE(QFileInfo::exists(*landing));
    // A record left behind would list an item that the Trash no longer holds.
    EXPECT_FALSE(QFileInfo::exists(record));

    // A folder goes and comes back whole, its record too.
    put(h.at("tree/a/b.txt"), "b");
    // The identity is that of the folder entry alone; what lies below it is not part of the check.
    const auto folder = SpaceMapTrash::move(h.at("tree"), SpaceMapIdentity::read(h.at("tree")));
    ASSERT_TRUE(folder);
    ASSERT_TRUE(SpaceMapTrash::restore(*folder, h.at("tree"), std::nullopt));
    EXPECT_EQ(contentOf(h.at("tree/a/b.txt")), "b");
}

TEST(SpaceMapTrash, ANameThatIsNotUtf8MovesAndComesBackByItsBytes)
{
    RealHome h;
    // Neither "s" nor "." is a hex digit, so each escape ends after e9. A letter from a to f
    // placed there would be swallowed by the escape.
    const QByteArray item = native(h.root) + "/r\xe9sum\xe9.txt";
    put(item, "bytes");
    // The byte versions are used all the way, and the landing is bytes too, so no step has to turn
    // the name into text.
    const auto landing = SpaceMapTrash::moveNative(item, SpaceMapIdentity::readNative(item));
    ASSERT_TRUE(landing) << qPrintable(landing.error().description());
    EXPECT_FALSE(NativeFiles::exists(item));
    EXPECT_TRUE(NativeFiles::exists(*landing));
    // Only the end is compared, which shows that the name reached the Trash with its bytes
    // unchanged.
    EXPECT_TRUE(landing->endsWith("/r\xe9sum\xe9.txt"));
    ASSERT_TRUE(SpaceMapTrash::restoreNative(*landing, item, std::nullopt));
    EXPECT_TRUE(NativeFiles::exists(item));
    EXPECT_FALSE(NativeFiles::exists(*landing));
    ::unlink(item.constData()); // the temporary folder removes names by text only
}

TEST(SpaceMapTrash, AnItemSwappedInAfterTheCheckStays)
{
    RealHome h;
    const QString item = h.at("swap.txt");
    put(item, "seen");
    const auto checked = SpaceMapIdentity::read(item);
    // Renamed and not removed: while the first file lives on, its inode number stays in use, so
    // the file put in its place surely gets another.
    ASSERT_TRUE(QFile::rename(item, h.at("seen-aside.txt")));
    put(item, "swapped in");

    const auto moved = SpaceMapTrash::move(item, checked);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind, Kind::changedSinceScan);
    EXPECT_EQ(contentOf(item), "swapped in");
    EXPECT_EQ(contentOf(h.at("seen-aside.txt")), "seen");
    // Hidden entries count too, so a half-done move would show. This relies on the Trash being
    // empty beforehand: an item left there by another test in the same home fails it.
    EXPECT_TRUE(QDir(h.trashFiles).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A link swapped in for the item stays too, and its target is untouched.
    ASSERT_TRUE(QFile::remove(item));
    // The link points to the very file that `checked` was read from. A check that followed links
    // would find a match here and let the link go.
    ASSERT_EQ(::symlink(native(h.at("seen-aside.txt")).constData(), native(item).constData()), 0);
    const auto linked = SpaceMapTrash::move(item, checked);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().kind, Kind::changedSinceScan);
    EXPECT_EQ(QFileInfo(item).symLinkTarget(), h.at("seen-aside.txt"));
}

// A put-back given the identity the item had as it went brings out only that
// item: another found in the Trash under its name stays there, on the real
// route and in a fixture home.
TEST(SpaceMapTrash, APutBackBringsOutOnlyTheItemMoved)
{
    // Shared by both routes. An assertion that fails in here leaves only the lambda, so the other
    // route is still tried.
    const auto check = [](const QString& item) {
        put(item, "moved");
        // Read before the move and still valid after it, since a rename keeps the inode number.
        const std::optional<SpaceMapIdentity> moved = SpaceMapIdentity::read(item);
        ASSERT_TRUE(moved);
        const auto landing = SpaceMapTrash::move(item, moved);
        ASSERT_TRUE(landing) << qPrintable(landing.error().description());
        // The moved item steps aside but stays alive, which keeps the stranger from getting its
        // inode number.
        ASSERT_TRUE(QFile::rename(*landing, *landing + ".aside"));
        put(*landing, "stranger");

        const auto back = SpaceMapTrash::restore(*landing, item, moved);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().kind, Kind::differentItem);
        EXPECT_FALSE(QFileInfo::exists(item));
        // The refusal must leave the stranger where it lies, not just keep it away from the
        // original place.
        EXPECT_EQ(contentOf(*landing), "stranger");

        // The item moved, back under its name, goes back.
        ASSERT_TRUE(QFile::remove(*landing));
        ASSERT_TRUE(QFile::rename(*landing + ".aside", *landing));
        // The same landing and identity now succeed, so the earlier refusal was due to the
        // stranger and did no harm.
        ASSERT_TRUE(SpaceMapTrash::restore(*landing, item, moved));
        EXPECT_EQ(contentOf(item), "moved");
    };
    {
        SCOPED_TRACE("the real route");
        RealHome h;
        check(h.at("item.txt"));
    }
    {
        SCOPED_TRACE("a fixture home");
        FixtureHome f;
        check(f.home + "/Projects/item.txt");
    }
}

// An item removed and made anew under its name may be given the removed
// one's inode number: the identity read before tells it apart by its type and
// birth time, so it neither goes to the Trash nor comes out of it. Where the
// number is never handed out again within the tries, the identity is made
// as a reused one would be: the item's, with the newcomer's inode number.
TEST(SpaceMapTrash, ANewcomerGivenTheRemovedItemsInodeNumberStays)
{
    using InodeReuse::Newcomer;
    // With a number truly reused the identity passes unchanged. Otherwise only the number is
    // replaced: an identity with inode 12 checked against a newcomer with inode 15 becomes one
    // with 15 but keeps the old type and birth time. Either way the inode number no longer tells
    // the two apart.
    const auto asReused = [](SpaceMapIdentity read, const QByteArray& newcomer, bool reused) {
        if (!reused)
            read.fileID = InodeReuse::inodeOf(newcomer);
        return read;
    };
    // Tries the swap twice, once at the original place before a move and once in the Trash before
    // a put-back. A pipe differs from a file by its type, so it is tested even where the file
    // system gives no birth time.
    const auto check = [&](const QString& item, Newcomer kind) {
        const QByteArray path = native(item);
        put(item, "checked");
        const std::optional<SpaceMapIdentity> checked = SpaceMapIdentity::read(item);
        ASSERT_TRUE(checked);
        // Without a birth time a file in a file's place cannot be told apart.
        if (kind == Newcomer::file && !checked->birth)
            return;
        // Two files made within one step of the clock could share a birth time, so the wait has to
        // come before the replacement.
        ASSERT_TRUE(InodeReuse::waitPastBirth(path));
        const bool reused = InodeReuse::replace(path, kind);
        const auto moved = SpaceMapTrash::moveNative(path, asReused(*checked, path, reused));
        ASSERT_FALSE(moved) << "the newcomer went to the Trash";
        EXPECT_EQ(moved.error().kind, Kind::changedSinceScan);
        EXPECT_TRUE(NativeFiles::exists(path));

        // The newcomer may be a pipe, so it has to go before a plain file can be written under the
        // name.
        ASSERT_EQ(::unlink(path.constData()), 0);
        put(item, "moved");
        const std::optional<SpaceMapIdentity> went = SpaceMapIdentity::read(item);
        ASSERT_TRUE(went);
        const auto landing = SpaceMapTrash::moveNative(path, went);
        ASSERT_TRUE(landing) << qPrintable(landing.error().description());
        ASSERT_TRUE(InodeReuse::waitPastBirth(*landing));
        const bool reusedInTrash = InodeReuse::replace(*landing, kind);
        // `went` describes the item that was moved, while the number, if it has to be filled in,
        // comes from the newcomer now at the landing.
        const auto back = SpaceMapTrash::restoreNative(*landing, path, asReused(*went, *landing, reusedInTrash));
        ASSERT_FALSE(back) << "the newcomer came out of the Trash";
        EXPECT_EQ(back.error().kind, Kind::differentItem);
        EXPECT_FALSE(NativeFiles::exists(path));
        EXPECT_TRUE(NativeFiles::exists(*landing));
    };
    const struct {
        const char* name;
        Newcomer kind;
        bool fixture;
    } cases[] = {
        {"a file in its place, the real route", Newcomer::file, false},
        {"a pipe in its place, the real route", Newcomer::pipe, false},
        {"a file in its place, a fixture home", Newcomer::file, true},
        {"a pipe in its place, a fixture home", Newcomer::pipe, true},
    };
    // The home is made inside the loop, so each case starts with a fresh folder and a reset
    // runtime.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixture) {
            FixtureHome f;
            check(f.home + "/Projects/agent.plist", c.kind);
        } else {
            RealHome h;
            check(h.at("agent.plist"), c.kind);
        }
    }
}

// Whatever now stands at the original place stays as it is, and so does the
// trashed item.
TEST(SpaceMapTrash, APutBackNeverReplacesWhatTookThePlace)
{
    RealHome h;
    const QString original = h.at("place/item.txt");
    put(original, "trashed item");
    const auto landing = SpaceMapTrash::move(original, SpaceMapIdentity::read(original));
    ASSERT_TRUE(landing);

    // Each taker fills the place, proves afterwards that it was left alone, and clears the place
    // for the next. The folder comes about because put makes the parents of "inside", "item.txt"
    // among them. The dangling link is the hard one: QFileInfo::exists follows links and would
    // call the place free.
    const struct {
        const char* what;
        std::function<void()> take;
        std::function<void()> check;
        std::function<void()> clear;
    } takers[] = {
        {"a file", [&] { put(original, "newcomer"); }, [&] { EXPECT_EQ(contentOf(original), "newcomer"); },
         [&] { QFile::remove(original); }},
        {"a folder",
         [&] { put(original + "/inside", "kept"); },
         [&] { EXPECT_EQ(contentOf(original + "/inside"), "kept"); },
         [&] { TestEnvironment::removeTree(QFile::encodeName(original)); }},
        {"a dangling link",
         [&] { ASSERT_EQ(::symlink("nowhere", native(original).constData()), 0); },
         [&] { EXPECT_EQ(QFileInfo(original).symLinkTarget(), h.at("place/nowhere")); },
         [&] { QFile::remove(original); }},
    };
    // All rounds use the one trashed item, so a put-back that wrongly succeeded would also upset
    // the rounds after it.
    for (const auto& taker : takers) {
        SCOPED_TRACE(taker.what);
        taker.take();
        const auto back = SpaceMapTrash::restore(*landing, original, std::nullopt);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().kind, Kind::failed);
        EXPECT_EQ(back.error().description(),
                  QStringLiteral("“item.txt” couldn’t be put back because an item with the same name is already there."));
        // For the link, symLinkTarget gives an absolute path, so "nowhere" is expected as
        // "place/nowhere".
        taker.check();
        EXPECT_EQ(contentOf(*landing), "trashed item");
        taker.clear();
    }
    // With the place clear the same call works, so the refusals came from the takers alone.
    EXPECT_TRUE(SpaceMapTrash::restore(*landing, original, std::nullopt));
}

TEST(SpaceMapTrash, APutBackWhoseFolderIsGoneLeavesTheItemInTheTrash)
{
    RealHome h;
    const QString folder = h.at("holder");
    const QString original = folder + "/item.txt";
    put(original, "kept in the Trash");
    const auto landing = SpaceMapTrash::move(original, SpaceMapIdentity::read(original));
    ASSERT_TRUE(landing);

    // Three ways for the parent to stop being a real folder. The link is refused although it leads
    // to a folder that could take the item.
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"gone", [&] { TestEnvironment::removeTree(QFile::encodeName(folder)); }},
        {"now a file", [&] { put(folder, "a file now"); }},
        {"now a link to a folder", [&] {
             QDir().mkpath(h.at("elsewhere"));
             ASSERT_EQ(::symlink(native(h.at("elsewhere")).constData(), native(folder).constData()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the last round left at this path: removeTree deals with a folder, and the
        // remove after it with a plain file or a link.
        TestEnvironment::removeTree(QFile::encodeName(folder));
        QFile::remove(folder);
        c.make();
        const auto back = SpaceMapTrash::restore(*landing, original, std::nullopt);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().kind, Kind::missingParent);
        EXPECT_EQ(back.error().description(), QStringLiteral("The original folder is gone."));
        EXPECT_EQ(contentOf(*landing), "kept in the Trash");
    }
    // The last case left a link to "elsewhere"; a put-back that followed it would have left the
    // item there.
    EXPECT_FALSE(QFileInfo::exists(h.at("elsewhere/item.txt")));

    // Unclear paths move nothing.
    for (const QString& unclear : QStringList{"relative/item.txt", folder + "/../holder/item.txt", QString()}) {
        // A relative path, one with ".." in it and an empty one are refused as `failed` and not as
        // a missing parent, since they do not name a clear place at all.
        const auto back = SpaceMapTrash::restore(*landing, unclear, std::nullopt);
        ASSERT_FALSE(back) << qPrintable(unclear);
        EXPECT_EQ(back.error().kind, Kind::failed);
    }
    EXPECT_EQ(contentOf(*landing), "kept in the Trash");

    // A trashed path that holds nothing.
    QFile::remove(folder);
    // The parent is a real folder again, so only the missing trashed item can be the reason for
    // the refusal below.
    QDir().mkpath(folder);
    const auto missing = SpaceMapTrash::restore(h.trashFiles + "/never-there", original, std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::failed);
}

TEST(SpaceMapTrash, FixtureModeMovesIntoAndOutOfTheFixtureTrash)
{
    FixtureHome f;
    const QString item = f.home + "/Projects/old.zip";
    put(item, "zip");
    // Lists the names in the real Trash, hidden ones too. They are compared before and after, as
    // items from other tests may lie there.
    const auto inRealTrash = [] {
        return QDir(PlatformTrash::trashFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList realTrashBefore = inRealTrash();
    const auto landing = SpaceMapTrash::move(item, SpaceMapIdentity::read(item));
    ASSERT_TRUE(landing) << qPrintable(landing.error().description());
    EXPECT_EQ(QFileInfo(*landing).absolutePath(), f.home + "/.Trash");
    // The fixture Trash puts something before the name, so only the end is fixed; a test needs the
    // returned landing to find the item.
    EXPECT_TRUE(QFileInfo(*landing).fileName().endsWith("-old.zip"));
    EXPECT_EQ(inRealTrash(), realTrashBefore);

    put(item, "another");
    // The fixture route must not replace a newcomer either, and must keep the trashed item for the
    // second try below.
    const auto taken = SpaceMapTrash::restore(*landing, item, std::nullopt);
    ASSERT_FALSE(taken);
    EXPECT_EQ(contentOf(item), "another");
    EXPECT_EQ(contentOf(*landing), "zip");
    QFile::remove(item);
    ASSERT_TRUE(SpaceMapTrash::restore(*landing, item, std::nullopt));
    EXPECT_EQ(contentOf(item), "zip");

    // Outside the fixture nothing moves, either way.
    RealHome outside;
    // `outside` only lends a folder that is not below the fixture home. LARKSPAN_FIXTURE_HOME is
    // still set, so the calls below keep to the fixture route.
    const QString stranger = outside.at("stranger.txt");
    put(stranger, "not the fixture's");
    const auto refused = SpaceMapTrash::move(stranger, SpaceMapIdentity::read(stranger));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::failed);
    EXPECT_TRUE(QFileInfo::exists(stranger));
    LarkspanRuntime::resetForTesting();
    const auto again = SpaceMapTrash::move(item, SpaceMapIdentity::read(item)); // fixture home still set
    ASSERT_TRUE(again);
    EXPECT_FALSE(SpaceMapTrash::restore(*again, stranger, std::nullopt)); // a put-back may not leave the fixture
    EXPECT_EQ(contentOf(stranger), "not the fixture's");

    // A swap between the check and the move leaves the item here too.
    put(item, "seen");
    const auto checked = SpaceMapIdentity::read(item);
    // As on the real route, the checked file stays alive so that its inode number cannot pass to
    // the new one.
    ASSERT_TRUE(QFile::rename(item, f.home + "/Projects/aside.zip"));
    put(item, "swapped");
    const auto swapped = SpaceMapTrash::move(item, checked);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().kind, Kind::changedSinceScan);
    EXPECT_EQ(contentOf(item), "swapped");
}

} // namespace

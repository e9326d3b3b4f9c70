/*
 * Exercises reading a Trash and emptying it permanently, against real files in a throwaway folder
 * laid out like a freedesktop Trash. A run goes from an inventory to a permit, to the work made
 * from it, to a result listing what was freed and what was left with a reason. Faults injected by
 * operation and path, and scripted deleters, stand in for errors, swaps and quits. The shared tree
 * keeps a folder outside the Trash, which many tests check afterwards, and sizes are compared as
 * allocated room rather than length.
 */
#include "system/runtime/LarkspanRuntime.h"
#include "system/trash/TrashEmptier.h"
#include "system/trash/TrashEmptyCopy.h"

#include "system/PathFixtures.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

using TestEnvironment::ScopedEnv;

// Creates the parent folders as needed. A failed ASSERT returns from this helper and marks the
// test failed, but the calling test goes on.
void write(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(QByteArray(bytes, 'x'));
}

// The room a written file takes, as du counts it: what the Trash counts it for.
qint64 room(const QString& path) { return TestEnvironment::allocatedOf(path); }

// A file of `length` bytes with one block written at `at`, the rest holes.
void writeSparse(const QString& path, qint64 length, qint64 at)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << qPrintable(path);
    // ftruncate sets the length without writing data, so the file is one hole until pwrite fills
    // 4096 bytes. The length stays as asked as long as at + 4096 does not pass it.
    ASSERT_EQ(::ftruncate(fd, length), 0);
    ASSERT_EQ(::pwrite(fd, QByteArray(4096, 'x').constData(), 4096, at), 4096);
    ::close(fd);
}

bool exists(const QString& path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a dangling link still exists here, while
    // QFileInfo::exists() would follow it and say no.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A Trash laid out as the freedesktop one (files/ beside info/) inside the
// one folder the emptier may touch under unit tests, and a folder outside
// the Trash that must survive everything.
struct EmptierTree {
    TestEnvironment::ThrowawayFolder dir;
    QString base;
    QString trash;
    QString info;
    QString outside;
    // Held by pointer because its value is known only after base is resolved in the constructor
    // body. Being the last member it is destroyed first, before the folder it names.
    std::unique_ptr<ScopedEnv> dataHome;

    EmptierTree()
        : dir(PathFixtures::unitTestFolderTemplate("emptier"))
    {
        LarkspanRuntime::resetForTesting();
        // The emptier reports resolved paths, so the base is resolved as well; otherwise a link in
        // the temporary path would break the path comparisons.
        base = QFileInfo(dir.path()).canonicalFilePath();
        trash = base + "/Trash/files";
        info = base + "/Trash/info";
        outside = base + "/outside";
        // This Trash is the user's own: a run empties no other.
        dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", base.toUtf8());
        QDir().mkpath(trash);
        QDir().mkpath(info);
        write(outside + "/keep.txt", 500);
        write(outside + "/nested/deep.txt", 70);
    }
    ~EmptierTree() { LarkspanRuntime::resetForTesting(); }

    // An entry with its info record, as the Trash move leaves it.
    void trashFile(const QString& name, qint64 bytes)
    {
        write(trash + "/" + name, bytes);
        write(info + "/" + name + ".trashinfo", 40);
    }
    // The length is compared as well, so a file emptied in place counts as damage and not just a
    // missing one.
    void outsideIntact() const
    {
        EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
        EXPECT_TRUE(QFileInfo::exists(outside + "/nested/deep.txt"));
        EXPECT_EQ(QFileInfo(outside + "/keep.txt").size(), 500);
    }
};

// The deleter is handed over unarmed. perform() arms the one it gets for its run, so a deleter
// made elsewhere deletes nothing by itself.
std::unique_ptr<TrashDeleting> production(const QString& root) { return std::make_unique<ProductionTrashDeleter>(root); }

// The faults are copied into the factory, so it stays usable after this call returns. A fault sees
// the operation and the path before the operation happens; an errno makes it fail and 0 lets it
// proceed.
TrashDeleterFactory productionWith(TrashFaults faults)
{
    return [faults](const QString& root) { return std::make_unique<ProductionTrashDeleter>(root, faults); };
}

// Makes a fresh permit from a copy of the inventory, so a test can run the same reading several
// times. A stopAfter of nullopt sets no limit, and a null stop means there is no quit flag to
// watch.
TrashEmptyResult empty(const TrashInventory& inventory, const TrashDeleterFactory& factory = production,
                       std::optional<int> stopAfter = std::nullopt, const std::atomic_bool* stop = nullptr)
{
    return TrashEmptier::perform(TrashEmptyWork(TrashEmptyPermit(inventory)), factory, stopAfter, stop);
}

// Added to bytesFreed this should give the listed total again, unless entries vanished or were
// changed by someone else during the run.
std::int64_t leftBytes(const TrashEmptyResult& result)
{
    std::int64_t total = 0;
    for (const TrashLeft& entry : result.left)
        total += entry.bytes;
    return total;
}

// A deleter that deletes nothing and answers from a script, by name.
struct ScriptedDeleter : TrashDeleting {
    // Must be set before the first deleteItem(), as calling an empty std::function throws.
    std::function<Expected<TrashRemoved, TrashLeave>(const QString&)> answer;
    QStringList* asked = nullptr;
    Expected<TrashRemoved, TrashLeave> deleteItem(const QString& path) override
    {
        // The name is noted before the answer is worked out, so a script that looks at the list's
        // size counts the current entry too.
        if (asked)
            *asked << QFileInfo(path).fileName();
        return answer(path);
    }
};

TEST(TrashEmptyCopy, Texts)
{
    EXPECT_EQ(TrashEmptyCopy::title(1), QStringLiteral("Permanently delete 1 item from the Trash?"));
    // Zero takes the plural; just a count of 1 gives "item".
    EXPECT_EQ(TrashEmptyCopy::title(0), QStringLiteral("Permanently delete 0 items from the Trash?"));
    EXPECT_EQ(TrashEmptyCopy::title(2), QStringLiteral("Permanently delete 2 items from the Trash?"));
    // Sizes use decimal units, so 1500 bytes read 1.5 KB, with a no-break space that keeps number
    // and unit on one line.
    EXPECT_EQ(TrashEmptyCopy::body(1500, false), QStringLiteral("This frees 1.5\u00a0KB. This can\u2019t be undone."));
    EXPECT_EQ(TrashEmptyCopy::body(1500, true),
              QStringLiteral("This frees 1.5\u00a0KB. This can\u2019t be undone. This also removes anything you just "
                             "moved to the Trash."));
    // With no items the byte count passed in is ignored: 123456 goes in and the row says 0 B.
    EXPECT_EQ(TrashEmptyCopy::row(0, 123456, QStringLiteral("~/.Trash")),
              QStringLiteral("Trash is empty \u00B7 ~/.Trash \u00B7 0 items \u00B7 0\u00a0B"));
    EXPECT_EQ(TrashEmptyCopy::row(1, 1500, QStringLiteral("~/.Trash")),
              QStringLiteral("Trash \u00B7 ~/.Trash \u00B7 1 item \u00B7 Permanent. Asked separately. \u00B7 1.5\u00a0KB"));
    EXPECT_EQ(TrashEmptyCopy::accessLabel(3, 1500), QStringLiteral("Empty Trash, permanent, 1.5\u00a0KB, 3 items"));
    EXPECT_EQ(TrashEmptyCopy::doneDetail(1), QStringLiteral("1 item deleted permanently"));
    EXPECT_EQ(TrashEmptyCopy::doneDetail(12), QStringLiteral("12 items deleted permanently"));
    // The arguments are emptied, total and left. Each noun follows its own number: the total picks
    // "4 items" or "1 item", and the count left picks the second noun.
    EXPECT_EQ(TrashEmptyCopy::partialTitle(3, 4, 1), QStringLiteral("Emptied 3 of 4 items. 1 item couldn\u2019t be deleted."));
    EXPECT_EQ(TrashEmptyCopy::partialTitle(0, 1, 1), QStringLiteral("Emptied 0 of 1 item. 1 item couldn\u2019t be deleted."));
}

// The row names the Trash this host keeps, with the home folder as "~" only
// when the Trash lies inside it.
TEST(TrashEmptyCopy, PlaceIsThisHostsTrashAsTheUserKnowsIt)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    struct Case {
        QString dataHome; // empty: not set
        QString place;
    };
    // The last case is a sibling whose path merely starts with the same text, as /home/u-other
    // does beside /home/u. A plain prefix test would shorten it to "~-other".
    const Case cases[] = {
        {QString(), QStringLiteral("~/.local/share/Trash")},
        {home + QStringLiteral("/data"), QStringLiteral("~/data/Trash")},
        {home + QStringLiteral("-other/share"), home + QStringLiteral("-other/share/Trash")},
    };
    for (const Case& c : cases) {
        TestEnvironment::ScopedEnv data("XDG_DATA_HOME", c.dataHome.toUtf8());
        EXPECT_EQ(TrashEmptyCopy::place(), c.place) << c.dataHome.toStdString();
    }
}

TEST(TrashEmptier, InventoryListsSortedEntriesWithTheRoomTheyTake)
{
    EmptierTree t;
    t.trashFile("b.txt", 300);
    write(t.trash + "/a folder/one.bin", 1000);
    write(t.trash + "/a folder/sub/two.bin", 24);
    write(t.trash + "/.hidden", 7);

    const TrashInventory inventory = TrashEmptier::inventory(t.trash);
    EXPECT_EQ(inventory.root, t.trash);
    EXPECT_FALSE(inventory.refusedAll);
    EXPECT_FALSE(inventory.unreadable);
    EXPECT_TRUE(inventory.left.isEmpty());
    ASSERT_EQ(inventory.items.size(), 3);
    // The order is by name, with the dot before the letters, and hidden entries are listed like
    // the others.
    EXPECT_EQ(inventory.items[0].name, ".hidden");
    EXPECT_EQ(inventory.items[1].name, "a folder");
    // The fields are the path, the name as text, the room taken and the name in native bytes; the
    // last two differ in kind from what a user sees.
    EXPECT_EQ(inventory.items[2], (TrashItem{t.trash + "/b.txt", "b.txt", room(t.trash + "/b.txt"), "b.txt"}));
    // A folder counts the files in it; the folders themselves take no room here.
    const QString folder = t.trash + "/a folder";
    EXPECT_EQ(inventory.items[1].bytes, room(folder + "/one.bin") + room(folder + "/sub/two.bin"));
    EXPECT_EQ(inventory.listedBytes(), room(t.trash + "/.hidden") + inventory.items[1].bytes + room(t.trash + "/b.txt"));
}

// Tells two cases apart that both list nothing: a Trash that isn't there counts as empty and
// raises no flag, while one that exists but can't be listed is marked unreadable.
TEST(TrashEmptier, MissingAndUnreadableTrash)
{
    EmptierTree t;
    const TrashInventory missing = TrashEmptier::inventory(t.base + "/nowhere");
    EXPECT_TRUE(missing.items.isEmpty());
    EXPECT_TRUE(missing.left.isEmpty());
    EXPECT_FALSE(missing.refusedAll);
    EXPECT_FALSE(missing.unreadable);

    t.trashFile("a", 10);
    const TrashInventory unreadable = TrashEmptier::inventory(t.trash, [&](TrashFileOp op, const QString& path) {
        // Fails only the listing of the root itself, whatever else the reading does.
        return op == TrashFileOp::list && path == t.trash ? EACCES : 0;
    });
    EXPECT_TRUE(unreadable.unreadable);
    EXPECT_FALSE(unreadable.refusedAll);
    EXPECT_TRUE(unreadable.items.isEmpty());
    // An unreadable Trash has no items, so a run over it deletes nothing although the file is
    // still there.
    EXPECT_EQ(empty(unreadable).deleted, 0);
    EXPECT_TRUE(QFileInfo::exists(t.trash + "/a"));
}

TEST(TrashEmptier, ATrashThatIsALinkIsNeverReadOrEmptied)
{
    EmptierTree t;
    const QString link = t.base + "/LinkedTrash";
    ASSERT_TRUE(QFile::link(t.outside, link));
    const TrashInventory inventory = TrashEmptier::inventory(link);
    EXPECT_TRUE(inventory.refusedAll);
    EXPECT_TRUE(inventory.items.isEmpty());
    ASSERT_EQ(inventory.left.size(), 1);
    // The link is reported under its own name and path with 0 bytes, since nothing behind it was
    // measured.
    EXPECT_EQ(inventory.left[0], (TrashLeft{"LinkedTrash", TrashLeaveReason::refusedByGuard, link, 0}));

    const TrashEmptyResult result = empty(inventory);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(result.bytesFreed, 0);
    EXPECT_EQ(result.left, inventory.left);
    t.outsideIntact();

    // A root is trusted in its resolved form only, and never when it or the
    // Trash top holding a files/ folder is a link.
    const QString linkedParent = t.base + "/linked-parent";
    ASSERT_TRUE(QFile::link(t.base + "/Trash", linkedParent));
    // Here the link stands for the folder that holds files/, which is refused. In the next check
    // the link is one level higher, so it is resolved and the answer is the real path below
    // t.base.
    EXPECT_EQ(TrashEmptier::resolvedRoot(linkedParent + "/files"), std::nullopt);
    const QString linkedData = t.base + "/linked-data";
    ASSERT_TRUE(QFile::link(t.base, linkedData));
    EXPECT_EQ(TrashEmptier::resolvedRoot(linkedData + "/Trash/files"), t.trash);
    // A trailing slash is dropped, so both spellings give the same root.
    EXPECT_EQ(TrashEmptier::resolvedRoot(t.trash + "/"), t.trash);
    // A root has to be a folder; a plain file gives no root.
    EXPECT_EQ(TrashEmptier::resolvedRoot(t.outside + "/keep.txt"), std::nullopt);
}

TEST(TrashEmptier, ATrashTopOrFilesFolderMadeALinkToAnotherTrashEmptiesNothing)
{
    const struct {
        const char* linked; // below the data folder
        const char* leftName;
    } cases[] = {{"Trash", "Trash"}, {"Trash/files", "files"}};
    for (const auto& c : cases) {
        EmptierTree t;
        // A Trash-shaped folder elsewhere, and the user's Trash swapped for it.
        write(t.outside + "/Trash/files/x", 5);
        write(t.outside + "/Trash/info/x.trashinfo", 1);
        const QString linked = t.base + "/" + QString::fromUtf8(c.linked);
        // The real folder has to go first, because QFile::link() does not replace an existing
        // entry.
        ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(linked)));
        // The same relative path is used on both sides, so t.trash still leads to a folder holding
        // x. Its shape gives nothing away; only the link does.
        ASSERT_TRUE(QFile::link(t.outside + "/" + QString::fromUtf8(c.linked), linked));

        const TrashInventory inventory = TrashEmptier::inventory(t.trash);
        EXPECT_TRUE(inventory.refusedAll) << c.linked;
        EXPECT_TRUE(inventory.items.isEmpty()) << c.linked;
        // What is reported is the link, not the path asked for: with the Trash top swapped, the
        // entry is base/Trash although the reading was asked for base/Trash/files.
        EXPECT_EQ(inventory.left, (QList<TrashLeft>{{QString::fromUtf8(c.leftName), TrashLeaveReason::refusedByGuard,
                                                     linked, 0}}))
            << c.linked;
        const TrashEmptyResult result = empty(inventory);
        EXPECT_EQ(result.deleted, 0) << c.linked;
        EXPECT_TRUE(exists(t.outside + "/Trash/files/x")) << c.linked;
        EXPECT_TRUE(exists(t.outside + "/Trash/info/x.trashinfo")) << c.linked;
        t.outsideIntact();
    }
}

TEST(TrashEmptier, ATrashWhosePathCannotBeResolvedIsUnreadableNotEmpty)
{
    EmptierTree t;
    // Two links that name each other never resolve. The first one is dangling when it is made,
    // which a symbolic link may be.
    ASSERT_TRUE(QFile::link(t.base + "/loop-b", t.base + "/loop-a"));
    ASSERT_TRUE(QFile::link(t.base + "/loop-a", t.base + "/loop-b"));
    const TrashInventory looped = TrashEmptier::inventory(t.base + "/loop-a/Trash/files");
    // A path that can't be resolved says nothing about the content, so it must not be shown as an
    // empty Trash.
    EXPECT_TRUE(looped.unreadable);
    EXPECT_FALSE(looped.refusedAll);
    EXPECT_TRUE(looped.items.isEmpty());
    EXPECT_EQ(TrashEmptier::resolvedRoot(t.base + "/loop-a/Trash/files"), std::nullopt);
}

TEST(TrashEmptier, LinksInsideTheTrashGoAsLinksAndLinksOutAreRefused)
{
    EmptierTree t;
    t.trashFile("target.txt", 20);
    ASSERT_TRUE(QFile::link(t.trash + "/target.txt", t.trash + "/in-link"));
    ASSERT_TRUE(QFile::link(t.trash, t.trash + "/self-link"));
    ASSERT_TRUE(QFile::link(t.outside, t.trash + "/out-link"));
    // A relative target is read from the link's own folder: from base/Trash/files, two levels up
    // is base, so this names base/outside/keep.txt.
    ASSERT_TRUE(QFile::link("../../outside/keep.txt", t.trash + "/relative-out"));
    // The target doesn't exist, yet the link is refused, so the place it names decides and not
    // whether something is there.
    ASSERT_TRUE(QFile::link(t.base + "/missing-elsewhere", t.trash + "/dangling-out"));

    const TrashInventory inventory = TrashEmptier::inventory(t.trash);
    QStringList items;
    for (const TrashItem& item : inventory.items)
        items << item.name;
    // Links to another entry and to the Trash root itself both count as inside.
    EXPECT_EQ(items, (QStringList{"in-link", "self-link", "target.txt"}));
    ASSERT_EQ(inventory.left.size(), 3);
    for (const TrashLeft& entry : inventory.left) {
        EXPECT_EQ(entry.reason, TrashLeaveReason::refusedByGuard) << qPrintable(entry.name);
        EXPECT_EQ(entry.bytes, 0) << qPrintable(entry.name); // a link is never followed
    }

    const TrashEmptyResult result = empty(inventory);
    EXPECT_EQ(result.deleted, 3);
    // Entries refused while reading pass into the result unchanged, with the same reason, path and
    // size.
    EXPECT_EQ(result.left, inventory.left);
    EXPECT_FALSE(exists(t.trash + "/in-link"));
    EXPECT_FALSE(exists(t.trash + "/self-link"));
    EXPECT_TRUE(exists(t.trash + "/out-link"));
    // Deleting self-link removed the link and not the root it points to.
    EXPECT_TRUE(QFileInfo(t.trash).isDir());
    t.outsideIntact();
}

TEST(TrashEmptier, EmptiesEverythingWithExactBytesAndDropsTheInfoRecords)
{
    EmptierTree t;
    t.trashFile("a.txt", 1234);
    write(t.trash + "/folder/x/y/z.bin", 4000);
    write(t.info + "/folder.trashinfo", 40);
    // No entry of that name is in files/, so this record has to survive: records go one by one
    // with their entries, and info/ is not swept.
    write(t.info + "/unrelated.trashinfo", 40);
    // Deep inside a trashed folder a link to the outside goes with the folder, as a link. The same
    // link as a top-level entry would be refused.
    ASSERT_TRUE(QFile::link(t.outside, t.trash + "/folder/x/link-out"));

    const TrashInventory inventory = TrashEmptier::inventory(t.trash);
    const TrashEmptyResult result = empty(inventory);
    // Top-level entries are counted, so the folder with everything below it is one.
    EXPECT_EQ(result.deleted, 2);
    EXPECT_TRUE(result.left.isEmpty());
    // The sum covers files/ alone; the info records removed on the way add nothing to the bytes
    // freed.
    EXPECT_EQ(result.bytesFreed, inventory.listedBytes());
    EXPECT_EQ(result.bytesListed, inventory.listedBytes());
    EXPECT_EQ(result.deletedPaths(), (QStringList{t.trash + "/a.txt", t.trash + "/folder"}));
    EXPECT_TRUE(QDir(t.trash).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(t.info + "/a.txt.trashinfo"));
    EXPECT_FALSE(QFileInfo::exists(t.info + "/folder.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(t.info + "/unrelated.trashinfo"));
    t.outsideIntact();
}

// What the alert promises is what emptying frees: a sparse file counts the
// room it takes, as du counts it, not its length, at the top of the Trash
// and inside a trashed folder; a link is never followed, however large what
// it names.
TEST(TrashEmptier, SparseFilesCountTheRoomTheyTakeAndLinksAreNotFollowed)
{
    EmptierTree t;
    // 1 GiB of length with a single 4096-byte block written, so length and room are far apart and
    // can't be mistaken for each other.
    const qint64 length = qint64(1) << 30;
    writeSparse(t.trash + "/site-export.zip", length, 1 << 20);
    writeSparse(t.trash + "/project/disk.img", length, 0);
    write(t.trash + "/project/notes.txt", 5000);
    writeSparse(t.outside + "/huge.bin", length, 0);
    ASSERT_TRUE(QFile::link(t.outside + "/huge.bin", t.trash + "/project/link-out"));
    ASSERT_TRUE(QFile::link(t.trash + "/site-export.zip", t.trash + "/link-in"));
    const qint64 archive = room(t.trash + "/site-export.zip");
    const qint64 folder = room(t.trash + "/project/disk.img") + room(t.trash + "/project/notes.txt");
    // Half the length is a wide margin: with holes kept the file takes a few blocks, and with
    // holes filled it takes about the full GiB.
    if (archive >= length / 2)
        GTEST_SKIP() << "this file system fills holes";

    const TrashInventory inventory = TrashEmptier::inventory(t.trash);
    ASSERT_TRUE(inventory.left.isEmpty());
    ASSERT_EQ(inventory.items.size(), 3);
    // The link names the archive but counts 0; following it would count the archive twice in the
    // total.
    EXPECT_EQ(inventory.items[0], (TrashItem{t.trash + "/link-in", "link-in", 0, "link-in"}));
    EXPECT_EQ(inventory.items[1].name, "project");
    EXPECT_EQ(inventory.items[1].bytes, folder);
    EXPECT_EQ(inventory.items[2].bytes, archive);
    EXPECT_EQ(TrashEmptier::byteCount(t.trash + "/project"), folder);
    EXPECT_EQ(inventory.listedBytes(), archive + folder);

    const TrashEmptyResult result = empty(inventory);
    EXPECT_EQ(result.deleted, 3);
    // The freed list keeps the inventory's order and gives the link its own entry, with 0 bytes.
    EXPECT_EQ(result.freed, (QList<TrashFreed>{{t.trash + "/link-in", 0},
                                               {t.trash + "/project", folder},
                                               {t.trash + "/site-export.zip", archive}}));
    EXPECT_EQ(result.bytesFreed, archive + folder);
    EXPECT_TRUE(exists(t.outside + "/huge.bin"));
    t.outsideIntact();
}

TEST(TrashEmptier, PartlyDeletedFolderCountsWhatWentAndWhatStays)
{
    EmptierTree t;
    write(t.trash + "/project/keep-me.bin", 4000);
    write(t.trash + "/project/goes.bin", 6000);
    write(t.trash + "/project/more/goes-too.bin", 100);
    const TrashInventory inventory = TrashEmptier::inventory(t.trash);
    const std::int64_t listed = inventory.listedBytes();

    const TrashEmptyResult result = empty(inventory, productionWith([&](TrashFileOp op, const QString& path) {
        // Refuses the removal of one file, so the walk can clear everything around it but not the
        // folder that holds it.
        return op == TrashFileOp::remove && path.endsWith("/keep-me.bin") ? EACCES : 0;
    }));
    // A folder that is still there is not a deleted item, however much of it went.
    EXPECT_EQ(result.deleted, 0);
    ASSERT_EQ(result.left.size(), 1);
    EXPECT_EQ(result.left[0].reason, TrashLeaveReason::permission);
    // The entry is reported with what is left in it, not with what the inventory first counted.
    EXPECT_EQ(result.left[0].bytes, room(t.trash + "/project/keep-me.bin"));
    EXPECT_EQ(result.left[0].bytes, TrashEmptier::byteCount(t.trash + "/project"));
    // For instance, with 4096-byte blocks the files take 4096, 8192 and 4096, so 16384 are listed,
    // 12288 are freed and 4096 stay.
    EXPECT_EQ(result.bytesFreed + leftBytes(result), listed); // 6000, the subfolder and its file go
    EXPECT_TRUE(QFileInfo::exists(t.trash + "/project/keep-me.bin"));
    EXPECT_FALSE(QFileInfo::exists(t.trash + "/project/goes.bin"));
    EXPECT_FALSE(QFileInfo::exists(t.trash + "/project/more"));
}

TEST(TrashEmptier, ErrorsMapToLeaveReasons)
{
    EmptierTree t;
    const struct {
        int code;
        TrashLeaveReason reason;
    } cases[] = {
        {EPERM, TrashLeaveReason::locked},         {EACCES, TrashLeaveReason::permission},
        {EBUSY, TrashLeaveReason::inUse},          {ETXTBSY, TrashLeaveReason::inUse},
        {EROFS, TrashLeaveReason::couldntDelete},  {EIO, TrashLeaveReason::couldntDelete},
        {ENOENT, TrashLeaveReason::alreadyGone},
    };
    write(t.trash + "/f", 1);
    // Measured now, because the run below deletes the file and its room could not be read
    // afterwards.
    const qint64 fRoom = room(t.trash + "/f");
    for (const auto& c : cases)
        EXPECT_EQ(TrashEmptier::failureReason(c.code, t.trash + "/f"), c.reason) << c.code;

    // Through a run: an unreadable subfolder keeps its whole content.
    write(t.trash + "/locked-file", 10);
    write(t.trash + "/dir/private/secret", 33);
    // The faults go to the deleter and not to the reading, so the inventory lists every entry and
    // the errors first appear during the run.
    const TrashEmptyResult result = empty(TrashEmptier::inventory(t.trash),
                                          productionWith([&](TrashFileOp op, const QString& path) {
                                              if (op == TrashFileOp::list && path.endsWith("/private"))
                                                  return EACCES;
                                              if (op == TrashFileOp::remove && path.endsWith("/locked-file"))
                                                  return EPERM;
                                              return 0;
                                          }));
    ASSERT_EQ(result.left.size(), 2);
    EXPECT_EQ(result.left[0].name, "dir");
    EXPECT_EQ(result.left[0].reason, TrashLeaveReason::permission);
    // Its one subfolder could not be listed, so nothing in dir was removed and the room left
    // equals the room of the whole folder.
    EXPECT_EQ(result.left[0].bytes, TrashEmptier::byteCount(t.trash + "/dir"));
    EXPECT_TRUE(QFileInfo::exists(t.trash + "/dir/private/secret"));
    EXPECT_EQ(result.left[1], (TrashLeft{"locked-file", TrashLeaveReason::locked, t.trash + "/locked-file",
                                         room(t.trash + "/locked-file")}));
    EXPECT_EQ(result.freed, (QList<TrashFreed>{{t.trash + "/f", fRoom}}));
}

TEST(TrashEmptier, EntriesReplacedDuringTheRunNeverLeadOutOfTheTrash)
{
    EmptierTree t;
    write(t.trash + "/swapped-later", 50);
    write(t.trash + "/folder/inner/file", 80);
    write(t.trash + "/folder/other", 5);
    const qint64 swappedRoom = room(t.trash + "/swapped-later");
    const qint64 otherRoom = room(t.trash + "/folder/other");
    const TrashInventory inventory = TrashEmptier::inventory(t.trash);

    // After the reading, a top-level entry becomes a link to the outside.
    QFile::remove(t.trash + "/swapped-later");
    ASSERT_TRUE(QFile::link(t.outside, t.trash + "/swapped-later"));
    // At the moment the walk opens it, a subfolder becomes a link outside.
    const TrashEmptyResult result = empty(inventory, productionWith([&](TrashFileOp op, const QString& path) {
        // The fault callback serves as a clock here. It runs just before the walk lists the
        // subfolder, makes the swap and returns 0, so the walk goes on to open what is now a link.
        if (op == TrashFileOp::list && path == t.trash + "/folder/inner") {
            // The 80-byte file goes by the test's hand and not by the run's, so it must not turn
            // up in bytesFreed.
            TestEnvironment::removeTree(QFile::encodeName(path));
            QFile::link(t.outside, path);
        }
        return 0;
    }));
    t.outsideIntact();
    EXPECT_TRUE(QFileInfo::exists(t.outside + "/nested"));
    ASSERT_EQ(result.left.size(), 2);
    EXPECT_EQ(result.left[0].name, "folder");
    // The exact reason is left open, but the folder is still on disk, so it may not be called
    // gone.
    EXPECT_NE(result.left[0].reason, TrashLeaveReason::alreadyGone);
    // The size is the one measured at the reading. The link that has taken the entry's place is
    // refused and not measured again.
    EXPECT_EQ(result.left[1],
              (TrashLeft{"swapped-later", TrashLeaveReason::refusedByGuard, t.trash + "/swapped-later", swappedRoom}));
    EXPECT_EQ(result.left[0].bytes, TrashEmptier::byteCount(t.trash + "/folder"));
    // Exactly what this run removed: the one file beside the swapped folder.
    EXPECT_EQ(result.bytesFreed, otherRoom);
    EXPECT_FALSE(QFileInfo::exists(t.trash + "/folder/other"));
}

TEST(TrashEmptier, VanishedEntriesAreInNeitherList)
{
    EmptierTree t;
    t.trashFile("stays-gone", 10);
    t.trashFile("z", 3);
    const qint64 goneRoom = room(t.trash + "/stays-gone");
    const qint64 zRoom = room(t.trash + "/z");
    const TrashInventory inventory = TrashEmptier::inventory(t.trash);
    QFile::remove(t.trash + "/stays-gone");
    const TrashEmptyResult result = empty(inventory);
    // An entry that someone else removed is not counted as deleted, and there is nothing left of
    // it to report either.
    EXPECT_EQ(result.deleted, 1);
    EXPECT_TRUE(result.left.isEmpty());
    EXPECT_EQ(result.bytesFreed, zRoom);
    // The listed total stays as it was read, so here it exceeds bytesFreed by the vanished file's
    // room with no left entry to explain it.
    EXPECT_EQ(result.bytesListed, goneRoom + zRoom);
    EXPECT_FALSE(QFileInfo::exists(t.info + "/stays-gone.trashinfo")); // its record went with it
}

// Covers three ways to end a run early: a limit on the number of entries, a deleter that says it
// did not get there, and a quit flag.
TEST(TrashEmptier, StopCountsQuitsAndNotReachedAnswers)
{
    EmptierTree t;
    for (const char* name : {"1", "2", "3", "4", "5"})
        t.trashFile(name, 10);
    const qint64 each = room(t.trash + "/1");
    const TrashInventory inventory = TrashEmptier::inventory(t.trash);

    // A limit of 0 stops before the first entry, and all five come back as left.
    const TrashEmptyResult none = empty(inventory, production, 0);
    EXPECT_EQ(none.deleted, 0);
    EXPECT_EQ(none.left.size(), 5);
    EXPECT_EQ(QDir(t.trash).entryList(QDir::Files).size(), 5);

    // The run before deleted nothing, so the same reading still fits the disk. Entries 1 and 2 go,
    // and 3, 4 and 5 stay with their sizes.
    const TrashEmptyResult two = empty(inventory, production, 2);
    EXPECT_EQ(two.deleted, 2);
    ASSERT_EQ(two.left.size(), 3);
    for (const TrashLeft& entry : two.left) {
        EXPECT_EQ(entry.reason, TrashLeaveReason::notReached);
        EXPECT_EQ(entry.bytes, each);
    }
    EXPECT_EQ(two.bytesFreed, 2 * each);

    // A deleter that answers "not reached" for the second entry stops the run.
    QStringList asked;
    const auto scripted = [&](const QString&) {
        auto deleter = std::make_unique<ScriptedDeleter>();
        deleter->asked = &asked;
        deleter->answer = [&asked](const QString&) -> Expected<TrashRemoved, TrashLeave> {
            // The list already holds the current name, so a size of 2 means the second entry is
            // being asked for.
            if (asked.size() == 2)
                return unexpected(TrashLeave{TrashLeaveReason::notReached, 0});
            return TrashRemoved{10};
        };
        return deleter;
    };
    const TrashEmptyResult stopped = empty(inventory, scripted);
    // The reading still lists five names although 1 and 2 are gone from disk; the scripted deleter
    // doesn't look at the disk, so it is asked for them again. Nothing after 2 is asked for.
    EXPECT_EQ(asked, (QStringList{"1", "2"}));
    EXPECT_EQ(stopped.deleted, 1);
    // The entry that answered "not reached" is left as well: 2, 3, 4 and 5.
    EXPECT_EQ(stopped.left.size(), 4);

    // A quit raised during the run leaves the rest untouched.
    std::atomic_bool quit{false};
    asked.clear();
    const auto quitting = [&](const QString&) {
        auto deleter = std::make_unique<ScriptedDeleter>();
        deleter->asked = &asked;
        deleter->answer = [&quit](const QString&) -> Expected<TrashRemoved, TrashLeave> {
            // The flag goes up while the first entry is being deleted. That entry still counts as
            // deleted, and the run stops before the second, which leaves 5 - 1 = 4.
            quit = true;
            return TrashRemoved{10};
        };
        return deleter;
    };
    const TrashEmptyResult quitResult = empty(inventory, quitting, std::nullopt, &quit);
    EXPECT_EQ(asked, (QStringList{"1"}));
    EXPECT_EQ(quitResult.left.size(), 4);
    EXPECT_EQ(quitResult.left.last().reason, TrashLeaveReason::notReached);
}

TEST(TrashEmptier, TheProductionDeleterRefusesUntilArmedAndOutsideItsFence)
{
    EmptierTree t;
    t.trashFile("item", 10);
    write(t.outside + "/beside", 10);

    ProductionTrashDeleter deleter(t.trash);
    EXPECT_FALSE(deleter.armed());
    const TrashLeave guard{TrashLeaveReason::refusedByGuard, 0};
    // The path is a proper entry of this Trash, so being unarmed is what gets it refused.
    EXPECT_EQ(deleter.deleteItem(t.trash + "/item").error(), guard);
    deleter.arm();
    EXPECT_EQ(deleter.deleteItem(t.outside + "/beside").error(), guard);
    // As text this path begins with the root, but the ".." leads out of it, so a comparison of
    // prefixes would not be enough.
    EXPECT_EQ(deleter.deleteItem(t.trash + "/../outside/beside").error(), guard);
    // The root is not an entry of itself; deleting it would take the whole Trash away.
    EXPECT_EQ(deleter.deleteItem(t.trash).error(), guard);
    EXPECT_TRUE(QFileInfo::exists(t.outside + "/beside"));

    // Outside the unit-test folder even a correct Trash is refused.
    TestEnvironment::ThrowawayFolder home(TestEnvironment::home() + "/trash-XXXXXX");
    write(home.path() + "/files/item", 10);
    ProductionTrashDeleter outsideFence(home.path() + "/files");
    outsideFence.arm();
    // This deleter is armed and the item lies directly in its root, so the refusal comes from
    // where the root is.
    EXPECT_EQ(outsideFence.deleteItem(home.path() + "/files/item").error(), guard);
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/files/item"));
    EXPECT_FALSE(TrashEmptier::allowsRead(home.path() + "/files"));
    EXPECT_TRUE(TrashEmptier::allowsRead(t.trash));

    // A run arms its own production deleter.
    EXPECT_EQ(empty(TrashEmptier::inventory(t.trash)).deleted, 1);
}

TEST(TrashEmptier, APermitStartsOneRun)
{
    EmptierTree t;
    t.trashFile("a", 10);
    TrashEmptyPermit permit(TrashEmptier::inventory(t.trash));
    // Building the work takes the inventory out of the permit and marks the permit spent. The
    // permit stays readable after the move, and a second work made from it gets an empty
    // inventory.
    TrashEmptyWork first(std::move(permit));
    EXPECT_TRUE(permit.isSpent()); // NOLINT(bugprone-use-after-move): spending is the point
    TrashEmptyWork second(std::move(permit));
    EXPECT_TRUE(second.inventory().items.isEmpty());
    // The empty work runs first, while the file still exists, so deleting nothing here can't be
    // put down to an empty Trash.
    EXPECT_EQ(TrashEmptier::perform(std::move(second), production).deleted, 0);
    EXPECT_TRUE(QFileInfo::exists(t.trash + "/a"));
    EXPECT_EQ(TrashEmptier::perform(std::move(first), production).deleted, 1);
}

TEST(TrashEmptier, FixtureModeEmptiesTheFixtureTrashOnly)
{
    EmptierTree t;
    const QString home = t.base + "/fixture-home";
    write(home + "/.Trash/old", 25);
    write(t.base + "/other-trash/x", 5);
    const qint64 oldRoom = room(home + "/.Trash/old");
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", home.toUtf8());
    // The fixture home wins over XDG_DATA_HOME, which the tree has set to its own base.
    EXPECT_EQ(TrashEmptier::defaultRoot(), home + "/.Trash");

    const TrashEmptyResult result = empty(TrashEmptier::inventory(TrashEmptier::defaultRoot()));
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(result.bytesFreed, oldRoom);
    // A Trash outside the fixture home is refused even inside the test folder.
    const TrashEmptyResult refused = empty(TrashEmptier::inventory(t.base + "/other-trash"));
    EXPECT_EQ(refused.deleted, 0);
    ASSERT_EQ(refused.left.size(), 1);
    EXPECT_EQ(refused.left[0].reason, TrashLeaveReason::refusedByGuard);
    // The refused entry keeps its measured size, unlike a refused link, which counts 0.
    EXPECT_EQ(refused.left[0].bytes, room(t.base + "/other-trash/x"));
}

// Both futures are polled until they finish, which also keeps the locals that the factory captures
// by reference alive for the whole run.
TEST(TrashEmptier, AsyncFormsRunOffTheCallingThread)
{
    EmptierTree t;
    t.trashFile("a", 10);
    QFuture<TrashInventory> reading = TrashEmptier::inventoryAsync(t.trash);
    // Waiting with waitForFinished() could run the task on this thread.
    while (!reading.isFinished())
        QThread::msleep(1);
    ASSERT_EQ(reading.result().items.size(), 1);

    QThread* deleterThread = nullptr;
    const auto recording = [&](const QString& root) {
        // The factory runs where the work runs, so the thread noted here is the worker's. It is
        // read after the run has finished.
        deleterThread = QThread::currentThread();
        return production(root);
    };
    QFuture<TrashEmptyResult> run = TrashEmptier::performAsync(TrashEmptyWork(TrashEmptyPermit(reading.result())),
                                                               recording);
    while (!run.isFinished())
        QThread::msleep(1);
    EXPECT_EQ(run.result().deleted, 1);
    EXPECT_NE(deleterThread, QThread::currentThread());
}


TEST(TrashEmptier, ATrashFolderSwappedAfterTheReadingEmptiesNothing)
{
    for (const bool asLink : {false, true}) {
        EmptierTree t;
        t.trashFile("a", 10);
        t.trashFile("b", 20);
        // The reading has to remember more than the path: after the swap the path and both names
        // are the same again, and only the folder behind them is another one.
        const TrashInventory inventory = TrashEmptier::inventory(t.trash);
        ASSERT_EQ(inventory.items.size(), 2);
        // The folder read is moved away; in its place comes a link to a
        // folder with the same names, or a new folder with them.
        ASSERT_TRUE(QDir().rename(t.trash, t.base + "/Trash/files-read"));
        // For the link the decoy lies outside the Trash; otherwise it is a new folder at the very
        // path that was read, which write() creates.
        const QString decoy = asLink ? t.outside + "/decoy" : t.trash;
        write(decoy + "/a", 5);
        write(decoy + "/b", 5);
        if (asLink) {
            ASSERT_TRUE(QFile::link(decoy, t.trash));
        }
        const TrashEmptyResult result = empty(inventory);
        EXPECT_EQ(result.deleted, 0) << asLink;
        ASSERT_EQ(result.left.size(), 2);
        EXPECT_EQ(result.left[0].reason, TrashLeaveReason::refusedByGuard);
        EXPECT_TRUE(exists(decoy + "/a") && exists(decoy + "/b"));
        // The folder that was read is not chased to its new name either, so both sets of files
        // survive.
        EXPECT_TRUE(exists(t.base + "/Trash/files-read/a") && exists(t.base + "/Trash/files-read/b"));
        t.outsideIntact();
    }
}

TEST(TrashEmptier, APermitEmptiesTheUsersTrashOnlyAndOnlySingleNames)
{
    EmptierTree t;
    // Another folder that looks like a Trash, inside the test folder.
    write(t.base + "/other/files/x", 5);
    // The shape is right and the reading works, but XDG_DATA_HOME names another Trash as the
    // user's, so the entry is listed and then refused.
    const TrashEmptyResult other = empty(TrashEmptier::inventory(t.base + "/other/files"));
    EXPECT_EQ(other.deleted, 0);
    ASSERT_EQ(other.left.size(), 1);
    EXPECT_EQ(other.left[0],
              (TrashLeft{"x", TrashLeaveReason::refusedByGuard, t.base + "/other/files/x", room(t.base + "/other/files/x")}));
    EXPECT_TRUE(exists(t.base + "/other/files/x"));

    // Entries whose names are not one name inside the root, or whose path
    // and name disagree, are refused whatever the path says.
    t.trashFile("a", 10);
    write(t.trash + "/sub/inner", 3);
    const TrashInventory read = TrashEmptier::inventory(t.trash);
    ASSERT_EQ(read.items.size(), 2);
    // In order: the Trash top, the root itself, a native name of two parts, a path to a with the
    // native name of sub, and a single name whose path lies outside. The fourth shows that a path
    // and a name which are both valid alone still have to agree.
    const QList<TrashItem> forged{
        {t.trash + "/..", "..", 0, ".."},
        {t.trash + "/.", ".", 0, "."},
        {t.trash + "/sub/inner", "inner", 3, "sub/inner"},
        {t.trash + "/a", "a", 10, "sub"},
        {t.outside + "/keep.txt", "keep.txt", 500, "keep.txt"},
    };
    // The root and whatever else was read stay genuine, so the refusals come from the forged
    // entries alone.
    TrashInventory forgedInventory = read;
    forgedInventory.items = forged;
    const TrashEmptyResult result = empty(forgedInventory);
    EXPECT_EQ(result.deleted, 0);
    ASSERT_EQ(result.left.size(), forged.size());
    for (const TrashLeft& entry : result.left)
        EXPECT_EQ(entry.reason, TrashLeaveReason::refusedByGuard) << qPrintable(entry.path);
    EXPECT_TRUE(exists(t.trash + "/a") && exists(t.trash + "/sub/inner"));
    t.outsideIntact();
}

TEST(TrashEmptier, NamesThatAreNotUtf8AreDeletedCountedAndReported)
{
    EmptierTree t;
    const QByteArray root = QFile::encodeName(t.trash);
    // 0xe9 would need continuation bytes after it and 0xff never occurs in UTF-8, so none of the
    // three names decodes cleanly.
    const QList<QByteArray> names{"caf\xe9.txt", "\xff\xfe", "\xff dir"};
    for (const QByteArray& name : names.mid(0, 2)) {
        // The files are made through the raw calls, since a path that passes through QString would
        // not keep these bytes.
        const int fd = ::open(QByteArray(root + "/" + name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "12345", 5), 5);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(QByteArray(root + "/" + names[2]).constData(), 0700), 0);
    const int inner = ::open(QByteArray(root + "/" + names[2] + "/\xfe").constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(inner, 0);
    ASSERT_EQ(::write(inner, "123", 3), 3);
    ::close(inner);
    write(t.info + "/x.trashinfo", 1);
    // The record carries the same raw bytes as its file, so it is found only if the name is not
    // rebuilt from the text form.
    const QByteArray record = QFile::encodeName(t.info) + "/caf\xe9.txt.trashinfo";
    const int recordFd = ::open(record.constData(), O_CREAT | O_WRONLY, 0600);
    ::close(recordFd);

    const TrashInventory inventory = TrashEmptier::inventory(t.trash);
    ASSERT_EQ(inventory.items.size(), 3);
    QList<QByteArray> listed;
    for (const TrashItem& item : inventory.items) {
        listed << item.nativeName;
        // The text form is lossy and fit for display; the native bytes are what leads back to the
        // file.
        EXPECT_TRUE(item.name.contains(QChar::ReplacementCharacter)) << qPrintable(item.name);
    }
    // Both lists are sorted by bytes, so the test does not rely on an order for names that don't
    // decode.
    std::sort(listed.begin(), listed.end());
    QList<QByteArray> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    const TrashEmptyResult result = empty(inventory);
    EXPECT_EQ(result.deleted, 3);
    EXPECT_TRUE(result.left.isEmpty());
    EXPECT_EQ(result.bytesFreed, inventory.listedBytes());
    EXPECT_TRUE(QDir(t.trash).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    struct stat st {};
    EXPECT_NE(::lstat(record.constData(), &st), 0);
    EXPECT_TRUE(exists(t.info + "/x.trashinfo"));
}

TEST(TrashEmptier, FileSystemsMountedInsideTheTrashAreNeitherCountedNorEntered)
{
    EmptierTree t;
    write(t.trash + "/folder/own", 100);
    QDir().mkpath(t.trash + "/folder/view");
    QDir().mkpath(t.trash + "/bound");
    write(t.base + "/mounted-src/inner", 40);
    // Measured before mounting, with view still an empty folder, so it is the room of own alone.
    const std::int64_t unmounted = TrashEmptier::byteCount(t.trash + "/folder");
    // The first function sets up the mounts and the second does the work under them. A bind mount
    // of the same file system keeps its device number, so a comparison of devices would not notice
    // it.
    const QByteArray report = MountNamespace::inChild(
        [&] {
            // The outside folder shown inside a trashed folder, and as a
            // top-level entry of its own: one file system, other mounts.
            return MountNamespace::bind(t.outside, t.trash + "/folder/view")
                && MountNamespace::bind(t.base + "/mounted-src", t.trash + "/bound");
        },
        [&]() -> QByteArray {
            // Findings are collected as text and returned, and the check on them is made after
            // inChild() is back; an empty text means nothing was wrong.
            QByteArray problems;
            const TrashInventory inventory = TrashEmptier::inventory(t.trash);
            for (const TrashItem& item : inventory.items) {
                // If the mount were followed, the room of keep.txt and deep.txt would be added
                // here.
                if (item.name == "folder" && item.bytes != unmounted)
                    problems += "counted the mounted folder; ";
            }
            const TrashEmptyResult result = empty(inventory);
            if (!exists(t.outside + "/keep.txt") || !exists(t.outside + "/nested/deep.txt"))
                problems += "deleted through the mount; ";
            if (!exists(t.base + "/mounted-src/inner"))
                problems += "deleted the mounted entry's content; ";
            // Neither entry can count as deleted: folder still holds a mount point and bound is
            // one itself. Both are therefore expected among the entries left.
            if (result.deleted != 0)
                problems += "reported " + QByteArray::number(result.deleted) + " deleted; ";
            if (result.left.size() != 2)
                problems += "left " + QByteArray::number(result.left.size()) + " entries; ";
            return problems;
        });
    // "skip" takes the place of a report when the mounts could not be made, and must be looked at
    // before the text is compared.
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
    t.outsideIntact();
}

} // namespace

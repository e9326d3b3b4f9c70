#include "diskmap/SpaceMapStore.h"

#include "support/InodeReuse.h"
#include "support/TestEnvironment.h"

#include "SpaceMapStoreFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>

#include <sys/stat.h>

// The whole-disk store's moves to the Trash and put-backs, on real files.

namespace {

using namespace SpaceMapStoreFixture;
using TestEnvironment::s;

TEST(SpaceMapStore, TrashConfirmationTable)
{
    const QStringList ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const struct {
        QStringList names;
        qint64 bytes;
        const char* question;
    } cases[] = {
        {{}, 0, "Move this item (0\u00a0B) to the Trash?"},
        {{}, 4096, "Move this item (4.1\u00a0KB) to the Trash?"},
        {{"Movies"}, 1'500'000'000, "Move “Movies” (1.5\u00a0GB) to the Trash?"},
        {{"a", "b"}, 999, "Move “a” and “b” (999\u00a0B) to the Trash?"},
        {{"a", "b", "c"}, 1000, "Move “a”, “b” and “c” (1.0\u00a0KB) to the Trash?"},
        {{"a", "b", "c", "d"}, 2'000'000, "Move “a”, “b”, “c” and 1 more (2.0\u00a0MB) to the Trash?"},
        {ten, 0, "Move “a”, “b”, “c” and 7 more (0\u00a0B) to the Trash?"},
        {{"line\nbreak"}, 1, "Move “line\nbreak” (1\u00a0B) to the Trash?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpaceMapStore::trashConfirmation(c.names, c.bytes), s(c.question)) << c.question;
}

TEST(SpaceMapStore, MovesASelectedFileToTheFixtureTrashAndPutsItBack)
{
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    const qint64 rootBefore = store.snapshot()->root.allocatedBytes();
    const qint64 projectsBefore = f.node("Projects")->allocatedBytes();
    const qint64 filesBefore = store.snapshot()->root.fileCount();
    const qint64 size = TestEnvironment::allocatedOf(f.home + "/Projects/b.bin");
    EXPECT_EQ(childNames(*f.node("Projects")), (QStringList{"big.bin", "deep", "a.bin", "b.bin", "c.bin"}));

    store.setDisplayedPath(f.home + "/Projects");
    pick(store, f.home + "/Projects/b.bin");
    EXPECT_EQ(store.refusal(), std::nullopt);
    EXPECT_TRUE(store.offersTrash());
    EXPECT_EQ(store.cloudWarning(), std::nullopt);
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), SpaceMapStore::trashConfirmation({"b.bin"}, size));
    store.confirmTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.toast(), s("Moved “b.bin” to the Trash."));
    EXPECT_TRUE(store.toastOffersUndo());
    EXPECT_EQ(store.selectedPath(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(f.home + "/Projects/b.bin"));
    ASSERT_TRUE(store.lastTrashedPath());
    EXPECT_EQ(QFileInfo(*store.lastTrashedPath()).absolutePath(), f.home + "/.Trash");
    // The moved item can be shown where it lies in the Trash.
    EXPECT_EQ(store.revealInTrashPath(), store.lastTrashedPath());
    ASSERT_EQ(store.undoStack().size(), 1);

    // Gone from the map and from every total above it.
    EXPECT_EQ(childNames(*f.node("Projects")), (QStringList{"big.bin", "deep", "a.bin", "c.bin"}));
    EXPECT_EQ(f.node("Projects")->allocatedBytes(), projectsBefore - size);
    EXPECT_EQ(store.snapshot()->root.allocatedBytes(), rootBefore - size);
    EXPECT_EQ(store.snapshot()->root.fileCount(), filesBefore - 1);

    store.undo();
    EXPECT_TRUE(store.undoStack().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Put “b.bin” back."); }));
    EXPECT_FALSE(store.toastOffersUndo());
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Projects/b.bin"));
    EXPECT_EQ(store.revealInTrashPath(), std::nullopt); // nothing of it is left in the Trash
    // Back in size order, after the files of its size already there.
    EXPECT_EQ(childNames(*f.node("Projects")), (QStringList{"big.bin", "deep", "a.bin", "c.bin", "b.bin"}));
    EXPECT_EQ(store.snapshot()->root.allocatedBytes(), rootBefore);
    EXPECT_EQ(store.snapshot()->root.fileCount(), filesBefore);

    // Moving the displayed folder shows its parent afterwards.
    store.setDisplayedPath(f.home + "/Projects/deep");
    store.select(f.home + "/Projects/deep");
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “deep” to the Trash."); }));
    EXPECT_EQ(store.displayedPath(), f.home + "/Projects");
}

TEST(SpaceMapStore, MovesAreCheckedAgainAtTheMomentOfTheMove)
{
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    const QString a = f.home + "/Projects/a.bin";
    const double scanned = f.node("Projects/a.bin")->modified();
    ASSERT_GT(scanned, 0);

    // Two seconds past the scanned time: changed.
    setModified(a, scanned + 2.0);
    store.select(a);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.trashFailure(), s("Couldn't move “a.bin” to the Trash. This item changed since the scan."));
    EXPECT_EQ(store.toast(), store.trashFailure());
    EXPECT_FALSE(store.toastOffersUndo());
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(store.selectedPath(), a);
    EXPECT_TRUE(f.node("Projects/a.bin"));

    // Half a second past it: tolerated.
    setModified(a, scanned + 0.5);
    store.select(a);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “a.bin” to the Trash."); }));
    EXPECT_FALSE(QFileInfo::exists(a));

    // Replaced by another file since the scan: changed.
    const QString c = f.home + "/Projects/c.bin";
    QFile::rename(c, f.home + "/c-aside.bin");
    TestEnvironment::writeFile(c, 4096);
    store.select(c);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.trashFailure().has_value(); }));
    EXPECT_EQ(store.trashFailure(), s("Couldn't move “c.bin” to the Trash. This item changed since the scan."));
    EXPECT_TRUE(QFileInfo::exists(c));

    // A selection missing from the tree: offered, then refused at the check.
    const QString missing = f.home + "/Projects/not-scanned.txt";
    TestEnvironment::writeFile(missing, 10);
    pick(store, missing);
    EXPECT_TRUE(store.offersTrash());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), s("Move “not-scanned.txt” (0\u00a0B) to the Trash?"));
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.trashFailure().has_value(); })); // select() cleared the last one
    EXPECT_EQ(store.trashFailure(), s("Couldn't move “not-scanned.txt” to the Trash. Rescan before moving."));
    EXPECT_TRUE(QFileInfo::exists(missing));

    // The home itself stays: refused, nothing asked, nothing moved.
    pick(store, f.home);
    EXPECT_TRUE(store.refusal().has_value());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    store.confirmTrash();
    EXPECT_TRUE(QFileInfo::exists(f.home));
}

// A question stands for the item it names: selecting another, by a click or
// by a path shown from elsewhere, withdraws it, and its answer then moves
// nothing. Selecting the same item again keeps it.
TEST(SpaceMapStore, SelectingAnotherItemWithdrawsTheQuestion)
{
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    const QString a = f.home + "/Projects/a.bin";
    const QString b = f.home + "/Projects/b.bin";
    const QString question = SpaceMapStore::trashConfirmation({"a.bin"}, TestEnvironment::allocatedOf(a));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown from elsewhere" : "clicked");
        pick(store, a);
        store.requestTrash();
        ASSERT_EQ(store.trashPrompt(), question);
        if (shown)
            store.show(b);
        else
            store.select(b);
        EXPECT_EQ(store.selectedPath(), b);
        EXPECT_EQ(store.trashPrompt(), std::nullopt);
        store.confirmTrash(); // the answer to the question that was withdrawn
        drainPools();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFileInfo::exists(a));
        EXPECT_TRUE(QFileInfo::exists(b));
        EXPECT_TRUE(store.undoStack().isEmpty());
    }

    // Asked while the item is being judged: withdrawn by another selection
    // before the verdict lands, else asked with it.
    store.select(a);
    ASSERT_TRUE(store.judging());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    store.select(b);
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    store.select(a);
    store.requestTrash();
    ASSERT_TRUE(waitUntil([&] { return store.trashPrompt() == question; }));
    store.select(a);
    EXPECT_EQ(store.trashPrompt(), question);
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “a.bin” to the Trash."); }));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
}

// An item removed and made anew under its name may be given the removed
// one's inode number: a pipe in a scanned file's place (its time set to the
// scanned one) is not the file scanned, and what took the inode number of
// the item moved, in the Trash, is not put back in its stead.
TEST(SpaceMapStore, ANewcomerGivenTheRemovedItemsInodeNumberIsNeitherMovedNorPutBack)
{
    using InodeReuse::Newcomer;
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    {
        const QString a = f.home + "/Projects/a.bin";
        const double scanned = f.node("Projects/a.bin")->modified();
        const bool reused = InodeReuse::replace(QFile::encodeName(a), Newcomer::pipe);
        SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: the reuse case was not exercised");
        setModified(a, scanned);
        store.select(a);
        store.trashSelected();
        ASSERT_TRUE(waitUntil([&] { return store.trashFailure().has_value(); }));
        EXPECT_EQ(store.trashFailure(), s("Couldn't move “a.bin” to the Trash. This item changed since the scan."));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(a).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }

    for (const auto& [name, kind] : {std::pair{"b.bin", Newcomer::file}, std::pair{"c.bin", Newcomer::pipe}}) {
        SCOPED_TRACE(name);
        const QString item = f.home + "/Projects/" + name;
        store.select(item);
        store.trashSelected();
        ASSERT_TRUE(waitUntil([&] { return store.undoStack().size() == 1; }));
        const QByteArray trashed = QFile::encodeName(*store.lastTrashedPath());
        ASSERT_TRUE(InodeReuse::waitPastBirth(trashed));
        const bool reused = InodeReuse::replace(trashed, kind);
        SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: the reuse case was not exercised");
        store.undo();
        ASSERT_TRUE(waitUntil([&] { return store.toast() && store.toast()->startsWith(s("Couldn’t put")); }));
        EXPECT_EQ(store.toast(),
                  s("Couldn’t put “") + name + s("” back. The Trash no longer has the item that was moved."));
        EXPECT_FALSE(QFileInfo::exists(item));
        struct stat st {};
        ASSERT_EQ(::lstat(trashed.constData(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), kind == Newcomer::pipe);
    }
}

// The scan keeps no birth time, so the verdict on the click reads the item,
// and the move takes only that one: a file made on the removed item's inode
// number since the click, with the scanned time, stays where it is.
TEST(SpaceMapStore, AFileMadeOnTheItemsInodeNumberSinceTheClickStays)
{
    using InodeReuse::Newcomer;
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    const QString a = f.home + "/Projects/a.bin";
    const QByteArray native = QFile::encodeName(a);
    const double scanned = f.node("Projects/a.bin")->modified();
    pick(store, a);
    ASSERT_TRUE(store.offersTrash());
    ASSERT_TRUE(InodeReuse::waitPastBirth(native));
    const bool reused = InodeReuse::replace(native, Newcomer::file);
    SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: the reuse case was not exercised");
    setModified(a, scanned);

    store.requestTrash();
    ASSERT_TRUE(store.trashPrompt());
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.trashFailure(), s("Couldn't move “a.bin” to the Trash. This item changed since the scan."));
    QFile kept(a);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "newcomer");
    EXPECT_TRUE(store.undoStack().isEmpty());
    EXPECT_TRUE(QDir(f.home + "/.Trash").isEmpty());
}

TEST(SpaceMapStore, AnUndoOntoATakenPlaceFailsAndOverwritesNothing)
{
    FixtureStore f;
    SpaceMapStore& store = f.scanned();
    store.toastDuration = 0.05;
    const QString b = f.home + "/Projects/b.bin";
    store.select(b);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.undoStack().size() == 1; }));
    const QString trashed = *store.lastTrashedPath();
    ASSERT_TRUE(waitUntil([&] { return !store.toast(); })); // a short notice goes by itself

    QFile newcomer(b);
    ASSERT_TRUE(newcomer.open(QIODevice::WriteOnly));
    newcomer.write("newcomer");
    newcomer.close();
    store.toastDuration = 10;
    store.undo();
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.toast(), s("Couldn’t put “b.bin” back. “b.bin” couldn’t be put back because an item with the "
                               "same name is already there."));
    EXPECT_EQ(store.revealInTrashPath(), trashed);
    EXPECT_TRUE(store.undoStack().isEmpty());
    QFile kept(b);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "newcomer");
    EXPECT_EQ(QFileInfo(trashed).size(), 4096);

    // An item no longer in the Trash is not put back.
    store.select(f.home + "/Projects/a.bin");
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.undoStack().size() == 1; }));
    ASSERT_TRUE(QFile::remove(*store.lastTrashedPath()));
    store.undo();
    ASSERT_TRUE(waitUntil([&] { return store.toast() && store.toast()->startsWith(s("Couldn’t put “a.bin”")); }));
    EXPECT_EQ(store.toast(), s("Couldn’t put “a.bin” back. The Trash no longer has the item that was moved."));
}

} // namespace

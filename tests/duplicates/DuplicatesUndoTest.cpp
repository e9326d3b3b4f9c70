// The undo toast, its countdown and the undo that puts the last move back.
#include "DuplicatesMoveFixture.h"

#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/rules/DuplicatesCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include "support/InodeReuse.h"
#include "support/TestEnvironment.h"

namespace {

using namespace DuplicatesMoveFixture;

TEST(DuplicatesUndo, UndoPutsBackWhatItCanAndASecondMoveRestartsTheToast)
{
    MoveScene scene;
    const QStringList copies{scene.copy("a/x.bin"), scene.copy("b/x.bin"), scene.copy("c/x.bin"), scene.copy("d/x.bin")};
    const QString other1 = scene.copy("e/y.bin", QByteArray(200'000, 'y')), other2 = scene.copy("f/y.bin", QByteArray(200'000, 'y'));
    scene.start({groupOf(s("x"), copies), groupOf(s("y"), {other1, other2})});
    scene.tickAndMove({copies[0], copies[1], copies[2]});
    ASSERT_EQ(scene.store->undoItems().size(), 3);
    scene.tick(30);

    // A second move replaces the undo items and starts the 10 s afresh.
    scene.tickAndMove({other1});
    EXPECT_EQ(scene.clockStarts, 2);
    ASSERT_EQ(scene.store->undoItems().size(), 1);
    scene.tick(50);
    ASSERT_TRUE(scene.store->toast().has_value());
    EXPECT_EQ(scene.history().size(), 2);

    // Undo: one of three originals is taken by a new file, which stays.
    MoveScene again;
    const QStringList three{again.copy("a/z.bin"), again.copy("b/z.bin"), again.copy("c/z.bin"), again.copy("d/z.bin")};
    again.start({groupOf(s("z"), three)});
    again.tickAndMove({three[0], three[1], three[2]});
    put(three[1], "someone else's");
    waitFor(again.store->undo());
    EXPECT_EQ(again.store->toast(), DuplicatesCopy::undo({.back = 2, .placeTaken = 1}));
    EXPECT_EQ(again.store->toast(), s("Put back 2 of 3 copies. 1 couldn't go back because a file with the same name is there now."));
    EXPECT_EQ(readAll(three[0]), kPhoto);
    EXPECT_EQ(readAll(three[1]), QByteArray("someone else's"));
    EXPECT_EQ(readAll(three[2]), kPhoto);
    EXPECT_TRUE(again.store->undoItems().isEmpty());
    EXPECT_FALSE(again.clockRuns);
    again.tick(60);
    EXPECT_TRUE(again.store->toast().has_value()); // no countdown after an undo
    EXPECT_EQ(again.store->groups()[0].members.size(), 1); // back on disk, not in the groups
    EXPECT_EQ(again.history().size(), 1);
}

// Undo puts a copy back only while the item in the Trash is still the file
// moved: one replaced there since (even by a file of the same bytes and
// time), one swapped in just after the check, as the put-back runs, or one
// gone stays as it is, nothing is put at the copy's place, the other copies
// go back, and the toast says why one could not, in the words of its cause.
TEST(DuplicatesUndo, UndoLeavesInTheTrashWhatIsNoLongerTheCopyMoved)
{
    const auto replaceWith = [](const QString& landed, const QByteArray& content, bool sameTime) {
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(landed).constData(), &before), 0);
        const QString fresh = landed + s(".new");
        put(fresh, content);
        if (sameTime) {
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fresh).constData(), times, 0), 0);
        }
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(landed).constData()), 0);
    };
    const QByteArray other("someone else's");
    const char* reuse = "";
    struct Case {
        const char* name;
        std::function<void(const QString& landed)> spoil;
        bool afterTheCheck; // spoiled as the put-back is asked, the store's own look done
        QByteArray inTheTrash; // what lies at the copy's landing after the undo
        const char* toast;
    };
    const QList<Case> cases{
        {"another file of the same bytes and time in its stead",
         [&](const QString& landed) { replaceWith(landed, kPhoto, true); }, false, kPhoto,
         "Put back 1 of 2 copies. 1 couldn't go back because the item in the Trash is no longer the copy moved."},
        {"another file in its stead", [&](const QString& landed) { replaceWith(landed, other, false); }, false, other,
         "Put back 1 of 2 copies. 1 couldn't go back because the item in the Trash is no longer the copy moved."},
        {"another file swapped in just after the check",
         [&](const QString& landed) { replaceWith(landed, other, false); }, true, other,
         "Put back 1 of 2 copies. 1 couldn't go back because the item in the Trash is no longer the copy moved."},
        {"another file of the same bytes and time swapped in just after the check",
         [&](const QString& landed) { replaceWith(landed, kPhoto, true); }, true, kPhoto,
         "Put back 1 of 2 copies. 1 couldn't go back because the item in the Trash is no longer the copy moved."},
        {"gone from the Trash", [](const QString& landed) { ASSERT_TRUE(QFile::remove(landed)); }, false, {},
         "Put back 1 of 2 copies. 1 is no longer in the Trash."},
        // Only the birth time the move read tells this one from the copy.
        {"another file of the same bytes and time on its freed inode number in its stead",
         [&reuse](const QString& landed) {
             const QByteArray native = QFile::encodeName(landed);
             ASSERT_TRUE(InodeReuse::waitPastBirth(native));
             reuse = InodeReuse::replaceWithFile(native, kPhoto) ? "inode number reused"
                                                                 : "inode number never reused: a file renamed in";
         },
         false, kPhoto,
         "Put back 1 of 2 copies. 1 couldn't go back because the item in the Trash is no longer the copy moved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), kept = scene.copy("c/photo.jpg");
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        QString spoiled;
        ino_t swappedIn = 0;
        scene.f.restorer = [&](const QByteArray& trashed, const QByteArray& original, const SpaceMapIdentity& moved) {
            if (c.afterTheCheck && QFile::decodeName(trashed) == spoiled) {
                c.spoil(spoiled);
                struct stat st {};
                EXPECT_EQ(::lstat(trashed.constData(), &st), 0);
                swappedIn = st.st_ino;
            }
            return standard.restorer(trashed, original, moved);
        };
        scene.start({groupOf(s("g"), {a, b, kept})});
        scene.tickAndMove({a, b});
        ASSERT_EQ(scene.store->undoItems().size(), 2);
        const QList<DuplicatesStore::UndoItem> items = scene.store->undoItems();
        const bool aFirst = items[0].copy.path == a;
        spoiled = QFile::decodeName(items[aFirst ? 0 : 1].trashed);
        const QString intact = QFile::decodeName(items[aFirst ? 1 : 0].trashed);
        if (!c.afterTheCheck)
            c.spoil(spoiled);
        struct stat before {};
        const bool standing = ::lstat(QFile::encodeName(spoiled).constData(), &before) == 0;

        waitFor(scene.store->undo());
        SCOPED_TRACE(reuse);
        EXPECT_EQ(scene.store->toast(), s(c.toast));
        EXPECT_FALSE(QFileInfo::exists(a)) << "nothing is put back in the copy's stead";
        EXPECT_EQ(readAll(spoiled), c.inTheTrash);
        struct stat after {};
        if (standing && ::lstat(QFile::encodeName(spoiled).constData(), &after) == 0) {
            EXPECT_EQ(after.st_ino, c.afterTheCheck ? swappedIn : before.st_ino)
                << "what took the copy's place in the Trash stays there";
        } else {
            EXPECT_FALSE(standing) << "what took the copy's place in the Trash stays there";
        }
        EXPECT_EQ(readAll(b), kPhoto);
        EXPECT_FALSE(QFileInfo::exists(intact));
        EXPECT_EQ(readAll(kept), kPhoto);
        EXPECT_TRUE(scene.store->undoItems().isEmpty());
    }
}

// What keeps a copy from going back is said as it is: its place taken (also
// as the put-back runs), its folder gone, the put-back itself failing. The
// copy stays in the Trash, and the others go back.
TEST(DuplicatesUndo, UndoSaysWhyACopyCouldNotGoBack)
{
    struct Case {
        const char* name;
        std::function<void(const QString& original)> before; // after the move, before the undo
        std::function<void(const QString& original)> atTheRename; // as the put-back is asked
        bool refuse; // the put-back fails as the file system's rename may
        const char* toast;
    };
    const QList<Case> cases{
        {"its place taken as the put-back runs", {}, [](const QString& original) { put(original, "new"); }, false,
         "Put back 1 of 2 copies. 1 couldn't go back because a file with the same name is there now."},
        {"its folder gone",
         [](const QString& original) { ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(QFileInfo(original).path()))); }, {},
         false, "Put back 1 of 2 copies. 1 couldn't go back because its folder is gone."},
        {"its folder replaced by a file",
         [](const QString& original) {
             const QString folder = QFileInfo(original).path();
             ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(folder)));
             put(folder, "not a folder");
         },
         {}, false, "Put back 1 of 2 copies. 1 couldn't go back because its folder is gone."},
        {"the rename failing", {}, {}, true,
         "Put back 1 of 2 copies. 1 couldn't go back because it couldn't be read or moved out of the Trash."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), kept = scene.copy("c/photo.jpg");
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        scene.f.restorer = [&](const QByteArray& trashed, const QByteArray& original,
                               const SpaceMapIdentity& moved) -> Expected<Done, SpaceMapTrashError> {
            if (QFile::decodeName(original) == a) {
                if (c.atTheRename)
                    c.atTheRename(a);
                if (c.refuse)
                    return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::failed, s("Input/output error")});
            }
            return standard.restorer(trashed, original, moved);
        };
        scene.start({groupOf(s("g"), {a, b, kept})});
        scene.tickAndMove({a, b});
        ASSERT_EQ(scene.store->undoItems().size(), 2);
        QString landing;
        for (const DuplicatesStore::UndoItem& item : scene.store->undoItems())
            if (item.copy.path == a)
                landing = QFile::decodeName(item.trashed);
        if (c.before)
            c.before(a);

        waitFor(scene.store->undo());
        EXPECT_EQ(scene.store->toast(), s(c.toast));
        EXPECT_EQ(readAll(landing), kPhoto) << "the copy stays in the Trash";
        EXPECT_NE(readAll(a), kPhoto);
        EXPECT_EQ(readAll(b), kPhoto);
        EXPECT_EQ(readAll(kept), kPhoto);
    }
}

// Left by the keyboard, the screen never sees the pointer leave its toast:
// the hold goes with the screen, and the countdown runs out.
TEST(DuplicatesUndo, TheToastsHoldEndsWithTheScreen)
{
    MoveScene scene;
    const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg");
    scene.start({groupOf(s("g"), {a, b})});
    scene.tickAndMove({a});
    ASSERT_TRUE(scene.store->toast().has_value());
    {
        DuplicatesScreenModel screen;
        screen.setStore(scene.store.get());
        screen.pauseToast(true);
        scene.tick(60);
        EXPECT_TRUE(scene.store->toast().has_value());
    }
    EXPECT_FALSE(scene.store->toastPaused());
    scene.tick(51);
    EXPECT_FALSE(scene.store->toast().has_value());
    EXPECT_TRUE(scene.store->undoItems().isEmpty());
}

} // namespace

// The move to the Trash: the sheet, the re-check of every copy of each
// touched group, the moves one at a time, what stays and why, and Stop.
#include "DuplicatesMoveFixture.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/rules/DuplicatesCopy.h"
#include "platform/GuiThread.h"
#include "system/protection/StartupDiskRoot.h"
#include "support/InodeReuse.h"

#include <QCoreApplication>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program that uses it. The posix_spawn calls below
// pass it on, so the started child gets this process's environment.
extern char** environ;

namespace {

using namespace DuplicatesMoveFixture;

// One scene runs from the sheet to the end of the toast, and each stage starts from the state the
// one before it left. The ticks on a and b set at the start have to survive three dismissed
// requests, because the move further down uses them without ticking again.
TEST(DuplicatesMove, ASuccessMovesRecordsThenToastsAndCountsDown)
{
    MoveScene scene;
    const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), c = scene.copy("c/photo.jpg");
    scene.start({groupOf(s("g"), {a, b, c})});
    scene.store->toggle(a);
    scene.store->toggle(b);
    scene.store->requestMove();
    // requestMove returns before the sheet is there, so the test waits for it. Reading sheet()
    // straight after the request could dereference an empty optional.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return scene.store->sheet().has_value(); }));
    // Each copy is kPhoto, 300'000 bytes, so the two ticked ones make 600'000. The unticked c
    // counts neither in the title nor in the paths.
    EXPECT_EQ(scene.store->sheet()->title, s("Move 2 copies (") + ByteFormat::string(600'000) + s(") to the Trash?"));
    EXPECT_EQ(scene.store->sheet()->subtitle, s("From 1 group. Every group keeps at least one copy."));
    EXPECT_EQ(scene.store->sheet()->paths, (QStringList{a, b}));

    // Cancel, Escape (the sheet shown, or still being read): nothing moves,
    // the ticks stay.
    waitFor(scene.store->confirmChoice(DuplicatesConfirmKey::cancel));
    scene.store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return scene.store->sheet().has_value(); }));
    // Escape closes one layer at a time: the sheet goes, and the panel below it has to stay open.
    scene.store->escape();
    EXPECT_FALSE(scene.store->sheet().has_value());
    EXPECT_TRUE(scene.store->panelOpen());
    scene.store->requestMove();
    scene.store->escape();
    // This escape came before the sheet had been read. Letting the pool finish and then delivering
    // the posted events gives a late answer its chance to arrive, so the check that follows shows
    // that it was dropped and not merely that it was still on its way.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(scene.store->sheet().has_value());
    EXPECT_TRUE(scene.store->panelOpen());
    EXPECT_EQ(scene.store->ticks(), (QSet<QString>{a, b}));
    EXPECT_TRUE(QFile::exists(a));

    // The list is empty because a and b are still ticked. Passing them would toggle them again,
    // which unticks them, and nothing would be left to move.
    scene.tickAndMove({});
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(readAll(c), kPhoto);
    ASSERT_EQ(scene.store->undoItems().size(), 2);
    // The undo item holds the place in the Trash as a native path, hence decodeName. Reading the
    // bytes back shows that the file was moved there whole and can be put back.
    EXPECT_EQ(readAll(QFile::decodeName(scene.store->undoItems()[0].trashed)), kPhoto);
    EXPECT_EQ(scene.didMove, QStringList{s("none")}); // onDidMove ran before the toast
    EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(600'000, 2, 1));
    // An outcome is set here because both ticked copies went. In the tests below where something
    // stays behind, outcome() is expected to be empty even though other copies moved.
    EXPECT_EQ(scene.store->outcome(), (DuplicatesOutcome{600'000, 2, 1, std::nullopt}));
    EXPECT_EQ(scene.store->banner(), QString());
    EXPECT_TRUE(scene.store->ticks().isEmpty());
    // With a and b gone the group has a single member and is no longer a set of duplicates. It
    // leaves the visible groups and turns up among the done ones, holding only c.
    EXPECT_TRUE(scene.store->visibleGroups().isEmpty());
    ASSERT_EQ(scene.store->doneGroups().size(), 1);
    EXPECT_EQ(scene.store->doneGroups()[0].members.size(), 1);

    const QList<SystemJunkHistoryEntry> history = scene.history();
    // One confirmed move makes one history entry, whatever the number of copies. The copies are
    // rows inside it, in the order they went, so row 1 is b, with its own 300'000 bytes and the
    // path of the copy that was kept for it.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].trashed, 2);
    EXPECT_EQ(history[0].groups, 1);
    EXPECT_EQ(history[0].bytes, 600'000);
    EXPECT_TRUE(history[0].startedAt.endsWith(QLatin1Char('Z')));
    ASSERT_EQ(history[0].deletions.size(), 2);
    EXPECT_EQ(history[0].deletions[1], (SystemJunkHistoryEntry::Row{b, 300'000, s("trash"), s("kept: ") + c}));

    // The last copy cannot be ticked.
    scene.store->toggle(c);
    // The alert's last two fields are false and empty because c has no partner left. In a group of
    // two they are true and the other copy's path, as in the alert built by hand in
    // NoGroupIsLeftWithItsOnlyCopiesTicked.
    EXPECT_EQ(scene.store->guardAlert(), (DuplicatesGuard{s("photo.jpg"), c, false, std::nullopt}));

    // 51 ticks of 0.2 s; held while the pointer is over the toast.
    EXPECT_EQ(scene.clockStarts, 1);
    // A hundred ticks are nearly twice the toast's 51, so it would be gone if paused ticks
    // counted. After the pause the full count is still due: 50 ticks leave the toast up and the
    // 51st ends it.
    scene.store->setToastPaused(true);
    scene.tick(100);
    EXPECT_TRUE(scene.store->toast().has_value());
    scene.store->setToastPaused(false);
    scene.tick(50);
    EXPECT_TRUE(scene.store->toast().has_value());
    scene.tick(1);
    EXPECT_FALSE(scene.store->toast().has_value());
    // The undo lives only as long as the toast: when the count runs out the undo items are dropped
    // and the clock is stopped as well.
    EXPECT_TRUE(scene.store->undoItems().isEmpty());
    EXPECT_FALSE(scene.clockRuns);

    // Undo after the toast has gone does nothing.
    waitFor(scene.store->undo());
    EXPECT_FALSE(QFile::exists(a));
}

// Three groups go through one move, each with its own fate. g1 loses its kept copy, so its ticked
// one stays; g2 is untouched and goes normally; in g3 the edited copy stays while the other ticked
// one goes. A problem in one group must not hold back the others.
TEST(DuplicatesMove, WhatTheReCheckFindsDecidesCopyByCopy)
{
    MoveScene scene;
    const QString keptGone = scene.copy("a/1.bin"), ticked1 = scene.copy("b/1.bin");
    const QString ticked2 = scene.copy("a/2.bin", QByteArray(100'000, '2')), kept2 = scene.copy("b/2.bin", QByteArray(100'000, '2'));
    const QString edited = scene.copy("a/3.bin", QByteArray(100'000, '3')), moved3 = scene.copy("b/3.bin", QByteArray(100'000, '3'));
    const QString kept3 = scene.copy("c/3.bin", QByteArray(100'000, '3'));
    scene.start({groupOf(s("g1"), {keptGone, ticked1}), groupOf(s("g2"), {ticked2, kept2}),
                 groupOf(s("g3"), {edited, moved3, kept3})});
    // Between the sheet and the re-check: a kept copy deleted, a ticked one edited.
    for (const QString& path : {ticked1, ticked2, edited, moved3})
        scene.store->toggle(path);
    // The test does not wait for the sheet here. The files change between the request and the
    // confirmation, so it is the re-check started by confirmChoice that has to notice them.
    scene.store->requestMove();
    ASSERT_TRUE(QFile::remove(keptGone));
    // One byte more than the 100'000 that were listed, so the size alone gives the edit away and
    // the result does not hang on how finely the file system keeps times.
    put(edited, QByteArray(100'001, '3'));
    waitFor(scene.store->confirmChoice(DuplicatesConfirmKey::confirmMove));

    EXPECT_TRUE(QFile::exists(ticked1));
    EXPECT_TRUE(QFile::exists(edited));
    EXPECT_FALSE(QFile::exists(ticked2));
    EXPECT_FALSE(QFile::exists(moved3));
    // Only the edited copy counts as changed. ticked1 is intact and stays for another reason, the
    // loss of its partner, which the banner says on a line of its own.
    EXPECT_EQ(scene.store->changedPaths(), QStringList{edited});
    EXPECT_EQ(scene.store->banner(), s("Skipped: the copy you're keeping can't be found.\n")
                                         + DuplicatesCopy::changed(2, 1));
    EXPECT_FALSE(scene.store->outcome().has_value());
    // ticked2 and moved3 went, 100'000 bytes each from two groups: 200'000 bytes, 2 copies, 2
    // groups. The two that stayed keep their ticks.
    EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(200'000, 2, 2));
    EXPECT_EQ(scene.store->ticks(), (QSet<QString>{ticked1, edited}));
    EXPECT_EQ(scene.history().size(), 1);
}

// Passing the re-check is not enough: the file at the path must still be the one that was checked
// when its turn to move comes. Each case swaps b after its check, while a moves normally and shows
// that the rest of the move goes on.
TEST(DuplicatesMove, ACopyReplacedAfterItsReCheckStaysAsChanged)
{
    // Says which extra check fits a case. A link must show as a link, and a file renamed in must
    // have another inode number. For the freed number nothing is asserted about the inode, since
    // the file system decides whether it is handed out again.
    enum class Stranger { renamedIn, link, onTheFreedNumber };
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& kept)> replace;
        Stranger stranger;
    };
    // Set by the last case and put into the trace after the move, so that a failure tells whether
    // the inode number really was reused in that run. It is declared before the cases because one
    // of them captures it by reference.
    const char* reuse = "";
    const QList<Case> cases{
        {"another file with the same bytes and time",
         [](const QString& path, const QString&) {
             // The times are read before the swap and given to the new file in full timespec
             // precision. Size, bytes and modification time then match the old copy, which leaves
             // the file's identity to tell them apart.
             struct stat before {};
             ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
             const QString fresh = path + s(".fresh");
             put(fresh, kPhoto);
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fresh).constData(), times, 0), 0);
             // The new file was made while b still existed, so the two cannot share an inode
             // number. The rename then replaces b in one step, and the path is not empty at any
             // moment.
             ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
         },
         Stranger::renamedIn},
        // Made once the copy is gone, the link may well get its inode number.
        {"a link to the kept copy",
         [](const QString& path, const QString& kept) {
             ASSERT_TRUE(QFile::remove(path));
             // QFile::link takes the target first, so b becomes a symbolic link to the kept copy.
             // Following it gives the expected bytes; moving it would mean trashing something that
             // was not the duplicate checked.
             ASSERT_TRUE(QFile::link(kept, path));
         },
         Stranger::link},
        // Only its birth time tells this one from the copy re-checked.
        {"another file with the same bytes and time on the copy's freed inode number",
         [&reuse](const QString& path, const QString&) {
             const QByteArray native = QFile::encodeName(path);
             // The wait has to come before the replacement. If the new file could be born at the
             // same time as the old one and also got its number, nothing would be left to tell the
             // two apart.
             ASSERT_TRUE(InodeReuse::waitPastBirth(native));
             reuse = InodeReuse::replaceWithFile(native, kPhoto) ? "inode number reused"
                                                                 : "inode number never reused: a file renamed in";
         },
         Stranger::onTheFreedNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), kept = scene.copy("c/photo.jpg");
        // The real re-check; once it has found b unchanged, b is replaced.
        scene.f.stateOf = [&scene, &c, b, kept](const DuplicateFile& file) {
            // The state is taken first and b is swapped afterwards. The other way round the
            // re-check itself would find the change, and the later look at the file would go
            // untested; the expectation of unchanged pins this order.
            const DuplicatesStore::Recheck state = DuplicatesStore::recheck(file, DuplicatesStore::gate(scene.support.path()));
            EXPECT_EQ(state.state, DuplicateMemberState::unchanged) << file.path.text().toStdString();
            if (file.path == b)
                c.replace(b, kept);
            return QtFuture::makeReadyFuture(state);
        };
        const DuplicateGroup group = groupOf(s("g"), {a, b, kept});
        scene.start({group});
        scene.tickAndMove({a, b});
        SCOPED_TRACE(reuse);
        struct stat replaced {};
        // lstat looks at the entry itself. stat would follow the link to the kept copy and report
        // a regular file, so the link case could not be told from the others.
        ASSERT_EQ(::lstat(QFile::encodeName(b).constData(), &replaced), 0);

        EXPECT_FALSE(QFileInfo::exists(a));
        EXPECT_EQ(readAll(kept), kPhoto);
        EXPECT_EQ(readAll(b), kPhoto); // what took b's place stays, untouched
        EXPECT_EQ(S_ISLNK(replaced.st_mode), c.stranger == Stranger::link);
        if (c.stranger == Stranger::renamedIn) {
            // groupOf was given a, b and kept in that order, so members[1] is b as it was when
            // listed.
            EXPECT_NE(std::uint64_t(replaced.st_ino), group.members[1].inode);
        }
        EXPECT_EQ(scene.store->changedPaths(), QStringList{b});
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::changed(1, 1));
        EXPECT_FALSE(scene.store->outcome().has_value());
        EXPECT_EQ(scene.store->ticks(), QSet<QString>{b});
        // Only a has an undo item. b never went to the Trash, so an item for it would have nothing
        // to put back.
        ASSERT_EQ(scene.store->undoItems().size(), 1);
        EXPECT_EQ(scene.store->undoItems()[0].copy.path.text(), a);
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(300'000, 1, 1));
        const QList<SystemJunkHistoryEntry> history = scene.history();
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0].trashed, 1);
    }
}

// The kept copy is looked at again just before each ticked copy of its group
// goes: one that went after the re-checks keeps its group in place, said as
// the group whose kept copy can't be found, with no success card.
TEST(DuplicatesMove, AKeptCopyGoneDuringTheMoveKeepsItsGroup)
{
    struct Case {
        const char* name;
        std::function<void(const QString& kept)> change;
    };
    const QList<Case> cases{
        {"deleted", [](const QString& kept) { ASSERT_TRUE(QFile::remove(kept)); }},
        {"replaced by a file of the same bytes",
         [](const QString& kept) {
             // The new file is written next to the kept one and renamed over it, so the path
             // exists throughout with the same bytes. Checking that something is there, or
             // comparing the content, would not notice the swap.
             put(kept + s(".new"), kPhoto);
             ASSERT_EQ(::rename(QFile::encodeName(kept + s(".new")).constData(), QFile::encodeName(kept).constData()), 0);
         }},
        {"replaced by a file of the same bytes and time on its freed inode number",
         [](const QString& kept) {
             const QByteArray native = QFile::encodeName(kept);
             ASSERT_TRUE(InodeReuse::waitPastBirth(native));
             // The result is not used: whether or not the freed number is handed out again, the
             // kept copy is no longer the file that was checked, and the same outcome is expected.
             InodeReuse::replaceWithFile(native, kPhoto);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        // The first group is the larger, so its copy moves first.
        const QByteArray big(400'000, 'b');
        const QString kept1 = scene.copy("a/big.bin", big), ticked1 = scene.copy("b/big.bin", big);
        const QString kept2 = scene.copy("a/photo.jpg"), ticked2 = scene.copy("b/photo.jpg");
        // The real re-checks; the last one over, the second group's kept
        // copy changes before anything has moved.
        scene.f.stateOf = [&scene, &c, ticked2, kept2](const DuplicateFile& file) {
            const DuplicatesStore::Recheck state = DuplicatesStore::recheck(file, DuplicatesStore::gate(scene.support.path()));
            // ticked2 is the last copy to be re-checked, so kept2 has already passed its own check
            // when it changes here. Tied to an earlier copy, the change would be caught by the
            // re-check, and the look just before the move would not be what is tested.
            if (file.path == ticked2)
                c.change(kept2);
            return QtFuture::makeReadyFuture(state);
        };
        scene.start({groupOf(s("g2"), {kept2, ticked2}), groupOf(s("g1"), {kept1, ticked1})});
        // The groups were handed over with the smaller one first, so this shows that the store put
        // the 400'000-byte group ahead of the 300'000-byte one. The test relies on it: a copy has
        // to move before the second group is found to have lost its kept copy.
        ASSERT_EQ(scene.store->groups()[0].id, s("g1"));
        scene.tickAndMove({ticked1, ticked2});

        EXPECT_FALSE(QFileInfo::exists(ticked1));
        EXPECT_EQ(readAll(ticked2), kPhoto); // the group's last copy stays
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::keptNotFound());
        EXPECT_FALSE(scene.store->outcome().has_value());
        EXPECT_EQ(scene.store->ticks(), QSet<QString>{ticked2});
        // ticked2 itself is unchanged, so it is not listed as changed even where its partner was
        // replaced rather than deleted. The banner gives the missing kept copy as the only reason.
        EXPECT_TRUE(scene.store->changedPaths().isEmpty());
        ASSERT_EQ(scene.store->undoItems().size(), 1);
        EXPECT_EQ(scene.store->undoItems()[0].copy.path.text(), ticked1);
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(400'000, 1, 1));
        const QList<SystemJunkHistoryEntry> history = scene.history();
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0].trashed, 1);
    }
}

// What was ticked or alerted before a move must not outlive it: no group is
// left with every copy it has ticked, and a last-copy alert that names a
// copy gone or a group no longer of two swaps nothing.
TEST(DuplicatesMove, NoGroupIsLeftWithItsOnlyCopiesTicked)
{
    {
        SCOPED_TRACE("ticks changed while the copies are re-checked");
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), c = scene.copy("c/photo.jpg");
        scene.f.stateOf = [&scene, a, c](const DuplicateFile& file) {
            if (file.path == a) {
                // The order matters. With a and b ticked, ticking c first would ask for the whole
                // group and raise the last-copy alert; with a unticked first, a is left as the
                // copy to keep and the tick on c is accepted.
                scene.store->toggle(a); // untick a, then tick c: allowed, a stays
                scene.store->toggle(c);
            }
            return QtFuture::makeReadyFuture(DuplicatesStore::recheck(file, DuplicatesStore::gate(scene.support.path())));
        };
        scene.start({groupOf(s("g"), {a, b, c})});
        scene.tickAndMove({a, b}); // the move takes the ticks of its confirmation
        EXPECT_FALSE(QFileInfo::exists(a) || QFileInfo::exists(b));
        EXPECT_EQ(readAll(c), kPhoto);
        // c was ticked while the move ran, and it is now the only copy. Its tick has to go too, or
        // the next move would start with the group's last file selected.
        EXPECT_TRUE(scene.store->ticks().isEmpty());
    }
    {
        SCOPED_TRACE("an alert raised before the move");
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg");
        scene.start({groupOf(s("g"), {a, b})});
        scene.store->toggle(b);
        // b is already ticked and the group has two copies, so this toggle raises the alert
        // instead of ticking a. The move that follows therefore takes b alone.
        scene.store->toggle(a);
        ASSERT_TRUE(scene.store->guardAlert().has_value());
        scene.tickAndMove({});
        EXPECT_FALSE(QFileInfo::exists(b));
        EXPECT_FALSE(scene.store->guardAlert().has_value());
        // The same alert, still up or raised again, ticks nothing.
        scene.store->setGuardAlert(DuplicatesGuard{s("photo.jpg"), a, true, b});
        // A swap would now put the tick on a in favour of b, which is in the Trash. a is the last
        // copy, so the call has to drop the alert and leave the ticks empty.
        scene.store->keepTheOtherCopy();
        EXPECT_TRUE(scene.store->ticks().isEmpty());
        EXPECT_FALSE(scene.store->guardAlert().has_value());
        scene.store->requestMove();
        EXPECT_FALSE(scene.store->sheet().has_value());
    }
}

TEST(DuplicatesMove, FailedTrashMovesAreSaidAndStopEndsBetweenCopies)
{
    struct Case {
        const char* name;
        QSet<int> failing; // the copies the Trash refuses, by number
        int stopAfter;     // copies moved when Stop is pressed; 0: never
        QString banner;
        int moved;
    };
    const QList<Case> cases{
        {"every move fails", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0,
         s("10 copies couldn't be moved to the Trash and stayed where they are."), 0},
        {"one move fails", {4}, 0, s("1 copy couldn't be moved to the Trash and stayed where it is."), 9},
        {"Stop after 3 of 10", {}, 3, s("Stopped. 3 of 10 copies moved before you stopped. Undo puts those back."), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupportFolder support;
        QList<DuplicateGroup> groups;
        QStringList ticked;
        for (int i = 0; i < 10; ++i) {
            const QString n = QString::number(i);
            // For i = 4 this makes a group of 1004-byte copies at /d/4/a and /d/4/b. The a is
            // ticked below and the b is the one kept, so a refused move concerns one group only.
            groups << made(n, 1000 + i, {s("/d/") + n + s("/a"), s("/d/") + n + s("/b")});
            ticked << s("/d/") + n + s("/a");
        }
        QList<QString> trashed;
        DuplicatesStore::Functions f;
        // The /d/ paths name no real files, so the re-check, the look at the kept copy, the Trash
        // and the history are all replaced. What remains under test is how the store counts, stops
        // and reports.
        f.stateOf = [](const DuplicateFile&) {
            return QtFuture::makeReadyFuture(DuplicatesStore::Recheck{DuplicateMemberState::unchanged});
        };
        f.keptHolds = [](const DuplicateFile&, const auto&) { return true; }; // the copies are made up
        f.trasher = [&c](const DuplicateFile& copy, const auto&) -> Expected<DuplicatesStore::Landed, SpaceMapTrashError> {
            // The group's number is the third part when the path is split at slashes: /d/4/a gives
            // an empty part, d, 4 and a, and section 2 is 4. A number in failing makes the Trash
            // refuse that copy.
            if (c.failing.contains(copy.path.text().section(QLatin1Char('/'), 2, 2).toInt()))
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::failed, s("refused")});
            return DuplicatesStore::Landed{copy.path.native() + ".trashed"};
        };
        int recorded = 0;
        f.historian = [&recorded](const SystemJunkHistoryEntry&) {
            ++recorded;
            return QtFuture::makeReadyFuture();
        };
        f.toastClock = [](bool) {};
        DuplicatesStore store(support.path(), f);
        int didMove = 0;
        store.onDidMove = [&didMove] {
            ++didMove;
            return QtFuture::makeReadyFuture();
        };
        int mostDone = 0;
        QObject::connect(&store, &DuplicatesStore::changed, [&] {
            // The highest count is remembered while the move runs because the progress does not
            // outlast it: movingTotal is back at 0 once the move has ended.
            mostDone = std::max(mostDone, store.movingDone());
            // Stop is pressed from within the progress signal, right after the third copy. The
            // test of stopMove() keeps it to one press even if changed is emitted again with the
            // same count. Three copies have moved by then and the other seven must stay.
            if (c.stopAfter > 0 && store.movingDone() == c.stopAfter && !store.stopMove())
                store.setStopMove(true);
        });
        DuplicateScan::Report report;
        report.groups = groups;
        store.apply(report);
        for (const QString& path : ticked)
            store.toggle(path);
        store.requestMove();
        // The future is kept and waited for only later, so that the second request falls while
        // this move is still running.
        const QFuture<void> move = store.confirmChoice(DuplicatesConfirmKey::confirmMove);
        // A move asked for while one runs opens nothing.
        store.requestMove();
        EXPECT_FALSE(store.sheet().has_value());
        waitFor(move);
        EXPECT_EQ(store.banner(), c.banner);
        EXPECT_FALSE(store.outcome().has_value());
        EXPECT_EQ(store.movingTotal(), 0);
        EXPECT_EQ(mostDone, c.moved);
        EXPECT_EQ(store.undoItems().size(), c.moved);
        EXPECT_EQ(store.toast().has_value(), c.moved > 0);
        // The toast, the history entry and onDidMove depend on something having moved. With ten
        // refusals there are none of them; with nine or three copies moved there is one history
        // entry and one call for the whole move.
        EXPECT_EQ(recorded, c.moved > 0 ? 1 : 0);
        EXPECT_EQ(didMove, c.moved > 0 ? 1 : 0);
        EXPECT_EQ(store.ticks().size(), 10 - c.moved); // what stayed stays ticked
        // Groups down to one copy still count in groups(). After Stop three of the ten have only
        // their b left, and the list is still ten long.
        EXPECT_EQ(store.groups().size(), 10);
    }
}

// Copies whose drive is no longer connected stay, and the banner names the
// drive they were on: read off the GUI thread once the re-checks have
// answered. The other copies of the move go.
TEST(DuplicatesMove, CopiesOnADisconnectedDriveAreNamedWithoutAGuiThreadRead)
{
    SupportFolder support;
    DuplicatesStore::Functions f;
    f.stateOf = [](const DuplicateFile& file) {
        // Both copies on the stick answer ejected while their partner /h/a answers unchanged. The
        // kept copy is therefore in order, and the missing drive is the only reason for the two to
        // stay.
        return QtFuture::makeReadyFuture(DuplicatesStore::Recheck{file.path.text().startsWith(QLatin1String("/Volumes/"))
                                                                      ? DuplicateMemberState::ejected
                                                                      : DuplicateMemberState::unchanged});
    };
    f.keptHolds = [](const DuplicateFile&, const auto&) { return true; }; // the copies are made up
    f.trasher = [](const DuplicateFile& copy, const auto&) -> Expected<DuplicatesStore::Landed, SpaceMapTrashError> {
        return DuplicatesStore::Landed{copy.path.native() + ".trashed"};
    };
    f.historian = [](const SystemJunkHistoryEntry&) { return QtFuture::makeReadyFuture(); };
    f.toastClock = [](bool) {};
    f.isExternal = [](const QString& path) { return path.startsWith(QLatin1String("/Volumes/")); };
    // The counter may be reached from pool threads, so it is atomic, and it is shared because the
    // lambda holding it is copied into the store's functions.
    auto guiLooks = std::make_shared<std::atomic<int>>(0);
    f.volumeName = [guiLooks](const QString& path) {
        if (GuiThread::isCurrent())
            ++*guiLooks;
        // Section 2 of /Volumes/Stick/a, split at slashes, is Stick, the name expected in the
        // banner.
        return path.section(QLatin1Char('/'), 2, 2);
    };
    DuplicatesStore store(support.path(), f);
    DuplicateScan::Report report;
    report.groups = {made(s("stick"), 2'000, {s("/Volumes/Stick/a"), s("/Volumes/Stick/b"), s("/h/a")}),
                     made(s("home"), 1'000, {s("/h/x"), s("/h/y")})};
    store.apply(report);
    for (const QString& path : {s("/Volumes/Stick/a"), s("/Volumes/Stick/b"), s("/h/x")})
        store.toggle(path);
    store.requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.sheet().has_value(); }));
    waitFor(store.confirmChoice(DuplicatesConfirmKey::confirmMove));
    EXPECT_EQ(store.banner(), s("2 copies on Stick were skipped because the drive isn't connected."));
    ASSERT_EQ(store.undoItems().size(), 1);
    EXPECT_EQ(store.undoItems().first().copy.path.text(), s("/h/x"));
    EXPECT_EQ(store.ticks(), (QSet<QString>{s("/Volumes/Stick/a"), s("/Volumes/Stick/b")}));
    // The counter is not reset after the sheet, so this covers the volume names looked up for the
    // sheet as well as those for the banner.
    EXPECT_EQ(guiLooks->load(), 0);
}

// A copy the shared protection rules keep now, though the scan listed it: a
// program started from it, or a swap file the kernel uses. It stays, ticked,
// and the banner says so; the other copies of the move go.
TEST(DuplicatesMove, ACopyThatBecameProtectedAfterTheScanStays)
{
    const QString sleeper = QStandardPaths::findExecutable(s("sleep"));
    ASSERT_FALSE(sleeper.isEmpty());
    // The copies have to be a program that can really run and stay running, as the protection
    // comes from a live process. The bytes of sleep serve for that, and the test stops here if it
    // is not installed.
    const QByteArray program = readAll(sleeper);
    ASSERT_FALSE(program.isEmpty());
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>(const QString& copy)> protect; // what it holds ends the protection
    };
    const QList<Case> cases{
        {"a program started from it",
         [](const QString& copy) -> std::shared_ptr<void> {
             // posix_spawn needs the execute permission on the file. Setting it leaves the content
             // alone, and the copy is still expected to be reported as protected, not as changed.
             EXPECT_TRUE(QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
             // argv wants writable char pointers, so path and seconds are arrays of their own that
             // live until the spawn returns. Ten minutes of sleep is far longer than the move
             // takes; the deleter below ends it.
             QByteArray path = QFile::encodeName(copy), seconds = "600";
             char* argv[] = {path.data(), seconds.data(), nullptr};
             pid_t pid = 0;
             EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
             // A shared_ptr made with a deleter runs it even when the pointer is null, so this
             // serves as a scope guard. The check on pid matters: kill with 0 would signal the
             // test's own process group. waitpid then reaps the child.
             auto started = std::shared_ptr<void>(nullptr, [pid](void*) {
                 if (pid > 0) {
                     ::kill(pid, SIGKILL);
                     ::waitpid(pid, nullptr, 0);
                 }
             });
             // Once it runs the copied program, the process table names it.
             EXPECT_TRUE(TestEnvironment::pollUntil([&] {
                 return QFileInfo(s("/proc/%1/exe").arg(pid)).symLinkTarget() == copy;
             }));
             return started;
         }},
        {"an active swap file",
         [](const QString& copy) -> std::shared_ptr<void> {
             // This follows the layout of /proc/swaps, where columns are separated by white space
             // and a space inside a path is written as \040. Without the replacement a folder name
             // with a space would break the path into two columns.
             const QByteArray table = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                 + QFile::encodeName(copy).replace(" ", "\\040") + "\tfile\t\t40\t\t0\t\t-2\n";
             StartupDiskRoot::setSwapTableForTesting([table] { return table; });
             // The swap table is set for the whole process, so it is put back when the guard goes.
             // Left in place, it would reach into the tests that run afterwards.
             return std::shared_ptr<void>(nullptr, [](void*) { StartupDiskRoot::setSwapTableForTesting({}); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString a = scene.copy("a/tool", program), b = scene.copy("b/tool", program),
                      kept = scene.copy("c/tool", program);
        scene.start({groupOf(s("g"), {a, b, kept})});
        scene.store->toggle(a);
        scene.store->toggle(b);
        // The protection starts after both copies were listed and ticked, and before the move. The
        // guard is declared after the scene, so it is destroyed first and the program is stopped
        // before the scene goes.
        const std::shared_ptr<void> protection = c.protect(b);
        scene.tickAndMove({});

        EXPECT_FALSE(QFileInfo::exists(a));
        EXPECT_EQ(readAll(b), program);
        EXPECT_EQ(readAll(kept), program);
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::protectedNow({s("tool")}));
        EXPECT_EQ(scene.store->banner(), s("tool is protected now, so it stayed where it is."));
        EXPECT_FALSE(scene.store->outcome().has_value());
        EXPECT_EQ(scene.store->ticks(), QSet<QString>{b});
        EXPECT_EQ(scene.store->undoItems().size(), 1);
        if (!scene.store->undoItems().isEmpty()) {
            EXPECT_EQ(scene.store->undoItems()[0].copy.path.text(), a);
        }
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(program.size(), 1, 1));
        const QList<SystemJunkHistoryEntry> history = scene.history();
        EXPECT_EQ(history.size(), 1);
        if (!history.isEmpty()) {
            EXPECT_EQ(history[0].trashed, 1);
        }
    }
}

// The protection rules judge each copy by the running programs as they are
// just before it goes: a program started from a later ticked copy once the
// first has moved keeps that copy in place.
TEST(DuplicatesMove, AProgramStartedFromALaterCopyWhileTheMoveRunsKeepsIt)
{
    const QString sleeper = QStandardPaths::findExecutable(s("sleep"));
    ASSERT_FALSE(sleeper.isEmpty());
    const QByteArray program = readAll(sleeper);
    ASSERT_FALSE(program.isEmpty());
    MoveScene scene;
    const QString a = scene.copy("a/tool", program), b = scene.copy("b/tool", program),
                  kept = scene.copy("c/tool", program);
    scene.start({groupOf(s("g"), {a, b, kept})});
    pid_t pid = 0;
    QString later;
    // The deleter holds pid by reference, because the process starts only later, in the middle of
    // the move. If it never starts, pid is still 0 and nothing is killed. An early return from a
    // failed assertion ends the child as well.
    const std::shared_ptr<void> ended(nullptr, [&pid](void*) {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    });
    // Told between two copies: the first has gone, the second not yet.
    QObject::connect(scene.store.get(), &DuplicatesStore::changed, [&] {
        // changed can come many times. Only the first emission with exactly one copy moved acts,
        // and a pid already set keeps a second program from being started.
        if (pid != 0 || scene.store->movingDone() != 1)
            return;
        // The handler looks at which file is still there instead of relying on the order in which
        // the two equal copies are taken.
        later = QFileInfo::exists(a) ? a : b;
        ASSERT_TRUE(QFile(later).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QByteArray path = QFile::encodeName(later), seconds = "600";
        char* argv[] = {path.data(), seconds.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        // The lambda is connected without a context object, so it runs directly inside the
        // emission, which does not return until the process table names the copy. Checking only
        // after the move would leave open whether the program ran in time.
        ASSERT_TRUE(TestEnvironment::pollUntil(
            [&] { return QFileInfo(s("/proc/%1/exe").arg(pid)).symLinkTarget() == later; }));
    });
    scene.tickAndMove({a, b});

    // If the handler never acted, later would be empty and the checks below would speak of the
    // wrong files, so the test stops here.
    ASSERT_NE(pid, 0) << "the move never went past its first copy";
    const QString first = later == a ? b : a;
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(readAll(later), program) << "the copy a program runs from went to the Trash";
    EXPECT_EQ(readAll(kept), program);
    EXPECT_EQ(scene.store->banner(), DuplicatesCopy::protectedNow({s("tool")}));
    EXPECT_EQ(scene.store->ticks(), QSet<QString>{later});
    ASSERT_EQ(scene.store->undoItems().size(), 1);
    EXPECT_EQ(scene.store->undoItems()[0].copy.path.text(), first);
}

TEST(DuplicatesMove, TheSheetNamesCloudClonesAndOtherDrives)
{
    SupportFolder support;
    DuplicatesStore::Functions f;
    f.isICloud = [](const QString& path) { return path.contains(QLatin1String("cloud")); };
    // Which volume a copy is on is read off the GUI thread when the sheet is asked for.
    auto guiLooks = std::make_shared<std::atomic<int>>(0);
    // The calls on the GUI thread are counted, not forbidden, because the direct call of sheetFor
    // below makes them there itself.
    f.isExternal = [guiLooks](const QString& path) {
        if (GuiThread::isCurrent())
            ++*guiLooks;
        return path.startsWith(QLatin1String("/Volumes/"));
    };
    f.volumeName = [](const QString& path) { return path.section(QLatin1Char('/'), 2, 2); };
    DuplicatesStore store(support.path(), f);
    DuplicateGroup clones = made(s("c"), 1'500'000, {s("/Volumes/Zeta/a"), s("/Volumes/Alpha/a"), s("/Volumes/Alpha/b"), s("/h/a")});
    clones.mayFreeLess = DuplicateCloneNote::mayFreeLess;
    const DuplicateGroup cloud = made(s("d"), 1'500'000, {s("/h/cloud/x"), s("/h/x")});
    DuplicateScan::Report report;
    report.groups = {clones, cloud};
    store.apply(report);
    // sheetFor is called directly with a path that is in none of the groups. It has to be left
    // out, so five paths go in and the sheet lists four.
    const DuplicatesSheet sheet = DuplicatesStore::sheetFor(
        store.groups(), {s("/Volumes/Zeta/a"), s("/Volumes/Alpha/a"), s("/Volumes/Alpha/b"), s("/h/cloud/x"), s("/not/listed")},
        f.isICloud, f.isExternal, f.volumeName);
    // Three of the four copies are in the group marked mayFreeLess, and four times 1'500'000 bytes
    // make 6'000'000. The drives get one line each, Alpha before Zeta although Zeta's copy comes
    // first in the group, and the wording follows the count.
    EXPECT_EQ(sheet.lines,
              (QStringList{s("Larkspan checks each copy again just before moving it. Anything that changed since the scan stays where it is."),
                           DuplicatesCopy::icloud(1), DuplicatesCopy::cloneWarning(3, 6'000'000),
                           s("2 copies are on Alpha. They go to that drive's Trash."),
                           s("1 copy is on Zeta. It goes to that drive's Trash."),
                           s("Ctrl+Z puts them back while the undo is showing. After that, use Put Back in the Trash.")}));
    EXPECT_EQ(sheet.subtitle, s("From 2 groups. Every group keeps at least one copy."));
    EXPECT_EQ(sheet.paths.size(), 4);
    // Only the first of these two copies belongs to a group marked as possible clones, so the note
    // speaks of one. With the cloud copy alone there is no note at all.
    EXPECT_EQ(store.cloneNote({clones.members[0], cloud.members[0]}), s("1 copy may be a clone, so emptying the Trash may free less."));
    EXPECT_FALSE(store.cloneNote({cloud.members[0]}).has_value());

    // The direct call of sheetFor above ran on this thread and raised the counter. It starts again
    // from 0 so that only the lookups made for requestMove are judged.
    guiLooks->store(0);
    store.toggle(s("/h/cloud/x"));
    store.requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.sheet().has_value(); }));
    store.setShowsPaths(true);
    EXPECT_TRUE(store.sheet()->showsPaths);
    EXPECT_EQ(store.sheet()->title, s("Move 1 copy (") + ByteFormat::string(1'500'000) + s(") to the Trash?"));
    EXPECT_EQ(guiLooks->load(), 0);
    store.escape(); // the sheet first
    EXPECT_FALSE(store.sheet().has_value());
    EXPECT_TRUE(store.panelOpen());
    EXPECT_EQ(store.ticks().size(), 1);
}

} // namespace

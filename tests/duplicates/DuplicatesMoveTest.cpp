#include "DuplicatesStoreTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/rules/DuplicatesCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "support/DemoHome.h"
#include "support/OddNameTree.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QByteArray>
#include <QScopeGuard>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace DuplicatesStoreTestSupport;

const QByteArray kPhoto(300'000, 'p');

// Real copies in a support folder of the test's own (where the re-check's
// gate lets it read), the real re-check, Trash and history; the toast's
// clock is the test's.
struct MoveScene {
    SupportFolder support;
    DuplicatesStore::Functions f;
    std::unique_ptr<DuplicatesStore> store;
    int clockStarts = 0;
    bool clockRuns = false;
    QList<QString> didMove; // the toast when onDidMove ran

    QString copy(const char* relative, const QByteArray& content = kPhoto)
    {
        const QString path = support / relative;
        put(path, content);
        return path;
    }
    void start(const QList<DuplicateGroup>& groups)
    {
        f.toastClock = [this](bool counting) {
            clockStarts += counting ? 1 : 0;
            clockRuns = counting;
        };
        store = std::make_unique<DuplicatesStore>(support.path(), f);
        store->onDidMove = [this] {
            didMove << store->toast().value_or(QStringLiteral("none"));
            return QtFuture::makeReadyFuture();
        };
        DuplicateScan::Report report;
        report.groups = groups;
        store->apply(report);
    }
    void tickAndMove(const QStringList& paths)
    {
        for (const QString& path : paths)
            store->toggle(path);
        store->requestMove();
        ASSERT_TRUE(store->sheet().has_value());
        waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
        EXPECT_FALSE(store->isMoving());
    }
    QList<SystemJunkHistoryEntry> history() const
    {
        const auto entries = SystemJunkHistory::read(DuplicatesStore::historyFile(support.path()));
        return entries ? *entries : QList<SystemJunkHistoryEntry>{};
    }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            store->tickToast();
    }
};

TEST(DuplicatesMove, ASuccessMovesRecordsThenToastsAndCountsDown)
{
    MoveScene scene;
    const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), c = scene.copy("c/photo.jpg");
    scene.start({groupOf(s("g"), {a, b, c})});
    scene.store->toggle(a);
    scene.store->toggle(b);
    scene.store->requestMove();
    ASSERT_TRUE(scene.store->sheet().has_value());
    EXPECT_EQ(scene.store->sheet()->title, s("Move 2 copies (") + ByteFormat::string(600'000) + s(") to the Trash?"));
    EXPECT_EQ(scene.store->sheet()->subtitle, s("From 1 group. Every group keeps at least one copy."));
    EXPECT_EQ(scene.store->sheet()->paths, (QStringList{a, b}));

    // Cancel, Escape: nothing moves, the ticks stay.
    waitFor(scene.store->confirmChoice(DuplicatesConfirmKey::cancel));
    scene.store->requestMove();
    scene.store->escape();
    EXPECT_FALSE(scene.store->sheet().has_value());
    EXPECT_TRUE(scene.store->panelOpen());
    EXPECT_EQ(scene.store->ticks(), (QSet<QString>{a, b}));
    EXPECT_TRUE(QFile::exists(a));

    scene.tickAndMove({});
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(readAll(c), kPhoto);
    ASSERT_EQ(scene.store->undoItems().size(), 2);
    EXPECT_EQ(readAll(QFile::decodeName(scene.store->undoItems()[0].trashed)), kPhoto);
    EXPECT_EQ(scene.didMove, QStringList{s("none")}); // onDidMove ran before the toast
    EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(600'000, 2, 1));
    EXPECT_EQ(scene.store->outcome(), (DuplicatesOutcome{600'000, 2, 1, std::nullopt}));
    EXPECT_EQ(scene.store->banner(), QString());
    EXPECT_TRUE(scene.store->ticks().isEmpty());
    EXPECT_TRUE(scene.store->visibleGroups().isEmpty());
    ASSERT_EQ(scene.store->doneGroups().size(), 1);
    EXPECT_EQ(scene.store->doneGroups()[0].members.size(), 1);

    const QList<SystemJunkHistoryEntry> history = scene.history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].trashed, 2);
    EXPECT_EQ(history[0].groups, 1);
    EXPECT_EQ(history[0].bytes, 600'000);
    EXPECT_TRUE(history[0].startedAt.endsWith(QLatin1Char('Z')));
    ASSERT_EQ(history[0].deletions.size(), 2);
    EXPECT_EQ(history[0].deletions[1], (SystemJunkHistoryEntry::Row{b, 300'000, s("trash"), s("kept: ") + c}));

    // The last copy cannot be ticked.
    scene.store->toggle(c);
    EXPECT_EQ(scene.store->guardAlert(), (DuplicatesGuard{s("photo.jpg"), c, false, std::nullopt}));

    // 51 ticks of 0.2 s; held while the pointer is over the toast.
    EXPECT_EQ(scene.clockStarts, 1);
    scene.store->setToastPaused(true);
    scene.tick(100);
    EXPECT_TRUE(scene.store->toast().has_value());
    scene.store->setToastPaused(false);
    scene.tick(50);
    EXPECT_TRUE(scene.store->toast().has_value());
    scene.tick(1);
    EXPECT_FALSE(scene.store->toast().has_value());
    EXPECT_TRUE(scene.store->undoItems().isEmpty());
    EXPECT_FALSE(scene.clockRuns);

    // Undo after the toast has gone does nothing.
    waitFor(scene.store->undo());
    EXPECT_FALSE(QFile::exists(a));
}

// Copies as the scanner holds them (their folder's bytes and their names'):
// a name with a line feed and one with a decomposed accent are re-checked,
// moved and put back by those bytes.
TEST(DuplicatesMove, CopiesTheScannerFoundMoveByTheirBytes)
{
    MoveScene scene;
    const QString a = scene.copy("scanned/line\nfeed.jpg"), b = scene.copy("scanned/cafe\xcc\x81.jpg"),
                  c = scene.copy("scanned/keep.jpg");
    DuplicateScan::Request request;
    request.roots = {scene.support / "scanned"};
    request.home = TestEnvironment::home();
    request.gate = DuplicateScan::Gate::test(scene.support.path());
    request.minimumBytesOverride = 1;
    const auto report = DuplicateScan::scan(request);
    ASSERT_TRUE(report.hasValue());
    ASSERT_EQ(report->groups.size(), 1);
    ASSERT_EQ(report->groups[0].members.size(), 3);
    scene.start(report->groups);

    scene.tickAndMove({a, b});
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(readAll(c), kPhoto);
    EXPECT_EQ(scene.store->outcome(), (DuplicatesOutcome{600'000, 2, 1, std::nullopt}));
    ASSERT_EQ(scene.store->undoItems().size(), 2);
    QStringList moved;
    for (const DuplicatesStore::UndoItem& item : scene.store->undoItems()) {
        moved << item.copy.path.text();
        EXPECT_EQ(readAll(QFile::decodeName(item.trashed)), kPhoto);
    }
    moved.sort();
    EXPECT_EQ(moved, (QStringList{b, a}));

    waitFor(scene.store->undo());
    EXPECT_EQ(readAll(a), kPhoto);
    EXPECT_EQ(readAll(b), kPhoto);
}

TEST(DuplicatesMove, UndoPutsBackWhatItCanAndASecondMoveRestartsTheToast)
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
    EXPECT_EQ(again.store->toast(), DuplicatesCopy::undo(2, 3, 1));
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
    scene.store->requestMove();
    ASSERT_TRUE(QFile::remove(keptGone));
    put(edited, QByteArray(100'001, '3'));
    waitFor(scene.store->confirmChoice(DuplicatesConfirmKey::confirmMove));

    EXPECT_TRUE(QFile::exists(ticked1));
    EXPECT_TRUE(QFile::exists(edited));
    EXPECT_FALSE(QFile::exists(ticked2));
    EXPECT_FALSE(QFile::exists(moved3));
    EXPECT_EQ(scene.store->changedPaths(), QStringList{edited});
    EXPECT_EQ(scene.store->banner(), s("Skipped: the copy you're keeping can't be found.\n")
                                         + DuplicatesCopy::changed(2, 1));
    EXPECT_FALSE(scene.store->outcome().has_value());
    EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(200'000, 2, 2));
    EXPECT_EQ(scene.store->ticks(), (QSet<QString>{ticked1, edited}));
    EXPECT_EQ(scene.history().size(), 1);
}

TEST(DuplicatesMove, ACopyReplacedAfterItsReCheckStaysAsChanged)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& kept)> replace;
        bool link; // else a regular file under a new inode number
    };
    const QList<Case> cases{
        {"another file with the same bytes and time",
         [](const QString& path, const QString&) {
             struct stat before {};
             ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
             const QString fresh = path + s(".fresh");
             put(fresh, kPhoto);
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fresh).constData(), times, 0), 0);
             ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
         },
         false},
        // Made once the copy is gone, the link may well get its inode number.
        {"a link to the kept copy",
         [](const QString& path, const QString& kept) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::link(kept, path));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), kept = scene.copy("c/photo.jpg");
        // The real re-check; once it has found b unchanged, b is replaced.
        scene.f.stateOf = [&scene, &c, b, kept](const DuplicateFile& file) {
            const DuplicateMemberState state = DuplicatesStore::recheck(file, DuplicatesStore::gate(scene.support.path()));
            EXPECT_EQ(state, DuplicateMemberState::unchanged) << file.path.text().toStdString();
            if (file.path == b)
                c.replace(b, kept);
            return QtFuture::makeReadyFuture(state);
        };
        const DuplicateGroup group = groupOf(s("g"), {a, b, kept});
        scene.start({group});
        scene.tickAndMove({a, b});
        struct stat replaced {};
        ASSERT_EQ(::lstat(QFile::encodeName(b).constData(), &replaced), 0);

        EXPECT_FALSE(QFileInfo::exists(a));
        EXPECT_EQ(readAll(kept), kPhoto);
        EXPECT_EQ(readAll(b), kPhoto); // what took b's place stays, untouched
        EXPECT_EQ(S_ISLNK(replaced.st_mode), c.link);
        if (!c.link) {
            EXPECT_NE(std::uint64_t(replaced.st_ino), group.members[1].inode);
        }
        EXPECT_EQ(scene.store->changedPaths(), QStringList{b});
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::changed(1, 1));
        EXPECT_FALSE(scene.store->outcome().has_value());
        EXPECT_EQ(scene.store->ticks(), QSet<QString>{b});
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
             put(kept + s(".new"), kPhoto);
             ASSERT_EQ(::rename(QFile::encodeName(kept + s(".new")).constData(), QFile::encodeName(kept).constData()), 0);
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
            const DuplicateMemberState state = DuplicatesStore::recheck(file, DuplicatesStore::gate(scene.support.path()));
            if (file.path == ticked2)
                c.change(kept2);
            return QtFuture::makeReadyFuture(state);
        };
        scene.start({groupOf(s("g2"), {kept2, ticked2}), groupOf(s("g1"), {kept1, ticked1})});
        ASSERT_EQ(scene.store->groups()[0].id, s("g1"));
        scene.tickAndMove({ticked1, ticked2});

        EXPECT_FALSE(QFileInfo::exists(ticked1));
        EXPECT_EQ(readAll(ticked2), kPhoto); // the group's last copy stays
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::keptNotFound());
        EXPECT_FALSE(scene.store->outcome().has_value());
        EXPECT_EQ(scene.store->ticks(), QSet<QString>{ticked2});
        EXPECT_TRUE(scene.store->changedPaths().isEmpty());
        ASSERT_EQ(scene.store->undoItems().size(), 1);
        EXPECT_EQ(scene.store->undoItems()[0].copy.path.text(), ticked1);
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(400'000, 1, 1));
        const QList<SystemJunkHistoryEntry> history = scene.history();
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0].trashed, 1);
    }
}

// The kept copies are looked at again once each ticked copy has moved: when
// none is left (deleted between the look before and the move, or just after
// it), the copy just moved comes back from the Trash, and the move says its
// group's kept copy can't be found. While one kept copy is left, the moved
// copy stays in the Trash.
TEST(DuplicatesMove, ACopyWhoseKeptCopyWentAsItMovedComesBack)
{
    enum class When { betweenTheLookAndTheMove, rightAfterTheMove };
    struct Case {
        const char* name;
        When when;
        int copies;     // of the group; the first is kept, the rest ticked
        int keptCopies; // of those, kept (the last of them is deleted)
        int movedBeforeTheLoss; // ticked copies that moved before the kept one went
    };
    const QList<Case> cases{
        {"the only kept copy, between the look and the move", When::betweenTheLookAndTheMove, 2, 1, 0},
        {"the only kept copy, right after the move", When::rightAfterTheMove, 2, 1, 0},
        {"the only kept copy, after the second of two ticked copies moved", When::rightAfterTheMove, 3, 1, 1},
        {"one of two kept copies, right after the move", When::rightAfterTheMove, 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        QStringList paths;
        for (int i = 0; i < c.copies; ++i)
            paths << scene.copy(QByteArray("c" + QByteArray::number(i) + "/photo.jpg").constData());
        const QStringList kept = paths.mid(0, c.keptCopies), ticked = paths.mid(c.keptCopies);
        const QString lost = kept.last();
        // The real Trash move and look, with the kept copy deleted at the moment of the case.
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        int moves = 0;
        QStringList landings;
        scene.f.keptHolds = [&](const DuplicateFile& copy) {
            const bool holds = standard.keptHolds(copy);
            if (c.when == When::betweenTheLookAndTheMove && copy.path == lost && moves == c.movedBeforeTheLoss
                && QFileInfo::exists(lost)) {
                EXPECT_TRUE(QFile::remove(lost));
            }
            return holds;
        };
        scene.f.trasher = [&](const DuplicateFile& copy) {
            const Expected<QByteArray, SpaceMapTrashError> landed = standard.trasher(copy);
            EXPECT_TRUE(landed.hasValue()) << copy.path.text().toStdString();
            if (landed)
                landings << QFile::decodeName(*landed);
            if (c.when == When::rightAfterTheMove && moves == c.movedBeforeTheLoss) {
                EXPECT_TRUE(QFile::remove(lost));
            }
            ++moves;
            return landed;
        };
        scene.start({groupOf(s("g"), paths)});
        scene.tickAndMove(ticked);
        ASSERT_EQ(moves, c.movedBeforeTheLoss + 1);
        ASSERT_EQ(landings.size(), moves);
        EXPECT_FALSE(QFileInfo::exists(lost));

        const bool keptLeft = c.keptCopies > 1;
        // What moved before the loss, and the last copy moved while a kept one is left, stay in the Trash.
        const int inTrash = c.movedBeforeTheLoss + (keptLeft ? 1 : 0);
        const QString last = ticked[c.movedBeforeTheLoss];
        EXPECT_EQ(readAll(last), keptLeft ? QByteArray() : kPhoto);
        EXPECT_EQ(QFileInfo::exists(landings.last()), keptLeft);
        for (int i = 0; i < inTrash; ++i) {
            EXPECT_FALSE(QFileInfo::exists(ticked[i]));
            EXPECT_EQ(readAll(landings[i]), kPhoto);
        }
        EXPECT_EQ(scene.store->banner(), keptLeft ? QString() : DuplicatesCopy::keptNotFound());
        EXPECT_EQ(scene.store->outcome().has_value(), keptLeft);
        EXPECT_EQ(scene.store->undoItems().size(), inTrash);
        EXPECT_EQ(scene.store->toast().has_value(), inTrash > 0);
        EXPECT_EQ(scene.history().size(), inTrash > 0 ? 1 : 0);
        if (!keptLeft) {
            EXPECT_TRUE(scene.store->ticks().contains(last)); // back in place, still ticked
        }
    }
}

// A copy whose kept copy went as it moved comes back only while the item in
// the Trash is still the file moved and nothing stands at its place; else it
// stays in the Trash (counted as moved, so the history has it and Undo can
// try again), and the move says so.
TEST(DuplicatesMove, ACopyThatCannotComeBackStaysInTheTrashAndIsSaid)
{
    struct Case {
        const char* name;
        std::function<void(const QString& original, const QString& landed)> spoil;
        QByteArray atTheOriginal; // empty: nothing there
        QByteArray inTheTrash;
    };
    const QByteArray other("someone else's");
    const QList<Case> cases{
        {"a new file at the copy's place",
         [&](const QString& original, const QString&) { put(original, other); }, other, kPhoto},
        {"another file in the Trash in its stead",
         [&](const QString&, const QString& landed) {
             put(landed + s(".new"), kPhoto);
             ASSERT_EQ(::rename(QFile::encodeName(landed + s(".new")).constData(), QFile::encodeName(landed).constData()), 0);
         },
         {}, kPhoto},
        {"gone from the Trash",
         [](const QString&, const QString& landed) { ASSERT_TRUE(QFile::remove(landed)); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString kept = scene.copy("a/photo.jpg"), ticked = scene.copy("b/photo.jpg");
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        QString landing;
        scene.f.trasher = [&](const DuplicateFile& copy) {
            const Expected<QByteArray, SpaceMapTrashError> landed = standard.trasher(copy);
            EXPECT_TRUE(landed.hasValue());
            landing = landed ? QFile::decodeName(*landed) : QString();
            EXPECT_TRUE(QFile::remove(kept));
            c.spoil(ticked, landing);
            return landed;
        };
        const DuplicateGroup group = groupOf(s("g"), {kept, ticked});
        scene.start({group});
        scene.tickAndMove({ticked});

        EXPECT_EQ(readAll(ticked), c.atTheOriginal);
        EXPECT_EQ(readAll(landing), c.inTheTrash);
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::keptNotFound() + QLatin1Char('\n')
                                             + DuplicatesCopy::leftInTrash(s("photo.jpg")));
        EXPECT_EQ(scene.store->banner(), s("Skipped: the copy you're keeping can't be found.\n\"photo.jpg\" stayed in the "
                                           "Trash: the copy you're keeping went while it moved, and it couldn't be put back."));
        EXPECT_FALSE(scene.store->outcome().has_value());
        ASSERT_EQ(scene.store->undoItems().size(), 1);
        EXPECT_EQ(scene.store->undoItems()[0], (DuplicatesStore::UndoItem{group.members[1], QFile::encodeName(landing)}));
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(300'000, 1, 1));
        ASSERT_EQ(scene.history().size(), 1);
        EXPECT_EQ(scene.history()[0].trashed, 1);
    }
}

// Undo puts a copy back only while the item in the Trash is still the file
// moved: one replaced there since (even by a file of the same bytes and
// time) or gone stays as it is, nothing is put at the copy's place, the
// other copies go back, and the toast says why one could not.
TEST(DuplicatesMove, UndoLeavesInTheTrashWhatIsNoLongerTheCopyMoved)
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
    struct Case {
        const char* name;
        std::function<void(const QString& landed)> spoil;
        QByteArray inTheTrash; // what lies at the copy's landing after the undo
    };
    const QList<Case> cases{
        {"another file of the same bytes and time in its stead",
         [&](const QString& landed) { replaceWith(landed, kPhoto, true); }, kPhoto},
        {"another file in its stead", [&](const QString& landed) { replaceWith(landed, other, false); }, other},
        {"gone from the Trash", [](const QString& landed) { ASSERT_TRUE(QFile::remove(landed)); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg"), kept = scene.copy("c/photo.jpg");
        scene.start({groupOf(s("g"), {a, b, kept})});
        scene.tickAndMove({a, b});
        ASSERT_EQ(scene.store->undoItems().size(), 2);
        const QList<DuplicatesStore::UndoItem> items = scene.store->undoItems();
        const bool aFirst = items[0].copy.path == a;
        const QString spoiled = QFile::decodeName(items[aFirst ? 0 : 1].trashed);
        const QString intact = QFile::decodeName(items[aFirst ? 1 : 0].trashed);
        c.spoil(spoiled);
        struct stat before {};
        const bool standing = ::lstat(QFile::encodeName(spoiled).constData(), &before) == 0;

        waitFor(scene.store->undo());
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::undo(1, 2, 0, 1));
        EXPECT_EQ(scene.store->toast(), s("Put back 1 of 2 copies. 1 is no longer in the Trash."));
        EXPECT_FALSE(QFileInfo::exists(a)) << "nothing is put back in the copy's stead";
        EXPECT_EQ(readAll(spoiled), c.inTheTrash);
        if (standing) {
            struct stat after {};
            ASSERT_EQ(::lstat(QFile::encodeName(spoiled).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "what took the copy's place in the Trash stays there";
        }
        EXPECT_EQ(readAll(b), kPhoto);
        EXPECT_FALSE(QFileInfo::exists(intact));
        EXPECT_EQ(readAll(kept), kPhoto);
        EXPECT_TRUE(scene.store->undoItems().isEmpty());
    }
}

// A copy is carried by its path's bytes from its move to its put-back: copies
// whose names are not UTF-8 (or begin with a byte-order mark) go to the
// Trash and come back at their own bytes, by Undo and when their kept copy
// went as they moved; no file appears under the text shown for them.
TEST(DuplicatesMove, CopiesWhoseNamesAreNotUtf8ComeBackAtTheirOwnBytes)
{
    // The names in the folder, by their bytes.
    const auto namesIn = [](const QByteArray& folder) {
        QSet<QByteArray> names;
        DIR* dir = ::opendir(folder.constData());
        EXPECT_NE(dir, nullptr) << folder.toStdString();
        if (!dir)
            return names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
        return names;
    };
    {
        SCOPED_TRACE("Undo");
        MoveScene scene;
        ASSERT_TRUE(QDir().mkpath(scene.support / "odd"));
        const QByteArray folder = QFile::encodeName(scene.support / "odd") + '/';
        // Every odd name, less those shown as an earlier one is: the store
        // tells copies apart by what it shows.
        QList<QByteArray> natives;
        QSet<QString> shown;
        QSet<QByteArray> names;
        for (const QByteArray& name : OddNameTree::names()) {
            const QByteArray native = folder + name;
            const QString text = DuplicatePath::fromNative(native).text();
            if (shown.contains(text))
                continue;
            shown.insert(text);
            names.insert(name);
            natives << native;
        }
        ASSERT_GE(natives.size(), 6);
        QList<QByteArray> landings;
        // Names that are not UTF-8 go by their bytes, wherever the test ends.
        const auto removeOdd = qScopeGuard([&] {
            for (const QByteArray& native : natives + landings)
                ::unlink(native.constData());
        });
        DuplicateGroup group{s("g"), kPhoto.size()};
        group.members << recorded(scene.copy("keep/photo.jpg"));
        QStringList ticked;
        for (const QByteArray& native : natives) {
            putNative(native, kPhoto);
            group.members << recordedNative(native);
            ticked << group.members.last().path.text();
        }
        scene.start({group});
        scene.tickAndMove(ticked);
        EXPECT_EQ(scene.store->banner(), QString());
        ASSERT_EQ(scene.store->undoItems().size(), natives.size());
        for (const DuplicatesStore::UndoItem& item : scene.store->undoItems()) {
            landings << item.trashed;
            EXPECT_EQ(readNative(item.trashed), kPhoto) << item.trashed.toStdString();
        }
        EXPECT_TRUE(namesIn(folder).isEmpty());

        waitFor(scene.store->undo());
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::undo(int(natives.size()), int(natives.size()), 0));
        EXPECT_EQ(namesIn(folder), names);
        for (const QByteArray& native : natives)
            EXPECT_EQ(readNative(native), kPhoto) << native.toStdString();
        for (const QByteArray& landing : landings)
            EXPECT_EQ(::access(landing.constData(), F_OK), -1) << landing.toStdString();
    }
    {
        SCOPED_TRACE("its kept copy gone as it moved");
        MoveScene scene;
        ASSERT_TRUE(QDir().mkpath(scene.support / "odd"));
        const QByteArray folder = QFile::encodeName(scene.support / "odd") + '/';
        const QByteArray native = folder + "caf\xe9.jpg";
        QByteArray landing;
        const auto removeOdd = qScopeGuard([&] {
            ::unlink(native.constData());
            if (!landing.isEmpty())
                ::unlink(landing.constData());
        });
        putNative(native, kPhoto);
        const QString kept = scene.copy("keep/photo.jpg");
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        scene.f.trasher = [&](const DuplicateFile& copy) {
            const Expected<QByteArray, SpaceMapTrashError> landed = standard.trasher(copy);
            EXPECT_TRUE(landed.hasValue());
            landing = landed ? *landed : QByteArray();
            EXPECT_TRUE(QFile::remove(kept));
            return landed;
        };
        DuplicateGroup group{s("g"), kPhoto.size()};
        group.members << recorded(kept) << recordedNative(native);
        scene.start({group});
        scene.tickAndMove({group.members[1].path.text()});
        ASSERT_FALSE(landing.isEmpty());
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::keptNotFound());
        EXPECT_EQ(namesIn(folder), QSet<QByteArray>{"caf\xe9.jpg"});
        EXPECT_EQ(readNative(native), kPhoto);
        EXPECT_EQ(::access(landing.constData(), F_OK), -1);
        EXPECT_TRUE(scene.store->undoItems().isEmpty());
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
                scene.store->toggle(a); // untick a, then tick c: allowed, a stays
                scene.store->toggle(c);
            }
            return QtFuture::makeReadyFuture(DuplicatesStore::recheck(file, DuplicatesStore::gate(scene.support.path())));
        };
        scene.start({groupOf(s("g"), {a, b, c})});
        scene.tickAndMove({a, b}); // the move takes the ticks of its confirmation
        EXPECT_FALSE(QFileInfo::exists(a) || QFileInfo::exists(b));
        EXPECT_EQ(readAll(c), kPhoto);
        EXPECT_TRUE(scene.store->ticks().isEmpty());
    }
    {
        SCOPED_TRACE("an alert raised before the move");
        MoveScene scene;
        const QString a = scene.copy("a/photo.jpg"), b = scene.copy("b/photo.jpg");
        scene.start({groupOf(s("g"), {a, b})});
        scene.store->toggle(b);
        scene.store->toggle(a);
        ASSERT_TRUE(scene.store->guardAlert().has_value());
        scene.tickAndMove({});
        EXPECT_FALSE(QFileInfo::exists(b));
        EXPECT_FALSE(scene.store->guardAlert().has_value());
        // The same alert, still up or raised again, ticks nothing.
        scene.store->setGuardAlert(DuplicatesGuard{s("photo.jpg"), a, true, b});
        scene.store->keepTheOtherCopy();
        EXPECT_TRUE(scene.store->ticks().isEmpty());
        EXPECT_FALSE(scene.store->guardAlert().has_value());
        scene.store->requestMove();
        EXPECT_FALSE(scene.store->sheet().has_value());
    }
}

// Left by the keyboard, the screen never sees the pointer leave its toast:
// the hold goes with the screen, and the countdown runs out.
TEST(DuplicatesMove, TheToastsHoldEndsWithTheScreen)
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
            groups << made(n, 1000 + i, {s("/d/") + n + s("/a"), s("/d/") + n + s("/b")});
            ticked << s("/d/") + n + s("/a");
        }
        QList<QString> trashed;
        DuplicatesStore::Functions f;
        f.stateOf = [](const DuplicateFile&) { return QtFuture::makeReadyFuture(DuplicateMemberState::unchanged); };
        f.keptHolds = [](const DuplicateFile&) { return true; }; // the copies are made up
        f.trasher = [&c](const DuplicateFile& copy) -> Expected<QByteArray, SpaceMapTrashError> {
            if (c.failing.contains(copy.path.text().section(QLatin1Char('/'), 2, 2).toInt()))
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::failed, s("refused")});
            return QByteArray(copy.path.native() + ".trashed");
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
            mostDone = std::max(mostDone, store.movingDone());
            if (c.stopAfter > 0 && store.movingDone() == c.stopAfter && !store.stopMove())
                store.setStopMove(true);
        });
        DuplicateScan::Report report;
        report.groups = groups;
        store.apply(report);
        for (const QString& path : ticked)
            store.toggle(path);
        store.requestMove();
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
        EXPECT_EQ(recorded, c.moved > 0 ? 1 : 0);
        EXPECT_EQ(didMove, c.moved > 0 ? 1 : 0);
        EXPECT_EQ(store.ticks().size(), 10 - c.moved); // what stayed stays ticked
        EXPECT_EQ(store.groups().size(), 10);
    }
}

TEST(DuplicatesMove, TheSheetNamesCloudClonesAndOtherDrives)
{
    SupportFolder support;
    DuplicatesStore::Functions f;
    f.isICloud = [](const QString& path) { return path.contains(QLatin1String("cloud")); };
    f.isExternal = [](const QString& path) { return path.startsWith(QLatin1String("/Volumes/")); };
    f.volumeName = [](const QString& path) { return path.section(QLatin1Char('/'), 2, 2); };
    DuplicatesStore store(support.path(), f);
    DuplicateGroup clones = made(s("c"), 1'500'000, {s("/Volumes/Zeta/a"), s("/Volumes/Alpha/a"), s("/Volumes/Alpha/b"), s("/h/a")});
    clones.mayFreeLess = DuplicateCloneNote::mayFreeLess;
    const DuplicateGroup cloud = made(s("d"), 1'500'000, {s("/h/cloud/x"), s("/h/x")});
    DuplicateScan::Report report;
    report.groups = {clones, cloud};
    store.apply(report);
    const DuplicatesSheet sheet = store.makeSheet({s("/Volumes/Zeta/a"), s("/Volumes/Alpha/a"), s("/Volumes/Alpha/b"),
                                                   s("/h/cloud/x"), s("/not/listed")});
    EXPECT_EQ(sheet.lines,
              (QStringList{s("Larkspan checks each copy again just before moving it. Anything that changed since the scan stays where it is."),
                           DuplicatesCopy::icloud(1), DuplicatesCopy::cloneWarning(3, 6'000'000),
                           s("2 copies are on Alpha. They go to that drive's Trash."),
                           s("1 copy is on Zeta. It goes to that drive's Trash."),
                           s("Ctrl+Z puts them back while the undo is showing. After that, use Put Back in the Trash.")}));
    EXPECT_EQ(sheet.subtitle, s("From 2 groups. Every group keeps at least one copy."));
    EXPECT_EQ(sheet.paths.size(), 4);
    EXPECT_EQ(store.cloneNote({clones.members[0], cloud.members[0]}), s("1 copy may be a clone, so emptying the Trash may free less."));
    EXPECT_FALSE(store.cloneNote({cloud.members[0]}).has_value());

    store.toggle(s("/h/cloud/x"));
    store.requestMove();
    store.setShowsPaths(true);
    EXPECT_TRUE(store.sheet()->showsPaths);
    EXPECT_EQ(store.sheet()->title, s("Move 1 copy (") + ByteFormat::string(1'500'000) + s(") to the Trash?"));
    store.escape(); // the sheet first
    EXPECT_FALSE(store.sheet().has_value());
    EXPECT_TRUE(store.panelOpen());
    EXPECT_EQ(store.ticks().size(), 1);
}

// The demo home, scanned by the real scanner in fixture mode: the copies it
// lays out, the links left out, a keep rule.
TEST(DuplicatesMove, TheDemoHomeScanned)
{
    const QString fixtures = LarkspanRuntime::unitTestFixturesFolder();
    QDir().mkpath(fixtures);
    QTemporaryDir folder(fixtures + QStringLiteral("/duplicates-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path() + QStringLiteral("/home");
    QString problem;
    ASSERT_TRUE(DemoHome::make(home, false, &problem)) << problem.toStdString();
    LarkspanRuntime::resetForTesting();
    TestEnvironment::ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", home.toUtf8());
    {
        const QString support = home + QStringLiteral("/Library/Application Support/Larkspan");
        DuplicatesStore::Functions f;
        f.toastClock = [](bool) {};
        DuplicatesStore store(support, f);
        for (const char* name : {"Downloads", "Documents", "Desktop"}) {
            store.removeFolder(support + QLatin1Char('/') + s(name));
            store.addFolder(home + QLatin1Char('/') + s(name));
        }
        store.scan();
        ASSERT_TRUE(TestEnvironment::waitUntil([&store] { return store.phase() != DuplicatesPhase::scanning; }));
        ASSERT_EQ(store.phase(), DuplicatesPhase::results) << store.notice().toStdString();
        ASSERT_EQ(store.groups().size(), 2);
        EXPECT_EQ(DuplicatesNaming::name(store.groups()[0]), s("Interview.m4a"));
        EXPECT_EQ(store.groups()[0].members.size(), 2); // neither link is another copy
        EXPECT_EQ(store.groups()[1].members.size(), 3);
        EXPECT_EQ(store.reclaimableBytes(), 9'000'000);
        // A photo of the export's very size but other bytes is no copy.
        for (const DuplicateGroup& group : store.groups())
            for (const DuplicateFile& file : group.members)
                EXPECT_FALSE(file.path.text().endsWith(QLatin1String("IMG_2042.jpg")));
        ASSERT_TRUE(QFileInfo(home + QStringLiteral("/Documents/IMG_2042.jpg")).size() == 2'000'000);
        bool linksSkipped = false;
        for (const DuplicateSkip& skip : store.skips())
            linksSkipped |= skip.path.endsWith(QLatin1String("Interview alias.m4a")) && skip.reason == DuplicateSkipReason::symlink;
        EXPECT_TRUE(linksSkipped);

        // The recording's two copies share their time: the rule leaves them.
        store.apply(DuplicateKeepRule::oldest(), true);
        ASSERT_EQ(store.ticks().size(), 2);

        // The ticked copies lie in the personal folders the cleaning route
        // keeps: they still land in the fixture's Trash.
        const QSet<QString> ticked = store.ticks();
        const QDir trash(home + QStringLiteral("/.Trash"));
        const qsizetype trashedBefore = trash.entryList(QDir::Files).size();
        store.requestMove();
        ASSERT_TRUE(store.sheet().has_value());
        waitFor(store.confirmChoice(DuplicatesConfirmKey::confirmMove));
        EXPECT_TRUE(store.banner().isEmpty()) << store.banner().toStdString();
        for (const QString& path : ticked)
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(trash.entryList(QDir::Files).size(), trashedBefore + 2);
    }
    LarkspanRuntime::resetForTesting();
}

} // namespace

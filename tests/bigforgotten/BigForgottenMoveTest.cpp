#include "bigforgotten/BigForgottenHistory.h"
#include "bigforgotten/BigForgottenStore.h"

#include "diskmap/SpaceMapStore.h"
#include "platform/ChildProcess.h"
#include "platform/FileNameText.h"
#include "platform/GuiThread.h"
#include "system/files/SystemJunkHistory.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/InodeReuse.h"
#include "support/TestEnvironment.h"

#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace BigForgotten;
using namespace StoreFixture;
using TestEnvironment::waitUntil;
using Choice = ConfirmPrompt::Choice;

// A child process that holds a file open until the test ends it.
class HeldOpen {
public:
    explicit HeldOpen(const QByteArray& path)
    {
        ChildProcess::Request request;
        request.program = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo ready; exec sleep 600"),
                             QFile::decodeName(path)};
        request.cancel = m_cancel;
        request.killGrace = std::chrono::milliseconds(200);
        request.onOutput = [ready = m_ready](ChildProcess::Stream, const QByteArray& chunk) {
            if (chunk.contains("ready"))
                ready->store(true);
        };
        m_thread = std::thread([request] { ChildProcess::run(request); });
        EXPECT_TRUE(waitUntil([this] { return m_ready->load(); }));
    }
    ~HeldOpen()
    {
        m_cancel->store(true);
        m_thread.join();
    }

private:
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_bool> m_ready = std::make_shared<std::atomic_bool>(false);
    std::thread m_thread;
};

QList<SystemJunkHistoryEntry> historyOf(const QString& home)
{
    const auto entries = SystemJunkHistory::read(BigForgottenHistory::fileURL(home));
    return entries ? *entries : QList<SystemJunkHistoryEntry>{};
}

void scanAndWait(BigForgottenStore& store)
{
    store.scan(true);
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
}

// Ticks exactly the rows of these items, reviews them and confirms the move.
void moveItems(BigForgottenStore& store, const Prompts& prompts, const QList<ItemID>& ids)
{
    store.clearSelection();
    for (const ItemID& id : ids)
        store.toggle(id);
    ASSERT_EQ(store.selection().size(), ids.size());
    ASSERT_TRUE(openReviewRead(store));
    store.requestTrash();
    prompts.answer(Choice::proceed);
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
}

TEST(BigForgottenMove, TickingSelectAllAndTheReviewFollowTheRules)
{
    StoreHome fixture;
    const QByteArray plain = fixture.putNative("Movies/plain.mov", 20'000'000);
    const QByteArray linked = fixture.putNative("Documents/linked.iso", 14'000'000);
    const QByteArray secondLink = QFile::encodeName(fixture.home) + "/Downloads/linked-again.iso";
    QDir().mkpath(fixture.home + "/Downloads");
    ASSERT_EQ(::link(linked.constData(), secondLink.constData()), 0);
    const QByteArray cached = fixture.putNative("Library/Caches/blob.bin", 12'000'000);
    const QByteArray keys = fixture.putNative(".ssh/archive.bin", 12'000'000);

    GatedRunner walk;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.scanRunner = walk.runner();
    // The link removed below must stay a path the review cannot read: a
    // watch would take its whole row out of the list whenever its batch
    // happened to land.
    env.watchesDisk = false;
    QStringList revealed;
    env.revealer = [&revealed](const QStringList& paths) { revealed += paths; };
    BigForgottenStore store(fixture.home, env);
    walk.gate->release();
    scanAndWait(store);
    ASSERT_EQ(store.candidates().size(), 4) << qPrintable(primaryPaths(store.candidates()).join("\n"));
    EXPECT_TRUE(rowWithId(store, idOf(keys))->verdict.isProtected());
    EXPECT_TRUE(rowWithId(store, idOf(cached))->verdict.isCaution());

    // A protected row stays unticked; a caution row ticks and unticks.
    store.toggle(idOf(keys));
    store.toggle(ItemID{1, 2});
    EXPECT_TRUE(store.selection().isEmpty());
    store.toggle(idOf(cached));
    EXPECT_EQ(store.selection(), QSet<ItemID>{idOf(cached)});
    store.revealSelection();
    EXPECT_EQ(revealed, QStringList{QFile::decodeName(cached)});

    // Select-all adds the view's selectable rows to the ticks, never a caution row.
    store.toggle(idOf(cached));
    Query big = store.query();
    big.view = ViewMode::big;
    big.thresholds.bytes = 10'000'000;
    store.setQuery(big);
    ASSERT_EQ(store.rows().size(), 4);
    store.selectAllInView();
    EXPECT_EQ(store.selection(), (QSet<ItemID>{idOf(plain), idOf(linked)}));
    store.toggle(idOf(cached));
    Query onlyCaution = store.query();
    onlyCaution.nameContains = "blob";
    store.setQuery(onlyCaution);
    store.selectAllInView(); // nothing selectable in this view: blocked
    EXPECT_EQ(store.selection(), (QSet<ItemID>{idOf(plain), idOf(linked), idOf(cached)}));

    // The review lists the ticked rows in list order with the identities of
    // their paths now; a path that cannot be read is left out.
    ASSERT_EQ(::unlink(secondLink.constData()), 0);
    ASSERT_TRUE(openReviewRead(store));
    ASSERT_EQ(store.review()->items.size(), 3);
    for (const ReviewItem& item : store.review()->items) {
        EXPECT_EQ(item.paths.size(), 1) << qPrintable(item.item.primaryPath);
        EXPECT_EQ(SpaceMapIdentity::readNative(item.paths.first().bytes()), item.paths.first().identity);
    }
    // Unticking keeps it current; the last untick closes it, a new tick opens nothing.
    store.toggle(idOf(plain));
    store.toggle(idOf(cached));
    ASSERT_EQ(store.review()->items.size(), 1);
    const timespec later[2] = {{0, UTIME_OMIT}, {time_t(kNow), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, plain.constData(), later, 0), 0);
    store.toggle(idOf(plain));
    // Until its identity has been read the new row is not in the plan, and
    // nothing can be moved.
    EXPECT_EQ(store.review()->items.size(), 1);
    EXPECT_FALSE(store.confirmedPlan().has_value());
    ASSERT_TRUE(waitUntil([&] { return reviewRead(store); }));
    ASSERT_EQ(store.review()->items.size(), 2);
    EXPECT_EQ(store.review()->items.first().paths.first().identity.modified, kNow); // read at that moment
    EXPECT_EQ(store.confirmedPlan()->items.size(), 2);
    store.toggle(idOf(plain));
    store.toggle(idOf(linked));
    EXPECT_FALSE(store.review().has_value());
    store.toggle(idOf(plain));
    EXPECT_FALSE(store.review().has_value());

    // While a scan runs, nothing ticks and no review opens.
    store.scan(true);
    ASSERT_EQ(store.phase(), ScanPhase::scanning());
    store.toggle(idOf(plain));
    store.selectAllInView();
    store.openReview();
    EXPECT_TRUE(store.selection().isEmpty());
    EXPECT_FALSE(store.review().has_value());
    walk.gate->release();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    drainPools();
}

TEST(BigForgottenMove, TheMoveChecksEachPathAndSaysWhatHappened)
{
    StoreHome fixture;
    const QByteArray movie = fixture.putNative("Movies/Raw Footage.mov", 40'000'000);
    QDir().mkpath(fixture.home + "/Documents");
    const QByteArray link = QFile::encodeName(fixture.home) + "/Documents/Raw Footage (link).mov";
    ASSERT_EQ(::link(movie.constData(), link.constData()), 0);
    const QByteArray odd = fixture.putNative("Movies/odd-\xff.mov", 12'000'000);
    const QByteArray held = fixture.putNative("Documents/held.iso", 15'000'000);
    const QByteArray touched = fixture.putNative("Downloads/touched.zip", 16'000'000);
    const QByteArray failing = fixture.putNative("Desktop/failing.bin", 17'000'000);
    LarkspanRuntime::setTrashFailures({QFile::decodeName(failing)});

    Prompts prompts;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.confirm = prompts.confirm();
    auto gate = std::make_shared<QSemaphore>(0);
    env.trasher = [gate, move = env.trasher](const QByteArray& path, const SpaceMapIdentity& reviewed) {
        gate->acquire();
        return move(path, reviewed);
    };
    BigForgottenStore store(fixture.home, env);
    scanAndWait(store);
    ASSERT_EQ(store.candidates().size(), 5);
    const Candidate movieRow = *rowWithId(store, idOf(movie));
    for (const Candidate& row : store.candidates())
        store.toggle(row.id);
    ASSERT_TRUE(openReviewRead(store));
    const ConfirmedPlan plan = store.confirmedPlan().value();
    ASSERT_EQ(plan.items.size(), 5);

    // Touched after the review: same file, another time.
    const timespec later[2] = {{0, UTIME_OMIT}, {time_t(kNow), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, touched.constData(), later, 0), 0);
    const HeldOpen child(held);

    store.requestTrash();
    ASSERT_EQ(prompts.asked->size(), 1);
    QStringList names;
    qint64 bytes = 0;
    for (const ReviewItem& item : plan.items) {
        names << QFileInfo(item.item.primaryPath).fileName();
        bytes += item.item.storage.bytes();
    }
    EXPECT_EQ(prompts.asked->first().title, SpaceMapStore::trashConfirmation(names, bytes));
    EXPECT_EQ(prompts.asked->first().message, "Space is freed when you empty the Trash.");
    EXPECT_EQ(prompts.asked->first().proceed, "Move to Trash");
    EXPECT_TRUE(prompts.asked->first().destructive);
    EXPECT_TRUE(store.isConfirming());
    prompts.answer(Choice::cancel);
    EXPECT_FALSE(store.isConfirming());
    EXPECT_TRUE(store.review().has_value());
    EXPECT_TRUE(exists(movie));
    drainPools();
    EXPECT_FALSE(store.notice().has_value());

    store.requestTrash();
    prompts.answer(Choice::proceed);
    ASSERT_TRUE(store.isBusy());
    // While the paths move, ticks, the review, another move and undo wait.
    store.toggle(movieRow.id);
    store.clearSelection();
    store.openReview();
    store.requestTrash();
    store.undo();
    EXPECT_EQ(store.selection().size(), 5);
    EXPECT_EQ(store.review()->items.size(), 5);
    EXPECT_EQ(prompts.asked->size(), 2);
    gate->release(10);
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));

    EXPECT_EQ(store.notice(), std::optional<QString>("Moved 3 items to the Trash. Space is freed when you empty the "
                                                     "Trash. Skipped held.iso. 2 couldn't be moved."));
    for (const QByteArray& path : {movie, link, odd})
        EXPECT_FALSE(exists(path)) << path.constData();
    for (const QByteArray& path : {held, touched, failing})
        EXPECT_TRUE(exists(path)) << path.constData();
    ASSERT_EQ(store.moved().size(), 3);
    ASSERT_EQ(store.undoRows().size(), 3);
    for (const MovedPath& move : store.moved()) {
        EXPECT_TRUE(move.trashedNative.startsWith(QByteArray(QFile::encodeName(fixture.home) + "/.Trash/")));
        EXPECT_TRUE(exists(move.trashedNative));
    }
    EXPECT_EQ(store.undoRows().at(0), movieRow);
    EXPECT_EQ(store.undoRows().at(1), movieRow);
    EXPECT_EQ(store.moved().at(2).originalNative, odd);
    EXPECT_EQ(store.moved().at(2).original, FileNameText::shown(odd));
    // The rows left stay ticked; the review is closed.
    EXPECT_EQ(store.candidates().size(), 3);
    EXPECT_EQ(store.selection(), (QSet<ItemID>{idOf(held), idOf(touched), idOf(failing)}));
    EXPECT_FALSE(store.review().has_value());

    // One history entry in the fixture's support folder; the second link frees nothing.
    ASSERT_TRUE(waitUntil([&] { return historyOf(fixture.home).size() == 1; }));
    const SystemJunkHistoryEntry entry = historyOf(fixture.home).first();
    EXPECT_EQ(entry.startedAt,
              SystemJunkHistoryEntry::timestamp(QDateTime::fromSecsSinceEpoch(qint64(kNow), QTimeZone::utc())));
    EXPECT_EQ(entry.trashed, 3);
    EXPECT_EQ(entry.removed + entry.failed + entry.groups + entry.left, 0);
    EXPECT_EQ(entry.kind, "");
    EXPECT_TRUE(entry.landed.isEmpty());
    const double oddBytes = double(store.undoRows().at(2).storage.bytes());
    const QList<SystemJunkHistoryEntry::Row> expectedRows = {
        {store.moved().at(0).original, double(movieRow.storage.bytes()), "trash", "ok"},
        {store.moved().at(1).original, 0, "trash", "ok"},
        {store.moved().at(2).original, oddBytes, "trash", "ok"},
    };
    EXPECT_EQ(entry.deletions, expectedRows);
    EXPECT_EQ(store.moved().at(0).original, movieRow.primaryPath);
    EXPECT_EQ(entry.bytes, double(movieRow.storage.bytes()) + oddBytes);

    // A move in which every path is skipped says so and records nothing.
    store.clearSelection();
    store.toggle(idOf(held));
    ASSERT_TRUE(openReviewRead(store));
    store.requestTrash();
    prompts.answer(Choice::proceed);
    gate->release(10);
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    EXPECT_EQ(store.notice(), std::optional<QString>("Moved 0 items to the Trash. Space is freed when you empty the "
                                                     "Trash. Skipped held.iso."));
    drainPools();
    EXPECT_EQ(historyOf(fixture.home).size(), 1);
    EXPECT_EQ(store.moved().size(), 3);
}

// An editor's save or a new download replaces a listed file under the same
// name after the scan: the review reads the new file, but the user was shown
// the scanned one, so it stays, and nothing is recorded or offered to undo.
TEST(BigForgottenMove, AFileReplacedAfterTheScanStaysWhereItIs)
{
    StoreHome fixture;
    const QByteArray report = fixture.putNative("Documents/report.iso", 30'000'000);
    const QByteArray kept = fixture.putNative("Documents/kept.iso", 20'000'000);
    Prompts prompts;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.confirm = prompts.confirm();
    env.watchesDisk = false;
    BigForgottenStore store(fixture.home, env);
    scanAndWait(store);
    const ItemID scanned = idOf(report);
    ASSERT_TRUE(rowWithId(store, scanned));

    // Saved the way editors save: a new file renamed over the old name.
    const QByteArray saved = fixture.putNative("Documents/.report.iso.tmp", 31'000'000, kNow);
    ASSERT_EQ(::rename(saved.constData(), report.constData()), 0);
    const ItemID replacement = idOf(report);
    ASSERT_NE(replacement, scanned);

    moveItems(store, prompts, {scanned, idOf(kept)});
    ASSERT_TRUE(exists(report));
    EXPECT_EQ(idOf(report), replacement);
    EXPECT_FALSE(exists(kept));
    EXPECT_EQ(store.notice(), std::optional<QString>("Moved 1 item to the Trash. Space is freed when you empty the "
                                                     "Trash. 1 couldn't be moved."));
    ASSERT_EQ(store.moved().size(), 1);
    EXPECT_EQ(store.moved().first().originalNative, kept);
    ASSERT_TRUE(waitUntil([&] { return historyOf(fixture.home).size() == 1; }));
    ASSERT_EQ(historyOf(fixture.home).first().deletions.size(), 1);
    EXPECT_EQ(historyOf(fixture.home).first().deletions.first().path, QFile::decodeName(kept));
    drainPools();
}

// The review's identities are read on the pool, each row's once as it
// enters the review: opening it, ticking and unticking one by one and a
// select-all while it is open read nothing on the GUI thread, however many
// rows are ticked; the plan holds every ticked row once read, and moves it.
TEST(BigForgottenMove, TheReviewReadsNothingOnTheGuiThread)
{
    StoreHome fixture;
    QList<QByteArray> files;
    for (int i = 0; i < 6; ++i)
        files << fixture.putNative("Movies/clip-" + QByteArray::number(i) + ".mov", 11'000'000);
    Prompts prompts;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.confirm = prompts.confirm();
    env.watchesDisk = false;
    const auto onGui = std::make_shared<std::atomic_int>(0);
    const auto offGui = std::make_shared<std::atomic_int>(0);
    env.identityReader = [onGui, offGui, read = env.identityReader](const QByteArray& path) {
        ++(GuiThread::isCurrent() ? *onGui : *offGui);
        return read(path);
    };
    BigForgottenStore store(fixture.home, env);
    scanAndWait(store);
    ASSERT_EQ(store.candidates().size(), 6);

    store.toggle(idOf(files[0]));
    store.toggle(idOf(files[1]));
    ASSERT_TRUE(openReviewRead(store));
    store.toggle(idOf(files[2]));
    store.toggle(idOf(files[0]));
    ASSERT_TRUE(waitUntil([&] { return reviewRead(store); }));
    Query big = store.query();
    big.view = ViewMode::big;
    big.thresholds.bytes = 10'000'000;
    store.setQuery(big);
    store.selectAllInView();
    ASSERT_TRUE(waitUntil([&] { return reviewRead(store); }));
    ASSERT_EQ(store.confirmedPlan()->items.size(), 6);
    // Two as it opened, one tick, then the four rows select-all added (the
    // unticked one read again); nothing read twice for a row that stayed.
    EXPECT_EQ(offGui->load(), 7);
    EXPECT_EQ(onGui->load(), 0);

    store.requestTrash();
    prompts.answer(Choice::proceed);
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    for (const QByteArray& file : files)
        EXPECT_FALSE(exists(file)) << file.constData();
    EXPECT_EQ(onGui->load(), 0);
    drainPools();
}

// The running programs are read where the guard needs them, off the GUI
// thread: as a scan starts, as it ends and as a move is made.
TEST(BigForgottenMove, TheRunningProgramsAreNeverReadOnTheGuiThread)
{
    StoreHome fixture;
    const QByteArray movie = fixture.putNative("Movies/Raw Footage.mov", 40'000'000);
    Prompts prompts;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.confirm = prompts.confirm();
    const auto onGui = std::make_shared<std::atomic_int>(0);
    const auto offGui = std::make_shared<std::atomic_int>(0);
    env.runningBundles = [onGui, offGui] {
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? *onGui : *offGui);
        return QStringList{};
    };
    BigForgottenStore store(fixture.home, env);
    scanAndWait(store);
    ASSERT_EQ(store.candidates().size(), 1);
    EXPECT_GE(offGui->load(), 2); // the quick list and the walk's rows
    store.toggle(idOf(movie));
    ASSERT_TRUE(openReviewRead(store));
    store.requestTrash();
    const int beforeMove = offGui->load();
    prompts.answer(Choice::proceed);
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    EXPECT_FALSE(exists(movie));
    EXPECT_GT(offGui->load(), beforeMove);
    EXPECT_EQ(onGui->load(), 0);
}

TEST(BigForgottenMove, UndoPutsBackOnePathAtATimeOrLeavesItInTheTrash)
{
    StoreHome fixture;
    const QByteArray download = fixture.putNative("Downloads/d.zip", 11'000'000);
    const QByteArray clip = fixture.putNative("Movies/Clips/c.mov", 12'000'000);
    const QByteArray first = fixture.putNative("Movies/a.mov", 13'000'000);
    QDir().mkpath(fixture.home + "/Documents");
    const QByteArray second = QFile::encodeName(fixture.home) + "/Documents/a-link.mov";
    ASSERT_EQ(::link(first.constData(), second.constData()), 0);
    const QByteArray odd = fixture.putNative("Movies/odd-\xfe.mov", 14'000'000);

    Prompts prompts;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.confirm = prompts.confirm();
    BigForgottenStore store(fixture.home, env);
    scanAndWait(store);
    const Candidate pair = *rowWithId(store, idOf(first));
    ASSERT_EQ(pair.otherLinks.size(), 1);
    const Candidate oddRow = *rowWithId(store, idOf(odd));
    for (const ItemID& id : {idOf(download), idOf(clip), pair.id, oddRow.id})
        moveItems(store, prompts, {id});
    ASSERT_EQ(store.moved().size(), 5);
    ASSERT_TRUE(store.candidates().isEmpty());
    const auto top = [&] { return store.moved().last(); };
    const auto notice = [&] { return store.notice().value_or(QString()); };
    const auto undo = [&] {
        store.undo();
        EXPECT_TRUE(store.isBusy());
        EXPECT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    };

    // A name that is not UTF-8 comes back as the bytes it was.
    undo();
    EXPECT_EQ(notice(), "Put " + FileNameText::shown("odd-\xfe.mov") + " back.");
    EXPECT_TRUE(exists(odd));
    EXPECT_EQ(rowWithId(store, oddRow.id), oddRow);
    EXPECT_FALSE(store.trashRevealPath().has_value());

    // The place is taken: the file stays in the Trash, offered there, and is tried again.
    const MovedPath secondMove = top();
    const QByteArray secondBytes = QFile::encodeName(pair.otherLinks.first());
    ASSERT_EQ(secondMove.originalNative, secondBytes);
    QFile taker(QFile::decodeName(secondBytes));
    ASSERT_TRUE(taker.open(QIODevice::WriteOnly));
    taker.write("mine");
    taker.close();
    undo();
    EXPECT_EQ(notice(), "The original place is taken. The file is still in the Trash.");
    EXPECT_EQ(store.trashRevealPath(), std::optional<QString>(secondMove.trashed));
    EXPECT_EQ(top(), secondMove);
    EXPECT_EQ(store.moved().size(), 4);
    EXPECT_TRUE(exists(secondMove.trashedNative));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(secondBytes)));
    undo();
    EXPECT_EQ(notice(), "Put " + QFileInfo(pair.otherLinks.first()).fileName() + " back.");
    EXPECT_FALSE(store.trashRevealPath().has_value());
    // The item comes back with both of its recorded paths, then its other link adds no second row.
    EXPECT_EQ(rowWithId(store, pair.id), pair);
    undo();
    EXPECT_EQ(notice(), "Put " + QFileInfo(pair.primaryPath).fileName() + " back.");
    EXPECT_TRUE(exists(first));
    EXPECT_EQ(std::count_if(store.candidates().cbegin(), store.candidates().cend(),
                            [&](const Candidate& row) { return row.id == pair.id; }),
              1);

    // The original folder is gone: it cannot go back until the folder is there again.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(fixture.home + "/Movies/Clips")));
    undo();
    EXPECT_EQ(notice(), "Couldn't put the file back.");
    EXPECT_TRUE(exists(top().trashedNative));
    ASSERT_TRUE(QDir().mkpath(fixture.home + "/Movies/Clips"));
    undo();
    EXPECT_EQ(notice(), "Put c.mov back.");
    EXPECT_TRUE(exists(clip));

    // The Trash was emptied: the entry stays, and every try says so.
    ASSERT_EQ(::unlink(top().trashedNative.constData()), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        undo();
        EXPECT_EQ(notice(), "The Trash no longer has the item that was moved.");
        EXPECT_EQ(store.moved().size(), 1);
        EXPECT_EQ(store.trashRevealPath(), std::optional<QString>(top().trashed));
    }
    EXPECT_FALSE(exists(download));
    drainPools();
    EXPECT_EQ(historyOf(fixture.home).size(), 4); // one entry per move, none per undo
}

// What took the inode number of the file moved, in the Trash (a file or a
// pipe made under its name once it was removed there), is not the file moved:
// it is not put back in its stead.
TEST(BigForgottenMove, UndoLeavesANewcomerGivenTheMovedFilesInodeNumberInTheTrash)
{
    using InodeReuse::Newcomer;
    for (const Newcomer kind : {Newcomer::file, Newcomer::pipe}) {
        SCOPED_TRACE(kind == Newcomer::file ? "a file" : "a pipe");
        StoreHome fixture;
        const QByteArray movie = fixture.putNative("Movies/a.mov", 13'000'000);
        Prompts prompts;
        BigForgottenStore::Environment env = quietEnvironment(fixture.home);
        env.confirm = prompts.confirm();
        BigForgottenStore store(fixture.home, env);
        scanAndWait(store);
        moveItems(store, prompts, {idOf(movie)});
        ASSERT_EQ(store.moved().size(), 1);
        const QByteArray trashed = store.moved().last().trashedNative;
        ASSERT_TRUE(InodeReuse::waitPastBirth(trashed));
        const bool reused = InodeReuse::replace(trashed, kind);
        SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: the reuse case was not exercised");

        store.undo();
        ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
        EXPECT_EQ(store.notice(), std::optional<QString>("The Trash no longer has the item that was moved."));
        EXPECT_FALSE(exists(movie));
        struct stat st {};
        ASSERT_EQ(::lstat(trashed.constData(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), kind == Newcomer::pipe);
        drainPools();
    }
}

TEST(BigForgottenMove, ACloudOnlyPreviewAsksFirst)
{
    StoreHome fixture;
    Prompts prompts;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.confirm = prompts.confirm();
    QStringList shown;
    env.previewer = [&shown](const QString& path) { shown << path; };
    BigForgottenStore store(fixture.home, env);
    Candidate local;
    local.primaryPath = fixture.home + "/Movies/here.mov";
    Candidate cloud;
    cloud.primaryPath = fixture.home + "/Documents/there.key";
    cloud.storage = Storage::cloudOnly();

    store.preview(local);
    EXPECT_EQ(shown, QStringList{local.primaryPath});
    EXPECT_TRUE(prompts.asked->isEmpty());

    store.preview(cloud);
    ASSERT_EQ(prompts.asked->size(), 1);
    EXPECT_EQ(prompts.asked->first().title, "Download this file to preview it?");
    EXPECT_EQ(prompts.asked->first().message, "It is stored in iCloud. Previewing downloads it to this Mac.");
    EXPECT_EQ(prompts.asked->first().proceed, "Download and Preview");
    EXPECT_FALSE(prompts.asked->first().destructive);
    store.preview(cloud); // ignored while the question is open
    store.preview(local);
    EXPECT_EQ(prompts.asked->size(), 1);
    prompts.answer(Choice::cancel);
    EXPECT_EQ(shown.size(), 1);

    store.preview(cloud);
    prompts.answer(Choice::proceed);
    EXPECT_EQ(shown, (QStringList{local.primaryPath, cloud.primaryPath}));
}

TEST(BigForgottenMove, HistoryEntriesAndFilesThatAreNotOurs)
{
    StoreHome fixture;
    Candidate row;
    row.primaryPath = "/h/Movies/a.mov";
    row.otherLinks = {"/h/Documents/a.mov"};
    row.storage = Storage::allocated(40'000'000);
    Candidate cloud;
    cloud.primaryPath = "/h/Documents/c.key";
    cloud.storage = Storage::cloudOnly();
    const QList<MovedPath> moved = {{"/h/Documents/a.mov", "/t/1", {}, {}},
                                    {"/h/Movies/a.mov", "/t/2", {}, {}},
                                    {"/h/Documents/c.key", "/t/3", {}, {}}};
    EXPECT_FALSE(BigForgottenHistory::entry({}, {}, kNow).has_value());
    EXPECT_FALSE(BigForgottenHistory::record({}, {}, kNow, "/nowhere/history.json").has_value());
    const SystemJunkHistoryEntry entry = BigForgottenHistory::entry(moved, {row, row, cloud}, kNow).value();
    EXPECT_EQ(entry.trashed, 3);
    EXPECT_EQ(entry.bytes, 40'000'000);
    QList<double> bytes;
    for (const auto& deletion : entry.deletions)
        bytes << deletion.bytes;
    EXPECT_EQ(bytes, (QList<double>{0, 40'000'000, 0})); // only the primary path of a local file counts

    // A file that is not a history file of ours is left as it is.
    const QString url = BigForgottenHistory::fileURL(fixture.home);
    QDir().mkpath(QFileInfo(url).path());
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"corrupt", [&] {
             QFile file(url);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("[{\"not\": \"an entry\"}");
         }},
        {"huge", [&] {
             QFile file(url);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             ASSERT_TRUE(file.resize(SystemJunkHistory::kReadLimit + 1));
         }},
        {"a folder", [&] {
             QFile::remove(url);
             ASSERT_TRUE(QDir().mkpath(url + "/inside"));
         }},
    };
    for (const auto& bad : cases) {
        bad.make();
        const QFileInfo before(url);
        auto written = BigForgottenHistory::record(moved, {row, row, cloud}, kNow, url);
        ASSERT_TRUE(written.has_value());
        written->waitForFinished();
        EXPECT_FALSE(written->result()) << bad.what;
        const QFileInfo after(url);
        EXPECT_EQ(after.size(), before.size()) << bad.what;
        EXPECT_EQ(after.isDir(), before.isDir()) << bad.what;
    }
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(url)));
    auto written = BigForgottenHistory::record(moved, {row, row, cloud}, kNow, url);
    written->waitForFinished();
    EXPECT_TRUE(written->result());
    EXPECT_EQ(historyOf(fixture.home), QList<SystemJunkHistoryEntry>{entry});
}

} // namespace

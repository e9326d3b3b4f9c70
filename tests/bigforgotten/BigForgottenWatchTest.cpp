#include "bigforgotten/BigForgottenHistory.h"
#include "bigforgotten/BigForgottenStore.h"

#include "platform/FileNameText.h"
#include "system/files/SystemJunkHistory.h"

#include "support/TestEnvironment.h"

#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

using namespace BigForgotten;
using namespace StoreFixture;
using TestEnvironment::waitUntil;

// A store over a fixture home whose clock the test sets, scanned and watching.
struct WatchedHome {
    StoreHome fixture;
    std::shared_ptr<std::atomic<double>> clock = std::make_shared<std::atomic<double>>(kNow);
    Prompts prompts;
    std::unique_ptr<BigForgottenStore> store;

    void start(BigForgottenStore::Environment env)
    {
        env.now = [clock = clock] { return clock->load(); };
        env.confirm = prompts.confirm();
        store = std::make_unique<BigForgottenStore>(fixture.home, env);
        store->scan(true);
        ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
        ASSERT_TRUE(store->diskWatch().waitUntilWatching(TestEnvironment::patience()));
    }
    void start() { start(quietEnvironment(fixture.home)); }

    bool listed(const QByteArray& path) const
    {
        return std::any_of(store->candidates().cbegin(), store->candidates().cend(), [&](const Candidate& row) {
            return ItemPath{row.primaryPath, row.primaryNative}.bytes() == path;
        });
    }
    bool waitListed(const QByteArray& path) const
    {
        return waitUntil([&] { return listed(path); });
    }
    bool waitGone(const QByteArray& path) const
    {
        return waitUntil([&] { return !listed(path); });
    }
};

TEST(BigForgottenWatch, NewAndVanishedFilesUnderTheScopeFollowTheDisk)
{
    WatchedHome w;
    const QByteArray listed = w.fixture.putNative("Movies/listed.mov", 20'000'000);
    const QByteArray clip = w.fixture.putNative("Movies/Cut.fcpbundle/Media/clip.mov", 12'000'000);
    const QByteArray a = w.fixture.putNative("Documents/Old/a.iso", 11'000'000);
    const QByteArray b = w.fixture.putNative("Documents/Old/b.iso", 11'000'000);
    w.start();
    BigForgottenStore& store = *w.store;
    ASSERT_EQ(store.candidates().size(), 4);
    const Candidate listedRow = *rowWithId(store, idOf(listed));
    const std::optional<double> scannedAt = store.finishedAt();
    ASSERT_EQ(scannedAt, std::optional<double>(kNow));
    w.clock->store(kNow + 60);

    // A batch that changes nothing leaves the list and its time alone.
    const quint64 ticks = store.watchTick();
    w.fixture.putNative("Downloads/small.bin", 9'000'000);
    ASSERT_TRUE(waitUntil([&] { return store.watchTick() > ticks; }));
    EXPECT_EQ(store.finishedAt(), scannedAt);

    // Nothing here is a new row: a folder, a link, a file inside a package, a
    // new link of a listed file, a listed file that grew, what arrives in the Trash.
    QDir().mkpath(w.fixture.home + "/Downloads/New Folder");
    ASSERT_EQ(::symlink(listed.constData(), QByteArray(QFile::encodeName(w.fixture.home) + "/Downloads/link.mov").constData()), 0);
    w.fixture.putNative("Movies/Cut.fcpbundle/Media/more.mov", 15'000'000);
    ASSERT_EQ(::link(listed.constData(), QByteArray(QFile::encodeName(w.fixture.home) + "/Downloads/again.mov").constData()), 0);
    const int fd = ::open(listed.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, 30'000'000), 0);
    ::close(fd);
    const QByteArray trashed = w.fixture.putNative(".Trash/ABC-earlier.mov", 13'000'000);
    // The first new file: 10,000,000 bytes.
    const QByteArray fresh = w.fixture.putNative("Downloads/fresh.iso", 10'000'000);
    ASSERT_TRUE(w.waitListed(fresh));
    EXPECT_EQ(store.candidates().size(), 5);
    EXPECT_FALSE(w.listed(trashed));
    EXPECT_EQ(rowWithId(store, listedRow.id), listedRow); // listed as it was
    const Candidate freshRow = *rowWithId(store, idOf(fresh));
    EXPECT_EQ(freshRow.shape, ItemShape::file);
    EXPECT_GE(freshRow.storage.bytes(), 10'000'000);
    EXPECT_TRUE(freshRow.otherLinks.isEmpty());
    EXPECT_FALSE(freshRow.activity.has_value());
    EXPECT_FALSE(freshRow.indexing);
    EXPECT_TRUE(freshRow.verdict.isSelectable());
    EXPECT_EQ(freshRow.modified, kNow - 400 * 86400.0);
    EXPECT_EQ(store.finishedAt(), std::optional<double>(kNow + 60));

    // A ticked file that vanishes leaves the list and the ticks.
    store.toggle(freshRow.id);
    ASSERT_EQ(::unlink(fresh.constData()), 0);
    ASSERT_TRUE(w.waitGone(fresh));
    EXPECT_TRUE(store.selection().isEmpty());

    // A rename: the old path goes, the new one comes without its dates.
    const QByteArray renamed = QFile::encodeName(w.fixture.home) + "/Movies/renamed.mov";
    ASSERT_EQ(::rename(listed.constData(), renamed.constData()), 0);
    ASSERT_TRUE(w.waitListed(renamed));
    EXPECT_FALSE(w.listed(listed));
    EXPECT_FALSE(rowWithId(store, listedRow.id)->activity.has_value());

    // A folder that goes takes its files; a file gone from a package takes the package.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(w.fixture.home + "/Documents/Old")));
    ASSERT_EQ(::unlink(clip.constData()), 0);
    ASSERT_TRUE(waitUntil([&] { return store.candidates().size() == 1; }))
        << qPrintable(primaryPaths(store.candidates()).join("\n"));
    EXPECT_FALSE(w.listed(a) || w.listed(b));

    // Names with a line break or bytes that are not UTF-8, in a burst of small files.
    QDir().mkpath(w.fixture.home + "/Downloads/burst");
    for (int i = 0; i < 2000; ++i)
        w.fixture.putNative("Downloads/burst/" + QByteArray::number(i), 4096);
    const QByteArray odd = w.fixture.putNative("Downloads/burst/odd-\xff\nname.mov", 11'000'000);
    ASSERT_TRUE(w.waitListed(odd));
    EXPECT_EQ(rowWithId(store, idOf(odd))->primaryPath, FileNameText::shown(odd));
    EXPECT_EQ(store.candidates().size(), 2);
    ASSERT_EQ(::unlink(odd.constData()), 0);
    ASSERT_TRUE(w.waitGone(odd));
    drainPools();
}

// A new file counts the room it takes, as the scan's rows and du count it:
// a large file of holes takes none and is no row; one with blocks written
// in its holes is listed by those blocks, not by its length.
TEST(BigForgottenWatch, ANewSparseFileCountsTheRoomItTakes)
{
    WatchedHome w;
    w.fixture.putNative("Movies/listed.mov", 20'000'000);
    if (!w.fixture.reportsAllocation())
        GTEST_SKIP() << "the fixture's file system reports no allocation of its own";
    w.start();
    BigForgottenStore& store = *w.store;

    const QString hollow = w.fixture.putSparse("Downloads/hollow.iso", 500'000'000);
    const QString holed = w.fixture.putSparse("Downloads/holed.img", 500'000'000, 12'000'000);
    ASSERT_EQ(TestEnvironment::allocatedOf(hollow), 0) << "this file system fills holes";
    const qint64 taken = TestEnvironment::allocatedOf(holed);
    ASSERT_GE(taken, 12'000'000);
    ASSERT_LT(taken, 100'000'000);
    ASSERT_TRUE(w.waitListed(QFile::encodeName(holed)));
    EXPECT_EQ(rowWithId(store, idOf(QFile::encodeName(holed)))->storage.bytes(), taken);
    // Its batch came before or with the holed file's.
    EXPECT_FALSE(w.listed(QFile::encodeName(hollow)));
    EXPECT_EQ(store.candidates().size(), 2);
    drainPools();
}

TEST(BigForgottenWatch, EventsAfterAStopOrAScopeSwitchChangeNothing)
{
    WatchedHome w;
    w.fixture.putNative("Movies/first.mov", 20'000'000);
    GatedRunner walk;
    BigForgottenStore::Environment env = quietEnvironment(w.fixture.home);
    env.scanRunner = walk.runner();
    walk.gate->release();
    w.start(env);
    BigForgottenStore& store = *w.store;

    // Away from the screen nothing is watched; back on it, the watch resumes.
    store.leave();
    EXPECT_FALSE(store.diskWatch().isWatching());
    const QByteArray away = w.fixture.putNative("Movies/while-away.mov", 20'000'000);
    store.open();
    ASSERT_TRUE(store.diskWatch().waitUntilWatching(TestEnvironment::patience()));
    const QByteArray back = w.fixture.putNative("Movies/back.mov", 20'000'000);
    ASSERT_TRUE(w.waitListed(back));
    EXPECT_FALSE(w.listed(away));

    // A switch ends the old watch at once: nothing of the old scope shows in the new one.
    QDir().mkpath(w.fixture.home + "/Projects");
    QObject::connect(&store, &BigForgottenStore::candidatesChanged, [&] {
        for (const Candidate& row : store.candidates())
            EXPECT_TRUE(row.primaryPath.startsWith(w.fixture.home + "/Projects/")) << qPrintable(row.primaryPath);
    });
    store.chooseFolder(w.fixture.home + "/Projects");
    ASSERT_TRUE(waitUntil([&] { return store.scope().path == w.fixture.home + "/Projects"; }));
    EXPECT_FALSE(store.diskWatch().isWatching());
    w.fixture.putNative("Movies/after-switch.mov", 20'000'000);
    walk.gate->release();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    ASSERT_TRUE(store.diskWatch().waitUntilWatching(TestEnvironment::patience()));
    const QByteArray project = w.fixture.putNative("Projects/render.mov", 20'000'000);
    ASSERT_TRUE(w.waitListed(project));
    EXPECT_EQ(store.candidates().size(), 1);
    drainPools();
}

// Each batch reads the running programs off the GUI thread, which stays
// free while the read takes its time; the rows it adds are guarded by what
// was read, and a store that goes meanwhile takes nothing from the read.
TEST(BigForgottenWatch, ABatchReadsTheRunningProgramsOffTheGuiThread)
{
    WatchedHome w;
    w.fixture.putNative("Movies/listed.mov", 20'000'000);
    struct Reads {
        std::atomic_int onGui{0};
        std::atomic_int offGui{0};
        std::atomic_bool held{false};
    };
    const auto reads = std::make_shared<Reads>();
    const QString tool = w.fixture.home + "/Downloads/tool.bin";
    BigForgottenStore::Environment env = quietEnvironment(w.fixture.home);
    env.runningBundles = [reads, tool] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++reads->onGui;
        } else {
            ++reads->offGui;
            for (int waited = 0; reads->held && waited < TestEnvironment::patienceMs(); waited += 5)
                QThread::msleep(5);
        }
        return QStringList{tool};
    };
    w.start(env);
    BigForgottenStore& store = *w.store;
    reads->onGui = 0;
    reads->held = true;

    const quint64 ticks = store.watchTick();
    const QByteArray running = w.fixture.putNative("Downloads/tool.bin", 11'000'000);
    ASSERT_TRUE(waitUntil([&] { return reads->offGui > 0; }));
    const QByteArray other = w.fixture.putNative("Downloads/other.iso", 11'000'000);
    // Held in its read, the batch has changed nothing yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.watchTick(), ticks);
    EXPECT_EQ(store.candidates().size(), 1);
    reads->held = false;
    ASSERT_TRUE(w.waitListed(running) && w.waitListed(other));
    EXPECT_EQ(store.candidates().size(), 3);
    EXPECT_EQ(rowWithId(store, idOf(running))->verdict.reason(),
              std::optional<ProtectedReason>(ProtectedReason::path(SpaceMapRule::runningAppPackage)));
    EXPECT_TRUE(rowWithId(store, idOf(other))->verdict.isSelectable());
    EXPECT_EQ(reads->onGui, 0);

    reads->held = true;
    const int before = reads->offGui;
    w.fixture.putNative("Downloads/late.iso", 11'000'000);
    ASSERT_TRUE(waitUntil([&] { return reads->offGui > before; }));
    w.store.reset();
    reads->held = false;
    drainPools();
    QCoreApplication::processEvents();
}

// A row that a live update dropped while its review was open still moves,
// is recorded and can be put back; its return adds no second row.
// The review shows only listed, ticked rows: an item whose row the watch
// dropped leaves it (and the review closes with its last item).
TEST(BigForgottenWatch, AnItemWhoseRowLeftTheListLeavesTheReview)
{
    WatchedHome w;
    const QByteArray gone = w.fixture.putNative("Movies/gone.mov", 20'000'000);
    const QByteArray stays = w.fixture.putNative("Movies/stays.mov", 20'000'000);
    w.start();
    BigForgottenStore& store = *w.store;
    store.toggle(idOf(gone));
    store.toggle(idOf(stays));
    ASSERT_TRUE(openReviewRead(store));
    ASSERT_EQ(store.review()->items.size(), 2);
    const ReviewItem stayed = store.review()->items.at(1);
    ASSERT_EQ(stayed.item.id, idOf(stays));

    ASSERT_EQ(::unlink(gone.constData()), 0);
    ASSERT_TRUE(w.waitGone(gone));
    ASSERT_TRUE(store.review().has_value());
    EXPECT_EQ(store.review()->items, QList<ReviewItem>{stayed});
    EXPECT_EQ(store.confirmedPlan()->items, QList<ReviewItem>{stayed});

    const ItemID last = idOf(stays);
    ASSERT_EQ(::unlink(stays.constData()), 0);
    ASSERT_TRUE(w.waitGone(stays));
    EXPECT_FALSE(store.review().has_value());
    EXPECT_FALSE(store.selection().contains(last));
    drainPools();
}

// A row the watch drops while its move runs: what moved is still undoable
// and recorded, under the row the user reviewed.
TEST(BigForgottenWatch, APathMovedAfterItsRowLeftStaysUndoableAndRecorded)
{
    WatchedHome w;
    const QByteArray first = w.fixture.putNative("Movies/pair.mov", 20'000'000);
    QDir().mkpath(w.fixture.home + "/Documents");
    const QByteArray second = QFile::encodeName(w.fixture.home) + "/Documents/pair-link.mov";
    ASSERT_EQ(::link(first.constData(), second.constData()), 0);
    auto moving = std::make_shared<QSemaphore>(0);
    auto gate = std::make_shared<QSemaphore>(0);
    BigForgottenStore::Environment env = quietEnvironment(w.fixture.home);
    env.trasher = [moving, gate, move = env.trasher](const QByteArray& path, const SpaceMapIdentity& reviewed) {
        moving->release();
        gate->acquire();
        return move(path, reviewed);
    };
    w.start(env);
    BigForgottenStore& store = *w.store;
    const Candidate pair = *rowWithId(store, idOf(first));
    store.toggle(pair.id);
    ASSERT_TRUE(openReviewRead(store));
    ASSERT_EQ(store.review()->items.first().paths.size(), 2);

    store.requestTrash();
    w.prompts.answer(ConfirmPrompt::Choice::proceed);
    ASSERT_TRUE(moving->tryAcquire(1, TestEnvironment::patienceMs()));
    ASSERT_EQ(::unlink(second.constData()), 0);
    ASSERT_TRUE(waitUntil([&] { return !rowWithId(store, pair.id); }));
    EXPECT_TRUE(store.selection().isEmpty());
    gate->release(2);
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    EXPECT_EQ(store.notice(), std::optional<QString>("Moved 1 item to the Trash. Space is freed when you empty the "
                                                     "Trash. 1 couldn't be moved."));
    ASSERT_EQ(store.moved().size(), 1);
    EXPECT_EQ(store.moved().first().originalNative, first);
    EXPECT_EQ(store.undoRows(), QList<Candidate>{pair});
    ASSERT_TRUE(waitUntil([&] {
        const auto entries = SystemJunkHistory::read(BigForgottenHistory::fileURL(w.fixture.home));
        return entries && entries->size() == 1 && entries->first().deletions.size() == 1;
    }));

    store.undo();
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    EXPECT_EQ(store.notice(), std::optional<QString>("Put pair.mov back."));
    // The watch sees the file come back too; once its batch is in, one row holds the item.
    const QByteArray marker = w.fixture.putNative("Downloads/marker.iso", 11'000'000);
    ASSERT_TRUE(w.waitListed(marker));
    EXPECT_EQ(std::count_if(store.candidates().cbegin(), store.candidates().cend(),
                            [&](const Candidate& row) { return row.id == pair.id; }),
              1);
    drainPools();
}

} // namespace

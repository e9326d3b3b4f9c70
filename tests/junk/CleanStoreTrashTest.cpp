/*
 * Runs the store's emptying of the Trash against real files, so that its counts, notices and
 * history rows can be compared with what is on disk. Apart from the credit test, which passes
 * literal values to CleanStore::emptyEntry, the tests build a FixtureHome first, install an Alert
 * into a quiet system, create the store from it and await a scan before beginEmpty. The alert's
 * answer decides whether deleting goes ahead, and a deleter swapped in through makeDeleter can
 * refuse entries or hold the work midway. Results that may arrive after a future has finished are
 * waited for with awaitUntil.
 */
#include "CleanStoreSupport.h"

#include "design/formats/ByteFormat.h"
#include "system/trash/TrashEmptyCopy.h"

#include <QSemaphore>
#include <QSignalSpy>
#include "support/TestEnvironment.h"

namespace {

using namespace CleanStoreSupport;

// The runtime switchboard is shared by the whole process, so it is reset on both sides of a test.
// FixtureHome resets it too, but the credit test has no home and relies on this class alone.
class CleanStoreTrash : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

// Answers the Empty Trash alert and remembers what it was asked.
struct Alert {
    TrashEmptyChoice answer = TrashEmptyChoice::empty;
    // Counts calls, not answers, so a test can prove that a refused emptying never reached the
    // alert.
    int asked = 0;
    std::int64_t count = 0;
    std::int64_t bytes = 0;

    // The handler captures this, so the Alert must outlive the store that may call it. The tests
    // declare it before the store, which makes it the later of the two to be destroyed.
    void install(CleanStore::System& system)
    {
        system.askEmptyTrash = [this](std::int64_t c, std::int64_t b, bool,
                                      std::function<void(TrashEmptyChoice)> done) {
            ++asked;
            count = c;
            bytes = b;
            // Answers within the call itself, so no dialog and no extra turn of the event loop
            // stands between question and answer.
            done(answer);
        };
    }
};

// A deleter that leaves the named entries, as locked, and deletes the rest.
class LockingDeleter : public TrashDeleting {
public:
    LockingDeleter(QString root, QStringList locked) : m_real(std::move(root)), m_locked(std::move(locked))
    {
        // The wrapper forwards only deleteItem, so the inner deleter has to be armed here, before
        // the first path reaches it.
        m_real.arm();
    }
    Expected<TrashRemoved, TrashLeave> deleteItem(const QString& path) override
    {
        // Compares the last path component only: ".Trash/locked1" matches "locked1" in whatever
        // folder it lies. Returning before m_real is called keeps the entry on disk.
        if (m_locked.contains(QFileInfo(path).fileName()))
            return unexpected(TrashLeave{TrashLeaveReason::locked, 0});
        return m_real.deleteItem(path);
    }

private:
    ProductionTrashDeleter m_real;
    QStringList m_locked;
};

// The row, the alert, the result and the history all count what emptying
// frees: the room each file takes, as du counts it, so a sparse archive moved
// to the Trash promises its few blocks, not its length; a link in a trashed
// folder counts nothing of what it names.
TEST_F(CleanStoreTrash, EmptyingDeletesAsksOnceAndTellsTheVolume)
{
    FixtureHome f;
    const QString a = f.file(s(".Trash/a.txt"), 1000);
    const QString b = f.file(s(".Trash/b.txt"), 2000);
    const QString inner = f.file(s(".Trash/c/inner.txt"), 3000);
    const QString archive = f.home + s("/.Trash/site-export.zip");
    {
        // The inner block closes the file at its end, so buffered bytes are written out before
        // allocatedOf measures it below.
        QFile sparse(archive);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(1) << 30));
        // Writing 4096 bytes at offset 1,048,576 of a file 1,073,741,824 bytes long leaves holes
        // on both sides, so length and allocated room differ widely.
        ASSERT_TRUE(sparse.seek(1 << 20));
        ASSERT_EQ(sparse.write(QByteArray(4096, 'x')), 4096);
    }
    // The link's target is 1 MiB outside the Trash. If emptying followed the link, the byte total
    // would be too high and kept.bin would be gone.
    ASSERT_TRUE(QFile::link(f.file(s("Documents/kept.bin"), 1 << 20), f.home + s("/.Trash/c/kept-link")));
    const std::int64_t counted = TestEnvironment::allocatedOf(a) + TestEnvironment::allocatedOf(b)
        + TestEnvironment::allocatedOf(inner) + TestEnvironment::allocatedOf(archive);
    // If the holes were filled, the archive would take about its full length and the test could no
    // longer tell room from length, so it stops here.
    ASSERT_LT(TestEnvironment::allocatedOf(archive), (qint64(1) << 30) / 2) << "this file system fills holes";
    Alert alert;
    CleanStore::System sys = quietSystem();
    alert.install(sys);
    CleanStore store(sys);
    store.readVolume = [] { return 123'456.0; };
    // Connected before the scan, so the single signal expected at the end also shows that the scan
    // sent none.
    QSignalSpy remeasured(&store, &CleanStore::remeasureVolume);
    ASSERT_TRUE(await(store.scan()));
    // Four top-level entries: a.txt, b.txt, the folder c and the archive. What lies inside c adds
    // bytes but not to the count.
    ASSERT_TRUE(awaitUntil([&] { return store.trashCount() == 4; }));
    EXPECT_EQ(store.trashBytes(), double(counted));
    // Still -1 after a scan; the value from readVolume appears only once the Trash has been
    // emptied.
    EXPECT_EQ(store.measuredAvailable(), -1);

    ASSERT_TRUE(await(store.beginEmpty()));
    ASSERT_TRUE(awaitUntil([&] { return store.trashCount() == 0; }));
    EXPECT_EQ(alert.asked, 1);
    EXPECT_EQ(alert.count, 4);
    EXPECT_EQ(alert.bytes, counted);
    EXPECT_TRUE(f.trashEntries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(f.home + s("/Documents/kept.bin")));
    EXPECT_EQ(store.emptyNoticeTitle(), std::optional<QString>(s("Emptied the Trash. ")
                                                              + ByteFormat::string(double(counted))
                                                              + s(" freed.")));
    EXPECT_EQ(store.emptyNoticeDetail(), std::optional<QString>(TrashEmptyCopy::doneDetail(4)));
    EXPECT_TRUE(store.emptyLeft().isEmpty());
    EXPECT_EQ(remeasured.count(), 1);
    EXPECT_EQ(store.measuredAvailable(), 123'456.0);
    EXPECT_FALSE(store.emptyingTrash());

    const QList<SystemJunkHistoryEntry> history = f.history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].kind, s("empty-trash"));
    EXPECT_EQ(history[0].removed, 4);
    EXPECT_EQ(history[0].bytes, double(counted));
    // Equal to bytes here because no earlier clean has claimed any of these files; a clean
    // beforehand makes the two differ.
    EXPECT_EQ(history[0].bytesListed, double(counted));
    EXPECT_EQ(history[0].deletions.size(), 4);
}

TEST_F(CleanStoreTrash, EntriesLeftBehindAreListedWithTheirReasons)
{
    FixtureHome f;
    for (const char* name : {"a", "b", "c", "locked1", "locked2"})
        f.file(s(".Trash/") + s(name), 100);
    Alert alert;
    CleanStore::System sys = quietSystem();
    alert.install(sys);
    CleanStore store(sys);
    // The store asks this factory for its deleter, so the refusals take the same route through the
    // store as real ones would.
    store.makeDeleter = [](const QString& root) -> std::unique_ptr<TrashDeleting> {
        return std::make_unique<LockingDeleter>(root, QStringList{s("locked1"), s("locked2")});
    };
    ASSERT_TRUE(await(store.scan()));
    ASSERT_TRUE(await(store.beginEmpty()));
    ASSERT_TRUE(awaitUntil([&] { return store.trashCount() == 2; }));

    // Five entries less the two refused gives 3 deleted of 5, with 2 left.
    EXPECT_EQ(store.emptyNoticeTitle(), std::optional<QString>(TrashEmptyCopy::partialTitle(3, 5, 2)));
    EXPECT_EQ(store.emptyNoticeDetail(), std::optional<QString>(s("locked1 \u2014 locked\nlocked2 \u2014 locked")));
    EXPECT_EQ(store.emptyLeftLines(), (QStringList{s("locked1 \u2014 locked"), s("locked2 \u2014 locked")}));
    const SystemJunkHistoryEntry entry = f.history().at(0);
    EXPECT_EQ(entry.failed, 2);
    EXPECT_EQ(entry.left, 2);
    EXPECT_EQ(entry.deletions.last().mode, s("LEFT"));
    EXPECT_EQ(entry.deletions.last().status, s("locked"));

    // "Show in Trash" reveals what was left.
    QStringList revealed;
    CleanStore::System revealing = quietSystem();
    revealing.reveal = [&](const QStringList& paths) { revealed = paths; };
    store.showEmptyLeftovers();
    CleanStore fresh(revealing);
    // This store has emptied nothing and so has no leftovers to name; it falls back to revealing
    // the Trash folder itself.
    fresh.showEmptyLeftovers();
    EXPECT_EQ(revealed, QStringList{fresh.trashRoot()});
}

// A clean reports the bytes it moves to the Trash as reclaimed. Emptying later must not claim them
// again, so bytes covers only what no clean has counted, while bytesListed covers everything
// deleted.
TEST_F(CleanStoreTrash, BytesACleanAlreadyCountedAreNotCountedAgain)
{
    FixtureHome f;
    const QString a = f.cache(s("com.example.a"), 40'000);
    const QString b = f.cache(s("com.example.b"), 40'000);
    Alert alert;
    CleanStore::System sys = quietSystem();
    alert.install(sys);
    CleanStore store(sys);
    ASSERT_TRUE(await(store.scan()));
    ASSERT_TRUE(await(store.clean(false)));
    ASSERT_TRUE(store.cleanCompleted());
    ASSERT_EQ(store.landedTrashPaths().size(), 2);
    // Written after the clean, so it is the one entry in the Trash without earlier credit.
    const std::int64_t c = TestEnvironment::allocatedOf(f.file(s(".Trash/c.txt"), 5000));

    ASSERT_TRUE(await(store.beginEmpty()));
    // The history holds the clean's entry first and the emptying's second; waiting for both makes
    // at(1) below valid.
    ASSERT_TRUE(awaitUntil([&] { return f.history().size() == 2; }));
    // Emptying removes the files the clean's result refers to, so the landed paths and the
    // finished result are dropped with them.
    EXPECT_TRUE(store.landedTrashPaths().isEmpty());
    EXPECT_FALSE(store.cleanCompleted());
    EXPECT_FALSE(store.hasLastResult());
    EXPECT_EQ(store.reclaimedBytes(), 0);
    const SystemJunkHistoryEntry emptying = f.history().at(1);
    EXPECT_EQ(emptying.bytes, double(c)); // only c
    EXPECT_GT(emptying.bytesListed, double(c));
}

TEST_F(CleanStoreTrash, CreditComesOnlyFromCleansSinceTheLastEmptying)
{
    // Only compared as text with the paths in the history; no such file has to exist.
    const QString landed = s("/tmp/larkspan-unit-fixtures/none/.Trash/cache");
    SystemJunkHistoryEntry clean;
    clean.landed = {landed};
    SystemJunkHistoryEntry emptied;
    emptied.kind = s("empty-trash");
    TrashEmptyResult result;
    result.deleted = 1;
    result.bytesFreed = 700;
    result.freed = {{landed, 700}};

    // The clean was settled by the emptying after it: a new entry of the same
    // name counts in full.
    EXPECT_EQ(CleanStore::emptyEntry(result, {clean, emptied}, s("t")).bytes, 700);
    // History runs from oldest to newest. Here the clean comes after the emptying and still holds
    // its credit, so 700 freed less 700 already counted leaves 0.
    EXPECT_EQ(CleanStore::emptyEntry(result, {emptied, clean}, s("t")).bytes, 0);
    // The landed list stays empty here: a LANDED row among the deletions must earn the same credit
    // by itself.
    SystemJunkHistoryEntry landedRow;
    landedRow.deletions = {{landed, 700, s("LANDED"), s("OK")}};
    EXPECT_EQ(CleanStore::emptyEntry(result, {landedRow}, s("t")).bytes, 0);

    // Rows are capped like a clean's; the counters count everything.
    TrashEmptyResult big;
    for (int i = 0; i < 600; ++i)
        big.freed.append({s("/x/%1").arg(i), 1});
    big.deleted = 600;
    big.bytesFreed = 600;
    big.left = {{s("stuck"), TrashLeaveReason::inUse, s("/x/stuck"), 9}};
    const SystemJunkHistoryEntry entry = CleanStore::emptyEntry(big, {}, s("t"));
    // 600 freed entries and one left behind would make 601 rows; the list stops at 500 while
    // removed, failed and bytes keep the full figures.
    EXPECT_EQ(entry.deletions.size(), 500);
    EXPECT_EQ(entry.removed, 600);
    EXPECT_EQ(entry.failed, 1);
    EXPECT_EQ(entry.bytes, 600);
}

// One store goes through three ways of not emptying. The alert's counter is never reset, so it
// must stay at 1 after the cancelled first round.
TEST_F(CleanStoreTrash, NoAccessRefusalAndCancelLeaveTheTrashAlone)
{
    FixtureHome f;
    f.file(s(".Trash/a.txt"), 1000);
    Alert alert;
    alert.answer = TrashEmptyChoice::cancel;
    CleanStore::System sys = quietSystem();
    alert.install(sys);
    CleanStore store(sys);
    ASSERT_TRUE(await(store.scan()));

    // Cancel: only the reload before asking.
    ASSERT_TRUE(await(store.beginEmpty()));
    EXPECT_EQ(alert.asked, 1);
    EXPECT_EQ(f.trashEntries().size(), 1);
    EXPECT_FALSE(store.hasEmptyNotice());
    EXPECT_TRUE(f.history().isEmpty());

    // Without access: the notice, zero counts, no alert.
    store.readsFullDiskAccess = [] { return false; };
    ASSERT_TRUE(await(store.beginEmpty()));
    EXPECT_EQ(store.trashPermission(), std::optional<QString>(s("Larkspan needs permission to empty the Trash.")));
    // Zero although a.txt is still in the folder: without access the store publishes no count from
    // an earlier load.
    EXPECT_EQ(store.trashCount(), 0);
    EXPECT_EQ(alert.asked, 1);

    // A Trash that is a link is refused as a whole: no alert, what blocks is
    // published.
    store.readsFullDiskAccess = [] { return true; };
    // The real folder has to go first, since a link cannot be created under a name that is taken.
    TestEnvironment::removeTree(QFile::encodeName(f.home + s("/.Trash")));
    QDir().mkpath(f.base + s("/elsewhere"));
    JunkTestSupport::writeBytes(f.base + s("/elsewhere/x"), "x");
    ASSERT_TRUE(QFile::link(f.base + s("/elsewhere"), f.home + s("/.Trash")));
    ASSERT_TRUE(await(store.beginEmpty()));
    EXPECT_EQ(alert.asked, 1);
    EXPECT_TRUE(store.trashBlocked());
    // The file behind the link is still there, so nothing was deleted through it.
    EXPECT_TRUE(QFileInfo::exists(f.base + s("/elsewhere/x")));
}

TEST_F(CleanStoreTrash, WhileEmptyingNothingElseStarts)
{
    FixtureHome f;
    f.cache(s("com.example.a"));
    // A single entry means a single deleteItem call, so one release further down is enough to let
    // the emptying finish.
    f.file(s(".Trash/a.txt"), 1000);
    QSemaphore entered;
    QSemaphore release;
    class Slow : public TrashDeleting {
    public:
        Slow(QString root, QSemaphore& in, QSemaphore& out) : m_real(std::move(root)), m_in(in), m_out(out)
        {
            m_real.arm();
        }
        Expected<TrashRemoved, TrashLeave> deleteItem(const QString& path) override
        {
            // Signals that a deletion has begun, then blocks until the test lets it go on. This
            // works only because deleting runs off the test's thread; on that thread the wait
            // would never end.
            m_in.release();
            m_out.acquire();
            return m_real.deleteItem(path);
        }
        ProductionTrashDeleter m_real;
        QSemaphore& m_in;
        QSemaphore& m_out;
    };
    Alert alert;
    CleanStore::System sys = quietSystem();
    alert.install(sys);
    CleanStore store(sys);
    store.makeDeleter = [&](const QString& root) -> std::unique_ptr<TrashDeleting> {
        return std::make_unique<Slow>(root, entered, release);
    };
    ASSERT_TRUE(await(store.scan()));
    QFuture<void> emptying = store.beginEmpty();
    // tryAcquire does not block, so the event loop keeps turning while the worker gets to its
    // first deletion.
    ASSERT_TRUE(awaitUntil([&] { return entered.tryAcquire(); }));
    EXPECT_TRUE(store.emptyingTrash());
    const SystemJunkPlan plan = store.plan();
    // Each refused call hands back a future that is already finished instead of queueing behind
    // the emptying; the unchanged phase, plan and alert count show that nothing ran.
    EXPECT_TRUE(store.scan().isFinished());
    EXPECT_TRUE(store.clean(false).isFinished());
    EXPECT_TRUE(store.beginEmpty().isFinished());
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_EQ(store.plan(), plan);
    EXPECT_EQ(alert.asked, 1);
    release.release();
    ASSERT_TRUE(await(emptying));
    EXPECT_FALSE(store.emptyingTrash());
    // The clean asked for during the emptying was dropped, not postponed: its cache folder is
    // still in place.
    EXPECT_TRUE(QFileInfo::exists(f.home + s("/Library/Caches/com.example.a")));
}

} // namespace

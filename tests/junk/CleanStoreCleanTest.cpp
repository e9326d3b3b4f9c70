/*
 * Runs CleanStore's clean against real files in throwaway home folders and checks what it leaves
 * on disk, in the store and in the history. A typical test fills a FixtureHome, adjusts the hooks
 * of quietSystem(), builds the store from them, awaits scan() and then calls clean(). The scan
 * must come first, because the clean works from the plan it published and does nothing before one
 * exists. Ticks, protection and the disk are changed between those two calls, which is where the
 * interesting cases lie. DisposeTable skips the store and calls the per-item step directly.
 */
#include "support/TestEnvironment.h"
#include "CleanStoreSupport.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>

namespace {

using namespace CleanStoreSupport;

// The runtime is process-wide state, so it is reset on both sides of a test: before, against
// leftovers of another suite, and after, so that this one leaves none.
class CleanStoreClean : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

// Flattens the rows of one history entry, in their order, to "name:MODE/STATUS", so a whole
// outcome compares as one string. A cache folder that was left because its application runs reads
// "com.example.running:LEFT/RUNNING".
QStringList modes(const SystemJunkHistoryEntry& entry)
{
    QStringList out;
    for (const auto& row : entry.deletions)
        out << QFileInfo(row.path).fileName() + QLatin1Char(':') + row.mode + QLatin1Char('/') + row.status;
    return out;
}

// The main road on real files: scan, untick one, protect one, clean into
// the fixture's Trash, the history entry and the completion state.
TEST_F(CleanStoreClean, MovesTheTickedItemsAndRecordsTheClean)
{
    FixtureHome f;
    const QString browser = f.cache(s("com.example.browser"), 300'000);
    const QString editor = f.cache(s("com.example.editor"), 90'000);
    const QString keep = f.cache(s("com.example.keep"), 50'000);
    const QString guard = f.cache(s("com.example.guarded"), 20'000);
    // The junk item here is the folder ExampleApp, not the log inside it, which is why the check
    // after the clean looks at the parent path.
    const QString logs = f.file(s("Library/Logs/ExampleApp/app.log"), 12'000);
    const QString draft = f.file(s(".Trash/old-draft.txt"), 2'500);
    int didClean = 0;
    CleanStore store(quietSystem());
    store.onDidClean = [&] { ++didClean; };
    ASSERT_TRUE(await(store.scan()));

    store.toggleItem(keep);
    store.protect(guard);
    // Read after the untick and the protection, so it covers just the browser, the editor and the
    // log folder. It must also be read before the clean, whose closing scan replaces the plan
    // these bytes come from.
    const double expected = store.selectedBytes();
    QList<double> fractions;
    // Records the progress only while the phase is working; the ready phase at the end adds no
    // entry.
    QObject::connect(&store, &CleanStore::phaseChanged, [&] {
        if (store.phase().kind() == LoadPhase::Kind::working)
            fractions << store.phase().fraction();
    });

    ASSERT_TRUE(await(store.clean(false)));
    EXPECT_FALSE(exists(browser));
    EXPECT_FALSE(exists(editor));
    EXPECT_FALSE(exists(QFileInfo(logs).path()));
    EXPECT_TRUE(exists(keep));
    EXPECT_TRUE(exists(guard));
    EXPECT_TRUE(exists(draft)); // the Trash category never joins a clean
    // Three moved items plus the old draft that was in the Trash from the start.
    EXPECT_EQ(f.trashEntries().size(), 4);

    // The size is asserted first because front() and back() on an empty list are undefined.
    ASSERT_EQ(fractions.size(), 4);
    EXPECT_DOUBLE_EQ(fractions.front(), 0.15);
    EXPECT_DOUBLE_EQ(fractions.back(), 0.5);
    EXPECT_EQ(didClean, 1);
    EXPECT_EQ(store.lastResult(), std::optional<QString>(s("Moved 3 items to the Trash.")));
    EXPECT_TRUE(store.cleanCompleted());
    EXPECT_DOUBLE_EQ(store.reclaimedBytes(), expected);
    ASSERT_EQ(store.landedTrashPaths().size(), 3);
    for (const QString& landed : store.landedTrashPaths())
        EXPECT_TRUE(landed.startsWith(f.home + s("/.Trash/"))) << landed.toStdString();
    EXPECT_TRUE(store.offersShowInTrash());
    // The closing scan no longer finds what went.
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_EQ(itemAt(store, browser), nullptr);
    // Finding the unticked item shows that the closing scan really filled the plan, so the missing
    // browser entry means it was removed and not that the plan is empty.
    EXPECT_NE(itemAt(store, keep), nullptr);

    const QList<SystemJunkHistoryEntry> history = f.history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].trashed, 3);
    EXPECT_EQ(history[0].failed, 0);
    EXPECT_EQ(history[0].kind, QString());
    EXPECT_DOUBLE_EQ(history[0].bytes, expected);
    EXPECT_EQ(history[0].landed.size(), 3);
    EXPECT_EQ(history[0].deletions.size(), 3);
}

// Changes the world after the plan is made: three items no longer match what the scan saw, and a
// fourth, left alone, shows that the rest of the clean still goes ahead.
TEST_F(CleanStoreClean, EachItemIsCheckedAgainJustBeforeItsMove)
{
    FixtureHome f;
    const QString vanished = f.cache(s("com.example.vanished"));
    const QString running = f.cache(s("com.example.running"));
    const QString linked = f.cache(s("com.example.linked"));
    const QString moved = f.cache(s("com.example.moved"));
    const QString precious = f.file(s("Documents/precious.txt"), 100);
    // Atomic because the hook may read it on another thread than the one that sets it.
    std::atomic_bool appStarted = false;
    CleanStore::System sys = quietSystem();
    // The flag is looked up on each call, so the same store sees no running application during the
    // scan and one during the clean.
    sys.runningApps = [&] {
        RunningAppSnapshot snapshot;
        if (appStarted)
            snapshot.bundleIDs << s("com.example.running");
        return snapshot;
    };
    CleanStore store(sys);
    ASSERT_TRUE(await(store.scan()));
    // Without this item in the plan the swap below would prove nothing.
    ASSERT_NE(itemAt(store, linked), nullptr);

    // Between the scan and the clean: one item goes, one application starts,
    // one folder is swapped for a link into the user's documents.
    TestEnvironment::removeTree(QFile::encodeName(vanished));
    appStarted = true;
    // The folder has to go first, since QFile::link fails when the link's name is already taken.
    TestEnvironment::removeTree(QFile::encodeName(linked));
    ASSERT_TRUE(QFile::link(f.home + s("/Documents"), linked));

    ASSERT_TRUE(await(store.clean(false)));
    const QList<SystemJunkHistoryEntry> history = f.history();
    ASSERT_EQ(history.size(), 1);
    const QStringList rows = modes(history[0]);
    EXPECT_TRUE(rows.contains(s("com.example.vanished:VANISHED/VANISHED"))) << rows.join(' ').toStdString();
    EXPECT_TRUE(rows.contains(s("com.example.running:LEFT/RUNNING")));
    EXPECT_TRUE(rows.contains(s("com.example.moved:TRASHED/OK")));
    EXPECT_TRUE(exists(running));
    EXPECT_FALSE(exists(moved));
    // Whatever became of the link, what it pointed at is untouched.
    EXPECT_TRUE(QFileInfo::exists(precious));
    EXPECT_TRUE(store.lastResult()->contains(s("already gone")));
}

// Each case gives dispose() a path and the home its plan was made for, then checks the mode and
// status of the row and whether a landing place is reported. No scan is involved, so paths that a
// plan might never offer can be tried too.
TEST_F(CleanStoreClean, DisposeTable)
{
    FixtureHome f;
    // A second home beside the fixture's. Its case passes it as planHome as well, so the path is
    // not refused as PROTECTED; the row says TRASHED with FAILED, and the folder must still be
    // there at the end.
    const QString other = f.base + s("/other-home");
    QDir().mkpath(other + s("/Library/Caches/com.example.elsewhere"));
    const QString dangling = f.home + s("/Library/Caches/dangling");
    // QFileInfo::exists() follows links and answers false for this one, so a plain existence test
    // would wrongly file it under VANISHED.
    ASSERT_TRUE(QFile::link(f.home + s("/Library/Caches/missing-target"), dangling));
    const QString throughLink = f.home + s("/Library/Caches/viaLink/com.example.x");
    // The last part of this path is a real folder; only its parent viaLink is a link. Checking the
    // item alone would miss that the move reaches outside the home.
    QDir().mkpath(f.base + s("/real/com.example.x"));
    ASSERT_TRUE(QFile::link(f.base + s("/real"), f.home + s("/Library/Caches/viaLink")));
    const QString plain = f.cache(s("com.example.plain"), 8000);
    const QString inTrash = f.file(s(".Trash/old.bin"), 5000);
    const QString recreated = f.cache(s("com.example.recreated"));
    const QString stubborn = f.cache(s("com.example.stubborn"));

    CleanStore::System sys = quietSystem();
    // Copied before the hook is replaced, so the wrapper can hand ordinary paths on to the
    // original move instead of calling itself.
    const auto realMove = sys.moveToTrash;
    sys.moveToTrash = [&](const QString& path) -> Expected<QString, TrashMoveError> {
        if (path == stubborn)
            return QString(f.home + s("/.Trash/stubborn")); // claims success, moved nothing
        // After both special cases something exists at the source path: the stubborn folder never
        // left, the recreated one left and came back empty. Existence at the source alone
        // therefore cannot decide between FAILED and OK.
        auto landed = realMove(path);
        if (path == recreated)
            QDir().mkpath(recreated); // the application makes a new, empty one at once
        return landed;
    };
    struct Case {
        QString path;
        QString planHome;
        QString mode;
        QString status;
        bool landed;
    };
    const QList<Case> cases = {
        {f.home, f.home, s("PROTECTED"), s("FAILED"), false},
        {f.home + s("/Library/Caches/gone"), f.home, s("VANISHED"), s("VANISHED"), false},
        {other + s("/Library/Caches/com.example.elsewhere"), other, s("TRASHED"), s("FAILED"), false},
        {throughLink, f.home, s("PROTECTED"), s("FAILED"), false},
        {f.home + s("/Documents"), f.home, s("PROTECTED"), s("FAILED"), false},
        // A dangling link is still something (not "already gone"); the guard
        // refuses links in any case.
        {dangling, f.home, s("PROTECTED"), s("FAILED"), false},
        // Entries of the Trash never leave it by a clean.
        {inTrash, f.home, s("PROTECTED"), s("FAILED"), false},
        {stubborn, f.home, s("TRASHED"), s("FAILED"), false},
        {recreated, f.home, s("TRASHED"), s("OK"), true},
        {plain, f.home, s("TRASHED"), s("OK"), true},
    };
    for (const Case& c : cases) {
        const CleanStore::Disposal d = CleanStore::dispose(c.path, 12'000, c.planHome, sys);
        EXPECT_EQ(QString(d.row.mode + '/' + d.row.status), QString(c.mode + '/' + c.status)) << c.path.toStdString();
        EXPECT_EQ(!d.landedPath.isEmpty(), c.landed) << c.path.toStdString();
        // A failed or vanished item freed nothing, so its row must show 0 and not the 12,000 bytes
        // of the preview passed in.
        if (c.status != s("OK")) {
            EXPECT_EQ(d.row.bytes, 0);
        }
    }
    EXPECT_TRUE(QDir(f.base + s("/real/com.example.x")).exists());
    EXPECT_TRUE(QDir(other + s("/Library/Caches/com.example.elsewhere")).exists());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    // Bytes: measured when there is a size, else the preview.
    const QString empty = f.home + s("/Library/Caches/empty-file");
    f.file(s("Library/Caches/empty-file"), 0);
    EXPECT_EQ(CleanStore::dispose(empty, 12'000, f.home, sys).row.bytes, 12'000);
}

// Blocks the n-th move until released, so a test can act in the middle.
struct GatedMove {
    // Must be set before the first move, as calling an empty std::function throws.
    std::function<Expected<QString, TrashMoveError>(const QString&)> real;
    // Counts from 1, because the counter is raised before the comparison; the initial 0 matches no
    // call and leaves the gate open.
    int gateAt = 0;
    std::atomic_int calls = 0;
    QSemaphore entered;
    QSemaphore release;

    // The returned function holds a pointer to this object, so the gate has to outlive the store
    // that uses it. Declaring it before the store ensures that.
    std::function<Expected<QString, TrashMoveError>(const QString&)> function()
    {
        return [this](const QString& path) {
            if (++calls == gateAt) {
                // Tells the test that the move has arrived, then waits for its permission. The
                // gated move is still carried out afterwards, so it counts as done.
                entered.release();
                release.acquire();
            }
            return real(path);
        };
    }
};

TEST_F(CleanStoreClean, CancelStopsBetweenItemsAndASecondCleanOrScanIsRefused)
{
    FixtureHome f;
    for (int i = 0; i < 10; ++i)
        f.cache(s("com.example.c%1").arg(i), 4000 + i * 1000);
    GatedMove gate;
    CleanStore::System sys = quietSystem();
    gate.real = sys.moveToTrash;
    gate.gateAt = 3;
    sys.moveToTrash = gate.function();
    int didClean = 0;
    CleanStore store(sys);
    store.onDidClean = [&] { ++didClean; };
    ASSERT_TRUE(await(store.scan()));
    ASSERT_EQ(store.plan().cleanRequest().paths.size(), 10);

    QFuture<void> running = store.clean(false);
    // Polls with tryAcquire because a plain acquire would block the test thread for good if the
    // third move never came.
    ASSERT_TRUE(awaitUntil([&] { return gate.entered.tryAcquire(); }));
    const LoadPhase working = store.phase();
    EXPECT_EQ(working.kind(), LoadPhase::Kind::working);
    EXPECT_EQ(working.message(), s("Moving 10 items to the Trash\u2026"));
    // While it runs: no second clean, no scan (the rescan command included).
    EXPECT_TRUE(store.clean(false).isFinished());
    EXPECT_TRUE(store.scan().isFinished());
    EXPECT_EQ(store.phase(), working);
    // Set while the third move is held at the gate. Releasing first would let the fourth start
    // before the request is seen.
    store.setCancelRequested(true);
    gate.release.release();
    ASSERT_TRUE(await(running));

    // The held move finishes and no further one starts: 3 of 10 are in the Trash, and the closing
    // scan finds the other 7.
    EXPECT_EQ(gate.calls, 3);
    EXPECT_EQ(f.trashEntries().size(), 3);
    const QList<SystemJunkHistoryEntry> history = f.history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].deletions.size(), 3);
    EXPECT_EQ(didClean, 1);
    EXPECT_FALSE(store.cleanCompleted());
    EXPECT_EQ(store.reclaimedBytes(), 0);
    EXPECT_TRUE(store.lastResult()->endsWith(s("Cleanup was cancelled.")));
    EXPECT_TRUE(store.cancelRequested());
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_EQ(store.plan().cleanRequest().paths.size(), 7);
}

TEST_F(CleanStoreClean, TheHistoryEntryStartsWhenTheWorkStarts)
{
    FixtureHome f;
    f.cache(s("com.example.a"));
    QDateTime clock = QDateTime::fromString(s("2024-05-01T09:30:00Z"), Qt::ISODate);
    CleanStore::System sys = quietSystem();
    // Hands out the current time and then advances it by a minute, so each reading is distinct and
    // shows which call it came from.
    sys.now = [&] {
        const QDateTime now = clock;
        clock = clock.addSecs(60);
        return now;
    };
    CleanStore store(sys);
    ASSERT_TRUE(await(store.scan()));
    // Set after the scan, whose readings started at 09:30. The entry must carry the first reading
    // of the clean; the second would be 10:01.
    clock = QDateTime::fromString(s("2024-05-01T10:00:00Z"), Qt::ISODate);
    ASSERT_TRUE(await(store.clean(false)));
    ASSERT_EQ(f.history().size(), 1);
    EXPECT_EQ(f.history()[0].startedAt, s("2024-05-01T10:00:00Z"));
}

TEST_F(CleanStoreClean, DryRunAndEmptyRequestsMoveNothing)
{
    FixtureHome f;
    const QString a = f.cache(s("com.example.a"));
    CleanStore store(quietSystem());
    // Before the first scan nothing happens at all.
    EXPECT_TRUE(store.clean(false).isFinished());
    EXPECT_EQ(store.phase(), LoadPhase::idle());
    ASSERT_TRUE(await(store.scan()));

    store.setDryRun(true);
    ASSERT_TRUE(await(store.clean(false)));
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(f.history().isEmpty());
    EXPECT_EQ(store.lastResult(), std::optional<QString>(s("Dry run complete \u2014 nothing was removed.")));
    EXPECT_FALSE(store.cleanCompleted());

    // Nothing ticked: not even a scan.
    store.toggleItem(a);
    // The only item was just unticked, so the request is empty. The spy is attached after that, to
    // count what this clean emits and nothing earlier.
    QSignalSpy phases(&store, &CleanStore::phaseChanged);
    EXPECT_TRUE(store.clean(false).isFinished());
    EXPECT_EQ(phases.count(), 0);
}

TEST_F(CleanStoreClean, SimulatorRuntimesAreDeletedOnlyWhenConfirmed)
{
    FixtureHome f;
    const QString a = f.cache(s("com.example.a"));
    QStringList deleted;
    bool deletionWorks = true;
    CleanStore::System sys = quietSystem();
    // Offers the same runtime at every scan, whatever was deleted, so it is back in the plan for
    // the second confirmed clean.
    sys.unavailableRuntimes = [] {
        SystemJunkCandidate runtime;
        // Not a file path but a key made from the identifier; the request lists runtimes apart
        // from the paths to move.
        runtime.path = s("simruntime:ABC-1");
        runtime.bytes = 7'000'000'000;
        runtime.source = SystemJunkSource::simulator;
        runtime.simulatorIdentifier = s("ABC-1");
        runtime.name = s("iOS 16.4");
        runtime.sectionName = s("Unavailable Simulator Runtimes");
        return QList<SystemJunkCandidate>{runtime};
    };
    sys.deleteRuntimes = [&](const QStringList& ids) {
        SimulatorRuntimeProbe::DeleteOutcome outcome;
        for (const QString& id : ids) {
            deleted << id;
            if (deletionWorks)
                outcome.removed << id;
            else
                outcome.failed << SimulatorRuntimeProbe::Failure{id, s("no")};
        }
        return outcome;
    };
    CleanStore store(sys);
    ASSERT_TRUE(await(store.scan()));
    const SystemJunkPlan::Item* runtime = itemAt(store, s("simruntime:ABC-1"));
    ASSERT_NE(runtime, nullptr);
    // Brings the runtime to ticked whatever its default is, so the steps below start from a known
    // state.
    if (!runtime->isSelected)
        store.toggleItem(runtime->path);
    ASSERT_EQ(store.plan().cleanRequest().runtimeIdentifiers, QStringList{s("ABC-1")});

    // Only the runtime ticked and not confirmed: nothing at all.
    store.toggleItem(a);
    EXPECT_TRUE(store.clean(false).isFinished());
    EXPECT_TRUE(deleted.isEmpty());

    // Confirmed but failing: the moves count, the clean is not complete.
    store.toggleItem(a);
    deletionWorks = false;
    ASSERT_TRUE(await(store.clean(true)));
    EXPECT_EQ(deleted, QStringList{s("ABC-1")});
    EXPECT_FALSE(exists(a));
    // The cache folder did move, yet one failed runtime is enough to withhold the completed state
    // and its reclaimed figure.
    EXPECT_FALSE(store.cleanCompleted());
    EXPECT_EQ(store.reclaimedBytes(), 0);
    ASSERT_EQ(f.history().size(), 1);
    EXPECT_EQ(modes(f.history()[0]).last(), s("ABC-1:REMOVED/FAILED"));

    deletionWorks = true;
    // Looks the item up again, because the pointer taken earlier belongs to the plan before the
    // rescan.
    if (!itemAt(store, s("simruntime:ABC-1"))->isSelected)
        store.toggleItem(s("simruntime:ABC-1"));
    ASSERT_TRUE(await(store.clean(true)));
    ASSERT_EQ(f.history().size(), 2);
    const SystemJunkHistoryEntry::Row row = f.history()[1].deletions.last();
    EXPECT_EQ(QString(row.mode + '/' + row.status), s("REMOVED/OK"));
    EXPECT_EQ(row.bytes, 7'000'000'000.0);
}

TEST_F(CleanStoreClean, AHistoryEntryKeepsFiveHundredRowsAndCountsThemAll)
{
    FixtureHome f;
    // Each small file lies directly in Caches and becomes an item of its own, 20 more than the
    // rows an entry keeps.
    for (int i = 0; i < 520; ++i)
        f.file(s("Library/Caches/c%1").arg(i), 10);
    CleanStore store(quietSystem());
    ASSERT_TRUE(await(store.scan()));
    ASSERT_EQ(store.plan().cleanRequest().paths.size(), 520);
    QFuture<void> done = store.clean(false);
    // 520 moves, each checked again first: a sanitized build on two busy
    // cores takes well over the usual limit.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done.isFinished(); }, 6 * TestEnvironment::patienceMs()));
    ASSERT_EQ(f.history().size(), 1);
    // Only the detailed rows stop at 500; the count and the landing places still cover all 520
    // moves.
    EXPECT_EQ(f.history()[0].deletions.size(), 500);
    EXPECT_EQ(f.history()[0].trashed, 520);
    EXPECT_EQ(f.history()[0].landed.size(), 520);
}

} // namespace

/*
 * Checks what CleanStore makes of a scan and how later edits change the result, without cleaning
 * anything. The engine preview and the native scan are hooks on CleanStore::System; tests replace
 * them to force a finding, a failure or a hang, await scan() and read the phase, the plan and the
 * category models. The later tests tick and protect items after the scan, and expect the models to
 * report changed rows instead of a reset. A few tests call the store's static helpers directly,
 * with no scan at all.
 */
#include "CleanStoreSupport.h"

#include "../engine/StandInEngine.h"
#include "engine/ZiveCLI.h"
#include "junk/JunkWhitelist.h"
#include "junk/SystemJunkNativeScanner.h"
#include "platform/ProcessWaitPool.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <atomic>

namespace {

using namespace CleanStoreSupport;
using JunkTestSupport::fileBytes;

// Resets the process-wide runtime before and after a test, so the order in which tests run does
// not matter.
class CleanStoreScan : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

TEST_F(CleanStoreScan, FixtureScanIsNativeOnlyAndPublishesThePlanAndTrash)
{
    FixtureHome f;
    const QString browser = f.cache(s("com.example.browser"), 300'000);
    const QString editor = f.cache(s("com.example.editor"), 90'000);
    f.file(s("Library/Logs/ExampleApp/app.log"), 12'000);
    const QString draft = f.file(s(".Trash/old-draft.txt"), 2'500);
    // The installer scan of the Installers screen: System Junk keeps those
    // in Downloads, unticked.
    const QString download = f.file(s("Downloads/Tool.dmg"), 8'000);
    // The counterpart to the download: an installer lying on the Desktop must not enter this plan.
    const QString onDesktop = f.file(s("Desktop/Other.dmg"), 8'000);

    std::atomic_int engineRuns = 0;
    // Both flags start at the opposite of what is expected, so a hook that is never called fails
    // the checks as surely as one called with wrong arguments.
    bool deep = false;
    bool system = true;
    CleanStore::System sys = quietSystem();
    // Answers with a valid empty plan, so an unwanted engine run would not disturb the scan; the
    // counter is what reveals it.
    sys.enginePreview = [&] {
        ++engineRuns;
        return Expected<CleanPlan, ZiveCLIError>(CleanPlan{});
    };
    // Notes the arguments and then runs the real scanner, so the plan below comes from the files
    // of the fixture.
    sys.nativeScan = [&](const QString& home, bool includeSystem, bool deepCaches) {
        deep = deepCaches;
        system = includeSystem;
        return SystemJunkNativeScanner::scan(home, includeSystem, deepCaches);
    };
    CleanStore store(sys);
    EXPECT_EQ(store.phase(), LoadPhase::idle());
    EXPECT_FALSE(store.didScan());
    EXPECT_EQ(store.measuredAvailable(), -1);

    // Attached before the scan to count how the result is published: a single reset for the whole
    // plan, not one for each source.
    QSignalSpy resets(store.categories(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(await(store.scan()));
    EXPECT_EQ(engineRuns, 0);
    EXPECT_TRUE(deep);
    EXPECT_FALSE(system);
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_TRUE(store.didScan());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(store.home(), f.home);

    ASSERT_NE(itemAt(store, browser), nullptr);
    ASSERT_NE(itemAt(store, editor), nullptr);
    EXPECT_TRUE(itemAt(store, browser)->isSelected);
    ASSERT_NE(itemAt(store, download), nullptr);
    EXPECT_EQ(itemAt(store, download)->category, JunkCategory::installers);
    EXPECT_FALSE(itemAt(store, download)->isSelected);
    EXPECT_EQ(itemAt(store, onDesktop), nullptr);
    EXPECT_EQ(store.categories()->rowCount(), store.categoryCount());
    EXPECT_GE(store.categoryCount(), 4); // caches, logs, installers, trash
    EXPECT_GT(store.selectedBytes(), 0);
    EXPECT_TRUE(store.hasCleanRequest());
    // The Trash row follows the scan.
    ASSERT_TRUE(awaitUntil([&] { return store.trashCount() == 1; }));
    // Allocated size and not the 2,500 bytes of content; a file system with 4,096-byte blocks
    // would typically report 4,096.
    EXPECT_EQ(store.trashBytes(), double(TestEnvironment::allocatedOf(draft))); // the room it takes
    EXPECT_FALSE(store.hasTrashPermission());
}

// Uses no FixtureHome, which is what lets the engine hook run here. One source reports the browser
// cache, the other a path of its own, and both must end up in the same plan.
TEST_F(CleanStoreScan, TheStandInEngineAndTheNativeScanMeetInOnePlan)
{
    // Outside fixture mode the engine runs; its preview names paths under
    // the (test) home folder.
    TestEnvironment::ThrowawayFolder prefix;
    ZiveCLI engine;
    // Points the engine at a script in a throwaway folder, so the test does not depend on an
    // installed one.
    engine.setOverridePath(StandInEngine::install(prefix.path()));
    const QString home = TestEnvironment::home();
    const QString native = home + s("/Library/Caches/com.example.native");
    CleanStore::System sys = quietSystem();
    sys.enginePreview = [&] {
        return CleanPlan::scan(engine, home + s("/.config/zive/clean-list.txt"), home);
    };
    // Starts true because false is expected: deep caches are asked of the native scan only when
    // the engine brought nothing, as the failure cases below show.
    bool deep = true;
    sys.nativeScan = [&](const QString&, bool, bool deepCaches) {
        deep = deepCaches;
        // The candidate is made up and no folder is created for it, so only the merging is tested
        // and not the finding.
        SystemJunkCandidate candidate;
        candidate.path = native;
        candidate.bytes = 5000;
        return QList<SystemJunkCandidate>{candidate};
    };
    CleanStore store(sys);
    ASSERT_TRUE(await(store.scan()));
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_FALSE(deep); // the engine found items
    EXPECT_NE(itemAt(store, home + s("/Library/Caches/com.example.browser")), nullptr);
    EXPECT_NE(itemAt(store, native), nullptr);
    EXPECT_FALSE(store.transcript().isEmpty());
}

// As the application ends, a scan whose engine hangs has its engine stopped
// and skips the walk of the home that no one would see, so the drain of the
// process-wait pool is not held up by it.
TEST_F(CleanStoreScan, AScanRunningAsTheApplicationEndsStopsWithItsEngine)
{
    TestEnvironment::ThrowawayFolder prefix;
    ZiveCLI engine;
    engine.setOverridePath(StandInEngine::install(prefix.path()));
    // The log doubles as a signal: once it has content, the engine process is known to be running.
    const QString log = prefix.path() + s("/calls.log");
    TestEnvironment::ScopedEnv logging("STANDIN_LOG", log.toUtf8());
    // Sleeps for 60 seconds, so the engine is still hanging when the drain begins and has to be
    // stopped.
    TestEnvironment::ScopedEnv sleep("STANDIN_SLEEP", "60");
    const QString home = TestEnvironment::home();
    CleanStore::System sys = quietSystem();
    sys.enginePreview = [&] {
        return CleanPlan::scan(engine, home + s("/.config/zive/clean-list.txt"), home);
    };
    // Atomic since the scan may call the hook on another thread than the one that reads it here.
    std::atomic_bool walked{false};
    sys.nativeScan = [&](const QString&, bool, bool) {
        walked = true;
        return QList<SystemJunkCandidate>{};
    };
    CleanStore store(sys);
    (void)store.scan();
    // The engine has started (it logs before it sleeps).
    ASSERT_TRUE(awaitUntil([&] { return !StandInEngine::readAll(log).isEmpty(); }));

    // The pool is shared by the whole process, so the result is kept and the pool opened again
    // before anything is checked; later tests need it to run their own commands.
    const bool drained = ProcessWaitPool::drain();
    ProcessWaitPool::reopenForTesting();
    EXPECT_TRUE(drained);
    EXPECT_FALSE(walked.load());
}

// Pairs an engine error with a native scan that does or does not find something. A finding hides
// the error and the phase is ready; without one the error becomes the failed phase.
TEST_F(CleanStoreScan, AnEngineFailureShowsOnlyWhenNothingWasFound)
{
    CommandResult run;
    run.status = 2;
    // Of these two lines only the first reaches the details, with the home folder shortened to ~;
    // the line that starts with the engine's name is dropped.
    run.standardError = s("/Users/ann/Library/Caches unreadable\nzive: internal trace\n");
    struct Case {
        ZiveCLIError error;
        bool nativeFinds;
        LoadPhase expected;
    };
    const QList<Case> cases = {
        {ZiveCLIError::commandFailed(run), false,
         LoadPhase::failed(s("The scan failed (exit 2)."), FailureDetails{s("~/Library/Caches unreadable")})},
        {ZiveCLIError::timedOut({s("clean")}), true, LoadPhase::ready()},
        {ZiveCLIError::notInstalled(), false, LoadPhase::failed(s("The cleanup engine isn\u2019t installed."))},
    };
    for (const Case& c : cases) {
        CleanStore::System sys = quietSystem();
        sys.enginePreview = [&] { return Expected<CleanPlan, ZiveCLIError>(unexpected(c.error)); };
        sys.nativeScan = [&](const QString& home, bool, bool deepCaches) {
            // A failed engine leaves the native scan as the only source, so it must be asked for
            // the deep caches in each of these cases.
            EXPECT_TRUE(deepCaches);
            QList<SystemJunkCandidate> found;
            if (c.nativeFinds) {
                SystemJunkCandidate candidate;
                candidate.path = home + s("/Library/Caches/com.example.found");
                found.append(candidate);
            }
            return found;
        };
        CleanStore store(sys);
        ASSERT_TRUE(await(store.scan()));
        EXPECT_EQ(store.phase(), c.expected) << store.phase().message().toStdString();
        // Guards the table itself: the ready phase has to come from a real item, and the failed
        // ones from an empty plan.
        EXPECT_EQ(store.itemCount() > 0, c.nativeFinds);
    }
}

TEST_F(CleanStoreScan, FailurePhasesByEngineError)
{
    CommandResult quiet;
    quiet.status = 7;
    // A blank line and a line with a tool's name as prefix leave nothing to show, so the expected
    // phase has a message with the exit code but no details.
    quiet.standardError = s("  \nmo: only branded\n");
    const QList<std::pair<ZiveCLIError, LoadPhase>> table = {
        {ZiveCLIError::launchFailed(s("no such file")), LoadPhase::failed(s("Couldn\u2019t start the cleanup engine."))},
        {ZiveCLIError::timedOut({s("clean")}), LoadPhase::failed(s("The scan took too long and was stopped."))},
        {ZiveCLIError::commandFailed(quiet), LoadPhase::failed(s("The scan failed (exit 7)."))},
        {ZiveCLIError::decodingFailed({s("clean")}), LoadPhase::failed(s("Couldn\u2019t read the scan results."))},
        {ZiveCLIError::notInstalled(), LoadPhase::failed(s("The cleanup engine isn\u2019t installed."))},
    };
    for (const auto& [error, phase] : table)
        EXPECT_EQ(CleanStore::failurePhase(error), phase) << phase.message().toStdString();
}

TEST_F(CleanStoreScan, ArtifactAndInstallerCandidates)
{
    const QDateTime now = QDateTime::fromString(s("2024-06-10T12:00:00Z"), Qt::ISODate);
    // Turns an age in seconds into a date. A negative age lies ahead of now: -3600 is one hour in
    // the future.
    const auto at = [&](qint64 secondsAgo) { return std::optional<QDateTime>(now.addSecs(-secondsAgo)); };
    // The first field groups the folders of one project, which matters for /p/recent: it has one
    // folder used 3 days ago and one used 30 days ago.
    const QList<ArtifactMeasurement> measurements = {
        {s("/p/recent"), s("node_modules"), s("/p/recent/node_modules"), 10, at(3 * 86400)},
        {s("/p/recent"), s("target"), s("/p/recent/target"), 20, at(30 * 86400)},
        {s("/p/week"), s("target"), s("/p/week/target"), 30, at(7 * 86400)},
        {s("/p/old"), s(".venv"), s("/p/old/.venv"), 40, at(90 * 86400)},
        {s("/p/future"), s("build"), s("/p/future/build"), 50, at(-3600)},
        {s("/p/undated"), s("build"), s("/p/undated/build"), 60, std::nullopt},
    };
    const QList<SystemJunkCandidate> candidates = CleanStore::artifactCandidates(measurements, now);
    ASSERT_EQ(candidates.size(), 6);
    QHash<QString, std::optional<bool>> overrides;
    for (const SystemJunkCandidate& c : candidates) {
        // Keyed by path, so the checks below do not depend on the order of the candidates.
        overrides.insert(c.path, c.selectionOverride);
        EXPECT_EQ(c.sectionName, s("Developer Junk"));
        EXPECT_EQ(c.source, SystemJunkSource::artifact);
    }
    EXPECT_EQ(overrides.value(s("/p/recent/node_modules")), std::optional<bool>(false));
    // At 30 days this folder is not recent itself, but its sibling at 3 days is, and that holds
    // back the whole project. An override of false means unticked; no override leaves the choice
    // to the plan's own rules.
    EXPECT_EQ(overrides.value(s("/p/recent/target")), std::optional<bool>(false));
    EXPECT_EQ(overrides.value(s("/p/week/target")), std::nullopt); // exactly 7 days is not recent
    // Untouched for 90 days, so age is not the reason: a .venv starts unticked even in an old
    // project.
    EXPECT_EQ(overrides.value(s("/p/old/.venv")), std::optional<bool>(false));
    // A date in the future counts as recent, while the missing date below does not.
    EXPECT_EQ(overrides.value(s("/p/future/build")), std::optional<bool>(false));
    EXPECT_EQ(overrides.value(s("/p/undated/build")), std::nullopt);

    InstallerFile file{s("Tool.dmg"), s("/h/Downloads/Tool.dmg"), s("example.com"), 4096, now, true};
    const SystemJunkCandidate installer = CleanStore::installerCandidate(file);
    EXPECT_EQ(installer.selectionOverride, std::optional<bool>(false));
    EXPECT_EQ(installer.sectionName, s("Installers"));
    EXPECT_EQ(installer.name, s("Tool.dmg"));
    // The file carries a host, but the candidate does not take it over.
    EXPECT_EQ(installer.sourceHost, std::nullopt);
    EXPECT_EQ(installer.lastUsed, std::optional<QDateTime>(now));
}

TEST_F(CleanStoreScan, StampingKeepsKnownDatesAndReadsTheRest)
{
    FixtureHome f;
    const QString path = f.file(s("Library/Caches/a/file"), 10);
    const QDateTime known = QDateTime::fromString(s("2020-01-01T00:00:00Z"), Qt::ISODate);
    // The file was written a moment ago, so a date in 2020 can only survive if the known value is
    // kept and the disk is not asked.
    SystemJunkCandidate dated{path};
    dated.lastUsed = known;
    const QList<SystemJunkCandidate> stamped =
        CleanStore::stampLastUsed({dated, SystemJunkCandidate{path}, SystemJunkCandidate{f.home + s("/none")}});
    ASSERT_EQ(stamped.size(), 3);
    EXPECT_EQ(stamped.at(0).lastUsed, std::optional<QDateTime>(known));
    EXPECT_TRUE(stamped.at(1).lastUsed.has_value());
    // A path that does not exist stays in the list, without a date.
    EXPECT_FALSE(stamped.at(2).lastUsed.has_value());
}

TEST_F(CleanStoreScan, TicksUpdateRowsInPlaceAndTheSelectedFigure)
{
    FixtureHome f;
    const QString a = f.cache(s("com.example.a"), 200'000);
    const QString b = f.cache(s("com.example.b"), 100'000);
    CleanStore store(quietSystem());
    ASSERT_TRUE(await(store.scan()));
    ASSERT_NE(itemAt(store, a), nullptr);
    const double all = store.selectedBytes();

    // The spies are attached after the scan, so its own reset is not counted.
    QSignalSpy resets(store.categories(), &QAbstractItemModel::modelReset);
    QSignalSpy categoryRows(store.categories(), &QAbstractItemModel::dataChanged);
    JunkItemModel* items = nullptr;
    // Finds the item model by the kind of its category, so the spy below watches the rows of the
    // user caches and no others.
    for (int c = 0; c < store.categories()->rowCount(); ++c)
        if (store.categories()->data(store.categories()->index(c), JunkCategoryModel::KindRole) == s("userCaches"))
            items = store.categories()->items(c);
    ASSERT_NE(items, nullptr);
    QSignalSpy itemRows(items, &QAbstractItemModel::dataChanged);

    store.toggleItem(a);
    EXPECT_FALSE(itemAt(store, a)->isSelected);
    EXPECT_EQ(store.selectedBytes(), all - itemAt(store, a)->bytes);
    // One tick means one changed item row and one changed category row, whose box and totals
    // depend on it.
    EXPECT_EQ(itemRows.count(), 1);
    EXPECT_EQ(categoryRows.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // The category box goes mixed; clicking it ticks all, again clears all.
    const QModelIndex cat = store.categories()->index(0);
    // Row 0 is the user caches, as this home holds nothing but caches. With a unticked and b still
    // ticked, the box is mixed.
    EXPECT_EQ(store.categories()->data(cat, JunkCategoryModel::CheckStateRole), s("mixed"));
    store.toggleCategory(s("userCaches"));
    EXPECT_TRUE(itemAt(store, a)->isSelected && itemAt(store, b)->isSelected);
    store.toggleCategory(s("userCaches"));
    EXPECT_FALSE(itemAt(store, a)->isSelected || itemAt(store, b)->isSelected);
    EXPECT_EQ(store.categories()->data(cat, JunkCategoryModel::CheckStateRole), s("off"));
    EXPECT_FALSE(store.hasCleanRequest());
    // An unknown path or kind is ignored without an error and without a reset.
    store.toggleItem(s("/not/in/the/plan"));
    store.toggleCategory(s("nonsense"));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(CleanStoreScan, ProtectAndReleaseEditTheSkipListAndThePlanInPlace)
{
    FixtureHome f;
    const QString a = f.cache(s("com.example.a"));
    const QString b = f.cache(s("com.example.b"));
    CleanStore store(quietSystem());
    ASSERT_TRUE(await(store.scan()));
    const QString skipList = JunkWhitelist::fileURL(f.home);
    QSignalSpy resets(store.categories(), &QAbstractItemModel::modelReset);

    store.protect(a);
    // The rule is on disk as soon as protect() returns, with no need for a clean or a new scan.
    EXPECT_TRUE(fileBytes(skipList).contains(a.toUtf8()));
    EXPECT_EQ(itemAt(store, a)->protection, SystemJunkPlan::Item::Protection::whitelist);
    EXPECT_FALSE(itemAt(store, a)->isSelected);
    // The rule for a must not spread to its neighbour in the same folder.
    EXPECT_TRUE(itemAt(store, b)->isSelected);
    EXPECT_EQ(store.protectedCount(), 1);
    // Ticking a protected item changes nothing.
    store.toggleItem(a);
    EXPECT_FALSE(itemAt(store, a)->isSelected);

    store.unprotect(a);
    EXPECT_FALSE(itemAt(store, a)->protection.has_value());
    EXPECT_FALSE(itemAt(store, a)->isSelected); // released, not re-ticked
    EXPECT_FALSE(fileBytes(skipList).contains(a.toUtf8()));

    // Releasing a path no rule covers leaves the file as it is.
    const QByteArray before = fileBytes(skipList);
    store.unprotect(b);
    EXPECT_EQ(fileBytes(skipList), before);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(store.hasLastResult());

    // A whole folder under one rule: protecting the parent protects both.
    store.protect(f.home + s("/Library/Caches"));
    // The figure counts covered items and not rules: one rule for the parent folder gives 2.
    EXPECT_EQ(store.protectedCount(), 2);
    store.unprotect(b); // the covering rule goes
    // Releasing b removed the rule of the parent, so a is free as well; no narrower rule is
    // written to keep it protected.
    EXPECT_EQ(store.protectedCount(), 0);
}

TEST_F(CleanStoreScan, ASkipListThatCannotBeReadIsNeverReplaced)
{
    FixtureHome f;
    const QString a = f.cache(s("com.example.a"));
    CleanStore store(quietSystem());
    ASSERT_TRUE(await(store.scan()));
    // A folder where the file should be: it exists but cannot be read.
    const QString skipList = JunkWhitelist::fileURL(f.home);
    // A folder cannot be read as a file even by a user with full rights, which makes this failure
    // more dependable than changed permissions.
    QDir().mkpath(skipList);
    store.protect(a);
    EXPECT_EQ(store.lastResult(), std::optional<QString>(s("Couldn\u2019t update the skip list.")));
    EXPECT_FALSE(store.cleanCompleted());
    EXPECT_TRUE(QFileInfo(skipList).isDir());
    // The plan follows the file: as the rule could not be saved, the item is neither shown as
    // protected nor unticked.
    EXPECT_FALSE(itemAt(store, a)->protection.has_value());
    EXPECT_TRUE(itemAt(store, a)->isSelected);

    // A path holding a line break would become two rules: refused.
    QDir().rmdir(skipList);
    // Written as it is, this text would add the rule "/" on a line of its own, far wider than the
    // one folder.
    store.protect(a + s("\n/"));
    // The refusal comes before any writing, so not even an empty file is left behind.
    EXPECT_FALSE(QFileInfo::exists(skipList));
    EXPECT_TRUE(store.hasLastResult());
}

} // namespace

#include "diskmap/AnalyzeStore.h"
#include "design/formats/ByteFormat.h"
#include "diskmap/DiskMapScreenModel.h"
#include "engine/ZiveCLI.h"
#include "platform/GuiThread.h"
#include "platform/HostLayout.h"
#include "platform/ProcessWaitPool.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include "engine/StandInEngine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestEnvironment::ScopedEnv;
using TestEnvironment::s;
using TestEnvironment::waitUntil;

// The stand-in engine answers for the test, from a fixture folder of the
// test's own when one is written.
struct Engine {
    TestEnvironment::ThrowawayFolder dir{TestEnvironment::home() + "/analyze-engine-XXXXXX"};
    QString path = StandInEngine::install(dir.path() + "/prefix");
    std::unique_ptr<ScopedEnv> fixture;

    Engine() { ZiveCLI::shared().setOverridePath(path); }
    ~Engine()
    {
        ZiveCLI::shared().setOverridePath(std::nullopt);
        QThreadPool::globalInstance()->waitForDone();
        if (QThreadPool* waits = ProcessWaitPool::pool())
            waits->waitForDone();
    }

    // An analysis answer of our own (with @PATH@ for the measured folder).
    void answer(const QByteArray& json)
    {
        QDir().mkpath(dir.path() + "/fixture");
        QFile file(dir.path() + "/fixture/analyze.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        if (!fixture)
            fixture = std::make_unique<ScopedEnv>("STANDIN_FIXTURE", (dir.path() + "/fixture").toUtf8());
    }
};

QByteArray entriesJson(int count, const QByteArray& extra = {})
{
    QByteArray entries;
    for (int i = 0; i < count; ++i) {
        if (i)
            entries += ",";
        entries += "{\"name\":\"e" + QByteArray::number(i) + "\",\"path\":\"@PATH@/e" + QByteArray::number(i)
            + "\",\"size\":" + QByteArray::number((count - i) * 1000) + ",\"is_dir\":" + (i % 2 ? "false" : "true") + "}";
    }
    return "{\"path\":\"@PATH@\",\"entries\":[" + entries + extra + "],\"large_files\":[],\"total_size\":5,\"total_files\":9}";
}

bool measured(AnalyzeStore& store)
{
    return waitUntil([&] { return !store.phase().isBusy(); });
}

// Lets every background task end and hands its answer to the store.
void settle()
{
    TestEnvironment::drainPools();
    QCoreApplication::processEvents();
}

// Selects an entry and waits for the rules' verdict on it.
void selectJudged(AnalyzeStore& store, const ZiveDiskScan::Entry& entry)
{
    store.select(entry);
    EXPECT_TRUE(waitUntil([&] { return !store.judging(); })) << qPrintable(entry.path);
}

// Asks to move the selection; the question comes once the entry's identity
// has been read (at once when the rules refuse it).
void ask(AnalyzeStore& store)
{
    store.requestTrash();
    waitUntil([&] { return store.trashPrompt() || store.trashFailure() || store.refusal(); });
}

TEST(AnalyzeStore, MeasuresThroughTheEngineAndKeepsATrail)
{
    Engine engine;
    AnalyzeStore store("/Users/user");
    EXPECT_EQ(store.path(), "/Users/user");
    EXPECT_TRUE(store.trail().isEmpty());
    EXPECT_EQ(store.phase(), LoadPhase::idle());
    EXPECT_EQ(store.breadcrumbs(), (QList<AnalyzeStore::Breadcrumb>{
                                       {"Startup disk", "/"}, {"Users", "/Users"}, {"user", "/Users/user"}}));

    store.load();
    EXPECT_EQ(store.phase(), LoadPhase::scanning(s("Measuring user…")));
    ASSERT_TRUE(measured(store));
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    ASSERT_EQ(store.scan().entries.size(), 5);
    EXPECT_EQ(store.scan().entries[0].path, "/Users/user/Library");
    EXPECT_TRUE(store.trail().isEmpty());

    // Opening a folder pushes the shown one; a breadcrumb does too; back pops.
    store.open(store.scan().entries[1]); // Movies
    EXPECT_EQ(store.path(), "/Users/user/Movies");
    EXPECT_EQ(store.trail(), QStringList{"/Users/user"});
    ASSERT_TRUE(measured(store));
    store.load("/Users/user/Movies"); // the same folder: measured again, trail kept
    EXPECT_EQ(store.trail(), QStringList{"/Users/user"});
    ASSERT_TRUE(measured(store));
    store.load("/Users");
    EXPECT_EQ(store.trail(), (QStringList{"/Users/user", "/Users/user/Movies"}));
    ASSERT_TRUE(measured(store));
    store.goBack();
    EXPECT_EQ(store.path(), "/Users/user/Movies");
    EXPECT_EQ(store.trail(), QStringList{"/Users/user"});
    ASSERT_TRUE(measured(store));
    store.goBack();
    store.goBack(); // an empty trail: nothing
    EXPECT_EQ(store.path(), "/Users/user");
    ASSERT_TRUE(measured(store));

    // Opening a file shows it and measures nothing.
    QStringList revealed;
    AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
    env.reveal = [&](const QStringList& paths) { revealed << paths; };
    AnalyzeStore files("/Users/user", env);
    files.load();
    ASSERT_TRUE(measured(files));
    files.open(files.scan().entries[4]); // notes.txt
    EXPECT_EQ(revealed, QStringList{"/Users/user/notes.txt"});
    EXPECT_EQ(files.path(), "/Users/user");
    EXPECT_FALSE(files.phase().isBusy());

    AnalyzeStore root("/");
    EXPECT_EQ(root.breadcrumbs(), (QList<AnalyzeStore::Breadcrumb>{{"Startup disk", "/"}}));
}

TEST(AnalyzeStore, AFailureKeepsTheLastMeasurementAndCleansItsDetails)
{
    Engine engine;
    AnalyzeStore store("/Users/user");
    store.load();
    ASSERT_TRUE(measured(store));
    const ZiveDiskScan before = store.scan();

    ScopedEnv exitStatus("STANDIN_EXIT", "3");
    ScopedEnv stderrText("STANDIN_STDERR", "zive: disk busy\nCannot read /Users/anna/Library/Mail\n");
    store.load();
    ASSERT_TRUE(measured(store));
    ASSERT_TRUE(store.phase().isFailed());
    EXPECT_EQ(store.phase().message(), s("Couldn’t measure this folder."));
    EXPECT_FALSE(store.phase().detailsText().contains("zive", Qt::CaseInsensitive));
    EXPECT_FALSE(store.phase().detailsText().contains("/Users/anna"));
    EXPECT_EQ(store.scan(), before);
}

TEST(AnalyzeStore, ChartItemsColoursAndForgetting)
{
    Engine engine;
    engine.answer(entriesJson(30));
    AnalyzeStore store("/data");
    store.load();
    ASSERT_TRUE(measured(store));
    const QList<TreemapItem> items = store.treemapItems();
    ASSERT_EQ(items.size(), 24);
    EXPECT_EQ(items[0].color, items[8].color);
    EXPECT_NE(items[0].color, items[1].color);
    EXPECT_EQ(items[3].id, "/data/e3");
    EXPECT_EQ(store.colorFor("/data/e25"), items[1].color);
    EXPECT_EQ(store.colorFor("/nowhere"), "blue");


    // Forgetting a folder takes its large files with it, not a neighbour's,
    // and leaves the file count; a file lowers it; neither total goes below 0.
    engine.answer("{\"path\":\"@PATH@\",\"entries\":["
                  "{\"name\":\"b\",\"path\":\"@PATH@/b\",\"size\":100,\"is_dir\":true},"
                  "{\"name\":\"f\",\"path\":\"@PATH@/f\",\"size\":500,\"is_dir\":false}],"
                  "\"large_files\":[{\"name\":\"x\",\"path\":\"@PATH@/b/x\",\"size\":50},"
                  "{\"name\":\"y\",\"path\":\"@PATH@/b2/y\",\"size\":40},"
                  "{\"name\":\"b\",\"path\":\"@PATH@/b\",\"size\":1}],"
                  "\"total_size\":120,\"total_files\":7}");
    AnalyzeStore forgetting("/a");
    forgetting.load();
    ASSERT_TRUE(measured(forgetting));
    forgetting.select(forgetting.scan().entries[0]);
    forgetting.forget(forgetting.scan().entries[0]);
    EXPECT_FALSE(forgetting.selected());
    ASSERT_EQ(forgetting.scan().entries.size(), 1);
    ASSERT_EQ(forgetting.scan().largeFiles.size(), 1);
    EXPECT_EQ(forgetting.scan().largeFiles[0].path, "/a/b2/y");
    EXPECT_EQ(forgetting.scan().totalSize, 20);
    EXPECT_EQ(forgetting.scan().totalFiles, 7);
    forgetting.forget(forgetting.scan().entries[0]);
    EXPECT_EQ(forgetting.scan().totalSize, 0);
    EXPECT_EQ(forgetting.scan().totalFiles, 6);
}

// A fixture home with real files, measured by the stand-in.
struct FixtureFolder {
    TestEnvironment::ThrowawayFolder dir{LarkspanRuntime::unitTestFixturesFolder() + "/analyze-store-XXXXXX"};
    QString home;
    std::unique_ptr<ScopedEnv> fixture;
    FixtureFolder()
    {
        home = QDir(dir.path()).canonicalPath() + "/home";
        LarkspanRuntime::resetForTesting();
        fixture = std::make_unique<ScopedEnv>("LARKSPAN_FIXTURE_HOME", home.toUtf8());
        TestEnvironment::writeFile(home + "/Projects/old.zip", 4096);
        TestEnvironment::writeFile(home + "/Projects/keep.txt", 10);
    }
    ~FixtureFolder() { LarkspanRuntime::resetForTesting(); }
};

TEST(AnalyzeStore, MovesTheSelectedEntryToTheFixtureTrash)
{
    Engine engine;
    FixtureFolder f;
    TestEnvironment::writeFile(f.home + "/keep.txt", 10); // where the climbing path leads
    engine.answer("{\"path\":\"@PATH@\",\"entries\":["
                  "{\"name\":\"old.zip\",\"path\":\"@PATH@/old.zip\",\"size\":4096},"
                  "{\"name\":\"keep.txt\",\"path\":\"@PATH@/keep.txt\",\"size\":10},"
                  "{\"name\":\"passwd\",\"path\":\"/etc/passwd\",\"size\":10},"
                  "{\"name\":\"keep.txt\",\"path\":\"@PATH@/../keep.txt\",\"size\":10}],"
                  "\"large_files\":[],\"total_size\":4126,\"total_files\":2}");
    AnalyzeStore store(f.home);
    store.load(f.home + "/Projects");
    ASSERT_TRUE(measured(store));
    ASSERT_EQ(store.scan().entries.size(), 4);

    store.select(store.scan().entries[0]);
    EXPECT_FALSE(store.offersTrash()); // not before the rules have judged it
    ASSERT_TRUE(waitUntil([&] { return !store.judging(); }));
    EXPECT_TRUE(store.offersTrash());
    ask(store);
    EXPECT_EQ(store.trashPrompt(), s("Move “old.zip” (4.1\u00a0KB) to the Trash?"));
    store.confirmTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store.lastResult().has_value() || store.trashFailure().has_value(); }));
    EXPECT_EQ(store.lastResult(), s("Moved “old.zip” to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(f.home + "/Projects/old.zip"));
    EXPECT_EQ(QDir(f.home + "/.Trash").entryList(QDir::Files).size(), 1);
    EXPECT_EQ(store.scan().entries.size(), 3);
    EXPECT_EQ(store.scan().totalSize, 30);
    EXPECT_FALSE(store.selected());

    // What the engine reported outside the measured folder never moves,
    // however it is spelled.
    int asked = 0;
    for (int index : {1, 2}) {
        const ZiveDiskScan::Entry outside = store.scan().entries[index];
        store.select(outside);
        ask(store);
        if (!store.trashPrompt())
            continue; // refused already by the protection rules
        ++asked;
        store.confirmTrash();
        ASSERT_TRUE(store.trashFailure().has_value()) << qPrintable(outside.path);
        EXPECT_EQ(store.trashFailure(), s("Couldn’t move “") + outside.name
                                            + s("” to the Trash. This item is not inside the measured folder."));
    }
    EXPECT_GE(asked, 1); // the path that climbs out passes the protection rules
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Projects/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.home + "/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists("/etc/passwd"));
}

// A click never reads the process table on the GUI thread: the verdict on
// the fresh answer is published when it arrives, and the move reads the
// table again before anything moves.
TEST(AnalyzeStore, TheProcessTableIsReadOffTheGuiThreadAndItsVerdictPublished)
{
    Engine engine;
    FixtureFolder f;
    engine.answer("{\"path\":\"@PATH@\",\"entries\":["
                  "{\"name\":\"old.zip\",\"path\":\"@PATH@/old.zip\",\"size\":4096},"
                  "{\"name\":\"keep.txt\",\"path\":\"@PATH@/keep.txt\",\"size\":10}],"
                  "\"large_files\":[],\"total_size\":4106,\"total_files\":2}");
    struct Reads {
        std::atomic_int onGui{0};
        std::atomic_int offGui{0};
        std::atomic_bool toolRuns{false};
    };
    const auto reads = std::make_shared<Reads>();
    const QString tool = f.home + "/Projects/old.zip";
    AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
    env.runningBundles = [reads, tool] {
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? reads->onGui : reads->offGui);
        return reads->toolRuns ? QStringList{tool} : QStringList{};
    };
    AnalyzeStore store(f.home, env);
    store.load(f.home + "/Projects");
    ASSERT_TRUE(measured(store));
    const ZiveDiskScan::Entry old = *store.entry(f.home + "/Projects/old.zip");

    // The program starts: the fresh answer refuses its file once it arrives.
    reads->toolRuns = true;
    store.select(old);
    ASSERT_TRUE(waitUntil([&] { return store.refusal().has_value(); }));
    EXPECT_EQ(store.refusal(), std::optional<SpaceMapRule>(SpaceMapRule::runningAppPackage));

    // Asked on a stale answer, the move still reads the table first.
    reads->toolRuns = false;
    store.select(old);
    ASSERT_TRUE(waitUntil([&] { return !store.refusal().has_value(); }));
    store.requestTrash();
    ASSERT_TRUE(waitUntil([&] { return store.trashPrompt().has_value(); }));
    reads->toolRuns = true;
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(store.refusal(), std::optional<SpaceMapRule>(SpaceMapRule::runningAppPackage));
    EXPECT_TRUE(QFileInfo::exists(tool));
    EXPECT_EQ(store.lastResult(), std::nullopt);

    // It ends: the file moves.
    reads->toolRuns = false;
    store.select(old);
    ASSERT_TRUE(waitUntil([&] { return !store.refusal().has_value(); }));
    store.requestTrash();
    ASSERT_TRUE(waitUntil([&] { return store.trashPrompt().has_value(); }));
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.lastResult().has_value(); }));
    EXPECT_FALSE(QFileInfo::exists(tool));

    EXPECT_GT(reads->offGui.load(), 0);
    EXPECT_EQ(reads->onGui.load(), 0);
}

// Everything the protection rules read for the Folder pane (where a path
// leads, its mount, the mount table, a bundle's property list) is read off
// the GUI thread: for a click, the texts it shows, a question and a move.
TEST(AnalyzeStore, TheGuiThreadReadsNothingFromTheDisk)
{
    Engine engine;
    FixtureFolder f;
    TestEnvironment::writeFile(f.home + "/Projects/Tool.app/Contents/Info.plist", 64);
    TestEnvironment::writeFile(f.home + "/Projects/Tool.app/Contents/MacOS/tool", 4096);
    QMutex mutex;
    QStringList guiReads;
    std::atomic_int pooled{0};
    SpaceMapProtection::setReadHook([&](const QString& what) {
        if (!GuiThread::isCurrent()) {
            ++pooled;
            return;
        }
        QMutexLocker locker(&mutex);
        guiReads.append(what);
    });
    const auto unhook = qScopeGuard([] { SpaceMapProtection::setReadHook({}); });
    AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
    env.runningBundles = [] { return QStringList{}; };
    AnalyzeStore store(f.home, env);
    // What the pane shows is read at every change, as its bindings do.
    QObject::connect(&store, &AnalyzeStore::changed, [&] {
        (void)store.refusal();
        (void)store.cloudWarning();
        (void)store.offersTrash();
        (void)store.judging();
    });
    store.load(f.home + "/Projects");
    ASSERT_TRUE(measured(store));

    // A program in a bundle that is not ours and does not run: offered.
    ASSERT_TRUE(store.entry(f.home + "/Projects/Tool.app"));
    selectJudged(store, *store.entry(f.home + "/Projects/Tool.app"));
    EXPECT_TRUE(store.offersTrash());
    // A file moves after its question.
    selectJudged(store, *store.entry(f.home + "/Projects/old.zip"));
    EXPECT_TRUE(store.offersTrash());
    ask(store);
    ASSERT_TRUE(store.trashPrompt().has_value());
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.lastResult() == s("Moved “old.zip” to the Trash."); }));
    // A personal folder stays, and says why.
    TestEnvironment::writeFile(f.home + "/Documents/report.pdf", 10);
    store.load(f.home);
    ASSERT_TRUE(measured(store));
    ASSERT_TRUE(store.entry(f.home + "/Documents"));
    selectJudged(store, *store.entry(f.home + "/Documents"));
    EXPECT_EQ(store.refusal(), std::optional<SpaceMapRule>(SpaceMapRule::homeFolder));
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    settle();
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Documents"));
    EXPECT_GT(pooled.load(), 0); // the reads were heard, on the pool
    QMutexLocker locker(&mutex);
    EXPECT_TRUE(guiReads.isEmpty()) << guiReads.join(u'\n').toStdString();
}

// A file the user picks in a personal folder moves; the folder stays.
TEST(AnalyzeStore, APersonalFileMovesWhileItsFolderStays)
{
    Engine engine;
    FixtureFolder f;
    TestEnvironment::writeFile(f.home + "/Documents/report.pdf", 4096);
    engine.answer("{\"path\":\"@PATH@\",\"entries\":["
                  "{\"name\":\"report.pdf\",\"path\":\"@PATH@/report.pdf\",\"size\":4096}],"
                  "\"large_files\":[],\"total_size\":4096,\"total_files\":1}");
    AnalyzeStore store(f.home);
    store.load(f.home + "/Documents");
    ASSERT_TRUE(measured(store));
    store.select(store.scan().entries[0]);
    ask(store);
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.lastResult().has_value() || store.trashFailure().has_value(); }));
    EXPECT_EQ(store.lastResult(), s("Moved “report.pdf” to the Trash."));
    EXPECT_EQ(store.trashFailure(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(f.home + "/Documents/report.pdf"));
    EXPECT_EQ(QDir(f.home + "/.Trash").entryList(QDir::Files).size(), 1);

    engine.answer("{\"path\":\"@PATH@\",\"entries\":["
                  "{\"name\":\"Documents\",\"path\":\"@PATH@/Documents\",\"size\":0,\"is_dir\":true}],"
                  "\"large_files\":[],\"total_size\":0,\"total_files\":0}");
    store.load(f.home);
    ASSERT_TRUE(measured(store));
    selectJudged(store, store.scan().entries[0]);
    EXPECT_TRUE(store.refusal().has_value());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    store.confirmTrash();
    EXPECT_TRUE(QFileInfo(f.home + "/Documents").isDir());
}

// The question names what moves, the move goes only while the entry is the
// one asked about, and a move that ends after another folder was measured
// leaves that folder's totals alone.
TEST(AnalyzeStore, TheMoveIsOfTheEntryAskedAboutInTheMeasurementItCameFrom)
{
    Engine engine;
    FixtureFolder f;
    TestEnvironment::writeFile(f.home + "/Other/a.bin", 10);
    // The engine names one entry after another file.
    engine.answer("{\"path\":\"@PATH@\",\"entries\":["
                  "{\"name\":\"old.zip\",\"path\":\"@PATH@/old.zip\",\"size\":4096},"
                  "{\"name\":\"notes.txt\",\"path\":\"@PATH@/keep.txt\",\"size\":10}],"
                  "\"large_files\":[],\"total_size\":7000,\"total_files\":40}");
    auto gate = std::make_shared<QSemaphore>(0);
    AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
    env.runningBundles = [] { return QStringList{}; };
    env.trasher = [gate, move = env.trasher](const QString& path, const SpaceMapIdentity& asked) {
        gate->acquire();
        return move(path, asked);
    };
    // A move still held when the test ends goes on.
    const std::shared_ptr<void> unblock(nullptr, [gate](void*) { gate->release(8); });
    AnalyzeStore store(f.home, env);
    store.load(f.home + "/Projects");
    ASSERT_TRUE(measured(store));

    // A name that is not its path's: no question, nothing moves.
    store.select(store.scan().entries[1]);
    ask(store);
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    EXPECT_EQ(store.trashFailure(),
              s("Couldn’t move “keep.txt” to the Trash. Its name does not match its place on disk."));
    store.confirmTrash();
    ASSERT_FALSE(store.isMoving());
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Projects/keep.txt"));

    // Replaced after the question: the file now there stays.
    store.select(store.scan().entries[0]);
    ask(store);
    ASSERT_EQ(store.trashPrompt(), s("Move “old.zip” (4.1\u00a0KB) to the Trash?"));
    TestEnvironment::writeFile(f.home + "/Projects/new.zip", 5000);
    ASSERT_TRUE(QFile::remove(f.home + "/Projects/old.zip"));
    ASSERT_TRUE(QFile::rename(f.home + "/Projects/new.zip", f.home + "/Projects/old.zip"));
    store.confirmTrash();
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return store.trashFailure().has_value(); }));
    EXPECT_TRUE(store.trashFailure()->startsWith(s("Couldn’t move “old.zip” to the Trash. ")));
    EXPECT_EQ(QFileInfo(f.home + "/Projects/old.zip").size(), 5000);
    EXPECT_EQ(store.scan().totalSize, 7000);

    // Another folder measured while the move runs keeps its totals.
    store.select(store.scan().entries[0]);
    ask(store);
    ASSERT_TRUE(store.trashPrompt().has_value());
    store.confirmTrash();
    ASSERT_TRUE(store.isMoving());
    store.load(f.home + "/Other");
    ASSERT_TRUE(measured(store));
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(store.lastResult(), s("Moved “old.zip” to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(f.home + "/Projects/old.zip"));
    EXPECT_EQ(store.scan().totalSize, 7000);
    EXPECT_EQ(store.scan().totalFiles, 40);
    EXPECT_EQ(store.scan().entries.size(), 2);
}

// The stand-in measures the fixture home for real; the test holds the move,
// the measurement's answer (read from the disk before it is held) or the
// identity read behind the question, each until it lets it go.
struct HeldFolder {
    std::shared_ptr<QSemaphore> moves = std::make_shared<QSemaphore>(0);
    std::shared_ptr<QSemaphore> answers = std::make_shared<QSemaphore>(0);
    std::shared_ptr<QSemaphore> reads = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic_bool> holdMoves = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_bool> holdAnswers = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_bool> holdReads = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_int> measured = std::make_shared<std::atomic_int>(0);

    AnalyzeStore::Environment environment() const
    {
        AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
        env.runningBundles = [] { return QStringList{}; };
        env.trasher = [gate = moves, hold = holdMoves, move = env.trasher](const QString& path,
                                                                          const SpaceMapIdentity& asked) {
            if (*hold)
                gate->acquire();
            return move(path, asked);
        };
        env.analyze = [gate = answers, hold = holdAnswers, count = measured, analyze = env.analyze](const QString& folder) {
            auto answer = analyze(folder);
            ++*count;
            if (*hold)
                gate->acquire();
            return answer;
        };
        env.identity = [gate = reads, hold = holdReads, read = env.identity](const QString& path) {
            if (*hold)
                gate->acquire();
            return read(path);
        };
        return env;
    }
    // Whatever a test left held goes on before the pools drain.
    ~HeldFolder()
    {
        *holdMoves = *holdAnswers = *holdReads = false;
        moves->release(8);
        answers->release(8);
        reads->release(8);
    }
};

// Paths in their order by text, one a line (as a failure prints them).
std::string pathsOf(QStringList paths)
{
    paths.sort();
    return paths.join(QLatin1Char('\n')).toStdString();
}

std::string entryPaths(const AnalyzeStore& store)
{
    QStringList paths;
    for (const ZiveDiskScan::Entry& e : store.scan().entries)
        paths << e.path;
    return pathsOf(paths);
}

// Moves old.zip with its move held, so the test can act while it runs; true
// once the move is on its way.
bool startHeldMove(AnalyzeStore& store, HeldFolder& held, const QString& path)
{
    store.select(*store.entry(path));
    ask(store);
    if (!store.trashPrompt())
        return false;
    *held.holdMoves = true;
    store.confirmTrash();
    return store.isMoving();
}

// A measurement of the same folder that overlaps a move never brings the
// moved item back, whether it lands before or after the move ends; one that
// begins after the move shows what is there then.
TEST(AnalyzeStore, AMeasurementRunningAcrossAMoveKeepsTheMovedItemOut)
{
    Engine engine;
    FixtureFolder f;
    const QString projects = f.home + "/Projects";
    const QString old = projects + "/old.zip";
    const QString keep = projects + "/keep.txt";
    for (const bool landsAfterTheMove : {true, false}) {
        SCOPED_TRACE(landsAfterTheMove ? "lands after the move" : "lands before the move ends");
        TestEnvironment::writeFile(old, 4096);
        HeldFolder held;
        AnalyzeStore store(f.home, held.environment());
        store.load(projects);
        ASSERT_TRUE(measured(store));
        ASSERT_EQ(entryPaths(store), pathsOf({keep, old}));
        const ZiveDiskScan before = store.scan();
        const qint64 oldSize = store.entry(old)->size;

        ASSERT_TRUE(startHeldMove(store, held, old));
        // Measured again while the move is held: the engine lists old.zip.
        *held.holdAnswers = landsAfterTheMove;
        const int answersBefore = *held.measured;
        store.load();
        ASSERT_TRUE(waitUntil([&] { return *held.measured > answersBefore; }));
        if (landsAfterTheMove) {
            held.moves->release();
            ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
            EXPECT_EQ(store.lastResult(), s("Moved “old.zip” to the Trash."));
            held.answers->release();
            ASSERT_TRUE(measured(store));
        } else {
            ASSERT_TRUE(measured(store));
            EXPECT_TRUE(store.entry(old).has_value()); // listed while it was still there
            held.moves->release();
            ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
            EXPECT_EQ(store.lastResult(), s("Moved “old.zip” to the Trash."));
        }
        EXPECT_FALSE(QFileInfo::exists(old));
        EXPECT_EQ(entryPaths(store), pathsOf({keep}));
        EXPECT_EQ(store.scan().totalSize, before.totalSize - oldSize);
        EXPECT_EQ(store.scan().totalFiles, before.totalFiles - 1);
    }

    // A measurement begun after the move ended shows what is there then,
    // even one that replaced a measurement the move ran across.
    HeldFolder held;
    AnalyzeStore store(f.home, held.environment());
    store.load(projects);
    ASSERT_TRUE(measured(store));
    ASSERT_TRUE(startHeldMove(store, held, keep));
    *held.holdAnswers = true;
    store.load();
    held.moves->release();
    ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
    EXPECT_FALSE(QFileInfo::exists(keep));
    TestEnvironment::writeFile(keep, 10); // another file at that place
    store.load();
    held.answers->release(2);
    ASSERT_TRUE(measured(store));
    EXPECT_EQ(entryPaths(store), pathsOf({keep}));
}

// The end of a move clears only a selection of what moved: an entry the
// user picked while it ran stays selected with its verdict.
TEST(AnalyzeStore, AFinishedMoveLeavesANewerSelectionAlone)
{
    Engine engine;
    FixtureFolder f;
    const QString old = f.home + "/Projects/old.zip";
    const QString keep = f.home + "/Projects/keep.txt";
    HeldFolder held;
    AnalyzeStore store(f.home, held.environment());
    store.load(f.home + "/Projects");
    ASSERT_TRUE(measured(store));
    const ZiveDiskScan::Entry kept = *store.entry(keep);

    ASSERT_TRUE(startHeldMove(store, held, old));
    store.select(kept);
    held.moves->release();
    ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(store.lastResult(), s("Moved “old.zip” to the Trash."));
    EXPECT_FALSE(store.entry(old).has_value());
    EXPECT_EQ(store.selected(), kept);
    ASSERT_TRUE(waitUntil([&] { return !store.judging(); }));
    EXPECT_TRUE(store.offersTrash());
    // And it moves in turn.
    *held.holdMoves = false;
    ask(store);
    EXPECT_EQ(store.trashPrompt(), SpaceMapStore::trashConfirmation({"keep.txt"}, kept.size));
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(store.lastResult(), s("Moved “keep.txt” to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(keep));
    EXPECT_EQ(store.selected(), std::nullopt);
}

// A question stands for the entry it names: selecting another withdraws it,
// on screen or still on its way, and its answer then moves nothing.
// Selecting the same entry again keeps it.
TEST(AnalyzeStore, SelectingAnotherEntryWithdrawsTheQuestion)
{
    Engine engine;
    FixtureFolder f;
    const QString old = f.home + "/Projects/old.zip";
    const QString keep = f.home + "/Projects/keep.txt";
    HeldFolder held;
    AnalyzeStore store(f.home, held.environment());
    store.load(f.home + "/Projects");
    ASSERT_TRUE(measured(store));
    const ZiveDiskScan::Entry zip = *store.entry(old);
    const ZiveDiskScan::Entry txt = *store.entry(keep);

    store.select(zip);
    ask(store);
    ASSERT_EQ(store.trashPrompt(), s("Move “old.zip” (4.1\u00a0KB) to the Trash?"));
    store.select(txt);
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    store.confirmTrash(); // the answer to the question that was withdrawn
    EXPECT_FALSE(store.isMoving());
    settle();
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(keep));
    EXPECT_EQ(store.lastResult(), std::nullopt);

    // Withdrawn while the entry's identity is still being read.
    *held.holdReads = true;
    store.select(zip);
    store.requestTrash();
    store.select(txt);
    held.reads->release();
    settle();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    EXPECT_EQ(store.selected(), txt);
    *held.holdReads = false;

    // The same entry selected again keeps the question, and the answer moves it.
    store.select(zip);
    ask(store);
    ASSERT_TRUE(store.trashPrompt().has_value());
    store.select(zip);
    EXPECT_EQ(store.trashPrompt(), s("Move “old.zip” (4.1\u00a0KB) to the Trash?"));
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.lastResult().has_value() || store.trashFailure().has_value(); }));
    EXPECT_EQ(store.lastResult(), s("Moved “old.zip” to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(keep));
}

// Every size the Folder pane shows of a file is what its file system
// allocates, as du counts it: an archive of 200 MiB made sparse takes no
// room and is none of the largest files, one with 2 MiB written is as large
// as those blocks, and the folder's total holds neither's length.
TEST(AnalyzeStore, SizesAreWhatTheFileSystemAllocatesNotTheLength)
{
    Engine engine; // no canned answer: the stand-in measures the folder
    TestEnvironment::ThrowawayFolder dir(TestEnvironment::home() + "/analyze-sparse-XXXXXX");
    const QString downloads = QDir(dir.path()).canonicalPath() + "/Downloads";
    const QString hollow = downloads + "/site-export.zip";
    const QString holes = downloads + "/disk.img";
    const QString whole = downloads + "/photos.zip";
    ASSERT_TRUE(TestEnvironment::writeFile(whole, 3'000'000));
    for (const QString& path : {hollow, holes}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, qint64(200) << 20), 0);
        if (path == holes) {
            const QByteArray written(2 << 20, 'x');
            ASSERT_EQ(::pwrite(fd, written.constData(), written.size(), qint64(100) << 20), written.size());
        }
        ::close(fd);
    }
    if (TestEnvironment::allocatedOf(hollow) != 0 || TestEnvironment::allocatedOf(holes) >= qint64(100) << 20)
        GTEST_SKIP() << "this file system keeps no holes";

    AnalyzeStore store(downloads);
    store.load();
    ASSERT_TRUE(measured(store));
    ASSERT_TRUE(store.phase() == LoadPhase::ready()) << qPrintable(store.phase().message());
    QStringList largest;
    for (const ZiveDiskScan::File& file : store.scan().largeFiles)
        largest << file.path + ' ' + QString::number(file.size);
    EXPECT_EQ(largest.join('\n').toStdString(),
              (QStringList{whole + ' ' + QString::number(TestEnvironment::allocatedOf(whole)),
                           holes + ' ' + QString::number(TestEnvironment::allocatedOf(holes))})
                  .join('\n')
                  .toStdString());
    for (const QString& path : {hollow, holes, whole}) {
        ASSERT_TRUE(store.entry(path).has_value()) << qPrintable(path);
        // du's whole kilobytes.
        EXPECT_EQ(store.entry(path)->size, (TestEnvironment::allocatedOf(path) + 1023) / 1024 * 1024) << qPrintable(path);
    }
    EXPECT_LT(store.scan().totalSize, qint64(10) << 20);

    // What the pane shows is the same figure.
    DiskMapScreenModel model;
    model.setFolder(&store);
    ASSERT_EQ(model.largeFiles()->count(), 2);
    EXPECT_EQ(model.largeFiles()->rows()[1].value("name"), "disk.img");
    EXPECT_EQ(model.largeFiles()->rows()[1].value("sizeText"),
              ByteFormat::string(double(TestEnvironment::allocatedOf(holes))));
}

// A fixture home is judged against its own disk, wherever the host's data
// volume is: its entries are not "on another volume".
TEST(AnalyzeStore, AFixtureHomeOnAnotherDiskIsItsOwnVolume)
{
    Engine engine;
    FixtureFolder f;
    struct stat home {}, elsewhere {};
    ASSERT_EQ(::stat(QFile::encodeName(f.home).constData(), &home), 0);
    if (::stat("/dev/shm", &elsewhere) != 0 || elsewhere.st_dev == home.st_dev)
        GTEST_SKIP() << "no second file system here";
    HostLayout layout = HostLayout::linuxHost(f.home);
    layout.dataVolume = QStringLiteral("/dev/shm");
    const ScopedHostLayout host(layout);
    engine.answer("{\"path\":\"@PATH@\",\"entries\":["
                  "{\"name\":\"old.zip\",\"path\":\"@PATH@/old.zip\",\"size\":4096}],"
                  "\"large_files\":[],\"total_size\":4096,\"total_files\":1}");
    AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
    env.runningBundles = [] { return QStringList{}; };
    AnalyzeStore store(f.home, env);
    store.load(f.home + "/Projects");
    ASSERT_TRUE(measured(store));
    selectJudged(store, store.scan().entries[0]);
    EXPECT_EQ(store.refusal(), std::nullopt);
    ask(store);
    ASSERT_TRUE(store.trashPrompt().has_value());
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.lastResult().has_value() || store.trashFailure().has_value(); }));
    EXPECT_EQ(store.lastResult(), s("Moved “old.zip” to the Trash."));
}

TEST(AnalyzeStore, AFailedMoveIsTextThatNamesNoEngine)
{
    Engine engine;
    FixtureFolder fixture;
    TestEnvironment::writeFile(fixture.home + "/notes.txt", 4096);
    AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
    QString failure;
    env.trasher = [&failure](const QString&, const SpaceMapIdentity&) -> Expected<QString, SpaceMapTrashError> {
        return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::failed, failure});
    };
    env.runningBundles = [] { return QStringList{}; };
    engine.answer("{\"path\":\"@PATH@\",\"entries\":[{\"name\":\"notes.txt\",\"path\":\"@PATH@/notes.txt\","
                  "\"size\":4096}],\"large_files\":[],\"total_size\":4096,\"total_files\":1}");
    AnalyzeStore store(fixture.home, env);
    store.load();
    ASSERT_TRUE(measured(store));
    ASSERT_EQ(store.scan().entries.size(), 1);
    const ZiveDiskScan::Entry notes = store.scan().entries[0];
    const struct {
        const char* description;
        const char* shown;
    } cases[] = {
        {"The disk said no.", "Couldn’t move “notes.txt” to the Trash. The disk said no."},
        {"mo refused it", "Couldn’t move this item to the Trash."},
        {"KQ57 error", "Couldn’t move this item to the Trash."},
    };
    for (const auto& c : cases) {
        failure = s(c.description);
        store.select(notes);
        ask(store);
        ASSERT_TRUE(store.trashPrompt()) << c.description << " refused: " << int(store.refusal().value_or(SpaceMapRule::volumeRoot));
        store.confirmTrash();
        ASSERT_TRUE(waitUntil([&] { return store.trashFailure().has_value(); }));
        EXPECT_EQ(store.trashFailure(), s(c.shown));
        EXPECT_EQ(store.selected(), notes); // the selection stays
    }
}

} // namespace

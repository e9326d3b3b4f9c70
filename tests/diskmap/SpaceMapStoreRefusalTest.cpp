#include "diskmap/SpaceMapStore.h"
#include "diskmap/services/SpaceMapTree.h"
#include "platform/GuiThread.h"
#include "system/protection/SpaceMapProtection.h"

#include "support/TestEnvironment.h"

#include "SpaceMapStoreFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>

// What the whole-disk store refuses to move: protected places, the files
// of running programs, and what it could not read.

namespace {

using namespace SpaceMapStoreFixture;
using TestEnvironment::s;

// What a user picks in the map is mostly in personal folders: such a file
// moves, while the folders themselves, the home and its Trash stay.
TEST(SpaceMapStore, APersonalFileMovesWhileItsFolderAndTheTrashStay)
{
    FixtureStore f;
    const QString report = f.home + "/Documents/report.pdf";
    TestEnvironment::writeFile(report, 8192);
    TestEnvironment::writeFile(f.home + "/Desktop/todo.txt", 10);
    QDir().mkpath(f.home + "/.Trash");
    SpaceMapStore& store = f.scanned();

    pick(store, report);
    EXPECT_EQ(store.refusal(), std::nullopt);
    store.requestTrash();
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.toast(), s("Moved “report.pdf” to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(report));
    ASSERT_TRUE(store.lastTrashedPath());
    EXPECT_EQ(QFileInfo(*store.lastTrashedPath()).absolutePath(), f.home + "/.Trash");
    EXPECT_TRUE(QFileInfo::exists(*store.lastTrashedPath()));

    for (const QString& kept : QStringList{f.home + "/Documents", f.home + "/Desktop", f.home + "/.Trash", f.home}) {
        pick(store, kept);
        EXPECT_TRUE(store.refusal().has_value()) << qPrintable(kept);
        store.requestTrash();
        EXPECT_EQ(store.trashPrompt(), std::nullopt) << qPrintable(kept);
        store.trashSelected();
        EXPECT_TRUE(QFileInfo::exists(kept)) << qPrintable(kept);
    }
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Desktop/todo.txt"));
    EXPECT_EQ(store.undoStack().size(), 1);
}

// A click never reads the process table on the GUI thread: the read runs on
// the pool and the verdict on its answer is published when it arrives. A
// program that starts meanwhile keeps its files, also when the click came
// first: the move reads the table again before anything moves.
TEST(SpaceMapStore, TheProcessTableIsReadOffTheGuiThreadAndItsVerdictPublished)
{
    FixtureStore f;
    struct Reads {
        std::atomic_int onGui{0};
        std::atomic_int offGui{0};
        std::atomic_bool toolRuns{false};
    };
    const auto reads = std::make_shared<Reads>();
    const QString tool = f.home + "/Projects/deep/d.bin";
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = SpaceMapStore::Environment::live().scanRunner;
    env.runningBundles = [reads, tool] {
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? reads->onGui : reads->offGui);
        return reads->toolRuns ? QStringList{tool} : QStringList{};
    };
    f.store = std::make_unique<SpaceMapStore>(f.home, f.home, env);
    SpaceMapStore& store = *f.store;
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() && store.snapshot()->finished; }));

    // A file of no running program moves.
    const QString a = f.home + "/Projects/a.bin";
    pick(store, a);
    store.requestTrash();
    ASSERT_TRUE(store.trashPrompt().has_value());
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “a.bin” to the Trash."); }));

    // The program starts; the fresh answer refuses its folder once it arrives.
    reads->toolRuns = true;
    const QString deep = f.home + "/Projects/deep";
    store.select(deep);
    ASSERT_TRUE(waitUntil([&] { return store.refusal().has_value(); }));
    EXPECT_EQ(store.refusal(), std::optional<SpaceMapRule>(SpaceMapRule::runningAppPackage));
    EXPECT_FALSE(store.offersTrash());

    // Asked on a stale answer, the move still reads the table first.
    reads->toolRuns = false;
    store.select(deep);
    ASSERT_TRUE(waitUntil([&] { return !store.refusal().has_value(); }));
    store.requestTrash();
    ASSERT_TRUE(store.trashPrompt().has_value());
    reads->toolRuns = true;
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.refusal().has_value(); }));
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(tool));
    EXPECT_EQ(store.undoStack().size(), 1);

    EXPECT_GT(reads->offGui.load(), 0);
    EXPECT_EQ(reads->onGui.load(), 0);
}

// Whether the disk can be scanned, Full Disk Access, and everything the
// protection rules read (where a path leads, its mount, the mount table, a
// bundle's property list) are read off the GUI thread: for a scan, a click,
// the texts it shows, a question, a move, a rescan and a path shown from
// elsewhere. The GUI thread decides from the answers.
TEST(SpaceMapStore, TheGuiThreadReadsNothingFromTheDisk)
{
    FixtureStore f;
    const QString tool = f.home + "/Applications/Tool.app/Contents/MacOS/tool";
    TestEnvironment::writeFile(tool, 4096);
    TestEnvironment::writeFile(f.home + "/Applications/Tool.app/Contents/Info.plist", 64);
    TestEnvironment::writeFile(f.home + "/Documents/report.pdf", 4096);
    QMutex mutex;
    QStringList guiReads;
    std::atomic_int pooled{0};
    const auto note = [&](const QString& what) {
        if (!GuiThread::isCurrent()) {
            ++pooled;
            return;
        }
        QMutexLocker locker(&mutex);
        guiReads.append(what);
    };
    SpaceMapProtection::setReadHook(note);
    const auto unhook = qScopeGuard([] { SpaceMapProtection::setReadHook({}); });
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = SpaceMapStore::Environment::live().scanRunner;
    env.volumeFlags = [note, flags = env.volumeFlags](const QString& root) {
        note(s("the volume flags of ") + root);
        return flags(root);
    };
    env.readsFullDiskAccess = [note] {
        note(s("Full Disk Access"));
        return true;
    };
    f.store = std::make_unique<SpaceMapStore>(f.home, f.home, env);
    SpaceMapStore& store = *f.store;
    // What the pane shows is read at every change, as its bindings do.
    QObject::connect(&store, &SpaceMapStore::stateChanged, [&] {
        (void)store.refusal();
        (void)store.cloudWarning();
        (void)store.offersTrash();
        (void)store.awaitsVerdict();
    });
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() && store.snapshot()->finished; }));

    // A file moves after its question.
    pick(store, f.home + "/Projects/a.bin");
    EXPECT_TRUE(store.offersTrash());
    store.requestTrash();
    ASSERT_TRUE(store.trashPrompt().has_value());
    store.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return store.toast() == s("Moved “a.bin” to the Trash."); }));
    // A personal folder stays, and says why.
    pick(store, f.home + "/Documents");
    EXPECT_EQ(store.refusal(), std::optional<SpaceMapRule>(SpaceMapRule::homeFolder));
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    store.trashSelected();
    // A program in a bundle that is not ours and does not run: offered.
    pick(store, tool);
    EXPECT_TRUE(store.offersTrash());
    // A rescan judges the selection again; a path shown from elsewhere too.
    const std::shared_ptr<const SpaceMapSnapshot> before = store.snapshot();
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != before && store.snapshot()->finished; }));
    store.show(f.home + "/Projects/b.bin");
    ASSERT_TRUE(waitUntil([&] { return !store.judging(); }));
    EXPECT_TRUE(store.offersTrash());
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(f.home + "/Documents"));
    EXPECT_GT(pooled.load(), 0); // the reads were heard, on the pool
    QMutexLocker locker(&mutex);
    EXPECT_TRUE(guiReads.isEmpty()) << guiReads.join(u'\n').toStdString();
}

TEST(SpaceMapStore, TheUnreadableGroupIsSelectableButNeverMoved)
{
    Folder f;
    SpaceMapStore::Environment env = quietEnvironment();
    env.scanRunner = [&](const QString& root, const SpaceMapScanner::Progress& progress, const std::atomic_bool*) {
        SpaceMapNode::Fields closed;
        closed.path = root + "/closed";
        closed.name = "closed";
        closed.isDirectory = true;
        closed.readErrno = EACCES;
        closed.fileID = 9;
        progress(snapshotOf(folder(root, {leaf(root + "/open", 5), SpaceMapNode(closed)}), true, true));
    };
    SpaceMapStore store(f.root, f.root, env);
    store.runningBundlesOverridden = true;
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return store.snapshot() != nullptr; }));
    EXPECT_EQ(store.statusScreen(), SpaceMapScreen::unreadable);

    store.select(SpaceMapTree::kUnreadableGroupPath);
    EXPECT_EQ(store.refusal(), SpaceMapRule::syntheticNode);
    EXPECT_FALSE(store.offersTrash());
    ASSERT_TRUE(store.selectedTile());
    EXPECT_EQ(store.selectedTile()->name(), "System (not readable)");
    EXPECT_EQ(store.selectedNode(), std::nullopt);

    store.select(f.root + "/closed");
    EXPECT_EQ(store.selectedTile()->name(), "closed (EACCES)");
    EXPECT_FALSE(store.offersTrash());
    store.requestTrash();
    EXPECT_EQ(store.trashPrompt(), std::nullopt);
    drainPools();
}

} // namespace

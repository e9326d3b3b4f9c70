/*
 * Exercises a watcher of whole folder trees with real changes on disk: creation, renames, bursts,
 * removal of the root, exhausted limits, foreign mounts and stopping. The watcher hands batches of
 * changes to a callback on its own thread, and a recorder stores them under a mutex so that the
 * test thread can wait for a path with given flags. To show that something was not reported, the
 * tests usually make a later, visible change first and wait for that. Failing or blocking system
 * calls are simulated by replacing the init and addWatch functions in the options.
 */
#include "platform/FileTreeWatcher.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using Change = FileTreeWatcher::Change;

namespace {

// Upper bound for waits that should succeed. They return as soon as their condition holds, so a
// generous value costs time only when a test fails.
const auto kPatience = TestEnvironment::patience();

// Gathers every delivered batch and lets the test wait for a condition on
// them without sleeping longer than needed.
class Recorder {
public:
    // The callback keeps a plain pointer to this recorder, which must therefore outlive every
    // watch that was started with it.
    FileTreeWatcher::Deliver deliver()
    {
        return [this](const std::vector<Change>& batch) {
            {
                // The inner block releases the mutex before the notification, so a woken waiter
                // can take it at once.
                std::lock_guard lock(m_mutex);
                m_batches.push_back(batch);
            }
            m_changed.notify_all();
        };
    }

    // True when some change of the path carries all the flags, within the
    // patience.
    bool waitFor(const QString& path, std::uint32_t flags)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before the first sleep, so a change that arrived earlier counts
        // too. Nothing is ever cleared: a wait can be met by any change since the recorder was
        // made.
        return m_changed.wait_for(lock, kPatience, [&] { return findLocked(path, flags); });
    }

    // Answers at once, without waiting. A false result means something only after a later change
    // is known to have arrived.
    bool has(const QString& path, std::uint32_t flags)
    {
        std::lock_guard lock(m_mutex);
        return findLocked(path, flags);
    }

    // Returns copies in order of delivery, so back() is the latest word on the path.
    std::vector<Change> changesOf(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        std::vector<Change> found;
        for (const auto& batch : m_batches)
            for (const Change& change : batch)
                if (change.path == QFile::encodeName(path))
                    found.push_back(change);
        return found;
    }

    size_t batchCount()
    {
        std::lock_guard lock(m_mutex);
        return m_batches.size();
    }

private:
    // The caller must hold the mutex. All flags have to sit in a single change: Renamed in one and
    // IsFolder in another do not match. Paths are compared as encoded bytes, the form in which the
    // watcher reports them.
    bool findLocked(const QString& path, std::uint32_t flags) const
    {
        for (const auto& batch : m_batches)
            for (const Change& change : batch)
                if (change.path == QFile::encodeName(path) && (change.flags & flags) == flags)
                    return true;
        return false;
    }

    // Guards the batches, which the watcher's thread appends to while the test thread reads them.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<Change>> m_batches;
};

// Creates the file when it is missing, so the first call for a path is a creation and later calls
// are modifications. The content is written out when the file closes at the end of the call.
void appendTo(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    file.write(content);
}

class FileTreeWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        // Made before any watch starts, so these folders belong to the initial tree and are not
        // reported as new.
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    }

    void startWatch(FileTreeWatcher::Options options = {})
    {
        ASSERT_TRUE(watcher.start(root, recorder.deliver(), std::move(options)));
        // start() returns before the tree is fully watched. A change made before this wait ends
        // could be missed.
        ASSERT_TRUE(watcher.waitUntilWatching(kPatience));
    }

    QString at(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // watcher ends before the recorder it delivers to and before the folder it watches.
    TestEnvironment::ThrowawayFolder dir;
    QString root;
    Recorder recorder;
    FileTreeWatcher watcher;
};

} // namespace

TEST_F(FileTreeWatcherTest, ReportsCreationChangeAndRemovalOfNestedFiles)
{
    startWatch();
    const QString file = at(QStringLiteral("a/b/deep.txt"));
    appendTo(file);
    EXPECT_TRUE(recorder.waitFor(file, FileTreeWatcher::Created));
    appendTo(file, "more");
    EXPECT_TRUE(recorder.waitFor(file, FileTreeWatcher::Modified));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(recorder.waitFor(file, FileTreeWatcher::Removed));

    // A folder made after the start is watched too, and what was put into it
    // before its watch existed is reported from the listing.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("c/d")));
    // The file may be created before or after the new folder gets its watch. Both ways must lead
    // to a Created change.
    appendTo(at(QStringLiteral("c/d/early.bin")));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("c/d/early.bin")), FileTreeWatcher::Created));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("c")), FileTreeWatcher::Created | FileTreeWatcher::IsFolder));
    // By now early.bin has been reported, so this second file tests that the new folder stays
    // under watch.
    appendTo(at(QStringLiteral("c/d/late.bin")));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("c/d/late.bin")), FileTreeWatcher::Created));
}

TEST_F(FileTreeWatcherTest, MovesInsideAreRenamesAndMovesOutAreRemovals)
{
    TestEnvironment::ThrowawayFolder outside;
    ASSERT_TRUE(QDir(outside.path()).mkpath(QStringLiteral("incoming")));
    appendTo(outside.path() + QStringLiteral("/incoming/big.iso"));
    // Both files exist before the watch starts, so the changes seen for them come from the moves
    // alone.
    appendTo(at(QStringLiteral("a/one.txt")));
    appendTo(at(QStringLiteral("a/two.txt")));
    startWatch();

    ASSERT_TRUE(QFile::rename(at(QStringLiteral("a/one.txt")), at(QStringLiteral("a/b/one.txt"))));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("a/one.txt")), FileTreeWatcher::Renamed));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("a/b/one.txt")), FileTreeWatcher::Renamed));
    // A move inside the tree marks the old and the new path as Renamed. The old one must not also
    // count as removed.
    EXPECT_FALSE(recorder.has(at(QStringLiteral("a/one.txt")), FileTreeWatcher::Removed));

    // The new place lies outside the tree, so there is no second half to pair with and the move is
    // reported as a removal.
    ASSERT_TRUE(QFile::rename(at(QStringLiteral("a/two.txt")), outside.path() + QStringLiteral("/two.txt")));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("a/two.txt")), FileTreeWatcher::Removed));

    // A folder moved in brings its contents into view and under watch.
    ASSERT_TRUE(QDir().rename(outside.path() + QStringLiteral("/incoming"), at(QStringLiteral("incoming"))));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("incoming/big.iso")), FileTreeWatcher::Created));
    appendTo(at(QStringLiteral("incoming/later.iso")));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("incoming/later.iso")), FileTreeWatcher::Created));

    // A folder renamed inside the tree keeps its watch under the new name.
    ASSERT_TRUE(QDir().rename(at(QStringLiteral("a/b")), at(QStringLiteral("a/renamed"))));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("a/renamed")), FileTreeWatcher::Renamed | FileTreeWatcher::IsFolder));
    appendTo(at(QStringLiteral("a/renamed/new.txt")));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("a/renamed/new.txt")), FileTreeWatcher::Created));

    // A folder moved out is no longer watched: changes there stay silent.
    ASSERT_TRUE(QDir().rename(at(QStringLiteral("a/renamed")), outside.path() + QStringLiteral("/gone")));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("a/renamed")), FileTreeWatcher::Removed | FileTreeWatcher::IsFolder));
    appendTo(outside.path() + QStringLiteral("/gone/after.txt"));
    // Serves as a fence: it is made after the change in the moved folder, so once it is reported,
    // a change from there would have been reported too.
    appendTo(at(QStringLiteral("marker")));
    ASSERT_TRUE(recorder.waitFor(at(QStringLiteral("marker")), FileTreeWatcher::Created));
    // Looks under the old path as well as the new one, because a watch left in place would report
    // the file under the folder's former name.
    EXPECT_TRUE(recorder.changesOf(at(QStringLiteral("a/renamed/after.txt"))).empty());
    EXPECT_TRUE(recorder.changesOf(outside.path() + QStringLiteral("/gone/after.txt")).empty());
}

TEST_F(FileTreeWatcherTest, BurstsAreCoalescedAndAReplacedFileIsNotReportedGone)
{
    startWatch();
    const QString file = at(QStringLiteral("a/log.txt"));
    // Each round opens, writes and closes the file, so the burst raises far more events than the
    // three changes allowed below.
    for (int i = 0; i < 200; ++i)
        appendTo(file);
    ASSERT_TRUE(recorder.waitFor(file, FileTreeWatcher::Modified));
    // The first change goes out at once, the rest of the burst as one batch.
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    // Ends early once a second change has arrived; after one second the count is judged as it
    // stands.
    while (std::chrono::steady_clock::now() < deadline && recorder.changesOf(file).size() < 2)
        std::this_thread::sleep_for(10ms);
    EXPECT_LE(recorder.changesOf(file).size(), 3u);

    // Deleted and made again within one latency: the last word is not "gone".
    ASSERT_TRUE(QFile::remove(file));
    appendTo(file);
    // Made last, so its arrival shows that the removal and the new creation before it have been
    // handled.
    appendTo(at(QStringLiteral("a/after-replace")));
    ASSERT_TRUE(recorder.waitFor(at(QStringLiteral("a/after-replace")), FileTreeWatcher::Created));
    const auto changes = recorder.changesOf(file);
    ASSERT_FALSE(changes.empty());
    EXPECT_FALSE(changes.back().flags & FileTreeWatcher::Removed);
    // The removal may not be swallowed either: some change has to carry Removed. As the last one
    // does not, it must be an earlier one.
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(),
                            [](const Change& c) { return c.flags & FileTreeWatcher::Removed; }));
}

TEST_F(FileTreeWatcherTest, RemovingTheRootIsReported)
{
    startWatch();
    // The root has no watched parent that could report its end, so the watcher has to notice this
    // on the root itself.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(root)));
    EXPECT_TRUE(recorder.waitFor(root, FileTreeWatcher::Removed | FileTreeWatcher::IsFolder));
}

TEST_F(FileTreeWatcherTest, WatchLimitLeavesFoldersUnwatchedWithoutFailing)
{
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("full/inner")));
    FileTreeWatcher::Options options;
    const auto real = FileTreeWatcher::System::real();
    options.system.init = real.init;
    // Fails for the one folder with ENOSPC, which is what inotify_add_watch sets when the user's
    // watches are used up, and passes other paths to the real call.
    options.system.addWatch = [real](int fd, const char* path, std::uint32_t mask) {
        if (QByteArray(path).endsWith("/full")) {
            errno = ENOSPC;
            return -1;
        }
        return real.addWatch(fd, path, mask);
    };
    startWatch(std::move(options));
    EXPECT_TRUE(watcher.limitReached());
    // Only the folder whose watch failed is counted. Its subfolder "inner" is not added to the
    // number, although changes in it stay unseen too.
    EXPECT_EQ(watcher.unwatchedFolders(), 1);

    appendTo(at(QStringLiteral("full/inner/unseen")));
    // Made after the unseen file, so waiting for it gives a report from the unwatched folder time
    // to arrive first.
    appendTo(at(QStringLiteral("a/b/seen")));
    EXPECT_TRUE(recorder.waitFor(at(QStringLiteral("a/b/seen")), FileTreeWatcher::Created));
    EXPECT_TRUE(recorder.changesOf(at(QStringLiteral("full/inner/unseen"))).empty());

    watcher.stop();
    EXPECT_TRUE(watcher.limitReached()); // still known after the stop

    // Out of inotify instances: no watch, no crash, the limit is reported.
    FileTreeWatcher::Options noInstances;
    // EMFILE is what inotify_init sets when no further instance is allowed. start() fails at this
    // point, before any folder is watched.
    noInstances.system.init = [] {
        errno = EMFILE;
        return -1;
    };
    EXPECT_FALSE(watcher.start(root, recorder.deliver(), std::move(noInstances)));
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_TRUE(watcher.limitReached());
}

TEST_F(FileTreeWatcherTest, StoppingAndDestroyingEndDeliveries)
{
    // Stopped from inside a delivery: no deadlock, nothing further arrives.
    std::atomic_int deliveries{0};
    std::atomic_bool stopped{false};
    ASSERT_TRUE(watcher.start(root, [&](const std::vector<Change>&) {
        ++deliveries;
        // Runs on the watcher's own thread, so a stop that waited for that thread here would wait
        // for itself.
        watcher.stop();
        // Set only after stop() has returned, so the flag also proves that the call did not hang.
        stopped = true;
    }));
    ASSERT_TRUE(watcher.waitUntilWatching(kPatience));
    appendTo(at(QStringLiteral("first")));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!stopped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(watcher.isWatching());

    // Destroyed while changes are streaming in.
    auto doomed = std::make_unique<FileTreeWatcher>();
    std::atomic_int late{0};
    ASSERT_TRUE(doomed->start(root, [&](const std::vector<Change>&) { ++late; }));
    ASSERT_TRUE(doomed->waitUntilWatching(kPatience));
    // There is no wait between these changes and the destruction, so deliveries may be under way
    // when the watcher goes.
    for (int i = 0; i < 50; ++i)
        appendTo(at(QStringLiteral("a/b/stream-%1").arg(i)));
    doomed.reset();
    // Read after the destructor has returned. From here on the counter may not move.
    const int seen = late;
    appendTo(at(QStringLiteral("a/b/after")));
    std::this_thread::sleep_for(300ms); // two latencies: nothing may come
    EXPECT_EQ(late, seen);
    // The first watcher was stopped during its first delivery, and none of the many later changes
    // may have reached it.
    EXPECT_EQ(deliveries, 1);
}

TEST_F(FileTreeWatcherTest, OnlyFoldersCanBeWatched)
{
    // A missing path, a plain file and a null path are each refused by start(), and the watcher
    // stays idle.
    EXPECT_FALSE(watcher.start(at(QStringLiteral("missing")), recorder.deliver()));
    appendTo(at(QStringLiteral("plain")));
    EXPECT_FALSE(watcher.start(at(QStringLiteral("plain")), recorder.deliver()));
    EXPECT_FALSE(watcher.start(QString(), recorder.deliver()));
    EXPECT_FALSE(watcher.isWatching());
    // With no watch running, the wait answers false; it does not report success for an idle
    // watcher.
    EXPECT_FALSE(watcher.waitUntilWatching(10ms));
    watcher.stop(); // idle: nothing happens
}

// Another file system below the root (here a small memory disk; in life
// /proc, /sys, other disks, network shares) is neither watched nor entered.
TEST_F(FileTreeWatcherTest, OtherFileSystemsBelowTheRootAreNotWatched)
{
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("mounted")));
    // The first function prepares the mount and the second does the checking. The result comes
    // back as text: "skip" where mounts are not allowed, nothing when all went well, otherwise the
    // problems found.
    const QByteArray report = MountNamespace::inChild(
        [&] { return MountNamespace::tmpfs(at(QStringLiteral("mounted"))) && QDir(root).mkpath("mounted/inner"); },
        [&]() -> QByteArray {
            FileTreeWatcher own;
            Recorder seen;
            if (!own.start(root, seen.deliver()) || !own.waitUntilWatching(kPatience))
                return "no watch; ";
            // The two files under the mount come first and the visible one last, so the wait below
            // also covers them.
            appendTo(at(QStringLiteral("mounted/inner/unseen")));
            appendTo(at(QStringLiteral("mounted/top")));
            appendTo(at(QStringLiteral("a/b/seen")));
            // One inotify queue: a change under the mount would come first.
            if (!seen.waitFor(at(QStringLiteral("a/b/seen")), FileTreeWatcher::Created))
                return "the own file system's change was not seen; ";
            QByteArray problems;
            if (!seen.changesOf(at(QStringLiteral("mounted/inner/unseen"))).empty())
                problems += "watched inside the mount; ";
            if (!seen.changesOf(at(QStringLiteral("mounted/top"))).empty())
                problems += "watched the mount's top; ";
            // `seen` is declared after `own` and is destroyed first, so deliveries have to end
            // before this function returns.
            own.stop();
            return problems;
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
}

// A folder the kernel does not answer for (a share that stopped
// responding) holds the watcher's thread; stopping must still return.
TEST_F(FileTreeWatcherTest, StoppingDoesNotWaitForAStuckFolder)
{
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("stuck")));
    // The promises are shared and captured by value, because the thread held in addWatch may still
    // use them after stop() has given up on it.
    auto entered = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    // A std::function needs a callable that can be copied; a shared_future can be, a plain future
    // cannot.
    std::shared_future<void> released = release->get_future().share();
    FileTreeWatcher::Options options;
    const auto real = FileTreeWatcher::System::real();
    options.system.init = real.init;
    options.system.addWatch = [real, entered, released](int fd, const char* path, std::uint32_t mask) {
        if (QByteArray(path).endsWith("/stuck")) {
            // A promise can be set only once, so this relies on the folder being offered for a
            // watch a single time.
            entered->set_value();
            released.wait();
        }
        return real.addWatch(fd, path, mask);
    };
    std::atomic_int deliveries{0};
    // Started directly and not through startWatch(), which would wait for a tree that cannot be
    // fully watched while the folder is stuck.
    ASSERT_TRUE(watcher.start(root, [&](const std::vector<Change>&) { ++deliveries; }, std::move(options)));
    // From here the watcher's thread is known to sit inside addWatch, so stop() really meets a
    // stuck call.
    ASSERT_EQ(entered->get_future().wait_for(kPatience), std::future_status::ready);

    // Runs on another thread, so a stop() that hangs becomes a failed expectation and does not
    // freeze the test.
    auto stopping = std::async(std::launch::async, [&] { watcher.stop(); });
    const bool returned = stopping.wait_for(kPatience) == std::future_status::ready;
    // Released before the result is judged. Even a hanging stop() can then finish, and the wait on
    // the next line ends.
    release->set_value();
    stopping.wait();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(watcher.isWatching());
    // The thread left behind ends by itself and delivers nothing.
    appendTo(at(QStringLiteral("a/b/after")));
    std::this_thread::sleep_for(300ms); // two latencies: nothing may come
    // The freed thread goes on with its real addWatch call after the stop, yet neither it nor the
    // new file may cause a delivery.
    EXPECT_EQ(deliveries, 0);
}

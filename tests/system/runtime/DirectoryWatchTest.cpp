/*
 * Checks that changes below a watched folder reach a handler with the right path and removal flag,
 * and stop when the stream is restarted, stopped or destroyed. Batches arrive on another thread,
 * so an Inbox gathers them under a lock and lets the test wait for an expected event. Tests that
 * watch a real folder call start, then waitUntilWatching, and then change files, since earlier
 * changes could go unseen. The last two tests feed in made-up changes and a failing system call.
 */
#include "system/runtime/DirectoryWatch.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using DirectoryWatch::Event;

namespace {

// An upper bound: waits end as soon as the expected thing happens, so a generous value costs time
// just on failure.
const auto kPatience = TestEnvironment::patience();

// Events received by one handler, with a bounded wait for an expected one.
class Inbox {
public:
    // The handler keeps a pointer to this Inbox, which must outlive the stream. The tests declare
    // the inbox first, so the stream is destroyed before it.
    DirectoryWatch::Handler handler()
    {
        return [this](const QList<Event>& batch) {
            {
                std::lock_guard lock(m_mutex);
                m_events += batch;
                ++m_batches;
            }
            // Notifies after the lock is released, so the woken test can take the mutex at once.
            m_arrived.notify_all();
        };
    }
    // Searches all events received so far, so one that came before the call counts too, and an
    // equal event from an earlier step also satisfies the wait.
    bool waitFor(const Event& event)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, kPatience, [&] { return m_events.contains(event); });
    }
    QList<Event> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Counts calls of the handler, not events; one batch may hold several.
    int batches()
    {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    QList<Event> m_events;
    int m_batches = 0;
};

void appendData(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    file.write("data");
}

bool mentions(const QList<Event>& events, const QString& folder)
{
    return std::any_of(events.begin(), events.end(),
                       [&](const Event& e) { return e.path.startsWith(folder + QLatin1Char('/')); });
}

} // namespace

TEST(DirectoryWatch, RemovalIsFlaggedAndEverythingElseIsNot)
{
    TestEnvironment::ThrowawayFolder dir;
    // Made before the watch starts, so the events below show that existing subfolders are covered,
    // two levels down.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("nested/deeper")));
    const QString file = dir.path() + QStringLiteral("/nested/deeper/movie.mov");
    const QString moved = dir.path() + QStringLiteral("/nested/movie.mov");

    Inbox inbox;
    DirectoryWatch::Stream stream;
    stream.start(dir.path(), inbox.handler());
    ASSERT_TRUE(stream.waitUntilWatching(kPatience));

    appendData(file);
    EXPECT_TRUE(inbox.waitFor({file, false}));
    appendData(file);
    // A rename reports both the new and the old path, neither flagged as removed, though the old
    // path is gone.
    ASSERT_TRUE(QFile::rename(file, moved));
    EXPECT_TRUE(inbox.waitFor({moved, false}));
    EXPECT_TRUE(inbox.waitFor({file, false}));
    ASSERT_TRUE(QFile::remove(moved));
    EXPECT_TRUE(inbox.waitFor({moved, true}));
    // Checked last on purpose: once the removal of the moved file has arrived, the events of the
    // earlier rename should be in the inbox too.
    EXPECT_FALSE(inbox.events().contains(Event{file, true}));
}

TEST(DirectoryWatch, StartingAgainWatchesOnlyTheNewPathForTheNewHandler)
{
    TestEnvironment::ThrowawayFolder first;
    TestEnvironment::ThrowawayFolder second;
    Inbox firstInbox;
    Inbox secondInbox;
    DirectoryWatch::Stream stream;
    stream.start(first.path(), firstInbox.handler());
    ASSERT_TRUE(stream.waitUntilWatching(kPatience));
    appendData(first.path() + QStringLiteral("/before"));
    ASSERT_TRUE(firstInbox.waitFor({first.path() + QStringLiteral("/before"), false}));

    // Starts again without a stop in between; the new path and handler replace the old ones.
    stream.start(second.path(), secondInbox.handler());
    ASSERT_TRUE(stream.waitUntilWatching(kPatience));
    // Counted once the new watch is up, so batches from the first phase aren't mistaken for late
    // ones.
    const int firstBatches = firstInbox.batches();
    appendData(first.path() + QStringLiteral("/ignored"));
    appendData(second.path() + QStringLiteral("/seen"));
    EXPECT_TRUE(secondInbox.waitFor({second.path() + QStringLiteral("/seen"), false}));
    std::this_thread::sleep_for(200ms); // beyond one latency: late events would be here
    EXPECT_EQ(firstInbox.batches(), firstBatches);
    EXPECT_FALSE(mentions(secondInbox.events(), first.path()));
}

TEST(DirectoryWatch, ReleasingOrStoppingEndsDeliveries)
{
    TestEnvironment::ThrowawayFolder dir;
    // Atomic because the handler runs on the stream's thread while the test reads the count.
    std::atomic_int calls{0};
    auto stream = std::make_unique<DirectoryWatch::Stream>();
    stream->start(dir.path(), [&](const QList<Event>&) { ++calls; });
    ASSERT_TRUE(stream->waitUntilWatching(kPatience));
    for (int i = 0; i < 20; ++i)
        appendData(dir.path() + QStringLiteral("/burst-%1").arg(i));
    // Destroyed right after the burst, when deliveries may still be pending. The handler must have
    // finished by the time this returns, or the count below would still move.
    stream.reset();
    const int seen = calls;
    appendData(dir.path() + QStringLiteral("/after-release"));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(calls, seen);

    DirectoryWatch::Stream idle;
    idle.stop(); // nothing to stop
    idle.stop();
    EXPECT_FALSE(idle.isWatching());
    // A folder that doesn't exist leaves the stream idle, without being taken for the watch limit,
    // and stopping afterwards is harmless.
    idle.start(dir.path() + QStringLiteral("/does-not-exist"), [&](const QList<Event>&) { ++calls; });
    EXPECT_FALSE(idle.isWatching());
    EXPECT_FALSE(idle.limitReached());
    idle.stop();
}

TEST(DirectoryWatch, KeepsEveryPathWithItsBytesAndOnlyTheRemovalFlag)
{
    using F = FileTreeWatcher;
    // Eight changes become seven events, as the one with an empty path is dropped. The flag is set
    // by Removed alone: Renamed and MustRescan leave it false.
    const std::vector<F::Change> changes = {
        {"/w/created", F::Created},
        {"/w/gone", F::Removed | F::IsFolder},
        {"/w/caf\xc3\xa9", F::Modified | F::AttributesChanged},
        {"/w/not-\xff-text", F::Removed}, // not UTF-8: still a file
        {"/w/\xef\xbb\xbfmark", F::Created}, // a leading byte-order mark is part of the name
        {"", F::Created},
        {"/w/moved", F::Renamed},
        {"/w", F::MustRescan},
    };
    // The third field keeps the raw bytes where the text can't give them back: \xff isn't valid
    // UTF-8 and turns into U+FFFD, while caf\xc3\xa9 decodes cleanly and needs no copy.
    const QList<Event> expected = {
        {QStringLiteral("/w/created"), false, {}},
        {QStringLiteral("/w/gone"), true, {}},
        {QStringLiteral("/w/caf\u00e9"), false, {}},
        {QStringLiteral("/w/not-\ufffd-text"), true, "/w/not-\xff-text"},
        {QStringLiteral("/w/\ufeffmark"), false, {}},
        {QStringLiteral("/w/moved"), false, {}},
        {QStringLiteral("/w"), false, {}},
    };
    const QList<Event> batch = DirectoryWatch::events(changes);
    EXPECT_EQ(batch, expected);
    // bytes() must return the path as the file system spelled it in both cases, from the kept copy
    // or by encoding the text.
    for (qsizetype i = 0; i < batch.size(); ++i)
        EXPECT_EQ(batch[i].bytes(), (std::vector<QByteArray>{"/w/created", "/w/gone", "/w/caf\xc3\xa9", "/w/not-\xff-text",
                                                             "/w/\xef\xbb\xbfmark", "/w/moved", "/w"}[size_t(i)]));
}

TEST(DirectoryWatch, ReportsTheWatchLimit)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    auto system = FileTreeWatcher::System::real();
    const auto realAdd = system.addWatch;
    system.addWatch = [realAdd](int fd, const char* path, std::uint32_t mask) {
        if (QByteArray(path).endsWith("/sub")) {
            // How inotify reports that the user's watches are used up: -1 with errno set to
            // ENOSPC.
            errno = ENOSPC;
            return -1;
        }
        return realAdd(fd, path, mask);
    };
    DirectoryWatch::Stream stream(system);
    stream.start(dir.path(), [](const QList<Event>&) {});
    ASSERT_TRUE(stream.waitUntilWatching(kPatience));
    // Losing one subfolder doesn't end the watch: the root stays watched while the limit is
    // reported.
    EXPECT_TRUE(stream.isWatching());
    EXPECT_TRUE(stream.limitReached());
    stream.stop();
    // The report outlasts stop(), so it can still be read afterwards.
    EXPECT_TRUE(stream.limitReached());
}

#include "startup/StartupFolderWatch.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <thread>

using TestEnvironment::s;
using TestEnvironment::waitUntil;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 30s;
// Long enough for a batch seen by the watch to have reached the GUI thread
// on an idle machine; a loaded one can only make a wrong call arrive later,
// never make a right one look wrong.
constexpr int kQuietMs = 600;

// Puts a finished file into the folder in one step (a rename), so that the
// watch sees exactly one change.
void dropFile(const QString& scratch, const QString& folder, const QString& name)
{
    const QString staged = scratch + QLatin1Char('/') + name;
    QFile file(staged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<plist/>");
    file.close();
    ASSERT_TRUE(QFile::rename(staged, folder + QLatin1Char('/') + name));
}

void settle(int milliseconds)
{
    (void)waitUntil([] { return false; }, milliseconds);
}

class StartupFolderWatchTest : public ::testing::Test {
protected:
    QString path(const char* relative) const { return root.path() + QLatin1Char('/') + s(relative); }

    TestEnvironment::ThrowawayFolder root;
    TestEnvironment::ThrowawayFolder scratch;
    int calls = 0;
    StartupFolderWatch watch{[this] { ++calls; }};
};

} // namespace

TEST_F(StartupFolderWatchTest, MissingFoldersGiveNoStreamUntilTheyExist)
{
    const QString agents = path("Library/LaunchAgents");
    watch.start({agents, path("shared/LaunchAgents")});
    EXPECT_FALSE(watch.isWatching());
    ASSERT_TRUE(QDir().mkpath(agents));
    settle(kQuietMs);
    EXPECT_EQ(calls, 0);

    watch.start({agents, path("shared/LaunchAgents")});
    ASSERT_TRUE(watch.isWatching());
    ASSERT_TRUE(watch.waitUntilWatching(kPatience));
    dropFile(scratch.path(), agents, s("com.example.agent.plist"));
    EXPECT_TRUE(waitUntil([&] { return calls >= 1; }));
    settle(kQuietMs);
    EXPECT_EQ(calls, 1);
}

TEST_F(StartupFolderWatchTest, AnyChangeInOrBelowAnyFolderCounts)
{
    const QString agents = path("Library/LaunchAgents");
    const QString daemons = path("Library/LaunchDaemons");
    ASSERT_TRUE(QDir().mkpath(agents));
    ASSERT_TRUE(QDir().mkpath(daemons + s("/nested")));
    watch.start({path("missing"), agents, daemons});
    ASSERT_TRUE(watch.waitUntilWatching(kPatience));

    dropFile(scratch.path(), daemons + s("/nested"), s("deep.plist"));
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
    ASSERT_TRUE(QFile::remove(daemons + s("/nested/deep.plist")));
    EXPECT_TRUE(waitUntil([&] { return calls == 2; }));
    dropFile(scratch.path(), agents, s("a.plist"));
    EXPECT_TRUE(waitUntil([&] { return calls == 3; }));
}

TEST_F(StartupFolderWatchTest, NothingArrivesAfterStop)
{
    const QString agents = path("Library/LaunchAgents");
    ASSERT_TRUE(QDir().mkpath(agents));
    watch.start({agents});
    ASSERT_TRUE(watch.waitUntilWatching(kPatience));

    // A change the watch has seen but the GUI thread not yet handled is
    // dropped by stopping.
    dropFile(scratch.path(), agents, s("seen.plist"));
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    watch.stop();
    EXPECT_FALSE(watch.isWatching());
    dropFile(scratch.path(), agents, s("after.plist"));
    settle(kQuietMs);
    EXPECT_EQ(calls, 0);

    // Starting again watches again; the old start's changes stay dropped.
    watch.start({agents});
    ASSERT_TRUE(watch.waitUntilWatching(kPatience));
    dropFile(scratch.path(), agents, s("again.plist"));
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
}

TEST_F(StartupFolderWatchTest, ReleasingAWatchWithChangesPendingIsQuiet)
{
    const QString agents = path("Library/LaunchAgents");
    ASSERT_TRUE(QDir().mkpath(agents));
    int released = 0;
    auto shortLived = std::make_unique<StartupFolderWatch>([&] { ++released; });
    shortLived->start({agents});
    ASSERT_TRUE(shortLived->waitUntilWatching(kPatience));
    for (int i = 0; i < 20; ++i)
        dropFile(scratch.path(), agents, s("burst-%1.plist").arg(i));
    std::this_thread::sleep_for(200ms);
    shortLived.reset();
    settle(kQuietMs);
    EXPECT_EQ(released, 0);
}

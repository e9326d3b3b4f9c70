/*
 * Tests how a pool of folder readers copes with opens that do not return in time. A test submits
 * numbered jobs and takes their listings, while a hook can hold opens of a folder named stall at a
 * shared gate. A job over its limit is answered as given up, and its reader counts as stuck until
 * the open returns. That count is shared by all pools, so every test has to start and end with it
 * at zero.
 */
#include "diskmap/scanner/ReadPool.h"
#include "diskmap/scanner/SpaceMapScanner.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <thread>

#include <cerrno>
#include <unistd.h>
#include "support/TestEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string bytesOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A hook that stalls every open of a path ending in "/stall".
ReadPool::Hook stallingAt(const std::shared_ptr<Gate>& gate)
{
    // The hook shares ownership of the gate, so a reader that is still held keeps it alive.
    return [gate](const std::string& path) {
        // The length is checked first: for a shorter path, size() - 6 would wrap around and
        // compare() would throw.
        if (path.size() >= 6 && path.compare(path.size() - 6, 6, "/stall") == 0)
            gate->pass();
    };
}

class ReadPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A reader still stuck from an earlier test would lower the number of readers this test's
        // pools may start.
        ASSERT_EQ(SpaceMapScanner::stuckReaders(), 0);
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/stall"));
        // plain holds two entries, inner and file, which the listing test counts.
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/plain/inner"));
        QFile file(dir.path() + "/plain/file");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { EXPECT_TRUE(waitUntilNoReaderIsStuck()); }

    TestEnvironment::ThrowawayFolder dir;
};

} // namespace

TEST_F(ReadPoolTest, AnOpenThatDoesNotReturnIsGivenUpAndItsReaderWrittenOff)
{
    // The scanner's 2 s limit against a 3 s stall, scaled down tenfold; the
    // stall ends when the test opens the gate, after the write-off.
    const auto gate = std::make_shared<Gate>();
    const auto pool = ReadPool::create(0.2, stallingAt(gate));
    // The limit counts from the open, which may start as soon as it is submitted.
    const Clock::time_point start = Clock::now();
    pool->submit(0, bytesOf(dir.path() + "/stall"));
    pool->submit(1, bytesOf(dir.path() + "/plain"));

    const std::optional<Listing> stalled = pool->take(0);
    const double waited = secondsSince(start);
    ASSERT_TRUE(stalled);
    EXPECT_EQ(*stalled, Listing::givenUp());
    // The full limit has to pass before the job is given up; the upper bound leaves room for a
    // slow machine.
    EXPECT_GE(waited, 0.2);
    EXPECT_LT(waited, 1.5);
    EXPECT_EQ(SpaceMapScanner::stuckReaders(), 1);

    // Another reader serves the rest meanwhile.
    const std::optional<Listing> plain = pool->take(1);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->opened);
    EXPECT_FALSE(plain->timedOut);
    EXPECT_EQ(plain->entries.size(), 2u);

    // The open returns: the count drops back and the thread ends.
    gate->open();
    EXPECT_TRUE(waitUntilNoReaderIsStuck());
    pool->shutdown();
}

TEST_F(ReadPoolTest, FourReadersStuckFromEarlierScansLeaveANewPoolNone)
{
    const auto gate = std::make_shared<Gate>();
    std::vector<std::shared_ptr<ReadPool>> earlier;
    for (int i = 0; i < 4; ++i) {
        earlier.push_back(ReadPool::create(0.05, stallingAt(gate)));
        earlier.back()->submit(0, bytesOf(dir.path() + "/stall"));
        const std::optional<Listing> listing = earlier.back()->take(0);
        ASSERT_TRUE(listing);
        EXPECT_TRUE(listing->timedOut);
        // Shutting down does not lower the count, as the thread still hangs in its open. Each
        // round therefore adds one, up to 4.
        earlier.back()->shutdown();
    }
    EXPECT_EQ(SpaceMapScanner::stuckReaders(), 4);

    const auto pool = ReadPool::create(2.0);
    EXPECT_EQ(pool->allowed(), 0);
    pool->submit(0, bytesOf(dir.path() + "/plain"));
    const Clock::time_point start = Clock::now();
    const std::optional<Listing> listing = pool->take(0);
    // Four stuck readers use up the four a pool may have, so the answer comes at once and not
    // after the 2 s limit.
    EXPECT_LT(secondsSince(start), 0.5);
    ASSERT_TRUE(listing);
    EXPECT_EQ(*listing, Listing::givenUp());
    EXPECT_EQ(pool->started(), 0);
    pool->shutdown();

    gate->open();
    EXPECT_TRUE(waitUntilNoReaderIsStuck());
    EXPECT_EQ(ReadPool::create(2.0)->allowed(), 4);
}

TEST_F(ReadPoolTest, CancellingAWaitingTakeAnswersNothing)
{
    const auto gate = std::make_shared<Gate>();
    // The limit of 30 s cannot run out here, so an early return can only come from the cancel.
    const auto pool = ReadPool::create(30.0, stallingAt(gate));
    pool->submit(0, bytesOf(dir.path() + "/stall"));
    ASSERT_TRUE(gate->waitForArrivals(1));
    std::atomic_bool cancelled{false};
    std::thread canceller([&] { cancelled = true; });
    const Clock::time_point start = Clock::now();
    const std::optional<Listing> listing = pool->take(0, &cancelled);
    canceller.join();
    EXPECT_FALSE(listing);
    EXPECT_LT(secondsSince(start), 1.0);
    // Stopped before its time ran out: not counted as stuck.
    pool->shutdown();
    EXPECT_EQ(SpaceMapScanner::stuckReaders(), 0);
    gate->open();
}

TEST_F(ReadPoolTest, ListingsReportFailedOpensAndUnknownJobsTimeOut)
{
    ASSERT_EQ(::symlink("plain", QFile::encodeName(dir.path() + "/alias").constData()), 0);
    const auto pool = ReadPool::create(2.0);
    pool->submit(0, bytesOf(dir.path() + "/alias"));
    const std::optional<Listing> alias = pool->take(0);
    ASSERT_TRUE(alias);
    EXPECT_FALSE(alias->opened);
    // The open does not follow a link in the last place, so it fails although plain itself is
    // readable.
    EXPECT_EQ(alias->openErrno, ELOOP);
    pool->submit(1, bytesOf(dir.path() + "/missing"));
    const std::optional<Listing> missing = pool->take(1);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->openErrno, ENOENT);
    EXPECT_EQ(pool->take(7), Listing::givenUp());
    pool->shutdown();
}

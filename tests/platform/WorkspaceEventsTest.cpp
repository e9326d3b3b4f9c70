/*
 * Checks the comparisons behind mount and wake events on given values, then starts and stops the
 * real watches.
 */
#include "platform/WorkspaceEvents.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkspaceEvents, MountChanges)
{
    using Change = MountWatch::Change;
    // The first flag of a change tells that something was added, the second that something went.
    // Swapping /a for /b sets both, while the same mounts in another order set neither.
    const struct {
        QStringList before;
        QStringList after;
        Change change;
    } cases[] = {
        {{"/"}, {"/"}, {false, false}},
        {{"/"}, {"/", "/run/media/ann/USB"}, {true, false}},
        {{"/", "/run/media/ann/USB"}, {"/"}, {false, true}},
        {{"/", "/a"}, {"/", "/b"}, {true, true}},
        {{"/a", "/"}, {"/", "/a"}, {false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountWatch::compare(c.before, c.after), c.change) << c.before.join(',').toStdString();
}

TEST(WorkspaceEvents, ASleepIsAGapBetweenTheClocksThatGrew)
{
    // The arguments are the earlier and the later gap. Growth of 1'900'000'000 is not yet a sleep,
    // growth of 2'100'000'000 is, so the limit lies between them.
    EXPECT_FALSE(WakeWatch::woke(5'000'000'000, 5'000'000'000));
    EXPECT_FALSE(WakeWatch::woke(5'000'000'000, 6'900'000'000));
    EXPECT_TRUE(WakeWatch::woke(5'000'000'000, 7'100'000'000));
    EXPECT_GT(WakeWatch::sleptSoFar(), -1'000'000); // the two clocks are read one after the other

    // The watches start and stop on this machine without calling anyone.
    int calls = 0;
    auto mounts = std::make_unique<MountWatch>([&calls] { ++calls; }, [&calls] { ++calls; });
    auto wakes = std::make_unique<WakeWatch>([&calls] { ++calls; });
    // Both watches are destroyed before the count is checked, so a call made while stopping would
    // be noticed too.
    mounts.reset();
    wakes.reset();
    EXPECT_EQ(calls, 0);
}

} // namespace

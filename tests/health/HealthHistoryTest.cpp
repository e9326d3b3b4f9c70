/*
 * Checks how health readings taken over time are folded into one entry per UTC day, and how those
 * entries come back as sparkline points. A test builds readings with readingsOf, passes them to
 * record() with the set of watched volumes and a time, then looks at history.days or asks
 * freeSpace and batteryCapacity for points. The list of days stays sorted, holds at most 365
 * entries, and keeps the lowest values seen within a day. Times are offsets from the fixed origin
 * of moment(), so 86'400 seconds is exactly one day on.
 */
#include "health/DriveHealthModel.h"

#include "HealthTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Without a percent the battery is left as default-constructed, which stands for a reading with no
// battery in it; that differs from a fresh battery whose percent is absent.
HealthReadings readingsOf(QList<VolumeReading> volumes, std::optional<qint64> batteryPercent = std::nullopt)
{
    HealthReadings readings;
    readings.volumes = std::move(volumes);
    if (batteryPercent)
        readings.battery =
            Sourced<Battery>::fresh(Battery::of({BatteryCondition::normal, 10, batteryPercent, false}), moment());
    return readings;
}

const std::set<VolumeID> kWatchedA{VolumeID{"A"}};

// Returns what one reading leaves in the day's entry. The history is new for each call, since a
// shared one would keep the lowest value of earlier cases. If no day was recorded, value(0) gives
// an empty day and at() throws, so the test cannot pass by accident.
float storedFor(qint64 free)
{
    HealthHistory history;
    history.record(readingsOf({volume("A", 100 * GB, free)}), kWatchedA, moment());
    return history.days.value(0).minFreeGB.at(VolumeID{"A"});
}

TEST(HealthHistory, FreeSpaceIsStoredInGigabytesToOneDecimal)
{
    // Halves round away from zero, on both sides of it: 12.25 becomes 12.3, 0.05 becomes 0.1 and
    // -1.25 becomes -1.3, while one byte less than 0.05 GB becomes 0. The comparison is exact, so
    // the stored value must be the very float nearest to the tenth.
    const struct {
        qint64 free;
        float stored;
    } cases[] = {{12'345'678'901, 12.3f}, {12'250'000'000, 12.3f}, {12'350'000'000, 12.4f},
                 {50'000'000, 0.1f},      {49'999'999, 0.0f},      {-1'250'000'000, -1.3f}};
    for (const auto& c : cases)
        EXPECT_EQ(storedFor(c.free), c.stored) << c.free;
}

TEST(HealthHistory, OneDayKeepsTheLowestValues)
{
    HealthHistory history;
    const std::set<VolumeID> both{VolumeID{"A"}, VolumeID{"B"}};
    // Volume A goes 12.3, 11, 13 during the day, so the lowest is neither the first nor the last
    // value; keeping either of those would fail.
    history.record(readingsOf({volume("A", 0, 12'300'000'000)}, 91), kWatchedA, moment(100));
    history.record(readingsOf({volume("A", 0, 11 * GB)}), kWatchedA, moment(200)); // no percent keeps 91
    history.record(readingsOf({volume("A", 0, 13 * GB), volume("B", 0, 7 * GB)}, 93), both, moment(300));
    // No volume is read or watched here, yet the percent still merges into the day: the lowest of
    // 91, 93 and 90 is 90.
    history.record(readingsOf({}, 90), {}, moment(400));
    ASSERT_EQ(history.days.size(), 1);
    const HealthHistory::Day& day = history.days[0];
    EXPECT_EQ(day.day, HealthHistory::dayNumber(moment()));
    EXPECT_EQ(day.minFreeGB.at(VolumeID{"A"}), 11.0f);
    EXPECT_EQ(day.minFreeGB.at(VolumeID{"B"}), 7.0f); // watched from the middle of the day
    EXPECT_EQ(day.batteryMaxPercent, 90);
}

TEST(HealthHistory, NothingToRecordAddsNoDay)
{
    HealthHistory history;
    // A volume that is read but not watched leaves nothing to store.
    history.record(readingsOf({volume("A", 0, GB)}), {}, moment());
    // The reverse: A is watched, but only B was read.
    history.record(readingsOf({volume("B", 0, GB)}), kWatchedA, moment());
    HealthReadings noPercent = readingsOf({});
    // A battery is present but has no percent, so it must not open a day either.
    noPercent.battery = Sourced<Battery>::fresh(Battery::of({}), moment());
    history.record(noPercent, kWatchedA, moment());
    EXPECT_TRUE(history.days.isEmpty());

    // A percent alone is enough for a day, and its map of volumes stays empty.
    history.record(readingsOf({}, 88), kWatchedA, moment());
    ASSERT_EQ(history.days.size(), 1);
    EXPECT_TRUE(history.days[0].minFreeGB.empty());
    EXPECT_EQ(history.days[0].batteryMaxPercent, 88);
}

TEST(HealthHistory, DaysAreUtcDays)
{
    // In this POSIX notation the minus sign means ahead of UTC, so local time is UTC plus nine
    // hours. The two instants below are 08:59:59 and 09:00:00 on the same local date but lie
    // either side of midnight UTC; counting local days would merge them.
    const TestEnvironment::ScopedTimeZone tokyo("JST-9");
    HealthHistory history;
    history.record(readingsOf({volume("A", 0, GB)}), kWatchedA, moment(86'399));
    // Passed as local time on purpose: the day has to come from the instant, not from the date the
    // QDateTime shows.
    history.record(readingsOf({volume("A", 0, 2 * GB)}), kWatchedA, moment(86'400).toLocalTime());
    ASSERT_EQ(history.days.size(), 2);
    EXPECT_EQ(history.days[1].day, history.days[0].day + 1);
    const QList<SparkPoint> points = history.freeSpace(VolumeID{"A"}, moment(86'400));
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[1].day, moment(86'400));
    EXPECT_EQ(points[1].day.toMSecsSinceEpoch() % 86'400'000, 0);
    EXPECT_EQ(points[1].value, 2.0);
}

TEST(HealthHistory, KeepsTheNewest365DaysAndInsertsAnEarlierDayInOrder)
{
    HealthHistory history;
    // Fills the history exactly to its limit, so the next new day is the first that pushes one
    // out.
    for (int i = 0; i < 365; ++i)
        history.record(readingsOf({volume("A", 0, i * GB)}), kWatchedA, moment(qint64(i) * 86'400));
    ASSERT_EQ(history.days.size(), 365);
    const qint64 first = history.days.first().day;

    // Merging into a stored day removes nothing.
    history.record(readingsOf({volume("A", 0, 0)}), kWatchedA, moment(10 * 86'400));
    EXPECT_EQ(history.days.size(), 365);

    history.record(readingsOf({volume("A", 0, GB)}), kWatchedA, moment(365 * 86'400));
    ASSERT_EQ(history.days.size(), 365);
    EXPECT_EQ(history.days.first().day, first + 1);

    // The clock went back: a day before the oldest goes in first and, being
    // the oldest of 366, out again at once; a missing day inside goes in order.
    history.record(readingsOf({volume("A", 0, GB)}), kWatchedA, moment(-86'400));
    EXPECT_EQ(history.days.first().day, first + 1);
    // Leaves 364 days, so the day put back below fits without pushing out the oldest. The days are
    // consecutive, which makes the number after days[99] the one just removed.
    history.days.removeAt(100);
    const qint64 gap = history.days[99].day + 1;
    history.record(readingsOf({volume("A", 0, GB)}), kWatchedA, HealthHistory::dayStart(gap).addSecs(5));
    EXPECT_EQ(history.days[100].day, gap);
    EXPECT_TRUE(std::is_sorted(history.days.cbegin(), history.days.cend(),
                               [](const auto& a, const auto& b) { return a.day < b.day; }));
}

TEST(HealthHistory, SparklinesShowTheLast90RecordedDaysThroughTheDate)
{
    HealthHistory history;
    EXPECT_TRUE(history.freeSpace(VolumeID{"A"}, moment()).isEmpty());
    for (int i = 0; i < 120; ++i) {
        QList<VolumeReading> volumes{volume("A", 0, i * GB)};
        if (i % 2 == 0)
            volumes.append(volume("B", 0, GB));
        // Integer division lowers the percent by one every ten days, so day 119 has 100 - 11 = 89.
        // B is present on even days only, 60 of the 120.
        history.record(readingsOf(volumes, 100 - i / 10), {VolumeID{"A"}, VolumeID{"B"}}, moment(qint64(i) * 86'400));
    }
    const QList<SparkPoint> all = history.freeSpace(VolumeID{"A"}, moment(119 * 86'400));
    // The window covers days 30 to 119, and A's value equals the day's index, so the first point
    // shows where the window starts.
    ASSERT_EQ(all.size(), 90);
    EXPECT_EQ(all.first().value, 30.0);
    EXPECT_EQ(all.first().day, moment(30 * 86'400));
    EXPECT_EQ(all.last().value, 119.0);
    // The 90 days are picked before looking for the volume: the even days from 30 to 118 are 45.
    // Picking the last 90 points of B would have given 60.
    EXPECT_EQ(history.freeSpace(VolumeID{"B"}, moment(119 * 86'400)).size(), 45); // missing days give no point
    EXPECT_EQ(history.freeSpace(VolumeID{"A"}, moment(9 * 86'400 + 5)).size(), 10); // later days left out
    EXPECT_EQ(history.batteryCapacity(moment(119 * 86'400)).last().value, 89.0);
}

} // namespace

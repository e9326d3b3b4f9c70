/*
 * Pins the exact wording of the storage health texts: spoken amounts, clock times, labels for
 * volumes, drives and batteries, the headline and the alert messages. Tests pass plain values in
 * and compare finished strings, so a change of wording or punctuation shows up here. Amounts and
 * times recur inside the longer texts, which is why they are also tested on their own for
 * rounding, locale and time zone. Two tests change process-wide settings that must be put back
 * before others run.
 */
#include "health/StorageHealthCopy.h"

#include "HealthTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <ctime>
#include <limits>

namespace {

TEST(StorageHealthCopy, SpokenAmountsInWords)
{
    // Units step by 1000 and one decimal is kept, with halves rounded up and a zero dropped. The
    // unit follows from the rounded value: 999,949 stays at 999.9 kilobytes, while 999,950 would
    // print as 1000 and moves on to 1 megabyte. Likewise 1049 rounds to 1 and takes the singular.
    // The sign is dropped, and the smallest qint64 has no positive counterpart in that type, so
    // plain negation would overflow.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {-1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 kilobyte"},
        {1049, "1 kilobyte"},
        {1050, "1.1 kilobytes"},
        {1450, "1.5 kilobytes"},
        {999'949, "999.9 kilobytes"},
        {999'950, "1 megabyte"},
        {1'050'000, "1.1 megabytes"},
        {12'345'678'901, "12.3 gigabytes"},
        {15 * GB, "15 gigabytes"},
        {2'000'000'000'000'000'000, "2000 petabytes"},
        {std::numeric_limits<qint64>::max(), "9223.4 petabytes"},
        {std::numeric_limits<qint64>::min(), "9223.4 petabytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageHealthCopy::spoken(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(StorageHealthCopy, NumbersIgnoreTheUsersLocale)
{
    const QLocale before;
    // Copied into a string because a later setlocale call may overwrite what the returned pointer
    // refers to.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be missing here; the default locale still changes
    // German would write 1,5 and 2.000 here. The checks are non-fatal, so the restoring lines
    // below run even after a mismatch and later tests do not inherit the locale.
    EXPECT_EQ(StorageHealthCopy::spoken(1450), "1.5 kilobytes");
    EXPECT_EQ(StorageHealthCopy::spoken(2'000'000'000'000'000'000), "2000 petabytes");
    EXPECT_EQ(StorageHealthCopy::sparklineSummary({{moment(), 1234.5}}),
              "Free space went from 1234.5 to 1234.5 gigabytes over 1 day");
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    QLocale::setDefault(before);
}

TEST(StorageHealthCopy, ClockTimeIsUtcWhateverTheTimeZone)
{
    // POSIX zone strings count west as positive, so "JST-9" is nine hours ahead of UTC; 15:07 UTC
    // would read 12:07 AM if local time leaked in.
    const TestEnvironment::ScopedTimeZone tokyo("JST-9");
    const QDateTime afternoon(QDate(2025, 3, 1), QTime(15, 7), Qt::UTC);
    EXPECT_EQ(StorageHealthCopy::shortTime(afternoon), "3:07 PM");
    EXPECT_EQ(StorageHealthCopy::shortTime(afternoon.toLocalTime()), "3:07 PM");
    EXPECT_EQ(StorageHealthCopy::shortTime(moment()), "12:00 AM");
}

TEST(StorageHealthCopy, VolumeLabels)
{
    const ResolvedThresholds lines{15 * GB, 5 * GB};
    // The two lines are spoken while the level is ok and dropped once it is low or critical.
    // Without thresholds the level is ignored and the volume reads as not watched.
    EXPECT_EQ(StorageHealthCopy::volumeLabel("Data", 12'345'678'901, StorageLevel::ok, lines),
              "Data, 12.3 gigabytes available, OK. Low below 15 gigabytes, critical below 5 gigabytes.");
    EXPECT_EQ(StorageHealthCopy::volumeLabel("Data", 12 * GB, StorageLevel::low, lines),
              "Data, 12 gigabytes available, low.");
    EXPECT_EQ(StorageHealthCopy::volumeLabel("Data", 1 * GB, StorageLevel::critical, lines),
              "Data, 1 gigabyte available, critical.");
    for (StorageLevel level : {StorageLevel::ok, StorageLevel::low, StorageLevel::critical})
        EXPECT_EQ(StorageHealthCopy::volumeLabel("USB", 1000, level, std::nullopt),
                  "USB, 1 kilobyte available, not watched.");
}

TEST(StorageHealthCopy, SparklineSummaries)
{
    EXPECT_EQ(StorageHealthCopy::sparklineSummary({}), "");
    EXPECT_EQ(StorageHealthCopy::sparklineSummary({{moment(), 12}}),
              "Free space went from 12 to 12 gigabytes over 1 day");
    // 12.3f widened to double is about 12.3000002, so the expected text depends on rounding.
    EXPECT_EQ(StorageHealthCopy::sparklineSummary({{moment(), double(12.3f)}, {moment(86'400), 11}}),
              "Free space went from 12.3 to 11 gigabytes over 2 days");
    // Days are points, not the calendar span between them.
    EXPECT_EQ(StorageHealthCopy::sparklineSummary({{moment(), 1}, {moment(86'400 * 30), 2}, {moment(86'400 * 40), 3}}),
              "Free space went from 1 to 3 gigabytes over 3 days");
}

TEST(StorageHealthCopy, DriveLabels)
{
    const DriveReading ssd = drive("SSD A", SmartStatus::verified, true, 512 * GB);
    EXPECT_EQ(StorageHealthCopy::driveLabel(ssd, std::nullopt), "SSD A, internal, 512 gigabytes, health verified");
    DriveReading failing = drive("Ext", SmartStatus::failing, false, 2000 * GB);
    EXPECT_EQ(StorageHealthCopy::driveLabel(failing, std::nullopt), "Ext, external, 2 terabytes, health failing");
    const DriveReading unknown = drive("Stick", SmartStatus::notAvailable, false);
    EXPECT_EQ(StorageHealthCopy::driveLabel(unknown, std::nullopt),
              "Stick, external, health not available for this drive");

    const QDateTime known(QDate(2025, 3, 1), QTime(15, 7, 30), Qt::UTC);
    // With a read error the status comes from the error, not from the drive's own verified value,
    // and the capacity is left out. Seconds are cut, so 15:07:30 reads 3:07 PM.
    EXPECT_EQ(StorageHealthCopy::driveLabel(ssd, StorageHealthCopy::ReadError{known, SmartStatus::failing}),
              "SSD A, internal, couldn't read drive status, last known health failing at 3:07 PM");
    EXPECT_EQ(StorageHealthCopy::driveLabel(ssd, StorageHealthCopy::ReadError{std::nullopt, SmartStatus::notAvailable}),
              "SSD A, internal, couldn't read drive status, last known health not available for this drive at an "
              "earlier check");
}

TEST(StorageHealthCopy, Headlines)
{
    // Leaves the thresholds empty for an unwatched volume, whose critical level must then not
    // reach the headline.
    const auto row = [](StorageLevel level, bool watched) {
        VolumeRow r;
        r.level = level;
        if (watched)
            r.thresholds = ResolvedThresholds{15 * GB, 5 * GB};
        return r;
    };
    EXPECT_EQ(StorageHealthCopy::headline({}, 0), "Storage looks fine");
    // A failing drive outranks a critically low volume. Among volumes the worse level wins, so a
    // low one listed first does not hide a critical one after it.
    EXPECT_EQ(StorageHealthCopy::headline({row(StorageLevel::critical, true)}, 1), "A drive is failing");
    EXPECT_EQ(StorageHealthCopy::headline({}, 3), "3 drives are failing");
    EXPECT_EQ(StorageHealthCopy::headline({row(StorageLevel::low, true), row(StorageLevel::critical, true)}, 0),
              "Space is critically low");
    EXPECT_EQ(StorageHealthCopy::headline({row(StorageLevel::low, true)}, 0), "Space is low");
    EXPECT_EQ(StorageHealthCopy::headline({row(StorageLevel::critical, false)}, 0), "Storage looks fine");
}

TEST(StorageHealthCopy, BatteryLabels)
{
    EXPECT_EQ(StorageHealthCopy::batteryLabel({BatteryCondition::normal, 312, 87, false}),
              "Battery, normal, 312 cycles, 87 percent maximum capacity, not charging.");
    // Values the battery does not give are left out along with their commas.
    EXPECT_EQ(StorageHealthCopy::batteryLabel({BatteryCondition::normal, std::nullopt, std::nullopt, false}),
              "Battery, normal, not charging.");
    EXPECT_EQ(StorageHealthCopy::batteryLabel({BatteryCondition::serviceRecommended, 1, std::nullopt, true}),
              "Battery, service recommended, 1 cycles, charging.");
}

TEST(StorageHealthCopy, AlertTexts)
{
    HealthReadings readings;
    readings.volumes = {volume("A", 100 * GB, 12'345'678'901, true, "Macintosh HD")};
    const Delivery low = StorageHealthCopy::delivery(AlertKey::low(VolumeID{"A"}), readings);
    EXPECT_EQ(low, (Delivery{AlertKey::low(VolumeID{"A"}), "Low space on Macintosh HD", "12.3 gigabytes available."}));
    const Delivery critical = StorageHealthCopy::delivery(AlertKey::critical(VolumeID{"A"}), readings);
    EXPECT_EQ(critical.title, "Very little space on Macintosh HD");
    // No reading has the id B, so the text falls back to a neutral name and 0 bytes.
    const Delivery missing = StorageHealthCopy::delivery(AlertKey::low(VolumeID{"B"}), readings);
    EXPECT_EQ(missing.title, "Low space on This volume");
    EXPECT_EQ(missing.body, "0 bytes available.");

    EXPECT_EQ(StorageHealthCopy::delivery(AlertKey::batteryBelowEighty(), readings).body,
              "Maximum capacity dropped below 80 percent.");
    // A failed read still holds the last known 79 percent, and the body uses it. Without a
    // percentage, as just above and with the absent battery below, a fixed sentence takes its
    // place.
    readings.battery = Sourced<Battery>::failed(Battery::of({BatteryCondition::normal, 500, 79, false}),
                                                moment(), moment(60));
    const Delivery battery = StorageHealthCopy::delivery(AlertKey::batteryBelowEighty(), readings);
    EXPECT_EQ(battery.title, "Battery capacity dropped");
    EXPECT_EQ(battery.body, "Maximum capacity is 79 percent.");
    readings.battery = Sourced<Battery>::fresh(Battery::absent(), moment());
    EXPECT_EQ(StorageHealthCopy::delivery(AlertKey::batteryBelowEighty(), readings).body,
              "Maximum capacity dropped below 80 percent.");
}

} // namespace

/*
 * Checks the texts, colour names and flags that the drive health view is given for volumes, drives
 * and the battery. Two helpers build volume rows, and the tests pass them to the copy functions
 * and compare the strings or the keys of the returned maps. A theme running through the volume
 * tests is that a level counts only when the volume is watched, which shows in the row as
 * thresholds being set. Map keys and colour names are plain strings here, so renaming one in the
 * copy functions has to be matched in these tests.
 */
#include "health/DriveHealthViewCopy.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A level makes the row watched, with thresholds of 50 GB and 15 GB. The level is taken as given
// and not worked out from the free space, so a test can pair any two. Without a level the
// thresholds stay unset.
VolumeRow row(const QString& id, qint64 free, std::optional<StorageLevel> watchedLevel, qint64 capacity = 500 * GB)
{
    VolumeRow r;
    r.id = VolumeID{id};
    r.name = id + QStringLiteral(" Volume");
    r.capacity = capacity;
    r.importantFree = free;
    if (watchedLevel) {
        r.thresholds = ResolvedThresholds{50 * GB, 15 * GB};
        r.level = *watchedLevel;
    }
    r.chipText = QStringLiteral("chip");
    return r;
}

// Sets a level but no thresholds, to show that the level alone must not raise a banner or colour a
// chip.
VolumeRow unwatched(const QString& id, qint64 free, StorageLevel level)
{
    VolumeRow r = row(id, free, std::nullopt);
    r.level = level;
    return r;
}

const QString kBannerTail =
    QStringLiteral(" left, counting space macOS can free on its own. Find big files or review junk to make room.");

TEST(DriveHealthViewCopy, LowBannerNamesTheFirstWatchedLowVolume)
{
    // Sizes are decimal: 8,400,000,000 bytes read as 8.4 GB, and whole gigabytes keep one decimal,
    // as in 30.0 GB. Below a thousand the plain byte count is shown, as in 999 B. A no-break space
    // joins number and unit.
    const struct {
        const char* what;
        QList<VolumeRow> volumes;
        std::optional<QString> banner;
    } cases[] = {
        {"no volumes", {}, std::nullopt},
        {"all fine", {row("A", 300 * GB, StorageLevel::ok)}, std::nullopt},
        {"one low", {row("A", 8'400'000'000, StorageLevel::low)},
         QStringLiteral("A Volume is low on space. 8.4\u00a0GB") + kBannerTail},
        {"two low: the first in the list",
         {row("A", 30 * GB, StorageLevel::low), row("B", 20 * GB, StorageLevel::low)},
         QStringLiteral("A Volume is low on space. 30.0\u00a0GB") + kBannerTail},
        {"critical gives none", {row("A", 1 * GB, StorageLevel::critical)}, std::nullopt},
        {"critical before low: the low one",
         {row("A", 1 * GB, StorageLevel::critical), row("B", 20 * GB, StorageLevel::low)},
         QStringLiteral("B Volume is low on space. 20.0\u00a0GB") + kBannerTail},
        {"unwatched low gives none", {unwatched("A", 20 * GB, StorageLevel::low)}, std::nullopt},
        {"unwatched low, then watched low",
         {unwatched("A", 20 * GB, StorageLevel::low), row("B", 999, StorageLevel::low)},
         QStringLiteral("B Volume is low on space. 999\u00a0B") + kBannerTail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveHealthViewCopy::lowBanner(c.volumes), c.banner) << c.what;
}

TEST(DriveHealthViewCopy, ChipToneFollowsTheLevelOnlyWhenWatched)
{
    // The free space is 1 byte in each row, so only the level and the watching can account for the
    // different tones.
    EXPECT_EQ(DriveHealthViewCopy::chipTone(row("A", 1, StorageLevel::ok)), "ok");
    EXPECT_EQ(DriveHealthViewCopy::chipTone(row("A", 1, StorageLevel::low)), "warn");
    EXPECT_EQ(DriveHealthViewCopy::chipTone(row("A", 1, StorageLevel::critical)), "bad");
    EXPECT_EQ(DriveHealthViewCopy::chipTone(unwatched("A", 1, StorageLevel::critical)), "neutral");
    // No volume at all gets the same tone as an unwatched one.
    EXPECT_EQ(DriveHealthViewCopy::chipTone(std::nullopt), "neutral");
}

TEST(DriveHealthViewCopy, WellInItsTwoForms)
{
    // Two points are enough to draw a line; the last case below has a single point and must show
    // none.
    const QList<SparkPoint> twoDays{{moment(), 40}, {moment(86400), 38}};
    // The low zone needs a watched volume, a level of low or critical, and a sparkline to lie in.
    // With one point it is therefore off, although the volume is low and the arc keeps its colour.
    const struct {
        const char* what;
        VolumeRow row;
        QList<SparkPoint> sparkline;
        bool watched;
        QString arcColor;
        bool showsSparkline;
        bool showsLowZone;
    } cases[] = {
        {"unwatched", unwatched("A", 250 * GB, StorageLevel::low), twoDays, false, "wellTrack", true, false},
        {"watched ok", row("A", 250 * GB, StorageLevel::ok), twoDays, true, "wellText", true, false},
        {"watched low", row("A", 40 * GB, StorageLevel::low), twoDays, true, "sunshineMoment", true, true},
        {"watched critical", row("A", 4 * GB, StorageLevel::critical), twoDays, true, "wellCritical", true, true},
        {"one point: no line", row("A", 40 * GB, StorageLevel::low), {{moment(), 40}}, true, "sunshineMoment",
         false, false},
    };
    for (const auto& c : cases) {
        VolumeRow r = c.row;
        r.sparkline = c.sparkline;
        const QVariantMap well = DriveHealthViewCopy::volumeWell(r, 0);
        EXPECT_EQ(well["watched"].toBool(), c.watched) << c.what;
        EXPECT_EQ(well["gauge"].toMap()["arcColor"].toString(), c.arcColor) << c.what;
        // The threshold marks on the gauge follow the watching alone, whatever the level.
        EXPECT_EQ(well["gauge"].toMap()["marks"].toBool(), c.watched) << c.what;
        EXPECT_EQ(well["showsSparkline"].toBool(), c.showsSparkline) << c.what;
        EXPECT_EQ(well["showsLowZone"].toBool(), c.showsLowZone) << c.what;
    }

    VolumeRow watchedRow = row("QA", 250'000'000'000, StorageLevel::ok);
    const QVariantMap well = DriveHealthViewCopy::volumeWell(watchedRow, 2);
    EXPECT_EQ(well["available"].toString(), "250.0\u00a0GB available");
    // The key joins the number passed in and the volume id with a colon.
    EXPECT_EQ(well["key"].toString(), "2:QA");
    const QVariantMap gauge = well["gauge"].toMap();
    // The row has the default capacity of 500 GB, so 250 GB gives 0.5.
    EXPECT_DOUBLE_EQ(gauge["fraction"].toDouble(), 0.5);
    // The zone ends at the low threshold: 50 of 500 GB is 0.1.
    EXPECT_DOUBLE_EQ(gauge["lowZone"].toMap()["end"].toDouble(), 0.1);
    // The tick starts 0.015 before the low threshold at 0.1.
    EXPECT_DOUBLE_EQ(gauge["lowTick"].toMap()["start"].toDouble(), 0.085);
    // The critical threshold is 15 of 500 GB, or 0.03, and its tick ends 0.015 after it.
    EXPECT_DOUBLE_EQ(gauge["criticalTick"].toMap()["end"].toDouble(), 0.045);
    EXPECT_EQ(DriveHealthViewCopy::availableText(12'300'000'000), "12.3\u00a0GB available");
}

TEST(DriveHealthViewCopy, DrivesCardByState)
{
    // One drive for each SMART status, so the three rows cover each word and colour checked below.
    const QList<DriveRow> rows{
        {DriveID{"a"}, "Larkspan QA Drive", "Internal · PCI · 1.0 TB", SmartStatus::verified, "spoken a"},
        {DriveID{"b"}, "Old Disk", "External · USB", SmartStatus::failing, "spoken b"},
        {DriveID{"c"}, "Card", "External", SmartStatus::notAvailable, "spoken c"},
    };
    const QDateTime now = moment(3600);

    const QVariantMap ready = DriveHealthViewCopy::drivesCard({DrivesState::Ready{rows, moment(3000)}}, now);
    EXPECT_FALSE(ready["loading"].toBool());
    EXPECT_FALSE(ready["readError"].toBool());
    EXPECT_FALSE(ready["showsEmpty"].toBool());
    // Only the start of the line is compared, so the wording of the time is left open.
    EXPECT_TRUE(ready["checkedLine"].toString().startsWith("Checked "));
    const QVariantList shown = ready["rows"].toList();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].toMap()["smartWord"].toString(), "Verified");
    EXPECT_EQ(shown[0].toMap()["smartColor"].toString(), "healthy");
    EXPECT_EQ(shown[1].toMap()["smartWord"].toString(), "Failing");
    EXPECT_EQ(shown[1].toMap()["smartColor"].toString(), "attention");
    EXPECT_EQ(shown[2].toMap()["smartWord"].toString(), "Not available for this drive");
    EXPECT_EQ(shown[2].toMap()["smartColor"].toString(), "textSecond");
    EXPECT_EQ(shown[2].toMap()["accessibilityLabel"].toString(), "spoken c");

    // A read that found nothing is still a finished read: the empty line appears together with the
    // time of the check.
    const QVariantMap readyEmpty = DriveHealthViewCopy::drivesCard({DrivesState::Ready{{}, moment()}}, now);
    EXPECT_TRUE(readyEmpty["showsEmpty"].toBool());
    EXPECT_EQ(readyEmpty["emptyLine"].toString(), "No drives reported.");
    EXPECT_TRUE(readyEmpty["checkedLine"].toString().startsWith("Checked "));

    // After a failed read the drives that the state still carries stay on show under the error
    // line.
    const QVariantMap failed =
        DriveHealthViewCopy::drivesCard({DrivesState::ReadError{rows, moment(), moment(7200)}}, now);
    EXPECT_TRUE(failed["readError"].toBool());
    EXPECT_EQ(failed["errorLine"].toString(), "Couldn't read drive status");
    EXPECT_EQ(failed["rows"].toList().size(), 3);
    EXPECT_EQ(failed["checkedLine"].toString(), ""); // no time after a failed read
    EXPECT_FALSE(failed["showsEmpty"].toBool());

    // With no drives to fall back on, the error and the empty flag are both set.
    const QVariantMap failedEmpty =
        DriveHealthViewCopy::drivesCard({DrivesState::ReadError{{}, std::nullopt, moment(7200)}}, now);
    EXPECT_TRUE(failedEmpty["readError"].toBool());
    EXPECT_TRUE(failedEmpty["showsEmpty"].toBool());

    const QVariantMap loading = DriveHealthViewCopy::drivesCard({DrivesState::Loading{}}, now);
    EXPECT_TRUE(loading["loading"].toBool());
    EXPECT_EQ(loading["loadingLine"].toString(), QString::fromUtf8("Checking drives…"));
    // While loading, neither rows nor the empty line may show, since nothing is known yet about
    // the drives.
    EXPECT_FALSE(loading["showsRows"].toBool());
    EXPECT_FALSE(loading["showsEmpty"].toBool());
    EXPECT_EQ(loading["checkedLine"].toString(), "");
}

TEST(DriveHealthViewCopy, BatteryCardLines)
{
    // A reading without capacity or cycle count leaves that line blank rather than showing a zero.
    const struct {
        BatteryReading reading;
        const char* condition;
        const char* color;
        const char* capacity;
        const char* cycles;
    } cases[] = {
        {{BatteryCondition::normal, 42, 90, false}, "Normal", "healthy", "90% maximum", "42 cycles"},
        {{BatteryCondition::serviceRecommended, 312, 87, true}, "Service recommended", "attention", "87% maximum",
         "312 cycles"},
        {{BatteryCondition::normal, 1, std::nullopt, false}, "Normal", "healthy", "", "1 cycles"},
        {{BatteryCondition::normal, std::nullopt, std::nullopt, false}, "Normal", "healthy", "", ""},
    };
    for (const auto& c : cases) {
        const QVariantMap card = DriveHealthViewCopy::batteryCard({c.reading, {}, "spoken"});
        EXPECT_EQ(card["condition"].toString(), c.condition);
        EXPECT_EQ(card["conditionColor"].toString(), c.color);
        EXPECT_EQ(card["capacity"].toString(), c.capacity);
        EXPECT_EQ(card["cycles"].toString(), c.cycles);
        EXPECT_EQ(card["accessibilityLabel"].toString(), "spoken");
    }
}

TEST(DriveHealthViewCopy, FailingCardAndGlanceRows)
{
    const QVariantMap failing = DriveHealthViewCopy::failingCard({DriveID{"d|USB|1"}, "Old Disk", moment()}, 1);
    EXPECT_EQ(failing["title"].toString(), "Old Disk is failing");
    // The full drive id is passed along, bars included, so that the card can be traced back to its
    // drive.
    EXPECT_EQ(failing["drive"].toString(), "d|USB|1");

    // Five volumes: the first three in the given (id) order, nothing about the rest.
    QList<VolumeRow> volumes;
    for (const char* id : {"1", "2", "3", "4", "5"})
        volumes.append(row(QString::fromLatin1(id), GB, StorageLevel::ok));
    // The second and third rows are both critical, but only the third has thresholds: the same
    // level gives "neutral" for one and "bad" for the other.
    volumes[1] = unwatched("2", GB, StorageLevel::critical);
    volumes[1].chipText = "Not watched";
    volumes[2].level = StorageLevel::critical;
    const QVariantList rows = DriveHealthViewCopy::glanceRows(volumes);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["name"].toString(), "1 Volume");
    EXPECT_EQ(rows[1].toMap()["chipText"].toString(), "Not watched");
    EXPECT_EQ(rows[1].toMap()["chipTone"].toString(), "neutral");
    EXPECT_EQ(rows[2].toMap()["chipTone"].toString(), "bad");
    // No volumes gives an empty list, with no placeholder row.
    EXPECT_TRUE(DriveHealthViewCopy::glanceRows({}).isEmpty());
}

} // namespace

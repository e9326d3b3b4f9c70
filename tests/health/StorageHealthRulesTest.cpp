/*
 * Feeds hand-built readings, settings, ledgers and times to the storage health rules and compares
 * what comes back. The groups follow the data: thresholds become byte lines and levels, readings
 * with a ledger become a snapshot, and a reason with the age of the last readings becomes the set
 * of sources due. Tests that call snapshot() pass in a ledger as it stands, while those that call
 * evaluate() get an updated one back and must carry it into the next input by hand.
 */
#include "health/StorageHealthRules.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace StorageHealthRules;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Starts from alerts switched on and authorised. Drives and battery keep their default readings,
// which the snapshot shows as loading drives and no battery row; tests that need them fill in
// input.readings afterwards.
Input check(QList<VolumeReading> volumes, AlertLedger ledger = {}, QDateTime now = moment(),
            AlertSettings settings = alertsOn(),
            NotificationAuthorization authorization = NotificationAuthorization::authorized)
{
    Input input;
    input.ledger = std::move(ledger);
    input.readings.volumes = std::move(volumes);
    input.settings = std::move(settings);
    input.authorization = authorization;
    input.now = std::move(now);
    return input;
}

// ---- Lines ----

TEST(StorageHealthLines, ThresholdLinesByTable)
{
    // The line is the larger of the gigabyte figure and the percentage of the capacity. For {15,
    // 10} at 100 GB that is max(15, 10) = 15 GB, and at 2000 GB it is max(15, 200) = 200 GB.
    // Results outside 0 to kMax are pulled to the nearer end, and NaN counts as 0.
    const struct {
        Threshold threshold;
        qint64 capacity;
        qint64 line;
    } cases[] = {
        {{15, 10}, 100 * GB, 15 * GB},
        {{15, 10}, 2000 * GB, 200 * GB},
        {{5, 3}, 2000 * GB, 60 * GB},
        {{0, 150}, 100 * GB, 100 * GB},    // percent above 100 acts as 100
        {{-4, 0}, 100 * GB, 0},            // negative gigabytes act as 0
        {{1, 50}, 0, GB},                  // no capacity, no percentage part
        {{1, 50}, -5 * GB, GB},            // nor a negative one
        {{NAN, NAN}, 100 * GB, 0},
        {{0, -kInf}, 100 * GB, 0},
        {{kInf, 0}, 100 * GB, kMax},       // saturates at the 64-bit limit
        {{1e300, 0}, 100 * GB, kMax},
        {{9.3e9, 0}, 0, kMax},             // 9.3e18 bytes is above the limit
        {{0, 100}, kMax, kMax},
        {{0, 0.5}, 3, 0},                  // 0.015 rounds to 0
        {{0, 50}, 3, 2},                   // 1.5 rounds away from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvedThresholds::line(c.threshold, c.capacity), c.line)
            << c.threshold.gigabytes << " GB, " << c.threshold.percent << " %, capacity " << c.capacity;
}

TEST(StorageHealthLines, EffectiveRulesAndLevels)
{
    const AlertSettings none;
    // With no saved rule the thresholds are {15, 10} for low and {5, 3} for critical: at 100 GB
    // the gigabyte parts win, 15 over 10 and 5 over 3. The startup flag, the fourth argument,
    // decides whether such a volume is watched.
    EXPECT_EQ(lines(volume("S", 100 * GB, 0, true), none), (ResolvedThresholds{15 * GB, 5 * GB}));
    EXPECT_TRUE(effectiveRule(volume("S", 100 * GB, 0, true), none).watched);
    EXPECT_FALSE(effectiveRule(volume("X", 100 * GB, 0, false), none).watched);

    AlertSettings off;
    off.volumes[VolumeID{"S"}] = VolumeRule{false, {15, 10}, {5, 3}};
    EXPECT_FALSE(effectiveRule(volume("S", 100 * GB, 0, true), off).watched);

    // Critical set above low: both lines meet, ok goes straight to critical.
    AlertSettings inverted;
    inverted.volumes[VolumeID{"V"}] = VolumeRule{true, {10, 0}, {20, 0}};
    // The critical line is capped at the low line, 20 GB coming down to 10 GB. Otherwise a volume
    // with 15 GB free would be critical without being low.
    const ResolvedThresholds meet = lines(volume("V", 100 * GB, 0), inverted);
    EXPECT_EQ(meet, (ResolvedThresholds{10 * GB, 10 * GB}));
    EXPECT_EQ(level(10 * GB, meet), StorageLevel::ok);
    EXPECT_EQ(level(10 * GB - 1, meet), StorageLevel::critical);

    // A level begins strictly below its line: exactly 15 GB is still ok and one byte less is low.
    // Negative free space is below both lines, and kMax free is ok even against lines of kMax,
    // because equal is not below.
    const ResolvedThresholds usual{15 * GB, 5 * GB};
    EXPECT_EQ(level(15 * GB, usual), StorageLevel::ok);
    EXPECT_EQ(level(15 * GB - 1, usual), StorageLevel::low);
    EXPECT_EQ(level(5 * GB, usual), StorageLevel::low);
    EXPECT_EQ(level(5 * GB - 1, usual), StorageLevel::critical);
    EXPECT_EQ(level(kMin, usual), StorageLevel::critical);
    EXPECT_EQ(level(kMax, ResolvedThresholds{kMax, kMax}), StorageLevel::ok);
}

TEST(StorageHealthLines, SaturatingAddition)
{
    EXPECT_EQ(saturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(saturatingAdd(kMax, kMax), kMax);
    EXPECT_EQ(saturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(saturatingAdd(2, 3), 5);
}

// ---- Snapshot ----

TEST(StorageHealthSnapshot, VolumeRowsSortedByIdWithChipsAndLabels)
{
    // Ids are compared as text, character by character, so disk10 comes before disk2 although it
    // is given second and its number is larger.
    Input input = check({volume("disk2", 100 * GB, 12 * GB, true, "Macintosh HD"), volume("disk10", 100 * GB, 3 * GB)});
    // Replaces the settings from check() with defaults that hold no volume rules: disk2 is then
    // watched because it is the startup volume, and disk10 is not.
    input.settings = AlertSettings{};
    const Output out = evaluate(input);
    ASSERT_EQ(out.snapshot.volumes.size(), 2);
    const VolumeRow& external = out.snapshot.volumes[0];
    const VolumeRow& startup = out.snapshot.volumes[1];
    EXPECT_EQ(external.id, VolumeID{"disk10"});
    EXPECT_EQ(external.level, StorageLevel::critical); // levels come from the rule even unwatched
    EXPECT_EQ(external.thresholds, std::nullopt);
    EXPECT_EQ(external.chipText, "Not watched");
    EXPECT_EQ(external.accessibilityLabel, "disk10, 3 gigabytes available, not watched.");
    EXPECT_TRUE(external.sparkline.isEmpty()); // unwatched volumes are not recorded
    EXPECT_EQ(startup.chipText, "Low");
    EXPECT_EQ(startup.thresholds, (ResolvedThresholds{15 * GB, 5 * GB}));
    EXPECT_EQ(startup.sparkline, (QList<SparkPoint>{{moment(), 12.0}})); // includes this reading
    EXPECT_EQ(startup.sparklineSummary, "Free space went from 12 to 12 gigabytes over 1 day");
    EXPECT_EQ(out.snapshot.headline, "Space is low");
    EXPECT_EQ(out.snapshot.drives, DrivesState{DrivesState::Loading{}});
    EXPECT_EQ(out.snapshot.battery, std::nullopt);
}

TEST(StorageHealthSnapshot, NextCheckSoonerWithinTwiceTheLowLine)
{
    // Draws at moment() with an empty ledger, so the result reads as the delay in seconds: 30 when
    // a watched volume has less than twice its low line free, otherwise 300. At 100 GB the low
    // line is 15 GB, so the switch lies at 30 GB.
    const auto next = [](QList<VolumeReading> volumes, AlertSettings settings = AlertSettings{}) {
        return snapshot({}, HealthReadings{volumes, {}, {}, {}}, settings, moment()).nextCheck;
    };
    EXPECT_EQ(next({volume("S", 100 * GB, 30 * GB, true)}), moment(300));
    EXPECT_EQ(next({volume("S", 100 * GB, 30 * GB - 1, true)}), moment(30));
    EXPECT_EQ(next({volume("X", 100 * GB, 1)}), moment(300)); // not watched
    EXPECT_EQ(next({}), moment(300));
    AlertSettings huge;
    // The low line saturates at kMax and twice that must stay kMax. Free space equal to it is not
    // below, which gives 300; one byte less gives 30.
    huge.volumes[VolumeID{"S"}] = VolumeRule{true, {1e300, 0}, {0, 0}};
    EXPECT_EQ(next({volume("S", 100 * GB, kMax, true)}, huge), moment(300)); // doubling stops at the limit
    EXPECT_EQ(next({volume("S", 100 * GB, kMax - 1, true)}, huge), moment(30));
}

TEST(StorageHealthSnapshot, DriveStatesByReading)
{
    HealthReadings readings;
    const DriveReading ssd = drive("SSD A", SmartStatus::verified, true, 512 * GB, "disk0", "PCI");
    readings.drives = Sourced<QList<DriveReading>>::fresh({ssd}, moment(5));
    DriveHealthSnapshot drawn = snapshot({}, readings, {}, moment(10));
    // Points into drawn, so it is good only until drawn is assigned again for the next case. The
    // ASSERT stops the test before a null pointer is read.
    const auto* ready = std::get_if<DrivesState::Ready>(&drawn.drives.value);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->checkedAt, moment(5));
    ASSERT_EQ(ready->rows.size(), 1);
    EXPECT_EQ(ready->rows[0].detail, QString::fromUtf8("Internal \u00B7 PCI \u00B7 512.0\u00a0GB \u00B7 disk0"));
    EXPECT_EQ(ready->rows[0].accessibilityLabel, "SSD A, internal, 512 gigabytes, health verified");

    // A failed source carries the last good value, when that was read, and when the read failed.
    // The retry time is the failure plus 30 seconds, 60 + 30 = 90, and the known time stays at 5.
    readings.drives = Sourced<QList<DriveReading>>::failed(QList<DriveReading>{ssd}, moment(5), moment(60));
    drawn = snapshot({}, readings, {}, moment(60));
    const auto* error = std::get_if<DrivesState::ReadError>(&drawn.drives.value);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->knownAt, moment(5));
    EXPECT_EQ(error->retryAt, moment(90));
    ASSERT_EQ(error->lastKnown.size(), 1);
    EXPECT_EQ(error->lastKnown[0].accessibilityLabel,
              "SSD A, internal, couldn't read drive status, last known health verified at 12:00 AM");

    readings.drives = Sourced<QList<DriveReading>>::failed(std::nullopt, std::nullopt, moment(60));
    drawn = snapshot({}, readings, {}, moment(60));
    EXPECT_EQ(drawn.drives, (DrivesState{DrivesState::ReadError{{}, std::nullopt, moment(90)}}));
}

TEST(StorageHealthSnapshot, FailingDrivesAndTheAnnouncement)
{
    const DriveReading internal = drive("SSD B", SmartStatus::failing, true);
    const DriveReading external = drive("Ext A", SmartStatus::failing, false);
    HealthReadings readings;
    readings.drives = Sourced<QList<DriveReading>>::fresh({internal, external}, moment());

    AlertLedger ledger;
    // The first field is when the failure began, the second the episode already announced. Neither
    // episode has been announced; the snooze, which runs past the snapshot time, is what takes the
    // external drive off the list.
    ledger.drives[internal.id] = DriveArming{moment(-100), std::nullopt};
    ledger.drives[external.id] = DriveArming{moment(-50), std::nullopt};
    ledger.snoozedUntil[SnoozeScope::drive(external.id)] = moment(1000);

    DriveHealthSnapshot drawn = snapshot(ledger, readings, {}, moment());
    // The snoozed drive leaves the list but may still be announced.
    EXPECT_EQ(drawn.failing, (QList<FailingDrive>{{internal.id, "SSD B", moment(-100)}}));
    ASSERT_TRUE(drawn.announcement);
    EXPECT_EQ(drawn.announcement->drive, external.id); // "Ext A|…" sorts before "SSD B|…"
    EXPECT_EQ(drawn.announcement->text, QString::fromUtf8("Ext A reports that it\u2019s failing. Back up now."));
    EXPECT_EQ(drawn.headline, "A drive is failing");

    // Announcing stores the episode by its start time. As it now equals the drive's failing-since
    // time, that drive is passed over and the next one in id order gets its turn.
    ledger = apply(LedgerEvent{LedgerEvent::Announced{external.id, moment(-50)}}, ledger);
    drawn = snapshot(ledger, readings, {}, moment());
    ASSERT_TRUE(drawn.announcement);
    EXPECT_EQ(drawn.announcement->drive, internal.id);
    EXPECT_EQ(drawn.announcement->text,
              QString::fromUtf8("Your internal SSD reports that it\u2019s failing. Back up now."));
    ledger = apply(LedgerEvent{LedgerEvent::Announced{internal.id, moment(-100)}}, ledger);
    EXPECT_EQ(snapshot(ledger, readings, {}, moment()).announcement, std::nullopt);

    // A drive without a ledger record is failing since now and not announced.
    EXPECT_EQ(snapshot({}, readings, {}, moment(7)).failing.first().since, moment(7));
    EXPECT_EQ(snapshot({}, readings, {}, moment(7)).announcement, std::nullopt);
}

TEST(StorageHealthSnapshot, AnnouncementReturnsWithANewEpisode)
{
    const DriveReading failing = drive("SSD", SmartStatus::failing);
    DriveReading verified = failing;
    verified.smart = SmartStatus::verified;
    Input input = check({});
    input.readings.drives = Sourced<QList<DriveReading>>::fresh({failing}, moment());
    // evaluate() puts the failing-since time into the ledger before the snapshot is drawn, so a
    // first failing reading is announced at once. snapshot() alone, without a record, announces
    // nothing.
    Output out = evaluate(input);
    ASSERT_TRUE(out.snapshot.announcement);
    EXPECT_EQ(out.snapshot.announcement->episode, moment());

    input.ledger = apply(LedgerEvent{LedgerEvent::Announced{failing.id, moment()}}, out.ledger);
    input.now = moment(600);
    out = evaluate(input);
    EXPECT_EQ(out.snapshot.announcement, std::nullopt);

    input.ledger = out.ledger;
    input.readings.drives = Sourced<QList<DriveReading>>::fresh({verified}, moment(1200));
    input.now = moment(1200);
    out = evaluate(input);
    // A verified reading clears both the failing-since time and the announced episode; the failure
    // at 1800 therefore opens a new episode that has not been announced.
    EXPECT_EQ(out.ledger.drives.at(failing.id), DriveArming{});

    input.ledger = out.ledger;
    input.readings.drives = Sourced<QList<DriveReading>>::fresh({failing}, moment(1800));
    input.now = moment(1800);
    out = evaluate(input);
    ASSERT_TRUE(out.snapshot.announcement);
    EXPECT_EQ(out.snapshot.announcement->episode, moment(1800));
}

TEST(StorageHealthSnapshot, BatteryRowFromFreshOrLastKnownBattery)
{
    // Three cases give no row: nothing read yet, a computer without a battery, and a failed read
    // with no earlier value.
    HealthReadings readings;
    EXPECT_EQ(snapshot({}, readings, {}, moment()).battery, std::nullopt);
    readings.battery = Sourced<Battery>::fresh(Battery::absent(), moment());
    EXPECT_EQ(snapshot({}, readings, {}, moment()).battery, std::nullopt);
    readings.battery = Sourced<Battery>::failed(std::nullopt, std::nullopt, moment());
    EXPECT_EQ(snapshot({}, readings, {}, moment()).battery, std::nullopt);
    const BatteryReading reading{BatteryCondition::normal, 312, 87, false};
    // A failed read with a last known battery still gives a row. The history files the value under
    // the day of the evaluation, although it was read five seconds earlier, on the day before.
    readings.battery = Sourced<Battery>::failed(Battery::of(reading), moment(-5), moment());
    Input input = check({});
    input.readings = readings;
    const Output out = evaluate(input);
    ASSERT_TRUE(out.snapshot.battery);
    EXPECT_EQ(out.snapshot.battery->reading, reading);
    EXPECT_EQ(out.snapshot.battery->sparkline, (QList<SparkPoint>{{moment(), 87.0}}));
    EXPECT_EQ(out.snapshot.battery->accessibilityLabel,
              "Battery, normal, 312 cycles, 87 percent maximum capacity, not charging.");
}

// ---- Due sources and ledger events ----

TEST(StorageHealthDue, SourcesByReasonAndStaleness)
{
    const QDateTime now = moment(100'000);
    // Each source here is one second short of its limit: 21,600 s for drives and profile, 1,800 s
    // for the battery. Age equal to the limit already counts as stale, as the sets below check.
    HealthReadings recent;
    recent.drives = Sourced<QList<DriveReading>>::fresh({}, now.addSecs(-21'599));
    recent.battery = Sourced<Battery>::fresh(Battery::absent(), now.addSecs(-1'799));
    recent.batteryProfileAt = now.addSecs(-21'599);
    HealthReadings batteryOld = recent;
    batteryOld.battery = Sourced<Battery>::fresh(Battery::absent(), now.addSecs(-1'800));
    batteryOld.batteryProfileAt.reset();
    HealthReadings allOld = recent;
    // A failed read is due again however recent it is, and so is a source that was never read.
    allOld.drives = Sourced<QList<DriveReading>>::failed(QList<DriveReading>{}, now, now);
    allOld.battery = Sourced<Battery>::pending();
    allOld.batteryProfileAt = now.addSecs(-21'600);
    const HealthReadings pending;

    using S = std::set<HealthSource>;
    const S drives{HealthSource::drives};
    const S battery{HealthSource::battery};
    const S batteryAndProfile{HealthSource::battery, HealthSource::batteryProfile};
    const S everything{HealthSource::drives, HealthSource::battery, HealthSource::batteryProfile};
    const S nothing;
    const S driveAndBattery{HealthSource::drives, HealthSource::battery};

    // A reason can force sources regardless of age: launch takes drives and battery, mount the
    // drives, a power change the battery. Stale ones are added to these, except for a settings
    // change, which reads none even when all are old.
    const struct {
        CheckReason reason;
        const HealthReadings& previous;
        S expected;
    } cases[] = {
        {CheckReason::timer, recent, nothing},
        {CheckReason::timer, batteryOld, batteryAndProfile},
        {CheckReason::wake, allOld, everything},
        {CheckReason::unmount, recent, nothing},
        {CheckReason::afterClean, batteryOld, batteryAndProfile},
        {CheckReason::launch, recent, driveAndBattery},
        {CheckReason::userRequested, pending, everything},
        {CheckReason::mount, recent, drives},
        {CheckReason::mount, batteryOld, everything},
        {CheckReason::powerChanged, recent, battery},
        {CheckReason::powerChanged, allOld, everything},
        {CheckReason::settingsChanged, pending, nothing},
        {CheckReason::settingsChanged, allOld, nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(due(c.reason, c.previous, now), c.expected) << int(c.reason);
}

TEST(StorageHealthEvents, SnoozeReplacesAndAnnouncementKeepsTheEpisode)
{
    AlertLedger ledger;
    const SnoozeScope scope = SnoozeScope::volume(VolumeID{"A"});
    ledger = apply(LedgerEvent{LedgerEvent::Snooze{scope, moment(500)}}, ledger);
    ledger = apply(LedgerEvent{LedgerEvent::Snooze{scope, moment(100)}}, ledger); // also an earlier end
    EXPECT_EQ(ledger.snoozedUntil.at(scope), moment(100));

    const DriveID id{"D"};
    // The episode being announced, 3, differs from the running one, 7. Both values are kept, so a
    // late acknowledgement does not silence the newer episode.
    ledger.drives[id].failingSince = moment(7);
    ledger = apply(LedgerEvent{LedgerEvent::Announced{id, moment(3)}}, ledger);
    EXPECT_EQ(ledger.drives.at(id), (DriveArming{moment(7), moment(3)}));
    ledger = apply(LedgerEvent{LedgerEvent::Announced{DriveID{"E"}, moment(4)}}, ledger);
    EXPECT_EQ(ledger.drives.at(DriveID{"E"}), (DriveArming{std::nullopt, moment(4)}));
}

} // namespace

/*
 * Drives the alert rules through simulated times and checks which alerts they send and what they
 * remember. A test sets readings, settings and authorization, then calls a small fixture that runs
 * one evaluation and stores the returned ledger, so the next check sees which arms are spent, what
 * was sent and which drive or battery states are known. The times passed should run forward, since
 * arms and gaps are measured from stored moments. Tests that need alert texts call the evaluation
 * directly, which leaves the fixture's ledger as it was.
 */
#include "health/StorageHealthRules.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageHealthRules;

// One check at a time over a carried ledger.
struct Checks {
    AlertLedger ledger;
    AlertSettings settings = alertsOn();
    NotificationAuthorization authorization = NotificationAuthorization::authorized;
    HealthReadings readings;

    // Runs one check at the given offset from the common base moment and returns just the keys, in
    // delivery order. Calling it twice is not a repeat: the second call starts from the arms and
    // sent records the first one left.
    QList<AlertKey> at(qint64 seconds)
    {
        Input input{ledger, readings, settings, authorization, moment(seconds)};
        const Output out = evaluate(input);
        ledger = out.ledger;
        QList<AlertKey> keys;
        for (const Delivery& delivery : out.deliveries)
            keys.append(delivery.key);
        return keys;
    }
};

const VolumeID A{"A"};
const VolumeID B{"B"};

TEST(StorageAlertDeliveries, CriticalSpendsBothArmsAndLowWaitsForReArming)
{
    Checks checks;
    checks.readings.volumes = {volume("A", 100 * GB, 4 * GB, true)};
    // 4 GB is under the 5 GB critical line of a 100 GB volume and so also under its 15 GB low
    // line, yet a single alert goes out. It spends the low arm too, which keeps a low alert from
    // following as soon as some space is freed.
    EXPECT_EQ(checks.at(0), QList<AlertKey>{AlertKey::critical(A)});
    EXPECT_EQ(checks.ledger.volumes.at(A), (VolumeArming{Arm::spent(moment()), Arm::spent(moment())}));

    // Above critical, below low: no low alert while its arm is spent.
    checks.readings.volumes = {volume("A", 100 * GB, 10 * GB, true)};
    EXPECT_TRUE(checks.at(3600).isEmpty());
    EXPECT_TRUE(checks.at(86'399).isEmpty());
    // The low arm re-arms a day after the critical alert; that check sends it.
    EXPECT_EQ(checks.at(86'400), QList<AlertKey>{AlertKey::low(A)});
}

TEST(StorageAlertDeliveries, BelowCriticalWithCriticalSpentSendsNothing)
{
    Checks checks;
    checks.readings.volumes = {volume("A", 100 * GB, 4 * GB, true)};
    // The low arm is armed on purpose: 4 GB is below the low line as well, but a volume below
    // critical gets no low alert as a substitute, and the unused arm stays armed.
    checks.ledger.volumes[A] = VolumeArming{Arm::armed(), Arm::spent(moment(-60))};
    EXPECT_TRUE(checks.at(0).isEmpty());
    EXPECT_TRUE(checks.ledger.volumes.at(A).low.isArmed());
}

TEST(StorageAlertDeliveries, LowReArmsAtTheLinePlusItsMargin)
{
    // 100 GB: margin 2 GB over a 15 GB line; 500 GB: capped at 5 GB over 50 GB.
    const struct {
        qint64 capacity;
        qint64 rearm;
    } cases[] = {{100 * GB, 17 * GB}, {500 * GB, 55 * GB}};
    for (const auto& c : cases) {
        // Tests both sides of the line: at exactly 17 GB free the 100 GB volume re-arms, at one
        // byte less it does not. The arm was spent a minute before, so the one-day wait cannot be
        // what re-arms it.
        for (const qint64 free : {c.rearm, c.rearm - 1}) {
            Checks checks;
            checks.ledger.volumes[A] = VolumeArming{Arm::spent(moment(-60)), Arm::armed()};
            checks.readings.volumes = {volume("A", c.capacity, free, true)};
            checks.at(0);
            EXPECT_EQ(checks.ledger.volumes.at(A).low.isArmed(), free == c.rearm) << c.capacity << " " << free;
        }
    }
    // Critical: its line plus 2 GB, or two hours.
    Checks checks;
    checks.ledger.volumes[A] = VolumeArming{Arm::armed(), Arm::spent(moment(-60))};
    checks.readings.volumes = {volume("A", 100 * GB, 7 * GB - 1, true)};
    checks.at(0);
    EXPECT_FALSE(checks.ledger.volumes.at(A).critical.isArmed());
    // Spent at -60, the arm is 7,199 seconds old at 7,139 and exactly 7,200 seconds old at 7,140,
    // when it re-arms although the space is one byte short.
    checks.at(7'200 - 61);
    EXPECT_FALSE(checks.ledger.volumes.at(A).critical.isArmed());
    checks.at(7'200 - 60);
    EXPECT_TRUE(checks.ledger.volumes.at(A).critical.isArmed());
    checks.ledger.volumes[A] = VolumeArming{Arm::armed(), Arm::spent(moment(10'000))};
    checks.readings.volumes = {volume("A", 100 * GB, 7 * GB, true)};
    checks.at(10'001);
    EXPECT_TRUE(checks.ledger.volumes.at(A).critical.isArmed());
}

TEST(StorageAlertDeliveries, ReArmLinesSaturateForHandEditedThresholds)
{
    Checks checks;
    // 1e300 GB in bytes is far beyond qint64, so both lines have to stop at its maximum instead of
    // overflowing.
    checks.settings.volumes[A] = VolumeRule{true, {1e300, 0}, {1e300, 0}};
    checks.ledger.volumes[A] = VolumeArming{Arm::spent(moment(-60)), Arm::spent(moment(-60))};
    checks.readings.volumes = {volume("A", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max())};
    EXPECT_TRUE(checks.at(0).isEmpty());
    // The line plus the margin stops at the limit, which the free space reaches.
    EXPECT_EQ(checks.ledger.volumes.at(A), VolumeArming{});
}

TEST(StorageAlertDeliveries, AtMostThreeStorageAlertsADayInIdOrder)
{
    Checks checks;
    checks.settings = alertsOn({"D", "B", "C", "A"});
    for (const char* id : {"D", "B", "C", "A"})
        checks.readings.volumes.append(volume(id, 100 * GB, 10 * GB));
    EXPECT_EQ(checks.at(0), (QList<AlertKey>{AlertKey::low(A), AlertKey::low(B), AlertKey::low(VolumeID{"C"})}));
    // An alert cut by the cap does not spend its arm, so D stays due and goes out as soon as a
    // place is free.
    EXPECT_TRUE(checks.ledger.volumes.at(VolumeID{"D"}).low.isArmed());
    EXPECT_TRUE(checks.at(86'399).isEmpty());
    // A day on, the first three have room again; the fourth is told.
    for (qsizetype i = 0; i < 3; ++i)
        checks.readings.volumes[i + 1].importantFree = 20 * GB;
    // Index 0 is D, so the loop raised B, C and A to 20 GB, above their 17 GB re-arm line. Left at
    // 10 GB they would re-arm by time in this check and, sorting before D, take the three places
    // again.
    EXPECT_EQ(checks.at(86'400), QList<AlertKey>{AlertKey::low(VolumeID{"D"})});
}

TEST(StorageAlertDeliveries, DailyCapCountsAlertsStrictlyWithinTheLastDay)
{
    Checks checks;
    checks.settings = alertsOn({"A", "B", "C"});
    checks.readings.volumes = {volume("A", 100 * GB, 10 * GB), volume("B", 100 * GB, 10 * GB),
                               volume("C", 100 * GB, 10 * GB)};
    // X and Y have no readings, so the cap counts sent records and not known volumes. X is exactly
    // 86,400 seconds old and no longer counts, Y at 86,399 does, which leaves two of the three
    // places.
    checks.ledger.sent = {{AlertKey::low(VolumeID{"X"}), moment(-86'400)},
                          {AlertKey::low(VolumeID{"Y"}), moment(-86'399)}};
    EXPECT_EQ(checks.at(0), (QList<AlertKey>{AlertKey::low(A), AlertKey::low(B)}));
}

TEST(StorageAlertDeliveries, CriticalCandidatesComeFirst)
{
    Checks checks;
    checks.settings = alertsOn({"A", "B", "C"});
    checks.readings.volumes = {volume("A", 100 * GB, 10 * GB), volume("C", 100 * GB, 1 * GB),
                               volume("B", 100 * GB, 2 * GB)};
    checks.ledger.sent = {{AlertKey::low(VolumeID{"X"}), moment(-100)}};
    // One record from 100 seconds ago leaves two places. Both critical volumes take them in id
    // order, B before C although C has less space, and the low alert for A waits with its arm
    // unspent.
    EXPECT_EQ(checks.at(0), (QList<AlertKey>{AlertKey::critical(B), AlertKey::critical(VolumeID{"C"})}));
    EXPECT_TRUE(checks.ledger.volumes.at(A).low.isArmed());
}

TEST(StorageAlertDeliveries, SnoozedVolumeUsesNoBudgetAndStaysArmed)
{
    Checks checks;
    checks.settings = alertsOn({"A", "B", "C", "D"});
    for (const char* id : {"A", "B", "C", "D"})
        checks.readings.volumes.append(volume(id, 100 * GB, 10 * GB));
    // A would sort first and take a place; because the snooze removes it before the cap is
    // applied, D still gets the third one.
    checks.ledger.snoozedUntil[SnoozeScope::volume(A)] = moment(1);
    EXPECT_EQ(checks.at(0),
              (QList<AlertKey>{AlertKey::low(B), AlertKey::low(VolumeID{"C"}), AlertKey::low(VolumeID{"D"})}));
    EXPECT_TRUE(checks.ledger.volumes.at(A).low.isArmed());
}

TEST(StorageAlertDeliveries, LeastTimeBetweenAlertsOfOneKey)
{
    for (const qint64 gap : {21'599, 21'600}) {
        Checks checks;
        checks.readings.volumes = {volume("A", 100 * GB, 10 * GB, true)};
        // The arm is armed and the volume is below its line, so it is the sent record that holds
        // the alert back. A low alert needs six hours since the last one with the same key, and
        // exactly 21,600 seconds is enough.
        checks.ledger.sent = {{AlertKey::low(A), moment(-gap)}};
        EXPECT_EQ(checks.at(0).size(), gap == 21'600 ? 1 : 0) << gap;
    }
    for (const qint64 gap : {3'599, 3'600}) {
        Checks checks;
        checks.readings.volumes = {volume("A", 100 * GB, 1 * GB, true)};
        checks.ledger.sent = {{AlertKey::critical(A), moment(-gap)}};
        EXPECT_EQ(checks.at(0).size(), gap == 3'600 ? 1 : 0) << gap;
    }
}

TEST(StorageAlertDeliveries, ClosedGateStillReArmsAndRecordsButSpendsNothing)
{
    Checks checks;
    checks.settings.notificationsOn = false;
    checks.readings.volumes = {volume("A", 100 * GB, 10 * GB, true), volume("B", 100 * GB, 1 * GB)};
    checks.settings.volumes[B] = VolumeRule{true, {15, 10}, {5, 3}};
    // B's low arm was spent 90,000 seconds ago, more than the 86,400 needed, so the check re-arms
    // it even though nothing can be sent.
    checks.ledger.volumes[B] = VolumeArming{Arm::spent(moment(-90'000)), Arm::armed()};
    EXPECT_TRUE(checks.at(0).isEmpty());
    EXPECT_EQ(checks.ledger.volumes.at(A), VolumeArming{});
    EXPECT_EQ(checks.ledger.volumes.at(B), VolumeArming{}); // re-armed by time
    checks.settings.notificationsOn = true;
    checks.authorization = NotificationAuthorization::denied;
    EXPECT_TRUE(checks.at(60).isEmpty());
    checks.authorization = NotificationAuthorization::authorized;
    // Nothing was spent while the gate was closed, so both volumes are still due. Critical sorts
    // ahead of low across volumes, and B gets no extra low alert.
    EXPECT_EQ(checks.at(120), (QList<AlertKey>{AlertKey::critical(B), AlertKey::low(A)}));
}

TEST(StorageAlertDeliveries, SmartFailingOncePerEpisodeThenDaily)
{
    const DriveReading failing = drive("SSD", SmartStatus::failing);
    DriveReading unknown = failing;
    unknown.smart = SmartStatus::notAvailable;
    DriveReading verified = failing;
    verified.smart = SmartStatus::verified;
    const AlertKey key = AlertKey::smartFailing(failing.id);

    Checks checks;
    checks.ledger.sent = {{key, moment(-3600)}}; // an earlier episode an hour ago
    checks.readings.drives = Sourced<QList<DriveReading>>::fresh({failing}, moment());
    // Called directly to see title and body. The returned ledger is dropped, so the check at 0
    // below still finds the alert due.
    QList<Delivery> deliveries = evaluate({checks.ledger, checks.readings, checks.settings, checks.authorization,
                                           moment()}).deliveries;
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0], (Delivery{key, "SSD is failing", "Back up this Mac. The drive reports a failing condition."}));
    // The hour-old record does not hold this back, because it is older than the episode that
    // starts in this check.
    EXPECT_EQ(checks.at(0), QList<AlertKey>{key});
    EXPECT_EQ(checks.ledger.drives.at(failing.id).failingSince, moment());
    EXPECT_TRUE(checks.at(86'399).isEmpty());
    EXPECT_EQ(checks.at(86'400), QList<AlertKey>{key});

    // An unavailable status is no proof of recovery, so it keeps the episode open; the verified
    // reading further down closes it.
    checks.readings.drives = Sourced<QList<DriveReading>>::fresh({unknown}, moment());
    EXPECT_TRUE(checks.at(90'000).isEmpty());
    EXPECT_EQ(checks.ledger.drives.at(failing.id).failingSince, moment()); // the episode stays
    checks.readings.drives = Sourced<QList<DriveReading>>::fresh({verified}, moment());
    checks.at(90'100);
    EXPECT_EQ(checks.ledger.drives.at(failing.id), DriveArming{});
}

TEST(StorageAlertDeliveries, SmartEpisodeRecordedWhileSilenced)
{
    const DriveReading failing = drive("SSD", SmartStatus::failing);
    const AlertKey key = AlertKey::smartFailing(failing.id);
    Checks checks;
    checks.readings.drives = Sourced<QList<DriveReading>>::fresh({failing}, moment());
    checks.settings.notificationsOn = false;
    EXPECT_TRUE(checks.at(0).isEmpty());
    EXPECT_EQ(checks.ledger.drives.at(failing.id).failingSince, moment());
    checks.settings.notificationsOn = true;
    EXPECT_EQ(checks.at(60), QList<AlertKey>{key}); // never sent in this episode: due

    Checks off;
    off.settings.smartFailing = false;
    off.readings.drives = Sourced<QList<DriveReading>>::fresh({failing}, moment());
    EXPECT_TRUE(off.at(0).isEmpty());
    EXPECT_TRUE(off.at(200'000).isEmpty());
    EXPECT_EQ(off.ledger.drives.at(failing.id).failingSince, moment());

    Checks snoozed;
    // A failed read that still carries the last known drives raises the alert like a fresh one.
    snoozed.readings.drives = Sourced<QList<DriveReading>>::failed(QList<DriveReading>{failing}, moment(), moment());
    snoozed.ledger.snoozedUntil[SnoozeScope::drive(failing.id)] = moment(100);
    EXPECT_TRUE(snoozed.at(0).isEmpty());
    EXPECT_EQ(snoozed.at(100), QList<AlertKey>{key}); // the snooze ended exactly now
}

BatteryReading batteryAt(std::optional<qint64> percent,
                         BatteryCondition condition = BatteryCondition::normal)
{
    return BatteryReading{condition, 100, percent, false};
}

TEST(StorageAlertDeliveries, BatteryChangesAreToldOnce)
{
    Checks checks;
    checks.settings.batteryBelowEighty = true;
    const auto read = [&](BatteryReading reading) {
        checks.readings.battery = Sourced<Battery>::fresh(Battery::of(reading), moment());
    };

    read(batteryAt(79));
    EXPECT_TRUE(checks.at(0).isEmpty()); // the first reading ever recorded never alerts
    EXPECT_EQ(checks.ledger.battery, (BatteryArming{BatteryCondition::normal, true}));
    read(batteryAt(78));
    EXPECT_TRUE(checks.at(60).isEmpty());
    read(batteryAt(81));
    EXPECT_TRUE(checks.at(120).isEmpty());
    // Going from 81 back to 79 crosses the line again, and that change from not below to below is
    // what alerts; 79 to 78 stayed below and was silent.
    read(batteryAt(79));
    EXPECT_EQ(checks.at(180), QList<AlertKey>{AlertKey::batteryBelowEighty()});
    read(batteryAt(std::nullopt));
    EXPECT_TRUE(checks.at(240).isEmpty());
    EXPECT_EQ(checks.ledger.battery.belowEighty, false);

    Checks service;
    // Unlike low capacity, a service condition is told even when the ledger holds no earlier
    // battery state.
    service.readings.battery =
        Sourced<Battery>::fresh(Battery::of(batteryAt(90, BatteryCondition::serviceRecommended)), moment());
    const Output out = evaluate({service.ledger, service.readings, service.settings, service.authorization, moment()});
    EXPECT_EQ(out.deliveries, (QList<Delivery>{{AlertKey::batteryService(), "Battery service recommended",
                                                "The battery condition changed to service recommended."}}));
    EXPECT_EQ(service.at(0), QList<AlertKey>{AlertKey::batteryService()});
    EXPECT_TRUE(service.at(60).isEmpty());
}

TEST(StorageAlertDeliveries, BatteryServiceBeforeCapacityAndHeldBackWithoutAuthorization)
{
    Checks checks;
    checks.settings.batteryBelowEighty = true;
    checks.ledger.battery = BatteryArming{BatteryCondition::normal, false};
    checks.authorization = NotificationAuthorization::denied;
    checks.readings.battery =
        Sourced<Battery>::fresh(Battery::of(batteryAt(70, BatteryCondition::serviceRecommended)), moment());
    EXPECT_TRUE(checks.at(0).isEmpty());
    // Recording the new state here would use up the change, and nothing would be sent once
    // authorization is given.
    EXPECT_EQ(checks.ledger.battery, (BatteryArming{BatteryCondition::normal, false})); // nothing recorded
    checks.authorization = NotificationAuthorization::authorized;
    EXPECT_EQ(checks.at(60), (QList<AlertKey>{AlertKey::batteryService(), AlertKey::batteryBelowEighty()}));
    EXPECT_EQ(checks.ledger.battery, (BatteryArming{BatteryCondition::serviceRecommended, true}));

    // Pending, absent or lost: nothing sent, nothing changed.
    for (const Sourced<Battery>& source : {Sourced<Battery>::pending(), Sourced<Battery>::fresh(Battery::absent(), moment()),
                                           Sourced<Battery>::failed(std::nullopt, std::nullopt, moment())}) {
        Checks quiet;
        quiet.ledger.battery = BatteryArming{BatteryCondition::normal, false};
        quiet.readings.battery = source;
        EXPECT_TRUE(quiet.at(0).isEmpty());
        EXPECT_EQ(quiet.ledger.battery, (BatteryArming{BatteryCondition::normal, false}));
    }
}

TEST(StorageAlertDeliveries, SentRecordsFollowTheDeliveries)
{
    Checks checks;
    checks.readings.volumes = {volume("A", 100 * GB, 1 * GB, true)};
    checks.readings.drives = Sourced<QList<DriveReading>>::fresh({drive("SSD", SmartStatus::failing)}, moment());
    checks.ledger.sent = {{AlertKey::batteryService(), moment(-172'800)}}; // pruned first
    const QList<AlertKey> sent = checks.at(0);
    // Stops the test on a wrong count, since the next line indexes both elements.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(checks.ledger.sent, (QList<SentAlert>{{sent[0], moment()}, {sent[1], moment()}}));
}

} // namespace

#include "health/StorageHealthRules.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageHealthRules;

constexpr qint64 H = 3600;

// A week of checks of the startup volume S (100 GB: low below 15 GB,
// critical below 5 GB), an external volume X with a saved rule (500 GB: low
// below 50 GB, critical below 15 GB, low re-armed at 55 GB) and an internal
// drive that fails, recovers and fails again. The ledger is carried from
// check to check as the store would.
class StorageHealthWeek : public ::testing::Test {
protected:
    const VolumeID S{"S"};
    const VolumeID X{"X"};
    const DriveReading ssd = drive("SSD", SmartStatus::verified, true);
    const AlertKey smart = AlertKey::smartFailing(ssd.id);

    AlertLedger ledger;
    AlertSettings settings;
    NotificationAuthorization authorization = NotificationAuthorization::notDetermined;
    qint64 freeS = 0;
    qint64 freeX = 0;
    SmartStatus status = SmartStatus::verified;

    void SetUp() override { settings.volumes[X] = VolumeRule{true, {15, 10}, {5, 3}}; }

    Output check(qint64 seconds)
    {
        HealthReadings readings;
        readings.volumes = {volume("S", 100 * GB, freeS, true, "Macintosh HD"), volume("X", 500 * GB, freeX, false, "Archive")};
        DriveReading reading = ssd;
        reading.smart = status;
        readings.drives = Sourced<QList<DriveReading>>::fresh({reading}, moment(seconds));
        Output out = evaluate({ledger, readings, settings, authorization, moment(seconds)});
        ledger = out.ledger;
        return out;
    }

    static QList<AlertKey> keys(const Output& out)
    {
        QList<AlertKey> result;
        for (const Delivery& delivery : out.deliveries)
            result.append(delivery.key);
        return result;
    }

    static Arm spent(qint64 seconds) { return Arm::spent(moment(seconds)); }
    static SentAlert sent(AlertKey key, qint64 seconds) { return {std::move(key), moment(seconds)}; }

    void expectArming(VolumeArming s, VolumeArming x)
    {
        EXPECT_EQ(ledger.volumes, (std::map<VolumeID, VolumeArming>{{S, s}, {X, x}}));
    }
};

TEST_F(StorageHealthWeek, DeliveriesAndLedgerAfterEachCheck)
{
    const VolumeArming armed;

    // Day 0, 00:00. Alerts off: S is low, nothing is sent, arming is created.
    freeS = 12 * GB;
    freeX = 100 * GB;
    Output out = check(0);
    EXPECT_TRUE(out.deliveries.isEmpty());
    expectArming(armed, armed);
    EXPECT_EQ(ledger.drives.at(ssd.id), DriveArming{});
    EXPECT_TRUE(ledger.sent.isEmpty());
    EXPECT_EQ(out.snapshot.headline, "Space is low");

    // 01:00. Alerts switched on, not yet authorised; the drive starts failing.
    settings.notificationsOn = true;
    status = SmartStatus::failing;
    out = check(1 * H);
    EXPECT_TRUE(out.deliveries.isEmpty());
    EXPECT_EQ(ledger.drives.at(ssd.id), (DriveArming{moment(1 * H), std::nullopt}));
    EXPECT_EQ(out.snapshot.headline, "A drive is failing");
    ASSERT_TRUE(out.snapshot.announcement);
    EXPECT_EQ(out.snapshot.announcement->episode, moment(1 * H));

    // 02:00. Authorised: what waited is told, storage first.
    authorization = NotificationAuthorization::authorized;
    out = check(2 * H);
    EXPECT_EQ(out.deliveries,
              (QList<Delivery>{{AlertKey::low(S), "Low space on Macintosh HD", "12 gigabytes available."},
                               {smart, "SSD is failing", "Back up this Mac. The drive reports a failing condition."}}));
    expectArming({spent(2 * H), Arm::armed()}, armed);
    EXPECT_EQ(ledger.sent, (QList<SentAlert>{sent(AlertKey::low(S), 2 * H), sent(smart, 2 * H)}));
    ledger = apply(LedgerEvent{LedgerEvent::Announced{ssd.id, moment(1 * H)}}, ledger);

    // 03:00. S turns critical and X low: two of the day's three.
    freeS = 4 * GB;
    freeX = 40 * GB;
    out = check(3 * H);
    EXPECT_EQ(keys(out), (QList<AlertKey>{AlertKey::critical(S), AlertKey::low(X)}));
    expectArming({spent(3 * H), spent(3 * H)}, {spent(3 * H), Arm::armed()});
    EXPECT_EQ(ledger.sent.size(), 4);
    EXPECT_EQ(out.snapshot.announcement, std::nullopt); // this episode was acknowledged

    // 04:00. X turns critical, but the day's budget is spent; its arm waits.
    freeX = 10 * GB;
    out = check(4 * H);
    EXPECT_TRUE(out.deliveries.isEmpty());
    expectArming({spent(3 * H), spent(3 * H)}, {spent(3 * H), Arm::armed()});
    EXPECT_EQ(out.snapshot.headline, "A drive is failing");

    // 04:30. The user snoozes X for a day.
    ledger = apply(LedgerEvent{LedgerEvent::Snooze{SnoozeScope::volume(X), moment(28 * H + H / 2)}}, ledger);

    // 05:00. S recovers past its critical line plus 2 GB: critical re-arms by
    // margin; low stays spent (17 GB not reached).
    freeS = 8 * GB;
    out = check(5 * H);
    EXPECT_TRUE(out.deliveries.isEmpty());
    expectArming({spent(3 * H), Arm::armed()}, {spent(3 * H), Arm::armed()});

    // Day 1, 03:00. A day after the low alerts both low arms re-arm by time;
    // X is snoozed, S is told again, and the failing drive is repeated daily.
    out = check(27 * H);
    EXPECT_EQ(keys(out), (QList<AlertKey>{AlertKey::low(S), smart}));
    expectArming({spent(27 * H), Arm::armed()}, armed);
    EXPECT_EQ(ledger.snoozedUntil.size(), 1u);

    // 05:00. The snooze is over: X's critical alert goes out.
    out = check(29 * H);
    EXPECT_EQ(keys(out), QList<AlertKey>{AlertKey::critical(X)});
    expectArming({spent(27 * H), Arm::armed()}, {spent(29 * H), spent(29 * H)});
    EXPECT_TRUE(ledger.snoozedUntil.empty());
    EXPECT_EQ(out.snapshot.headline, "A drive is failing");

    // 06:00. Alerts off. X recovers to 60 GB (above 55 GB and 17 GB): both of
    // its arms re-arm by margin. S falls critical: nothing is sent. The drive
    // reads verified: its episode ends.
    settings.notificationsOn = false;
    freeS = 2 * GB;
    freeX = 60 * GB;
    status = SmartStatus::verified;
    out = check(30 * H);
    EXPECT_TRUE(out.deliveries.isEmpty());
    expectArming({spent(27 * H), Arm::armed()}, armed);
    EXPECT_EQ(ledger.drives.at(ssd.id), DriveArming{});
    EXPECT_EQ(out.snapshot.headline, "Space is critically low");

    // 07:00. Alerts on again, the drive fails again: S's critical alert takes
    // the last of the day's budget and the new episode is told at once.
    settings.notificationsOn = true;
    status = SmartStatus::failing;
    out = check(31 * H);
    EXPECT_EQ(keys(out), (QList<AlertKey>{AlertKey::critical(S), smart}));
    expectArming({spent(31 * H), spent(31 * H)}, armed);
    EXPECT_EQ(ledger.drives.at(ssd.id), (DriveArming{moment(31 * H), std::nullopt}));
    ASSERT_TRUE(out.snapshot.announcement);
    EXPECT_EQ(out.snapshot.announcement->episode, moment(31 * H));
    EXPECT_EQ(ledger.sent,
              (QList<SentAlert>{sent(AlertKey::low(S), 2 * H), sent(smart, 2 * H), sent(AlertKey::critical(S), 3 * H),
                                sent(AlertKey::low(X), 3 * H), sent(AlertKey::low(S), 27 * H), sent(smart, 27 * H),
                                sent(AlertKey::critical(X), 29 * H), sent(AlertKey::critical(S), 31 * H),
                                sent(smart, 31 * H)}));

    // Day 7. S has room again; old records are pruned; the drive that still
    // fails is told again.
    freeS = 20 * GB;
    out = check(168 * H);
    EXPECT_EQ(keys(out), QList<AlertKey>{smart});
    expectArming(armed, armed);
    EXPECT_EQ(ledger.sent, QList<SentAlert>{sent(smart, 168 * H)});

    // The daily lows of the week: three recorded days.
    ASSERT_EQ(ledger.history.days.size(), 3);
    const QList<SparkPoint> points = out.snapshot.volumes[0].sparkline;
    EXPECT_EQ(points, (QList<SparkPoint>{{moment(0), 4.0}, {moment(24 * H), 2.0}, {moment(168 * H), 20.0}}));
    EXPECT_EQ(out.snapshot.volumes[0].sparklineSummary, "Free space went from 4 to 20 gigabytes over 3 days");
    EXPECT_EQ(ledger.history.days[0].minFreeGB.at(X), 10.0f);
    EXPECT_EQ(out.snapshot.nextCheck, moment(168 * H + 30)); // 20 GB is within twice the low line
}

} // namespace

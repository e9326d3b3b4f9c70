/*
 * Checks the value types behind the alerts: keys and their request identifiers, identities and
 * their order, the texts of the enumerations, and the settings and ledger. The ledger tests build
 * records around a fixed moment and then look at the exact edges, where one second or one
 * millisecond decides whether a record is kept or counted. Arming state and history live in the
 * same ledger as sent alerts and snoozes, and pruning must leave the arming alone.
 */
#include "health/DriveHealthModel.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DriveHealthModel, RequestIdentifiersNameTheKeyAndItsIdentity)
{
    // The identity goes into the identifier unchanged, spaces and bars included. Battery keys have
    // no identity, so there is one fixed text for each kind.
    EXPECT_EQ(AlertKey::low(VolumeID{"A1"}).requestIdentifier(), "storage.low.A1");
    EXPECT_EQ(AlertKey::critical(VolumeID{"A1"}).requestIdentifier(), "storage.critical.A1");
    EXPECT_EQ(AlertKey::smartFailing(DriveID{"SSD A|PCI|512"}).requestIdentifier(), "health.smart.SSD A|PCI|512");
    EXPECT_EQ(AlertKey::batteryService().requestIdentifier(), "health.battery.service");
    EXPECT_EQ(AlertKey::batteryBelowEighty().requestIdentifier(), "health.battery.below-eighty");
}

TEST(DriveHealthModel, IdentitiesCompareByExactTextInScalarOrder)
{
    EXPECT_EQ(VolumeID{"abc"}, VolumeID{"abc"});
    EXPECT_EQ(qHash(VolumeID{"abc"}), qHash(VolumeID{"abc"}));
    EXPECT_NE(VolumeID{"abc"}, VolumeID{"ABC"}); // letter case makes another volume
    // Digits compare as characters, not as numbers: "1" sorts before "2", so disk10 comes before
    // disk2.
    EXPECT_LT(DriveID{"disk10"}, DriveID{"disk2"});
    EXPECT_LT(VolumeID{"ABC"}, VolumeID{"abc"});
    EXPECT_LT(VolumeID{"ab"}, VolumeID{"abc"});
    // U+1F600 (a surrogate pair in UTF-16) is above U+FFFD in scalar order,
    // though its first UTF-16 unit is below.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString replacement = QString::fromUcs4(U"\uFFFD");
    // Comparing UTF-16 units would turn this round, since the emoji starts with 0xD83D, which is
    // below 0xFFFD.
    EXPECT_LT(VolumeID{replacement}, VolumeID{emoji});
    EXPECT_LT(VolumeID{QStringLiteral("z")}, VolumeID{replacement});
    EXPECT_EQ(scalarOrder(emoji, emoji), std::strong_ordering::equal);
}

TEST(DriveHealthModel, RawValuesRoundTripAndRejectOtherTexts)
{
    EXPECT_EQ(smartStatusFromString("failing"), SmartStatus::failing);
    // Parsing is exact: another letter case gives nullopt, not a fallback value.
    EXPECT_EQ(smartStatusFromString("Failing"), std::nullopt);
    EXPECT_EQ(toString(SmartStatus::notAvailable), "notAvailable");
    EXPECT_EQ(batteryConditionFromString("serviceRecommended"), BatteryCondition::serviceRecommended);
    EXPECT_EQ(batteryConditionFromString("Normal"), std::nullopt);
    EXPECT_EQ(notificationAuthorizationFromString("denied"), NotificationAuthorization::denied);
    EXPECT_EQ(toString(AlertCategory::storageCritical), "storage.critical");
    EXPECT_EQ(alertCategoryFromString("health.battery"), AlertCategory::healthBattery);
    EXPECT_EQ(alertCategoryFromString("health.other"), std::nullopt);
    // The levels must stay declared in rising severity for these comparisons to hold.
    EXPECT_GT(StorageLevel::critical, StorageLevel::low);
    EXPECT_GT(StorageLevel::low, StorageLevel::ok);
}

TEST(DriveHealthModel, NewSettingsAndLedgerHoldTheDefaults)
{
    const AlertSettings settings;
    EXPECT_FALSE(settings.notificationsOn);
    EXPECT_TRUE(settings.volumes.empty());
    EXPECT_TRUE(settings.smartFailing);
    EXPECT_TRUE(settings.batteryService);
    EXPECT_FALSE(settings.batteryBelowEighty);
    const AlertLedger ledger;
    EXPECT_TRUE(ledger.volumes.empty());
    EXPECT_TRUE(ledger.drives.empty());
    EXPECT_EQ(ledger.battery, BatteryArming{});
    EXPECT_TRUE(ledger.sent.isEmpty());
    EXPECT_TRUE(ledger.snoozedUntil.empty());
    EXPECT_TRUE(ledger.history.days.isEmpty());
    EXPECT_TRUE(VolumeArming{}.low.isArmed());
    EXPECT_TRUE(VolumeArming{}.critical.isArmed());
}

TEST(DriveHealthModel, PruneDropsSentRecordsOfFortyEightHoursAndEndedSnoozes)
{
    const QDateTime now = moment(10 * 86'400);
    AlertLedger ledger;
    // 48 hours are 172,800 seconds. A record of exactly that age goes, as does one a millisecond
    // older; one of 172,799 seconds stays.
    ledger.sent = {{AlertKey::low(VolumeID{"A"}), now.addSecs(-172'800)},
                   {AlertKey::batteryService(), now.addSecs(-172'799)},
                   {AlertKey::critical(VolumeID{"A"}), now.addMSecs(-172'800'001)},
                   {AlertKey::low(VolumeID{"B"}), now}};
    // A snooze that ends exactly now has ended and is dropped, while one with a millisecond left
    // is kept.
    ledger.snoozedUntil[SnoozeScope::volume(VolumeID{"A"})] = now;
    ledger.snoozedUntil[SnoozeScope::drive(DriveID{"D"})] = now.addMSecs(1);
    ledger.volumes[VolumeID{"A"}] = VolumeArming{Arm::spent(moment()), Arm::armed()};
    // A copy taken before pruning, to show that even a spent arm outlives it.
    const auto arming = ledger.volumes;
    ledger.prune(now);
    EXPECT_EQ(ledger.sent, (QList<SentAlert>{{AlertKey::batteryService(), now.addSecs(-172'799)},
                                             {AlertKey::low(VolumeID{"B"}), now}}));
    ASSERT_EQ(ledger.snoozedUntil.size(), 1u);
    EXPECT_EQ(ledger.snoozedUntil.begin()->first, SnoozeScope::drive(DriveID{"D"}));
    EXPECT_EQ(ledger.volumes, arming);
}

TEST(DriveHealthModel, StorageSentCountsStorageKeysStrictlyAfterTheDate)
{
    const QDateTime since = moment();
    AlertLedger ledger;
    ledger.sent = {{AlertKey::low(VolumeID{"A"}), since},
                   {AlertKey::critical(VolumeID{"A"}), since.addMSecs(1)},
                   {AlertKey::smartFailing(DriveID{"D"}), since.addSecs(5)},
                   {AlertKey::batteryBelowEighty(), since.addSecs(5)},
                   {AlertKey::low(VolumeID{"B"}), since.addSecs(9)}};
    // Two count: "critical" for A, one millisecond after the date, and "low" for B. The "low" for
    // A falls exactly on the date and is left out, and the drive and battery alerts are not
    // storage keys.
    EXPECT_EQ(ledger.storageSent(since), 2);
}

} // namespace

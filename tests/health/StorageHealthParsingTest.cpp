/*
 * Checks how property lists, JSON profiles and battery samples turn into disks, drives and
 * batteries, mostly through inputs that are nearly right. The small value readers come first,
 * since their strictness about types, signs and overflow matters for everything read later. Disk
 * and drive parsing return an error for bytes that cannot be read and a different one for a
 * readable list of the wrong shape, while battery parsing has no error and reports an absent
 * battery instead. One test follows a drive from the disk inventory through the rules to the words
 * shown in its row.
 */
#include "health/StorageHealthParsing.h"

#include "health/DriveHealthViewCopy.h"
#include "health/StorageHealthRules.h"
#include "system/runtime/HealthReadRunner.h"
#include "system/probes/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include "support/TestEnvironment.h"

namespace {

using namespace StorageHealthParsing;

QByteArray xml(const QVariantMap& map)
{
    return PropertyList::toXml(map);
}

// The same property list in the binary form.
QByteArray binary(const QByteArray& xmlBytes)
{
    // Goes through a parse, so the binary bytes carry the same values as the XML and a differing
    // result can only come from the form.
    return PropertyList::toBinary(PropertyList::parse(xmlBytes));
}

QVariantList list(std::initializer_list<const char*> names)
{
    QVariantList result;
    for (const char* name : names)
        result.append(QString::fromUtf8(name));
    return result;
}

// Does not check the names, so an expected list may hold whatever the test writes.
QList<WholeDisk> disks(std::initializer_list<const char*> names)
{
    QList<WholeDisk> result;
    for (const char* name : names)
        result.append(WholeDisk{QString::fromUtf8(name)});
    return result;
}

TEST(StorageHealthParsing, ValueReaders)
{
    EXPECT_EQ(integer(QVariant(qint64(412))), 412);
    // Fractions are cut toward zero, so 412.9 gives 412 and -412.9 gives -412.
    EXPECT_EQ(integer(QVariant(412.9)), 412);
    EXPECT_EQ(integer(QVariant(-412.9)), -412);
    EXPECT_EQ(integer(QVariant(QStringLiteral("412"))), 412);
    EXPECT_EQ(integer(QVariant(QStringLiteral("+7"))), 7);
    EXPECT_EQ(integer(QVariant(QStringLiteral("-7"))), -7);
    // Text must be a plain decimal number from end to end with at most a sign in front: no spaces,
    // no point, no hexadecimal, and nothing beyond 64 bits.
    for (const char* bad : {" 7", "7 ", "7.0", "", "+", "99999999999999999999", "0x10"})
        EXPECT_EQ(integer(QVariant(QString::fromUtf8(bad))), std::nullopt) << bad;
    EXPECT_EQ(integer(QVariant(1e300)), std::nullopt);
    EXPECT_EQ(integer(QVariant(std::nan(""))), std::nullopt);
    // Two to the power of 63 is one more than the largest signed 64-bit value; it must be refused
    // and not wrap to a negative number.
    EXPECT_EQ(integer(QVariant(qulonglong(1) << 63)), std::nullopt);
    // QVariant itself would convert true to 1, so the type has to be looked at before converting.
    EXPECT_EQ(integer(QVariant(true)), std::nullopt);
    EXPECT_EQ(integer(QVariant()), std::nullopt);

    EXPECT_EQ(percentText(QStringLiteral("95%")), 95);
    EXPECT_EQ(percentText(QStringLiteral("87.5%")), 87); // the whole part only
    // Digits are joined across the characters between them, so "9 0" reads as 90, but a decimal
    // point ends the number, as the line above shows.
    EXPECT_EQ(percentText(QStringLiteral("about 9 0 %")), 90);
    EXPECT_EQ(percentText(QStringLiteral("%")), std::nullopt);
    EXPECT_EQ(percentText(QString::fromUtf8("\u0663\u0660%")), std::nullopt); // numbers, not plain digits
    EXPECT_EQ(percentText(QStringLiteral("99999999999999999999%")), std::nullopt);
    EXPECT_EQ(percentText(std::nullopt), std::nullopt);

    for (const char* yes : {"yes", "YES", "Yes", "TRUE", "true", "1"})
        EXPECT_EQ(truth(QVariant(QString::fromUtf8(yes))), true) << yes;
    for (const char* no : {"no", "False", "0"})
        EXPECT_EQ(truth(QVariant(QString::fromUtf8(no))), false) << no;
    EXPECT_EQ(truth(QVariant(QStringLiteral("maybe"))), std::nullopt);
    // Numbers count as true when they are not zero. The strict reader two lines down accepts real
    // booleans and turns away the text "yes" that this one takes.
    EXPECT_EQ(truth(QVariant(qint64(2))), true);
    EXPECT_EQ(truth(QVariant(0.0)), false);
    EXPECT_EQ(boolean(QVariant(QStringLiteral("yes"))), std::nullopt);
    EXPECT_EQ(boolean(QVariant(true)), true);

    EXPECT_EQ(smartStatus(QStringLiteral("Verified")), SmartStatus::verified);
    EXPECT_EQ(smartStatus(QStringLiteral("Failing")), SmartStatus::failing);
    // The match is exact, including case. A status that is not recognised becomes not available,
    // so an unknown wording never reads as a healthy or a failing drive.
    EXPECT_EQ(smartStatus(QStringLiteral("verified")), SmartStatus::notAvailable);
    EXPECT_EQ(smartStatus(QStringLiteral("Not Supported")), SmartStatus::notAvailable);
    EXPECT_EQ(smartStatus(std::nullopt), SmartStatus::notAvailable);
}

TEST(StorageHealthParsing, WholeDisksFromTheList)
{
    const QVariantList all = list({"disk0", "disk0s1", "disk4"});
    EXPECT_EQ(wholeDisks(xml({{"WholeDisks", list({"disk0", "disk4"})}, {"AllDisks", all}})).value(),
              disks({"disk0", "disk4"}));
    // An empty WholeDisks list is an answer and stands. The fallback to AllDisks is for a missing
    // key or one of the wrong type, and there partitions such as disk0s1 are filtered out.
    EXPECT_EQ(wholeDisks(xml({{"WholeDisks", QVariantList()}, {"AllDisks", all}})).value(), disks({}));
    EXPECT_EQ(wholeDisks(xml({{"AllDisks", all}})).value(), disks({"disk0", "disk4"}));
    EXPECT_EQ(wholeDisks(xml({{"WholeDisks", QVariantList{QStringLiteral("disk1"), qint64(2)}}, {"AllDisks", all}})).value(),
              disks({"disk0", "disk4"})); // not a list of texts: the other key
    // Names must be "disk" and digits with nothing around them. Order and duplicates are kept, so
    // disk10 appears twice; a caller that needs unique disks has to see to that itself.
    EXPECT_EQ(wholeDisks(xml({{"WholeDisks", list({"disk10", "Disk1", "disk", "disk1s2", "rdisk1", "disk2\n", "disk10"})}}))
                  .value(),
              disks({"disk10", "disk10"}));
    EXPECT_EQ(wholeDisks(xml({})).value(), disks({}));

    // A proper property list with an array at the top is malformed, whereas bytes that cannot be
    // parsed at all, like those below, are unreadable.
    const auto topList = wholeDisks(PropertyList::toXml(QVariantList{QStringLiteral("disk0")}));
    ASSERT_FALSE(topList);
    EXPECT_EQ(topList.error().kind, HealthParseError::Kind::Malformed);
    // The third item has a valid binary header followed by rubbish, and the last is XML cut off
    // after 60 bytes, so a good beginning alone must not count as readable.
    for (const QByteArray& garbage : {QByteArray("not a list"), QByteArray(), QByteArray("bplist00\xff\xff", 10),
                                      xml({{"WholeDisks", list({"disk0"})}}).left(60)}) {
        const auto read = wholeDisks(garbage);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, HealthParseError::Kind::Unreadable);
    }
}

TEST(StorageHealthParsing, DriveFromItsInformation)
{
    const QByteArray info = xml({{"MediaName", "SSD A"}, {"BusProtocol", "PCI"}, {"TotalSize", qint64(512)},
                                 {"Internal", true}, {"SMARTStatus", "Verified"}, {"Other", QVariantList()}});
    // The id joins model, bus and capacity. The disk name is not part of it, so the same drive
    // keeps its id, and with it its place in the ledger, when it gets another disk number.
    const DriveReading expected{DriveID{"SSD A|PCI|512"}, WholeDisk{"disk0"}, "SSD A", true, "PCI", 512,
                                SmartStatus::verified};
    EXPECT_EQ(drive(info, WholeDisk{"disk0"}).value(), expected);
    EXPECT_EQ(drive(binary(info), WholeDisk{"disk0"}).value(), expected); // the binary form reads alike

    const DriveReading bare = drive(xml({{"TotalSize", qint64(512)}}), WholeDisk{"disk3"}).value();
    // Without a media name the model is "Drive", and a missing bus leaves an empty part between
    // the bars. Two bare drives of equal size would thus share an id.
    EXPECT_EQ(bare.id, DriveID{"Drive||512"});
    EXPECT_EQ(bare.model, "Drive");
    EXPECT_FALSE(bare.isInternal);
    EXPECT_EQ(bare.smart, SmartStatus::notAvailable);
    EXPECT_EQ(drive(xml({}), WholeDisk{"disk3"}).value().id, DriveID{"Drive||0"});

    // Text is accepted for the size but not for the Internal flag, and a number is not accepted as
    // a model name, so two of these four members fall back to their defaults.
    const DriveReading texts = drive(xml({{"TotalSize", "1000"}, {"Internal", "true"}, {"SMARTStatus", "verified"},
                                          {"MediaName", qint64(5)}}),
                                     WholeDisk{"disk1"})
                                   .value();
    EXPECT_EQ(texts.capacity, 1000);
    EXPECT_FALSE(texts.isInternal);
    EXPECT_EQ(texts.smart, SmartStatus::notAvailable);
    EXPECT_EQ(texts.model, "Drive");
    EXPECT_EQ(drive(xml({{"TotalSize", qint64(-5)}}), WholeDisk{"disk1"}).value().id, DriveID{"Drive||-5"});

    EXPECT_EQ(drive(PropertyList::toXml(QVariantList()), WholeDisk{"disk0"}).error().kind,
              HealthParseError::Kind::Malformed);
    // The length is given because the data begins with a zero byte; without it the array would be
    // empty.
    EXPECT_EQ(drive(QByteArray("\x00\x01garbage", 9), WholeDisk{"disk0"}).error().kind,
              HealthParseError::Kind::Unreadable);
}

// On this host the drive information comes from the disk inventory; where
// the SMART tool gave no verdict for a known reason, the drive's row says why.
TEST(StorageHealthParsing, WhySmartIsNotAvailableReachesTheDrivesRow)
{
    TestEnvironment::ThrowawayFolder block;
    ASSERT_TRUE(QDir().mkpath(block.filePath("sda")));
    // The sequence number 3 written here matches the disk3 asked for in the loop below.
    QFile sequence(block.filePath("sda/diskseq"));
    ASSERT_TRUE(sequence.open(QIODevice::WriteOnly));
    sequence.write("3\n");
    // Closing flushes the buffer; without it the inventory might read an empty file.
    sequence.close();
    const QByteArray listing =
        R"({"blockdevices":[{"name":"sda","type":"disk","model":"WDC WD40EFRX","tran":"sata","size":4000787030016,"rm":false}]})";

    using V = DiskInventory::SmartVerdict;
    // Only the last case has a verdict, and only there does the spoken label name the capacity,
    // 4000787030016 bytes as 4 terabytes.
    const struct {
        V verdict;
        SmartStatus status;
        std::optional<SmartUnavailable> unavailable;
        const char* word;
        const char* spoken;
    } cases[] = {
        {V::needsPrivileges, SmartStatus::notAvailable, SmartUnavailable::needsPrivileges,
         "Not available: reading it needs administrator rights",
         "WDC WD40EFRX, internal, health not available, reading it needs administrator rights"},
        {V::asleep, SmartStatus::notAvailable, SmartUnavailable::asleep, "Not available while the drive sleeps",
         "WDC WD40EFRX, internal, health not available while the drive sleeps"},
        {V::none, SmartStatus::notAvailable, std::nullopt, "Not available for this drive",
         "WDC WD40EFRX, internal, health not available for this drive"},
        {V::passed, SmartStatus::verified, std::nullopt, "Verified",
         "WDC WD40EFRX, internal, 4 terabytes, health verified"},
    };
    for (const auto& c : cases) {
        const WholeDisk disk{"disk3"};
        // Asks the inventory with the listing, the verdict and the block folder handed in, so no
        // real drive is touched. The answer is a property list that the drive parser must accept
        // like any other.
        const auto info = HealthReadRunner::inventoryAnswer(
            DiskutilQuery::info(disk.name), listing, [&](const QString&) { return c.verdict; }, block.path());
        ASSERT_TRUE(info);
        const DriveReading reading = drive(*info, disk).value();
        EXPECT_EQ(reading.smart, c.status);
        EXPECT_EQ(reading.unavailable, c.unavailable);

        HealthReadings readings;
        readings.drives = Sourced<QList<DriveReading>>::fresh({reading}, QDateTime::currentDateTimeUtc());
        const DriveHealthSnapshot drawn = StorageHealthRules::snapshot({}, readings, {}, QDateTime::currentDateTimeUtc());
        const auto* ready = std::get_if<DrivesState::Ready>(&drawn.drives.value);
        ASSERT_NE(ready, nullptr);
        // If the list were empty, value(0) would give an invalid variant and an empty map, so the
        // comparisons would fail without a crash.
        const QVariantMap row = DriveHealthViewCopy::driveRows(ready->rows).value(0).toMap();
        EXPECT_EQ(row.value("smartWord").toString(), QString::fromUtf8(c.word));
        EXPECT_EQ(row.value("accessibilityLabel").toString(), QString::fromUtf8(c.spoken));
    }
    // A verdict outweighs a reason the list may also hold.
    const QByteArray both = xml({{"SMARTStatus", "Failing"}, {HealthReadRunner::smartUnavailableKey(), "asleep"}});
    EXPECT_EQ(drive(both, WholeDisk{"disk1"}).value().unavailable, std::nullopt);
    // An unknown reason word is treated as no reason, not as an error, and the rest of the drive
    // is still read.
    EXPECT_EQ(drive(xml({{HealthReadRunner::smartUnavailableKey(), "tired"}}), WholeDisk{"disk1"}).value().unavailable,
              std::nullopt);
}

// Puts the entry after a charger entry, so the battery must be found among several entries and not
// simply taken from the first.
QByteArray profile(const char* batteryEntry)
{
    return QByteArray(R"({"SPPowerDataType":[{"_name":"spac_charger"},)") + batteryEntry + "]}";
}

TEST(StorageHealthParsing, BatteryFromItsThreeSources)
{
    const QByteArray noBattery = R"({"SPPowerDataType":[{"_name":"spac_charger"}]})";
    EXPECT_EQ(battery(std::nullopt, std::nullopt, noBattery), Battery::absent());
    EXPECT_EQ(battery(std::nullopt, std::nullopt, std::nullopt), Battery::absent());
    // Valid JSON of the wrong shape counts as no battery, just like a missing profile.
    EXPECT_EQ(battery(std::nullopt, std::nullopt, QByteArray("[1,2]")), Battery::absent());
    // A power source sample is enough for a battery to exist, even when the profile lists none.
    // Cycles and capacity then stay unset instead of becoming zero.
    const PowerSourceSample plugged{true, QStringLiteral("Good"), std::nullopt};
    EXPECT_EQ(battery(plugged, std::nullopt, noBattery),
              Battery::of({BatteryCondition::normal, std::nullopt, std::nullopt, true}));

    // Here the cycle count, capacity and charging state are all texts; the next profile gives the
    // cycles as a number and leaves the capacity out.
    const QByteArray full = profile(R"({"_name":"spbattery_information",)"
                                    R"("sppower_battery_health_info":{"sppower_battery_health":"Service Recommended",)"
                                    R"("sppower_battery_cycle_count":"412",)"
                                    R"("sppower_battery_health_maximum_capacity":"87%"},)"
                                    R"("sppower_battery_charge_info":{"sppower_battery_is_charging":"Yes"}})");
    EXPECT_EQ(battery(std::nullopt, std::nullopt, full),
              Battery::of({BatteryCondition::serviceRecommended, 412, 87, true}));
    EXPECT_EQ(battery(std::nullopt, std::nullopt,
                      profile(R"({"_name":"spbattery_information","sppower_battery_health_info":)"
                              R"({"sppower_battery_cycle_count":412},"sppower_battery_charge_info":)"
                              R"({"sppower_battery_is_charging":"TRUE"}})")),
              Battery::of({BatteryCondition::normal, 412, std::nullopt, true}));

    // The power source's "Good" decides before the profile's text; another
    // health text leaves it to the profile; a condition asking for service wins.
    EXPECT_EQ(battery(plugged, std::nullopt, full).present->condition, BatteryCondition::normal);
    EXPECT_EQ(battery(PowerSourceSample{false, QStringLiteral("Fair"), std::nullopt}, std::nullopt, full).present->condition,
              BatteryCondition::serviceRecommended);
    EXPECT_EQ(battery(PowerSourceSample{false, QStringLiteral("Good"), QStringLiteral("Check Battery")}, std::nullopt,
                      std::nullopt)
                  .present->condition,
              BatteryCondition::serviceRecommended);
    // With no profile to defer to, the health text itself is judged, and "Poor" is one of the
    // service words.
    EXPECT_EQ(battery(PowerSourceSample{false, QStringLiteral("Poor"), std::nullopt}, std::nullopt, std::nullopt)
                  .present->condition,
              BatteryCondition::serviceRecommended);

    // Registry before the profile for cycles and capacity.
    const auto registry = [](std::optional<qint64> design, std::optional<qint64> raw, std::optional<qint64> max) {
        // The 500 cycles differ from the 412 in the profile, so a result shows which source it
        // came from.
        return BatteryRegistrySample{500, design, raw, max};
    };
    // Raw capacity goes before the maximum: 900 of 1000 gives 90, though the maximum of 10 would
    // give 1. Percentages are rounded, with halves going up: 125 of 1000 is 12.5 and gives 13,
    // while 894 gives 89. Without a usable design or current capacity the 87 from the profile is
    // taken. In the last row the values are there but the percentage overflows, and the result is
    // empty, not 87.
    const struct {
        BatteryRegistrySample sample;
        std::optional<qint64> percent;
    } capacities[] = {
        {registry(1000, 900, 10), 90},
        {registry(1000, 125, std::nullopt), 13},
        {registry(1000, std::nullopt, 894), 89},
        {registry(0, 900, 900), 87},            // no design capacity: the profile's
        {registry(1000, std::nullopt, std::nullopt), 87},
        {registry(1, std::numeric_limits<qint64>::max(), std::nullopt), std::nullopt}, // beyond 64 bits
    };
    for (const auto& c : capacities) {
        const Battery read = battery(std::nullopt, c.sample, full);
        EXPECT_EQ(read.present->maxCapacityPercent, c.percent) << c.sample.designCapacity.value_or(-1);
        // Each value picks its own source: the cycles still come from the registry where the
        // capacity had to come from the profile.
        EXPECT_EQ(read.present->cycleCount, 500);
    }
    // A registry sample alone also makes a battery present; with no source saying that it charges,
    // the answer is no.
    EXPECT_FALSE(battery(std::nullopt, registry(1000, 900, 900), std::nullopt).present->isCharging);
}

TEST(StorageHealthParsing, ServiceWords)
{
    // The words are found inside longer texts and in any letter case. Empty text is no call for
    // service, so a blank field does not raise a warning.
    for (const char* yes : {"Service Recommended", "Check Battery", "Replace Soon", "poor", "SERVICE"})
        EXPECT_TRUE(isService(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"Normal", "Good", ""})
        EXPECT_FALSE(isService(QString::fromUtf8(no))) << no;
}

} // namespace

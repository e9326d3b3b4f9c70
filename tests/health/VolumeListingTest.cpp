/*
 * Checks how mount points turn into a list of volume readings, and how power-supply files turn
 * into battery samples and a battery condition. The volume tests pass mounts and a table of
 * made-up values through list(), so the choice, merging and order of the rows can be compared
 * exactly. The live tests use this machine's mounts but a folder of their own for supplies,
 * writing files there before asking the probes. The last test pins down the idle probes, which
 * answer with nothing and call nobody back.
 */
#include "health/StorageHealthProbes.h"
#include "health/VolumeListing.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "support/TestEnvironment.h"

namespace {

using Values = VolumeInfo::Values;

// A null uuid or name leaves that field unset, while "" sets it to an empty string; the tests need
// both forms. The two optional flags stand side by side, local first, so a swapped pair still
// compiles.
Values values(const char* uuid, qint64 capacity, qint64 free, std::optional<bool> local = true,
              std::optional<bool> readOnly = false, const char* name = nullptr)
{
    Values v;
    if (uuid)
        v.uuid = QString::fromUtf8(uuid);
    if (name)
        v.localizedName = QString::fromUtf8(name);
    v.totalCapacity = capacity;
    v.availableForImportantUsage = free;
    v.isLocal = local;
    v.isReadOnly = readOnly;
    return v;
}

QList<VolumeReading> list(const QStringList& mounts, const QHash<QString, Values>& known)
{
    // A path outside the table answers nullopt, which plays a mount whose values cannot be read.
    // The return type is spelled out because the two returns differ in type.
    return VolumeListing::localVolumes(mounts, [&known](const QString& path) -> std::optional<Values> {
        if (!known.contains(path))
            return std::nullopt;
        return known.value(path);
    });
}

TEST(VolumeListing, TheStartupVolumeTakesTheDataVolumesNumbers)
{
    // The two mounts give one row: id, capacity and free space (500 and 200 GB) come from the data
    // volume, the name from "/". The root is read-only here and still listed, unlike the read-only
    // image in the next test. In the last case below the data path is not among the mounts, so it
    // has to be looked up on its own.
    const QHash<QString, Values> known{
        {"/", values("ROOT-UUID", 10 * GB, 1 * GB, true, true, "Macintosh HD")},
        {"/System/Volumes/Data", values("DATA-UUID", 500 * GB, 200 * GB, true, false, "Data")},
    };
    EXPECT_EQ(list({"/", "/System/Volumes/Data"}, known),
              (QList<VolumeReading>{{VolumeID{"DATA-UUID"}, "Macintosh HD", true, 500 * GB, 200 * GB}}));

    // Nothing mounted at the data volume's place (this host): the startup
    // volume keeps its own numbers; without a name it is "/".
    Values root = values("ROOT-UUID", 10 * GB, 1 * GB);
    EXPECT_EQ(list({"/"}, {{"/", root}}),
              (QList<VolumeReading>{{VolumeID{"ROOT-UUID"}, "/", true, 10 * GB, 1 * GB}}));
    // Unreadable itself, but the data volume answers.
    EXPECT_EQ(list({"/"}, {{"/System/Volumes/Data", values("DATA-UUID", 5 * GB, 2 * GB)}}),
              (QList<VolumeReading>{{VolumeID{"DATA-UUID"}, "/", true, 5 * GB, 2 * GB}}));
}

TEST(VolumeListing, WhatIsLeftOut)
{
    // Seven mounts go in and only this one comes out. The others each break one rule: read-only,
    // not local, zero capacity, missing id, empty id, or unknown capacity.
    Values noName = values("NOLOCAL", 8 * GB, 1 * GB, std::nullopt);
    Values zero = values("ZERO", 0, 0);
    Values noUuid = values(nullptr, 8 * GB, 1 * GB);
    Values empty = values("", 8 * GB, 1 * GB);
    Values unknownCapacity = values("UNKNOWN", 8 * GB, 1 * GB);
    // Absent is a separate case from the 0 above, and both keep the volume out.
    unknownCapacity.totalCapacity.reset();
    const QHash<QString, Values> known{
        {"/Volumes/Image", values("RO", 8 * GB, 1 * GB, true, true)},
        {"/Volumes/Share", values("NET", 8 * GB, 1 * GB, false)},
        {"/Volumes/Maybe", noName},
        {"/Volumes/Zero", zero},
        {"/Volumes/NoUUID", noUuid},
        {"/Volumes/Empty", empty},
        {"/Volumes/Unknown", unknownCapacity},
    };
    // QHash gives its keys in no fixed order, which does no harm as a single row is expected.
    const QList<VolumeReading> listed = list(known.keys(), known);
    ASSERT_EQ(listed.size(), 1);
    // A volume whose local flag cannot be read counts as local; its name is
    // the last part of its path.
    EXPECT_EQ(listed[0], (VolumeReading{VolumeID{"NOLOCAL"}, "Maybe", false, 8 * GB, 1 * GB}));
    // An unreadable mount is dropped rather than listed with blanks.
    EXPECT_TRUE(list({"/Volumes/Gone"}, known).isEmpty());
}

TEST(VolumeListing, OrderedByIdWhateverTheMountOrder)
{
    // Ids run B, A, A in mount order and must come out A, A, B. Sharing an id does not merge rows:
    // both stay, with Two ahead of Three as they were mounted, though by name Three would come
    // first.
    const QHash<QString, Values> known{
        {"/Volumes/One", values("B", 8 * GB, 1 * GB)},
        {"/Volumes/Two", values("A", 8 * GB, 1 * GB)},
        {"/Volumes/Three", values("A", 9 * GB, 1 * GB)},
    };
    const QList<VolumeReading> listed = list({"/Volumes/One", "/Volumes/Two", "/Volumes/Three"}, known);
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].name, QStringLiteral("Two"));
    EXPECT_EQ(listed[1].name, QStringLiteral("Three"));
    EXPECT_EQ(listed[2].name, QStringLiteral("One"));
}

// The live probes over this machine's mounts, and over a power-supply folder
// of the test's own: with no battery there, and with one.
class HealthProbesLive : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so one test's BAT0 is not seen by another.
    TestEnvironment::ThrowawayFolder supplies;

    // Replaces the whole file: writing "Hot" over "Overheat" without truncation would leave "heat"
    // behind on a second line. The file closes on return, so the probes can read the value next. A
    // failed ASSERT leaves only this helper, and the calling test carries on.
    void write(const QString& supply, const char* name, const QByteArray& value)
    {
        QDir().mkpath(supplies.filePath(supply));
        QFile file(supplies.filePath(supply + QLatin1Char('/') + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(value);
    }
};

TEST_F(HealthProbesLive, ListsTheRootVolumeAndReadsTheGivenPowerSupplies)
{
    // A supply of type Mains is no battery, so both samples below must be empty.
    write("AC", "type", "Mains\n");
    const StorageHealthProbes live = StorageHealthProbes::live(supplies.path());
    const QList<VolumeReading> volumes = live.localVolumes();
    // Counted rather than stopped at the first hit, so a second startup row would fail too.
    qsizetype startup = 0;
    for (const VolumeReading& volume : volumes) {
        if (volume.isStartup) {
            ++startup;
            EXPECT_FALSE(volume.id.rawValue.isEmpty());
            EXPECT_GT(volume.capacity, 0);
            EXPECT_GE(volume.importantFree, 0);
        }
    }
    EXPECT_EQ(startup, 1);
    EXPECT_EQ(live.powerSample(), std::nullopt);
    EXPECT_EQ(live.registrySample(), std::nullopt);

    // The same probes object is asked again, so the folder has to be read at each call and not
    // once at creation.
    write("BAT0", "type", "Battery\n");
    write("BAT0", "status", "Charging\n");
    write("BAT0", "cycle_count", "412\n");
    write("BAT0", "charge_full_design", "5000000\n");
    write("BAT0", "charge_full", "4500000\n");
    EXPECT_EQ(live.powerSample(), (PowerSourceSample{true, std::nullopt, std::nullopt}));
    // The 4500000 from charge_full fills both of the last two fields, and the numbers arrive
    // unscaled.
    EXPECT_EQ(live.registrySample(), (BatteryRegistrySample{412, 5'000'000, 4'500'000, 4'500'000}));
}

// The kernel's health words reach the battery rules as the conditions they
// mean: a dead or overheating battery does not read as normal.
TEST_F(HealthProbesLive, KernelHealthWordsByTable)
{
    // The type file alone is enough for a battery to count as present.
    write("BAT0", "type", "Battery\n");
    const StorageHealthProbes live = StorageHealthProbes::live(supplies.path());
    const struct {
        const char* word;
        std::optional<BatteryCondition> meaning;
    } words[] = {
        {"Good", BatteryCondition::normal},
        {"Warm", BatteryCondition::normal},
        {"Cool", BatteryCondition::normal},
        {"Dead", BatteryCondition::serviceRecommended},
        {"Overheat", BatteryCondition::serviceRecommended},
        {"Hot", BatteryCondition::serviceRecommended},
        {"Cold", BatteryCondition::serviceRecommended},
        {"Over voltage", BatteryCondition::serviceRecommended},
        {"Under voltage", BatteryCondition::serviceRecommended},
        {"Over current", BatteryCondition::serviceRecommended},
        {"Unspecified failure", BatteryCondition::serviceRecommended},
        {"Watchdog timer expire", BatteryCondition::serviceRecommended},
        {"Safety timer expire", BatteryCondition::serviceRecommended},
        {"Calibration required", BatteryCondition::serviceRecommended},
        {"Blown fuse", BatteryCondition::serviceRecommended},
        {"Cell imbalance", BatteryCondition::serviceRecommended},
        {"Unknown", std::nullopt},
        {"No battery", std::nullopt},
        {"Sparkling", std::nullopt},
    };
    // Each word is checked twice: directly through the mapping, then from the health file through
    // both samples to the final condition. "Sparkling" maps to nullopt in the first check and ends
    // as normal in the second.
    for (const auto& [word, meaning] : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(PowerSourceLive::kernelCondition(QString::fromUtf8(word)), meaning);
        write("BAT0", "health", QByteArray(word) + "\n");
        const Battery battery = StorageHealthParsing::battery(live.powerSample(), live.registrySample(), std::nullopt);
        // Guards the dereference below.
        ASSERT_TRUE(battery.present);
        // A word that says nothing leaves the decision to the other sources,
        // which here say nothing either.
        EXPECT_EQ(battery.present->condition, meaning.value_or(BatteryCondition::normal));
    }
}

TEST(HealthProbesIdle, ReadAndSendNothing)
{
    const StorageHealthProbes idle = StorageHealthProbes::idle();
    EXPECT_TRUE(idle.localVolumes().isEmpty());
    EXPECT_FALSE(idle.diskutil(DiskutilQuery::listPhysical()));
    EXPECT_FALSE(idle.powerData());
    EXPECT_EQ(idle.powerSample(), std::nullopt);
    EXPECT_EQ(idle.registrySample(), std::nullopt);
    EXPECT_EQ(idle.permission().result(), NotificationAuthorization::notDetermined);
    EXPECT_EQ(idle.requestPermission().result(), NotificationAuthorization::notDetermined);
    // Both callbacks share this counter, so 0 at the end shows that neither fired while being
    // registered.
    int calls = 0;
    const StorageHealthProbes::Watch power = idle.watchPower([&calls] { ++calls; });
    // The idle power watch is still a non-null handle, whereas the workspace watch comes back
    // empty.
    EXPECT_TRUE(power);
    EXPECT_TRUE(idle.watchWorkspace([&calls](CheckReason) { ++calls; }).empty());
    EXPECT_EQ(calls, 0);
}

} // namespace

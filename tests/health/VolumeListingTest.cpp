#include "health/StorageHealthProbes.h"
#include "health/VolumeListing.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Values = VolumeInfo::Values;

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
    return VolumeListing::localVolumes(mounts, [&known](const QString& path) -> std::optional<Values> {
        if (!known.contains(path))
            return std::nullopt;
        return known.value(path);
    });
}

TEST(VolumeListing, TheStartupVolumeTakesTheDataVolumesNumbers)
{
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
    Values noName = values("NOLOCAL", 8 * GB, 1 * GB, std::nullopt);
    Values zero = values("ZERO", 0, 0);
    Values noUuid = values(nullptr, 8 * GB, 1 * GB);
    Values empty = values("", 8 * GB, 1 * GB);
    Values unknownCapacity = values("UNKNOWN", 8 * GB, 1 * GB);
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
    const QList<VolumeReading> listed = list(known.keys(), known);
    ASSERT_EQ(listed.size(), 1);
    // A volume whose local flag cannot be read counts as local; its name is
    // the last part of its path.
    EXPECT_EQ(listed[0], (VolumeReading{VolumeID{"NOLOCAL"}, "Maybe", false, 8 * GB, 1 * GB}));
    EXPECT_TRUE(list({"/Volumes/Gone"}, known).isEmpty());
}

TEST(VolumeListing, OrderedByIdWhateverTheMountOrder)
{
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

TEST(HealthProbesLive, ThisMachineListsTheRootAndHasNoBattery)
{
    const StorageHealthProbes live = StorageHealthProbes::live();
    const QList<VolumeReading> volumes = live.localVolumes();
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
    int calls = 0;
    const StorageHealthProbes::Watch power = idle.watchPower([&calls] { ++calls; });
    EXPECT_TRUE(power);
    EXPECT_TRUE(idle.watchWorkspace([&calls](CheckReason) { ++calls; }).empty());
    EXPECT_EQ(calls, 0);
}

} // namespace

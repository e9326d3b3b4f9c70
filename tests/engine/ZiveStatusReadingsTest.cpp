/*
 * Pins the readings that ZiveStatus derives from a snapshot: boot disk, primary interface,
 * pressure label, pressure taken from a kernel level, and worst finding. Most tests fill a
 * snapshot by hand and compare one derived value, so list order and defaulted fields are part of
 * what is checked. The pressure tests pass in a reader and count its calls, because whether it
 * runs matters as much as the word it yields.
 */
#include "engine/ZiveStatus.h"
#include "platform/MemoryPressure.h"

#include <gtest/gtest.h>

namespace {

using Disk = ZiveStatus::Disk;
using Network = ZiveStatus::Network;

ZiveStatus withDisks(QList<Disk> disks)
{
    ZiveStatus status;
    status.disks = std::move(disks);
    return status;
}

TEST(ZiveStatusReadingsTest, BootDiskPrefersTheFirstRootOrDataVolume)
{
    const Disk external{.mount = "/Volumes/Backup", .external = true};
    const Disk data{.mount = "/System/Volumes/Data", .device = "data"};
    const Disk root{.mount = "/", .device = "root"};
    const Disk internal{.mount = "/Volumes/Inner", .external = false};
    const Disk otherExternal{.mount = "/Volumes/Other", .external = true};

    // The order of the list decides between the data and root volumes: data comes first here and
    // wins, and root wins in the next check. An internal disk is the next choice, then the first
    // disk of the list.
    EXPECT_EQ(withDisks({external, data, root}).bootDisk(), data);
    EXPECT_EQ(withDisks({external, root, data}).bootDisk(), root);
    EXPECT_EQ(withDisks({external, internal}).bootDisk(), internal);
    EXPECT_EQ(withDisks({external, otherExternal}).bootDisk(), external);
    EXPECT_EQ(withDisks({Disk{.mount = "/System/Volumes/Data/"}, otherExternal}).bootDisk()->mount,
              QStringLiteral("/System/Volumes/Data/")) << "not exact, but internal";
    EXPECT_FALSE(withDisks({}).bootDisk().has_value());

    // A disk decoded without a mount point counts as the root volume.
    const auto decoded = ZiveStatus::decode(R"({"disks": [{"mount": "/Volumes/X", "external": true},
                                                         {"device": "disk9", "external": true}]})");
    // Both disks are external and disk9 comes second, so only its defaulted mount can put it ahead
    // of /Volumes/X.
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ(decoded->bootDisk()->device, QStringLiteral("disk9"));
}

TEST(ZiveStatusReadingsTest, PrimaryInterfaceIsTheFirstMovingData)
{
    ZiveStatus status;
    EXPECT_FALSE(status.primaryInterface().has_value());
    // Negative rates do not count as traffic, so en0 is passed over. en1 wins with 0.1 in one
    // direction, although en2 is busier, because the first match is taken.
    status.network = {{"lo0", 0, 0, ""}, {"en0", -1, -0.5, ""}, {"en1", 0, 0.1, ""}, {"en2", 5, 0, ""}};
    EXPECT_EQ(status.primaryInterface()->name, QStringLiteral("en1"));
    // With no positive rate anywhere the first interface is the fallback, even the loopback one.
    status.network = {{"lo0", 0, 0, ""}, {"en0", -1, 0, ""}};
    EXPECT_EQ(status.primaryInterface()->name, QStringLiteral("lo0"));
    status.network = {{"utun", 0, 0, ""}, {"en0", 0.5, 0, ""}};
    EXPECT_EQ(status.primaryInterface()->name, QStringLiteral("en0"));
}

TEST(ZiveStatusReadingsTest, PressureLabelWordsKnownAndUnknownWords)
{
    // Known words match in any case, while other words only get their first letter raised, so
    // "eLEVATED" becomes "ELEVATED". Padding defeats the match: " warn " is trimmed and
    // capitalised to "Warn", not worded as "Warning".
    const std::pair<const char*, const char*> cases[] = {
        {"normal", "Normal"},     {"NORMAL", "Normal"},     {"warn", "Warning"},  {"WaRn", "Warning"},
        {"warning", "Warning"},   {"Critical", "Critical"}, {"unknown", "Unknown"}, {"UNKNOWN", "Unknown"},
        {"elevated", "Elevated"}, {"eLEVATED", "ELEVATED"}, {"   ", "Unknown"},   {"", "Unknown"},
        {" normal", "Normal"},    {" warn ", "Warn"},       {"\u00e9lev\u00e9", "\u00c9lev\u00e9"},
    };
    for (const auto& [word, label] : cases) {
        const ZiveStatus::Memory memory{.pressure = QString::fromUtf8(word)};
        EXPECT_EQ(memory.pressureLabel().toStdString(), label) << word;
    }
}

TEST(ZiveStatusReadingsTest, KernelPressureReplacesOnlyThePressureWord)
{
    ZiveStatus status;
    status.host = "studio";
    status.memory.pressure = "engine word";
    // Levels 1, 2 and 4 have words of their own. The gap at 3, zero, negatives and a missing value
    // must all read as unknown.
    const std::pair<std::optional<std::int32_t>, const char*> cases[] = {
        {1, "normal"}, {2, "warn"}, {4, "critical"}, {3, "unknown"}, {0, "unknown"},
        {-1, "unknown"}, {std::nullopt, "unknown"},
    };
    for (const auto& [level, word] : cases) {
        int calls = 0;
        // The init capture gives the lambda its own copy of the structured binding, while calls is
        // captured by reference so that the count reaches the test.
        const ZiveStatus applied = status.applyingKernelPressure([&, level = level] {
            ++calls;
            return level;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(applied.memory.pressure.toStdString(), word);
        // Putting the old word back lets one comparison prove that every other compared field
        // survived.
        ZiveStatus rest = applied;
        rest.memory.pressure = status.memory.pressure;
        EXPECT_EQ(rest, status);
    }
}

TEST(ZiveStatusReadingsTest, MeasuredPressureLeavesFixtureSnapshotsAlone)
{
    ZiveStatus status;
    status.memory.pressure = "Warning";
    int calls = 0;
    auto reader = [&] {
        ++calls;
        return std::optional<std::int32_t>(4);
    };
    // A fixture path returns the snapshot untouched and must not run the reader at all.
    EXPECT_EQ(status.applyingMeasuredPressure(QStringLiteral("/tmp/fixture"), reader), status);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(status.applyingMeasuredPressure(std::nullopt, reader).memory.pressure, QStringLiteral("critical"));
    EXPECT_EQ(calls, 1);
    // The reader would give "critical" here, so "unknown" shows that the sample kept its own word.
    EXPECT_EQ(ZiveStatus::fixtureSample().applyingMeasuredPressure(QStringLiteral("/f"), reader).memory.pressure,
              QStringLiteral("unknown"));
    EXPECT_EQ(status.applyingKernelPressure({}).memory.pressure, QStringLiteral("unknown"))
        << "no reader reads as no value";

    // The system's reader is handed over as it is.
    const MemoryPressureReader system = MemoryPressure::kernelLevel;
    // The level depends on the machine running the test, so only the replacement is checked. The
    // words for kernel levels are lower case, so none can equal "Warning".
    EXPECT_NE(status.applyingMeasuredPressure(std::nullopt, system).memory.pressure, QStringLiteral("Warning"));
}

TEST(ZiveStatusReadingsTest, WorstFindingRanksTheFindings)
{
    // Rank comes before position, and position settles ties. Only the first colon splits the
    // message, so "a: b: c, High CPU" yields "b: c", an unlisted finding that outranks High CPU.
    // When nothing but blanks follows the colon, the text before it is returned, or no value if
    // that is blank too.
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"  All good  ", "All good"},
        {"Attention: High CPU, Overheating", "High CPU"},
        {"Attention: Overheating, Disk SMART Failing", "Disk SMART Failing"},
        {"Attention: High CPU, Fan Stuck", "Fan Stuck"},
        {"Attention: Fan Stuck, Odd Noise, Disk SMART Failing", "Fan Stuck"},
        {"Attention: high cpu, High CPU", "high cpu"},
        {"Attention:  Restart Recommended ,Memory Pressure", "Memory Pressure"},
        {"Attention: Overheating", "Overheating"},
        {"Attention: ,  , ", "Attention"},
        {": , ,", std::nullopt},
        {"  : High CPU, Overheating", "High CPU"},
        {"Attention:", "Attention"},
        {"a: b: c, High CPU", "b: c"},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
    };
    for (const auto& [message, finding] : cases) {
        const std::optional<QString> result = ZiveStatus::worstFinding(QString::fromUtf8(message));
        // This has to be an ASSERT, since the result is dereferenced below whenever a finding is
        // expected.
        ASSERT_EQ(result.has_value(), finding.has_value()) << message;
        if (finding) {
            EXPECT_EQ(result->toStdString(), *finding) << message;
        }
    }
}

} // namespace

/*
 * Checks what ZiveStatus::decode makes of JSON, from a full snapshot down to input it refuses.
 * Damage is contained at the smallest level: a mistyped field takes its default, a stray element
 * empties its own list, and a top level that is not an object fails the whole decode. Tests that
 * expect success go through decodedStatus, while the refusal test calls decode directly to see the
 * error. The identities of list elements are checked here as well.
 */
#include "engine/ZiveStatus.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed decode is
// therefore recorded with its JSON, and the caller goes on with a default snapshot instead of
// dereferencing a missing value.
ZiveStatus decodedStatus(const QByteArray& json)
{
    auto status = ZiveStatus::decode(json);
    EXPECT_TRUE(status.hasValue()) << json.constData();
    return status.hasValue() ? *status : ZiveStatus();
}

TEST(ZiveStatusTest, DecodesAFullSnapshot)
{
    const ZiveStatus status = decodedStatus(R"({
      "collected_at": "2024-05-01T10:00:00Z", "host": "studio", "platform": "darwin 14.4",
      "uptime": "3d 4h", "uptime_seconds": 273600, "procs": 512,
      "hardware": {"model": "Mac14,3", "cpu_model": "M2", "total_ram": "16 GB",
                   "disk_size": "512 GB", "os_version": "14.4", "refresh_rate": "60Hz"},
      "health_score": 87, "health_score_msg": "Good: High CPU",
      "cpu": {"usage": 12.5, "per_core": [10, 15.5], "per_core_estimated": true,
              "load1": 1.5, "load5": 1.25, "load15": 1, "core_count": 8, "logical_cpu": 8,
              "p_core_count": 4, "e_core_count": 4},
      "gpu": [{"name": "Apple M2", "usage": 3, "memory_used": 1.5, "memory_total": 8,
               "core_count": 10, "note": "shared"}],
      "memory": {"used": 8000000000, "total": 17179869184, "available": 9000000000,
                 "used_percent": 46.5, "swap_used": 0, "swap_total": 1073741824,
                 "cached": 2000000000, "pressure": "normal"},
      "disks": [{"mount": "/System/Volumes/Data", "device": "disk3s5", "used": 250000000000,
                 "total": 494384795648, "used_percent": 50.6, "fstype": "apfs",
                 "external": false, "smart_status": "Verified", "purgeable": 1000}],
      "trash_size": 4096, "trash_approx": true,
      "disk_io": {"read_rate": 1.5, "write_rate": 0.25},
      "network": [{"name": "en0", "rx_rate_mbs": 0.5, "tx_rate_mbs": 0.1, "ip": "192.168.1.2"}],
      "network_history": {"rx_history": [0.1, 0.5], "tx_history": [0.1]},
      "proxy": {"enabled": true, "type": "HTTP", "host": "proxy.local:8080"},
      "batteries": [{"percent": 87, "status": "charging", "time_left": "1:20",
                     "health": "Good", "cycle_count": 412, "capacity": 95}],
      "thermal": {"cpu_temp": 45.5, "gpu_temp": 40, "battery_temp": 30, "fan_speed": 1200,
                  "fan_count": 1, "system_power": 12.5, "adapter_power": 30, "battery_power": -2},
      "top_processes": [{"pid": 100, "ppid": 1, "name": "kernel_task", "command": "/k",
                         "cpu": 5.5, "memory": 1.25, "memory_bytes": 1048576}],
      "process_alerts": [{"pid": 200, "name": "spin", "command": "/spin", "cpu": 99.5,
                          "threshold": 90, "window": "5m", "status": "active"}],
      "unknown_key": {"ignored": true}
    })");

    // Starts from defaults and fills in what the JSON names. The extra unknown_key has no
    // counterpart here, so the final comparison also shows that an unrecognised key does not make
    // decoding fail.
    ZiveStatus expected;
    expected.collectedAt = "2024-05-01T10:00:00Z";
    expected.host = "studio";
    expected.platform = "darwin 14.4";
    expected.uptime = "3d 4h";
    expected.uptimeSeconds = 273600;
    expected.procs = 512;
    // The brace lists in this test are positional: they follow the member order of each struct.
    // Swapping two members of the same type in the header would shift these values without a
    // compile error.
    expected.hardware = {"Mac14,3", "M2", "16 GB", "512 GB", "14.4", "60Hz"};
    expected.healthScore = 87;
    expected.healthScoreMsg = "Good: High CPU";
    expected.cpu = {12.5, {10, 15.5}, true, 1.5, 1.25, 1, 8, 8, 4, 4};
    expected.gpu = {{"Apple M2", 3, 1.5, 8, 10, "shared"}};
    // Byte counts need 64 bits: 17179869184 is 16 times 2^30, well beyond a 32-bit integer.
    expected.memory = {8000000000, 17179869184, 9000000000, 46.5, 0, 1073741824, 2000000000, "normal"};
    expected.disks = {{"/System/Volumes/Data", "disk3s5", 250000000000, 494384795648, 50.6, "apfs", false,
                       "Verified", 1000}};
    expected.trashSize = 4096;
    expected.trashApprox = true;
    expected.diskIo = {1.5, 0.25};
    expected.network = {{"en0", 0.5, 0.1, "192.168.1.2"}};
    expected.networkHistory = {{0.1, 0.5}, {0.1}};
    expected.proxy = {true, "HTTP", "proxy.local:8080"};
    expected.batteries = {{87, "charging", "1:20", "Good", 412, 95}};
    // The last value, battery power, is negative and must keep its sign.
    expected.thermal = {45.5, 40, 30, 1200, 1, 12.5, 30, -2};
    expected.topProcesses = {{100, 1, "kernel_task", "/k", 5.5, 1.25, 1048576}};
    expected.processAlerts = {{200, "spin", "/spin", 99.5, 90, "5m", "active"}};
    EXPECT_EQ(status, expected);
}

TEST(ZiveStatusTest, EmptyObjectIsTheFixtureWithoutItsProcess)
{
    // An empty object decodes successfully and equals a default-constructed snapshot, whose
    // pressure is the word "unknown" rather than an empty string.
    const ZiveStatus empty = decodedStatus("{}");
    EXPECT_EQ(empty.memory.pressure, QStringLiteral("unknown"));
    EXPECT_TRUE(empty.disks.isEmpty());
    EXPECT_TRUE(empty.topProcesses.isEmpty());
    EXPECT_EQ(empty.healthScore, 0);
    EXPECT_EQ(empty, ZiveStatus());

    const ZiveStatus& fixture = ZiveStatus::fixtureSample();
    ASSERT_EQ(fixture.topProcesses.size(), 1);
    EXPECT_EQ(fixture.topProcesses.first(),
              (ZiveStatus::ProcessSample{7480, 0, "qa-status", "", 1.0, 1.0, 0}));
    // The sample is a shared const object, so the process is removed from a copy. What remains
    // must equal the empty snapshot, which means the process is the sample's only departure from
    // the defaults.
    ZiveStatus withoutProcess = fixture;
    withoutProcess.topProcesses.clear();
    EXPECT_EQ(withoutProcess, empty);
    EXPECT_EQ(&ZiveStatus::fixtureSample(), &fixture) << "built once";
}

TEST(ZiveStatusTest, MistypedFieldsTakeTheirDefaultsAlone)
{
    // Each bad value sits beside good ones, such as platform, core_count and cpu_temp, to show
    // that a default is taken field by field and does not spread to neighbours.
    const ZiveStatus status = decodedStatus(R"({
      "uptime_seconds": -5, "procs": 12.5, "health_score": "90", "host": 7,
      "trash_approx": "yes", "trash_size": 1e400, "platform": "linux",
      "cpu": {"usage": "12", "core_count": 8, "per_core": [1, "2"], "load1": null},
      "hardware": [1], "proxy": "direct", "thermal": {"fan_speed": 1200.5, "cpu_temp": 50}
    })");
    // Negative input to an unsigned field gives 0 rather than wrapping round to a huge number.
    EXPECT_EQ(status.uptimeSeconds, 0u);
    // A fractional number is not rounded or cut to an integer: 12.5 gives 0, not 12.
    EXPECT_EQ(status.procs, 0u);
    EXPECT_EQ(status.healthScore, 0);
    EXPECT_EQ(status.host, QString());
    EXPECT_FALSE(status.trashApprox);
    // 1e400 is beyond the range of a double. It costs only this field, not the whole document.
    EXPECT_EQ(status.trashSize, 0u);
    EXPECT_EQ(status.platform, QStringLiteral("linux"));
    // The string "12" is not converted to a number, and one string inside per_core empties that
    // list, yet core_count keeps its 8. The outer parentheses stop the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ(status.cpu, (ZiveStatus::CPU{.usage = 0, .coreCount = 8}));
    EXPECT_EQ(status.hardware, ZiveStatus::Hardware());
    EXPECT_EQ(status.proxy, ZiveStatus::Proxy());
    EXPECT_EQ(status.thermal, (ZiveStatus::Thermal{.cpuTemp = 50}));
}

TEST(ZiveStatusTest, PressureWordIsTrimmedAndDefaultsToUnknown)
{
    // Surrounding whitespace is trimmed and letter case is kept, so "Warning" stays as written.
    // The number 2 gives "unknown": a kernel level is not translated while decoding.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"memory": {"pressure": "  warn\n"}})", "warn"},
        {R"({"memory": {"pressure": ""}})", "unknown"},
        {R"({"memory": {"pressure": " \t\n"}})", "unknown"},
        {R"({"memory": {"pressure": null}})", "unknown"},
        {R"({"memory": {"pressure": 2}})", "unknown"},
        {R"({"memory": {}})", "unknown"},
        {R"({"memory": {"pressure": "Warning"}})", "Warning"},
        {R"({"memory": "normal", "host": "kept"})", "unknown"},
    };
    for (const auto& [json, word] : cases)
        EXPECT_EQ(decodedStatus(json).memory.pressure.toStdString(), word) << json;
    // A memory value of the wrong type resets that section alone; host beside it is still read.
    EXPECT_EQ(decodedStatus(R"({"memory": "normal", "host": "kept"})").host, QStringLiteral("kept"));
    // The same trimming can be called without any JSON, and it leaves the capital letter alone.
    EXPECT_EQ(ZiveStatus::Memory::pressureWord(QStringLiteral(" Critical ")), QStringLiteral("Critical"));
}

TEST(ZiveStatusTest, OneStrayElementEmptiesAList)
{
    // An element that is not an object empties the list, null included, and so does a lone object
    // in place of the array. A bad field inside an element only resets that field, so both disks
    // remain in the fourth case. Duplicates are kept.
    const std::pair<const char*, qsizetype> cases[] = {
        {R"({"disks": [{"mount": "/"}, 5]})", 0},
        {R"({"disks": [{"mount": "/"}, null]})", 0},
        {R"({"disks": {"mount": "/"}})", 0},
        {R"({"disks": [{"mount": "/", "used": "x"}, {"mount": "/Volumes/B"}]})", 2},
        {R"({"disks": [{"mount": "/a"}, {"mount": "/a"}]})", 2},
    };
    for (const auto& [json, size] : cases)
        EXPECT_EQ(decodedStatus(json).disks.size(), size) << json;

    // An empty object is a valid element: it becomes a default disk mounted at "/". The stray
    // string empties gpu without touching the disks or batteries beside it.
    const ZiveStatus one = decodedStatus(R"({"disks": [{}], "gpu": [{}, "x"], "batteries": [{"percent": 50}]})");
    ASSERT_EQ(one.disks.size(), 1);
    EXPECT_EQ(one.disks.first(), ZiveStatus::Disk());
    EXPECT_EQ(one.disks.first().mount, QStringLiteral("/"));
    EXPECT_TRUE(one.gpu.isEmpty());
    EXPECT_EQ(one.batteries.size(), 1);

    // The identity comes from the mount and ignores the device, so two entries with the same mount
    // share one id. Code that keys on id() cannot assume it is unique within a list.
    const ZiveStatus twins = decodedStatus(R"({"disks": [{"mount": "/a", "device": "x"}, {"mount": "/a"}]})");
    EXPECT_EQ(twins.disks.at(0).id(), twins.disks.at(1).id());
}

TEST(ZiveStatusTest, BatteryIdentityWritesTheShortestExactPercent)
{
    // The percent is written with the fewest digits that read back to the same double, so
    // 33.333333333333336 needs all of its digits while 87 becomes "87.0". Exponent forms get no
    // ".0". A dash joins the cycle count, hence the doubled dash in "-1.0--1", where the second
    // one is the sign.
    const std::tuple<double, qint64, const char*> cases[] = {
        {87, 412, "87.0-412"},   {87.5, 0, "87.5-0"},   {0, 0, "0.0-0"},       {100, 3, "100.0-3"},
        {0.1, 1, "0.1-1"},       {33.333333333333336, 2, "33.333333333333336-2"},
        {-1, -1, "-1.0--1"},     {1e16, 5, "1e+16-5"},   {1e-5, 5, "1e-05-5"},
    };
    for (const auto& [percent, cycles, id] : cases)
        EXPECT_EQ((ZiveStatus::Battery{.percent = percent, .cycleCount = cycles}).id().toStdString(), id);
}

TEST(ZiveStatusTest, ListIdentities)
{
    // Each element carries only the field its identity is built from: the name for gpu and
    // network, the pid for processes and alerts, the mount for disks.
    const ZiveStatus status = decodedStatus(R"({"gpu": [{"name": "G"}], "network": [{"name": "en0"}],
        "top_processes": [{"pid": 9}], "process_alerts": [{"pid": 10}], "disks": [{"mount": "/x"}]})");
    EXPECT_EQ(status.gpu.first().id(), QStringLiteral("G"));
    EXPECT_EQ(status.network.first().id(), QStringLiteral("en0"));
    EXPECT_EQ(status.topProcesses.first().id(), 9);
    EXPECT_EQ(status.processAlerts.first().id(), 10);
    EXPECT_EQ(status.disks.first().id(), QStringLiteral("/x"));
}

TEST(ZiveStatusTest, TopLevelOtherThanAnObjectFails)
{
    // Covers two ways to fail: well-formed JSON whose top level is something else, null included,
    // and text that does not parse, such as an object cut off after a key.
    for (const char* json : {"[]", "[{}]", "\"status\"", "3", "null", "{\"host\": ", "not json"}) {
        const auto status = ZiveStatus::decode(json);
        EXPECT_FALSE(status.hasValue()) << json;
    }
    // An array holding an object is not unwrapped; the error kind tells the caller that the top
    // level had the wrong type.
    EXPECT_EQ(ZiveStatus::decode("[{}]").error().kind, JsonDecodeError::Kind::notAnObject);
}

} // namespace

/*
 * Turns status JSON into a ZiveStatus and its nested records. decode() is the entry for raw bytes,
 * and ZiveStatus::fromJson() assembles the top level, asking for single nested objects with
 * record() and for lists with records(). Each nested type reads its own keys in its own
 * fromJson(). Nearly all of this copies values as they are read, without comparing fields with
 * each other; the exceptions that reshape a value are the memory pressure word and the battery id.
 */
#include "engine/ZiveStatus.h"

#include <array>
#include <charconv>
#include <cmath>

ZiveStatus::Hardware ZiveStatus::Hardware::fromJson(const LenientJson& json)
{
    // Designated initializers must follow the order in which the struct declares its fields, here
    // and in the readers below. A field left out compiles and silently keeps its default, so a new
    // field needs its line here as well. The quoted keys are independent of the field names:
    // renaming a field must leave its key alone.
    return {
        .model = json.text("model"),
        .cpuModel = json.text("cpuModel"),
        .totalRam = json.text("totalRam"),
        .diskSize = json.text("diskSize"),
        .osVersion = json.text("osVersion"),
        .refreshRate = json.text("refreshRate"),
    };
}

ZiveStatus::CPU ZiveStatus::CPU::fromJson(const LenientJson& json)
{
    // The length of perCore is not checked against coreCount or logicalCpu, so code that indexes
    // the list should go by the list's own size.
    return {
        .usage = json.number("usage"),
        .perCore = json.numbers("perCore"),
        .perCoreEstimated = json.boolean("perCoreEstimated"),
        .load1 = json.number("load1"),
        .load5 = json.number("load5"),
        .load15 = json.number("load15"),
        .coreCount = json.integer("coreCount"),
        .logicalCpu = json.integer("logicalCpu"),
        .pCoreCount = json.integer("pCoreCount"),
        .eCoreCount = json.integer("eCoreCount"),
    };
}

ZiveStatus::GPU ZiveStatus::GPU::fromJson(const LenientJson& json)
{
    // The memory figures are read with number() here, while Memory and Disk read theirs with
    // count().
    return {
        .name = json.text("name"),
        .usage = json.number("usage"),
        .memoryUsed = json.number("memoryUsed"),
        .memoryTotal = json.number("memoryTotal"),
        .coreCount = json.integer("coreCount"),
        .note = json.text("note"),
    };
}

// Blank text becomes "unknown"; other text is only trimmed and keeps its case, so " Normal " gives
// "Normal".
QString ZiveStatus::Memory::pressureWord(const QString& text)
{
    const QString word = text.trimmed();
    return word.isEmpty() ? QStringLiteral("unknown") : word;
}

ZiveStatus::Memory ZiveStatus::Memory::fromJson(const LenientJson& json)
{
    // usedPercent is taken as delivered and not worked out from used and total, so the figures
    // need not agree exactly.
    return {
        .used = json.count("used"),
        .total = json.count("total"),
        .available = json.count("available"),
        .usedPercent = json.number("usedPercent"),
        .swapUsed = json.count("swapUsed"),
        .swapTotal = json.count("swapTotal"),
        .cached = json.count("cached"),
        .pressure = pressureWord(json.text("pressure")),
    };
}

ZiveStatus::Disk ZiveStatus::Disk::fromJson(const LenientJson& json)
{
    // mount is the one text here given a fallback of its own, the root folder.
    return {
        .mount = json.text("mount", QStringLiteral("/")),
        .device = json.text("device"),
        .used = json.count("used"),
        .total = json.count("total"),
        .usedPercent = json.number("usedPercent"),
        .fstype = json.text("fstype"),
        .external = json.boolean("external"),
        .smartStatus = json.text("smartStatus"),
        .purgeable = json.count("purgeable"),
    };
}

ZiveStatus::DiskIO ZiveStatus::DiskIO::fromJson(const LenientJson& json)
{
    return {.readRate = json.number("readRate"), .writeRate = json.number("writeRate")};
}

ZiveStatus::Network ZiveStatus::Network::fromJson(const LenientJson& json)
{
    // The rates are passed on as read, with no unit conversion.
    return {
        .name = json.text("name"),
        .rxRateMbs = json.number("rxRateMbs"),
        .txRateMbs = json.number("txRateMbs"),
        .ip = json.text("ip"),
    };
}

ZiveStatus::NetworkHistory ZiveStatus::NetworkHistory::fromJson(const LenientJson& json)
{
    // The two lists are read separately and may differ in length, which matters to code that pairs
    // them by index.
    return {.rxHistory = json.numbers("rxHistory"), .txHistory = json.numbers("txHistory")};
}

ZiveStatus::Proxy ZiveStatus::Proxy::fromJson(const LenientJson& json)
{
    // type and host are read even when enabled is false, so a filled-in host does not mean that
    // the proxy is on.
    return {.enabled = json.boolean("enabled"), .type = json.text("type"), .host = json.text("host")};
}

// Joins the charge and the cycle count: 85 percent and 312 cycles give "85.0-312", 85.5 percent
// gives "85.5-312". The id changes whenever the charge does, and two batteries with the same two
// figures share one.
QString ZiveStatus::Battery::id() const
{
    // Shortest text that reads back to the same double; plain digits in the
    // usual range, exponent form beyond it, as the engine's own tools print.
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(percent);
    // Zero is tested by itself because it lies below 1e-4 yet belongs in plain digits. 0.00005
    // falls outside the range and gives "5e-05"; NaN fails every comparison and takes the exponent
    // form too.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    // The range above also keeps the text inside the buffer: in plain digits a value such as 1e300
    // would need 301 characters.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), percent,
                                         plain ? std::chars_format::fixed : std::chars_format::scientific);
    // to_chars() writes no terminating null, so the length comes from the end pointer.
    QString text = ec == std::errc() ? QString::fromLatin1(buffer.data(), end - buffer.data()) : QString();
    // A whole number comes out without a point, so 100 becomes "100.0". 1e16 prints as "1e+16" and
    // stays so because of its "e"; infinity and NaN are left as words.
    if (std::isfinite(percent) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('-') + QString::number(cycleCount);
}

ZiveStatus::Battery ZiveStatus::Battery::fromJson(const LenientJson& json)
{
    return {
        .percent = json.number("percent"),
        .status = json.text("status"),
        .timeLeft = json.text("timeLeft"),
        .health = json.text("health"),
        .cycleCount = json.integer("cycleCount"),
        .capacity = json.integer("capacity"),
    };
}

ZiveStatus::Thermal ZiveStatus::Thermal::fromJson(const LenientJson& json)
{
    // Fan figures are read as integers, temperatures and power as numbers that may have fractions;
    // no range is checked here.
    return {
        .cpuTemp = json.number("cpuTemp"),
        .gpuTemp = json.number("gpuTemp"),
        .batteryTemp = json.number("batteryTemp"),
        .fanSpeed = json.integer("fanSpeed"),
        .fanCount = json.integer("fanCount"),
        .systemPower = json.number("systemPower"),
        .adapterPower = json.number("adapterPower"),
        .batteryPower = json.number("batteryPower"),
    };
}

ZiveStatus::ProcessSample ZiveStatus::ProcessSample::fromJson(const LenientJson& json)
{
    // memory and memoryBytes are separate readings, and neither is derived from the other.
    return {
        .pid = json.integer("pid"),
        .ppid = json.integer("ppid"),
        .name = json.text("name"),
        .command = json.text("command"),
        .cpu = json.number("cpu"),
        .memory = json.number("memory"),
        .memoryBytes = json.count("memoryBytes"),
    };
}

ZiveStatus::ProcessAlert ZiveStatus::ProcessAlert::fromJson(const LenientJson& json)
{
    // cpu is not compared with threshold here; a record counts as an alert by being in the list.
    return {
        .pid = json.integer("pid"),
        .name = json.text("name"),
        .command = json.text("command"),
        .cpu = json.number("cpu"),
        .threshold = json.number("threshold"),
        .window = json.text("window"),
        .status = json.text("status"),
    };
}

ZiveStatus ZiveStatus::fromJson(const LenientJson& json)
{
    // uptime is a text and uptimeSeconds a count, each read from its own key. The list fields can
    // hold several entries or none, so callers must not assume a first disk or battery.
    return {
        .collectedAt = json.text("collectedAt"),
        .host = json.text("host"),
        .platform = json.text("platform"),
        .uptime = json.text("uptime"),
        .uptimeSeconds = json.count("uptimeSeconds"),
        .procs = json.count("procs"),
        .hardware = json.record<Hardware>("hardware"),
        .healthScore = json.integer("healthScore"),
        .healthScoreMsg = json.text("healthScoreMsg"),
        .cpu = json.record<CPU>("cpu"),
        .gpu = json.records<GPU>("gpu"),
        .memory = json.record<Memory>("memory"),
        .disks = json.records<Disk>("disks"),
        .trashSize = json.count("trashSize"),
        .trashApprox = json.boolean("trashApprox"),
        .diskIo = json.record<DiskIO>("diskIo"),
        .network = json.records<Network>("network"),
        .networkHistory = json.record<NetworkHistory>("networkHistory"),
        .proxy = json.record<Proxy>("proxy"),
        .batteries = json.records<Battery>("batteries"),
        .thermal = json.record<Thermal>("thermal"),
        .topProcesses = json.records<ProcessSample>("topProcesses"),
        .processAlerts = json.records<ProcessAlert>("processAlerts"),
    };
}

Expected<ZiveStatus, JsonDecodeError> ZiveStatus::decode(const QByteArray& json)
{
    // Failure comes back in the returned value; the fromJson() functions have no way to report an
    // error themselves.
    return LenientJson::decode<ZiveStatus>(json);
}

const ZiveStatus& ZiveStatus::fixtureSample()
{
    // Built by the lambda on the first call, which the language makes safe across threads, and
    // shared from then on. The reference stays valid until the program shuts down; a caller that
    // wants to change the sample must copy it.
    static const ZiveStatus sample = [] {
        ZiveStatus status;
        // One process is the only content set; the other fields keep their defaults.
        status.topProcesses = {ProcessSample{.pid = 7480,
                                             .ppid = 0,
                                             .name = QStringLiteral("qa-status"),
                                             .command = QString(),
                                             .cpu = 1.0,
                                             .memory = 1.0,
                                             .memoryBytes = 0}};
        return status;
    }();
    return sample;
}

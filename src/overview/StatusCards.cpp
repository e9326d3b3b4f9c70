/*
 * Turns one status sample into maps and lists of finished text, bar shares and colour names, one
 * builder per card. Readings pass through a few shared helpers first: fixed, whole and rounded
 * make the text, fraction makes a bar or gauge share, and chartValues prepares a history. Each
 * helper deals with unusable numbers itself, so the card builders add units and choose colours
 * without checking readings again. Nothing is kept between calls. The map keys form the contract
 * with whatever draws the cards, so renaming one here means renaming it there.
 */
#include "overview/StatusCards.h"

#include "overview/OverviewTints.h"
#include "design/PillTone.h"
#include "design/formats/ByteFormat.h"
#include "design/formats/FigureText.h"
#include "design/formats/TimeFormat.h"
#include "design/formats/TextCase.h"

#include <array>
#include <charconv>
#include <cmath>

namespace StatusCards {

namespace {

// 2^63: the first value a 64-bit whole number cannot hold.
constexpr double kWholeLimit = 9223372036854775808.0;

// Guards the casts to qint64 in whole and rounded, since converting a double outside that range is
// undefined. NaN and both infinities fail the first test.
bool printable(double value) { return std::isfinite(value) && std::fabs(value) < kWholeLimit; }

QVariantMap keyValue(const QString& key, const QString& value)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

QString bytes(quint64 count) { return ByteFormat::string(static_cast<double>(count)); }

// The comparison comes before the subtraction because both counts are unsigned: used 120 of total
// 100 gives 0 here, where a plain difference would wrap to a huge number.
quint64 freeBytes(const ZiveStatus::Disk& disk) { return disk.total > disk.used ? disk.total - disk.used : 0; }

} // namespace

// Uses std::to_chars because it ignores the locale, so 1.5 keeps its point everywhere. The buffer
// takes a sign, 19 whole digits, the point and up to 43 decimals; a longer result reports an error
// and prints the dash.
QString fixed(double value, int decimals)
{
    if (!printable(value))
        return QStringLiteral("\u2014");
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("\u2014");
    // to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

// Cuts instead of rounding: 99.9 gives "99" and -0.5 gives "0". Use rounded for a gauge figure, or
// the same reading could show two different numbers.
QString whole(double value)
{
    if (!printable(value))
        return QStringLiteral("\u2014");
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// The check is on the quotient, so a zero scale is covered too: 0 / 0 and 5 / 0 both give 0. The
// result is not limited to 1: a reading of 250 over 100 gives 2.5, and callers that need a full
// bar at most apply std::min themselves.
double fraction(double value, double scale)
{
    const double share = value / scale;
    return std::isfinite(share) ? share : 0;
}

QString rounded(double value)
{
    if (!printable(value))
        return QStringLiteral("\u2014");
    // The cast cannot overflow after rounding: doubles close to the limit are already whole, so
    // std::round leaves them below it.
    return QString::number(static_cast<qint64>(std::round(value)));
}

QString percent(double percent)
{
    // Tested here as well as in rounded, so that an unprintable reading gives the dash without a
    // percent sign after it.
    if (!printable(percent))
        return QStringLiteral("\u2014");
    return rounded(percent) + QLatin1Char('%');
}

QString gaugeLabel(double reading)
{
    // Only NaN and the infinities become "0%", in line with fraction, which gives 0 for them. A
    // finite reading beyond the 64-bit range still prints the dash.
    return percent(std::isfinite(reading) ? reading : 0);
}

QVariantList chartValues(const QList<double>& values)
{
    // The chart keeps every value on its canvas; readings far outside any
    // real range would otherwise place points where nothing can be drawn.
    constexpr double limit = 1e15;
    QVariantList list;
    list.reserve(values.size());
    // Each reading yields exactly one entry, so the list keeps its length and later points do not
    // shift. The finite test must come before the clamp, which would turn an infinity into the
    // limit and let NaN through.
    for (double value : values)
        list.append(std::isfinite(value) ? std::clamp(value, -limit, limit) : 0.0);
    return list;
}

QString toString(ProcessMetric metric)
{
    return metric == ProcessMetric::cpu ? QStringLiteral("CPU") : QStringLiteral("Memory");
}

QStringList processMetricLabels()
{
    return {toString(ProcessMetric::cpu), toString(ProcessMetric::memory)};
}

QString updateLine(const std::optional<QDateTime>& lastUpdate, const QDateTime& now)
{
    if (!lastUpdate)
        return {};
    // A sample stored within the same instant never reads as in the future.
    return QStringLiteral("Updated ") + TimeFormat::ago(std::min(*lastUpdate, now), now);
}

QVariantList alertBanners(const ZiveStatus& status)
{
    QVariantList banners;
    for (const ZiveStatus::ProcessAlert& alert : status.processAlerts) {
        // Starts with a space because it follows the name directly. With pid 412, a threshold of
        // 80.7 and a window of "5m" it reads " (pid 412) has held above 80% CPU for 5m."
        const QString sentence = QStringLiteral(" (pid ") + QString::number(alert.pid)
                                 + QStringLiteral(") has held above ") + whole(alert.threshold)
                                 + QStringLiteral("% CPU for ") + alert.window + QLatin1Char('.');
        // The name and the sentence are escaped separately, so the bold tags are the only markup
        // in richText. The plain text entry stays unescaped and must be shown as plain text.
        banners.append(QVariantMap{
            {QStringLiteral("pid"), alert.pid},
            {QStringLiteral("name"), alert.name},
            {QStringLiteral("text"), sentence},
            {QStringLiteral("richText"),
             QString(QStringLiteral("<b>") + alert.name.toHtmlEscaped() + QStringLiteral("</b>")
                     + sentence.toHtmlEscaped())},
        });
    }
    return banners;
}

QList<ZiveStatus::ProcessSample> sortedProcesses(const QList<ZiveStatus::ProcessSample>& processes,
                                                 ProcessMetric metric)
{
    QList<ZiveStatus::ProcessSample> sorted = processes;
    auto value = [metric](const ZiveStatus::ProcessSample& p) {
        const double v = metric == ProcessMetric::cpu ? p.cpu : p.memory;
        // A reading that is not a number sorts as the lowest, so the order
        // stays a strict weak one.
        return std::isnan(v) ? -INFINITY : v;
    };
    // Stable, so processes with equal readings keep their places between samples that list them in
    // the same order. CPU readings 12 (a), 40 (b), 12 (c) come out as b, a, c.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return value(a) > value(b); });
    return sorted;
}

QVariantList processRows(const ZiveStatus& status, ProcessMetric metric)
{
    QVariantList rows;
    const QList<ZiveStatus::ProcessSample> sorted = sortedProcesses(status.topProcesses, metric);
    // Sorting covers the full list before the limit applies, so the rows kept are the highest ones
    // and not the first ones reported.
    for (qsizetype i = 0; i < sorted.size() && i < processRowLimit; ++i) {
        const ZiveStatus::ProcessSample& p = sorted.at(i);
        const double v = metric == ProcessMetric::cpu ? p.cpu : p.memory;
        // The colour is chosen from the raw reading, not from the printed figure: 30.04 prints
        // "30.0%" and is still orange.
        rows.append(QVariantMap{
            {QStringLiteral("pid"), p.pid},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("command"), p.command},
            {QStringLiteral("bar"), fraction(v, 100)},
            {QStringLiteral("color"), v > busyProcessPercent ? QStringLiteral("orange") : QStringLiteral("blue")},
            {QStringLiteral("figure"), QString(fixed(v, 1) + QLatin1Char('%'))},
        });
    }
    return rows;
}

QString gaugeColorForUsage(double share)
{
    // Both limits are inclusive and the higher one is tested first: 0.85 is red, 0.65 is orange
    // and 0.64 is blue. The argument is a share, not a percentage, so 70 percent must arrive as
    // 0.7.
    if (share >= 0.85)
        return QStringLiteral("red");
    if (share >= 0.65)
        return QStringLiteral("orange");
    return QStringLiteral("blue");
}

// Treats the first performanceCores entries as the P group and restarts the count for the rest.
// With 8 performance cores, index 7 is "P8" and index 8 is "E1". When that count is zero or less
// there is no split, and index 0 is "C1".
QString coreLabel(qint64 index, qint64 performanceCores)
{
    if (performanceCores <= 0)
        return QLatin1Char('C') + QString::number(index + 1);
    if (index < performanceCores)
        return QLatin1Char('P') + QString::number(index + 1);
    return QLatin1Char('E') + QString::number(index - performanceCores + 1);
}

QVariantMap cpuCard(const ZiveStatus& status, const QList<double>& history)
{
    const ZiveStatus::CPU& cpu = status.cpu;
    const double share = fraction(cpu.usage, 100);

    QVariantList lines;
    lines.append(keyValue(QStringLiteral("Load avg"), fixed(cpu.load1, 2) + QStringLiteral(" / ")
                                                          + fixed(cpu.load5, 2) + QStringLiteral(" / ")
                                                          + fixed(cpu.load15, 2)));
    // The split is shown only when performance cores are reported; otherwise the process count
    // takes the place of both lines.
    if (cpu.pCoreCount > 0) {
        lines.append(keyValue(QStringLiteral("P-cores"), QString::number(cpu.pCoreCount)));
        lines.append(keyValue(QStringLiteral("E-cores"), QString::number(cpu.eCoreCount)));
    } else {
        lines.append(keyValue(QStringLiteral("Processes"), QString::number(status.procs)));
    }

    QVariantList cores;
    // Label and colour test the same index against pCoreCount, so a "P" core is blue and an "E"
    // core teal. Without a split every core is teal. Order matters: sorting perCore would mislabel
    // the cores.
    for (qsizetype i = 0; i < cpu.perCore.size(); ++i) {
        const double reading = cpu.perCore.at(i);
        cores.append(QVariantMap{
            {QStringLiteral("label"), coreLabel(i, cpu.pCoreCount)},
            {QStringLiteral("bar"), fraction(reading, 100)},
            {QStringLiteral("color"), i < cpu.pCoreCount ? QStringLiteral("blue") : QStringLiteral("teal")},
            {QStringLiteral("figure"), QString(whole(reading) + QLatin1Char('%'))},
        });
    }

    return {
        {QStringLiteral("pillText"), QString(QString::number(cpu.logicalCpu) + QStringLiteral(" cores"))},
        {QStringLiteral("gaugeValue"), share},
        {QStringLiteral("gaugeLabel"), gaugeLabel(cpu.usage)},
        {QStringLiteral("gaugeColor"), gaugeColorForUsage(share)},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("history"), chartValues(history)},
        {QStringLiteral("cores"), cores},
    };
}

QVariantMap memoryCard(const ZiveStatus& status, const QList<double>& history)
{
    const ZiveStatus::Memory& memory = status.memory;
    const double share = fraction(memory.usedPercent, 100);
    const QVariantList lines{
        keyValue(QStringLiteral("Used"), bytes(memory.used) + QStringLiteral(" / ") + bytes(memory.total)),
        keyValue(QStringLiteral("Cached"), bytes(memory.cached)),
        keyValue(QStringLiteral("Swap"), bytes(memory.swapUsed)),
    };
    // Passes raw byte counts as doubles, not shares, so the view has to scale them against each
    // other. A double holds byte counts exactly up to 2^53.
    auto segment = [](const QString& label, quint64 value, const QString& color) {
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("value"), static_cast<double>(value)},
                           {QStringLiteral("color"), color}};
    };
    const QVariantList segments{
        segment(QStringLiteral("Used"), memory.used, QStringLiteral("purple")),
        segment(QStringLiteral("Cached"), memory.cached, QStringLiteral("indigo")),
        segment(QStringLiteral("Free"), memory.available, QStringLiteral("track")),
    };
    return {
        {QStringLiteral("pillText"), memory.pressureLabel()},
        {QStringLiteral("pillTone"), toString(OverviewTints::memoryPressureTone(status))},
        {QStringLiteral("gaugeValue"), share},
        {QStringLiteral("gaugeLabel"), gaugeLabel(memory.usedPercent)},
        {QStringLiteral("gaugeColor"), QStringLiteral("purple")},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("history"), chartValues(history)},
        {QStringLiteral("segments"), segments},
    };
}

QVariantMap storageCard(const ZiveStatus& status)
{
    // May be empty, in which case the gauge, free and purgeable figures read 0. A true hasPill
    // implies a boot disk, which is what allows the boot-> reads under it below.
    const std::optional<ZiveStatus::Disk> boot = status.bootDisk();
    const bool hasPill = boot && !boot->smartStatus.isEmpty();
    const double share = boot ? fraction(boot->usedPercent, 100) : 0;

    const QVariantList lines{
        keyValue(QStringLiteral("Free"), bytes(boot ? freeBytes(*boot) : 0)),
        keyValue(QStringLiteral("Purgeable"), bytes(boot ? boot->purgeable : 0)),
        keyValue(QStringLiteral("Trash"), bytes(status.trashSize)),
    };

    QVariantList otherDisks;
    const bool showsOtherDisks = status.disks.size() >= 2;
    if (showsOtherDisks) {
        for (const ZiveStatus::Disk& disk : status.disks) {
            // The boot disk already has its own lines above, so it is matched by mount and left
            // out. With no boot disk found, every disk is listed.
            if (boot && disk.mount == boot->mount)
                continue;
            otherDisks.append(keyValue(disk.mount, bytes(freeBytes(disk)) + QStringLiteral(" free")));
        }
    }

    const double read = status.diskIo.readRate;
    const double write = status.diskIo.writeRate;
    // The bars stop at full while the text keeps the real rate: 250 MB/s fills half, and 750 MB/s
    // fills the bar and still reads 750.0. The pill tone is set even without a pill, so check
    // hasPill before using it.
    return {
        {QStringLiteral("hasPill"), hasPill},
        {QStringLiteral("pillText"), hasPill ? TextCase::capitalized(boot->smartStatus) : QString()},
        {QStringLiteral("pillTone"),
         hasPill && boot->smartStatus.toLower().contains(QLatin1String("verified")) ? QStringLiteral("ok")
                                                                                    : QStringLiteral("warn")},
        {QStringLiteral("gaugeValue"), share},
        {QStringLiteral("gaugeLabel"), gaugeLabel(boot ? boot->usedPercent : 0)},
        {QStringLiteral("gaugeColor"), QStringLiteral("teal")},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("readText"), FigureText::withUnit(fixed(read, 1), QStringLiteral("MB/s"))},
        {QStringLiteral("readBar"), std::min(fraction(read, readWriteFullRate), 1.0)},
        {QStringLiteral("writeText"), FigureText::withUnit(fixed(write, 1), QStringLiteral("MB/s"))},
        {QStringLiteral("writeBar"), std::min(fraction(write, readWriteFullRate), 1.0)},
        {QStringLiteral("showsOtherDisks"), showsOtherDisks},
        {QStringLiteral("otherDisks"), otherDisks},
    };
}

QVariantMap networkCard(const ZiveStatus& status, const QList<double>& received, const QList<double>& sent)
{
    // Without a primary interface both rates read 0.00 and the name and address are empty;
    // hasInterface lets the view tell this from an idle connection. The histories are passed on
    // either way.
    const std::optional<ZiveStatus::Network> primary = status.primaryInterface();
    return {
        {QStringLiteral("hasPill"), status.proxy.enabled},
        {QStringLiteral("pillText"), status.proxy.enabled ? QString(status.proxy.type + QStringLiteral(" proxy")) : QString()},
        {QStringLiteral("downText"), FigureText::withUnit(fixed(primary ? primary->rxRateMbs : 0, 2), QStringLiteral("MB/s"))},
        {QStringLiteral("upText"), FigureText::withUnit(fixed(primary ? primary->txRateMbs : 0, 2), QStringLiteral("MB/s"))},
        {QStringLiteral("received"), chartValues(received)},
        {QStringLiteral("sent"), chartValues(sent)},
        {QStringLiteral("hasInterface"), primary.has_value()},
        {QStringLiteral("interfaceName"), primary ? primary->name : QString()},
        {QStringLiteral("interfaceAddress"), primary ? primary->ip : QString()},
    };
}

QVariantMap powerCard(const ZiveStatus& status)
{
    const bool hasBattery = !status.batteries.isEmpty();
    // A default battery keeps the code below free of checks when there is none. Its figures still
    // go into the map, so hasBattery decides whether they mean anything.
    const ZiveStatus::Battery battery = hasBattery ? status.batteries.first() : ZiveStatus::Battery{};
    const ZiveStatus::Thermal& thermal = status.thermal;
    const bool hasPill = hasBattery && !battery.status.isEmpty();
    const double charge = fraction(battery.percent, 100);

    QVariantList lines{
        keyValue(QStringLiteral("Health"), battery.health + QStringLiteral(" \u00b7 ")
                                               + QString::number(battery.capacity) + QLatin1Char('%')),
        keyValue(QStringLiteral("Cycles"), QString::number(battery.cycleCount)),
    };
    // Added only for a positive reading, so an absent or zero draw leaves no line. It shares the
    // battery's list and is dropped with it when there is no battery.
    if (thermal.systemPower > 0)
        lines.append(keyValue(QStringLiteral("Draw"), FigureText::withUnit(fixed(thermal.systemPower, 1), QStringLiteral("W"))));

    const bool hasTemperature = thermal.cpuTemp > 0;
    const bool hasFans = thermal.fanCount > 0;
    // Colour limits are strict: a charge of 20 is still red and 85 degrees still green. Bars fill
    // at their full scale, so 55 degrees of 110 gives 0.5 and 7200 RPM of 6000 stops at 1. The
    // temperature and fan entries are always filled in, and their flags tell whether there was a
    // positive reading.
    return {
        {QStringLiteral("hasPill"), hasPill},
        {QStringLiteral("pillText"), hasPill ? TextCase::capitalized(battery.status) : QString()},
        {QStringLiteral("pillTone"), QStringLiteral("ok")},
        {QStringLiteral("hasBattery"), hasBattery},
        {QStringLiteral("gaugeValue"), charge},
        {QStringLiteral("gaugeLabel"), gaugeLabel(battery.percent)},
        {QStringLiteral("gaugeColor"), battery.percent > lowBatteryPercent ? QStringLiteral("green")
                                                                           : QStringLiteral("red")},
        {QStringLiteral("lines"), hasBattery ? lines : QVariantList()},
        {QStringLiteral("hasTemperature"), hasTemperature},
        {QStringLiteral("temperatureText"), FigureText::withUnit(fixed(thermal.cpuTemp, 0), QStringLiteral("\u00b0C"))},
        {QStringLiteral("temperatureBar"), std::min(1.0, fraction(thermal.cpuTemp, temperatureFullScale))},
        {QStringLiteral("temperatureColor"), thermal.cpuTemp > hotTemperature ? QStringLiteral("red")
                                                                              : QStringLiteral("green")},
        {QStringLiteral("hasFans"), hasFans},
        {QStringLiteral("fanText"), FigureText::withUnit(QString::number(thermal.fanSpeed), QStringLiteral("RPM"))},
        {QStringLiteral("fanBar"), std::min(1.0, fraction(static_cast<double>(thermal.fanSpeed), fanFullSpeed))},
    };
}

} // namespace StatusCards

/*
 * Checks the numbers and cards of the status page as plain data, without any QML. Number
 * formatting comes first, then alert banners and process rows, then one test for each card:
 * processor, memory, storage, network and power. A card is built from a status record, with chart
 * history where it has some, and comes back as a map of texts, colours and bar fractions that the
 * tests read by key. Much of the input sits on a threshold, is empty or isn't finite, because
 * those cases decide which lines and pills a card has.
 */
#include "overview/StatusCards.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace StatusCards;

// The index must lie within the list; callers compare or know the number of lines beforehand.
QVariantMap line(const QVariantList& lines, int i) { return lines.at(i).toMap(); }
// Flattens lines to "key=value", so one comparison covers their number, order, labels and values.
QStringList keys(const QVariantList& lines)
{
    QStringList list;
    for (const QVariant& l : lines)
        list << l.toMap().value("key").toString() + "=" + l.toMap().value("value").toString();
    return list;
}

TEST(StatusCardsNumbers, PointWhateverTheLocaleAndADashForWhatCannotBePrinted)
{
    struct Case {
        double value;
        int decimals;
        QString fixedText;
        QString wholeText;
        QString percentText; // rounded, halves away from zero
    };
    // The three formats differ on purpose: 45.9 is "46" when fixed to no decimals, "45" as a whole
    // number because that cuts toward zero, and "46%" as a percentage. 22.5 and 23.5 give 23% and
    // 24%, which rules out rounding halves to even. 28.999999999999996 shows that the cut works on
    // the stored value, giving 28. 1e19 is finite but beyond a signed 64-bit integer, so it gets
    // the dash like NaN and infinity.
    const Case cases[] = {
        {1.456, 2, "1.46", "1", "1%"},
        {2, 2, "2.00", "2", "2%"},
        {250, 1, "250.0", "250", "250%"},
        {45.9, 0, "46", "45", "46%"},
        {-3.7, 1, "-3.7", "-3", "-4%"},
        {80.9, 1, "80.9", "80", "81%"},
        {28.999999999999996, 0, "29", "28", "29%"},
        {23.5, 1, "23.5", "23", "24%"},
        {22.5, 1, "22.5", "22", "23%"},
        {NAN, 1, "\u2014", "\u2014", "\u2014"},
        {INFINITY, 1, "\u2014", "\u2014", "\u2014"},
        {1e19, 1, "\u2014", "\u2014", "\u2014"},
        {-1e300, 2, "\u2014", "\u2014", "\u2014"},
    };
    // German writes a decimal comma, so formatting through the default locale would give "1,46"
    // and fail. The setting is process-wide, hence the reset after the loop.
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case& c : cases) {
        EXPECT_EQ(fixed(c.value, c.decimals), c.fixedText) << c.value;
        EXPECT_EQ(whole(c.value), c.wholeText) << c.value;
        EXPECT_EQ(percent(c.value), c.percentText) << c.value;
    }
    QLocale::setDefault(QLocale::c());
    // A gauge reads NaN as zero but still refuses a value too large to print.
    EXPECT_EQ(gaugeLabel(NAN), "0%");
    EXPECT_EQ(gaugeLabel(1e30), "\u2014");
    // Chart points must stay finite to be drawn: NaN and infinity become 0, and huge values are
    // held at 1e15.
    EXPECT_EQ(chartValues({1, NAN, -INFINITY, 1e300}), (QVariantList{1.0, 0.0, 0.0, 1e15}));
}

TEST(StatusCardsScreen, BannersOnePerAlertInOrderWithTheThresholdCut)
{
    ZiveStatus status;
    // The three alerts cover a name with markup characters, empty and NaN fields, and a plain
    // case.
    status.processAlerts = {
        {.pid = 812, .name = "Browser <Helper>", .threshold = 80.9, .window = "5m"},
        {.pid = 1234567, .name = "", .threshold = NAN, .window = ""},
        {.pid = 3, .name = "c", .threshold = 30, .window = "10 minutes"},
    };
    const QVariantList banners = alertBanners(status);
    ASSERT_EQ(banners.size(), 3);
    const QVariantMap first = banners.at(0).toMap();
    // The plain text starts with a space because the name is left out of it. The rich text puts
    // the name in bold and escapes it, so a process called "<Helper>" can't act as markup. The
    // threshold is cut, not rounded: 80.9 reads 80%.
    EXPECT_EQ(first.value("text").toString(), " (pid 812) has held above 80% CPU for 5m.");
    EXPECT_EQ(first.value("richText").toString(),
              "<b>Browser &lt;Helper&gt;</b> (pid 812) has held above 80% CPU for 5m.");
    EXPECT_EQ(banners.at(1).toMap().value("text").toString(), " (pid 1234567) has held above \u2014% CPU for .");
    EXPECT_EQ(banners.at(2).toMap().value("pid").toLongLong(), 3);
    EXPECT_TRUE(alertBanners(ZiveStatus{}).isEmpty());

    // With no update time yet the line is empty instead of showing an invented time.
    EXPECT_EQ(updateLine(std::nullopt, QDateTime::currentDateTime()), QString());
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(updateLine(now.addSecs(-5), now).startsWith("Updated "));
    // A clock a moment behind the stored time reads as the same instant.
    EXPECT_EQ(updateLine(now.addMSecs(1500), now), updateLine(now, now));
}

TEST(StatusCardsScreen, ProcessesStableSortEightRowsAndStrictThreshold)
{
    ZiveStatus status;
    // CPU values cycle through 0, 1 and 2, which makes many ties for the stable sort, while memory
    // is 1 throughout. The overrides below then place values on and around the threshold.
    for (int i = 0; i < 20; ++i)
        status.topProcesses.append({.pid = i, .name = QString("p%1").arg(i), .cpu = double(i % 3), .memory = 1});
    status.topProcesses[5].cpu = 30;
    status.topProcesses[6].cpu = 30.05;
    status.topProcesses[7].cpu = 250;
    // NaN compares false with everything and would upset a sort that compared it directly. Process
    // 8 would have had 2 and a place among the first eight; with NaN it has to drop out.
    status.topProcesses[8].cpu = NAN;
    status.topProcesses[9].memory = 40;

    const QVariantList rows = processRows(status, ProcessMetric::cpu);
    // Three overrides, the four remaining processes at 2 (2, 11, 14 and 17) and the first one at 1
    // make the eight.
    ASSERT_EQ(rows.size(), 8);
    QList<qint64> pids;
    for (const QVariant& r : rows)
        pids << r.toMap().value("pid").toLongLong();
    // 250, 30.05, 30, then the 2s in the engine's order.
    EXPECT_EQ(pids, (QList<qint64>{7, 6, 5, 2, 11, 14, 17, 1}));
    EXPECT_EQ(rows.at(0).toMap().value("figure").toString(), "250.0%");
    // The fraction is 250 / 100 and isn't clamped here, unlike the disk and fan bars.
    EXPECT_EQ(rows.at(0).toMap().value("bar").toDouble(), 2.5); // the bar keeps itself full
    // 30.05 is just over the limit and turns orange, so the comparison has to be strictly greater
    // than 30.
    EXPECT_EQ(rows.at(1).toMap().value("color").toString(), "orange");
    EXPECT_EQ(rows.at(2).toMap().value("color").toString(), "blue"); // exactly 30

    const QVariantList byMemory = processRows(status, ProcessMetric::memory);
    EXPECT_EQ(byMemory.at(0).toMap().value("pid").toLongLong(), 9);
    EXPECT_EQ(byMemory.at(0).toMap().value("color").toString(), "orange");
    EXPECT_EQ(byMemory.at(0).toMap().value("figure").toString(), "40.0%");
    EXPECT_EQ(byMemory.at(1).toMap().value("pid").toLongLong(), 0); // ties keep the engine's order

    // Fewer than eight processes give as many rows as there are, with no padding.
    status.topProcesses.resize(5);
    EXPECT_EQ(processRows(status, ProcessMetric::cpu).size(), 5);
    EXPECT_TRUE(processRows(ZiveStatus{}, ProcessMetric::cpu).isEmpty());
    EXPECT_EQ(processMetricLabels(), (QStringList{"CPU", "Memory"}));
}

TEST(StatusCardsCpu, GaugeThresholdsCoreLabelsAndLines)
{
    // Lower bounds belong to the higher band: 65 is already orange and 85 already red. NaN counts
    // as zero load and stays blue.
    const std::pair<double, const char*> gauges[] = {
        {0, "blue"}, {64.9, "blue"}, {65, "orange"}, {84.9, "orange"}, {85, "red"}, {100, "red"}, {NAN, "blue"}};
    for (const auto& [usage, colour] : gauges) {
        ZiveStatus status;
        status.cpu.usage = usage;
        EXPECT_EQ(cpuCard(status, {}).value("gaugeColor").toString(), colour) << usage;
    }

    struct Labels {
        qint64 p;
        int readings;
        QString labels;
    };
    // With four performance cores, index 3 is P4 and index 4 starts again at E1. Zero or a
    // negative count means there is no split, so the cores are numbered C1 onward. When there are
    // fewer readings than performance cores, the E labels don't appear.
    const Labels table[] = {
        {4, 10, "P1 P2 P3 P4 E1 E2 E3 E4 E5 E6"},
        {0, 8, "C1 C2 C3 C4 C5 C6 C7 C8"},
        {12, 8, "P1 P2 P3 P4 P5 P6 P7 P8"},
        {-1, 2, "C1 C2"},
    };
    for (const Labels& t : table) {
        QStringList labels;
        for (int i = 0; i < t.readings; ++i)
            labels << coreLabel(i, t.p);
        EXPECT_EQ(labels.join(' '), t.labels);
    }

    ZiveStatus empty;
    QVariantMap card = cpuCard(empty, {});
    EXPECT_EQ(card.value("pillText").toString(), "0 cores");
    EXPECT_EQ(card.value("gaugeLabel").toString(), "0%");
    // Without a split between core kinds the last line is the process count; with one, two core
    // lines take its place.
    EXPECT_EQ(keys(card.value("lines").toList()), (QStringList{"Load avg=0.00 / 0.00 / 0.00", "Processes=0"}));
    EXPECT_TRUE(card.value("cores").toList().isEmpty());

    ZiveStatus split;
    split.cpu.logicalCpu = 1;
    split.cpu.load1 = 1.456;
    split.cpu.load5 = 2;
    split.cpu.load15 = 0.5;
    split.cpu.pCoreCount = 4;
    split.cpu.eCoreCount = 6;
    // Ten readings match the 4 + 6 split, though the pill takes its number from the logical CPU
    // count, which is 1 here.
    split.cpu.perCore = {45.9, 120, 0, 1, 2, 3, 4, 5, 6, 7};
    card = cpuCard(split, {1, 2});
    EXPECT_EQ(card.value("pillText").toString(), "1 cores");
    EXPECT_EQ(keys(card.value("lines").toList()),
              (QStringList{"Load avg=1.46 / 2.00 / 0.50", "P-cores=4", "E-cores=6"}));
    const QVariantList cores = card.value("cores").toList();
    ASSERT_EQ(cores.size(), 10);
    // The figure is cut to 45% while the bar keeps the full 0.459, so the two can differ slightly.
    EXPECT_EQ(cores.at(0).toMap().value("figure").toString(), "45%");
    EXPECT_DOUBLE_EQ(cores.at(0).toMap().value("bar").toDouble(), 0.459);
    EXPECT_EQ(cores.at(1).toMap().value("figure").toString(), "120%");
    EXPECT_EQ(cores.at(3).toMap().value("color").toString(), "blue");
    EXPECT_EQ(cores.at(4).toMap().value("color").toString(), "teal");
    EXPECT_EQ(cores.at(4).toMap().value("label").toString(), "E1");

    // With no efficiency cores left, the E line stays at 0, and the 312 processes are still not
    // shown.
    split.cpu.pCoreCount = 2;
    split.cpu.eCoreCount = 0;
    split.procs = 312;
    EXPECT_EQ(keys(cpuCard(split, {}).value("lines").toList()),
              (QStringList{"Load avg=1.46 / 2.00 / 0.50", "P-cores=2", "E-cores=0"}));
}

TEST(StatusCardsMemory, PillLinesAndSegments)
{
    // The word is shown with a capital and the tone is found regardless of case. A word without a
    // known tone, like "elevated", is still shown but neutral; one made of spaces reads "Unknown".
    const std::tuple<QString, QString, QString> pills[] = {
        {"WARNING", "Warning", "warn"}, {"critical", "Critical", "bad"}, {"normal", "Normal", "ok"},
        {"elevated", "Elevated", "neutral"}, {"unknown", "Unknown", "neutral"}, {"   ", "Unknown", "neutral"},
    };
    for (const auto& [word, text, tone] : pills) {
        ZiveStatus status;
        status.memory.pressure = word;
        const QVariantMap card = memoryCard(status, {});
        EXPECT_EQ(card.value("pillText").toString(), text) << word.toStdString();
        EXPECT_EQ(card.value("pillTone").toString(), tone) << word.toStdString();
    }
    QVariantMap card = memoryCard(ZiveStatus{}, {});
    EXPECT_EQ(keys(card.value("lines").toList()), (QStringList{"Used=0\u00a0B / 0\u00a0B", "Cached=0\u00a0B", "Swap=0\u00a0B"}));
    EXPECT_EQ(card.value("pillText").toString(), "Unknown");

    // Cached and available memory are chosen so that the parts don't add up to the total: 8 + 1 +
    // 3 is 12 of 16 GB. "Free" must therefore be the reported 3 GB and not the 8 GB left by
    // subtracting.
    ZiveStatus status;
    status.memory.used = 8'000'000'000;
    status.memory.total = 16'000'000'000;
    status.memory.cached = 1'000'000'000;
    status.memory.available = 3'000'000'000;
    card = memoryCard(status, {});
    EXPECT_EQ(line(card.value("lines").toList(), 0).value("value").toString(), "8.0\u00a0GB / 16.0\u00a0GB");
    const QVariantList segments = card.value("segments").toList();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments.at(0).toMap().value("label").toString(), "Used");
    EXPECT_EQ(segments.at(0).toMap().value("color").toString(), "purple");
    EXPECT_EQ(segments.at(1).toMap().value("color").toString(), "indigo");
    EXPECT_EQ(segments.at(2).toMap().value("label").toString(), "Free");
    // Segments carry raw bytes, not formatted text, so the view can work out their shares.
    EXPECT_EQ(segments.at(2).toMap().value("value").toDouble(), 3e9);
}

TEST(StatusCardsStorage, PillFreeSpaceRatesAndFurtherDisks)
{
    const std::tuple<QString, bool, QString, QString> pills[] = {
        {"VERIFIED", true, "Verified", "ok"},
        {"Failing", true, "Failing", "warn"},
        {"Not Supported", true, "Not Supported", "warn"},
        {"", false, "", "warn"},
    };
    for (const auto& [smart, has, text, tone] : pills) {
        ZiveStatus status;
        status.disks = {{.mount = "/", .smartStatus = smart}};
        const QVariantMap card = storageCard(status);
        EXPECT_EQ(card.value("hasPill").toBool(), has);
        EXPECT_EQ(card.value("pillText").toString(), text);
        // The tone has no meaning without a pill, so it is checked just for the cards that have
        // one.
        if (has) {
            EXPECT_EQ(card.value("pillTone").toString(), tone);
        }
    }

    QVariantMap card = storageCard(ZiveStatus{});
    EXPECT_FALSE(card.value("hasPill").toBool());
    EXPECT_EQ(keys(card.value("lines").toList()), (QStringList{"Free=0\u00a0B", "Purgeable=0\u00a0B", "Trash=0\u00a0B"}));
    EXPECT_EQ(card.value("readText").toString(), "0.0\u00a0MB/s");
    EXPECT_FALSE(card.value("showsOtherDisks").toBool());

    ZiveStatus status;
    // The bars run against 500 MB/s: 250 fills half, and 750 would be 1.5 but is held at 1.0. The
    // text still shows the real rate.
    status.diskIo = {250, 750};
    // The external stick comes first in the list but isn't taken as the boot disk. It has more
    // used than total, 5 against 3, and its free space must stop at 0 instead of going negative.
    // The last entry repeats the boot disk's mount and so gets no line.
    status.disks = {{.mount = "/Volumes/Stick", .used = 5, .total = 3, .external = true},
                    {.mount = "/Volumes/Inner", .used = 1000, .total = 3000, .external = false},
                    {.mount = "/Volumes/Inner", .used = 0, .total = 0}};
    card = storageCard(status);
    EXPECT_EQ(card.value("readBar").toDouble(), 0.5);
    EXPECT_EQ(card.value("writeBar").toDouble(), 1.0);
    EXPECT_EQ(card.value("writeText").toString(), "750.0\u00a0MB/s");
    // The first internal disk is the boot disk and has no line of its own.
    EXPECT_EQ(line(card.value("lines").toList(), 0).value("value").toString(), "2.0\u00a0KB");
    EXPECT_EQ(keys(card.value("otherDisks").toList()), (QStringList{"/Volumes/Stick=0\u00a0B free"}));

    // The flag can be true while the list is empty, so a view has to cope with a section that has
    // no lines.
    status.disks = {{.mount = "/"}, {.mount = "/"}};
    card = storageCard(status);
    EXPECT_TRUE(card.value("showsOtherDisks").toBool());
    EXPECT_TRUE(card.value("otherDisks").toList().isEmpty());
}

TEST(StatusCardsNetwork, RatesProxyPillAndInterfaceLine)
{
    // Sixteen idle points for each direction pass through to the chart with their number
    // unchanged.
    QVariantMap card = networkCard(ZiveStatus{}, QList<double>(16, 0), QList<double>(16, 0));
    EXPECT_FALSE(card.value("hasPill").toBool());
    EXPECT_EQ(card.value("downText").toString(), "0.00\u00a0MB/s");
    EXPECT_EQ(card.value("upText").toString(), "0.00\u00a0MB/s");
    EXPECT_FALSE(card.value("hasInterface").toBool());
    EXPECT_EQ(card.value("received").toList().size(), 16);

    ZiveStatus status;
    status.proxy = {.enabled = true, .type = "SOCKS"};
    // The interface without an address comes first: when all are idle it is chosen even though the
    // second one has an address.
    status.network = {{.name = "en0", .ip = ""}, {.name = "en1", .ip = "10.0.0.2"}};
    card = networkCard(status, {}, {});
    EXPECT_EQ(card.value("pillText").toString(), "SOCKS proxy");
    EXPECT_EQ(card.value("interfaceName").toString(), "en0"); // all idle: the first
    EXPECT_EQ(card.value("interfaceAddress").toString(), "");
    EXPECT_TRUE(card.value("hasInterface").toBool());

    status.proxy = {.enabled = true, .type = ""};
    // Traffic outweighs order, so the second interface takes over. The rate is rounded to two
    // decimals, from 1.256 to 1.26.
    status.network[1].rxRateMbs = 1.256;
    card = networkCard(status, {}, {});
    EXPECT_EQ(card.value("pillText").toString(), " proxy");
    EXPECT_EQ(card.value("downText").toString(), "1.26\u00a0MB/s");
    EXPECT_EQ(card.value("interfaceName").toString(), "en1");
    // The pill follows the enabled flag and not the type, which can still be filled in while the
    // proxy is off.
    status.proxy = {.enabled = false, .type = "HTTP"};
    EXPECT_FALSE(networkCard(status, {}, {}).value("hasPill").toBool());
}

TEST(StatusCardsPower, BatteryTemperatureAndFanLines)
{
    QVariantMap card = powerCard(ZiveStatus{});
    EXPECT_FALSE(card.value("hasPill").toBool());
    EXPECT_FALSE(card.value("hasBattery").toBool());
    EXPECT_FALSE(card.value("hasTemperature").toBool());
    EXPECT_FALSE(card.value("hasFans").toBool());

    struct Battery {
        double percent;
        QString colour;
    };
    // 20 is still red and 20.5 is green, so the limit belongs to the low side and the value isn't
    // rounded before the comparison.
    for (const Battery& b : {Battery{20, "red"}, Battery{20.5, "green"}, Battery{0, "red"}}) {
        ZiveStatus status;
        status.batteries = {{.percent = b.percent}};
        EXPECT_EQ(powerCard(status).value("gaugeColor").toString(), b.colour) << b.percent;
    }

    ZiveStatus status;
    // The first battery supplies the whole card; the second, at 5% and charging, would change both
    // the pill and the gauge if it were used.
    status.batteries = {{.percent = 87, .status = "discharging", .health = "Good", .cycleCount = 412, .capacity = 87},
                        {.percent = 5, .status = "charging"}};
    status.thermal.systemPower = 12.34;
    card = powerCard(status);
    EXPECT_EQ(card.value("pillText").toString(), "Discharging");
    EXPECT_EQ(card.value("pillTone").toString(), "ok");
    EXPECT_EQ(keys(card.value("lines").toList()),
              (QStringList{"Health=Good \u00b7 87%", "Cycles=412", "Draw=12.3\u00a0W"}));
    EXPECT_EQ(card.value("gaugeLabel").toString(), "87%");

    status.batteries = {{.status = "", .health = "", .capacity = 87}};
    // Zero power counts as no reading, so the "Draw" line disappears instead of showing 0.0 W. The
    // health line stays even when its word is empty.
    status.thermal.systemPower = 0;
    card = powerCard(status);
    EXPECT_FALSE(card.value("hasPill").toBool());
    EXPECT_TRUE(card.value("hasBattery").toBool());
    EXPECT_EQ(keys(card.value("lines").toList()), (QStringList{"Health= \u00b7 87%", "Cycles=0"}));

    struct Heat {
        double celsius;
        QString colour;
        double bar;
    };
    // 85 is still green and 86 is red. The bar runs up to 110 degrees, so 120 gives about 1.09 and
    // is held at 1.0.
    for (const Heat& h : {Heat{85, "green", 85.0 / 110}, Heat{86, "red", 86.0 / 110}, Heat{120, "red", 1.0}}) {
        ZiveStatus hot;
        hot.thermal.cpuTemp = h.celsius;
        card = powerCard(hot);
        EXPECT_TRUE(card.value("hasTemperature").toBool());
        EXPECT_EQ(card.value("temperatureColor").toString(), h.colour);
        EXPECT_DOUBLE_EQ(card.value("temperatureBar").toDouble(), h.bar);
    }
    ZiveStatus fans;
    // Fans are shown when the count is above zero, even at standstill.
    fans.thermal.fanCount = 2;
    card = powerCard(fans);
    EXPECT_TRUE(card.value("hasFans").toBool());
    EXPECT_EQ(card.value("fanText").toString(), "0\u00a0RPM");
    EXPECT_EQ(card.value("fanBar").toDouble(), 0);
    // The reverse case: a speed of 9000 with no fans shows nothing. Once the count is 1, the same
    // speed is past the end of the scale and the bar stays at full.
    fans.thermal = {.fanSpeed = 9000, .fanCount = 0};
    EXPECT_FALSE(powerCard(fans).value("hasFans").toBool());
    fans.thermal.fanCount = 1;
    EXPECT_EQ(powerCard(fans).value("fanBar").toDouble(), 1.0);
}

} // namespace

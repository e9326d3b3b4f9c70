/*
 * Turns a status sample, a junk plan and the cleaning history into finished text, bar fractions
 * and colour names for the dashboard and the menu-bar panel. The functions work from their
 * arguments and share only constant tables, so they can be called in any order. Where the sample
 * is optional, a missing one gives placeholder text or zero figures. Cards and panel draw on the
 * same helpers for grades, shares and CPU colours, and the toMap and toList functions finally
 * repack the results for QML.
 */
#include "overview/DashboardCards.h"

#include "design/ColorToken.h"
#include "junk/JunkTints.h"
#include "overview/OverviewTints.h"
#include "design/formats/ByteFormat.h"
#include "design/formats/FigureText.h"
#include "design/formats/TimeFormat.h"
#include "junk/CleanViewCopy.h"
#include "overview/DashboardSummary.h"
#include "overview/StatusCards.h"
#include "design/formats/TextCase.h"

#include <cmath>

namespace DashboardCards {

namespace {

// A bar's share of a reading; an unreadable one draws nothing.
double share(double value, double scale)
{
    // Dividing by a zero scale gives infinity or NaN, and both become 0. Finite results are not
    // limited: 45 of 100 gives 0.45, but 120 of 100 gives 1.2.
    const double result = value / scale;
    return std::isfinite(result) ? result : 0;
}

quint64 freeBytes(const std::optional<ZiveStatus::Disk>& disk)
{
    if (!disk)
        return 0;
    // Comparing first keeps the unsigned result from wrapping: 600 used of 500 total answers 0,
    // not a huge number.
    return disk->used < disk->total ? disk->total - disk->used : 0;
}

QString token(ColorToken color) { return toString(color); }

} // namespace

// ---- Health card ----------------------------------------------------------------

Grade grade(const std::optional<ZiveStatus>& status)
{
    // No sample yet is a state of its own, kept apart from a low score.
    if (!status)
        return {QStringLiteral("Checking\u2026"), PillTone::muted};
    const qint64 score = status->healthScore;
    const QString words = score >= 90   ? QStringLiteral("Excellent")
                          : score >= 75 ? QStringLiteral("Good")
                          : score >= 55 ? QStringLiteral("Fair")
                                        : QStringLiteral("Needs attention");
    // The tone has its own limits, so it does not follow the words exactly: 78 reads "Good" in the
    // warning tone, 80 reads "Good" in the ok tone. Both scales meet at 55, below which the card
    // reads "Needs attention" in the bad tone.
    const PillTone tone = score >= 80 ? PillTone::ok : score >= 55 ? PillTone::warn : PillTone::bad;
    return {words, tone};
}

QString headline(const std::optional<ZiveStatus>& status)
{
    if (!status)
        return QStringLiteral("Reading system status\u2026");
    // A concrete finding in the score message takes precedence over the general sentences, however
    // high the score is.
    if (const std::optional<QString> finding = ZiveStatus::worstFinding(status->healthScoreMsg))
        return *finding;
    // These limits are separate from those in grade: a score of 87 reads "running well" here and
    // "Good" there.
    if (status->healthScore >= 85)
        return QStringLiteral("Your Mac is running well");
    if (status->healthScore >= 65)
        return QStringLiteral("A few things could use attention");
    return QStringLiteral("Your Mac is under pressure");
}

int ringScore(const std::optional<ZiveStatus>& status)
{
    // Without a sample the ring is empty, just as it is for a score of 0.
    return status ? panelRingScore(*status) : 0;
}

QString updatePill(const std::optional<QDateTime>& lastUpdate, const QDateTime& now)
{
    // Before the first update the text is empty.
    if (!lastUpdate)
        return {};
    // Whole seconds, cut toward zero; a clock set back reads as just now.
    const qint64 seconds = std::max<qint64>(0, lastUpdate->msecsTo(now) / 1000);
    // The figure stays in seconds however large it gets: 2,900 ms reads "updated 2s ago" and two
    // minutes read "updated 120s ago".
    return QStringLiteral("updated ") + QString::number(seconds) + QStringLiteral("s ago");
}

QString summarySentence(const std::optional<ZiveStatus>& status, const SystemJunkPlan& plan)
{
    // The plan's totals are left out until a status sample exists, even if a scan has already
    // finished.
    if (!status)
        return QStringLiteral("Larkspan is reading a system snapshot.");
    return DashboardSummary::summarySentence(status->memory.pressure, plan.totalBytes(), plan.selectedBytes());
}

QString uptimeValue(const ZiveStatus& status) { return TimeFormat::uptime(status.uptimeSeconds); }

QString systemValue(const ZiveStatus& status)
{
    // The platform name stands in when the sample carries no system version.
    return status.hardware.osVersion.isEmpty() ? status.platform : status.hardware.osVersion;
}

QString lastCleanDescription(const ZiveHistory& history, const QDateTime& now)
{
    // The first "clean" session ends the search, so the answer is the latest one only if the
    // history lists its newest sessions first.
    for (const ZiveHistory::Session& session : history.sessions) {
        if (session.command != QLatin1String("clean"))
            continue;
        const std::optional<QDateTime> started = TimeFormat::parse(session.startedAt);
        // A start time that cannot be parsed is shown as recorded, so the session still counts as
        // the last clean.
        const QString when = started ? TimeFormat::ago(started, now) : session.startedAt;
        return when + QStringLiteral(" \u00b7 ") + ByteFormat::string(session.bytes());
    }
    return QStringLiteral("Never");
}

// ---- Reclaim card ---------------------------------------------------------------

QString scanNote(const SystemJunkPlan& plan, const QDateTime& now)
{
    if (!plan.generatedAt)
        return QStringLiteral("not scanned yet");
    return QStringLiteral("scanned ") + TimeFormat::ago(plan.generatedAt, now);
}

QString segmentLabel(JunkCategory kind) { return CleanViewCopy::categoryTitle(kind); }

QList<Segment> segments(const SystemJunkPlan& plan)
{
    QList<Segment> result;
    for (const SystemJunkPlan::Category& category : plan.categories) {
        // The limit keeps the first categories in the plan's order, not the largest. A category
        // that adds up to 0 bytes still takes up a place.
        if (result.size() == segmentLimit)
            break;
        // Selected or not: the bar shows what the scan found.
        double bytes = 0;
        // Items of unknown size, and those marked as not counting in the total, add nothing, so a
        // segment can be smaller than its list of items suggests.
        for (const SystemJunkPlan::Item& item : category.items)
            if (item.sizeKnown && item.countsInTotal)
                bytes += item.bytes;
        result.append({segmentLabel(category.kind), bytes, token(JunkTints::tint(category.kind))});
    }
    return result;
}

// ---- Tiles ----------------------------------------------------------------------

QString cpuColor(double usage)
{
    // Each limit belongs to the higher band: 65 % is already orange and 85 % already red. An
    // unreadable figure becomes 0 through share and so shows blue.
    const double fraction = share(usage, 100);
    if (fraction < 0.65)
        return token(ColorToken::blue);
    if (fraction < 0.85)
        return token(ColorToken::orange);
    return token(ColorToken::red);
}

QList<Tile> tiles(const std::optional<ZiveStatus>& status)
{
    // A default sample lets the same code build all four tiles when there is no status, so the row
    // keeps its length and order. Being static, it outlives the reference taken on the next line,
    // and neither choice is copied.
    static const ZiveStatus empty;
    const ZiveStatus& sample = status ? *status : empty;
    QList<Tile> result;

    Tile cpu;
    cpu.title = QStringLiteral("CPU");
    cpu.symbol = QStringLiteral("cpu");
    cpu.unit = QStringLiteral("%");
    cpu.value = StatusCards::rounded(sample.cpu.usage);
    cpu.detail = QString::number(sample.cpu.logicalCpu) + QStringLiteral(" cores \u00b7 load ")
                 + StatusCards::fixed(sample.cpu.load1, 2);
    cpu.fraction = share(sample.cpu.usage, 100);
    cpu.color = cpuColor(sample.cpu.usage);
    result.append(cpu);

    Tile memory;
    memory.title = QStringLiteral("Memory");
    memory.symbol = QStringLiteral("memorychip");
    // The figure shows bytes in use, while the bar below comes from the sample's own percentage;
    // the two are not computed from each other.
    const ByteFormat::Parts used = ByteFormat::parts(static_cast<double>(sample.memory.used));
    memory.value = used.value;
    memory.unit = used.unit;
    // Without a sample the pressure is empty, which reads "Unknown" too.
    memory.detail = DashboardSummary::memoryTileDetail(sample.memory.total,
                                                       status ? sample.memory.pressure : QString());
    memory.fraction = share(sample.memory.usedPercent, 100);
    memory.color = token(ColorToken::purple);
    result.append(memory);

    // The lookup can come back empty even with a sample, so each use of the boot disk below has
    // its own zero fallback.
    const std::optional<ZiveStatus::Disk> boot = sample.bootDisk();
    Tile storage;
    storage.title = QStringLiteral("Storage");
    storage.symbol = QStringLiteral("internaldrive");
    const ByteFormat::Parts free = ByteFormat::parts(static_cast<double>(freeBytes(boot)));
    storage.value = free.value;
    storage.unit = free.unit + QStringLiteral(" free");
    const double usedPercent = boot ? boot->usedPercent : 0;
    storage.detail = StatusCards::whole(usedPercent) + QStringLiteral("% used of ")
                     + ByteFormat::string(boot ? static_cast<double>(boot->total) : 0);
    // The bar fills with used space although the tile's figure is free space: a disk 70 % used
    // gives a bar of 0.7 beside the remaining bytes.
    storage.fraction = share(usedPercent, 100);
    storage.color = token(ColorToken::teal);
    result.append(storage);

    // The fourth place holds either a battery or a temperature tile, so code that reads the row
    // should not assume which.
    result.append(batteryTile(status));
    return result;
}

Tile batteryTile(const std::optional<ZiveStatus>& status)
{
    Tile tile;
    // Only the first battery is shown. A computer without one, or a missing sample, falls through
    // to the temperature tile.
    if (status && !status->batteries.isEmpty()) {
        const ZiveStatus::Battery& battery = status->batteries.first();
        tile.title = QStringLiteral("Battery");
        tile.symbol = QStringLiteral("battery.100");
        tile.unit = QStringLiteral("%");
        tile.value = StatusCards::rounded(battery.percent);
        tile.detail = battery.status + QStringLiteral(" \u00b7 ") + QString::number(battery.cycleCount)
                      + QStringLiteral(" cycles");
        tile.fraction = share(battery.percent, 100);
        // Exactly 20 % is already red; green starts above it.
        tile.color = token(battery.percent > 20 ? ColorToken::green : ColorToken::red);
        return tile;
    }
    const double temperature = status ? status->thermal.cpuTemp : 0;
    tile.title = QStringLiteral("Temperature");
    tile.symbol = QStringLiteral("thermometer.medium");
    tile.unit = QStringLiteral("\u00b0C");
    tile.value = StatusCards::fixed(temperature, 0);
    // A fan count of 0 reads "Fanless", and so does a missing sample, since nothing is known about
    // fans then.
    tile.detail = status && status->thermal.fanCount > 0
                      ? FigureText::withUnit(QString::number(status->thermal.fanSpeed), QStringLiteral("RPM"))
                      : QStringLiteral("Fanless");
    // A temperature can pass 100, unlike a percentage of charge, so the bar is capped: 105 °C
    // gives 1.0, while 60 °C gives 0.6.
    tile.fraction = std::min(1.0, share(temperature, 100));
    tile.color = token(ColorToken::orange);
    return tile;
}

// ---- Bottom row -----------------------------------------------------------------

const QList<QuickItem>& quickItems()
{
    // The list is built on the first call and lives until the program ends, which is what makes
    // returning a reference valid.
    static const QList<QuickItem> items = {
        {Feature::clean, QStringLiteral("System Junk"), QStringLiteral("Caches, logs, downloads"), token(ColorToken::blue)},
        {Feature::uninstall, QStringLiteral("Uninstall App"), QStringLiteral("App plus every remnant"),
         token(ColorToken::pink)},
        {Feature::purge, QStringLiteral("Purge Artifacts"), QStringLiteral("node_modules, target\u2026"),
         token(ColorToken::orange)},
        {Feature::installers, QStringLiteral("Empty Installers"), QStringLiteral(".dmg, .pkg, .xip"),
         token(ColorToken::teal)},
        {Feature::analyze, QStringLiteral("Disk Map"), QStringLiteral("Find what is eating space"),
         token(ColorToken::green)},
    };
    return items;
}

QList<RecentRow> recentRows(const ZiveHistory& history, const QDateTime& now)
{
    QList<RecentRow> rows;
    for (const ZiveHistory::Session& session : history.sessions) {
        // Rows are taken from the front of the history until the limit is reached, with no
        // sorting, so the caller's order is the order on screen.
        if (rows.size() == recentLimit)
            break;
        const std::optional<QDateTime> started = TimeFormat::parse(session.startedAt);
        // The values fill RecentRow by position, so their order must follow its fields. A start
        // time that cannot be parsed becomes a dash here, unlike in lastCleanDescription, which
        // shows the raw text.
        rows.append({OverviewTints::symbol(session), token(OverviewTints::tint(session)),
                     TextCase::capitalized(session.command),
                     QString::number(session.items) + QStringLiteral(" items \u00b7 ")
                         + ByteFormat::string(session.bytes()),
                     started ? TimeFormat::ago(started, now) : QStringLiteral("\u2014")});
    }
    return rows;
}

// ---- Menu-bar panel -------------------------------------------------------------

QString panelGrade(const ZiveStatus& status)
{
    // The panel always has a sample, so a score of 0 or less is what stands for "not ready" here.
    // The same score passed to grade would read "Needs attention".
    if (status.healthScore <= 0)
        return QStringLiteral("Checking\u2026");
    return grade(status).text;
}

int panelRingScore(const ZiveStatus& status)
{
    // The clamp happens in 64 bits, before the narrowing to int, so no score can overflow: 130
    // gives 100 and -5 gives 0.
    return static_cast<int>(std::clamp<qint64>(status.healthScore, 0, 100));
}

QString panelStatusLine(const ZiveStatus& status)
{
    // If no boot disk is found, freeBytes answers 0 and the line still shows a free figure.
    return TimeFormat::uptime(status.uptimeSeconds) + QStringLiteral(" uptime \u00b7 ")
           + ByteFormat::string(static_cast<double>(freeBytes(status.bootDisk()))) + QStringLiteral(" free");
}

Meter meter(const QString& title, double percent, const QString& color)
{
    // Text and bar come from the same figure, given on a scale of 100: 42 makes a bar of 0.42. The
    // bar has no upper limit here, so a figure above 100 goes past 1.
    return {title, StatusCards::percent(percent), share(percent, 100), color};
}

QList<Meter> panelMeters(const ZiveStatus& status)
{
    // The boot disk is looked up once for the panel; without one the disk meter stands at 0
    // instead of disappearing, so there are always three meters.
    const std::optional<ZiveStatus::Disk> boot = status.bootDisk();
    return {
        meter(QStringLiteral("CPU"), status.cpu.usage, cpuColor(status.cpu.usage)),
        meter(QStringLiteral("Memory"), status.memory.usedPercent, token(ColorToken::purple)),
        meter(QStringLiteral("Disk"), boot ? boot->usedPercent : 0, token(ColorToken::teal)),
    };
}

// ---- For QML ----------------------------------------------------------------------

QVariantMap toMap(const Tile& tile)
{
    // The names are what QML looks up. Renaming one here compiles without complaint, but leaves
    // the property undefined there.
    return {
        {QStringLiteral("title"), tile.title},   {QStringLiteral("symbol"), tile.symbol},
        {QStringLiteral("value"), tile.value},   {QStringLiteral("unit"), tile.unit},
        {QStringLiteral("detail"), tile.detail}, {QStringLiteral("fraction"), tile.fraction},
        {QStringLiteral("color"), tile.color},
    };
}

QVariantList toList(const QList<Tile>& tiles)
{
    QVariantList list;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        QVariantMap map = toMap(tiles[i]);
        // The key joins position and title, as in "3-Battery", so it changes when the last tile
        // switches to "3-Temperature". The outer QString matters if string concatenation yields a
        // builder object, which a QVariant could not take directly.
        map.insert(QStringLiteral("key"), QString(QString::number(i) + QLatin1Char('-') + tiles[i].title));
        list.append(map);
    }
    return list;
}

QVariantList toList(const QList<Segment>& segments)
{
    QVariantList list;
    // The value is passed on as raw bytes, not as a fraction, so working out each segment's width
    // is left to the receiver.
    for (const Segment& segment : segments)
        list.append(QVariantMap{{QStringLiteral("label"), segment.label},
                                {QStringLiteral("value"), segment.value},
                                {QStringLiteral("color"), segment.color}});
    return list;
}

QVariantList toList(const QList<RecentRow>& rows)
{
    QVariantList list;
    // The key is only the position. When a new session arrives at the front, every key then
    // belongs to a different session.
    for (qsizetype i = 0; i < rows.size(); ++i)
        list.append(QVariantMap{{QStringLiteral("key"), QString::number(i)},
                                {QStringLiteral("symbol"), rows[i].symbol},
                                {QStringLiteral("tint"), rows[i].tint},
                                {QStringLiteral("title"), rows[i].title},
                                {QStringLiteral("countLine"), rows[i].countLine},
                                {QStringLiteral("time"), rows[i].time}});
    return list;
}

QVariantList toList(const QList<QuickItem>& items)
{
    QVariantList list;
    // The feature travels as text, and its symbol is looked up from the feature because the item
    // itself holds none.
    for (const QuickItem& item : items)
        list.append(QVariantMap{{QStringLiteral("feature"), toString(item.feature)},
                                {QStringLiteral("symbol"), symbol(item.feature)},
                                {QStringLiteral("title"), item.title},
                                {QStringLiteral("detail"), item.detail},
                                {QStringLiteral("color"), item.color}});
    return list;
}

QVariantList toList(const QList<Meter>& meters)
{
    QVariantList list;
    // "figure" is text ready for display, while "bar" is the numeric share that sets the length.
    for (const Meter& meter : meters)
        list.append(QVariantMap{{QStringLiteral("title"), meter.title},
                                {QStringLiteral("figure"), meter.figure},
                                {QStringLiteral("bar"), meter.bar},
                                {QStringLiteral("color"), meter.color}});
    return list;
}

} // namespace DashboardCards

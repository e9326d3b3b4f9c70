#pragma once

#include "app/shell/Feature.h"
#include "design/PillTone.h"
#include "engine/ZiveHistory.h"
#include "engine/ZiveStatus.h"
#include "junk/SystemJunkPlan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the Dashboard and the menu-bar panel draw, worked out from the latest
// sample (none before the first), the System Junk plan and the merged
// history: every text, threshold and colour (as a token name). Pure; the
// screen models hand the records to QML as they are.
//
// A reading that is not finite or lies beyond a 64-bit whole number prints
// "—" and draws an empty bar.
namespace DashboardCards {

struct Grade {
    QString text;
    PillTone tone = PillTone::muted;
    bool operator==(const Grade&) const = default;
};

// One status tile.
struct Tile {
    QString title;
    QString symbol;
    QString value;
    QString unit;
    QString detail;
    double fraction = 0; // not clamped, except the temperature's
    QString color;       // a colour token name
    bool operator==(const Tile&) const = default;
};

struct Segment {
    QString label;
    double value = 0;
    QString color;
    bool operator==(const Segment&) const = default;
};

struct RecentRow {
    QString symbol;
    QString tint;
    QString title;
    QString countLine;
    QString time;
    bool operator==(const RecentRow&) const = default;
};

struct QuickItem {
    Feature feature;
    QString title;
    QString detail;
    QString color;
    bool operator==(const QuickItem&) const = default;
};

struct Meter {
    QString title;
    QString figure; // "37%", or "—"
    double bar = 0; // the value / 100
    QString color;
    bool operator==(const Meter&) const = default;
};

inline constexpr int segmentLimit = 6;
inline constexpr int recentLimit = 5;

// ---- Health card ----------------------------------------------------------------

// The grade pill: words at 90, 75 and 55, tone at 80 and 55; "Checking…"
// only without a sample.
Grade grade(const std::optional<ZiveStatus>& status);
QString headline(const std::optional<ZiveStatus>& status);
// The score the ring draws: 0 without a sample, else the score kept within
// 0 to 100 (the grade and headline read the score itself).
int ringScore(const std::optional<ZiveStatus>& status);
// "updated 3s ago": whole seconds from the sample's time to now; empty
// without a time.
QString updatePill(const std::optional<QDateTime>& lastUpdate, const QDateTime& now);
QString summarySentence(const std::optional<ZiveStatus>& status, const SystemJunkPlan& plan);
QString uptimeValue(const ZiveStatus& status);
// The OS version, else the platform.
QString systemValue(const ZiveStatus& status);
// The newest "clean" session: when it started and what it freed; "Never".
QString lastCleanDescription(const ZiveHistory& history, const QDateTime& now);

// ---- Reclaim card ---------------------------------------------------------------

// "not scanned yet", or "scanned 5 min. ago".
QString scanNote(const SystemJunkPlan& plan, const QDateTime& now);
// The first six categories, each with every countable byte of its items.
QList<Segment> segments(const SystemJunkPlan& plan);
QString segmentLabel(JunkCategory kind);

// ---- Tiles ----------------------------------------------------------------------

// CPU, Memory, Storage, then Battery or Temperature.
QList<Tile> tiles(const std::optional<ZiveStatus>& status);
Tile batteryTile(const std::optional<ZiveStatus>& status);
// Blue below 65 %, orange below 85 %, red from there (blue when unreadable).
QString cpuColor(double usage);

// ---- Bottom row -----------------------------------------------------------------

const QList<QuickItem>& quickItems();
QList<RecentRow> recentRows(const ZiveHistory& history, const QDateTime& now);

// ---- Menu-bar panel -------------------------------------------------------------

// "Checking…" while the score is not above 0, else the Dashboard's words.
QString panelGrade(const ZiveStatus& status);
int panelRingScore(const ZiveStatus& status);
// "3h 12m uptime · 120.4 GB free".
QString panelStatusLine(const ZiveStatus& status);
// CPU, Memory, Disk.
QList<Meter> panelMeters(const ZiveStatus& status);
Meter meter(const QString& title, double percent, const QString& color);

// ---- For QML ----------------------------------------------------------------------

QVariantMap toMap(const Tile& tile);
QVariantList toList(const QList<Tile>& tiles);
QVariantList toList(const QList<Segment>& segments);
QVariantList toList(const QList<RecentRow>& rows);
QVariantList toList(const QList<QuickItem>& items);
QVariantList toList(const QList<Meter>& meters);

} // namespace DashboardCards

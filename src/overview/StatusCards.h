#pragma once

#include "engine/ZiveStatus.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What the Live Status screen draws, worked out from one sample: every text,
// number format, threshold, colour (as a token name), sort and row limit.
// Pure; the screen's model hands the records to QML as they are.
//
// Numbers are printed with a point whatever the locale. A reading that is not
// finite or lies beyond the range of a 64-bit whole number prints "—".
namespace StatusCards {

enum class ProcessMetric { cpu, memory };

inline constexpr int processRowLimit = 8;
// A process above this share (either metric) is drawn orange; exactly 30 is blue.
inline constexpr double busyProcessPercent = 30;
inline constexpr double readWriteFullRate = 500;  // MB/s that fill a disk-activity bar
inline constexpr double temperatureFullScale = 110; // °C that fill the temperature bar
inline constexpr double hotTemperature = 85;       // above: red
inline constexpr double fanFullSpeed = 6000;       // RPM that fill the fan bar
inline constexpr double lowBatteryPercent = 20;    // at or below: red

// --- Number formats ---
// printf's "%.Nf" with a point; "—" for a reading that cannot be printed.
QString fixed(double value, int decimals);
// Cut toward zero to a whole number; "—" as above.
QString whole(double value);
// Rounded to the nearest whole number, halves away from zero; "—" as above.
// The one rule for a percentage shown as a whole number (gauges, the
// menu-bar panel's meters, the Dashboard's tiles), so a reading shows the
// same figure everywhere.
QString rounded(double value);
// rounded(percent) followed by "%"; "—" alone for what cannot be printed.
QString percent(double percent);
// A gauge's own figure: percent() of its reading, "0%" for a reading that is
// not a number (the gauge draws it empty).
QString gaugeLabel(double percent);
// A share for a gauge or bar (value / scale), 0 for a reading that cannot be drawn.
double fraction(double value, double scale);

// The values a chart can draw: a reading that cannot be drawn counts as 0.
QVariantList chartValues(const QList<double>& values);

// "CPU", "Memory": the picker's segments, in order.
QString toString(ProcessMetric metric);
QStringList processMetricLabels();

// --- The screen ---
// "Updated 5 sec. ago"; empty without a sample.
QString updateLine(const std::optional<QDateTime>& lastUpdate, const QDateTime& now);

// One banner per alert, in the engine's order: {pid, name, text, richText}.
// `text` is the sentence after the name; `richText` is the whole line with
// the name in bold, every character of the engine's name escaped.
QVariantList alertBanners(const ZiveStatus& status);

// The engine's processes in the order of the metric, highest first, equal
// values in the engine's order.
QList<ZiveStatus::ProcessSample> sortedProcesses(const QList<ZiveStatus::ProcessSample>& processes,
                                                 ProcessMetric metric);
// The first eight of them: {pid, name, command, bar, color, figure}.
QVariantList processRows(const ZiveStatus& status, ProcessMetric metric);

// --- Cards ---
QString gaugeColorForUsage(double share);
QString coreLabel(qint64 index, qint64 performanceCores);
QVariantMap cpuCard(const ZiveStatus& status, const QList<double>& history);
QVariantMap memoryCard(const ZiveStatus& status, const QList<double>& history);
QVariantMap storageCard(const ZiveStatus& status);
QVariantMap networkCard(const ZiveStatus& status, const QList<double>& received, const QList<double>& sent);
QVariantMap powerCard(const ZiveStatus& status);

} // namespace StatusCards

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Two small rules of the program's visual direction: which sidebar rows call
// for attention, and which colours paint the hero figure.
namespace DirectionB {

enum class Row { ordinary, uninstallLeftovers, driveHealthLow, driveHealthCritical };
// The level of one drive's capacity arc.
enum class Arc { ok, low, critical };

QString toString(Row row);
QString toString(Arc arc);
std::optional<Arc> arcFromString(const QString& text);

// At most two rows: the Uninstall leftovers first, then one drive entry
// (critical wins over low). `ordinary` is never returned.
QList<Row> hotItems(int leftoverCount, const QList<Arc>& driveLevels);

// 24-bit sRGB codes (0xRRGGBB); one stop is a plain colour, more a gradient
// from leading to trailing edge.
QList<std::uint32_t> heroStops(bool dark, bool increaseContrast);

} // namespace DirectionB

/*
 * Converts rows and arcs to names, reads arc names back, and decides which sidebar rows stand out
 * and which colour codes the hero figure gets.
 */
#include "design/DirectionB.h"

#include <algorithm>
#include <array>

namespace DirectionB {

namespace {

// Indexed by enumerator value without a bounds check: keep the names in the order of `Row`, and
// extend both together. The arc names depend on `Arc` in the same way.
constexpr std::array<const char*, 4> kRowNames = {"ordinary", "uninstallLeftovers", "driveHealthLow",
                                                  "driveHealthCritical"};
constexpr std::array<const char*, 3> kArcNames = {"ok", "low", "critical"};

} // namespace

QString toString(Row row)
{
    return QString::fromLatin1(kRowNames[std::size_t(row)]);
}

QString toString(Arc arc)
{
    return QString::fromLatin1(kArcNames[std::size_t(arc)]);
}

std::optional<Arc> arcFromString(const QString& text)
{
    for (std::size_t i = 0; i < kArcNames.size(); ++i) {
        // Letter case counts, so "Low" gives no arc.
        if (text == QLatin1String(kArcNames[i]))
            return Arc(i);
    }
    return std::nullopt;
}

QList<Row> hotItems(int leftoverCount, const QList<Arc>& driveLevels)
{
    QList<Row> rows;
    if (leftoverCount >= 1)
        rows.append(Row::uninstallLeftovers);
    // However many drives there are, they add one row at most: levels low, critical, low give
    // `driveHealthCritical` alone.
    if (driveLevels.contains(Arc::critical))
        rows.append(Row::driveHealthCritical);
    else if (driveLevels.contains(Arc::low))
        rows.append(Row::driveHealthLow);
    return rows;
}

QList<std::uint32_t> heroStops(bool dark, bool increaseContrast)
{
    // Tested first, so increased contrast overrides the dark setting.
    if (increaseContrast)
        return {0xFF7AA8};
    if (dark)
        return {0xFF7A4D, 0xFF3D81, 0xFF7AA8};
    return {0xC2185B};
}

} // namespace DirectionB

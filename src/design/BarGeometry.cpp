/*
 * Computes bar fractions, segment widths and the split of a volume into labelled shares, without
 * drawing anything. The labels that capacitySegments() writes are the keys capacityColor()
 * matches, so the two must be changed together.
 */
#include "design/BarGeometry.h"

#include <algorithm>
#include <limits>

namespace BarGeometry {

double filledFraction(double value)
{
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0);
}

QList<double> segmentWidths(const QList<double>& values, double width)
{
    double total = 0;
    for (double v : values)
        total += v;
    // The smallest positive double keeps an all-zero list from computing 0 / 0; each width then
    // comes out as 0.
    const double divisor = std::max(total, std::numeric_limits<double>::denorm_min());
    QList<double> widths;
    widths.reserve(values.size());
    for (double v : values)
        widths.append(width * v / divisor);
    return widths;
}

QList<AvailableSpace::Segment> capacitySegments(quint64 capacity, quint64 free, quint64 purgeable,
                                                std::optional<quint64> attributed)
{
    const quint64 purgeableShown = std::min(purgeable, capacity);
    quint64 freeShown = 0;
    quint64 used = 0;
    // Guards the unsigned subtraction below. Purgeable space is served first, then free, then
    // used: capacity 100, purgeable 30, free 50 and attributed 15 give used 15, other 5, purgeable
    // 30 and free 50.
    if (capacity > purgeable) {
        const quint64 rest = capacity - purgeable;
        freeShown = std::min(free, rest);
        used = rest - freeShown;
    }
    quint64 usedShown = used;
    quint64 other = 0;
    if (attributed) {
        usedShown = std::min(used, *attributed);
        other = used - usedShown;
    }
    QList<AvailableSpace::Segment> segments;
    segments.append({QStringLiteral("Used"), usedShown});
    if (other > 0)
        segments.append({QStringLiteral("Other/System"), other});
    segments.append({QStringLiteral("Purgeable"), purgeableShown});
    segments.append({QStringLiteral("Free"), freeShown});
    return segments;
}

ColorToken capacityColor(const QString& label)
{
    if (label == u"Used")
        return ColorToken::teal;
    if (label == u"Other/System")
        return ColorToken::indigo;
    if (label == u"Purgeable")
        return ColorToken::yellow;
    if (label == u"Free")
        return ColorToken::green;
    return ColorToken::track;
}

} // namespace BarGeometry

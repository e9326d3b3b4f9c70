/*
 * Converts byte counts and samples into shapes for drawing a half-circle gauge and a sparkline.
 * Amounts first become fractions from 0 to 1, which spans, angles and points on the circle then
 * share, so 0 is the arc's left end and 1 its right.
 */
#include "health/WellGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace WellGeometry {

namespace {

double clampUnit(double value)
{
    // NaN needs its own test, since it fails every comparison and would pass through std::min.
    if (std::isnan(value) || value < 0)
        return 0;
    return std::min(value, 1.0);
}

} // namespace

double divisor(qint64 capacity)
{
    return capacity < 2 ? 1.0 : static_cast<double>(capacity);
}

double fraction(qint64 importantFree, qint64 capacity)
{
    return clampUnit(static_cast<double>(importantFree) / divisor(capacity));
}

double lineFraction(qint64 line, qint64 capacity)
{
    return clampUnit(static_cast<double>(line) / divisor(capacity));
}

ArcSpan lowZone(qint64 lowLine, qint64 capacity)
{
    return {0, lineFraction(lowLine, capacity)};
}

ArcSpan tick(double x)
{
    // A tick is 0.03 wide inside the arc but half that at either end, where the rest would fall
    // outside.
    if (std::isnan(x) || x < 0)
        return {0, 0.015};
    if (x >= 1)
        return {0.985, 1};
    return {std::max(0.0, x - 0.015), std::min(1.0, x + 0.015)};
}

Circle halfCircle(QSizeF box)
{
    // A 100 by 60 box gives radius 42 around (50, 54); tiny boxes still get radius 1.
    const double radius = std::max(1.0, std::min(box.height(), box.width() / 2) - 8);
    return {QPointF(box.width() / 2, box.height() - 6), radius};
}

Angles arcAngles(ArcSpan span)
{
    // In the view's y-down angles the arc runs from 180° + start × 180° to
    // 180° + end × 180° clockwise on screen; QPainterPath measures angles
    // counter-clockwise with y up, so the same arc starts at 180° − start ×
    // 180° and sweeps negatively.
    return {180.0 - span.start * 180.0, -(span.end - span.start) * 180.0};
}

QPointF pointAt(const Circle& circle, double fraction)
{
    // With y down, 0.5 gives 270°, the top of the arc.
    const double angle = std::numbers::pi * (1.0 + fraction);
    return {circle.centre.x() + circle.radius * std::cos(angle), circle.centre.y() + circle.radius * std::sin(angle)};
}

QList<QPointF> sparklinePoints(const QList<double>& values, QSizeF box)
{
    QList<QPointF> points;
    const qsizetype n = values.size();
    // Two values are the least that keep n - 1 below from being zero.
    if (n < 2)
        return points;
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double lo = *lowest;
    // The 0.1 floor avoids dividing by zero and keeps tiny changes small: equal values all lie on
    // the bottom edge.
    const double span = std::max(*highest - lo, 0.1);
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) * box.width() / static_cast<double>(n - 1);
        const double y = box.height() - (values[i] - lo) / span * box.height();
        points.append({x, y});
    }
    return points;
}

} // namespace WellGeometry

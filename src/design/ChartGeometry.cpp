/*
 * Pure functions that turn values and a box size into arcs, line points, columns and texts. The
 * arc functions build on one another: arcPath() takes its angles from arcSpan(), and its start
 * point and radius from arcPoint() and arcRadius(). The minimum sizes and floors keep tiny values
 * visible and divisions away from zero.
 */
#include "design/ChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace ChartGeometry {

ArcSpan arcSpan(double progress)
{
    if (progress >= 1)
        return {-90, 270};
    // A progress of 0.25 gives 0.25 * 360 - 90 = 0, so the arc runs from the top to three o'clock.
    return {-90, std::max(progress, 0.0) * 360 - 90};
}

double arcRadius(const QRectF& rect, double lineWidth)
{
    // Half the line lies outside the path, hence the subtraction: a 100 by 60 box with a line of
    // 10 gives a radius of 25.
    return (std::min(rect.width(), rect.height()) - lineWidth) * 0.5;
}

QPointF arcPoint(const QRectF& rect, double lineWidth, double degrees)
{
    const double r = arcRadius(rect, lineWidth);
    const double radians = degrees * M_PI / 180;
    return rect.center() + QPointF(r * std::cos(radians), r * std::sin(radians));
}

QPainterPath arcPath(const QRectF& rect, double progress, double lineWidth)
{
    const ArcSpan span = arcSpan(progress);
    const double r = arcRadius(rect, lineWidth);
    const QPointF c = rect.center();
    QPainterPath path(arcPoint(rect, lineWidth, span.startDegrees));
    // Qt's angles grow counter-clockwise from three o'clock: the negated screen angle.
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -span.startDegrees,
               -(span.endDegrees - span.startDegrees));
    return path;
}

QString healthTint(int score)
{
    if (score >= 80)
        return QStringLiteral("green");
    if (score >= 55)
        return QStringLiteral("orange");
    return QStringLiteral("red");
}

double healthNumberSize(double diameter)
{
    return 0.28 * diameter;
}

double healthCaptionSize(double diameter)
{
    return std::max(9.0, 0.067 * diameter);
}

QString gaugeText(double value, const QString& label)
{
    if (!label.isEmpty())
        return label;
    // A value of 0.125 is 12.5 percent and reads "13%".
    return QString::number((long long)std::round(value * 100)) + u'%';
}

QList<QPointF> sparklinePoints(const QList<double>& values, std::optional<double> ceiling, QSizeF size)
{
    QList<QPointF> points;
    if (values.isEmpty())
        return points;
    const double w = size.width();
    const double h = size.height();
    // Without a ceiling the largest value sits at 1 / 1.15, about 87 percent of the usable height,
    // leaving some headroom.
    const double top = ceiling ? *ceiling : *std::max_element(values.begin(), values.end()) * 1.15;
    const qsizetype n = values.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A single value is placed at the left edge, as n - 1 would be a zero divisor.
        const double x = n == 1 ? 0 : double(i) / double(n - 1) * w;
        // The height loses 3 in all, 1.5 at each end: a value at the top gives y = 1.5 and a value
        // of 0 gives h - 1.5. The floor of 0.0001 avoids dividing by zero when all values are 0.
        const double y = h - std::min(1.0, values[i] / std::max(top, 0.0001)) * (h - 3) - 1.5;
        points.append({x, y});
    }
    return points;
}

QList<Column> columns(const QList<double>& values, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const double largest = values.isEmpty() ? 1 : *std::max_element(values.begin(), values.end());
    const double top = std::max(largest, 0.0001);
    const double slot = w / double(values.isEmpty() ? 1 : values.size());
    QList<Column> result;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double v = values[i];
        Column column;
        column.stub = v <= 0;
        // A positive value is at least 3 high, so it stays taller than the stub of 2 that marks
        // zero or less.
        const double height = column.stub ? 2 : std::max(3.0, (h - 3) * v / top);
        // Runs from just above 0.5 for tiny values to 1 for the largest; half the largest gives
        // 0.75.
        column.opacity = column.stub ? 1 : 0.5 * v / top + 0.5;
        // The margins of 0.19 on both sides and the width of 0.62 fill the slot: four values in a
        // width of 100 give slots of 25 with columns 15.5 wide, the first starting at 4.75.
        column.rect = QRectF(double(i) * slot + slot * 0.19, h - height, slot * 0.62, height);
        result.append(column);
    }
    return result;
}

} // namespace ChartGeometry

#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

// The arithmetic of a volume well's gauge and free-space line. Pure; any
// thread. Fractions run along the upper half circle: 0 its left end, 0.5 its
// top, 1 its right end.
namespace WellGeometry {

// The stretch of the half circle an arc covers, as two fractions.
struct ArcSpan {
    double start = 0;
    double end = 0;
    bool operator==(const ArcSpan&) const = default;
};

// What the gauge divides by: the capacity, but 1 below 2 bytes.
double divisor(qint64 capacity);
// Free space over the divisor, kept within 0...1 (not a number counts as 0).
double fraction(qint64 importantFree, qint64 capacity);
// A line in bytes over the divisor, kept within 0...1 (not a number as 0).
double lineFraction(qint64 line, qint64 capacity);

// The low zone: from the left end to the low line (the whole half circle when
// the line lies at or beyond the capacity).
ArcSpan lowZone(qint64 lowLine, qint64 capacity);
// A mark 0.03 long centred on x, kept inside the half circle.
ArcSpan tick(double x);

// The circle an arc is drawn on within a box.
struct Circle {
    QPointF centre;
    double radius = 1;
    bool operator==(const Circle&) const = default;
};
// Radius: the smaller of the height and half the width, less 8, at least 1;
// centre: the middle of the width, 6 above the bottom edge.
Circle halfCircle(QSizeF box);
// Start angle and sweep in degrees as QPainterPath::arcTo takes them
// (counter-clockwise positive, y up): the arc runs over the top.
struct Angles {
    double start = 0;
    double sweep = 0;
    bool operator==(const Angles&) const = default;
};
Angles arcAngles(ArcSpan span);
// The point at a fraction on the circle, in box coordinates (y down).
QPointF pointAt(const Circle& circle, double fraction);

// The free-space line: point i at i × width ÷ (n − 1), the lowest value on
// the bottom edge, the span at least 0.1. Fewer than 2 values draw nothing.
QList<QPointF> sparklinePoints(const QList<double>& values, QSizeF box);

} // namespace WellGeometry

#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The arithmetic of the small charts, apart from their painting. Angles are
// screen degrees: 0 at three o'clock, growing clockwise (y grows downwards).
namespace ChartGeometry {

struct ArcSpan {
    double startDegrees = -90;
    double endDegrees = -90;
    bool operator==(const ArcSpan&) const = default;
};

// From the top, clockwise: a full circle at 1 or more, empty at 0 or less.
ArcSpan arcSpan(double progress);
// The radius that keeps a stroke of `lineWidth` centred on the path inside `rect`.
double arcRadius(const QRectF& rect, double lineWidth);
QPointF arcPoint(const QRectF& rect, double lineWidth, double degrees);
QPainterPath arcPath(const QRectF& rect, double progress, double lineWidth);

// The health score's colour token: green from 80, orange from 55, red below.
QString healthTint(int score);
// The number's and the caption's font sizes for a ring of `diameter`.
double healthNumberSize(double diameter);
double healthCaptionSize(double diameter);

// The gauge's text: the label when there is one, else the rounded percentage
// (halves away from zero).
QString gaugeText(double value, const QString& label);

// The sparkline's points in a w-by-h box; values above the top are held at
// the top line, negative values fall below the bottom.
QList<QPointF> sparklinePoints(const QList<double>& values, std::optional<double> ceiling, QSizeF size);

struct Column {
    QRectF rect;
    double opacity = 1; // of the chart's colour; a stub is drawn in the track colour
    bool stub = false; // a value of 0 or less
    bool operator==(const Column&) const = default;
};
// One column per value, centred in equal slots, standing on the bottom edge.
QList<Column> columns(const QList<double>& values, QSizeF size);

} // namespace ChartGeometry

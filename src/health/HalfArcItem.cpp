/*
 * Keeps the arc's ends and pen settings, passes every setter through assign(), and strokes the arc
 * from those fields on each paint.
 */
#include "health/HalfArcItem.h"

#include "health/WellGeometry.h"

#include <QPainter>
#include <QPainterPath>

HalfArcItem::HalfArcItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Can be defined here, outside the header, because the setters below are its only users. Each real
// change signals and schedules a repaint; equal values do neither.
template <typename T>
void HalfArcItem::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
    update();
}

void HalfArcItem::setStart(qreal start) { assign(m_start, start); }
void HalfArcItem::setEnd(qreal end) { assign(m_end, end); }
void HalfArcItem::setColor(const QColor& color) { assign(m_color, color); }
void HalfArcItem::setLineWidth(qreal width) { assign(m_lineWidth, width); }
void HalfArcItem::setRoundCap(bool round) { assign(m_roundCap, round); }

void HalfArcItem::paint(QPainter* painter)
{
    const WellGeometry::Circle circle = WellGeometry::halfCircle(size());
    const WellGeometry::Angles angles = WellGeometry::arcAngles({m_start, m_end});
    // The square around the full circle, as arcTo() expects: centre (50, 50) and radius 40 give a
    // square of side 80 at (10, 10).
    const QRectF bounds(circle.centre.x() - circle.radius, circle.centre.y() - circle.radius, 2 * circle.radius,
                        2 * circle.radius);
    // arcTo() first draws a line from the current point to the arc's start, so the path must begin
    // there.
    QPainterPath path(WellGeometry::pointAt(circle, m_start));
    path.arcTo(bounds, angles.start, angles.sweep);

    QPen pen(m_color, m_lineWidth, Qt::SolidLine, m_roundCap ? Qt::RoundCap : Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

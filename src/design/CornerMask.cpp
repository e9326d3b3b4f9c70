/*
 * Fills the area between the item's rectangle and a rounded rectangle of the same size, leaving
 * the middle untouched.
 */
#include "design/CornerMask.h"

#include <QPainter>
#include <QPainterPath>

CornerMask::CornerMask(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CornerMask::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT changed();
    update();
}

void CornerMask::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void CornerMask::paint(QPainter* painter)
{
    const QRectF bounds(0, 0, width(), height());
    // The colour starts out invalid, so nothing is painted until one is set.
    if (bounds.isEmpty() || !m_color.isValid())
        return;
    QPainterPath outside;
    outside.addRect(bounds);
    QPainterPath inside;
    inside.addRoundedRect(bounds, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    // With a radius of 0 the two shapes coincide and nothing remains to fill.
    painter->fillPath(outside.subtracted(inside), m_color);
}

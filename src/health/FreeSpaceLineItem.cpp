/*
 * Holds the values and colour set from QML and, on each paint, has WellGeometry turn the values
 * into points for the item's size, which are joined into one line.
 */
#include "health/FreeSpaceLineItem.h"

#include "health/WellGeometry.h"

#include <QPainter>
#include <QPainterPath>

FreeSpaceLineItem::FreeSpaceLineItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void FreeSpaceLineItem::setValues(const QVariantList& values)
{
    // Setting an equal list causes no signal and no repaint.
    if (values == m_values)
        return;
    m_values = values;
    Q_EMIT changed();
    update();
}

void FreeSpaceLineItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void FreeSpaceLineItem::paint(QPainter* painter)
{
    QList<double> values;
    values.reserve(m_values.size());
    for (const QVariant& value : std::as_const(m_values))
        values.append(value.toDouble());
    const QList<QPointF> points = WellGeometry::sparklinePoints(values, size());
    // A line needs two points; with fewer, the item stays blank.
    if (points.size() < 2)
        return;
    QPainterPath path(points.front());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this, a brush left on the painter would fill the area under the line.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

/*
 * Draws a number series as a rounded stroke, with an optional gradient beneath it. Each setter
 * ignores an equal value, otherwise stores it, signals and schedules a repaint; paint has
 * ChartGeometry turn the values into points for the current size.
 */
#include "design/SparklineItem.h"

#include "design/ChartGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

SparklineItem::SparklineItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SparklineItem::setValues(const QList<double>& values)
{
    if (values == m_values)
        return;
    m_values = values;
    Q_EMIT changed();
    update();
}

void SparklineItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void SparklineItem::setFilled(bool filled)
{
    if (filled == m_filled)
        return;
    m_filled = filled;
    Q_EMIT changed();
    update();
}

void SparklineItem::setCeiling(const QVariant& ceiling)
{
    if (ceiling == m_ceiling)
        return;
    m_ceiling = ceiling;
    Q_EMIT changed();
    update();
}

void SparklineItem::paint(QPainter* painter)
{
    // Stays empty for a null or non-numeric ceiling, which leaves the scale to sparklinePoints.
    std::optional<double> ceiling;
    bool isNumber = false;
    const double value = m_ceiling.toDouble(&isNumber);
    if (m_ceiling.isValid() && !m_ceiling.isNull() && isNumber)
        ceiling = value;
    const QSizeF box = size();
    const QList<QPointF> points = ChartGeometry::sparklinePoints(m_values, ceiling, box);
    // A line needs two points; with fewer, neither stroke nor fill is drawn.
    if (points.size() < 2)
        return;
    painter->setRenderHint(QPainter::Antialiasing);

    QPainterPath line(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);

    if (m_filled) {
        QPainterPath area = line;
        // Closes the line into an area through the bottom right and bottom left corners.
        area.lineTo(box.width(), box.height());
        area.lineTo(0, box.height());
        area.closeSubpath();
        QLinearGradient gradient(0, 0, 0, box.height());
        QColor topColor = m_color;
        // Scales the colour's own alpha, so 0.5 becomes 0.17 at the top.
        topColor.setAlphaF(m_color.alphaF() * 0.34f);
        QColor bottomColor = m_color;
        bottomColor.setAlphaF(0);
        gradient.setColorAt(0, topColor);
        gradient.setColorAt(1, bottomColor);
        painter->fillPath(area, gradient);
    }
    // Stroked last so that the fill does not cover the line.
    painter->setPen(QPen(m_color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(line);
}

/*
 * Draws a column chart from a list of values, with the column rectangles worked out by
 * ChartGeometry from the values and the item's size. Each setter ignores an equal value; otherwise
 * it stores the new one, emits the shared changed() signal and schedules a repaint.
 */
#include "design/ColumnChartCanvas.h"

#include "design/ChartGeometry.h"

#include <QPainter>

ColumnChartCanvas::ColumnChartCanvas(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ColumnChartCanvas::setValues(const QList<double>& values)
{
    if (values == m_values)
        return;
    m_values = values;
    Q_EMIT changed();
    update();
}

void ColumnChartCanvas::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void ColumnChartCanvas::setTrackColor(const QColor& color)
{
    if (color == m_trackColor)
        return;
    m_trackColor = color;
    Q_EMIT changed();
    update();
}

void ColumnChartCanvas::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const ChartGeometry::Column& column : ChartGeometry::columns(m_values, size())) {
        QColor fill = m_trackColor;
        if (!column.stub) {
            fill = m_color;
            // The column's opacity scales the colour's own alpha instead of replacing it: a colour
            // at 0.5 with a column at 0.6 is drawn at 0.3.
            fill.setAlphaF(float(m_color.alphaF() * column.opacity));
        }
        painter->setBrush(fill);
        painter->drawRoundedRect(column.rect, 2, 2);
    }
    // Drawn last, so the one-pixel baseline lies over the feet of the columns.
    painter->fillRect(QRectF(0, height() - 1, width(), 1), m_trackColor);
}

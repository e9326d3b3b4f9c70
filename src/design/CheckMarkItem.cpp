/*
 * Strokes a three-point check mark scaled to the item's bounds. Setters skip equal values and
 * otherwise signal and repaint; paint() passes the current line width to path(), so the inset
 * always fits the pen.
 */
#include "design/CheckMarkItem.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

CheckMarkItem::CheckMarkItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CheckMarkItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT styleChanged();
    update();
}

void CheckMarkItem::setLineWidth(qreal width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    Q_EMIT styleChanged();
    update();
}

QPainterPath CheckMarkItem::path(const QRectF& box, qreal lineWidth)
{
    // Half the stroke lies outside the centre line; a negative width counts as 0 so that it can't
    // enlarge the box.
    const qreal inset = std::max<qreal>(lineWidth, 0) / 2;
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    QPainterPath mark;
    // A box no larger than the line width gives an empty path, which draws nothing.
    if (inner.width() <= 0 || inner.height() <= 0)
        return mark;
    // Maps fractions of the inner box to points: in a 16 by 16 box at the origin with a line of 2,
    // the elbow lands at (6.04, 13.88).
    auto at = [&](qreal x, qreal y) { return QPointF(inner.left() + x * inner.width(), inner.top() + y * inner.height()); };
    mark.moveTo(at(0, 0.55));
    mark.lineTo(at(0.36, 0.92));
    mark.lineTo(at(1, 0.08));
    return mark;
}

void CheckMarkItem::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path(boundingRect(), m_lineWidth));
}

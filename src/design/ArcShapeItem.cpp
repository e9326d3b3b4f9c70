/*
 * Paints a stroked arc from five properties, leaving the angles and the path to ChartGeometry.
 * Each setter ignores an equal value, and otherwise stores it, emits its signal and schedules a
 * repaint with update().
 */
#include "design/ArcShapeItem.h"

#include "design/ChartGeometry.h"

#include <QPainter>
#include <QPen>

ArcShapeItem::ArcShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ArcShapeItem::setProgress(qreal progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    update();
}

void ArcShapeItem::setLineWidth(qreal width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    Q_EMIT styleChanged();
    update();
}

void ArcShapeItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT styleChanged();
    update();
}

void ArcShapeItem::setRoundCap(bool round)
{
    if (round == m_roundCap)
        return;
    m_roundCap = round;
    Q_EMIT styleChanged();
    update();
}

void ArcShapeItem::setTurn(qreal degrees)
{
    if (degrees == m_turn)
        return;
    m_turn = degrees;
    Q_EMIT turnChanged();
    update();
}

void ArcShapeItem::paint(QPainter* painter)
{
    const ChartGeometry::ArcSpan span = ChartGeometry::arcSpan(m_progress);
    // A zero-length path with a round cap would otherwise leave a dot at the top.
    if (span.endDegrees <= span.startDegrees)
        return; // an empty arc draws nothing, not a dot
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_lineWidth, Qt::SolidLine, m_roundCap ? Qt::RoundCap : Qt::FlatCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (m_turn != 0) {
        // Moving the origin to the centre, rotating and moving back turns the arc about its own
        // middle; rotate() alone would swing it around the item's top-left corner.
        const QPointF centre = boundingRect().center();
        painter->translate(centre);
        painter->rotate(m_turn);
        painter->translate(-centre);
    }
    painter->drawPath(ChartGeometry::arcPath(boundingRect(), m_progress, m_lineWidth));
}

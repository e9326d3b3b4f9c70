#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Paints the four corner pieces that lie outside a rounded rectangle of the
// item's size in `color`. Placed over a card's rows, in the colour of what
// surrounds the card, it clips their backgrounds and dividers to the rounded
// corners on every renderer, the software one included (which has no masks).
class CornerMask : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit CornerMask(QQuickItem* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    qreal m_radius = 14;
    QColor m_color;
};

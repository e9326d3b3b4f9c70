#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One stretch of the upper half circle, from `start` to `end` (fractions: 0
// the left end, 1 the right end), stroked with a mitre join. Changes are not
// animated.
class HalfArcItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(HalfArc)

    Q_PROPERTY(qreal start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(qreal end READ end WRITE setEnd NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(bool roundCap READ roundCap WRITE setRoundCap NOTIFY changed)

public:
    explicit HalfArcItem(QQuickItem* parent = nullptr);

    qreal start() const { return m_start; }
    void setStart(qreal start);
    qreal end() const { return m_end; }
    void setEnd(qreal end);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    bool roundCap() const { return m_roundCap; }
    void setRoundCap(bool round);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    template <typename T>
    void assign(T& field, const T& value);

    qreal m_start = 0;
    qreal m_end = 1;
    QColor m_color = Qt::black;
    qreal m_lineWidth = 10;
    bool m_roundCap = true;
};

#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The check mark of a done step and of a ticked check box, drawn as a
// stroked path so its weight is exact at the small sizes it is used at
// (an icon font's glyph thins out or blurs there).
class CheckMarkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CheckMark)

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY styleChanged)

public:
    explicit CheckMarkItem(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    void paint(QPainter* painter) override;

    // The mark's centre line in a box: a short stroke down to the elbow and a
    // long one up to the right, inset so that a stroke of `lineWidth` with
    // round ends stays inside the box.
    static QPainterPath path(const QRectF& box, qreal lineWidth);

Q_SIGNALS:
    void styleChanged();

private:
    QColor m_color = Qt::black;
    qreal m_lineWidth = 1.5;
};

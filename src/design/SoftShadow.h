#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A blurred rounded-rectangle shadow, painted (the software renderer skips
// shader effects). Lay it under a shape with `anchors.margins: -blur`: the
// shape is the item inset by `blur`, moved down by `offsetY`.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    // The shadow's alpha mask for a box of `size` (one byte per pixel).
    static QImage mask(QSize size, qreal cornerRadius, qreal blur, qreal offsetY);

Q_SIGNALS:
    void changed();

private:
    void set(qreal& field, qreal value);

    qreal m_cornerRadius = 14;
    qreal m_blur = 8;
    qreal m_offsetY = 0;
    QColor m_color = QColor(0, 0, 0, 64);
};

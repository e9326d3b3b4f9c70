#pragma once

#include <QColor>
#include <QVariantList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A volume's daily free-space lows as one stroked line, lowest value on the
// bottom edge; nothing is filled.
class FreeSpaceLineItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FreeSpaceLine)

    // Numbers in order; anything else counts as 0.
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit FreeSpaceLineItem(QQuickItem* parent = nullptr);

    QVariantList values() const { return m_values; }
    void setValues(const QVariantList& values);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QVariantList m_values;
    QColor m_color = Qt::black;
};

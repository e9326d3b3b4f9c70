#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// A line through a short series, optionally over a fading fill, painted as
// one layer. `ceiling` is a number or null (then the largest value × 1.15).
class SparklineItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Sparkline)

    Q_PROPERTY(QList<double> values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY changed)
    Q_PROPERTY(QVariant ceiling READ ceiling WRITE setCeiling NOTIFY changed)

public:
    explicit SparklineItem(QQuickItem* parent = nullptr);

    QList<double> values() const { return m_values; }
    void setValues(const QList<double>& values);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool filled() const { return m_filled; }
    void setFilled(bool filled);
    QVariant ceiling() const { return m_ceiling; }
    void setCeiling(const QVariant& ceiling);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QList<double> m_values;
    QColor m_color = Qt::black;
    bool m_filled = false;
    QVariant m_ceiling;
};

/*
 * Exposes a painted chart item to QML, with its values and two colours as bindable properties. The
 * setters feed the members that paint() reads, so QML only assigns properties and never asks for a
 * repaint.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The columns and baseline of ColumnChart; the QML wrapper gives it the track
// colour of the current appearance.
class ColumnChartCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QList<double> values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)

public:
    explicit ColumnChartCanvas(QQuickItem* parent = nullptr);

    QList<double> values() const { return m_values; }
    void setValues(const QList<double>& values);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor trackColor() const { return m_trackColor; }
    void setTrackColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    // Shared by all three properties, so a change to one makes QML re-read bindings on the others
    // too.
    void changed();

private:
    QList<double> m_values;
    QColor m_color = Qt::black;
    QColor m_trackColor = Qt::lightGray;
};

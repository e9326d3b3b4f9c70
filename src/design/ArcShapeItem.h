#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A ring segment stroked clockwise from the top. `progress` animates the
// sweep; the line width does not.
class ArcShapeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ArcShape)

    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(bool roundCap READ roundCap WRITE setRoundCap NOTIFY styleChanged)
    // A turn about the centre, clockwise in degrees, applied while painting:
    // a turning arc stays antialiased, where turning the painted item would
    // step its edges.
    Q_PROPERTY(qreal turn READ turn WRITE setTurn NOTIFY turnChanged)

public:
    explicit ArcShapeItem(QQuickItem* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool roundCap() const { return m_roundCap; }
    void setRoundCap(bool round);
    qreal turn() const { return m_turn; }
    void setTurn(qreal degrees);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void progressChanged();
    void styleChanged();
    void turnChanged();

private:
    qreal m_progress = 0;
    qreal m_lineWidth = 2;
    QColor m_color = Qt::black;
    bool m_roundCap = true;
    qreal m_turn = 0;
};

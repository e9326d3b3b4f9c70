#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One line of text painted in a plain colour or a leading-to-trailing
// gradient (every renderer, the software one included, paints it). Its
// baseline is exposed for baseline-aligned rows.
class GradientText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    // Colours; one is a plain colour, more a gradient, none the hero pink.
    Q_PROPERTY(QVariantList stops READ stopList WRITE setStopList NOTIFY changed)

public:
    explicit GradientText(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QVariantList stopList() const;
    void setStopList(const QVariantList& stops);
    QList<QColor> stops() const { return m_stops; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    void remeasure();

    QString m_text;
    QFont m_font;
    QList<QColor> m_stops;
};

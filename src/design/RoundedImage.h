#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// An image resource drawn at the item's size (aspect kept, rendered at the
// screen's resolution, so vector sources stay sharp), clipped to a rounded
// rectangle on every renderer.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // A resource or file path (":/Larkspan/Design/assets/mark.svg").
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    explicit RoundedImage(QQuickItem* parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString& source);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    bool loaded() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QString m_source;
    qreal m_cornerRadius = 0;
    QImage m_cache;
};

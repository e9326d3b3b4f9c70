#pragma once

#include "design/BarGeometry.h"

#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A stacked bar of parts on the track, clipped to a capsule so only the outer
// ends are rounded. QML gives the parts as a list of {label, value, color}.
class SegmentedBar : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList segments READ segmentList WRITE setSegmentList NOTIFY segmentsChanged)

public:
    using Segment = SegmentedBarSegment;

    explicit SegmentedBar(QQuickItem* parent = nullptr);

    QVariantList segmentList() const;
    void setSegmentList(const QVariantList& list);

    const QList<Segment>& segments() const { return m_segments; }
    void setSegments(QList<Segment> segments);

    void paint(QPainter* painter) override;

    // {label, value, color} maps into segments; each gets a fresh identity
    // unless the map carries one.
    static QList<Segment> fromVariantList(const QVariantList& list);

Q_SIGNALS:
    void segmentsChanged();

private:
    QList<Segment> m_segments;
};

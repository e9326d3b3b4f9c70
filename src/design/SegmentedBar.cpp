/*
 * Stacks coloured segments from left to right over a track-coloured capsule. Segments come in as
 * QML maps, which fromVariantList converts, or as ready structs; both routes meet in setSegments,
 * which stores them, signals and schedules a repaint. paint then gets the widths from BarGeometry
 * and fills one rectangle for each visible segment.
 */
#include "design/SegmentedBar.h"

#include "design/AppearanceSource.h"

#include <QPainter>
#include <QPainterPath>

SegmentedBar::SegmentedBar(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitHeight(8);
    // The track colour is resolved while painting, so a new appearance needs only a repaint.
    connect(&AppearanceSource::instance(), &AppearanceSource::changed, this, [this] { update(); });
}

QList<SegmentedBar::Segment> SegmentedBar::fromVariantList(const QVariantList& list)
{
    QList<Segment> segments;
    for (const QVariant& entry : list) {
        const QVariantMap map = entry.toMap();
        Segment segment;
        // A missing or malformed id parses to a null QUuid; the segment then keeps the id it was
        // constructed with.
        if (const QUuid id(map.value(QStringLiteral("id")).toString()); !id.isNull())
            segment.id = id;
        segment.label = map.value(QStringLiteral("label")).toString();
        segment.value = map.value(QStringLiteral("value")).toDouble();
        segment.color = map.value(QStringLiteral("color")).value<QColor>();
        segments.append(segment);
    }
    return segments;
}

QVariantList SegmentedBar::segmentList() const
{
    QVariantList list;
    for (const Segment& s : m_segments) {
        list.append(QVariantMap{{QStringLiteral("id"), s.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("label"), s.label},
                                {QStringLiteral("value"), s.value},
                                {QStringLiteral("color"), s.color}});
    }
    return list;
}

void SegmentedBar::setSegmentList(const QVariantList& list)
{
    setSegments(fromVariantList(list));
}

void SegmentedBar::setSegments(QList<Segment> segments)
{
    m_segments = std::move(segments);
    Q_EMIT segmentsChanged();
    update();
}

void SegmentedBar::paint(QPainter* painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Half the shorter side makes the ends semicircles: a 200 by 8 bar gets a radius of 4.
    const qreal radius = std::min(bounds.width(), bounds.height()) / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter->setClipPath(capsule);
    painter->setPen(Qt::NoPen);
    painter->fillRect(bounds, PaletteTokens::resolve(ColorToken::track, AppearanceSource::instance().appearance()));

    QList<double> values;
    for (const Segment& s : m_segments)
        values.append(s.value);
    // The loop indexes widths by segment, so this must return one entry for each value, zeros
    // included.
    const QList<double> widths = BarGeometry::segmentWidths(values, bounds.width());
    qreal x = 0;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (widths[i] > 0)
            painter->fillRect(QRectF(x, 0, widths[i], bounds.height()), m_segments[i].color);
        x += widths[i];
    }
}

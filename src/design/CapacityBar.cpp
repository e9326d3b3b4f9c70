/*
 * Keeps a volume's byte counts and turns them into coloured segments for the SegmentedBar base.
 * Every setter converts its input and calls rebuild(), as does a change of appearance, so the
 * segments always match the stored counts.
 */
#include "design/CapacityBar.h"

#include "design/AppearanceSource.h"

#include <cmath>
#include <limits>

CapacityBar::CapacityBar(QQuickItem* parent) : SegmentedBar(parent)
{
    // The segment colours follow the appearance, so they are rebuilt with it.
    connect(&AppearanceSource::instance(), &AppearanceSource::changed, this, &CapacityBar::rebuild);
    rebuild();
}

quint64 CapacityBar::toBytes(double value)
{
    // NaN fails this comparison too and becomes 0.
    if (!(value > 0))
        return 0;
    // As a double this literal rounds up to 2^64, one past the largest quint64; converting such a
    // value would be undefined, so it is capped first.
    if (value >= 18446744073709551615.0)
        return std::numeric_limits<quint64>::max();
    return quint64(value);
}

QVariant CapacityBar::attributed() const
{
    return m_attributed ? QVariant(double(*m_attributed)) : QVariant();
}

void CapacityBar::setCapacity(double bytes)
{
    m_capacity = toBytes(bytes);
    rebuild();
}

void CapacityBar::setFree(double bytes)
{
    m_free = toBytes(bytes);
    rebuild();
}

void CapacityBar::setPurgeable(double bytes)
{
    m_purgeable = toBytes(bytes);
    rebuild();
}

void CapacityBar::setAttributed(const QVariant& bytes)
{
    bool ok = false;
    // Undefined, null or text that isn't a number leaves ok false and clears the count, which
    // differs from 0: with 0, all used space would be shown as "Other/System".
    const double value = bytes.isValid() && !bytes.isNull() ? bytes.toDouble(&ok) : 0;
    m_attributed = ok ? std::optional<quint64>(toBytes(value)) : std::nullopt;
    rebuild();
}

void CapacityBar::rebuild()
{
    const Appearance appearance = AppearanceSource::instance().appearance();
    QList<Segment> segments;
    for (const AvailableSpace::Segment& share :
         BarGeometry::capacitySegments(m_capacity, m_free, m_purgeable, m_attributed)) {
        Segment segment;
        segment.label = share.label;
        segment.value = double(share.bytes);
        segment.color = PaletteTokens::resolve(BarGeometry::capacityColor(share.label), appearance);
        segments.append(segment);
    }
    setSegments(std::move(segments));
    // Emitted after the segments are in place, and on every rebuild, even if the counts are
    // unchanged.
    Q_EMIT countsChanged();
}

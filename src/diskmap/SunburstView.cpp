/*
 * Lays out a ring of sectors from a list of items and paints it, with keyboard stepping and hit
 * testing on the same geometry. New items or a new size go through relayout, which rebuilds the
 * ring and then the labels, index for index; paint and the label queries rely on that pairing.
 * Hover and theme changes leave the layout alone and only repaint, with the fade supplying how far
 * each sector is into its hovered look.
 */
#include "diskmap/SunburstView.h"

#include "diskmap/ChartPaint.h"
#include "design/ColorToken.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantMap>

#include <algorithm>
#include <optional>

SunburstView::SunburstView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SunburstView::setItems(const QVariantList& items)
{
    m_itemList = items;
    // The list is kept as given for the property's getter, while the parsed items feed the ring
    // and the centre figure.
    m_items = TreemapItems::fromVariant(items);
    relayout();
    Q_EMIT itemsChanged();
}

void SunburstView::setHoveredId(const QString& id)
{
    if (id == m_hoveredId)
        return;
    m_hoveredId = id;
    // The id switches at once, so the centre figure follows immediately, while the painted look
    // follows the fade's level.
    m_fade.setHovered(id);
    Q_EMIT changed();
    update();
}

void SunburstView::setAnimates(bool animates)
{
    if (animates == m_fade.animates())
        return;
    m_fade.setAnimates(animates);
    Q_EMIT changed();
}

void SunburstView::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
    // Colours are resolved in paint and labels don't depend on them, so a repaint is enough.
    update();
}

void SunburstView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The layout uses only width and height, so a mere move keeps the ring and its labels.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void SunburstView::relayout()
{
    m_ring = SunburstGeometry::ring(m_items, QSizeF(width(), height()));
    m_labels.clear();
    m_labels.reserve(m_ring.sectors.size());
    for (const SunburstGeometry::Sector& sector : m_ring.sectors)
        m_labels.append(labelFor(m_ring, sector));
    Q_EMIT changed();
    // The keyboard's sector can change without a key press, because keyId is worked out from the
    // ring's drawn sectors.
    Q_EMIT keyChanged();
    update();
}

QVariantList SunburstView::sectorList() const
{
    QVariantList list;
    for (const SunburstGeometry::Sector& sector : m_ring.sectors)
        if (sector.drawn)
            list.append(QVariantMap{{QStringLiteral("id"), sector.sector.id},
                                    {QStringLiteral("name"), sector.sector.item.name},
                                    {QStringLiteral("sizeText"), sector.sizeText},
                                    {QStringLiteral("x"), sector.labelCentre.x()},
                                    {QStringLiteral("y"), sector.labelCentre.y()}});
    return list;
}

QString SunburstView::keyId() const
{
    for (const SunburstGeometry::Sector& sector : m_ring.sectors)
        if (sector.drawn && sector.sector.id == m_keyId)
            return m_keyId;
    // m_keyId itself is left as it was, so the keyboard returns to that sector if a later ring
    // draws it again.
    return SunburstGeometry::step(m_ring, QString(), 0).value_or(QString());
}

bool SunburstView::moveKey(int key)
{
    int by = 0;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down: by = 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up: by = -1; break;
    default: return false;
    }
    // Steps from keyId() rather than m_keyId, so the first arrow starts at the fallback sector. An
    // arrow counts as handled even when it leads nowhere new.
    const std::optional<QString> next = SunburstGeometry::step(m_ring, keyId(), by);
    if (next && *next != m_keyId) {
        m_keyId = *next;
        Q_EMIT keyChanged();
    }
    return true;
}

QString SunburstView::idAt(double x, double y) const
{
    // The hovered id goes along because paint draws that sector beyond the ring's outer radius.
    return SunburstGeometry::idAt(m_ring, QPointF(x, y), m_hoveredId).value_or(QString());
}

QString SunburstView::tooltipFor(const QString& id) const
{
    for (const SunburstGeometry::Sector& sector : m_ring.sectors)
        if (sector.sector.id == id)
            return sector.tooltip;
    return {};
}

namespace {

QFont sectorNameFont() { return ChartPaint::systemFont(11, QFont::DemiBold); }
QFont sectorSizeFont() { return ChartPaint::systemFont(10); }

// Runs along the outer arc, then back along the inner one; arcTo and closeSubpath add the two
// straight sides. From 0 to 90 degrees, the outer arc sweeps -90 from three o'clock down to six,
// and the inner arc sweeps +90 back.
QPainterPath sectorPath(const QPointF& centre, double inner, double outer, double start, double end)
{
    // Angles grow clockwise on screen; the painter's grow anticlockwise.
    const QRectF outerRect(centre.x() - outer, centre.y() - outer, outer * 2, outer * 2);
    const QRectF innerRect(centre.x() - inner, centre.y() - inner, inner * 2, inner * 2);
    QPainterPath path;
    path.arcMoveTo(outerRect, -start);
    path.arcTo(outerRect, -start, -(end - start));
    path.arcTo(innerRect, -end, end - start);
    path.closeSubpath();
    return path;
}

} // namespace

// A labelled sector's name over two lines at most, and its size under it when
// the sector is wide enough to have one, in the widest box that stays inside
// the sector. A box for two lines is narrower than one for a single line:
// the name takes two only where that shows more of it. Where even that
// leaves too little room the size line goes; a box too narrow for a letter
// of the name and its ellipsis shows no label at all.
SunburstView::Label SunburstView::labelFor(const SunburstGeometry::Ring& ring, const SunburstGeometry::Sector& sector)
{
    if (!sector.showsLabel)
        return {};
    const QFont name = sectorNameFont();
    const QFontMetricsF nameMetrics(name);
    const QFontMetricsF sizeMetrics(sectorSizeFont());
    const QChar ellipsis(0x2026);
    // Counts the characters of the name that survive, without the ellipses: "Docum…" counts 5.
    const auto letters = [&](const QStringList& lines) {
        qsizetype count = 0;
        for (const QString& line : lines)
            count += line.size() - line.count(ellipsis);
        return count;
    };
    // A label with the size wins whenever one fits, even if dropping the size would show more of
    // the name.
    for (const bool size : {true, false}) {
        if (size && !sector.showsSize)
            continue;
        const double sizeHeight = size ? sizeMetrics.height() + 1 : 0;
        const double sizeWidth = size ? sizeMetrics.horizontalAdvance(sector.sizeText) : 0;
        Label best;
        for (const int lines : {1, 2}) {
            // The shadow reaches a point below the text; the box is kept
            // centred, so a point is added above and below.
            const double height = nameMetrics.height() * lines + sizeHeight + 2;
            // With a name line of 14 and a size line of 12, the heights tried are 29 and 43 with
            // the size, then 16 and 30 without it.
            const double width = SunburstGeometry::labelWidth(ring, sector, height);
            // The size is never shortened: a box narrower than its text rules out this number of
            // lines.
            if (width <= 0 || sizeWidth > width)
                continue;
            const QStringList shown = ChartPaint::labelLines(sector.sector.item.name, name, width, lines);
            // A line with no letter left beside its ellipsis says nothing.
            const bool bare = std::any_of(shown.begin(), shown.end(), [&](const QString& line) {
                return letters({line}) == 0;
            });
            // Strictly more letters are needed, so on a tie the single line, tried first, stays.
            if (!shown.isEmpty() && !bare && letters(shown) > letters(best.name))
                best = {shown, size, width};
        }
        if (!best.name.isEmpty())
            return best;
    }
    return {};
}

QStringList SunburstView::labelLines(const QString& id) const
{
    // The index found in the ring also picks the label, as relayout fills both in the same order.
    for (qsizetype i = 0; i < m_ring.sectors.size(); ++i)
        if (m_ring.sectors[i].sector.id == id)
            return m_labels[i].name;
    return {};
}

QString SunburstView::labelSize(const QString& id) const
{
    for (qsizetype i = 0; i < m_ring.sectors.size(); ++i)
        if (m_ring.sectors[i].sector.id == id)
            return m_labels[i].showsSize ? m_ring.sectors[i].sizeText : QString();
    return {};
}

void SunburstView::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, width(), height()), 10, 10);
    // The clip keeps sectors, a grown one included, inside the rounded frame.
    painter->setClipPath(frame);
    painter->fillPath(frame, PaletteTokens::resolve(ColorToken::windowBG, m_dark ? Appearance::dark : Appearance::light));

    for (const SunburstGeometry::Sector& sector : m_ring.sectors) {
        if (!sector.drawn)
            continue; // no span is left between its two gaps
        const double level = m_fade.level(sector.sector.id);
        QColor base = ChartPaint::tokenColor(sector.sector.item.color, m_dark);
        if (level > 0)
            base = ChartPaint::brighter(base, 0.08 * level);
        QColor faded = base;
        faded.setAlphaF(0.66f);
        // The gradient spans the whole view, not the sector, so lower sectors look fainter as more
        // of the background shows through.
        QLinearGradient fill(QPointF(0, 0), QPointF(0, height()));
        fill.setColorAt(0, base);
        fill.setColorAt(1, faded);
        // Growth and brightness share one level: at 0.5 the sector has half its extra reach and is
        // brightened by 0.04.
        const double outer = m_ring.outer + SunburstGeometry::kHoverGrowth * level;
        painter->fillPath(sectorPath(m_ring.centre, m_ring.inner, outer, sector.drawnStart, sector.drawnEnd), fill);
    }

    const QFont name = sectorNameFont();
    const QFont sizeFont = sectorSizeFont();
    const double nameLine = QFontMetricsF(name).height();
    const double sizeLine = QFontMetricsF(sizeFont).height();
    // Labels get a pass of their own after all the fills; otherwise a sector painted later could
    // cover an earlier one's text.
    for (qsizetype i = 0; i < m_ring.sectors.size(); ++i) {
        const SunburstGeometry::Sector& sector = m_ring.sectors[i];
        const Label& label = m_labels[i];
        if (label.name.isEmpty())
            continue;
        const QPointF c = sector.labelCentre;
        // Name and size are centred as one block, with the same one-point gap that labelFor
        // allowed for. Two name lines of 14 and a size line of 12 make 41, so the block starts
        // 20.5 above the centre.
        const double total = nameLine * double(label.name.size()) + (label.showsSize ? sizeLine + 1 : 0);
        const QRectF nameRect(c.x() - label.width / 2, c.y() - total / 2, label.width,
                              nameLine * double(label.name.size()));
        ChartPaint::shadowedLines(painter, nameRect, label.name, name, 1.0, 0.4, Qt::AlignHCenter);
        if (label.showsSize)
            ChartPaint::shadowedLines(painter, QRectF(nameRect.x(), nameRect.bottom() + 1, label.width, sizeLine),
                                      {sector.sizeText}, sizeFont, 0.85, 0.4, Qt::AlignHCenter);
    }
}

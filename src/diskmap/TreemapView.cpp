/*
 * Lays a list of weighted items out as tiles, paints them and answers questions about them. New
 * items or a new size go through relayout(), which rebuilds m_tiles; selection, hover and colours
 * only repaint the tiles already there. Hit testing, arrow keys, tooltips and label queries read
 * that same list, so they agree with the last layout. The helpers that measure label text serve
 * both paint() and the label queries, so a change to them moves both together.
 */
#include "diskmap/TreemapView.h"

#include "diskmap/ChartPaint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantMap>

#include <algorithm>
#include <optional>

TreemapView::TreemapView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TreemapView::setItems(const QVariantList& items)
{
    // Kept as given, so items() returns the caller's own list, while layout and painting use the
    // typed copy.
    m_itemList = items;
    m_items = TreemapItems::fromVariant(items);
    relayout();
    Q_EMIT itemsChanged();
}

void TreemapView::setSelectedId(const QString& id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    Q_EMIT changed();
    // keyId() falls back to the selection, so a new selection can move the keyboard's tile too.
    Q_EMIT keyChanged();
    update();
}

void TreemapView::setHoveredId(const QString& id)
{
    if (id == m_hoveredId)
        return;
    m_hoveredId = id;
    m_fade.setHovered(id);
    Q_EMIT changed();
    update();
}

void TreemapView::setAnimates(bool animates)
{
    if (animates == m_fade.animates())
        return;
    m_fade.setAnimates(animates);
    Q_EMIT changed();
}

void TreemapView::setCanvas(const QColor& color)
{
    if (color == m_canvas)
        return;
    m_canvas = color;
    Q_EMIT changed();
    update();
}

void TreemapView::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
    update();
}

void TreemapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Tile frames are in the view's own coordinates, so a move without a new size leaves them
    // valid.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void TreemapView::relayout()
{
    m_tiles = TreemapGeometry::tiles(m_items, QSizeF(width(), height()));
    Q_EMIT tilesChanged();
    // The keyboard's tile and its frame are looked up in m_tiles, so either can differ after a
    // layout although m_keyId is untouched.
    Q_EMIT keyChanged();
    update();
}

QVariantList TreemapView::tileList() const
{
    QVariantList list;
    for (const TreemapGeometry::Tile& tile : m_tiles)
        list.append(QVariantMap{{QStringLiteral("id"), tile.tile.id},
                                {QStringLiteral("name"), tile.tile.item.name},
                                {QStringLiteral("sizeText"), tile.sizeText},
                                {QStringLiteral("x"), tile.frame.x()},
                                {QStringLiteral("y"), tile.frame.y()},
                                {QStringLiteral("width"), tile.frame.width()},
                                {QStringLiteral("height"), tile.frame.height()}});
    return list;
}

QString TreemapView::keyId() const
{
    // An empty id counts as not drawn, so an unset key or selection falls through to the next
    // choice.
    const auto drawn = [this](const QString& id) {
        return !id.isEmpty() && std::any_of(m_tiles.begin(), m_tiles.end(), [&](const TreemapGeometry::Tile& tile) {
            return tile.tile.id == id;
        });
    };
    // m_keyId is not cleared when its tile goes: it is passed over meanwhile, and counts again if
    // a later layout brings the tile back.
    if (drawn(m_keyId))
        return m_keyId;
    if (drawn(m_selectedId))
        return m_selectedId;
    return m_tiles.isEmpty() ? QString() : m_tiles.first().tile.id;
}

QRectF TreemapView::keyFrame() const
{
    const QString id = keyId();
    for (const TreemapGeometry::Tile& tile : m_tiles)
        if (tile.tile.id == id)
            return tile.frame;
    return {};
}

bool TreemapView::moveKey(int key)
{
    std::optional<TreemapGeometry::Step> step;
    switch (key) {
    case Qt::Key_Left: step = TreemapGeometry::Step::left; break;
    case Qt::Key_Right: step = TreemapGeometry::Step::right; break;
    case Qt::Key_Up: step = TreemapGeometry::Step::up; break;
    case Qt::Key_Down: step = TreemapGeometry::Step::down; break;
    default: return false;
    }
    // Starts from keyId() rather than m_keyId, so the first arrow press sets out from the selected
    // tile, or from the first one.
    const std::optional<QString> next = TreemapGeometry::neighbour(m_tiles, keyId(), *step);
    if (next && *next != m_keyId) {
        m_keyId = *next;
        Q_EMIT keyChanged();
    }
    return true;
}

QString TreemapView::idAt(double x, double y) const
{
    return TreemapGeometry::idAt(m_tiles, QPointF(x, y)).value_or(QString());
}

QString TreemapView::tooltipFor(const QString& id) const
{
    for (const TreemapGeometry::Tile& tile : m_tiles)
        if (tile.tile.id == id)
            return tile.tooltip;
    return {};
}

namespace {

QFont tileNameFont() { return ChartPaint::systemFont(11.5, QFont::DemiBold); }
QFont tileSizeFont() { return ChartPaint::systemFont(11); }

// Where a tile's label goes: inside its frame, 9 points in from the sides
// and 8 from the top and bottom.
QRectF tileLabelRect(const TreemapGeometry::Tile& tile)
{
    // A frame of 100 by 40 at (10, 20) leaves 82 by 24 at (19, 28).
    return tile.frame.adjusted(9, 8, -9, -8);
}

// The name's lines on a tile that shows its label: two at most, and only as
// many as the tile is tall enough for (one at the least).
QStringList tileNameLines(const TreemapGeometry::Tile& tile)
{
    if (!tile.showsLabel)
        return {};
    const QFont font = tileNameFont();
    const double line = QFontMetricsF(font).height();
    const int lines = std::clamp(int(tileLabelRect(tile).height() / line), 1, 2);
    return ChartPaint::labelLines(tile.tile.item.name, font, tileLabelRect(tile).width(), lines);
}

// Where the size goes: one point under the name's last line, where the
// whole line fits in the label's room; nowhere otherwise (a line cut by the
// tile's edge reads as half a figure).
QRectF tileSizeRect(const TreemapGeometry::Tile& tile, qsizetype nameLines)
{
    const QRectF text = tileLabelRect(tile);
    const double below = QFontMetricsF(tileNameFont()).height() * double(std::max<qsizetype>(nameLines, 1)) + 1;
    const double line = QFontMetricsF(tileSizeFont()).height();
    if (below + line > text.height())
        return {};
    return QRectF(text.x(), text.y() + below, text.width(), line);
}

} // namespace

QStringList TreemapView::labelLines(const QString& id) const
{
    for (const TreemapGeometry::Tile& tile : m_tiles)
        if (tile.tile.id == id)
            return tileNameLines(tile);
    return {};
}

QString TreemapView::labelSize(const QString& id) const
{
    // The size is measured against the lines the name really takes, since a name that wraps can
    // push it out of the room.
    for (const TreemapGeometry::Tile& tile : m_tiles)
        if (tile.tile.id == id)
            return tile.showsLabel && !tileSizeRect(tile, tileNameLines(tile).size()).isEmpty() ? tile.sizeText
                                                                                                : QString();
    return {};
}

void TreemapView::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath canvas;
    canvas.addRoundedRect(QRectF(0, 0, width(), height()), 10, 10);
    // Without the clip, tiles in the corners would paint over the canvas's rounder outline.
    painter->setClipPath(canvas);
    painter->fillPath(canvas, m_canvas);

    const QFont name = tileNameFont();
    const QFont size = tileSizeFont();
    const double nameLine = QFontMetricsF(name).height();
    for (const TreemapGeometry::Tile& tile : m_tiles) {
        if (tile.frame.width() <= 0 || tile.frame.height() <= 0)
            continue;
        QColor base = ChartPaint::tokenColor(tile.tile.item.color, m_dark);
        // Brightened before the faded copy is made, so both ends of the gradient change; a level
        // of 0.5 brightens by 0.035.
        if (const double level = m_fade.level(tile.tile.id); level > 0)
            base = ChartPaint::brighter(base, 0.07 * level);
        // Same colour at lower opacity, so what lies behind shows through towards the bottom
        // right.
        QColor faded = base;
        faded.setAlphaF(0.62f);
        QLinearGradient fill(tile.frame.topLeft(), tile.frame.bottomRight());
        fill.setColorAt(0, base);
        fill.setColorAt(1, faded);
        QPainterPath shape;
        shape.addRoundedRect(tile.frame, 5, 5);
        painter->fillPath(shape, fill);
        if (tile.tile.id == m_selectedId && !m_selectedId.isEmpty()) {
            QPainterPath inner;
            // A pen 2 wide is centred on its path: moving the path in by 1 puts the outline's
            // outer edge on the tile's frame, and the radius drops from 5 to 4 to follow the
            // corner.
            inner.addRoundedRect(tile.frame.adjusted(1, 1, -1, -1), 4, 4);
            painter->strokePath(inner, QPen(QColor::fromRgbF(1, 1, 1, 0.95f), 2));
        }
        if (!tile.showsLabel)
            continue;
        const QRectF text = tileLabelRect(tile);
        const QStringList lines = tileNameLines(tile);
        ChartPaint::shadowedLines(painter, QRectF(text.x(), text.y(), text.width(), nameLine * lines.size()), lines,
                                  name, 1.0, 0.3, Qt::AlignLeft);
        // Takes the count of lines just drawn, so the size moves up under a name of one line.
        ChartPaint::shadowedText(painter, tileSizeRect(tile, lines.size()), tile.sizeText, size, 0.85, 0.3,
                                 Qt::AlignLeft, 1);
    }
}

/*
 * Divides a rectangle or a full circle among items in proportion to their weights. Both layouts
 * first drop items without weight and sort the rest heaviest first, and their results keep that
 * order. The treemap scales weights to areas, gathers pieces into a row while the row's worst
 * aspect ratio does not rise, then places the row and goes on in the rectangle left over. The
 * sunburst hands out angles one after another.
 */
#include "diskmap/ChartLayouts.h"

#include <algorithm>
#include <limits>

namespace {

QList<TreemapItem> weighedInOrder(const QList<TreemapItem>& items)
{
    QList<TreemapItem> kept;
    for (const TreemapItem& item : items)
        if (item.weight > 0)
            kept.append(item);
    // Stable, so items of equal weight keep their incoming order and do not swap places between
    // layouts.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TreemapItem& a, const TreemapItem& b) { return a.weight > b.weight; });
    return kept;
}

struct Piece {
    TreemapItem item;
    double area = 0;
};

constexpr double kWorst = std::numeric_limits<double>::max();

// The row's worst aspect ratio if laid along a side of `length`.
double worst(const QList<Piece>& row, double length)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative lengths.
    if (row.isEmpty() || !(length > 0))
        return kWorst;
    double sum = 0;
    double largest = row.first().area;
    double smallest = row.first().area;
    for (const Piece& piece : row) {
        sum += piece.area;
        largest = std::max(largest, piece.area);
        smallest = std::min(smallest, piece.area);
    }
    if (!(sum > 0) || !(smallest > 0))
        return kWorst;
    const double l2 = length * length;
    // A piece of area a measures a * length / sum by sum / length. Its ratio is furthest from 1 at
    // the largest or smallest area, so checking those two covers the row.
    return std::max(l2 * largest / (sum * sum), (sum * sum) / (l2 * smallest));
}

// Places one row at the top (horizontal) or left of the free rectangle and
// shrinks it.
void flush(const QList<Piece>& row, bool horizontal, QRectF& free, QList<TreemapTile>& tiles)
{
    const double side = horizontal ? free.width() : free.height();
    if (!(side > 0))
        return;
    double sum = 0;
    for (const Piece& piece : row)
        sum += piece.area;
    // Thickness that makes the row's areas exactly fill the side: areas 6 and 6 along a side of 6
    // give 2, and two tiles of 3 by 2.
    const double thickness = sum / side;
    double offset = 0;
    for (const Piece& piece : row) {
        const double extent = piece.area / thickness;
        const QRectF rect = horizontal ? QRectF(free.x() + offset, free.y(), extent, thickness)
                                       : QRectF(free.x(), free.y() + offset, thickness, extent);
        tiles.append(TreemapTile{piece.item.id, piece.item, rect});
        offset += extent;
    }
    if (horizontal)
        free = QRectF(free.x(), free.y() + thickness, free.width(), std::max(0.0, free.height() - thickness));
    else
        free = QRectF(free.x() + thickness, free.y(), std::max(0.0, free.width() - thickness), free.height());
}

} // namespace

namespace TreemapLayout {

QList<TreemapTile> compute(const QList<TreemapItem>& items, const QRectF& rect)
{
    const QList<TreemapItem> ordered = weighedInOrder(items);
    if (ordered.isEmpty() || !(rect.width() > 0) || !(rect.height() > 0))
        return {};
    double total = 0;
    for (const TreemapItem& item : ordered)
        total += item.weight;
    // After scaling, the areas add up to the rectangle's. The total is above zero because only
    // positive weights were kept.
    const double scale = rect.width() * rect.height() / total;
    QList<Piece> pieces;
    pieces.reserve(ordered.size());
    for (const TreemapItem& item : ordered)
        pieces.append(Piece{item, item.weight * scale});

    QRectF free = rect;
    QList<Piece> row;
    QList<TreemapTile> tiles;
    qsizetype next = 0;
    while (next < pieces.size()) {
        const double w = free.width();
        const double h = free.height();
        // Rows run along the longer side; the orientation passed when placing a row must follow
        // the same choice.
        const double length = w >= h ? w : h;
        if (!(length > 0) || !(w > 0) || !(h > 0))
            break;
        QList<Piece> grown = row;
        grown.append(pieces[next]);
        // In 6 by 4 with areas 6, 6, 4, the second 6 improves the ratio from 6 to 1.5 and joins;
        // the 4 would make it 1.78, so the row is placed first. The piece is then tried again on
        // an empty row, which accepts it, so the loop advances.
        if (row.isEmpty() || worst(row, length) >= worst(grown, length)) {
            row = std::move(grown);
            ++next;
            continue;
        }
        flush(row, w >= h, free, tiles);
        row.clear();
    }
    if (!row.isEmpty())
        flush(row, free.height() <= free.width(), free, tiles);
    return tiles;
}

} // namespace TreemapLayout

namespace SunburstLayout {

QList<SunburstSector> compute(const QList<TreemapItem>& items)
{
    const QList<TreemapItem> ordered = weighedInOrder(items);
    double total = 0;
    for (const TreemapItem& item : ordered)
        total += item.weight;
    QList<SunburstSector> sectors;
    // Starts at the top, -90 degrees. Weights 3 and 1 give -90 to 180 and 180 to 270.
    double angle = -90;
    for (const TreemapItem& item : ordered) {
        const double end = angle + item.weight / total * 360.0;
        sectors.append(SunburstSector{item.id, item, angle, end});
        angle = end;
    }
    return sectors;
}

} // namespace SunburstLayout

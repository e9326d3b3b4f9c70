/*
 * Turns chart items into finished shapes and answers questions about them. The tile and ring
 * builders run the layouts over the items, then add insets, label switches and texts. The lists
 * they return are what hit testing, arrow-key movement and label fitting take back, so those
 * answers match the shapes drawn only while the caller passes the same list to each. Nothing is
 * kept between calls; the hovered id and the current item come in as arguments.
 */
#include "diskmap/ChartGeometry.h"

#include "design/formats/ByteFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QString tooltipOf(const TreemapItem& item)
{
    return item.name + QStringLiteral(" \u2014 ") + ByteFormat::string(item.weight);
}

// Sector angles stay in degrees throughout; they are converted by this factor only around the
// trigonometric calls.
constexpr double kRadiansPerDegree = 0.017453292519943295;

} // namespace

namespace TreemapGeometry {

QList<Tile> tiles(const QList<TreemapItem>& items, const QSizeF& size)
{
    QList<Tile> out;
    for (const TreemapTile& tile : TreemapLayout::compute(items, QRectF(QPointF(0, 0), size))) {
        Tile shape;
        shape.tile = tile;
        const QRectF& r = tile.rect;
        // A tile under 3 points wide or tall gets a frame of zero extent there instead of a
        // negative one. A tile of 80 by 40 gives a frame of 77 by 37.
        shape.frame = QRectF(r.x() + 1.5, r.y() + 1.5, std::max(0.0, r.width() - 3), std::max(0.0, r.height() - 3));
        shape.showsLabel = r.width() > 74 && r.height() > 34;
        shape.sizeText = ByteFormat::string(tile.item.weight);
        shape.tooltip = tooltipOf(tile.item);
        out.append(shape);
    }
    return out;
}

std::optional<QString> idAt(const QList<Tile>& tiles, const QPointF& point)
{
    // Tests the full rectangle, not the inset frame, so the canvas between two frames still hits a
    // tile. On a shared edge the earlier tile in the list wins.
    for (const Tile& tile : tiles)
        if (tile.tile.rect.contains(point))
            return tile.tile.id;
    return std::nullopt;
}

std::optional<QString> neighbour(const QList<Tile>& tiles, const QString& from, Step step)
{
    const auto at = std::find_if(tiles.begin(), tiles.end(), [&](const Tile& tile) { return tile.tile.id == from; });
    if (at == tiles.end())
        return std::nullopt;
    // Neighbours share an edge, up to the layout's rounding.
    constexpr double kSlack = 0.5;
    const QRectF here = at->tile.rect;
    const bool across = step == Step::left || step == Step::right;
    struct Candidate {
        QString id;
        bool beside = false;
        double gap = 0;    // from our edge to its near edge
        double offset = 0; // between the middles, across the way
        double distance = 0;
    };
    std::optional<Candidate> best;
    // Ranks two candidates: being beside the start tile beats any distance. Gaps within half a
    // point count as equal, so layout rounding can't outweigh the sideways offset.
    const auto better = [](const Candidate& a, const Candidate& b) {
        if (a.beside != b.beside)
            return a.beside;
        if (a.beside)
            return a.gap < b.gap - kSlack || (std::abs(a.gap - b.gap) <= kSlack && a.offset < b.offset);
        return a.distance < b.distance;
    };
    for (const Tile& tile : tiles) {
        if (tile.tile.id == from)
            continue;
        const QRectF there = tile.tile.rect;
        double gap = 0;
        switch (step) {
        case Step::left: gap = here.left() - there.right(); break;
        case Step::right: gap = there.left() - here.right(); break;
        case Step::up: gap = here.top() - there.bottom(); break;
        case Step::down: gap = there.top() - here.bottom(); break;
        }
        // A slightly negative gap is rounding between touching tiles: moving right from an edge at
        // 100, a tile starting at 99.7 passes and its gap is then raised to 0. One starting at 99
        // is not wholly past the edge and is dropped.
        if (gap < -kSlack)
            continue;
        // Shared length on the axis across the movement; negative when the spans are apart. It
        // must exceed the slack, so tiles meeting only at a corner are not beside each other.
        const double overlap = across ? std::min(here.bottom(), there.bottom()) - std::max(here.top(), there.top())
                                      : std::min(here.right(), there.right()) - std::max(here.left(), there.left());
        const QPointF apart = there.center() - here.center();
        Candidate candidate{tile.tile.id, overlap > kSlack, std::max(0.0, gap),
                            std::abs(across ? apart.y() : apart.x()), std::hypot(apart.x(), apart.y())};
        if (!best || better(candidate, *best))
            best = candidate;
    }
    if (!best)
        return std::nullopt;
    return best->id;
}

} // namespace TreemapGeometry

namespace SunburstGeometry {

Ring ring(const QList<TreemapItem>& items, const QSizeF& size)
{
    Ring ring;
    ring.centre = QPointF(size.width() / 2, size.height() / 2);
    ring.outer = std::max(0.0, 0.44 * std::min(size.width(), size.height()));
    ring.inner = 0.38 * ring.outer;
    // Labels sit midway through the ring's thickness. In a 300 by 200 view the outer radius is 88,
    // the inner 33.44 and this one 60.72.
    const double labelRadius = (ring.inner + ring.outer) / 2;
    for (const SunburstSector& sector : SunburstLayout::compute(items)) {
        Sector shape;
        shape.sector = sector;
        const double sweep = sector.endDeg - sector.startDeg;
        // At a sweep of 1.6 degrees or less these two ends meet or cross, so the drawn flag has to
        // be checked before they are used as an arc.
        shape.drawnStart = sector.startDeg + 0.8;
        shape.drawnEnd = sector.endDeg - 0.8;
        shape.drawn = sweep > 1.6;
        shape.showsLabel = sweep > 16;
        shape.showsSize = sweep > 28;
        const double middle = (sector.startDeg + sector.endDeg) / 2 * kRadiansPerDegree;
        shape.labelCentre = QPointF(ring.centre.x() + std::cos(middle) * labelRadius,
                                    ring.centre.y() + std::sin(middle) * labelRadius);
        shape.sizeText = ByteFormat::string(sector.item.weight);
        shape.tooltip = tooltipOf(sector.item);
        ring.sectors.append(shape);
    }
    return ring;
}

double labelWidth(const Ring& ring, const Sector& sector, double height)
{
    // Half the width allowed so far, starting from the thickness cap; each edge tested can only
    // lower it.
    double room = std::max(0.0, (ring.outer - ring.inner) * 1.4) / 2;
    const double half = height / 2;
    const double radius = (ring.inner + ring.outer) / 2;
    const double spread = (sector.drawnEnd - sector.drawnStart) / 2 * kRadiansPerDegree;
    if (!sector.drawn || half < 0)
        return 0;
    // A box's reach across a line through the centre at angle `a`, against
    // the distance `clear` from the box's centre to that line.
    const auto fit = [&](double a, double clear) {
        const double along = std::abs(std::sin(a));
        const double across = std::abs(std::cos(a));
        // What is left of the clearance once the box's half height is projected onto the edge's
        // normal; dividing by the sine turns it into half a width. A negative rest means the
        // height alone crosses the edge, and the -1 it sets survives later minimums and ends as 0.
        const double left = clear - half * across;
        if (left < 0)
            room = -1;
        else if (along > 1e-9)
            room = std::min(room, left / along);
    };
    // Example with radii 88 and 33.44, height 20, drawn from -20 to 20 degrees: the clearance is
    // 20.77, the height takes 9.40, and 11.37 / 0.342 gives 33.2, so the width is about 66.5,
    // below the cap of 76.4.
    if (spread < std::numbers::pi / 2) {
        // Within both edges: the box keeps to the inner side of each.
        const double clear = radius * std::sin(spread);
        fit(sector.drawnStart * kRadiansPerDegree, clear);
        fit(sector.drawnEnd * kRadiansPerDegree, clear);
    } else {
        // A sector of half the ring or more holds the half-plane in front of
        // the line across its middle.
        fit((sector.drawnStart + sector.drawnEnd) / 2 * kRadiansPerDegree + std::numbers::pi / 2, radius);
    }
    return std::max(0.0, room * 2);
}

std::optional<QString> idAt(const Ring& ring, const QPointF& point, const QString& hoveredId)
{
    const double dx = point.x() - ring.centre.x();
    const double dy = point.y() - ring.centre.y();
    const double distance = std::hypot(dx, dy);
    if (distance < ring.inner)
        return std::nullopt;
    // Angles of the ring run from -90 to 270 degrees.
    double angle = std::atan2(dy, dx) / kRadiansPerDegree;
    // atan2 answers from -180 to 180, while sectors start at -90. A point up and to the left at
    // -135 becomes 225 and so falls in the last quarter.
    if (angle < -90)
        angle += 360;
    for (const Sector& sector : ring.sectors) {
        const double reach = ring.outer + (sector.sector.id == hoveredId ? kHoverGrowth : 0);
        // Uses the sector's full span, so the gaps between drawn arcs still hit. The end is
        // exclusive, which gives a shared boundary to the later sector alone.
        if (distance <= reach && angle >= sector.sector.startDeg && angle < sector.sector.endDeg)
            return sector.sector.id;
    }
    return std::nullopt;
}

std::optional<QString> step(const Ring& ring, const QString& from, int by)
{
    QStringList drawn;
    for (const Sector& sector : ring.sectors)
        if (sector.drawn)
            drawn.append(sector.sector.id);
    if (drawn.isEmpty())
        return std::nullopt;
    // A sector too thin to be drawn is not in this list, so starting from one also leads to the
    // first drawn sector.
    const qsizetype at = drawn.indexOf(from);
    if (at < 0)
        return drawn.first();
    const qsizetype count = drawn.size();
    // The remainder of a negative number is negative in C++, hence the added count: with 5
    // sectors, one step back from index 0 gives -1, then 4.
    return drawn.at(((at + by) % count + count) % count);
}

Figure centreFigure(const QList<TreemapItem>& items, const QString& hoveredId)
{
    double amount = 0;
    QString name;
    bool hovered = false;
    if (!hoveredId.isEmpty()) {
        for (const TreemapItem& item : items) {
            if (item.id == hoveredId) {
                amount = item.weight;
                name = item.name;
                hovered = true;
                break;
            }
        }
    }
    // Also reached when the hovered id matches no item, as after the items changed. The name then
    // stays empty, and the sum covers even items the layout leaves out.
    if (!hovered) {
        for (const TreemapItem& item : items)
            amount += item.weight;
        amount = std::max(amount, 1.0);
    }
    const ByteFormat::Parts parts = ByteFormat::parts(amount);
    return Figure{parts.value, parts.unit, name};
}

} // namespace SunburstGeometry

#pragma once

#include "diskmap/ChartLayouts.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// What the Disk Map's charts draw, as pure geometry of their items and size,
// so the drawing and the pointer handlers share one answer.
namespace TreemapGeometry {

struct Tile {
    TreemapTile tile;
    QRectF frame;         // the tile less 1.5 points of canvas on every side
    bool showsLabel = false; // wider than 74 and taller than 34 points
    QString sizeText;
    QString tooltip;      // "<name> — <size>"
    bool operator==(const Tile&) const = default;
};

// Tiles inset from a view of `size`.
QList<Tile> tiles(const QList<TreemapItem>& items, const QSizeF& size);

// The item under a point of the view, by the tile's own rectangle.
std::optional<QString> idAt(const QList<Tile>& tiles, const QPointF& point);

enum class Step { left, right, up, down };

// Where an arrow key moves from the tile `from`: among the tiles wholly past
// its edge that way, the nearest of those beside it (sharing part of its
// span across the way), ties going to the one whose middle is nearest
// across the way; when none is beside it, the one whose middle is nearest.
// Nothing when no tile lies that way or `from` is no tile.
std::optional<QString> neighbour(const QList<Tile>& tiles, const QString& from, Step step);

} // namespace TreemapGeometry

namespace SunburstGeometry {

struct Sector {
    SunburstSector sector;
    double drawnStart = 0; // 0.8 degrees in from each end
    double drawnEnd = 0;
    bool drawn = false;     // more than the two gaps (1.6 degrees)
    bool showsLabel = false; // a sweep of more than 16 degrees
    bool showsSize = false;  // and of more than 28 for the size under the name
    QPointF labelCentre;
    QString sizeText;
    QString tooltip;
    bool operator==(const Sector&) const = default;
};

struct Ring {
    QPointF centre;
    double outer = 0; // 0.44 of the smaller side
    double inner = 0; // 0.38 of the outer radius
    QList<Sector> sectors;
    bool operator==(const Ring&) const = default;
};

// The hover enlargement of a sector's outer radius.
inline constexpr double kHoverGrowth = 10;

Ring ring(const QList<TreemapItem>& items, const QSizeF& size);

// The width of a label box `height` tall centred on the sector's label
// centre: at most 1.4 times the ring's thickness, and no wider than keeps the
// box between the two edges of the sector as drawn (inside its gaps), so
// that it reaches neither a neighbour nor its label. 0 when no box of that
// height fits.
double labelWidth(const Ring& ring, const Sector& sector, double height);

// The item under a point: inside the ring (the hovered sector reaching its
// enlarged radius) and within a sector's span.
std::optional<QString> idAt(const Ring& ring, const QPointF& point, const QString& hoveredId = {});

// The drawn sector `by` places round the ring from `from` (clockwise for a
// positive step), going on past the last to the first; the first drawn
// sector when `from` is none; nothing when none is drawn.
std::optional<QString> step(const Ring& ring, const QString& from, int by);

// The figure in the centre: the hovered item's size and name, else the
// total of every item (at least 1 byte).
struct Figure {
    QString number;
    QString unit;
    QString name;
    bool operator==(const Figure&) const = default;
};
Figure centreFigure(const QList<TreemapItem>& items, const QString& hoveredId);

} // namespace SunburstGeometry

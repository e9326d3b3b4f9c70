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

// The item under a point: inside the ring (the hovered sector reaching its
// enlarged radius) and within a sector's span.
std::optional<QString> idAt(const Ring& ring, const QPointF& point, const QString& hoveredId = {});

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

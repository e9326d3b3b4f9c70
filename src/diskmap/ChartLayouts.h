#pragma once

#include "diskmap/TreemapItem.h"

#include <QList>
#include <QRectF>
#include <QString>

// One tile of a treemap, in the coordinates of the rectangle laid out.
struct TreemapTile {
    QString id;
    TreemapItem item;
    QRectF rect;

    bool operator==(const TreemapTile&) const = default;
};

// One sector of a sunburst ring. Degrees from the positive x axis towards
// the positive y axis: with y pointing down, -90 is straight up and angles
// grow clockwise.
struct SunburstSector {
    QString id;
    TreemapItem item;
    double startDeg = 0;
    double endDeg = 0;

    bool operator==(const SunburstSector&) const = default;
};

// Only items weighing more than 0 are laid out, heaviest first; equal
// weights keep the caller's order. Pure and deterministic.
namespace TreemapLayout {

// A squarified treemap: rows run along the longer side of the free space,
// each row kept while adding the next item does not worsen its worst aspect
// ratio. The tiles' areas are proportional to the weights and cover the
// rectangle.
QList<TreemapTile> compute(const QList<TreemapItem>& items, const QRectF& rect);

} // namespace TreemapLayout

namespace SunburstLayout {

// One ring from -90 degrees round to 270, each item's sweep proportional to
// its weight.
QList<SunburstSector> compute(const QList<TreemapItem>& items);

} // namespace SunburstLayout

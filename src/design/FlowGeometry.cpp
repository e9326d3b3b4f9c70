/*
 * Flows boxes from left to right and wraps them: `sizeThatFits` measures the result and `place`
 * gives the corners. Both repeat the same walk over x, y and row height, so a change to the
 * wrapping rule must be made in both.
 */
#include "design/FlowGeometry.h"

#include <algorithm>
#include <limits>

namespace FlowGeometry {

QSizeF sizeThatFits(std::optional<double> proposedWidth, const QList<QSizeF>& children, double spacing,
                    double lineSpacing)
{
    const double maxWidth = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& child : children) {
        // The first child of a line does not wrap, so one that is too wide leaves no empty line
        // above it. With width 100 and spacing 8, widths 60, 30 and 20 break before the third: 106
        // + 20 exceeds 100.
        if (x > 0 && x + child.width() > maxWidth) {
            widest = std::max(widest, x - spacing);
            y += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    // `x` includes the spacing after the last child, which is taken off; without children the
    // maximum with 0 keeps the width from going negative.
    return {std::min(maxWidth, std::max(widest, x - spacing)), y + rowHeight};
}

QList<QPointF> place(const QRectF& bounds, const QList<QSizeF>& children, double spacing, double lineSpacing)
{
    QList<QPointF> origins;
    origins.reserve(children.size());
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& child : children) {
        if (x > bounds.left() && x + child.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + lineSpacing;
            rowHeight = 0;
        }
        origins.append({x, y});
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return origins;
}

} // namespace FlowGeometry

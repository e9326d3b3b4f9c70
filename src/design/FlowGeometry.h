#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Left-to-right placement that wraps onto further lines. Children are
// measured at their ideal size; one wider than the line sits alone on its
// line and overflows rather than shrinking.
namespace FlowGeometry {

// The size the children need when offered `proposedWidth` (none: unlimited,
// so every child goes on one line).
QSizeF sizeThatFits(std::optional<double> proposedWidth, const QList<QSizeF>& children, double spacing,
                    double lineSpacing);

// The top-leading corner of each child inside `bounds`.
QList<QPointF> place(const QRectF& bounds, const QList<QSizeF>& children, double spacing, double lineSpacing);

} // namespace FlowGeometry

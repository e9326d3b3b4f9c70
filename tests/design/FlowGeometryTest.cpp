#include "design/FlowGeometry.h"

#include <gtest/gtest.h>

namespace {

using Sizes = QList<QSizeF>;

TEST(FlowGeometryTest, SizeThatFits)
{
    struct Case {
        std::optional<double> proposal;
        Sizes children;
        QSizeF expected;
    };
    const Case cases[] = {
        // Nothing to place needs nothing.
        {300, {}, {0, 0}},
        {std::nullopt, {}, {0, 0}},
        // Unlimited width: one line.
        {std::nullopt, {{50, 10}, {60, 12}, {70, 8}}, {50 + 16 + 60 + 16 + 70, 12}},
        // Wraps: 50+16+60 = 126 fits in 130, the third goes below (8 apart).
        {130, {{50, 10}, {60, 12}, {70, 8}}, {126, 12 + 8 + 8}},
        // A child wider than the proposal overflows; the width stays the proposal.
        {100, {{250, 14}}, {100, 14}},
        // Each of three wide children on its own line.
        {100, {{90, 10}, {90, 10}, {90, 10}}, {90, 10 + 8 + 10 + 8 + 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowGeometry::sizeThatFits(c.proposal, c.children, 16, 8), c.expected)
            << c.proposal.value_or(-1) << " " << c.children.size();
}

TEST(FlowGeometryTest, PlaceWrapsWithinTheBounds)
{
    const Sizes children{{50, 10}, {60, 12}, {70, 8}, {20, 5}};
    const QList<QPointF> origins = FlowGeometry::place(QRectF(10, 20, 130, 100), children, 16, 8);
    EXPECT_EQ(origins, (QList<QPointF>{{10, 20}, {76, 20}, {10, 40}, {96, 40}}));

    // The first child of a line never wraps, however wide.
    EXPECT_EQ(FlowGeometry::place(QRectF(0, 0, 40, 100), {{90, 10}, {90, 10}}, 16, 8),
              (QList<QPointF>{{0, 0}, {0, 18}}));
}

} // namespace

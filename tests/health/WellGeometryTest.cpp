#include "health/WellGeometry.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using WellGeometry::ArcSpan;

TEST(WellGeometry, GaugeFractionStaysInsideTheHalfCircle)
{
    const struct {
        qint64 free;
        qint64 capacity;
        double fraction;
    } cases[] = {
        {250 * GB, 500 * GB, 0.5},
        {5, 0, 1},                 // a capacity of 0 divides by 1
        {5, 1, 1},                 // and so does 1 byte
        {1, 2, 0.5},               // 2 bytes is a real capacity
        {600 * GB, 500 * GB, 1},   // more free than capacity fills the arc
        {-3 * GB, 500 * GB, 0},    // negative free space draws nothing
        {0, 500 * GB, 0},
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 1},
        {std::numeric_limits<qint64>::min(), 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WellGeometry::fraction(c.free, c.capacity), c.fraction) << c.free << " of " << c.capacity;
}

TEST(WellGeometry, TicksAreThreeHundredthsLongAndKeptInside)
{
    const struct {
        double x;
        ArcSpan span;
    } cases[] = {
        {0.5, {0.485, 0.515}},
        {0.01, {0, 0.025}},
        {0.995, {0.98, 1}},
        {1, {0.985, 1}},
        {7, {0.985, 1}},
        {0, {0, 0.015}},
        {-0.2, {0, 0.015}},
        {std::nan(""), {0, 0.015}},
        {std::numeric_limits<double>::infinity(), {0.985, 1}},
    };
    for (const auto& c : cases) {
        const ArcSpan tick = WellGeometry::tick(c.x);
        EXPECT_NEAR(tick.start, c.span.start, 1e-12) << c.x;
        EXPECT_NEAR(tick.end, c.span.end, 1e-12) << c.x;
    }
}

TEST(WellGeometry, LowZoneAndLinesBeyondTheCapacity)
{
    // A line at or beyond the capacity: the zone covers the whole half
    // circle and the tick sits at the right end.
    EXPECT_EQ(WellGeometry::lowZone(500 * GB, 500 * GB), (ArcSpan{0, 1}));
    EXPECT_EQ(WellGeometry::lowZone(900 * GB, 500 * GB), (ArcSpan{0, 1}));
    EXPECT_EQ(WellGeometry::tick(WellGeometry::lineFraction(900 * GB, 500 * GB)), (ArcSpan{0.985, 1}));
    // A line of 0 bytes: its tick at the left end, no zone.
    EXPECT_EQ(WellGeometry::lowZone(0, 500 * GB), (ArcSpan{0, 0}));
    EXPECT_EQ(WellGeometry::tick(WellGeometry::lineFraction(0, 500 * GB)), (ArcSpan{0, 0.015}));
    EXPECT_DOUBLE_EQ(WellGeometry::lowZone(50 * GB, 500 * GB).end, 0.1);
    // Capacity 0 divides by 1: any line fills the zone.
    EXPECT_EQ(WellGeometry::lowZone(15 * GB, 0), (ArcSpan{0, 1}));
}

TEST(WellGeometry, CircleOfTheGaugeFrame)
{
    const struct {
        QSizeF box;
        QPointF centre;
        double radius;
    } cases[] = {
        {{148, 86}, {74, 80}, 66},  // the gauge's frame
        {{300, 86}, {150, 80}, 78}, // the height decides
        {{10, 4}, {5, -2}, 1},      // never below 1
        {{0, 0}, {0, -6}, 1},
    };
    for (const auto& c : cases) {
        const WellGeometry::Circle circle = WellGeometry::halfCircle(c.box);
        EXPECT_EQ(circle.centre, c.centre) << c.box.width() << "x" << c.box.height();
        EXPECT_DOUBLE_EQ(circle.radius, c.radius);
    }
}

TEST(WellGeometry, ArcsRunOverTheTopFromLeftToRight)
{
    const WellGeometry::Circle circle = WellGeometry::halfCircle({148, 86});
    const auto near = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; };
    EXPECT_TRUE(near(WellGeometry::pointAt(circle, 0), {8, 80}));
    EXPECT_TRUE(near(WellGeometry::pointAt(circle, 0.5), {74, 14}));
    EXPECT_TRUE(near(WellGeometry::pointAt(circle, 1), {140, 80}));
    // The painter's angles: start at the left (180°), sweep clockwise on screen.
    EXPECT_EQ(WellGeometry::arcAngles({0, 1}), (WellGeometry::Angles{180, -180}));
    EXPECT_EQ(WellGeometry::arcAngles({0.5, 0.75}), (WellGeometry::Angles{90, -45}));
    EXPECT_EQ(WellGeometry::arcAngles({0, 0}), (WellGeometry::Angles{180, 0}));
}

TEST(WellGeometry, SparklinePoints)
{
    const QSizeF box(200, 36);
    EXPECT_TRUE(WellGeometry::sparklinePoints({}, box).isEmpty());
    EXPECT_TRUE(WellGeometry::sparklinePoints({42}, box).isEmpty()); // one point draws nothing

    // Two points: one segment from the left edge to the right edge.
    EXPECT_EQ(WellGeometry::sparklinePoints({10, 20}, box), (QList<QPointF>{{0, 36}, {200, 0}}));
    // All equal: span 0.1, flat along the bottom edge.
    EXPECT_EQ(WellGeometry::sparklinePoints({7, 7, 7}, box), (QList<QPointF>{{0, 36}, {100, 36}, {200, 36}}));
    // Values 0.05 apart still use the span 0.1: the second halfway up.
    const QList<QPointF> close = WellGeometry::sparklinePoints({10.0, 10.05}, box);
    ASSERT_EQ(close.size(), 2);
    EXPECT_NEAR(close[1].y(), 18, 1e-9);
    // Lowest on the bottom edge, highest on the top, order kept.
    const QList<QPointF> points = WellGeometry::sparklinePoints({30, 10, 20, 40}, {300, 36});
    EXPECT_EQ(points, (QList<QPointF>{{0, 12}, {100, 36}, {200, 24}, {300, 0}}));
}

} // namespace

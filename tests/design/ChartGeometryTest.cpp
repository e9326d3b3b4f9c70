/*
 * Pins the numbers behind the drawn charts: arc angles and paths, health tints and text sizes,
 * gauge text, sparkline points and column rectangles, then two choices made by DirectionB. The
 * functions are called directly with small boxes and values, so each expectation can be worked out
 * by hand and no window is needed. Out-of-range input is tested beside ordinary input, since
 * clamping is part of what callers get.
 */
#include "design/ChartGeometry.h"
#include "design/DirectionB.h"

#include <gtest/gtest.h>

namespace {

using namespace ChartGeometry;

// Path points come from curve arithmetic, so they are compared within 1e-6 and not exactly. Both
// checks are EXPECT, so a miss in x still reports y.
void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

TEST(ChartGeometryTest, ArcsGrowClockwiseFromTheTop)
{
    EXPECT_EQ(arcSpan(0), (ArcSpan{-90, -90}));
    EXPECT_EQ(arcSpan(-0.5), (ArcSpan{-90, -90}));
    EXPECT_EQ(arcSpan(0.25), (ArcSpan{-90, 0}));
    EXPECT_EQ(arcSpan(1), (ArcSpan{-90, 270}));
    EXPECT_EQ(arcSpan(1.5), (ArcSpan{-90, 270}));

    const QRectF box(0, 0, 100, 80);
    // The shorter side less the line width, halved: (80 - 10) / 2 = 35. Around the centre (50, 40)
    // the arc therefore starts at (50, 5).
    EXPECT_DOUBLE_EQ(arcRadius(box, 10), 35);
    const QPainterPath empty = arcPath(box, 0, 10);
    expectNear(empty.pointAtPercent(0), {50, 5});
    expectNear(empty.currentPosition(), {50, 5});
    // A quarter ends at three o'clock, through the upper right.
    const QPainterPath quarter = arcPath(box, 0.25, 10);
    expectNear(quarter.pointAtPercent(0), {50, 5});
    expectNear(quarter.currentPosition(), {85, 40});
    EXPECT_GT(quarter.pointAtPercent(0.5).x(), 50);
    EXPECT_LT(quarter.pointAtPercent(0.5).y(), 40);
    const QPainterPath full = arcPath(box, 1.5, 10);
    expectNear(full.currentPosition(), {50, 5});
    // A full circle ends where the empty arc does, so only the length tells them apart. The
    // tolerance of 0.5 leaves room for curves that approximate a circle.
    EXPECT_NEAR(full.length(), 2 * M_PI * 35, 0.5);
}

TEST(ChartGeometryTest, HealthColoursAndRingTextSizes)
{
    EXPECT_EQ(healthTint(100), "green");
    EXPECT_EQ(healthTint(80), "green");
    EXPECT_EQ(healthTint(79), "orange");
    EXPECT_EQ(healthTint(55), "orange");
    EXPECT_EQ(healthTint(54), "red");
    EXPECT_EQ(healthTint(0), "red");
    EXPECT_DOUBLE_EQ(healthNumberSize(100), 28);
    EXPECT_DOUBLE_EQ(healthCaptionSize(100), 9);
    // The caption does not simply scale with the ring: doubling 9 would give 18, not 13.4.
    EXPECT_DOUBLE_EQ(healthCaptionSize(200), 13.4);
}

TEST(ChartGeometryTest, GaugeTextRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(gaugeText(0.426, {}), "43%");
    // 0.005 is half a percent; rounding halves to even would show 0% here.
    EXPECT_EQ(gaugeText(0.005, {}), "1%");
    EXPECT_EQ(gaugeText(0.0, {}), "0%");
    EXPECT_EQ(gaugeText(1.0, {}), "100%");
    EXPECT_EQ(gaugeText(0.426, "Swap"), "Swap");
}

TEST(ChartGeometryTest, SparklinePointsHoldTheTopButNotTheBottom)
{
    const QSizeF box(100, 40);
    EXPECT_TRUE(sparklinePoints({}, std::nullopt, box).isEmpty());
    const auto one = sparklinePoints({5}, std::nullopt, box);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one[0].x(), 0);

    const auto zeros = sparklinePoints({0, 0, 0}, std::nullopt, box);
    ASSERT_EQ(zeros.size(), 3);
    // Zero sits at 40 - 0 * 37 - 1.5 = 38.5. An all-zero series must not divide by its own largest
    // value.
    for (const QPointF& p : zeros)
        EXPECT_DOUBLE_EQ(p.y(), 38.5);
    EXPECT_DOUBLE_EQ(zeros[1].x(), 50);
    EXPECT_DOUBLE_EQ(zeros[2].x(), 100);

    const auto ceiling = sparklinePoints({150, 50, -50}, 100.0, box);
    // 150 is held at the ceiling of 100, giving 40 - 37 - 1.5 = 1.5.
    EXPECT_DOUBLE_EQ(ceiling[0].y(), 1.5);
    EXPECT_DOUBLE_EQ(ceiling[1].y(), 40 - 0.5 * 37 - 1.5);
    EXPECT_GT(ceiling[2].y(), 40); // negative values fall below

    // Without a ceiling the largest value sits below the top (× 1.15).
    const auto own = sparklinePoints({10, 20}, std::nullopt, box);
    EXPECT_NEAR(own[1].y(), 40 - (20 / 23.0) * 37 - 1.5, 1e-9);
}

TEST(ChartGeometryTest, ColumnsStandInCentredSlots)
{
    const QSizeF box(300, 53);
    const auto cols = columns({0, 5, 10}, box);
    ASSERT_EQ(cols.size(), 3);
    EXPECT_TRUE(cols[0].stub);
    EXPECT_DOUBLE_EQ(cols[0].rect.height(), 2);
    EXPECT_DOUBLE_EQ(cols[0].rect.bottom(), 53);
    EXPECT_FALSE(cols[1].stub);
    EXPECT_DOUBLE_EQ(cols[1].rect.height(), 25);
    EXPECT_DOUBLE_EQ(cols[1].opacity, 0.75);
    EXPECT_DOUBLE_EQ(cols[2].rect.height(), 50);
    EXPECT_DOUBLE_EQ(cols[2].opacity, 1);
    EXPECT_DOUBLE_EQ(cols[2].rect.bottom(), 53);
    // Three slots of 100 each; a column 62 wide leaves 38, so 19 on either side.
    EXPECT_DOUBLE_EQ(cols[1].rect.left(), 100 + 19);
    EXPECT_DOUBLE_EQ(cols[1].rect.width(), 62);
    // A tiny value keeps a visible column of at least 3 points.
    EXPECT_DOUBLE_EQ(columns({0.001, 1000}, box)[0].rect.height(), 3);
    EXPECT_TRUE(columns({}, box).isEmpty());
    EXPECT_TRUE(columns({-4}, box)[0].stub);
}

TEST(DirectionBTest, HotItemsPutLeftoversFirstAndOneDriveEntry)
{
    using DirectionB::Arc;
    using DirectionB::Row;
    EXPECT_TRUE(DirectionB::hotItems(0, {}).isEmpty());
    EXPECT_TRUE(DirectionB::hotItems(-3, {}).isEmpty());
    // Two low drives and a critical one still give a single entry, and the worst state wins
    // whatever its position.
    EXPECT_EQ(DirectionB::hotItems(0, {Arc::low, Arc::critical, Arc::low}), QList<Row>{Row::driveHealthCritical});
    EXPECT_TRUE(DirectionB::hotItems(0, {Arc::ok, Arc::ok}).isEmpty());
    EXPECT_EQ(DirectionB::hotItems(2, {Arc::ok, Arc::low}),
              (QList<Row>{Row::uninstallLeftovers, Row::driveHealthLow}));
    EXPECT_EQ(DirectionB::hotItems(1, {}), QList<Row>{Row::uninstallLeftovers});
}

TEST(DirectionBTest, HeroStopsByContrastThenAppearance)
{
    using Stops = QList<std::uint32_t>;
    // With the second flag set, the first makes no difference; it only chooses between three stops
    // and one when the second is off.
    EXPECT_EQ(DirectionB::heroStops(false, true), Stops{0xFF7AA8});
    EXPECT_EQ(DirectionB::heroStops(true, true), Stops{0xFF7AA8});
    EXPECT_EQ(DirectionB::heroStops(true, false), (Stops{0xFF7A4D, 0xFF3D81, 0xFF7AA8}));
    EXPECT_EQ(DirectionB::heroStops(false, false), Stops{0xC2185B});
}

} // namespace

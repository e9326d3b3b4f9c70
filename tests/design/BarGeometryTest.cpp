#include "design/BarGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BarGeometryTest, FilledFractionIsClamped)
{
    const std::pair<double, double> cases[] = {
        {-0.5, 0}, {0, 0}, {0.25, 0.25}, {1, 1}, {1.7, 1}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(BarGeometry::filledFraction(value), expected) << value;
}

TEST(BarGeometryTest, SegmentWidthsShareTheWidth)
{
    EXPECT_EQ(BarGeometry::segmentWidths({1, 3}, 200), (QList<double>{50, 150}));
    EXPECT_EQ(BarGeometry::segmentWidths({0, 0, 0}, 200), (QList<double>{0, 0, 0}));
    EXPECT_TRUE(BarGeometry::segmentWidths({}, 200).isEmpty());
    // Widths add up to the whole bar whatever the magnitudes.
    const QList<double> widths = BarGeometry::segmentWidths({4.2e12, 1.1e12, 3.3e9, 0}, 317);
    double sum = 0;
    for (double w : widths)
        sum += w;
    EXPECT_NEAR(sum, 317, 1e-9);
    EXPECT_EQ(widths.last(), 0);
}

QList<AvailableSpace::Segment> shares(quint64 capacity, quint64 free, quint64 purgeable,
                                      std::optional<quint64> attributed = std::nullopt)
{
    return BarGeometry::capacitySegments(capacity, free, purgeable, attributed);
}

TEST(BarGeometryTest, CapacitySharesStayWithinTheCapacity)
{
    using L = QList<AvailableSpace::Segment>;
    // The ordinary case.
    EXPECT_EQ(shares(1000, 300, 100), (L{{"Used", 600}, {"Purgeable", 100}, {"Free", 300}}));
    // Purgeable at or above the capacity leaves no used and no free space.
    EXPECT_EQ(shares(1000, 300, 1000), (L{{"Used", 0}, {"Purgeable", 1000}, {"Free", 0}}));
    EXPECT_EQ(shares(1000, 300, 5000), (L{{"Used", 0}, {"Purgeable", 1000}, {"Free", 0}}));
    // More free space reported than there is room for.
    EXPECT_EQ(shares(1000, 950, 100), (L{{"Used", 0}, {"Purgeable", 100}, {"Free", 900}}));
    // Attributed at or above the used space: no other share.
    EXPECT_EQ(shares(1000, 300, 100, 600), (L{{"Used", 600}, {"Purgeable", 100}, {"Free", 300}}));
    EXPECT_EQ(shares(1000, 300, 100, 9999), (L{{"Used", 600}, {"Purgeable", 100}, {"Free", 300}}));
    // Attributed below it: the rest is "Other/System", second.
    EXPECT_EQ(shares(1000, 300, 100, 250),
              (L{{"Used", 250}, {"Other/System", 350}, {"Purgeable", 100}, {"Free", 300}}));
    // An empty volume and the largest counts do not wrap around.
    EXPECT_EQ(shares(0, 0, 0), (L{{"Used", 0}, {"Purgeable", 0}, {"Free", 0}}));
    const quint64 max = std::numeric_limits<quint64>::max();
    EXPECT_EQ(shares(max, max, 0), (L{{"Used", 0}, {"Purgeable", 0}, {"Free", max}}));
}

TEST(BarGeometryTest, CapacityColoursByLabel)
{
    EXPECT_EQ(BarGeometry::capacityColor(QStringLiteral("Used")), ColorToken::teal);
    EXPECT_EQ(BarGeometry::capacityColor(QStringLiteral("Other/System")), ColorToken::indigo);
    EXPECT_EQ(BarGeometry::capacityColor(QStringLiteral("Purgeable")), ColorToken::yellow);
    EXPECT_EQ(BarGeometry::capacityColor(QStringLiteral("Free")), ColorToken::green);
    EXPECT_EQ(BarGeometry::capacityColor(QStringLiteral("free")), ColorToken::track);
}

} // namespace

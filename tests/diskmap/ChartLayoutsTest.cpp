#include "diskmap/ChartGeometry.h"
#include "diskmap/ChartLayouts.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <optional>

namespace {

TreemapItem item(const QString& id, double weight)
{
    return TreemapItem{id, id, weight, QStringLiteral("blue"), false};
}

QStringList ids(const QList<TreemapTile>& tiles)
{
    QStringList out;
    for (const TreemapTile& tile : tiles)
        out << tile.id;
    return out;
}

TEST(TreemapLayout, PartCases)
{
    const QRectF rect(0, 0, 200, 100);
    // Weights 0 and -5 are left out; only such items give nothing.
    EXPECT_TRUE(TreemapLayout::compute({item("zero", 0), item("negative", -5)}, rect).isEmpty());
    EXPECT_TRUE(SunburstLayout::compute({item("zero", 0), item("negative", -5)}).isEmpty());
    EXPECT_EQ(ids(TreemapLayout::compute({item("zero", 0), item("a", 3)}, rect)), QStringList{"a"});

    // One item covers the rectangle; its sector is the whole ring from straight up.
    const QList<TreemapTile> one = TreemapLayout::compute({item("a", 42)}, rect);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].rect, rect);
    const QList<SunburstSector> ring = SunburstLayout::compute({item("a", 42)});
    ASSERT_EQ(ring.size(), 1);
    EXPECT_DOUBLE_EQ(ring[0].startDeg, -90);
    EXPECT_DOUBLE_EQ(ring[0].endDeg, 270);

    // Two equal items in 200 × 100: two squares, in the caller's order.
    const QList<TreemapTile> two = TreemapLayout::compute({item("first", 1), item("second", 1)}, rect);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].id, "first");
    EXPECT_EQ(two[0].rect, QRectF(0, 0, 100, 100));
    EXPECT_EQ(two[1].rect, QRectF(100, 0, 100, 100));
    const QList<SunburstSector> halves = SunburstLayout::compute({item("first", 1), item("second", 1)});
    EXPECT_EQ(halves[0].id, "first");
    EXPECT_DOUBLE_EQ(halves[0].endDeg, 90);

    // An empty rectangle gives no tiles.
    EXPECT_TRUE(TreemapLayout::compute({item("a", 1)}, QRectF(0, 0, 0, 100)).isEmpty());
    EXPECT_TRUE(TreemapLayout::compute({item("a", 1)}, QRectF(0, 0, 100, 0)).isEmpty());
    EXPECT_TRUE(TreemapLayout::compute({}, rect).isEmpty());
}

TEST(TreemapLayout, AreasAreProportionalAndCoverTheRectangle)
{
    const QRectF rect(10, 20, 640, 322);
    QList<TreemapItem> items;
    double total = 0;
    for (int i = 0; i < 24; ++i) {
        const double weight = (i % 5 + 1) * std::pow(1.7, 24 - i);
        items << item(QString::number(i), weight);
        total += weight;
    }
    items << item("huge", 9.2e18) << item("tie-a", 1000) << item("tie-b", 1000);
    total += 9.2e18 + 2000;
    const QList<TreemapTile> tiles = TreemapLayout::compute(items, rect);
    EXPECT_EQ(tiles.size(), items.size());
    double area = 0;
    for (const TreemapTile& tile : tiles) {
        const double expected = tile.item.weight / total * rect.width() * rect.height();
        EXPECT_NEAR(tile.rect.width() * tile.rect.height(), expected, 1e-6 * rect.width() * rect.height()) << qPrintable(tile.id);
        EXPECT_TRUE(rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(tile.rect)) << qPrintable(tile.id);
        area += tile.rect.width() * tile.rect.height();
    }
    EXPECT_NEAR(area, rect.width() * rect.height(), 1e-6 * rect.width() * rect.height());
    EXPECT_EQ(tiles.first().id, "huge");
    // Ties keep their order.
    EXPECT_LT(ids(tiles).indexOf("tie-a"), ids(tiles).indexOf("tie-b"));

    const QList<SunburstSector> sectors = SunburstLayout::compute(items);
    EXPECT_DOUBLE_EQ(sectors.first().startDeg, -90);
    EXPECT_NEAR(sectors.last().endDeg, 270, 1e-9);
    for (qsizetype i = 1; i < sectors.size(); ++i)
        EXPECT_DOUBLE_EQ(sectors[i].startDeg, sectors[i - 1].endDeg);
}

TEST(TreemapGeometry, LabelsAndInsetsFollowTheTileSize)
{
    // One tile fills the view: its own size decides the label.
    const struct {
        double width;
        double height;
        bool label;
    } cases[] = {{75, 35, true}, {74, 35, false}, {75, 34, false}, {300, 200, true}};
    for (const auto& c : cases) {
        const QList<TreemapGeometry::Tile> tiles = TreemapGeometry::tiles({item("a", 5)}, QSizeF(c.width, c.height));
        ASSERT_EQ(tiles.size(), 1);
        EXPECT_EQ(tiles[0].showsLabel, c.label) << c.width << "x" << c.height;
        EXPECT_EQ(tiles[0].frame, QRectF(1.5, 1.5, c.width - 3, c.height - 3));
    }
    // A tile narrower than 3 points has no width left to draw.
    const QList<TreemapGeometry::Tile> thin = TreemapGeometry::tiles({item("a", 1)}, QSizeF(2, 50));
    ASSERT_EQ(thin.size(), 1);
    EXPECT_EQ(thin[0].frame.width(), 0);
    EXPECT_EQ(thin[0].tooltip, QStringLiteral("a \u2014 1\u00a0B"));

    const QList<TreemapGeometry::Tile> two = TreemapGeometry::tiles({item("left", 1), item("right", 1)}, QSizeF(200, 100));
    EXPECT_EQ(TreemapGeometry::idAt(two, QPointF(50, 50)), QStringLiteral("left"));
    EXPECT_EQ(TreemapGeometry::idAt(two, QPointF(150, 50)), QStringLiteral("right"));
    EXPECT_EQ(TreemapGeometry::idAt(two, QPointF(250, 50)), std::nullopt);
}

TEST(SunburstGeometry, LabelsGapsHitsAndTheCentreFigure)
{
    // Sweeps of 16, 20 and 30 degrees, and the rest of the ring.
    const QList<TreemapItem> items{item("rest", 294), item("thirty", 30), item("twenty", 20), item("sixteen", 16)};
    const SunburstGeometry::Ring ring = SunburstGeometry::ring(items, QSizeF(400, 300));
    EXPECT_EQ(ring.centre, QPointF(200, 150));
    EXPECT_DOUBLE_EQ(ring.outer, 132);
    EXPECT_DOUBLE_EQ(ring.inner, 0.38 * 132);
    ASSERT_EQ(ring.sectors.size(), 4);
    const auto sector = [&](const char* id) {
        for (const SunburstGeometry::Sector& s : ring.sectors)
            if (s.sector.id == QLatin1String(id))
                return s;
        return SunburstGeometry::Sector{};
    };
    EXPECT_FALSE(sector("sixteen").showsLabel);
    EXPECT_TRUE(sector("twenty").showsLabel);
    EXPECT_FALSE(sector("twenty").showsSize);
    EXPECT_TRUE(sector("thirty").showsSize);
    EXPECT_DOUBLE_EQ(sector("thirty").drawnStart, sector("thirty").sector.startDeg + 0.8);
    EXPECT_DOUBLE_EQ(sector("thirty").drawnEnd, sector("thirty").sector.endDeg - 0.8);

    // 1.6 degrees or less is not drawn.
    const SunburstGeometry::Ring slivers = SunburstGeometry::ring({item("big", 358.5), item("sliver", 1.5)}, QSizeF(100, 100));
    EXPECT_FALSE(slivers.sectors[1].drawn);
    EXPECT_TRUE(slivers.sectors[0].drawn);

    // Straight up is the first sector; the hole and outside hit nothing; a
    // hovered sector reaches 10 points further.
    EXPECT_EQ(SunburstGeometry::idAt(ring, QPointF(200 + 2, 150 - 100)), QStringLiteral("rest"));
    EXPECT_EQ(SunburstGeometry::idAt(ring, QPointF(200, 150)), std::nullopt);
    EXPECT_EQ(SunburstGeometry::idAt(ring, QPointF(200 + 2, 150 - 137)), std::nullopt);
    EXPECT_EQ(SunburstGeometry::idAt(ring, QPointF(200 + 2, 150 - 137), QStringLiteral("rest")), QStringLiteral("rest"));

    EXPECT_EQ(SunburstGeometry::centreFigure({}, {}), (SunburstGeometry::Figure{"1", "B", ""}));
    EXPECT_EQ(SunburstGeometry::centreFigure(items, {}), (SunburstGeometry::Figure{"360", "B", ""}));
    EXPECT_EQ(SunburstGeometry::centreFigure(items, QStringLiteral("thirty")), (SunburstGeometry::Figure{"30", "B", "thirty"}));
}

// A hand-made tile for the arrows' tables: only its rectangle matters.
TreemapGeometry::Tile tileAt(const QString& id, const QRectF& rect)
{
    TreemapGeometry::Tile tile;
    tile.tile = TreemapTile{id, item(id, 1), rect};
    return tile;
}

// The arrows move to the tile beside the one they are on, nearest first,
// the one most in line across the way among equals; past the map's edge
// they find nothing.
TEST(TreemapGeometry, ArrowsMoveToTheTileBeside)
{
    using Step = TreemapGeometry::Step;
    // a wide over c and d, b tall on the right.
    const QList<TreemapGeometry::Tile> map{tileAt("a", QRectF(0, 0, 200, 110)), tileAt("b", QRectF(200, 0, 100, 200)),
                                           tileAt("c", QRectF(0, 110, 120, 90)), tileAt("d", QRectF(120, 110, 80, 90))};
    // Tiles apart, corner to corner: the nearest by their middles.
    const QList<TreemapGeometry::Tile> apart{tileAt("e", QRectF(0, 0, 100, 100)), tileAt("f", QRectF(150, 150, 50, 50))};
    const struct {
        const QList<TreemapGeometry::Tile>* tiles;
        const char* from;
        Step step;
        std::optional<QString> to;
    } cases[] = {
        {&map, "a", Step::right, QStringLiteral("b")},
        {&map, "a", Step::down, QStringLiteral("c")}, // c's middle is nearer a's
        {&map, "a", Step::left, std::nullopt},
        {&map, "a", Step::up, std::nullopt},
        {&map, "b", Step::left, QStringLiteral("a")}, // a's middle is nearer b's
        {&map, "b", Step::right, std::nullopt},
        {&map, "c", Step::right, QStringLiteral("d")},
        {&map, "c", Step::up, QStringLiteral("a")},
        {&map, "c", Step::down, std::nullopt},
        {&map, "d", Step::right, QStringLiteral("b")},
        {&map, "d", Step::left, QStringLiteral("c")},
        {&map, "d", Step::up, QStringLiteral("a")},
        {&map, "nowhere", Step::right, std::nullopt},
        {&apart, "e", Step::right, QStringLiteral("f")},
        {&apart, "e", Step::down, QStringLiteral("f")},
        {&apart, "f", Step::left, QStringLiteral("e")},
        {&apart, "f", Step::up, QStringLiteral("e")},
        {&apart, "f", Step::right, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreemapGeometry::neighbour(*c.tiles, QString::fromLatin1(c.from), c.step), c.to)
            << c.from << " step " << int(c.step);

    // On a laid-out map every tile is reached from the first by the arrows.
    const QList<TreemapGeometry::Tile> laid = TreemapGeometry::tiles(
        {item("p", 40), item("q", 25), item("r", 15), item("s", 10), item("t", 6), item("u", 4)}, QSizeF(600, 320));
    QSet<QString> reached{laid.first().tile.id};
    for (int round = 0; round < 6; ++round) {
        for (const QString& from : QSet<QString>(reached))
            for (Step step : {Step::left, Step::right, Step::up, Step::down})
                if (const std::optional<QString> to = TreemapGeometry::neighbour(laid, from, step))
                    reached.insert(*to);
    }
    EXPECT_EQ(reached.size(), laid.size());
}

// The arrows go round the drawn sectors, past the last to the first.
TEST(SunburstGeometry, ArrowsGoRoundTheDrawnSectors)
{
    const SunburstGeometry::Ring ring = SunburstGeometry::ring({item("a", 3), item("b", 2), item("c", 1)}, QSizeF(300, 300));
    const struct {
        const char* from;
        int by;
        const char* to;
    } cases[] = {
        {"a", 1, "b"}, {"b", 1, "c"}, {"c", 1, "a"}, {"a", -1, "c"}, {"c", -1, "b"}, {"", 1, "a"}, {"gone", -1, "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SunburstGeometry::step(ring, QString::fromLatin1(c.from), c.by), QString::fromLatin1(c.to))
            << c.from << " by " << c.by;
    // A sliver too thin to draw is passed by.
    const SunburstGeometry::Ring slivers = SunburstGeometry::ring({item("big", 358.5), item("sliver", 1.5)}, QSizeF(100, 100));
    EXPECT_EQ(SunburstGeometry::step(slivers, QStringLiteral("big"), 1), QStringLiteral("big"));
    EXPECT_EQ(SunburstGeometry::step(SunburstGeometry::ring({}, QSizeF(100, 100)), QString(), 1), std::nullopt);
}

} // namespace

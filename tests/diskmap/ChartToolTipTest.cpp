// The Disk Map's charts name the hovered tile or sector in the design's
// tooltip: caption text on the card colour in both appearances, never the
// platform style's white box.
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "diskmap/TreemapItem.h"

#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdlib>

// Hovers the first shape of each of two charts, once in each appearance, and checks the tooltip
// that opens. Each pass forces the appearance, loads the chart in a window of its own, asks the
// view which id lies at a point and what text belongs to it, then moves the mouse there. The open
// tooltip is compared with that answer, with the palette's colours and with the window's bounds.
// The forced appearance is shared state, so it is set before the chart loads and cleared after the
// last pass.
Q_IMPORT_QML_PLUGIN(Larkspan_DiskMapPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

using TestEnvironment::s;
using TestEnvironment::waitUntil;

// The largest difference in any one of red, green and blue, with alpha ignored: (250, 250, 252)
// against (248, 251, 252) gives 2. A rendered pixel can then be matched with a small tolerance.
int channelGap(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST(ChartToolTip, AHoveredTileIsNamedInTheDesignsColours)
{
    const QVariantList items = TreemapItems::toVariant({TreemapItem{"/home/ann/Movies", "Movies", 60, "blue", false},
                                                        TreemapItem{"/home/ann/Music", "Music", 40, "green", false}});
    struct Chart {
        const char* type;
        const char* view;  // the painted chart inside it
        const char* shapes; // its list of tiles or sectors, each with a point on it
    };
    for (const Chart chart : {Chart{"TreemapChart", "treemap", "tiles"}, Chart{"SunburstChart", "sunburst", "sectors"}}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const char* look = appearance == Appearance::dark ? "dark" : "light";
            SCOPED_TRACE(std::string(chart.type) + ' ' + look);
            AppearanceSource::instance().force(appearance);
            QmlHarness harness;
            // The offset makes the view's own coordinates differ from the window's, and leaves 60
            // points above the chart for a tooltip.
            const QByteArray qml = "import QtQuick\nimport Larkspan.DiskMap\n" + QByteArray(chart.type)
                + " { x: 40; y: 60; width: 400; height: 300 }\n";
            ASSERT_TRUE(harness.loadText(qml, {{s("items"), items}}, {480, 400}))
                << harness.warnings().join('\n').toStdString();
            harness.settle(100);
            QQuickItem* view = harness.item(s(chart.view));
            ASSERT_TRUE(view);
            const QVariantList shapes = view->property(chart.shapes).toList();
            ASSERT_FALSE(shapes.isEmpty());
            // A point on the first tile (its middle) or sector (the point it names).
            const QVariantMap first = shapes.first().toMap();
            // A tile gives its top left corner, so half its size is added: x 0 and width 240 give
            // 120. The std::string makes this a comparison of text, not of pointers.
            const QPointF local = chart.shapes == std::string("tiles")
                ? QPointF(first.value("x").toReal() + first.value("width").toReal() / 2,
                          first.value("y").toReal() + first.value("height").toReal() / 2)
                : QPointF(first.value("x").toReal(), first.value("y").toReal());
            QString id;
            QMetaObject::invokeMethod(view, "idAt", Q_RETURN_ARG(QString, id), Q_ARG(double, local.x()),
                                      Q_ARG(double, local.y()));
            ASSERT_FALSE(id.isEmpty());
            QString expected;
            // The expected text comes from the view itself, so this checks that the tooltip passes
            // it on, not its wording; the check for empty text below keeps two blanks from
            // matching.
            QMetaObject::invokeMethod(view, "tooltipFor", Q_RETURN_ARG(QString, expected), Q_ARG(QString, id));

            // Starts outside the chart, which begins at (40, 60), so that the next move enters it.
            QTest::mouseMove(harness.window(), QPoint(1, 1));
            QTest::mouseMove(harness.window(), view->mapToScene(local).toPoint());
            QObject* tip = harness.find(s("chartToolTip"));
            ASSERT_TRUE(tip);
            // A popup reports opened only once its enter transition has ended, so the colours
            // below are not read halfway through a fade.
            ASSERT_TRUE(waitUntil([&] {
                harness.settle(20);
                return tip->property("opened").toBool();
            })) << "no tooltip over the hovered tile or sector";
            EXPECT_EQ(tip->property("text").toString(), expected);
            EXPECT_FALSE(expected.isEmpty());
            QQuickItem* text = qobject_cast<QQuickItem*>(tip->property("contentItem").value<QObject*>());
            QQuickItem* surface = qobject_cast<QQuickItem*>(tip->property("background").value<QObject*>());
            ASSERT_TRUE(text && surface);
            EXPECT_EQ(text->property("color").value<QColor>(), PaletteTokens::resolve(ColorToken::text, appearance));
            // Drawn on the card colour, above the pointer and inside the window.
            const QImage image = harness.window()->grabWindow();
            // Taken 3 points in from the left edge, not at the centre, where the text could be
            // hit.
            const QPointF edge = surface->mapToScene(QPointF(3, surface->height() / 2));
            EXPECT_LE(channelGap(image.pixelColor(edge.toPoint()), PaletteTokens::resolve(ColorToken::card, appearance)), 3);
            const QRectF placed = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
            // Scene y grows downwards, so a smaller bottom means the tooltip ends above the
            // pointer.
            EXPECT_LT(placed.bottom(), view->mapToScene(local).y());
            EXPECT_TRUE(QRectF(0, 0, 480, 400).contains(placed));
            harness.savePng(renderDirectory() + s("/disk-map-tooltip-") + s(chart.view) + u'-' + QLatin1String(look)
                            + u".png");
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        }
    }
    // Lifts the override, so tests run later in this process don't inherit the dark appearance.
    AppearanceSource::instance().force(std::nullopt);
}

} // namespace

/*
 * Loads small QML snippets that use the design components into a real window and checks the
 * resulting properties, sizes and pixels. Each test passes a body to load, which wraps it in a
 * fixed page, then looks items up by objectName and compares them with the palette or with
 * hand-worked geometry. The appearance is forced to light for the length of a test, because
 * expected colours are resolved for light. Any QML warning raised along the way fails the test in
 * TearDown.
 */
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML module has to be referenced from the program, or the linker may drop it
// and the Larkspan.Design import would not resolve.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

// The body becomes a child of a 480 by 640 rectangle filled with the window background, the colour
// that shows wherever a component leaves pixels uncovered.
QByteArray page(const QByteArray& body)
{
    return "import QtQuick\nimport QtQuick.Layouts\nimport Larkspan.Design as D\n"
           "Rectangle { id: page; width: 480; height: 640; color: D.Palette.windowBG\n"
        + body + "\n}";
}

class ComponentsTest : public ::testing::Test {
protected:
    // The source is a process-wide instance, so TearDown has to undo this or the forced value
    // would leak into later tests.
    void SetUp() override { AppearanceSource::instance().force(Appearance::light); }
    void TearDown() override
    {
        // EXPECT rather than ASSERT: a failed ASSERT would return here and skip the reset on the
        // next line.
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        AppearanceSource::instance().force(std::nullopt);
    }

    // A failed ASSERT leaves only this helper, not the calling test. That is why tests assert the
    // first item they fetch before using it.
    void load(const QByteArray& body)
    {
        ASSERT_TRUE(harness.loadText(page(body))) << harness.warnings().join('\n').toStdString();
    }
    // Gives null both when nothing has that name and when the object found is not a visual item.
    QQuickItem* item(const char* name) { return qobject_cast<QQuickItem*>(harness.find(QString::fromLatin1(name))); }
    // Scene coordinates index the grabbed image directly, which needs one image pixel per logical
    // unit. Each call grabs the window anew, so it sees the current state.
    QColor pixelAt(QQuickItem* it, QPointF local)
    {
        const QImage image = harness.window()->grabWindow();
        const QPointF scene = it->mapToScene(local);
        return image.pixelColor(int(scene.x()), int(scene.y()));
    }
    // Saves a picture for people to look at; the tests in this fixture do not compare it with
    // anything.
    void render(const char* name) { harness.savePng(renderDirectory() + "/design-" + name + ".png"); }

    // googletest builds a new fixture for each test, so engine, window and collected warnings are
    // not shared between tests.
    QmlHarness harness;
};

TEST_F(ComponentsTest, PillsTakeTheirWholeTextAndToneColours)
{
    load("Row { spacing: 4; width: 60\n"
         "  D.Pill { objectName: 'long'; text: 'A very long pill text that must not truncate'; tone: 'warn' }\n"
         "  D.Pill { objectName: 'neutral'; text: 'N'; tone: 'neutral' }\n"
         "  D.Pill { objectName: 'muted'; text: 'M'; tone: 'muted' }\n"
         "  D.Pill { objectName: 'odd'; text: 'X'; tone: 'nonsense' } }");
    render("pills");
    QQuickItem* pill = item("long");
    ASSERT_TRUE(pill);
    // The surrounding Row is only 60 wide, so a width above 200 shows that the pill follows its
    // text and not its container.
    EXPECT_GT(pill->width(), 200);
    EXPECT_EQ(pill->property("fillColor").value<QColor>(), PaletteTokens::ink(InkToken::pillWarn).fill);
    EXPECT_EQ(pill->property("textColor").value<QColor>(), PaletteTokens::ink(InkToken::pillWarn).text);
    // Neutral and muted share the track and differ in text colour only.
    EXPECT_EQ(item("neutral")->property("fillColor"), item("muted")->property("fillColor"));
    EXPECT_NE(item("neutral")->property("textColor"), item("muted")->property("textColor"));
    // An unknown tone falls back to neutral.
    EXPECT_EQ(item("odd")->property("textColor"), item("neutral")->property("textColor"));
}

TEST_F(ComponentsTest, ListRowsTintOnHoverButHeadersStayTinted)
{
    load("ColumnLayout { width: 400; spacing: 0\n"
         "  D.ListRow { objectName: 'header'; isHeader: true; Text { text: 'Header' } }\n"
         "  D.ListRow { objectName: 'row'; Text { text: 'Row' } }\n"
         "  D.ListRow { objectName: 'other'; Text { text: 'Other' } } }");
    QQuickItem* header = item("header");
    QQuickItem* row = item("row");
    ASSERT_TRUE(header && row);
    EXPECT_FALSE(row->property("hovering").toBool());
    // Both rows hold one line of text, so only the padding differs: 2 * 7 - 2 * 9 = -4.
    EXPECT_NEAR(header->height() - row->height(), -4, 0.01); // 7 against 9 above and below

    QTest::mouseMove(harness.window(), row->mapToScene({20, row->height() / 2}).toPoint());
    // Hover is updated through the event loop, so the move needs a moment before the property is
    // read.
    harness.settle(30);
    EXPECT_TRUE(row->property("hovering").toBool());
    render("list-rows-hover");

    QTest::mouseMove(harness.window(), header->mapToScene({20, header->height() / 2}).toPoint());
    harness.settle(30);
    // Moving onto the header ends the hover on the row, and the header itself does not report
    // hovering even with the pointer over it.
    EXPECT_FALSE(row->property("hovering").toBool());
    EXPECT_FALSE(header->property("hovering").toBool());
}

TEST_F(ComponentsTest, IconTilesChooseTheirColoursAndGlyph)
{
    load("Row { spacing: 4\n"
         "  D.IconTile { objectName: 'both'; symbol: 'trash'; text: 'Tx'; tint: 'red'; chip: true; solid: true }\n"
         "  D.IconTile { objectName: 'solid'; text: 'Tx'; tint: 'red'; solid: true; size: 40 }\n"
         "  D.IconTile { objectName: 'plain'; tint: '#0000ff' } }");
    render("icon-tiles");
    QQuickItem* both = item("both");
    ASSERT_TRUE(both);
    // With chip and solid both set, chip wins: the fill is the chip colour and the red tint is not
    // used for it.
    EXPECT_EQ(both->property("color").value<QColor>(), PaletteTokens::resolve(ColorToken::chipFill, Appearance::light));
    EXPECT_EQ(both->property("glyphColor").value<QColor>(),
              PaletteTokens::resolve(ColorToken::textSecond, Appearance::light));
    QQuickItem* solid = item("solid");
    EXPECT_EQ(solid->property("color").value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(solid->property("glyphColor").value<QColor>(), QColor(Qt::white));
    // The corner follows the size: a quarter of 40 is 10.
    EXPECT_DOUBLE_EQ(solid->property("radius").toDouble(), 10);
    QColor plain = item("plain")->property("color").value<QColor>();
    // Without chip or solid the tile is a wash of its tint at a fifth of full opacity.
    EXPECT_NEAR(plain.alphaF(), 0.2, 0.01);
}

TEST_F(ComponentsTest, ColumnHeadersAndKeyValues)
{
    load("Column { width: 300\n"
         "  D.ColumnHeader { objectName: 'col'; text: 'Last used'; width: 120; alignment: Qt.AlignRight }\n"
         "  D.KeyValue { objectName: 'kv'; key: 'Used'; value: '10.1 GB' } }");
    QQuickItem* col = item("col");
    ASSERT_TRUE(col);
    EXPECT_EQ(col->width(), 120);
    const auto texts = col->findChildren<QQuickItem*>();
    ASSERT_FALSE(texts.isEmpty());
    // The header shows its text in capitals though the caller passes ordinary case.
    EXPECT_EQ(texts.first()->property("text").toString(), QStringLiteral("LAST USED"));
    QObject* value = harness.find(QStringLiteral("keyValueValue"));
    ASSERT_TRUE(value);
    // Not mono, yet its figures are of equal width (the system family's digits are).
    EXPECT_EQ(value->property("font").value<QFont>().weight(), QFont::DemiBold);
}

TEST_F(ComponentsTest, ZiveBarClampsItsFill)
{
    load("Column { width: 200; spacing: 4\n"
         "  D.ZiveBar { objectName: 'low'; width: 200; value: -0.5 }\n"
         "  D.ZiveBar { objectName: 'high'; width: 200; value: 1.7 }\n"
         "  D.ZiveBar { objectName: 'half'; width: 200; value: 0.5 } }");
    render("zivebars");
    // Looks the fill up inside the named bar, since the three bars each have a child of the same
    // name.
    auto fill = [&](const char* name) {
        return item(name)->findChild<QQuickItem*>(QStringLiteral("zivebarFill"))->width();
    };
    // Values are held to 0 to 1 before scaling by the width of 200: -0.5 gives 0, 1.7 gives 200
    // and 0.5 gives 100.
    EXPECT_EQ(fill("low"), 0);
    EXPECT_EQ(fill("high"), 200);
    EXPECT_EQ(fill("half"), 100);
}

TEST_F(ComponentsTest, SegmentedAndCapacityBarsDrawTheirShares)
{
    load("Column { width: 200; spacing: 6\n"
         "  D.SegmentedBar { objectName: 'empty'; width: 200; height: 10; segments: [{label: 'A', value: 0, color: 'red'}] }\n"
         "  D.SegmentedBar { objectName: 'two'; width: 200; height: 10\n"
         "    segments: [{label: 'A', value: 1, color: '#ff0000'}, {label: 'B', value: 3, color: '#0000ff'}] }\n"
         "  D.CapacityBar { objectName: 'cap'; width: 200; height: 10; capacity: 1000; free: 300; purgeable: 100; attributed: 250 } }");
    render("segmented-bars");
    QQuickItem* empty = item("empty");
    ASSERT_TRUE(empty);
    // A zero total draws the track only (a faint grey): no red along the middle.
    for (int x = 10; x < 190; x += 30) {
        const QColor pixel = pixelAt(empty, {qreal(x), 5});
        // Grey has nearly equal red and green, so the difference stays small whatever its
        // lightness; a red segment would push it far above 30.
        EXPECT_LT(pixel.red() - pixel.green(), 30) << x;
    }
    QQuickItem* two = item("two");
    // Values 1 and 3 split 200 into 50 and 150, so x = 25 falls in the red part and x = 120 in the
    // blue one, both clear of the boundary.
    EXPECT_EQ(pixelAt(two, {25, 5}), QColor(0xff, 0, 0));
    EXPECT_EQ(pixelAt(two, {120, 5}), QColor(0, 0, 0xff));

    const QVariantList segments = item("cap")->property("segments").toList();
    ASSERT_EQ(segments.size(), 4);
    QStringList labels;
    for (const QVariant& s : segments)
        labels.append(s.toMap().value(QStringLiteral("label")).toString());
    EXPECT_EQ(labels, (QStringList{"Used", "Other/System", "Purgeable", "Free"}));
    // Used space is 1000 - 300 - 100 = 600; 250 of it is attributed, which leaves 350 for the
    // second share.
    EXPECT_EQ(segments[1].toMap().value(QStringLiteral("value")).toDouble(), 350);
    EXPECT_EQ(segments[0].toMap().value(QStringLiteral("color")).value<QColor>(),
              PaletteTokens::resolve(ColorToken::teal, Appearance::light));
}

TEST_F(ComponentsTest, LegendRowWrapsLinesEightApart)
{
    load("D.LegendRow { objectName: 'legend'; width: 180\n"
         "  segments: [{label: 'Applications', value: 48e9, color: 'red'}, {label: 'Documents', value: 21e9, color: 'blue'},\n"
         "             {label: 'Caches', value: 9e9, color: 'green'}] }");
    render("legend");
    QQuickItem* legend = item("legend");
    ASSERT_TRUE(legend);
    QList<QQuickItem*> entries;
    for (QQuickItem* child : legend->childItems()) {
        // The Repeater is itself a child item beside the entries it creates, and would upset the
        // count and the positions.
        if (!child->inherits("QQuickRepeater"))
            entries.append(child);
    }
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->y(), 0);
    EXPECT_GT(entries[1]->y(), 0); // "Applications 48.0\u00a0GB" and "Documents 21.0\u00a0GB" do not share 180 points
    EXPECT_DOUBLE_EQ(entries[1]->y(), entries[0]->height() + 8);
    // The height ends at the last entry, with no spacing of 8 added below it.
    EXPECT_DOUBLE_EQ(legend->implicitHeight(), entries.last()->y() + entries.last()->height());
    const QStringList texts{entries[0]->childItems().last()->property("text").toString()};
    EXPECT_EQ(texts.first(), QStringLiteral("Applications 48.0\u00a0GB"));
}

TEST_F(ComponentsTest, EmptyLegendRowNeedsNoSpace)
{
    load("D.LegendRow { objectName: 'legend'; segments: [] }");
    // An empty list must not leave a stray gap in a surrounding layout.
    EXPECT_EQ(item("legend")->implicitWidth(), 0);
    EXPECT_EQ(item("legend")->implicitHeight(), 0);
}

TEST_F(ComponentsTest, FilledButtonStates)
{
    load("Column { spacing: 4\n"
         "  D.FilledButtonStyle { objectName: 'primaryOff'; text: 'Clean'; primary: true; large: true; enabled: false; down: true }\n"
         "  D.FilledButtonStyle { objectName: 'primaryDown'; text: 'Clean'; primary: true; down: true }\n"
         "  D.FilledButtonStyle { objectName: 'tintOff'; text: 'Trash'; tint: 'red'; foreground: 'white'; enabled: false }\n"
         "  D.FilledButtonStyle { objectName: 'tint'; text: 'Trash'; tint: 'red'; foreground: 'white' } }");
    // Lets transitions finish, so that scale and opacity are read at their final values.
    harness.settle(200);
    render("filled-buttons");
    QQuickItem* off = item("primaryOff");
    ASSERT_TRUE(off);
    // A disabled primary button neither shrinks nor fades; a disabled tinted one fades.
    EXPECT_EQ(off->scale(), 1);
    EXPECT_EQ(off->opacity(), 1);
    EXPECT_EQ(off->property("fillColor").value<QColor>(),
              PaletteTokens::resolve(ColorToken::primaryDisabledFill, Appearance::light));
    EXPECT_EQ(off->property("borderColor").value<QColor>(),
              PaletteTokens::resolve(ColorToken::primaryDisabledBorder, Appearance::light));
    EXPECT_DOUBLE_EQ(item("primaryDown")->scale(), 0.98);
    EXPECT_EQ(item("primaryDown")->property("fillColor").value<QColor>(),
              PaletteTokens::resolve(ColorToken::primaryPressed, Appearance::light));
    EXPECT_DOUBLE_EQ(item("tintOff")->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(item("tint")->opacity(), 1);
    EXPECT_NEAR(item("tint")->property("borderColor").value<QColor>().alphaF(), 0.18, 0.01);
    // Large insets are 16 by 8, small ones 12 by 5.5.
    EXPECT_EQ(off->property("leftPadding").toDouble(), 16);
    // The tinted button does not set large, so it shows the small inset.
    EXPECT_EQ(item("tint")->property("topPadding").toDouble(), 5.5);
}

TEST_F(ComponentsTest, ReduceMotionDropsTheAnimation)
{
    load("Column {\n"
         "  D.QuietButtonStyle { objectName: 'quiet'; text: 'Rescan' }\n"
         "  D.ZiveBar { objectName: 'bar'; width: 200; value: 0 } }");
    QQuickItem* quiet = item("quiet");
    // The motion switch is a QML singleton, so it is fetched from the same engine that built the
    // components.
    QObject* gate = harness.engine().singletonInstance<QObject*>(qmlTypeId("Larkspan.Design", 1, 0, "MotionGate"));
    ASSERT_TRUE(gate);
    QQuickItem* fill = item("bar")->findChild<QQuickItem*>(QStringLiteral("zivebarFill"));

    // The switch is set before the values change, because it decides whether that change is
    // animated.
    gate->setProperty("reduceMotion", false);
    quiet->setProperty("down", true);
    item("bar")->setProperty("value", 1.0);
    // Read without running the event loop in between, so an animated value cannot have arrived
    // yet; a jump would already show 0.98 and 200.
    EXPECT_GT(quiet->scale(), 0.98); // still on its way
    EXPECT_LT(fill->width(), 200);
    harness.settle(400);
    EXPECT_DOUBLE_EQ(quiet->scale(), 0.98);
    EXPECT_EQ(fill->width(), 200);

    gate->setProperty("reduceMotion", true);
    quiet->setProperty("down", false);
    item("bar")->setProperty("value", 0.25);
    // There is no settle here on purpose: with motion reduced the new values must hold at once,
    // 0.25 * 200 = 50 for the bar.
    EXPECT_DOUBLE_EQ(quiet->scale(), 1);
    EXPECT_EQ(fill->width(), 50);
}

TEST_F(ComponentsTest, ToastBannerAndStateMessage)
{
    load("ColumnLayout { width: 460; spacing: 6\n"
         "  property int runs: 0\n"
         "  objectName: 'column'\n"
         "  D.PlumToast { objectName: 'toast'; text: '2.5 GB reclaimed'; bolt: true; D.ToastActionButtonStyle { text: 'Undo' } }\n"
         "  D.Banner { objectName: 'banner'; kind: 'warning'; symbol: 'doc.text'; text: 'Own symbol' }\n"
         "  D.StateMessage { objectName: 'message'; symbol: 'clock'; title: 'No activity yet' }\n"
         "  D.StateMessage { objectName: 'withAction'; symbol: 'clock'; title: 'Failed'; detail: 'Because.'\n"
         "    action: ({title: 'Try Again', run: function () { parent.runs += 1 }}) } }");
    render("messages");
    QObject* line = harness.find(QStringLiteral("toastLine"));
    ASSERT_TRUE(line);
    // The leading amount is set apart in its own colour through rich text, and the rest of the
    // line stays unmarked.
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("<font color=\"#ffc93c\">2.5 GB</font> reclaimed"));
    QQuickItem* banner = item("banner");
    EXPECT_EQ(banner->property("kindColor").value<QColor>(),
              PaletteTokens::resolve(ColorToken::orange, Appearance::light));
    EXPECT_DOUBLE_EQ(banner->property("radius").toDouble(), 10);
    // The message without detail and action is the symbol and title inset by 46.
    QQuickItem* message = item("message");
    // The inset alone takes 2 * 46 = 92, so anything above that is the symbol and title.
    EXPECT_GT(message->implicitHeight(), 92);
    EXPECT_EQ(harness.find(QStringLiteral("Try Again"))->property("text").toString(), QStringLiteral("Try Again"));
    QQuickItem* button = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("Try Again")));
    ASSERT_TRUE(button);
    // A real click at the button's place in the window also tests that nothing covers it and that
    // the action's run function is called, once.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, button->mapToScene({10, 5}).toPoint());
    harness.settle(20);
    EXPECT_EQ(item("column")->property("runs").toInt(), 1);
}

TEST_F(ComponentsTest, FlushCardCutsRowsToItsCorners)
{
    load("D.FlushCard { objectName: 'card'; x: 20; y: 20; width: 300\n"
         "  D.ListRow { isHeader: true; Text { text: 'Header' } }\n"
         "  Rectangle { Layout.fillWidth: true; implicitHeight: 40; color: '#ff0000' } }");
    render("flush-card");
    QQuickItem* card = item("card");
    ASSERT_TRUE(card);
    // The red row's outer corner lies outside the rounded shape: the window
    // background shows there, the red inside.
    const QColor corner = pixelAt(card, {1, card->height() - 1.5});
    // rgb() reduces both colours to 8 bits a channel, so the grabbed pixel and the palette colour
    // compare on equal terms.
    EXPECT_EQ(corner.rgb(), PaletteTokens::resolve(ColorToken::windowBG, Appearance::light).rgb());
    // Ten up from the bottom is well inside the red row, which is 40 high.
    EXPECT_EQ(pixelAt(card, {150, card->height() - 10}), QColor(0xff, 0, 0));
}

} // namespace

// The checks every screen's scenario runs on its windows, fed small windows
// with one known fault each: each check names the fault, and passes a sound
// window that has what a screen has by design (a label in its button, a
// badge on an icon, a placeholder over an empty list, a fold closed, a line
// scrolled out of its view, the rows of a list in a card scrolled out of the
// list's view, a control below the fold that Tab scrolls to, a page that
// scrolls below a band that holds its button).
#include "support/AppScenario.h"
#include "support/LayoutCheck.h"
#include "support/QmlHarness.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

const QByteArray kImports = "import QtQuick\n"
                            "import QtQuick.Controls.Basic\n"
                            "import QtQuick.Layouts\n"
                            "import Larkspan.Design as D\n";

QString checkLines(const QStringList& lines)
{
    return lines.join(u'\n');
}

// ---- What a user cannot read ----

struct LayoutCase {
    const char* name;
    const char* qml;   // the items of a 400 x 300 scene
    const char* fault; // what the check must say
    const char* item;  // the item it must name
};

const LayoutCase kBadLayouts[] = {
    {"two texts over each other",
     "Text { objectName: \"first\"; x: 20; y: 20; text: \"Downloads\" }\n"
     "Text { objectName: \"second\"; x: 30; y: 22; text: \"Documents\" }\n",
     "texts overlap", "second"},
    {"a text past its card",
     "D.Card { x: 20; y: 20; width: 150; height: 80\n"
     "  Text { objectName: \"wide\"; text: \"A name far too long for the card it sits in\" } }\n",
     "past its card's right edge", "wide"},
    {"a text squeezed to no width",
     "RowLayout { x: 20; y: 20; width: 200\n"
     "  Rectangle { Layout.fillWidth: true; Layout.preferredWidth: 400; height: 20; color: \"grey\" }\n"
     "  Text { objectName: \"squeezed\"; Layout.maximumWidth: 0; text: \"Documents\" } }\n",
     "text squeezed to no width", "squeezed"},
    {"a text squeezed to no height",
     "Text { objectName: \"flat\"; x: 20; y: 20; width: 200; height: 0; text: \"Documents\" }\n",
     "text squeezed to no height", "flat"},
    {"a text cut away by a clip that cannot scroll",
     "Item { objectName: \"box\"; x: 20; y: 20; width: 200; height: 40; clip: true\n"
     "  Text { objectName: \"below\"; y: 60; text: \"Documents\" } }\n",
     "cut away wholly by", "below"},
    {"a text cut in part by a clip that cannot scroll",
     "Item { x: 20; y: 20; width: 60; height: 40; clip: true\n"
     "  Text { objectName: \"cut\"; text: \"Documents and more\" } }\n",
     "cut at its right edge", "cut"},
    {"a control over a text",
     "Text { objectName: \"label\"; x: 20; y: 20; text: \"Free space on this disk\" }\n"
     "Button { objectName: \"scanButton\"; x: 60; y: 14; text: \"Scan\" }\n",
     "text and control drawn over each other", "scanButton"},
    {"two controls over each other",
     "Button { objectName: \"rescanButton\"; x: 20; y: 20; text: \"Rescan\" }\n"
     "Button { objectName: \"moveButton\"; x: 40; y: 26; text: \"Move to Trash\" }\n",
     "control and control drawn over each other", "moveButton"},
    {"an icon over a text",
     "Text { objectName: \"label\"; x: 20; y: 20; text: \"Free space on this disk\" }\n"
     "D.IconTile { objectName: \"tile\"; x: 40; y: 16; symbol: \"folder\" }\n",
     "text and icon drawn over each other", "tile"},
    {"a figure that may part from its unit",
     "Text { objectName: \"note\"; x: 20; y: 20; width: 300; wrapMode: Text.WordWrap\n"
     "  text: \"Doesn\u2019t include 12.3 KB already in the Trash.\" }\n",
     "figure and unit may part", "note"},
    {"a text past the window",
     "Text { objectName: \"off\"; x: 360; y: 20; text: \"Documents and more\" }\n",
     "past the window's right edge", "off"},
    // Below the fold of a page that scrolls, the card ends above its last
    // row: scrolled there, the row would hang past the card.
    {"a control past its card below the fold",
     "Flickable { x: 20; y: 20; width: 200; height: 100; clip: true; contentHeight: 300\n"
     "  D.Card { y: 150; width: 200; height: 60\n"
     "    Button { objectName: \"reveal\"; Layout.topMargin: 60; text: \"Reveal\" } } }\n",
     "past its card's bottom edge", "reveal"},
    // The page scrolls, but not as far as the control: it stays below the end.
    {"a control below the end of what its page scrolls to",
     "Flickable { x: 20; y: 20; width: 200; height: 100; clip: true; contentHeight: 150\n"
     "  Button { objectName: \"reveal\"; y: 200; text: \"Reveal\" } }\n",
     "cut away wholly by", "reveal"},
};

void PrintTo(const LayoutCase& each, std::ostream* out)
{
    *out << each.name;
}

class LayoutCheckFaults : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCheckFaults, NamesTheFault)
{
    const LayoutCase& bad = GetParam();
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(kImports + "Item { width: 400; height: 300\n" + bad.qml + "}\n"))
        << checkLines(harness.warnings()).toStdString();
    const QStringList faults = LayoutCheck::faults(harness.window());
    const bool named = std::any_of(faults.begin(), faults.end(), [&](const QString& fault) {
        return fault.contains(QLatin1String(bad.fault)) && fault.contains(QLatin1String(bad.item));
    });
    EXPECT_TRUE(named) << bad.name << ": " << checkLines(faults).toStdString();
    EXPECT_TRUE(harness.warnings().isEmpty()) << checkLines(harness.warnings()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(KnownBad, LayoutCheckFaults, testing::ValuesIn(kBadLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// What screens draw on purpose reads as sound.
TEST(LayoutCheckSound, PassesWhatScreensDrawOnPurpose)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(kImports + R"(
Item {
    width: 400; height: 340
    D.Card {
        x: 10; y: 10; width: 380; height: 120
        RowLayout {
            spacing: 10
            // A badge on an icon.
            Item {
                implicitWidth: 32; implicitHeight: 32
                D.IconTile { anchors.fill: parent; size: 32; symbol: "folder" }
                D.Glyph { anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: -4
                          symbol: "exclamationmark.triangle.fill"; size: 14 }
            }
            Text { text: "Downloads"; Layout.fillWidth: true; elide: Text.ElideRight }
            // A label in its own button, with its symbol.
            D.QuietButtonStyle { text: "Rescan"; symbol: "arrow.clockwise" }
        }
        // A fold closed: it shows nothing of what it holds.
        Item {
            Layout.preferredHeight: 0; Layout.fillWidth: true; clip: true
            Text { text: "Details that the fold keeps" }
        }
    }
    // An empty list that takes Tab, with its placeholder over it.
    Item {
        x: 10; y: 140; width: 180; height: 60
        ListView { anchors.fill: parent; activeFocusOnTab: true; model: 0 }
        Text { anchors.centerIn: parent; text: "No items" }
    }
    // A line scrolled out of its view.
    Flickable {
        x: 200; y: 140; width: 190; height: 60; clip: true
        contentHeight: 200; contentY: 120
        Text { y: 10; text: "Scrolled away" }
        Text { y: 150; text: "In view" }
    }
    // A list in a card that scrolls on its own: its later rows lie past the
    // card, scrolled out of the list's view.
    D.FlushCard {
        x: 10; y: 215; width: 380; height: 70
        ListView {
            Layout.fillWidth: true; Layout.preferredHeight: 60; clip: true
            model: 5
            delegate: Text { required property int index; height: 30; text: "Row " + index }
        }
    }
    // A figure held to its unit where the label wraps; a label that does
    // not wrap cannot part them.
    Text {
        x: 10; y: 295; width: 180; wrapMode: Text.WordWrap
        text: "Doesn\u2019t include 12.3\u00a0KB already in the Trash."
    }
    Text { x: 200; y: 295; text: "12.3 KB" }
}
)")) << checkLines(harness.warnings()).toStdString();
    const QStringList faults = LayoutCheck::faults(harness.window());
    EXPECT_TRUE(faults.isEmpty()) << checkLines(faults).toStdString();
    EXPECT_TRUE(harness.warnings().isEmpty()) << checkLines(harness.warnings()).toStdString();
}

// ---- A window that does not take its size ----

TEST(WindowSizeCheck, AWindowThatKeepsAnotherSizeFailsAndOneThatTakesItPasses)
{
    // It asks for a smallest size it then refuses, as content that wants
    // more room than the window allows makes it.
    QmlHarness stubborn;
    ASSERT_TRUE(stubborn.loadText(kImports + R"(
Window {
    width: 640; height: 480; minimumWidth: 400; minimumHeight: 300
    onWidthChanged: if (width < 600) width = 600
    Text { text: "Downloads" }
}
)"));
    AppScenario checker;
    const QStringList faults = checker.checkLayouts(QStringLiteral("check-stubborn-window"), stubborn.window());
    ASSERT_EQ(faults.size(), 1) << checkLines(faults).toStdString();
    EXPECT_TRUE(faults.first().startsWith(QLatin1String("[400 x 300] the window did not take the size")))
        << faults.first().toStdString();

    QmlHarness sound;
    ASSERT_TRUE(sound.loadText(kImports + R"(
Window {
    width: 640; height: 480; minimumWidth: 400; minimumHeight: 300
    Text { text: "Downloads" }
}
)"));
    EXPECT_TRUE(checker.checkLayouts(QStringLiteral("check-sound-window"), sound.window()).isEmpty());
    EXPECT_EQ(sound.window()->size(), QSize(640, 480));
    EXPECT_TRUE(stubborn.warnings().isEmpty() && sound.warnings().isEmpty());
}

// ---- What a page scrolls under ----

// A page of long lines that starts below a button at the window's top
// right: fixed over the page itself, or in a band of its own above it.
QByteArray scrollingPage(bool band)
{
    QByteArray qml = kImports + R"(
Window {
    width: 400; height: 300
    Item {
        id: top
        anchors.left: parent.left; anchors.right: parent.right
        height: BAND
    }
    Flickable {
        objectName: "page"
        anchors.top: top.bottom; anchors.bottom: parent.bottom
        anchors.left: parent.left; anchors.right: parent.right
        clip: true
        contentHeight: column.y + column.implicitHeight
        Column {
            id: column
            y: 56
            spacing: 12
            Repeater {
                model: 20
                Text {
                    required property int index
                    x: 20; width: 360; elide: Text.ElideRight
                    text: "Line " + index + " of the page, which runs on as far as the page is wide"
                }
            }
        }
    }
    Button { objectName: "refresh"; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 8; text: "Refresh" }
}
)";
    return qml.replace("BAND", band ? "48" : "0");
}

TEST(ScrollWalkCheck, AControlFixedOverAPageFailsAndOneInABandOfItsOwnPasses)
{
    AppScenario checker;
    QmlHarness fixed;
    ASSERT_TRUE(fixed.loadText(scrollingPage(false))) << checkLines(fixed.warnings()).toStdString();
    // As it rests, the page's first line starts below the button.
    EXPECT_TRUE(LayoutCheck::faults(fixed.window()).isEmpty());
    const QStringList faults = checker.checkLayouts(QStringLiteral("check-fixed-over-page"), fixed.window());
    const bool named = std::any_of(faults.begin(), faults.end(), [](const QString& fault) {
        return fault.contains(QLatin1String("page scrolled down")) && fault.contains(QLatin1String("drawn over each other"))
            && fault.contains(QLatin1String("refresh"));
    });
    EXPECT_TRUE(named) << checkLines(faults).toStdString();

    QmlHarness banded;
    ASSERT_TRUE(banded.loadText(scrollingPage(true))) << checkLines(banded.warnings()).toStdString();
    const QStringList sound = checker.checkLayouts(QStringLiteral("check-band-over-page"), banded.window());
    EXPECT_TRUE(sound.isEmpty()) << checkLines(sound).toStdString();
    EXPECT_TRUE(fixed.warnings().isEmpty() && banded.warnings().isEmpty());
}

// ---- The keyboard ----

// A window of buttons that wear the design's ring; `extra` adds to the
// column on screen, `below` to a pane whose lower part is out of view
// (`follows`: the pane scrolls to what the keyboard moves to, as screens do).
QByteArray tabWindow(const char* extra, const char* below = "", bool follows = true)
{
    QByteArray qml = kImports + R"(
Window {
    id: window
    width: 400; height: 300
    component Ringed: Button {
        D.FocusRing { objectName: parent.objectName + ".ring" }
    }
    ColumnLayout {
        x: 10; y: 10; width: 180
        Ringed { objectName: "first"; text: "First" }
        Ringed { id: second; objectName: "second"; text: "Second" }
)";
    qml += extra;
    qml += R"(
    }
    Flickable {
        id: pane
        objectName: "pane"
        x: 200; y: 10; width: 180; height: 120; clip: true
        contentWidth: width; contentHeight: column.implicitHeight + 16
        // A margin round the column, so a ring stands inside the pane.
        ColumnLayout {
            id: column
            x: 8; y: 8
            width: pane.width - 16
            Ringed { objectName: "top"; text: "Top" }
            Item { Layout.preferredHeight: 300 }
)";
    qml += below;
    qml += R"(
        }
)";
    if (follows)
        qml += R"(
        Connections {
            target: window
            function onActiveFocusItemChanged() {
                const focused = window.activeFocusItem
                let inside = false
                for (let each = focused; each; each = each.parent)
                    inside = inside || each === column
                if (!inside)
                    return
                const y = focused.mapToItem(pane.contentItem, 0, 0).y
                pane.contentY = Math.max(0, Math.min(pane.contentHeight - pane.height, y - 8))
            }
        }
)";
    qml += "    }\n}\n";
    return qml;
}

struct TabCase {
    const char* name;
    QByteArray qml;
    const char* fault; // how the fault line begins
    const char* item;  // what it names
};

void PrintTo(const TabCase& each, std::ostream* out)
{
    *out << each.name;
}

class TabCheckFaults : public testing::TestWithParam<TabCase> {};

TEST_P(TabCheckFaults, NamesTheFault)
{
    const TabCase& bad = GetParam();
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(bad.qml)) << checkLines(harness.warnings()).toStdString();
    AppScenario checker;
    const QStringList faults = checker.tabFaults({}, harness.window());
    const bool named = std::any_of(faults.begin(), faults.end(), [&](const QString& fault) {
        return fault.startsWith(QLatin1String(bad.fault)) && fault.contains(QLatin1String(bad.item));
    });
    EXPECT_TRUE(named) << bad.name << ": " << checkLines(faults).toStdString();
    EXPECT_TRUE(harness.warnings().isEmpty()) << checkLines(harness.warnings()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    KnownBad, TabCheckFaults,
    testing::Values(
        // The button clips what it draws: its ring, which stands outside it,
        // is cut back to the rounded corners that reach inside.
        TabCase{"ClippedRing",
                tabWindow("Ringed { objectName: \"clipped\"; text: \"Clipped\"; clip: true }\n"),
                "no ring on", "clipped"},
        TabCase{"ControlTabNeverReaches",
                tabWindow("Ringed { objectName: \"skipped\"; text: \"Skipped\"; focusPolicy: Qt.NoFocus }\n"),
                "Tab never reaches", "skipped"},
        TabCase{"ControlBelowTheFoldTabNeverReaches",
                tabWindow("", "Ringed { objectName: \"deep\"; text: \"Deep\"; focusPolicy: Qt.NoFocus }\n"),
                "Tab never reaches", "deep"},
        // Tab reaches it, but the pane never brings it into view.
        TabCase{"RingBelowTheFoldNeverInView",
                tabWindow("", "Ringed { objectName: \"deep\"; text: \"Deep\" }\n", false), "no ring on", "deep"},
        // The first button's ring stays on while the next has the keyboard.
        TabCase{"TwoRingsAtOnce",
                tabWindow("Button { objectName: \"lingering\"; text: \"Lingering\"\n"
                          "  D.FocusRing { shown: parent.activeFocus || second.activeFocus } }\n"),
                "two rings at once on second", "lingering"},
        // A sheet over the window takes every click, but Tab walks on from
        // it to the button under it.
        TabCase{"ReachedUnderASheet",
                kImports + "Window {\n"
                           "  width: 400; height: 300\n"
                           "  Button { objectName: \"under\"; x: 20; y: 20; text: \"Under\"; D.FocusRing {} }\n"
                           "  Item { objectName: \"sheet\"; anchors.fill: parent; z: 10; focus: true\n"
                           "    Rectangle { anchors.fill: parent; color: \"#80000000\" }\n"
                           "    MouseArea { anchors.fill: parent }\n"
                           "    Text { anchors.centerIn: parent; text: \"Move 2 items to the Trash?\" } }\n"
                           "}\n",
                "reached under sheet", "under"}),
    [](const testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

TEST(TabCheckSound, PassesAWindowWhoseEveryControlTakesTabAndShowsItsRing)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(tabWindow("Ringed { objectName: \"third\"; text: \"Third\" }\n",
                                           "Ringed { objectName: \"deep\"; text: \"Deep\" }\n")))
        << checkLines(harness.warnings()).toStdString();
    AppScenario checker;
    const QStringList faults = checker.tabFaults({QStringLiteral("deep")}, harness.window());
    EXPECT_TRUE(faults.isEmpty()) << checkLines(faults).toStdString();
    EXPECT_TRUE(harness.warnings().isEmpty()) << checkLines(harness.warnings()).toStdString();
}

} // namespace

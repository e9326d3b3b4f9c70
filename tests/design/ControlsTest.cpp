#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "design/Fonts.h"
#include "design/MenuText.h"
#include "design/formats/KeyText.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

using TestEnvironment::s;

// `over` laid on the opaque `under`, as the renderer blends it.
QColor blend(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

// The largest difference of one channel.
int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QColor token(ColorToken t, Appearance appearance)
{
    return PaletteTokens::resolve(t, appearance);
}

// The card as it shows on the window colour.
QColor cardOnWindow(Appearance appearance)
{
    return blend(token(ColorToken::card, appearance), token(ColorToken::windowBG, appearance));
}

struct Look {
    Appearance appearance;
    const char* name;
};
const Look kLooks[] = {{Appearance::dark, "dark"}, {Appearance::light, "light"}};

QByteArray page(const QByteArray& body, QSize size)
{
    return "import QtQuick\nimport QtQuick.Controls.Basic\nimport QtQuick.Layouts\nimport Larkspan.Design as D\n"
           "Rectangle { width: " + QByteArray::number(size.width()) + "; height: " + QByteArray::number(size.height())
        + "; color: D.Palette.windowBG\n" + body + "\n}";
}

// The item named `name` inside the control named `control`.
QQuickItem* part(QmlHarness& harness, const QString& control, const char* name)
{
    auto* root = qobject_cast<QQuickItem*>(harness.find(control));
    return root ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

QColor pixel(const QImage& image, QQuickItem* it, QPointF local)
{
    const QPointF scene = it->mapToScene(local);
    return image.pixelColor(int(scene.x()), int(scene.y()));
}

class ControlsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        AppearanceSource::instance().force(std::nullopt);
    }

    void load(const QByteArray& body, QSize size = {480, 320})
    {
        ASSERT_TRUE(harness.loadText(page(body, size), {}, size)) << harness.warnings().join('\n').toStdString();
        harness.settle(100);
    }
    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(harness.find(name)); }

    QmlHarness harness;
};

// The drawn colours of both switches and the slider, on a card, in each
// appearance: on takes the desktop's accent, off the track colour, the knob
// stays white, and on and off stay far apart where the old fixed greys lost
// the on switch against the dark card.
TEST(ControlsRenderTest, SwitchesAndSliderDrawThePaletteInBothAppearances)
{
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        AppearanceSource::instance().force(look.appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.loadText(
            page("D.Card { x: 20; y: 20; width: 440; padding: 15\n"
                 "  RowLayout { spacing: 20\n"
                 "    D.SwitchStyle { objectName: 'off'; checked: false }\n"
                 "    D.SwitchStyle { objectName: 'on'; checked: true } }\n"
                 "  D.SliderStyle { objectName: 'slider'; Layout.fillWidth: true; from: 0; to: 10; value: 5 } }",
                 {480, 160}),
            {}, {480, 160}))
            << harness.warnings().join('\n').toStdString();
        harness.settle(300); // the knob's slide, where motion is on
        const QImage image = harness.window()->grabWindow();
        harness.savePng(renderDirectory() + s("/design-controls-") + QLatin1String(look.name) + u".png");

        const QColor card = cardOnWindow(look.appearance);
        const QColor accent = AppearanceSource::instance().systemAccent();
        const QColor offTrack = blend(token(ColorToken::track, look.appearance), card);

        QQuickItem* onTrack = part(harness, s("on"), "switchTrack");
        QQuickItem* offTrackItem = part(harness, s("off"), "switchTrack");
        QQuickItem* onKnob = part(harness, s("on"), "switchKnob");
        QQuickItem* offKnob = part(harness, s("off"), "switchKnob");
        ASSERT_TRUE(onTrack && offTrackItem && onKnob && offKnob);
        // The knob sits at the far end: the track shows at the near one.
        EXPECT_GT(onKnob->x(), offKnob->x());
        const QPointF onFree(onTrack->width() * 0.22, onTrack->height() / 2);
        const QPointF offFree(offTrackItem->width() * 0.78, offTrackItem->height() / 2);
        EXPECT_LE(distance(pixel(image, onTrack, onFree), accent), 3);
        EXPECT_LE(distance(pixel(image, offTrackItem, offFree), offTrack), 3);
        EXPECT_LE(distance(pixel(image, onKnob, {onKnob->width() / 2, onKnob->height() / 2}), Qt::white), 3);
        EXPECT_LE(distance(pixel(image, offKnob, {offKnob->width() / 2, offKnob->height() / 2}), Qt::white), 3);
        // On reads apart from off, and from the card it sits on.
        EXPECT_GE(distance(pixel(image, onTrack, onFree), pixel(image, offTrackItem, offFree)), 60);
        EXPECT_GE(distance(pixel(image, onTrack, onFree), card), 60);

        QQuickItem* fill = part(harness, s("slider"), "sliderFill");
        QQuickItem* track = part(harness, s("slider"), "sliderTrack");
        QQuickItem* knob = part(harness, s("slider"), "sliderKnob");
        ASSERT_TRUE(fill && track && knob);
        // Filled up to the knob, in the accent; the rest is the track.
        EXPECT_NEAR(fill->mapToScene({fill->width(), 0}).x(), knob->mapToScene({knob->width() / 2, 0}).x(), 1);
        EXPECT_LE(distance(pixel(image, fill, {fill->width() / 3, fill->height() / 2}), accent), 3);
        const QPointF rest = track->mapFromScene(knob->mapToScene({knob->width() + 20, knob->height() / 2}));
        EXPECT_LE(distance(pixel(image, track, {rest.x(), track->height() / 2}), offTrack), 3);
        EXPECT_LE(distance(pixel(image, knob, {knob->width() / 2, knob->height() / 2}), Qt::white), 3);
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
    AppearanceSource::instance().force(std::nullopt);
}

// Tab brings the focus ring to each control, ticked or not, ON or OFF, and
// Shift+Tab back; round a control filled with the accent a clear band of
// the card lies between the ring and the fill, in both appearances. A click leaves
// no ring, also on a control that keeps the focus, and the next key shows it
// again.
TEST(FocusRingTest, TabShowsTheRingApartFromTheFillAndAClickLeavesNone)
{
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        AppearanceSource::instance().force(look.appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.loadText(
            page("D.Card { x: 20; y: 20; width: 560; padding: 20\n"
                 "  Row { spacing: 24\n"
                 "    D.ZiveCheckbox { objectName: 'boxOff'; label: 'Off' }\n"
                 "    D.ZiveCheckbox { objectName: 'boxOn'; label: 'On'; checkState: 'on'\n"
                 "      onClicked: checkState = checkState === 'on' ? 'off' : 'on' }\n"
                 "    D.SwitchStyle { objectName: 'switchOff' }\n"
                 "    D.SwitchStyle { objectName: 'switchOn'; checked: true }\n"
                 "    D.FilledButtonStyle { objectName: 'button'; primary: true; text: 'Scan' }\n"
                 "    D.SegmentedPicker { objectName: 'picker'; width: 150; labels: ['One', 'Two'] } } }",
                 {600, 110}),
            {}, {600, 110}))
            << harness.warnings().join('\n').toStdString();
        harness.settle(300); // the knob's slide, where motion is on
        QQuickWindow* window = harness.window();
        struct Stop {
            const char* control;
            const char* ring;
            const char* filled; // the child filled with the accent, if any
        };
        const Stop stops[] = {{"boxOff", "checkboxFocusRing", nullptr},
                              {"boxOn", "checkboxFocusRing", "checkboxMark"},
                              {"switchOff", "switchFocusRing", nullptr},
                              {"switchOn", "switchFocusRing", "switchTrack"},
                              {"button", "buttonFocusRing", nullptr},
                              {"picker", "pickerFocusRing", nullptr}};
        const auto ringOf = [&](const Stop& stop) {
            return QmlHarness::findItem(harness.item(s(stop.control)), s(stop.ring));
        };
        // The controls whose ring shows.
        const auto ringed = [&] {
            QStringList shown;
            for (const Stop& stop : stops) {
                QQuickItem* ring = ringOf(stop);
                if (!ring)
                    shown << s("no ring in ") + s(stop.control);
                else if (ring->isVisible())
                    shown << s(stop.control);
            }
            return shown;
        };
        // A click on the card: nothing has the focus, the pointer acted last.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 100));
        harness.settle(30);
        EXPECT_EQ(ringed(), QStringList());

        const QColor card = cardOnWindow(look.appearance);
        const QColor accent = AppearanceSource::instance().systemAccent();
        for (const Stop& stop : stops) {
            SCOPED_TRACE(stop.control);
            QTest::keyClick(window, Qt::Key_Tab);
            harness.settle(30);
            QQuickItem* control = harness.item(s(stop.control));
            ASSERT_TRUE(control && control->hasActiveFocus())
                << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "nothing");
            EXPECT_EQ(ringed(), QStringList{s(stop.control)});
            if (!stop.filled)
                continue;
            // Across the middle of the filled child's left edge: the fill, a
            // band of the card, then the ring.
            QQuickItem* fill = QmlHarness::findItem(control, s(stop.filled));
            ASSERT_TRUE(fill);
            const QImage image = window->grabWindow();
            const qreal middle = fill->height() / 2;
            EXPECT_LE(distance(pixel(image, fill, {2.5, middle}), accent), 3);
            // (A round end's edges blend a little.)
            EXPECT_LE(distance(pixel(image, fill, {-1.5, middle}), card), 24) << "no clear band between fill and ring";
            EXPECT_LE(distance(pixel(image, fill, {-3.5, middle}), accent), 24) << "no ring";
            harness.savePng(renderDirectory() + s("/design-focus-") + s(stop.control) + u'-'
                            + QLatin1String(look.name) + u".png");
        }
        // Shift+Tab walks back, ringed.
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        harness.settle(30);
        EXPECT_EQ(ringed(), QStringList{s("button")});

        // A click on the ON switch gives it the focus, without a ring.
        harness.click(harness.item(s("switchOn")));
        EXPECT_TRUE(harness.item(s("switchOn"))->hasActiveFocus());
        EXPECT_EQ(ringed(), QStringList());
        // Back by keys to the ticked box, ringed; a click on it keeps its
        // focus and leaves no ring; Space ticks it again and shows the ring.
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        harness.settle(30);
        QQuickItem* box = harness.item(s("boxOn"));
        ASSERT_TRUE(box->hasActiveFocus());
        EXPECT_EQ(ringed(), QStringList{s("boxOn")});
        harness.click(box);
        EXPECT_EQ(box->property("checkState").toString(), s("off"));
        EXPECT_TRUE(box->hasActiveFocus());
        EXPECT_EQ(ringed(), QStringList());
        QTest::keyClick(window, Qt::Key_Space);
        harness.settle(30);
        EXPECT_EQ(box->property("checkState").toString(), s("on"));
        EXPECT_EQ(ringed(), QStringList{s("boxOn")});
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
    AppearanceSource::instance().force(std::nullopt);
}

// A menu lays its items on the card colour, writes "&&" as one ampersand,
// shows an action's keys, and is as wide as its longest line.
TEST_F(ControlsTest, MenusShowWholeLabelsAndShortcutsOnTheCard)
{
    AppearanceSource::instance().force(Appearance::dark);
    load("D.MenuStyle { objectName: 'menu'; visible: true; closePolicy: Popup.NoAutoClose\n"
         "  Action { objectName: 'rescan'; text: 'Rescan Cleanup'; shortcut: 'Ctrl+R' }\n"
         "  D.MenuSeparatorStyle {}\n"
         "  D.MenuItemStyle { objectName: 'safety'; text: 'Safety && Undo' }\n"
         "  D.MenuItemStyle { objectName: 'licence'; text: 'Cleanup engine licence (GPL-3.0) with a longer tail' } }");
    auto* menu = harness.find(s("menu"));
    ASSERT_TRUE(menu);
    QQuickItem* safety = item(s("safety"));
    QQuickItem* licence = item(s("licence"));
    ASSERT_TRUE(safety && licence);
    EXPECT_EQ(safety->property("label").toString(), s("Safety & Undo"));
    // No letter of it became a key.
    EXPECT_TRUE(QKeySequence::mnemonic(safety->property("text").toString()).isEmpty());

    // The item the action made shows its keys as this desktop writes them.
    QQuickItem* rescan = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, rescan), Q_ARG(int, 0));
    ASSERT_TRUE(rescan);
    EXPECT_EQ(rescan->property("keys").toString(), QKeySequence(s("Ctrl+R")).toString(QKeySequence::NativeText));

    // Nothing is cut: the longest label fits its item.
    QQuickItem* longLabel = licence->findChild<QQuickItem*>(s("menuItemLabel"));
    ASSERT_TRUE(longLabel);
    EXPECT_LE(longLabel->property("implicitWidth").toReal(), longLabel->width() + 0.5);
    EXPECT_LE(longLabel->mapToScene({longLabel->width(), 0}).x(), licence->mapToScene({licence->width(), 0}).x());

    const QImage image = harness.window()->grabWindow();
    QQuickItem* surface = qobject_cast<QQuickItem*>(menu->property("background").value<QObject*>());
    ASSERT_TRUE(surface);
    EXPECT_LE(distance(pixel(image, surface, {surface->width() - 4, surface->height() / 2}),
                       token(ColorToken::card, Appearance::dark)), 3);
    harness.savePng(renderDirectory() + s("/design-menu-dark.png"));
}

TEST(MenuTextTest, MnemonicMarksAndKeys)
{
    EXPECT_EQ(MenuText::escaped(s("Safety & Undo")), s("Safety && Undo"));
    EXPECT_EQ(MenuText::shown(MenuText::escaped(s("A & B && C"))), s("A & B && C"));
    EXPECT_EQ(MenuText::shown(s("&File")), s("File"));
    EXPECT_EQ(MenuText::shown(s("Trailing &")), s("Trailing &"));
    EXPECT_EQ(MenuText::shortcut(s("Ctrl+Shift+R")), QKeySequence(s("Ctrl+Shift+R")).toString(QKeySequence::NativeText));
    EXPECT_EQ(MenuText::shortcut(int(QKeySequence::Quit)),
              QKeySequence(QKeySequence::Quit).toString(QKeySequence::NativeText));
    EXPECT_TRUE(MenuText::shortcut(QVariant()).isEmpty());
    EXPECT_TRUE(MenuText::shortcut(s("")).isEmpty());

    // Hints name the keys as the menus do: this keyboard's, not a Mac's.
    for (const char* keys : {"Ctrl+Y", "Ctrl+Z", "Ctrl+Backspace", "Ctrl+Shift+R", "Ctrl+.", "Ctrl+,"}) {
        EXPECT_EQ(KeyText::keys(s(keys)), MenuText::shortcut(s(keys))) << keys;
        EXPECT_EQ(KeyText::keys(s(keys)), s(keys)) << keys; // as written on this desktop
    }
}

// A tooltip is caption text on the card, never the white box of the
// platform's style.
TEST_F(ControlsTest, ToolTipsTakeTheCardAndText)
{
    AppearanceSource::instance().force(Appearance::dark);
    load("Item { x: 100; y: 200; width: 100; height: 20\n"
         "  D.ToolTipStyle { objectName: 'tip'; visible: true; delay: 0; closePolicy: Popup.NoAutoClose\n"
         "    text: 'Preview only \\u2014 scans again and does not remove anything.' } }");
    harness.settle(100);
    auto* tip = harness.find(s("tip"));
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->property("opened").toBool());
    QQuickItem* text = qobject_cast<QQuickItem*>(tip->property("contentItem").value<QObject*>());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("color").value<QColor>(), token(ColorToken::text, Appearance::dark));
    QQuickItem* surface = qobject_cast<QQuickItem*>(tip->property("background").value<QObject*>());
    ASSERT_TRUE(surface);
    const QImage image = harness.window()->grabWindow();
    EXPECT_LE(distance(pixel(image, surface, {3, surface->height() / 2}), token(ColorToken::card, Appearance::dark)), 3);
}

// Lines of a paragraph lie the font's own line height apart: with Lato's
// leading left out they would sit one em apart and touch.
TEST_F(ControlsTest, ParagraphLinesKeepTheFontsLineHeight)
{
    AppearanceSource::instance().force(Appearance::light);
    load("D.Paragraph { objectName: 'one'; width: 400; font: D.Fonts.qelCaption; text: 'One line' }\n"
         "D.Paragraph { objectName: 'three'; width: 120; font: D.Fonts.qelCaption\n"
         "  text: 'Safe items start selected. Backups stay off until you choose them.' }");
    QQuickItem* one = item(s("one"));
    QQuickItem* three = item(s("three"));
    ASSERT_TRUE(one && three);
    const int lines = three->property("lineCount").toInt();
    ASSERT_GE(lines, 3);
    const qreal spacing = Fonts().lineSpacing(Fonts().qelCaption());
    EXPECT_GT(spacing, 11 * 1.15); // more than the 11-point size itself
    EXPECT_NEAR(three->height(), lines * spacing, 1);
    EXPECT_NEAR(one->height(), spacing, 1);
}

} // namespace

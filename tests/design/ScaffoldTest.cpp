/*
 * Loads small QML pages into a window and checks how the design components look and behave: the
 * screen scaffold with its failure and busy panels, then the header, hero figure, mark, charts,
 * check boxes and spoken control. A snippet is wrapped in a root Rectangle, its items are looked
 * up by object name and driven with mouse, key and accessibility events. Results come back as item
 * properties, as pixels of a grabbed image, or as counters on the root that the snippets' handlers
 * raise. AppearanceSource is one instance shared by the whole process, so the fixture forces light
 * before each test and lifts the override afterwards. The tests that loop over appearances or
 * widths build a harness of their own for each round.
 */
#include "app/phase/LoadPhase.h"
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "design/GradientText.h"
#include "design/SpokenControl.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// The body is pasted in as children of the root, after its properties, so a snippet may hold one
// or several objects. Handlers in a snippet reach the counters through the id, as in
// page.clicks++, and counter() reads them back from the root.
QByteArray page(const QByteArray& body, int width = 480, int height = 640)
{
    // The module is imported under the alias D, so its types need the D. prefix in each snippet,
    // while plain QtQuick and layout types do not.
    return "import QtQuick\nimport QtQuick.Layouts\nimport Larkspan.Design as D\n"
           "Rectangle { id: page; width: "
        + QByteArray::number(width) + "; height: " + QByteArray::number(height)
        + "; color: D.Palette.windowBG\n  property int retries: 0\n  property int rescans: 0\n"
          "  property int cancels: 0\n  property int clicks: 0\n"
        + body + "\n}";
}

// GoogleTest makes a new fixture object for each test, so the harness and the counters of its page
// start afresh; only the forced appearance would carry over from one test to the next.
class ScaffoldTest : public ::testing::Test {
protected:
    // The override is set before a page is loaded, so the first bindings already see light and the
    // expected colours don't depend on the desktop's setting.
    void SetUp() override { AppearanceSource::instance().force(Appearance::light); }
    void TearDown() override
    {
        // Read after the test body rather than straight after loading, so the check covers
        // whatever the harness has gathered by then. A test that uses its own harness has to check
        // that one itself.
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        // An empty optional lifts the override. Without this, a forced dark at the end of one test
        // would reach the next test in the process.
        AppearanceSource::instance().force(std::nullopt);
    }

    // ASSERT_TRUE returns from this helper only, not from the calling test, which is why tests
    // check the items they are about to dereference.
    void load(const QByteArray& body, int width = 480, int height = 640)
    {
        ASSERT_TRUE(harness.loadText(page(body, width, height))) << harness.warnings().join('\n').toStdString();
    }
    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(harness.find(name)); }
    // isVisible() is the effective state, so a hidden ancestor makes this false as well. A missing
    // item also counts as not shown: a false result means "absent or hidden". Opacity plays no
    // part, so a faded item still counts as shown.
    bool shown(const QString& name)
    {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }
    // The point is in the item's own coordinates and is mapped to the scene first. The event goes
    // to the window, so whatever lies on top at that point receives it, which may be a panel
    // rather than the item passed in.
    void click(QQuickItem* it, QPointF local)
    {
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, it->mapToScene(local).toPoint());
        harness.settle(20);
    }
    // A name the root doesn't declare reads as 0, because an invalid QVariant converts to 0; a new
    // counter must be added in page() first.
    int counter(const char* name) { return harness.root()->property(name).toInt(); }
    void render(const char* name) { harness.savePng(renderDirectory() + "/design-" + name + ".png"); }

    QmlHarness harness;
};

// The phase carries only a message and no action is set, so the details and the button row must
// both stay away. The title isn't given in the snippet either; the expected text is what the panel
// supplies by itself.
TEST_F(ScaffoldTest, FailedPhaseWithoutDetailsOrActionsShowsTheMessageOnly)
{
    load("D.Screen { objectName: 'screen'; anchors.fill: parent\n"
         "  phase: D.Phases.failed('The history could not be read.')\n"
         "  Text { objectName: 'body'; text: 'Body' } }");
    EXPECT_TRUE(shown("failurePanel"));
    EXPECT_EQ(harness.property("failureTitle", "text").toString(), QStringLiteral("That didn\u2019t work"));
    EXPECT_EQ(harness.property("failureMessage", "text").toString(), "The history could not be read.");
    EXPECT_FALSE(shown("failureDetails"));
    EXPECT_FALSE(shown("failureActions"));
    EXPECT_FALSE(shown("busyLayer"));
    // The content stays laid out underneath.
    EXPECT_TRUE(shown("body"));
    // Visibility alone would also hold for an item squeezed to nothing; a width above zero shows
    // that the layout really placed it.
    EXPECT_GT(item("body")->width(), 0);
}

TEST_F(ScaffoldTest, FailureActionsRunAndDetailsDiscloseTheirText)
{
    // The doubled backslash leaves an escape for the QML string, which turns it into a line break
    // there. A real line break inside the quotes would end the QML literal and the page wouldn't
    // load.
    load("D.Screen { anchors.fill: parent\n"
         "  phase: D.Phases.failedWithDetails('A rather long failure message that is wider than three hundred and "
         "eighty points and so has to wrap onto several centred lines.', 'exit status 124\\n~/Library/Caches')\n"
         "  retryAction: function() { page.retries++ }\n"
         "  rescanAction: function() { page.rescans++ } }");
    EXPECT_TRUE(shown("failureDetails"));
    EXPECT_FALSE(shown("detailsText")); // collapsed at first
    QQuickItem* message = item("failureMessage");
    EXPECT_LE(message->width(), 380);
    EXPECT_GT(message->height(), 20); // wrapped
    QQuickItem* tryAgain = item("Try Again");
    QQuickItem* rescan = item("Rescan");
    ASSERT_TRUE(tryAgain && rescan);
    EXPECT_TRUE(tryAgain->isVisible());
    // Compared in scene coordinates, since each button's own x is relative to its parent: Try
    // Again must stand to the left of Rescan.
    EXPECT_LT(tryAgain->mapToScene({0, 0}).x(), rescan->mapToScene({0, 0}).x());
    click(tryAgain, {10, 10});
    click(rescan, {10, 10});
    EXPECT_EQ(counter("retries"), 1);
    EXPECT_EQ(counter("rescans"), 1);

    click(item("detailsToggle"), {5, 5});
    EXPECT_TRUE(shown("detailsText"));
    EXPECT_EQ(harness.property("detailsText", "text").toString(), "exit status 124\n~/Library/Caches");
    EXPECT_TRUE(harness.property("detailsText", "selectByMouse").toBool());
    render("failure-panel");
}

// One action is enough to bring up the row, and the button whose function is not set must not
// leave a dead entry in it.
TEST_F(ScaffoldTest, OnlyRescanLeavesTheRowWithRescanAlone)
{
    load("D.Screen { anchors.fill: parent; phase: D.Phases.failed('No'); rescanAction: function() {} }");
    EXPECT_TRUE(shown("failureActions"));
    EXPECT_FALSE(shown("Try Again"));
    EXPECT_TRUE(shown("Rescan"));
}

// Covers the fullest busy panel: a fraction of 0.5 gives the progress display and "50%", and a
// cancelAction gives the Cancel button. The headline is the phase's message without its trailing
// ellipsis.
TEST_F(ScaffoldTest, BusyPhasesLayTheBusyPanelOverTheContent)
{
    load("D.Screen { objectName: 'screen'; anchors.fill: parent\n"
         "  phase: D.Phases.working('Moving to the Trash…', 0.5)\n"
         "  cancelAction: function() { page.cancels++ }\n"
         "  Text { objectName: 'body'; text: 'Body' } }");
    // The panel comes up only after a delay, so looking straight after loading would find nothing.
    harness.settle(300);
    EXPECT_TRUE(shown("busyPanel"));
    EXPECT_FALSE(shown("failurePanel"));
    EXPECT_TRUE(shown("body"));
    EXPECT_EQ(harness.property("busyHeadline", "text").toString(), "Moving to the Trash");
    EXPECT_EQ(harness.property("busyPercent", "text").toString(), "50%");
    EXPECT_TRUE(shown("busyProgress"));
    // Seconds in; a loaded machine may have passed the first one.
    EXPECT_TRUE(harness.property("busyVerbLine", "text").toString().startsWith(QStringLiteral("WORKING  \u00B7  0:0")))
        << harness.property("busyVerbLine", "text").toString().toStdString();
    QQuickItem* card = item("busyCard");
    EXPECT_LE(card->width(), 440);
    render("busy-working");

    click(item("Cancel"), {10, 10});
    EXPECT_EQ(counter("cancels"), 1);
    // Escape must run the same action as the button, so the counter goes from 1 after the click to
    // 2.
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    harness.settle(20);
    EXPECT_EQ(counter("cancels"), 2);

    // Ready removes the panel once its moment is up; the content remains.
    harness.find("screen")->setProperty("phase", QVariant::fromValue(LoadPhase::ready()));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !shown("busyLayer"); }));
    EXPECT_TRUE(shown("body"));
}

// A scan shorter than the panel's delay never brings it up; one that lasts
// brings it up whole and keeps it a moment after the work ends, so the panel
// never flashes as a faint ghost. Until it is up the content looks as it did
// and takes no click.
TEST_F(ScaffoldTest, BusyPanelShowsWholeOrNotAtAll)
{
    load("D.Screen { objectName: 'screen'; anchors.fill: parent; phase: D.Phases.ready()\n"
         "  D.QuietButtonStyle { objectName: 'contentButton'; text: 'Clean'; onClicked: page.clicks++ } }");
    QObject* screen = harness.find("screen");
    // This object holds the timing: showDelay before the panel appears, minimumShown for how long
    // it stays at least, and shown for the outcome. The test stretches both times to hold the
    // panel in each state instead of racing against it.
    QObject* presence = harness.find("busyPresence");
    QQuickItem* button = item("contentButton");
    QQuickItem* layer = item("busyLayer");
    ASSERT_TRUE(screen && presence && button && layer);
    const auto setPhase = [&](const LoadPhase& phase) { screen->setProperty("phase", QVariant::fromValue(phase)); };
    const LoadPhase scanning = LoadPhase::scanning(QStringLiteral("Scanning system junk\u2026"));
    // Taken from the component, so the test follows a changed default; it is also put back later,
    // after the long wait has been tried.
    const int delay = presence->property("showDelay").toInt();
    EXPECT_GT(delay, 0);

    // Over before the delay: nothing shows at any time.
    QSignalSpy shownChanges(presence, SIGNAL(shownChanged()));
    // Both changes happen without the event loop running in between. Waiting three times the delay
    // afterwards gives a timer that was wrongly left running time to fire, and the spy would catch
    // even a brief appearance that the final visibility check misses.
    setPhase(scanning);
    setPhase(LoadPhase::ready());
    harness.settle(3 * delay);
    EXPECT_EQ(shownChanges.count(), 0);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_TRUE(item("screenScroller")->isEnabled());

    // While it waits to show, the content keeps its look and takes no click.
    presence->setProperty("showDelay", 600000);
    setPhase(scanning);
    harness.settle(20);
    EXPECT_TRUE(item("screenScroller")->isEnabled());
    EXPECT_FALSE(layer->isVisible());
    // The content is still enabled and the layer invisible at this point, so the click must be
    // stopped by something other than disabling the scroller, which would change how the content
    // looks.
    click(button, {10, 10});
    EXPECT_EQ(counter("clicks"), 0);
    setPhase(LoadPhase::ready());
    harness.settle(20);
    // The same click at the same point now counts, which proves that the earlier zero came from
    // blocking and not from a missed button.
    click(button, {10, 10});
    EXPECT_EQ(counter("clicks"), 1);

    // Lasting work: the panel comes up whole and stays after the work ends.
    presence->setProperty("showDelay", delay);
    // With a minimum of ten minutes the panel can't leave by itself, so the checks after the work
    // ends don't depend on the machine's speed.
    presence->setProperty("minimumShown", 600000);
    setPhase(scanning);
    // Waits for full opacity as well as visibility, because the layer may already be visible while
    // it fades in.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return layer->isVisible() && layer->opacity() == 1; }));
    EXPECT_FALSE(item("screenScroller")->isEnabled());
    setPhase(LoadPhase::ready());
    harness.settle(300);
    EXPECT_TRUE(presence->property("shown").toBool());
    EXPECT_EQ(layer->opacity(), 1);
    // Its moment over, it goes.
    presence->setProperty("minimumShown", 1);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !layer->isVisible(); }));
    EXPECT_TRUE(item("screenScroller")->isEnabled());
}

// The counterpart of the fullest panel: no function and no fraction, so neither Cancel nor
// progress shows. The message 'Scanning system junk…' loses its verb and ellipsis and gets a
// capital, giving "System junk". With no fraction to go by, the first step is active and the last
// still pending shortly after the start.
TEST_F(ScaffoldTest, BusyPanelWithoutCancelOrFractionShowsStepsByTime)
{
    load("D.Screen { anchors.fill: parent; phase: D.Phases.scanning('Scanning system junk…') }");
    harness.settle(300);
    EXPECT_FALSE(shown("Cancel"));
    EXPECT_FALSE(shown("busyProgress"));
    EXPECT_EQ(harness.property("busyHeadline", "text").toString(), "System junk");
    EXPECT_EQ(harness.property("busyDetail", "text").toString(), "User and system locations");
    const QVariantList steps = harness.property("busyState", "steps").toList();
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[0].toMap()["state"], "active");
    EXPECT_EQ(steps[3].toMap()["state"], "pending");
    EXPECT_TRUE(harness.property("busyState", "running").toBool());
}

// While a screen scans, works or shows a failure, nothing of its content may
// act: no click, wheel turn, key or focus gets through the panel.
TEST_F(ScaffoldTest, PanelsTakeAllInputOverTheContent)
{
    // The 3000-point item makes the content much taller than the 640-point page; without it there
    // would be nothing to scroll and the wheel check would prove nothing.
    load("D.Screen { objectName: 'screen'; anchors.fill: parent\n"
         "  cancelAction: function() { page.cancels++ }\n"
         "  D.QuietButtonStyle { objectName: 'contentButton'; text: 'Clean'; onClicked: page.clicks++ }\n"
         "  TextInput { objectName: 'field'; Layout.preferredWidth: 200; Layout.preferredHeight: 24; focus: true }\n"
         "  Item { Layout.preferredHeight: 3000; Layout.preferredWidth: 10 } }");
    QQuickItem* button = item("contentButton");
    QQuickItem* field = item("field");
    QQuickItem* scroller = item("screenScroller");
    ASSERT_TRUE(button && field && scroller);
    // Worked out once while the content is at the top and reused as a raw window position. It
    // stays right only as long as contentY is 0 again before each round.
    const QPoint buttonCentre = button->mapToScene({button->width() / 2, button->height() / 2}).toPoint();

    auto wheel = [&] {
        const QPointF at(240, 320);
        // The angle of -480 is four notches downwards, at 120 units a notch.
        QWheelEvent event(at, harness.window()->mapToGlobal(at), QPoint(0, -240), QPoint(0, -480), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // A wheel turn that looks as old as the process start is ignored.
        static QElapsedTimer clock;
        // The clock is static, so timestamps keep rising over the calls; each turn is later than
        // the one before, starting from an offset of 1000000.
        if (!clock.isValid())
            clock.start();
        event.setTimestamp(ulong(1000000 + clock.elapsed()));
        QCoreApplication::sendEvent(harness.window(), &event);
        harness.settle(300);
    };
    // Tries each way in once: a click on the button, a wheel turn, an "x" typed into the field,
    // then Tab and Space to press the button by keyboard. If the content answers, that makes two
    // clicks, one letter and a scrolled view.
    auto tryEverything = [&] {
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, buttonCentre);
        harness.settle(20);
        wheel();
        field->forceActiveFocus();
        QTest::keyClick(harness.window(), Qt::Key_X);
        QTest::keyClick(harness.window(), Qt::Key_Tab);
        QTest::keyClick(harness.window(), Qt::Key_Space);
        harness.settle(20);
    };

    // Ready: the content answers (the fixture itself works): a click, and
    // Tab then Space onto the button.
    field->forceActiveFocus();
    harness.settle(20);
    tryEverything();
    EXPECT_EQ(counter("clicks"), 2);
    EXPECT_EQ(field->property("text").toString(), "x");
    EXPECT_GT(scroller->property("contentY").toDouble(), 0);
    // Scroll position and text are set back, so that in the covered rounds a value other than 0 or
    // empty can only come from input that got through.
    scroller->setProperty("contentY", 0);
    field->setProperty("text", QString());

    const QList<LoadPhase> covering{LoadPhase::scanning(QStringLiteral("Scanning system junk\u2026")),
                                    LoadPhase::working(QStringLiteral("Moving to the Trash\u2026"), 0.4),
                                    LoadPhase::failed(QStringLiteral("The scan failed."),
                                                      FailureDetails{QStringLiteral("exit status 1")})};
    for (const LoadPhase& phase : covering) {
        harness.find("screen")->setProperty("phase", QVariant::fromValue(phase));
        // A busy panel comes up after its short delay.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return phase.isFailed() || shown("busyLayer"); }));
        harness.settle(50);
        tryEverything();
        // Still the 2 from the ready round: one by mouse and one by Space. The counter is never
        // reset, so the expected value carries on to the end of the test.
        EXPECT_EQ(counter("clicks"), 2) << phase.message().toStdString();
        EXPECT_EQ(field->property("text").toString(), QString()) << phase.message().toStdString();
        // tryEverything() asks for the focus directly, so this checks that even a request from
        // code doesn't leave the field with it while it is covered.
        EXPECT_FALSE(field->hasActiveFocus()) << phase.message().toStdString();
        EXPECT_DOUBLE_EQ(scroller->property("contentY").toDouble(), 0) << phase.message().toStdString();
    }

    // Ready again: the content takes input once more.
    harness.find("screen")->setProperty("phase", QVariant::fromValue(LoadPhase::ready()));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !shown("busyLayer") && !shown("failurePanel"); }));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, buttonCentre);
    harness.settle(20);
    EXPECT_EQ(counter("clicks"), 3);
}

// Goes from one failure straight to another with no ready phase between, so the panel never leaves
// the screen. The unfolded state must still not carry over to the new failure.
TEST_F(ScaffoldTest, ANewFailureShowsItsDetailsFolded)
{
    load("D.Screen { objectName: 'screen'; anchors.fill: parent\n"
         "  phase: D.Phases.failedWithDetails('First failure', 'first details') }");
    click(item("detailsToggle"), {5, 5});
    EXPECT_TRUE(shown("detailsText"));
    harness.find("screen")->setProperty(
        "phase", QVariant::fromValue(LoadPhase::failed(QStringLiteral("Second failure"),
                                                       FailureDetails{QStringLiteral("second details")})));
    harness.settle(20);
    EXPECT_EQ(harness.property("failureMessage", "text").toString(), "Second failure");
    EXPECT_FALSE(shown("detailsText"));
}

// The busy card, its marks and the check box, rendered in both appearances
// for review, with enlarged crops of the small marks.
TEST_F(ScaffoldTest, BusyPanelAndMarksRenderInBothAppearances)
{
    // The fixture's own harness loads nothing here, so each round checks the warnings of its local
    // one. The loop ends in dark, and TearDown lifts that.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        QmlHarness local;
        ASSERT_TRUE(local.loadText(page("D.Screen { width: parent.width; height: 580\n"
                                        "  phase: D.Phases.working('Scanning system junk\u2026', 0.6)\n"
                                        "  cancelAction: function() {} }\n"
                                        "Row { x: 24; y: 600; spacing: 6\n"
                                        "  D.ZiveCheckbox { objectName: 'on'; checkState: 'on' }\n"
                                        "  D.ZiveCheckbox { checkState: 'mixed' }\n"
                                        "  D.ZiveCheckbox { checkState: 'off' } }",
                                        900, 640)))
            << local.warnings().join('\n').toStdString();
        local.settle(700); // the probe turns
        auto find = [&](const char* objectName) { return qobject_cast<QQuickItem*>(local.find(objectName)); };
        QQuickItem* card = find("busyCard");
        QQuickItem* steps = find("busySteps");
        QQuickItem* arc = find("probeArc");
        ASSERT_TRUE(card && steps && arc);
        // The card takes its full width in a wide pane, not its texts' width.
        EXPECT_DOUBLE_EQ(card->width(), 440);
        EXPECT_DOUBLE_EQ(steps->width(), 360);
        const QPointF stepsLeft = steps->mapToItem(card, {0, 0});
        EXPECT_NEAR(stepsLeft.x(), (440 - 360) / 2.0, 1);
        // The arc turns while painting; the item itself never rotates.
        EXPECT_NE(arc->property("turn").toDouble(), 0);
        // Turning the item would show up in its rotation; the movement must appear in the turn
        // property alone.
        EXPECT_EQ(arc->rotation(), 0);
        EXPECT_EQ(arc->property("color").value<QColor>(), AppearanceSource::instance().systemAccent());
        const QString base = renderDirectory() + "/design-busy-marks-" + name;
        ASSERT_TRUE(local.savePng(base + ".png"));
        const QImage shot = local.window()->grabWindow();
        const QRect cardRect = card->mapRectToScene(card->boundingRect()).toRect();
        // Cuts off the bottom third and enlarges the rest threefold. A card 300 high leaves 200,
        // and 300 * 2 = 600 is three times that, matching the tripled width. The fast
        // transformation keeps hard pixel edges, so single pixels can be judged.
        shot.copy(cardRect.adjusted(0, 0, 0, -cardRect.height() / 3))
            .scaled(cardRect.width() * 3, cardRect.height() * 2, Qt::KeepAspectRatio, Qt::FastTransformation)
            .save(base + "-zoom.png");
        QQuickItem* box = find("on");
        // Spans three boxes of 24 and the two gaps of 6 between them, 84 by 24, starting at the
        // first box; enlarged eight times that is 672 by 192.
        const QRect boxes = box->mapRectToScene(QRectF(0, 0, 24 * 3 + 12, 24)).toRect();
        shot.copy(boxes).scaled(boxes.size() * 8, Qt::KeepAspectRatio, Qt::FastTransformation)
            .save(renderDirectory() + "/design-checkbox-zoom-" + name + ".png");
        EXPECT_TRUE(local.warnings().isEmpty()) << local.warnings().join('\n').toStdString();
    }
}

// The "Details" toggle sits on the centre line of the panel's column, with
// the symbol, the title, the message and the buttons, however wide the
// screen and however short the message; the details read from the left of
// the 380-point column.
TEST_F(ScaffoldTest, DetailsLineUpWithTheCentredColumn)
{
    for (const int width : {480, 900}) {
        for (const char* message : {"No.", "A rather long failure message that is wider than three hundred and "
                                           "eighty points and so wraps."}) {
            QmlHarness local;
            // The message is pasted between single quotes in the QML, so the texts in the loop
            // must not contain an apostrophe.
            ASSERT_TRUE(local.loadText(page(QByteArray("D.Screen { anchors.fill: parent\n"
                                                       "  phase: D.Phases.failedWithDetails('")
                                                + message + "', 'exit status 1') }",
                                            width, 480)))
                << local.warnings().join('\n').toStdString();
            auto frame = [&](const char* name) {
                auto* it = qobject_cast<QQuickItem*>(local.find(name));
                // A missing item gives an empty rectangle instead of a crash, and the checks on
                // its centre or width then fail.
                return it ? it->mapRectToScene(QRectF(0, 0, it->width(), it->height())) : QRectF();
            };
            const QRectF toggle = frame("detailsToggle");
            const QRectF title = frame("failureTitle");
            EXPECT_NEAR(toggle.center().x(), width / 2.0, 1) << width << message;
            EXPECT_NEAR(title.center().x(), width / 2.0, 1) << width << message;
            EXPECT_GT(toggle.width(), 0);
            // An item stretched over the whole column would be centred whatever its label did, so
            // the toggle must also be narrow for the centre check to mean something.
            EXPECT_LT(toggle.width(), 120);
            local.savePng(renderDirectory() + "/design-failure-" + QString::number(width) + ".png");
        }
    }
}

// Zero must show as "0" and "B" instead of an empty figure, and 1234567 bytes are rounded to one
// decimal as "1.2" and "MB". The caption is shown in capitals.
TEST_F(ScaffoldTest, ReclaimHeaderSplitsTheFigureFromItsUnit)
{
    load("ColumnLayout { width: 460\n"
         "  D.ReclaimHeader { objectName: 'zero'; caption: 'Reclaimable'; bytes: 0; subtitle: 'Nothing yet' }\n"
         "  D.ReclaimHeader { objectName: 'some'; caption: 'Reclaimable'; bytes: 1234567; subtitle: 'Caches'\n"
         "    detail: Text { text: 'Detail' }\n"
         "    actions: D.QuietButtonStyle { text: 'Review' } } }");
    render("reclaim-header");
    auto texts = [&](const char* header) {
        QStringList list;
        // The search goes through the header's whole object tree, and the result keeps that order.
        // The comparison therefore relies on caption, figure and unit being created in this
        // sequence.
        for (QObject* o : harness.find(QString::fromLatin1(header))->findChildren<QObject*>()) {
            if (o->objectName() == "reclaimFigure" || o->objectName() == "reclaimUnit"
                || o->objectName() == "reclaimCaption")
                list.append(o->property("text").toString());
        }
        return list;
    };
    EXPECT_EQ(texts("zero"), (QStringList{"RECLAIMABLE", "0", "B"}));
    EXPECT_EQ(texts("some"), (QStringList{"RECLAIMABLE", "1.2", "MB"}));
}

// The appearance changes after the page is loaded, so the existing item has to take up the new
// stops without being rebuilt: one colour in light, three in dark.
TEST_F(ScaffoldTest, HeroFigureStopsFollowTheAppearance)
{
    load("D.HeroFigure { objectName: 'hero'; text: '42' }");
    auto* hero = qobject_cast<GradientText*>(harness.find("hero"));
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->stops(), QList<QColor>{QColor(0xC2, 0x18, 0x5B)});
    EXPECT_GT(hero->baselineOffset(), 0);
    AppearanceSource::instance().force(Appearance::dark);
    harness.settle(10);
    EXPECT_EQ(hero->stops(), (QList<QColor>{QColor(0xFF, 0x7A, 0x4D), QColor(0xFF, 0x3D, 0x81), QColor(0xFF, 0x7A, 0xA8)}));
    const QImage image = harness.window()->grabWindow();
    EXPECT_FALSE(image.isNull());
}

TEST_F(ScaffoldTest, TheMarkLoadsItsImageIntoARoundedFrame)
{
    load("D.LarkspanMark { objectName: 'mark'; x: 20; y: 20; size: 64 }");
    QQuickItem* image = qobject_cast<QQuickItem*>(harness.find("markImage"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->property("loaded").toBool());
    // The radius grows with the mark: 0.27 of its size, here 17.28 for 64.
    EXPECT_DOUBLE_EQ(image->property("cornerRadius").toDouble(), 64 * 0.27);
    const QImage shot = harness.window()->grabWindow();
    // The mark starts at (20, 20), so this pixel lies inside its square but beyond the arc of the
    // corner and must show the page behind it.
    const QColor corner = shot.pixelColor(21, 21); // outside the rounded frame
    const QColor middle = shot.pixelColor(20 + 10, 20 + 32); // inside, on the ground colour
    // Red and green may differ from the page's colour by less than 40 in sum, which leaves room
    // for smoothing at the edge.
    EXPECT_LT(std::abs(corner.red() - 0xFA) + std::abs(corner.green() - 0xF7), 40);
    EXPECT_GT(middle.red(), 180);
    EXPECT_LT(middle.green(), 140);
}

// A score of 80 is coloured green and 54 red. Gauge values round to whole percent, so 0.426 gives
// 43% and 0.005, half a percent, goes up to 1%; a label replaces the percentage.
TEST_F(ScaffoldTest, ChartsShowTheirTextsAndColours)
{
    load("Row { spacing: 8\n"
         "  D.HealthRing { objectName: 'ring'; score: 80; caption: ''; diameter: 100 }\n"
         "  D.HealthRing { objectName: 'ring54'; score: 54; caption: 'HEALTH'; diameter: 100 }\n"
         "  D.MiniGauge { objectName: 'g1'; value: 0.426 }\n"
         "  D.MiniGauge { objectName: 'g2'; value: 0.005 }\n"
         "  D.MiniGauge { objectName: 'g3'; value: 0.3; label: 'Swap' } }");
    render("charts");
    EXPECT_EQ(harness.property("ring", "scoreColor").value<QColor>(),
              PaletteTokens::resolve(ColorToken::green, Appearance::light));
    EXPECT_EQ(harness.property("ring54", "scoreColor").value<QColor>(),
              PaletteTokens::resolve(ColorToken::red, Appearance::light));
    QList<QObject*> captions;
    // Searches below this ring only, because both rings contain an item with the same object name.
    // With an empty caption the item exists but must be hidden.
    for (QObject* o : harness.find("ring")->findChildren<QObject*>())
        if (o->objectName() == "healthCaption")
            captions.append(o);
    ASSERT_EQ(captions.size(), 1);
    EXPECT_FALSE(qobject_cast<QQuickItem*>(captions[0])->isVisible());
    QStringList gauges;
    for (const char* name : {"g1", "g2", "g3"})
        gauges.append(harness.find(name)->findChild<QObject*>("gaugeText")->property("text").toString());
    EXPECT_EQ(gauges, (QStringList{"43%", "1%", "Swap"}));
}

TEST_F(ScaffoldTest, CheckBoxClicksAnywhereInItsSquareAndSpeaksItsState)
{
    load("Column { spacing: 4\n"
         "  D.ZiveCheckbox { objectName: 'on'; checkState: 'on'; label: 'User caches'; onClicked: page.clicks++ }\n"
         "  D.ZiveCheckbox { objectName: 'mixed'; checkState: 'mixed'; label: 'Logs' }\n"
         "  D.ZiveCheckbox { objectName: 'off'; label: 'Trash' } }");
    render("checkboxes");
    QQuickItem* on = item("on");
    ASSERT_TRUE(on);
    EXPECT_EQ(on->width(), 24);
    click(on, {1, 1}); // a transparent corner
    EXPECT_EQ(counter("clicks"), 1);

    // The accessible side of a check box is a SpokenControl among its children, so screen reader
    // queries go to that object and not to the box.
    auto proxy = [&](const char* name) { return harness.find(name)->findChild<SpokenControl*>(); };
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(proxy("on"));
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), "User caches");
    EXPECT_EQ(iface->text(QAccessible::Value), "Selected");
    EXPECT_FALSE(iface->state().disabled);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(proxy("mixed"))->text(QAccessible::Value), "Mixed");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(proxy("off"))->text(QAccessible::Value), "Not selected");
    // The screen reader's press runs the action once.
    QAccessibleActionInterface* action = iface->actionInterface();
    ASSERT_TRUE(action);
    action->doAction(QAccessibleActionInterface::pressAction());
    // One from the mouse click and one from the accessible press; 3 would mean that a press ran
    // the handler twice.
    EXPECT_EQ(counter("clicks"), 2);
    EXPECT_TRUE(proxy("off")->identifier().isEmpty());
}

// One box is disabled itself and the other only through its parent; both must dim and refuse. Each
// is tried by mouse, by a direct press, which must report false, and by the accessible action, and
// the shared counter must still be 0 after both.
TEST_F(ScaffoldTest, DisabledCheckBoxesDimAndIgnoreClicksAndPresses)
{
    load("Column { spacing: 4\n"
         "  D.ZiveCheckbox { objectName: 'own'; enabled: false; checkState: 'on'; onClicked: page.clicks++ }\n"
         "  Item { width: 24; height: 24; enabled: false\n"
         "    D.ZiveCheckbox { objectName: 'inherited'; onClicked: page.clicks++ } } }");
    for (const char* name : {"own", "inherited"}) {
        QQuickItem* box = item(name);
        ASSERT_TRUE(box);
        EXPECT_DOUBLE_EQ(box->opacity(), 0.3) << name;
        click(box, {12, 12});
        auto* proxy = box->findChild<SpokenControl*>();
        ASSERT_TRUE(proxy);
        EXPECT_FALSE(proxy->accessibilityPerformPress());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(proxy);
        EXPECT_TRUE(iface->state().disabled);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(counter("clicks"), 0);
}

// Walks one control through its states. While no value is set, a textual control speaks its title
// as the value, and a value set later takes its place. Once textual is off, namedButton decides
// the role.
TEST_F(ScaffoldTest, SpokenControlReadsTextualTitlesAndClearsIdentifiers)
{
    load("D.SpokenControl { objectName: 'spoken'; width: 10; height: 10; title: 'Uninstall'; textual: true;\n"
         "  namedButton: true }");
    // The pointer is kept because setting an identifier also changes the object name, after which
    // a search for the old name would no longer find the control.
    auto* control = qobject_cast<SpokenControl*>(harness.find("spoken"));
    ASSERT_TRUE(control);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    EXPECT_EQ(iface->role(), QAccessible::StaticText); // textual wins
    EXPECT_EQ(iface->text(QAccessible::Value), "Uninstall");
    control->setValue("12");
    EXPECT_EQ(iface->text(QAccessible::Value), "12");
    control->setTextual(false);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    control->setIdentifier("sidebar.uninstall");
    EXPECT_EQ(control->objectName(), "sidebar.uninstall");
    control->setIdentifier(QString());
    EXPECT_TRUE(control->identifier().isEmpty());
    // Without a handler the press is still handled.
    EXPECT_TRUE(control->accessibilityPerformPress());
}

} // namespace

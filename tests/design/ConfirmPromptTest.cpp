/*
 * Puts confirmation prompts through their two forms: a sheet inside a given window, which returns
 * at once and answers later through a completion, and a modal window of its own, which answers
 * before the call returns. Most tests build a Host, whose presenter becomes the installed one just
 * by existing, pass an Answer that records the choice and counts the calls, then send keys or
 * clicks and check both. The installed presenter and the forced appearance are shared by the whole
 * process, so a test that sets either must clear it before the next one runs.
 */
#include "design/AppearanceSource.h"
#include "support/TestEnvironment.h"
#include "design/ConfirmPrompt.h"
#include "design/TrashEmptyColor.h"
#include "platform/ProgramIdentity.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace {

using ConfirmPrompt::Choice;
using ConfirmPrompt::Request;

// A window standing in for a screen: it counts the keys that reach it and
// has a shortcut on Return that must stay silent while a prompt is up.
const QByteArray kHost = R"(
import QtQuick
Rectangle {
    width: 640
    height: 420
    property int keys: 0
    property int shortcuts: 0
    color: "#ECEAE6"
    focus: true
    Keys.onPressed: (event) => { keys++; event.accepted = true }
    Shortcut { sequence: "Ctrl+R"; onActivated: shortcuts++ }
    Column {
        x: 24; y: 24; spacing: 10
        Repeater {
            model: 6
            Rectangle { width: 560; height: 44; radius: 10; color: "white"; border.color: "#D9D6D0" }
        }
    }
}
)";

// A mouse click in the middle of a named item, as the user makes it.
void click(QObject* object)
{
    // The cast gives null for a missing object as well as for one that is not an item. The
    // assertion then leaves only this helper: the calling test runs on and fails at its own
    // checks.
    auto* item = qobject_cast<QQuickItem*>(object);
    ASSERT_NE(item, nullptr);
    // An item's own position is relative to its parent, while the mouse event needs a point in the
    // window, so the centre is mapped through the scene.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Member order matters. The presenter is built from the harness's engine, so the harness comes
// first; destruction runs in reverse, so the presenter goes while the engine and window still
// exist and can answer a prompt that is still up.
struct Host {
    QmlHarness harness;
    QmlConfirmPresenter presenter{harness.engine()};

    // A constructor cannot use the ASSERT macros, which return from the function, so a failed load
    // is recorded here and the test carries on.
    Host() { EXPECT_TRUE(harness.loadText(kHost, {}, {640, 420})) << qPrintable(harness.warnings().join('\n')); }
    QQuickWindow* window() const { return harness.window(); }
    int keys() const { return harness.root()->property("keys").toInt(); }
    QObject* sheetChild(const char* name) const
    {
        // The result is null when no sheet is up or no child has that name. Tests that read a
        // property straight from it rely on a prompt being shown.
        QQuickItem* sheet = presenter.activeSheet();
        return sheet ? sheet->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
    }
};

// The completion captures this object's address, so an Answer has to stay alive until its prompt
// is answered. An empty choice means no answer yet, and the count tells one answer from two.
struct Answer {
    std::optional<Choice> choice;
    int calls = 0;
    ConfirmPrompt::Completion completion()
    {
        return [this](Choice c) {
            choice = c;
            ++calls;
        };
    }
};

const Request kTrash{"Permanently delete 3 items from the Trash?",
                     "This frees 1.5 GB. This can\u2019t be undone. This also removes anything you just moved to the "
                     "Trash.",
                     "Empty Trash", ConfirmPrompt::Style::informational, ConfirmPrompt::Tint::trash};

TEST(ConfirmPrompt, ReturnAndEscapeCancelAndNeverReachTheWindowBehind)
{
    // Each key gets a new Host, so the counters start at zero and no earlier sheet can affect the
    // result.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        Host host;
        Answer answer;
        ConfirmPrompt::present("Move 2 items to the Trash?", "", "Move to Trash", true, host.window(),
                               answer.completion());
        ASSERT_NE(host.presenter.activeSheet(), nullptr);
        EXPECT_FALSE(answer.choice); // a sheet returns at once
        // Qt matches shortcuts before it delivers a key to the focused item, so taking the focus
        // away from the window would not be enough to stop Ctrl+R. That is why the host counts
        // shortcuts apart from plain keys.
        QTest::keyClick(host.window(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(host.harness.root()->property("shortcuts").toInt(), 0);
        QTest::keyClick(host.window(), key);
        // An empty optional never equals a value, so this also fails when no answer came. Nothing
        // waits in between: the answer has to arrive while the key is being handled.
        EXPECT_EQ(answer.choice, Choice::cancel) << key;
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(host.keys(), 0);
        host.harness.settle(10);
        EXPECT_EQ(host.presenter.activeSheet(), nullptr);

        // With the sheet gone, keys reach the window again.
        QTest::keyClick(host.window(), Qt::Key_Escape);
        // Exactly one: the key that closed the sheet was not counted, and this later Escape was.
        // The answer count stays at 1, so it did not answer a second time.
        EXPECT_EQ(host.keys(), 1);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(host.harness.warnings().isEmpty()) << qPrintable(host.harness.warnings().join('\n'));
    }
}

TEST(ConfirmPrompt, OnlyTheProceedButtonProceeds)
{
    Host host;
    Answer answer;
    ConfirmPrompt::present(kTrash, host.window(), answer.completion());
    EXPECT_EQ(host.sheetChild("confirmTitle")->property("text").toString(), kTrash.title);
    EXPECT_EQ(host.sheetChild("confirmMessage")->property("text").toString(), kTrash.message);
    EXPECT_EQ(host.sheetChild("confirmProceed")->property("text").toString(), "Empty Trash");
    EXPECT_EQ(host.sheetChild("confirmCancel")->property("text").toString(), "Cancel");
    // Neither button can hold the keyboard, so a Space cannot press one.
    EXPECT_EQ(host.sheetChild("confirmProceed")->property("focusPolicy").toInt(), int(Qt::NoFocus));
    // Space is tried before and after Tab, because Tab could have moved the focus onto a button
    // that the first Space did not reach.
    QTest::keyClick(host.window(), Qt::Key_Space);
    QTest::keyClick(host.window(), Qt::Key_Tab);
    QTest::keyClick(host.window(), Qt::Key_Space);
    EXPECT_FALSE(answer.choice);
    EXPECT_EQ(host.keys(), 0);

    click(host.sheetChild("confirmProceed"));
    EXPECT_EQ(answer.choice, Choice::proceed);

    // The Cancel button cancels.
    Answer second;
    ConfirmPrompt::present(kTrash, host.window(), second.completion());
    click(host.sheetChild("confirmCancel"));
    EXPECT_EQ(second.choice, Choice::cancel);
    EXPECT_TRUE(host.harness.warnings().isEmpty()) << qPrintable(host.harness.warnings().join('\n'));
}

// Tab stays on the sheet: it never walks on to a control under it, where a
// Space would tick what the prompt is about. Once the sheet goes, it does.
TEST(ConfirmPrompt, TabNeverLeavesTheSheetForAControlUnderIt)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import QtQuick.Controls.Basic
Rectangle {
    width: 640; height: 420
    CheckBox { objectName: "tick"; x: 24; y: 24; text: "Caches" }
}
)",
                                 {}, {640, 420}))
        << qPrintable(harness.warnings().join('\n'));
    QmlConfirmPresenter presenter{harness.engine()};
    Answer answer;
    ConfirmPrompt::present("Move 2 items to the Trash?", "", "Move to Trash", true, harness.window(),
                           answer.completion());
    QQuickItem* sheet = presenter.activeSheet();
    ASSERT_NE(sheet, nullptr);
    QQuickItem* tick = harness.item(QStringLiteral("tick"));
    ASSERT_NE(tick, nullptr);
    // Qt reports Shift+Tab as the separate key Backtab with Shift held, so both values change
    // together.
    for (const bool backwards : {false, true}) {
        QTest::keyClick(harness.window(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::keyClick(harness.window(), Qt::Key_Space);
        EXPECT_FALSE(tick->hasActiveFocus()) << (backwards ? "Shift+Tab" : "Tab");
        EXPECT_FALSE(tick->property("checked").toBool()) << (backwards ? "Shift+Tab" : "Tab");
        QQuickItem* focused = harness.window()->activeFocusItem();
        // An item does not count as its own ancestor, so focus on the sheet itself needs the first
        // comparison.
        EXPECT_TRUE(focused == sheet || sheet->isAncestorOf(focused));
    }
    EXPECT_FALSE(answer.choice);

    QTest::keyClick(harness.window(), Qt::Key_Escape);
    EXPECT_EQ(answer.choice, Choice::cancel);
    harness.settle(10);
    // This shows that Tab can reach the box at all; without it, the checks above would also pass
    // for a box that never takes focus.
    QTest::keyClick(harness.window(), Qt::Key_Tab);
    EXPECT_TRUE(tick->hasActiveFocus());
    EXPECT_TRUE(harness.warnings().isEmpty()) << qPrintable(harness.warnings().join('\n'));
}

TEST(ConfirmPrompt, EveryPromptIsAnsweredExactlyOnce)
{
    Answer none;
    // A presenter left installed by an earlier test would be asked instead, and the case of having
    // none would go untested.
    ASSERT_EQ(ConfirmPrompt::installedPresenter(), nullptr);
    ConfirmPrompt::present(kTrash, nullptr, none.completion());
    EXPECT_EQ(none.choice, Choice::cancel); // nobody to ask: nothing proceeds

    // Both are declared outside the block because the first is answered only while the Host is
    // being destroyed.
    Answer first;
    Answer second;
    {
        Host host;
        ConfirmPrompt::present(kTrash, host.window(), first.completion());
        // Never two prompts at once: the second is declined.
        ConfirmPrompt::present(kTrash, host.window(), second.completion());
        EXPECT_EQ(second.choice, Choice::cancel);
        EXPECT_FALSE(first.choice);
    } // the presenter and the window go while the sheet is up
    // At the end of the block the first prompt goes from no answer to Cancel, and its count from 0
    // to 1.
    EXPECT_EQ(first.choice, Choice::cancel);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(ConfirmPrompt::installedPresenter(), nullptr);
}

TEST(ConfirmPrompt, WithoutAWindowTheAlertRunsModallyAndAnswersBeforeReturning)
{
    for (const bool proceed : {true, false}) {
        QmlHarness harness;
        QmlConfirmPresenter presenter(harness.engine());
        Answer answer;
        bool returned = false;
        // Timers owned by this iteration: one still pending when the scope
        // ends must never fire into the next test with dangling references.
        QObject scope;
        // A zero timer cannot fire until an event loop turns, and the next one to turn is inside
        // the modal call below. So this runs while the window is up, and the unset flag proves the
        // call has not returned.
        QTimer::singleShot(0, &scope, [&] {
            QQuickWindow* window = presenter.activeWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->modality(), Qt::ApplicationModal);
            EXPECT_FALSE(returned);
            (void)QTest::qWaitForWindowExposed(window, TestEnvironment::patienceMs());
            if (proceed)
                click(window->findChild<QObject*>("confirmProceed"));
            else
                QTest::keyClick(window, Qt::Key_Return);
        });
        // Whatever happens above, the window closes: a test never hangs here.
        QTimer::singleShot(3000, &scope, [&] {
            if (QQuickWindow* window = presenter.activeWindow())
                window->close();
        });
        // The presenter is called directly, because ConfirmPrompt::present would replace the null
        // window with the feature window if there were one.
        presenter.present(kTrash, nullptr, answer.completion());
        returned = true;
        EXPECT_EQ(answer.choice, proceed ? Choice::proceed : Choice::cancel);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(harness.warnings().isEmpty()) << qPrintable(harness.warnings().join('\n'));
    }
}

TEST(ConfirmPrompt, TheWindowNamedMainHostsUnlessTheCallerNamesOne)
{
    QWindow other;
    QWindow main;
    // Another window with the old identifier never wins over the main one.
    QWindow impostor;
    impostor.setObjectName("main");
    main.setObjectName(ProgramIdentity::kMainWindowName);
    EXPECT_EQ(ConfirmPrompt::featureWindow(), &main);

    // This presenter shows nothing: it keeps what it was handed and proceeds at once, so the
    // choice of window and the building of the request can be checked alone.
    struct Recorder : ConfirmPrompt::Presenter {
        QWindow* host = nullptr;
        Request request;
        void present(const Request& r, QWindow* h, ConfirmPrompt::Completion done) override
        {
            request = r;
            host = h;
            done(Choice::proceed);
        }
    } recorder;
    ConfirmPrompt::installPresenter(&recorder);
    Answer answer;
    ConfirmPrompt::present("Reset?", "", "Reset", false, nullptr, answer.completion());
    EXPECT_EQ(recorder.host, &main);
    // The short form of present fills in the rest of the request: false gives the standard tint,
    // and true, in the next call, the destructive one.
    EXPECT_EQ(recorder.request, (Request{"Reset?", "", "Reset", ConfirmPrompt::Style::warning,
                                         ConfirmPrompt::Tint::standard}));
    ConfirmPrompt::present("Move?", "", "Move to Trash", true, &other, answer.completion());
    EXPECT_EQ(recorder.host, &other);
    EXPECT_EQ(recorder.request.tint, ConfirmPrompt::Tint::destructive);
    EXPECT_EQ(answer.choice, Choice::proceed);
    // The recorder lives on this function's stack, so it must be uninstalled before the function
    // ends or the global pointer would dangle.
    ConfirmPrompt::installPresenter(nullptr);
}

// The presenter may go while its modal window waits (the application quits
// under it): the prompt answers Cancel once and nothing touches the gone
// presenter afterwards.
TEST(ConfirmPrompt, APresenterThatGoesDuringTheModalWaitCancelsCleanly)
{
    QmlHarness harness;
    // It is on the heap so that the timer can delete it in the middle of its own present call. The
    // lambdas hold the pointer by reference, so once it is nulled the later timer leaves it alone.
    auto* presenter = new QmlConfirmPresenter(harness.engine());
    Answer answer;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        EXPECT_NE(presenter->activeWindow(), nullptr);
        delete presenter;
        presenter = nullptr;
    });
    // Never hang here, whatever happens above.
    QTimer::singleShot(3000, &scope, [&] {
        if (presenter && presenter->activeWindow())
            presenter->activeWindow()->close();
    });
    QPointer<QmlConfirmPresenter> watch(presenter);
    watch->present(kTrash, nullptr, answer.completion());
    // Null here proves the deletion happened during the call, as the timer needed the modal wait's
    // event loop to fire.
    EXPECT_EQ(presenter, nullptr);
    EXPECT_EQ(answer.choice, Choice::cancel);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(ConfirmPrompt::installedPresenter(), nullptr);
}

TEST(ConfirmPrompt, TrashRedFollowsAppearanceAndContrast)
{
    // The first argument is dark, the second raised contrast.
    EXPECT_EQ(TrashEmptyColor::color(false, false), QColor("#C62828"));
    EXPECT_EQ(TrashEmptyColor::color(false, true), QColor("#B71C1C"));
    EXPECT_EQ(TrashEmptyColor::color(true, false), QColor("#FF7B72"));
    EXPECT_EQ(TrashEmptyColor::color(true, true), QColor("#FF8A80"));

    // The shown button repaints when the appearance changes.
    AppearanceSource::instance().force(Appearance::light);
    Host host;
    // The completion is empty, and the prompt is still unanswered when the Host goes, so
    // cancelling it must cope with having nobody to tell.
    ConfirmPrompt::present(kTrash, host.window(), {});
    QObject* alert = host.sheetChild("confirmAlert");
    EXPECT_EQ(alert->property("proceedColor").value<QColor>(), QColor("#C62828"));
    // The same alert object is read again without reloading, so the colour can change only if it
    // follows the appearance live: #C62828 in light becomes #FF7B72 in dark.
    AppearanceSource::instance().force(Appearance::dark);
    EXPECT_EQ(alert->property("proceedColor").value<QColor>(), QColor("#FF7B72"));
    EXPECT_FALSE(host.sheetChild("confirmBadge")->property("visible").toBool());
    AppearanceSource::instance().force(std::nullopt);
}

// Renders both alerts as sheets in both appearances for review.
TEST(ConfirmPrompt, RendersAsASheetInBothAppearances)
{
    const Request common{"Move 14 items to the Trash?", "They take 2.4 GB. You can put them back from the Trash.",
                         "Move to Trash", ConfirmPrompt::Style::warning, ConfirmPrompt::Tint::destructive};
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Two requests in two appearances give four images, such as
        // design-confirm-trash-light.png. Each has its own Host, since a second prompt on a busy
        // presenter would be declined.
        for (const auto& [request, file] : {std::pair{kTrash, "trash"}, std::pair{common, "common"}}) {
            Host host;
            ConfirmPrompt::present(request, host.window(), {});
            host.harness.settle();
            EXPECT_TRUE(host.harness.savePng(renderDirectory() + "/design-confirm-" + file + "-" + name + ".png"));
            EXPECT_TRUE(host.harness.warnings().isEmpty()) << qPrintable(host.harness.warnings().join('\n'));
        }
    }
    AppearanceSource::instance().force(std::nullopt);
}

} // namespace

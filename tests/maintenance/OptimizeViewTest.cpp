/*
 * Takes the real OptimizeView through scanning, ready, working, failed and clean, over a store
 * with faked tasks. The gates hold the inspection and the run, so those passing phases last long
 * enough to be read and drawn. Clicks on named items drive the store, and the texts and visibility
 * of other items are compared with the state that follows. The steps build on one another: the
 * ticks, results and open gates of one step are still there in the next.
 */
#include "OptimizeFakes.h"
#include "ScreenTestSupport.h"
#include "design/AppearanceSource.h"
#include "design/ConfirmPrompt.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

namespace {

using OptimizeFakes::FakeTasks;
using ScreenTestSupport::findNamed;

using Status = OptimizeTask::Status;
using TestEnvironment::waitUntil;

// The same 1060 by 760 is passed to loadText as the window size.
const QByteArray kOptimizeView = "import QtQuick\nimport Larkspan.Maintenance\nOptimizeView { width: 1060; height: 760 }\n";

class OptimizeViewTest : public ScreenTestSupport::ScreenTest {
protected:
    // Searches the window anew at each call, so tests need not hold an item across a change of
    // phase.
    QQuickItem* item(const QString& name) { return findNamed(harness.window()->contentItem(), name); }
    QString text(const QString& name) { return ScreenTestSupport::textOf(harness, name); }
    void click(QQuickItem* target) { ScreenTestSupport::click(harness, target); }
    void unblocked() { ScreenTestSupport::awaitUnblocked(harness); }
    void render(const QString& name) { ScreenTestSupport::renderBoth(harness, QStringLiteral("optimize"), name); }

    // The harness goes first, then the store its screen shows, then the fake.
    FakeTasks fake;
    // Made inside the test and not with the fixture, because the gates must be set before system()
    // copies them.
    std::unique_ptr<OptimizeStore> made;
    QmlHarness harness;
};

TEST_F(OptimizeViewTest, EveryPhaseDrawsWithoutAWarning)
{
    fake.inspectGate = std::make_shared<QSemaphore>(0);
    fake.runGate = std::make_shared<QSemaphore>(0);
    fake.found = {{"cache_refresh", Status::needsAttention}, {"fix_broken_configs", Status::needsAttention},
                  {"sqlite_vacuum", Status::unavailable}, {"network_optimization", Status::unknown},
                  {"prevent_network_dsstore", Status::unknown}, {"disk_verify", Status::skipped}};
    fake.outcome = {{"network_optimization", Status::failed}};
    made = std::make_unique<OptimizeStore>(fake.system());
    OptimizeStore& store = *made;
    // Idle until the screen comes on; its first showing inspects.
    ASSERT_TRUE(harness.loadText(kOptimizeView, {{QStringLiteral("store"), QVariant::fromValue(&store)}}, {1060, 760}))
        << harness.warnings().join('\n').toStdString();
    // The closed gate keeps the inspection from finishing, so the phase can be checked without a
    // wait.
    ASSERT_EQ(store.phase().kind(), LoadPhase::Kind::scanning);
    EXPECT_EQ(text(QStringLiteral("optimizeHeadline")), QStringLiteral("Checking 9 maintenance tasks\u2026"));
    harness.settle(200);
    render(QStringLiteral("scanning"));
    fake.inspectGate->release();
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind() == LoadPhase::Kind::ready; }));
    unblocked();
    // cache_refresh and fix_broken_configs make the two. The unknown, unavailable and skipped
    // tasks are not counted.
    EXPECT_EQ(text(QStringLiteral("optimizeHeadline")), QStringLiteral("2 of 9 maintenance tasks need attention"));
    // None of the default ticks is for a task that asks for a password.
    EXPECT_TRUE(item(QStringLiteral("nothingPrivileged"))->isVisible());
    render(QStringLiteral("ready"));

    // Ticking the flush lists it among what asks for a password; the run asks first.
    click(findNamed(item(QStringLiteral("taskRow:network_optimization")), QStringLiteral("taskCheckbox")));
    EXPECT_TRUE(OptimizeFakes::taskIn(store, "network_optimization").isSelected);
    EXPECT_TRUE(item(QStringLiteral("fingerprintHint"))->isVisible());
    // A task that cannot be chosen ignores the click.
    click(findNamed(item(QStringLiteral("taskRow:sqlite_vacuum")), QStringLiteral("taskCheckbox")));
    click(item(QStringLiteral("runButton")));
    // The presenter has not been told to proceed yet, so this first request is turned down and the
    // store stays ready with its ticks unchanged.
    ASSERT_TRUE(waitUntil([&] { return presenter.asked.size() == 1; }));
    EXPECT_TRUE(presenter.asked.first().message.contains(QStringLiteral("\u2022 DNS Flush. ")));
    EXPECT_EQ(store.phase().kind(), LoadPhase::Kind::ready); // cancelled
    // From here on the presenter agrees, so the same button now leads to a run.
    presenter.answer = ConfirmPrompt::Choice::proceed;
    click(item(QStringLiteral("runButton")));
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind() == LoadPhase::Kind::working; }));
    harness.settle(200);
    render(QStringLiteral("working"));
    // The fake returns the permit after taking it, so this one release also lets the later clean
    // run through.
    fake.runGate->release();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && store.phase().kind() == LoadPhase::Kind::ready; }));
    unblocked();
    // A result with a failure goes to the banner; the toast is kept for a clean one.
    EXPECT_TRUE(item(QStringLiteral("optimizeBanner"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("optimizeToast"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("optimizeHeadline")), QStringLiteral("1 task failed"));
    // The run unticked the tasks it performed, so nothing is left to start.
    EXPECT_FALSE(item(QStringLiteral("runButton"))->isEnabled());
    render(QStringLiteral("failed"));

    // A clean run after it: the toast.
    fake.outcome.clear();
    // The existing store sees the cleared outcome, because the fake looks answers up during the
    // run and not when system() is called.
    click(findNamed(item(QStringLiteral("taskRow:prevent_network_dsstore")), QStringLiteral("taskCheckbox")));
    click(item(QStringLiteral("runButton")));
    // hasLastResult() is still true from the failed run, so the wait watches the kind turn from
    // warning to success.
    ASSERT_TRUE(waitUntil([&] { return store.lastResultKind() == u"success" && store.phase().kind() == LoadPhase::Kind::ready; }));
    unblocked();
    EXPECT_TRUE(item(QStringLiteral("optimizeToast"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("optimizeToast")), QStringLiteral("Optimization pass complete."));
    render(QStringLiteral("clean"));
    // Checked last so that it covers warnings from every step above.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace

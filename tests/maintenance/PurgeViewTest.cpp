/*
 * Drives the purge screen through one long visit: a held scan, the rows, ticking, cancelling,
 * moving and an empty result. A real PurgeStore works on a fake system; the test alters the fake,
 * acts through clicks or the store, waits on the store's phase and then reads the drawn items by
 * objectName. Stages build on the state the one before left, so they can't be reordered.
 */
#include "PurgeFakes.h"
#include "ScreenTestSupport.h"
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "design/ConfirmPrompt.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_MaintenancePlugin)

namespace {

using PurgeFakes::row;
using ScreenTestSupport::findNamed;
using TestEnvironment::waitUntil;

const QByteArray kPurgeView = "import QtQuick\nimport Larkspan.Maintenance\nPurgeView { width: 1000; height: 760 }\n";

class PurgeViewTest : public ScreenTestSupport::ScreenTest {
protected:
    // Returns the outcome because gtest's ASSERT macros need a void function; the caller has to
    // assert on it, or the test goes on without a view.
    bool load(QmlHarness& harness, PurgeStore& store)
    {
        const bool loaded = harness.loadText(kPurgeView, {{QStringLiteral("store"), QVariant::fromValue(&store)}}, {1000, 760});
        EXPECT_TRUE(loaded) << harness.warnings().join('\n').toStdString();
        return loaded;
    }
    QQuickItem* item(QmlHarness& harness, const QString& name) { return findNamed(harness.window()->contentItem(), name); }
    QString text(QmlHarness& harness, const QString& name) { return ScreenTestSupport::textOf(harness, name); }
    void click(QmlHarness& harness, QQuickItem* target) { ScreenTestSupport::click(harness, target); }
    void render(QmlHarness& harness, const QString& name) { ScreenTestSupport::renderBoth(harness, QStringLiteral("purge"), name); }
};

TEST_F(PurgeViewTest, EveryPhaseDrawsWithoutAWarning)
{
    // The order of declaration matters: the harness is destroyed before the store, and the store
    // before the fake it was built from.
    PurgeFakes::System fake;
    // A semaphore at zero holds the scan until the release below, so the scanning phase lasts long
    // enough to be drawn.
    fake.scanGate = std::make_shared<QSemaphore>(0);
    fake.roots = {QDir::homePath() + QStringLiteral("/Projects"), QDir::homePath() + QStringLiteral("/Code/zive-tools")};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The size counts once per path, so the first row stands for 2 x 206 MB; with the ticked 31 MB
    // row that makes 443.0 MB, and the 240 MB api row later brings it to 683.0 MB. Storefront has
    // two rows, and the header counts rows, not folders: 2 of 4.
    fake.rows = {row("/home/u/Projects/storefront", {"/home/u/Projects/storefront/.next", "/home/u/Projects/storefront/node_modules"},
                     206'000'000, true, now.addDays(-40)),
                 row("/home/u/Projects/storefront", {"/home/u/Projects/storefront/.venv"}, 96'000'000, false, now.addDays(-40)),
                 row("/home/u/Code/api", {"/home/u/Code/api/target"}, 240'000'000, false, now.addDays(-2)),
                 row("/home/u/Code/legacy-tool", {"/home/u/Code/legacy-tool/vendor/bundle"}, 31'000'000, true)};
    fake.rows[1].kinds = {QStringLiteral(".venv")};
    PurgeStore store(fake.system());
    QmlHarness harness;
    ASSERT_TRUE(load(harness, store));

    // The first visit scans: the busy panel until the scan ends.
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind() == LoadPhase::Kind::scanning; }));
    harness.settle(200);
    render(harness, QStringLiteral("scanning"));
    fake.scanGate->release();
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind() == LoadPhase::Kind::ready; }));
    harness.settle(100);
    // The zive-tools root is left out of the line; when it is the sole root, as in the last stage,
    // the line reads as if none were configured.
    EXPECT_EQ(text(harness, QStringLiteral("scanRootsLine")), QStringLiteral("~/Projects"));
    EXPECT_EQ(text(harness, QStringLiteral("trashButton")), QStringLiteral("Trash 443.0\u00a0MB"));
    EXPECT_EQ(harness.find(QStringLiteral("purgeHeader"))->property("subtitle").toString(),
              QStringLiteral("2 of 4 projects selected"));
    QQuickItem* apiRow = item(harness, QStringLiteral("artifactRow:api"));
    ASSERT_NE(apiRow, nullptr);
    // Touched two days ago: its age in orange, its row unticked.
    EXPECT_EQ(findNamed(apiRow, QStringLiteral("artifactAge"))->property("color").value<QColor>(),
              PaletteTokens::resolve(ColorToken::orange, Appearance::light));
    EXPECT_EQ(findNamed(item(harness, QStringLiteral("artifactRow:legacy-tool")), QStringLiteral("artifactAge"))->property("text"),
              QStringLiteral("\u2014"));
    render(harness, QStringLiteral("ready"));

    // Ticking a row changes the count, the amount and the button at once.
    click(harness, findNamed(apiRow, QStringLiteral("artifactCheckbox")));
    EXPECT_EQ(harness.find(QStringLiteral("purgeHeader"))->property("subtitle").toString(),
              QStringLiteral("3 of 4 projects selected"));
    EXPECT_EQ(text(harness, QStringLiteral("trashButton")), QStringLiteral("Trash 683.0\u00a0MB"));

    // Cancel moves nothing; confirming moves and shows the summary, which
    // stays through the rescan.
    click(harness, item(harness, QStringLiteral("trashButton")));
    ASSERT_EQ(presenter.asked.size(), 1);
    EXPECT_EQ(presenter.asked.first().title, QStringLiteral("Move 683.0\u00a0MB of build output to the Trash?"));
    EXPECT_TRUE(fake.movedPaths.isEmpty());
    presenter.answer = ConfirmPrompt::Choice::proceed;
    // Changes what the next scan returns, not the rows the store already holds: the move still
    // takes the ticked ones, while the rescan brings back unticked rows and so a disabled button.
    for (ProjectArtifact& r : fake.rows)
        r.isSelected = false;
    click(harness, item(harness, QStringLiteral("trashButton")));
    // The phase is already ready before the click, so the result is awaited too; ready then means
    // the rescan has ended.
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && store.phase().kind() == LoadPhase::Kind::ready; }));
    ASSERT_EQ(fake.movedPaths.size(), 1);
    // Paths, not rows: two of storefront, one of api and one of legacy-tool.
    EXPECT_EQ(fake.movedPaths.first().size(), 4);
    harness.settle(100);
    EXPECT_TRUE(item(harness, QStringLiteral("purgeToast"))->isVisible());
    EXPECT_FALSE(item(harness, QStringLiteral("trashButton"))->isEnabled());
    render(harness, QStringLiteral("moved"));

    // Nothing found: the empty state names how many folders were searched.
    fake.rows.clear();
    fake.roots = {QDir::homePath() + QStringLiteral("/Code/zive-tools")};
    store.rescan();
    // The count tells the new scan from the old one, whose ready phase would end the wait at once.
    ASSERT_TRUE(waitUntil([&] { return store.count() == 0 && store.phase().kind() == LoadPhase::Kind::ready; }));
    harness.settle(100);
    EXPECT_TRUE(item(harness, QStringLiteral("purgeEmpty"))->isVisible());
    EXPECT_EQ(text(harness, QStringLiteral("scanRootsLine")), QStringLiteral("No scan paths configured"));
    EXPECT_EQ(text(harness, QStringLiteral("trashButton")), QStringLiteral("Trash 0\u00a0B"));
    render(harness, QStringLiteral("empty"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace

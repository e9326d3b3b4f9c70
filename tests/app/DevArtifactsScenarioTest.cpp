// Dev Artifacts in the running program on the demo home: a new user opens
// the screen, finds the project left alone for a month ticked and the one
// touched today not, confirms the move (Return only cancels), and sees the
// folder in the fixture's Trash and the summary; the header follows the
// window's size whenever the screen shows.
#include "support/AppScenario.h"

#include <QDir>
#include <QFileInfo>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The check boxes of the rows of one project, in drawing order.
QList<QQuickItem*> boxesOf(AppScenario& scenario, const QString& project)
{
    QList<QQuickItem*> boxes;
    for (QQuickItem* row : AppScenario::shownItemsIn(scenario.window()->contentItem(), QStringLiteral("artifactRow:") + project))
        boxes.append(AppScenario::itemIn(row, QStringLiteral("artifactCheckbox")));
    return boxes;
}

TEST(DevArtifactsScenario, TheMonthOldProjectsBuildOutputGoesToTheTrash)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.purge")));
    ASSERT_TRUE(scenario.waitUntil([&] { return boxesOf(scenario, QStringLiteral("billing-api")).size() == 2; }))
        << scenario.report();
    // The project's own row is ticked; its virtual environment and the
    // project touched today are not.
    const QList<QQuickItem*> billing = boxesOf(scenario, QStringLiteral("billing-api"));
    const QList<QQuickItem*> storefront = boxesOf(scenario, QStringLiteral("storefront"));
    ASSERT_EQ(storefront.size(), 1);
    EXPECT_EQ(billing.at(0)->property("checkState").toString(), QStringLiteral("on"));
    EXPECT_EQ(billing.at(1)->property("checkState").toString(), QStringLiteral("off"));
    EXPECT_EQ(storefront.at(0)->property("checkState").toString(), QStringLiteral("off"));
    const QString trashTitle = scenario.text(QStringLiteral("trashButton"));
    EXPECT_EQ(trashTitle, QStringLiteral("Trash 2.5\u00a0MB"));
    EXPECT_EQ(scenario.text(QStringLiteral("badge.purge")), QStringLiteral("5.0\u00a0MB"));
    scenario.savePngs(QStringLiteral("dev-artifacts"));
    QStringList faults = scenario.checkLayouts(QStringLiteral("dev-artifacts"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    const QStringList tabs = scenario.tabFaults({QStringLiteral("scanPathsButton"), QStringLiteral("rescanButton"),
                                                 QStringLiteral("trashButton"), QStringLiteral("artifactCheckbox")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();

    const QString modules = scenario.home() + QStringLiteral("/Projects/billing-api/node_modules");
    const QString venv = scenario.home() + QStringLiteral("/Projects/billing-api/.venv");
    // Return in the prompt cancels: nothing moves.
    ASSERT_TRUE(scenario.click(QStringLiteral("trashButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    EXPECT_EQ(scenario.text(QStringLiteral("confirmTitle")), QStringLiteral("Move 2.5\u00a0MB of build output to the Trash?"));
    scenario.savePngs(QStringLiteral("dev-artifacts-asked"));
    scenario.press(Qt::Key_Return);
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("confirmProceed")); }));
    scenario.settle(200);
    EXPECT_TRUE(QFileInfo::exists(modules));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("purgeToast")));

    ASSERT_TRUE(scenario.click(QStringLiteral("trashButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("purgeToast")); })) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("purgeToast")), QStringLiteral("Moved 1 item to the Trash \u2014 2.5\u00a0MB reclaimed."));
    EXPECT_FALSE(QFileInfo::exists(modules));
    EXPECT_TRUE(QFileInfo::exists(venv));
    const QStringList trashed = QDir(scenario.home() + QStringLiteral("/.Trash")).entryList({QStringLiteral("*-node_modules")}, QDir::Dirs);
    EXPECT_EQ(trashed.size(), 1) << trashed.join(u',').toStdString();
    // The rescan lists what stayed, nothing ticked.
    EXPECT_TRUE(scenario.waitUntil([&] { return boxesOf(scenario, QStringLiteral("billing-api")).size() == 1; }));
    EXPECT_EQ(scenario.text(QStringLiteral("trashButton")), QStringLiteral("Trash 0\u00a0B"));
    EXPECT_FALSE(scenario.item(QStringLiteral("trashButton"))->isEnabled());
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("busyPanel")); }));
    scenario.savePngs(QStringLiteral("dev-artifacts-moved"));
    faults = scenario.checkLayouts(QStringLiteral("dev-artifacts-moved"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Where the scanned folders' line stands against the room the header gives
// it: as wide as its text, at most 420 points and at most what the header
// leaves beside the figure and the buttons, never under 140; empty when so.
std::string rootsLineFault(AppScenario& scenario)
{
    QQuickItem* line = scenario.item(QStringLiteral("scanRootsLine"));
    QQuickItem* header = scenario.item(QStringLiteral("purgeHeader"));
    QQuickItem* first = scenario.item(QStringLiteral("scanPathsButton"));
    QQuickItem* last = scenario.item(QStringLiteral("trashButton"));
    if (!line || !header || !first || !last)
        return "the header is not shown";
    const qreal buttons = last->mapToScene(QPointF(last->width(), 0)).x() - first->mapToScene(QPointF(0, 0)).x();
    const qreal room = header->property("roomBesideFigure").toReal() - buttons;
    const qreal wanted = std::max<qreal>(140, std::min({line->implicitWidth(), qreal(420), room}));
    // A line as wide as its text holds it on one line.
    const bool fits = line->width() + 0.5 >= line->implicitWidth();
    if (std::abs(line->width() - wanted) <= 1 && (!fits || line->property("lineCount").toInt() == 1))
        return {};
    return QStringLiteral("the line is %1 points wide over %2 lines; its text wants %3 and the header leaves %4")
        .arg(line->width())
        .arg(line->property("lineCount").toInt())
        .arg(line->implicitWidth())
        .arg(room)
        .toStdString();
}

// Dev Artifacts, made afresh at whatever size the window took while another
// screen showed, lays its header out at that size, and follows the window
// while it shows: the scanned folders take the room beside the buttons (one
// line at the default size), never a narrow column beside empty room.
TEST(DevArtifactsScenario, TheHeaderFollowsTheWindowsSizeWheneverItShows)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QQuickWindow* window = scenario.window();
    const QSize standard = window->size();
    const auto resize = [&](QSize size) {
        window->resize(size);
        return scenario.waitUntil([&] { return window->size() == size; });
    };
    const auto open = [&] {
        return scenario.click(QStringLiteral("sidebarRow.purge")) && scenario.waitUntil([&] {
                   return boxesOf(scenario, QStringLiteral("billing-api")).size() == 2
                       && !scenario.isShown(QStringLiteral("busyLayer"));
               });
    };
    const auto followsRoom = [&] { return rootsLineFault(scenario).empty(); };
    // At the default size the line has room for the whole text.
    const auto oneLine = [&] {
        return followsRoom() && scenario.item(QStringLiteral("scanRootsLine"))->property("lineCount").toInt() == 1;
    };

    // Listed once: the screen is made with its rows from then on.
    ASSERT_TRUE(open()) << scenario.report();
    for (const QSize size : {window->minimumSize(), standard}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.history")));
        ASSERT_TRUE(resize(size));
        ASSERT_TRUE(open()) << scenario.report();
        EXPECT_TRUE(size == standard ? scenario.waitUntil(oneLine) : scenario.waitUntil(followsRoom))
            << rootsLineFault(scenario);
    }
    scenario.savePngs(QStringLiteral("dev-artifacts-reopened"));

    // Small and large again while it shows.
    ASSERT_TRUE(resize(window->minimumSize()));
    scenario.settle(100);
    EXPECT_TRUE(scenario.waitUntil(followsRoom)) << rootsLineFault(scenario);
    scenario.savePngs(QStringLiteral("dev-artifacts-reopened-smallest"));
    ASSERT_TRUE(resize(standard));
    EXPECT_TRUE(scenario.waitUntil(oneLine)) << rootsLineFault(scenario);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

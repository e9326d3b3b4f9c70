// Dev Artifacts in the running program on the demo home: a new user opens
// the screen, finds the project left alone for a month ticked and the one
// touched today not, confirms the move (Return only cancels), and sees the
// folder in the fixture's Trash and the summary.
#include "support/AppScenario.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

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
    EXPECT_EQ(trashTitle, QStringLiteral("Trash 2.5 MB"));
    EXPECT_EQ(scenario.text(QStringLiteral("badge.purge")), QStringLiteral("5.0 MB"));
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
    EXPECT_EQ(scenario.text(QStringLiteral("confirmTitle")), QStringLiteral("Move 2.5 MB of build output to the Trash?"));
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
    EXPECT_EQ(scenario.text(QStringLiteral("purgeToast")), QStringLiteral("Moved 1 item to the Trash \u2014 2.5 MB reclaimed."));
    EXPECT_FALSE(QFileInfo::exists(modules));
    EXPECT_TRUE(QFileInfo::exists(venv));
    const QStringList trashed = QDir(scenario.home() + QStringLiteral("/.Trash")).entryList({QStringLiteral("*-node_modules")}, QDir::Dirs);
    EXPECT_EQ(trashed.size(), 1) << trashed.join(u',').toStdString();
    // The rescan lists what stayed, nothing ticked.
    EXPECT_TRUE(scenario.waitUntil([&] { return boxesOf(scenario, QStringLiteral("billing-api")).size() == 1; }));
    EXPECT_EQ(scenario.text(QStringLiteral("trashButton")), QStringLiteral("Trash 0 B"));
    EXPECT_FALSE(scenario.item(QStringLiteral("trashButton"))->isEnabled());
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("busyPanel")); }));
    scenario.savePngs(QStringLiteral("dev-artifacts-moved"));
    faults = scenario.checkLayouts(QStringLiteral("dev-artifacts-moved"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

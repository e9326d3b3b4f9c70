// The Disk Map in the running program on the demo home: a new user opens it,
// sees the home measured, opens a folder and goes back, switches the view,
// ticks a file and moves it to the Trash after the confirmation; a request
// from elsewhere to show an item switches to the Whole disk pane.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "diskmap/SpaceMapStore.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// The contents row whose name reads `name`, once it is on screen.
QQuickItem* contentsRow(AppScenario& scenario, const QString& name)
{
    QQuickItem* list = scenario.item(QStringLiteral("contentsList"));
    if (!list)
        return nullptr;
    for (int i = 0; i < 200; ++i) {
        QQuickItem* row = AppScenario::itemIn(list, QStringLiteral("entryRow.") + QString::number(i));
        if (!row)
            break;
        if (row->property("name").toString() == name)
            return row;
    }
    return nullptr;
}

// The row is on screen and the busy panel of the measurement has gone.
bool showsRow(AppScenario& scenario, const QString& name)
{
    return scenario.waitUntil([&] {
        return contentsRow(scenario, name) && AppScenario::isShown(contentsRow(scenario, name))
            && !scenario.isShown(QStringLiteral("busyLayer"));
    });
}

TEST(DiskMapScenario, ANewUserMeasuresOpensAndMovesAFileToTheTrash)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();

    // Disk Map opens on the Folder pane and measures the home.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("Projects"))) << scenario.report();
    EXPECT_FALSE(scenario.item(QStringLiteral("backButton"))->isEnabled());
    EXPECT_TRUE(scenario.isShown(QStringLiteral("treemap")));
    scenario.savePngs(QStringLiteral("disk-map-home"));

    // Open a folder from its row, then go back.
    ASSERT_TRUE(scenario.click(contentsRow(scenario, QStringLiteral("Projects"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("storefront"))) << scenario.report();
    EXPECT_TRUE(scenario.item(QStringLiteral("backButton"))->isEnabled());
    ASSERT_TRUE(scenario.click(QStringLiteral("backButton")));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("Projects")));
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.item(QStringLiteral("backButton"))->isEnabled(); }));

    // The other views of the same folder.
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Sunburst")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("sunburst")); }));
    scenario.savePngs(QStringLiteral("disk-map-sunburst"));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.List")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("listRows")); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Treemap")));

    // Down to a file, ticked, moved after the confirmation.
    ASSERT_TRUE(scenario.click(contentsRow(scenario, QStringLiteral("Projects"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("storefront")));
    ASSERT_TRUE(scenario.click(contentsRow(scenario, QStringLiteral("storefront"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("package.json"))) << scenario.report();
    QQuickItem* row = contentsRow(scenario, QStringLiteral("package.json"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(row, QStringLiteral("entryCheck.") + row->property("index").toString())));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("moveToTrash")); })) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("selectionName")), QStringLiteral("package.json"));
    ASSERT_TRUE(scenario.click(QStringLiteral("moveToTrash")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("confirmProceed")), QStringLiteral("Move to Trash"));
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("moveToast")); })) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("moveToast")),
              QString::fromUtf8("Moved \u201Cpackage.json\u201D to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Projects/storefront/package.json")));
    EXPECT_TRUE(scenario.waitUntil([&] { return contentsRow(scenario, QStringLiteral("package.json")) == nullptr; }));
    scenario.savePngs(QStringLiteral("disk-map-moved"));

    // Another feature asks to show an item in the map: the Whole disk pane.
    scenario.app().analyze()->show(home + QStringLiteral("/Projects"));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("wholeDiskPlaceholder")); }));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

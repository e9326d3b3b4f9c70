// The Disk Map in the running program on the demo home: a new user opens it,
// sees the home measured, opens a folder and goes back, switches the view,
// ticks a file and moves it to the Trash after the confirmation; a request
// from elsewhere to show an item switches to the Whole disk pane.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "diskmap/SpaceMapStore.h"
#include "platform/HostLayout.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace {

// The contents row whose name reads `name`, scrolled into view as a user
// would before clicking it (the demo home's larger folders come first).
QQuickItem* contentsRow(AppScenario& scenario, const QString& name)
{
    QQuickItem* list = scenario.item(QStringLiteral("contentsList"));
    if (!list)
        return nullptr;
    const int count = list->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        const QString rowName = QStringLiteral("entryRow.") + QString::number(i);
        QQuickItem* row = AppScenario::itemIn(list, rowName);
        if (!row || row->property("name").toString() == name) {
            // Rows past the fold are made only once scrolled to.
            constexpr int contain = 4; // ListView.Contain
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, contain));
            row = AppScenario::itemIn(list, rowName);
        }
        if (row && row->property("name").toString() == name)
            return row;
    }
    return nullptr;
}

// The contents row, scrolled to.
QQuickItem* shownRow(AppScenario& scenario, const QString& name)
{
    QQuickItem* row = contentsRow(scenario, name);
    scenario.scrollIntoView(row);
    return row;
}

// The row is on screen and the busy panel of the measurement has gone.
bool showsRow(AppScenario& scenario, const QString& name)
{
    return scenario.waitUntil([&] {
        QQuickItem* row = contentsRow(scenario, name);
        return row && scenario.scrollIntoView(row) && !scenario.isShown(QStringLiteral("busyLayer"));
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
    // The path starts at this machine's disk, named as such, and the
    // sidebar names the disk by its own label or as the startup disk.
    EXPECT_EQ(scenario.text(QStringLiteral("crumb.0")), QStringLiteral("Startup disk"));
    const QString label = QStorageInfo(HostLayout::current()->dataVolume).name().trimmed();
    EXPECT_EQ(scenario.text(QStringLiteral("volumeName")), label.isEmpty() ? QStringLiteral("Startup disk") : label);
    EXPECT_TRUE(scenario.scrollIntoView(scenario.item(QStringLiteral("treemap"))));
    scenario.savePngs(QStringLiteral("disk-map-home"));

    // Open a folder from its row, then go back.
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("Projects"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("storefront"))) << scenario.report();
    EXPECT_TRUE(scenario.item(QStringLiteral("backButton"))->isEnabled());
    ASSERT_TRUE(scenario.click(QStringLiteral("backButton")));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("Projects")));
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.item(QStringLiteral("backButton"))->isEnabled(); }));

    // The other views of the same folder.
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Sunburst")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.scrollIntoView(scenario.item(QStringLiteral("sunburst"))); }));
    scenario.savePngs(QStringLiteral("disk-map-sunburst"));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.List")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.scrollIntoView(scenario.item(QStringLiteral("listRows"))); }));
    // To the Whole disk and back: the Folder pane draws a treemap again.
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("wholeDiskMap")); })) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Folder")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.scrollIntoView(scenario.item(QStringLiteral("treemap"))); }))
        << scenario.report();
    EXPECT_FALSE(scenario.isShown(QStringLiteral("listRows")));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Treemap")));

    // Down to a file, ticked, moved after the confirmation.
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("Projects"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("storefront")));
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("storefront"))));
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
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("wholeDiskMap")); }));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// A folder of many files: its Contents list scrolls inside the scrolling
// page, and the wheel over it moves the list alone, also at the list's ends.
TEST(DiskMapScenario, TheWheelMovesOneScrollAtATime)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString crowd = scenario.home() + QStringLiteral("/Crowd");
    ASSERT_TRUE(QDir().mkpath(crowd));
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(TestEnvironment::writeFile(crowd + QStringLiteral("/file-%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                                               1000 + i));

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("Crowd"))) << scenario.report();
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("Crowd"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("file-00.txt"))) << scenario.report();
    QQuickItem* list = scenario.item(QStringLiteral("contentsList"));
    QQuickItem* page = scenario.item(QStringLiteral("screenScroller"));
    ASSERT_TRUE(list && page);
    ASSERT_TRUE(list->property("interactive").toBool()) << "the list is short enough not to scroll";
    list->setProperty("contentY", list->property("originY"));
    ASSERT_TRUE(scenario.scrollIntoView(list));
    const qreal pageAt = page->property("contentY").toReal();
    const qreal listTop = list->property("contentY").toReal();

    // Down the list: the page stays.
    ASSERT_TRUE(scenario.wheel(list, -2));
    EXPECT_GT(list->property("contentY").toReal(), listTop);
    EXPECT_EQ(page->property("contentY").toReal(), pageAt);
    // At the list's end and past it: still the page stays.
    ASSERT_TRUE(scenario.wheel(list, -200));
    const qreal listEnd = list->property("contentY").toReal();
    ASSERT_TRUE(scenario.wheel(list, -5));
    EXPECT_EQ(list->property("contentY").toReal(), listEnd);
    EXPECT_EQ(page->property("contentY").toReal(), pageAt);
    // Back up past the list's top: the page stays.
    ASSERT_TRUE(scenario.wheel(list, 400));
    EXPECT_EQ(list->property("contentY").toReal(), listTop);
    EXPECT_EQ(page->property("contentY").toReal(), pageAt);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// The tile of the whole-disk map named `name` (its spoken control), once drawn.
// The map rebuilds its tiles when the tree changes (after a move or a
// put-back): a tile that went while the click waited for a frame is looked up
// again.
bool clickTile(AppScenario& scenario, const QString& name)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!scenario.waitUntil([&] {
                QQuickItem* map = scenario.item(QStringLiteral("wholeDiskMap"));
                return map && AppScenario::itemIn(map, name) && !scenario.isShown(QStringLiteral("busyLayer"));
            }))
            return false;
        if (scenario.click(AppScenario::itemIn(scenario.item(QStringLiteral("wholeDiskMap")), name)))
            return true;
    }
    return false;
}

bool openTile(AppScenario& scenario, const QString& name)
{
    return clickTile(scenario, name) && scenario.waitForItem(QStringLiteral("reviewOpen"))
        && scenario.click(QStringLiteral("reviewOpen"))
        && scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("reviewCard")); });
}

bool moveToTrash(AppScenario& scenario)
{
    return scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Move to Trash")); })
        && scenario.click(QStringLiteral("Move to Trash")) && scenario.waitForItem(QStringLiteral("confirmProceed"))
        && scenario.click(QStringLiteral("confirmProceed"));
}

TEST(DiskMapScenario, TheWholeDiskMapMovesAFileAndPutsItBack)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString file = scenario.home() + QStringLiteral("/Projects/storefront/src/app.js");
    ASSERT_TRUE(QFileInfo::exists(file));

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Whole disk")));
    // The fixture home is measured by the disk scanner.
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("progressLine")) == QStringLiteral("Up to date"); }))
        << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("mapBreadcrumb")), QStringLiteral("home"));
    EXPECT_NE(scenario.text(QStringLiteral("figure.ON DISK")), QStringLiteral("0 B"));
    // A home is the user's own files, all of it.
    EXPECT_EQ(scenario.text(QStringLiteral("figure.YOUR FILES")), scenario.text(QStringLiteral("figure.ON DISK")));
    EXPECT_EQ(scenario.text(QStringLiteral("figure.REST OF DISK")), QStringLiteral("0 B"));
    scenario.savePngs(QStringLiteral("whole-disk-home"));

    ASSERT_TRUE(openTile(scenario, QStringLiteral("Projects"))) << scenario.report();
    ASSERT_TRUE(openTile(scenario, QStringLiteral("storefront"))) << scenario.report();
    ASSERT_TRUE(openTile(scenario, QStringLiteral("src"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("mapBreadcrumb")), QStringLiteral("home/Projects/storefront/src"));
    ASSERT_TRUE(clickTile(scenario, QStringLiteral("app.js")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("reviewTitle")) == QStringLiteral("app.js"); }));
    scenario.savePngs(QStringLiteral("whole-disk-review"));

    // Moved after the confirmation; Undo in the toast puts it back.
    ASSERT_TRUE(moveToTrash(scenario)) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("toastUndo")); })) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("wholeDiskToast")), QString::fromUtf8("Moved \u201Capp.js\u201D to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("toastRevealInTrash")));
    scenario.savePngs(QStringLiteral("whole-disk-toast"));
    ASSERT_TRUE(scenario.click(QStringLiteral("toastUndo")));
    ASSERT_TRUE(scenario.waitUntil([&] { return QFileInfo::exists(file); }));
    EXPECT_TRUE(scenario.waitUntil([&] {
        return scenario.text(QStringLiteral("wholeDiskToast")) == QString::fromUtf8("Put \u201Capp.js\u201D back.");
    }));

    // Moved again; once the notice has gone the strip offers Undo, and
    // Ctrl+Z puts it back.
    scenario.app().analyze()->toastDuration = 0.3;
    ASSERT_TRUE(clickTile(scenario, QStringLiteral("app.js")));
    ASSERT_TRUE(moveToTrash(scenario)) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return !QFileInfo::exists(file) && scenario.isShown(QStringLiteral("statusStrip")); }))
        << scenario.report();
    EXPECT_TRUE(scenario.isShown(QStringLiteral("stripUndo")));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("stripRevealInTrash")));
    scenario.savePngs(QStringLiteral("whole-disk-strip"));
    scenario.press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(scenario.waitUntil([&] { return QFileInfo::exists(file); })) << scenario.report();
    // Back on the map where it was.
    EXPECT_TRUE(clickTile(scenario, QStringLiteral("app.js")));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

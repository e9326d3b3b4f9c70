// The Disk Map in the running program on the demo home: a new user opens it,
// sees the home measured, opens a folder and goes back, switches the view,
// ticks a file and moves it to the Trash after the confirmation; a request
// from elsewhere to show an item switches to the Whole disk pane. Both panes
// are worked by keyboard alone and fit the smallest and the default window.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "diskmap/ChartPaint.h"
#include "diskmap/SpaceMapStore.h"
#include "diskmap/TreemapView.h"
#include "platform/HostLayout.h"
#include "system/protection/SpaceMapRule.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QColor>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>
#include <QStorageInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <optional>
#include <string>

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

// The move is offered: shown, and pressable once the protection rules have
// judged the item (until then it shows, not yet pressable).
bool offersMove(AppScenario& scenario, const QString& button)
{
    return scenario.waitUntil([&] {
        QQuickItem* item = scenario.item(button);
        return item && scenario.isShown(button) && item->isEnabled();
    });
}

// The protected item's card says why it stays, and offers no move.
bool refuses(AppScenario& scenario, const QString& reason, const QString& button)
{
    return scenario.waitUntil([&] {
        return scenario.isShown(reason) && scenario.text(reason) == explanation(SpaceMapRule::homeFolder)
            && !scenario.isShown(button);
    });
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

    // A personal folder ticked: the card says why it stays.
    QQuickItem* documents = shownRow(scenario, QStringLiteral("Documents"));
    ASSERT_TRUE(documents);
    const QString documentsCheck = QStringLiteral("entryCheck.") + documents->property("index").toString();
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(documents, documentsCheck)));
    ASSERT_TRUE(refuses(scenario, QStringLiteral("refusalText"), QStringLiteral("moveToTrash"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("selectionName")), QStringLiteral("Documents"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(shownRow(scenario, QStringLiteral("Documents")), documentsCheck)));
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("selectionCard")); }));

    // Down to a file, ticked, moved after the confirmation.
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("Projects"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("storefront")));
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("storefront"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("package.json"))) << scenario.report();
    QQuickItem* row = contentsRow(scenario, QStringLiteral("package.json"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(row, QStringLiteral("entryCheck.") + row->property("index").toString())));
    ASSERT_TRUE(offersMove(scenario, QStringLiteral("moveToTrash"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("selectionName")), QStringLiteral("package.json"));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("refusalText")));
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
    return offersMove(scenario, QStringLiteral("Move to Trash")) && scenario.click(QStringLiteral("Move to Trash")) && scenario.waitForItem(QStringLiteral("confirmProceed"))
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
    EXPECT_NE(scenario.text(QStringLiteral("figure.ON DISK")), QStringLiteral("0\u00a0B"));
    // A home is the user's own files, all of it.
    EXPECT_EQ(scenario.text(QStringLiteral("figure.YOUR FILES")), scenario.text(QStringLiteral("figure.ON DISK")));
    EXPECT_EQ(scenario.text(QStringLiteral("figure.REST OF DISK")), QStringLiteral("0\u00a0B"));
    scenario.savePngs(QStringLiteral("whole-disk-home"));

    // A personal folder: the card says why it stays.
    ASSERT_TRUE(clickTile(scenario, QStringLiteral("Documents")));
    ASSERT_TRUE(refuses(scenario, QStringLiteral("reviewRefusal"), QStringLiteral("Move to Trash"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("reviewTitle")), QStringLiteral("Documents"));

    ASSERT_TRUE(openTile(scenario, QStringLiteral("Projects"))) << scenario.report();
    ASSERT_TRUE(openTile(scenario, QStringLiteral("storefront"))) << scenario.report();
    ASSERT_TRUE(openTile(scenario, QStringLiteral("src"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("mapBreadcrumb")), QStringLiteral("home/Projects/storefront/src"));
    ASSERT_TRUE(clickTile(scenario, QStringLiteral("app.js")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("reviewTitle")) == QStringLiteral("app.js"); }));
    ASSERT_TRUE(offersMove(scenario, QStringLiteral("Move to Trash"))) << scenario.report();
    EXPECT_FALSE(scenario.isShown(QStringLiteral("reviewRefusal")));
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

std::string joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

QQuickItem* focused(AppScenario& scenario)
{
    return scenario.window()->activeFocusItem();
}

QString focusedName(AppScenario& scenario)
{
    QQuickItem* item = focused(scenario);
    return item ? AppScenario::described(item) : QString();
}

// Tab until the focus is on an item whose name starts so; false after a
// window's worth of presses.
bool tabToPrefix(AppScenario& scenario, const QString& prefix)
{
    for (int presses = 0; presses < 60; ++presses) {
        if (focusedName(scenario).startsWith(prefix))
            return true;
        scenario.press(Qt::Key_Tab);
    }
    return focusedName(scenario).startsWith(prefix);
}

// The names on the Folder pane's path, in order.
QStringList crumbs(AppScenario& scenario)
{
    QStringList names;
    for (int i = 0; QQuickItem* crumb = scenario.item(QStringLiteral("crumb.") + QString::number(i)); ++i)
        names.append(crumb->property("text").toString());
    return names;
}

// The Folder pane's measurement has ended and its content takes the keyboard
// again (the busy panel, once up, stays a moment).
bool measured(AppScenario& scenario)
{
    QQuickItem* page = scenario.item(QStringLiteral("screenScroller"));
    return page && page->isEnabled() && !scenario.isShown(QStringLiteral("busyLayer"))
        && !scenario.isShown(QStringLiteral("busyWaitShield")) && scenario.item(QStringLiteral("contentsList")) != nullptr;
}

// The row is on screen and the content takes the keyboard.
bool showsMeasuredRow(AppScenario& scenario, const QString& name)
{
    return showsRow(scenario, name) && scenario.waitUntil([&] { return measured(scenario); });
}

bool wholeDiskScanned(AppScenario& scenario)
{
    return scenario.text(QStringLiteral("progressLine")) == QStringLiteral("Up to date");
}

// The Folder pane and the Whole disk pane by keyboard alone: every control a
// user can press is a Tab stop, both ways, wearing the ring; the pickers
// pick with the arrows; the map is one stop whose arrows move between tiles
// and whose Return opens the tile as a click does; the Contents list is one
// stop whose arrows move between rows, Return opening and Space ticking the
// row; the back button and the path's folders take Space and Return.
TEST(DiskMapKeyboardScenario, BothPanesAreWorkedByKeyboardAlone)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(showsMeasuredRow(scenario, QStringLiteral("Projects"))) << scenario.report();

    QStringList tabs = scenario.tabFaults({QStringLiteral("mapPicker"), QStringLiteral("viewPicker"),
                                           QStringLiteral("crumb.0"), QStringLiteral("treemapChart"),
                                           QStringLiteral("entryRow."), QStringLiteral("largeFileRow.")});
    EXPECT_TRUE(tabs.isEmpty()) << "Folder pane:\n" << joined(tabs);

    // The View picker: the arrows pick; each chart is one stop.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("viewPicker")));
    EXPECT_TRUE(AppScenario::focusShown(focused(scenario)));
    scenario.press(Qt::Key_Right);
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("sunburstChart")));
    tabs = scenario.tabFaults({QStringLiteral("viewPicker"), QStringLiteral("sunburstChart")});
    EXPECT_TRUE(tabs.isEmpty()) << "Sunburst:\n" << joined(tabs);
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("sunburstChart")));
    QQuickItem* sunburst = scenario.item(QStringLiteral("sunburst"));
    const QString firstSector = sunburst->property("keyId").toString();
    scenario.press(Qt::Key_Right);
    EXPECT_NE(sunburst->property("keyId").toString(), firstSector);
    EXPECT_EQ(sunburst->property("hoveredId").toString(), sunburst->property("keyId").toString())
        << "the sector the arrows reached does not stand out";
    scenario.press(Qt::Key_Left);
    EXPECT_EQ(sunburst->property("keyId").toString(), firstSector);
    scenario.savePngs(QStringLiteral("disk-map-sunburst-keyboard"));
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("viewPicker")));
    scenario.press(Qt::Key_Right);
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("listRows")));
    tabs = scenario.tabFaults({QStringLiteral("viewPicker"), QStringLiteral("entryRow.")});
    EXPECT_TRUE(tabs.isEmpty()) << "List:\n" << joined(tabs);
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("viewPicker")));
    scenario.press(Qt::Key_Left);
    scenario.press(Qt::Key_Left);
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("treemapChart")));

    // The treemap: the arrows move the ring from tile to tile, Return opens.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("treemapChart")));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("tileFocusRing")));
    QQuickItem* treemap = scenario.item(QStringLiteral("treemap"));
    const QString largest = treemap->property("keyId").toString();
    scenario.press(Qt::Key_Right);
    const QString beside = treemap->property("keyId").toString();
    EXPECT_NE(beside, largest) << "Right did not move from the largest tile";
    scenario.press(Qt::Key_Left);
    EXPECT_EQ(treemap->property("keyId").toString(), largest);
    scenario.press(Qt::Key_Right);
    scenario.savePngs(QStringLiteral("disk-map-treemap-keyboard"));
    const QStringList atHome = crumbs(scenario);
    scenario.press(Qt::Key_Return);
    ASSERT_TRUE(scenario.waitUntil([&] { return crumbs(scenario) == atHome + QStringList{QFileInfo(beside).fileName()}; }))
        << "Return did not open " << beside.toStdString() << "; the path reads " << joined(crumbs(scenario));
    ASSERT_TRUE(scenario.waitUntil([&] { return measured(scenario); }));

    // Back, by Space on the back button.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("backButton")));
    EXPECT_TRUE(AppScenario::focusShown(focused(scenario)));
    scenario.press(Qt::Key_Space);
    ASSERT_TRUE(scenario.waitUntil([&] { return crumbs(scenario) == atHome; })) << joined(crumbs(scenario));
    ASSERT_TRUE(scenario.waitUntil([&] { return measured(scenario); }));

    // The Contents list: Down to Projects, Return opens it.
    ASSERT_TRUE(tabToPrefix(scenario, QStringLiteral("entryRow.")));
    EXPECT_TRUE(AppScenario::focusShown(focused(scenario)));
    for (int presses = 0; presses < 40 && focused(scenario)->property("name").toString() != u"Projects"; ++presses)
        scenario.press(Qt::Key_Down);
    ASSERT_EQ(focused(scenario)->property("name").toString(), QStringLiteral("Projects"));
    EXPECT_TRUE(AppScenario::focusShown(focused(scenario)));
    EXPECT_TRUE(AppScenario::isShown(focused(scenario))) << "the row the arrows reached is out of view";
    scenario.press(Qt::Key_Return);
    ASSERT_TRUE(scenario.waitUntil([&] { return crumbs(scenario) == atHome + QStringList{QStringLiteral("Projects")}; }))
        << joined(crumbs(scenario));
    ASSERT_TRUE(showsMeasuredRow(scenario, QStringLiteral("storefront")));

    // A folder of the path, by Return: back home.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("crumb.") + QString::number(atHome.size() - 1)));
    EXPECT_TRUE(AppScenario::focusShown(focused(scenario)));
    scenario.press(Qt::Key_Return);
    ASSERT_TRUE(scenario.waitUntil([&] { return crumbs(scenario) == atHome; })) << joined(crumbs(scenario));
    ASSERT_TRUE(showsMeasuredRow(scenario, QStringLiteral("Projects")));

    // Space ticks the row: the selection card with its button is next.
    ASSERT_TRUE(tabToPrefix(scenario, QStringLiteral("entryRow.")));
    for (int presses = 0; presses < 40 && focused(scenario)->property("name").toString() != u"Projects"; ++presses)
        scenario.press(Qt::Key_Down);
    scenario.press(Qt::Key_Space);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectionName")) == u"Projects"; }));
    ASSERT_TRUE(offersMove(scenario, QStringLiteral("moveToTrash"))) << scenario.report();
    tabs = scenario.tabFaults({QStringLiteral("moveToTrash"), QStringLiteral("entryRow.")});
    EXPECT_TRUE(tabs.isEmpty()) << "With a selection:\n" << joined(tabs);
    ASSERT_TRUE(tabToPrefix(scenario, QStringLiteral("entryRow.")));
    scenario.press(Qt::Key_Space);
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("selectionCard")); }))
        << "Space on the ticked row did not clear the selection";

    // The Map picker by its arrows: the Whole disk pane.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("mapPicker")));
    scenario.press(Qt::Key_Right);
    ASSERT_TRUE(scenario.waitUntil([&] { return wholeDiskScanned(scenario); })) << scenario.report();
    tabs = scenario.tabFaults({QStringLiteral("mapPicker"), QStringLiteral("diskmap.volumePicker"),
                               QStringLiteral("wholeDiskMap")});
    EXPECT_TRUE(tabs.isEmpty()) << "Whole disk pane:\n" << joined(tabs);

    // Its map: Return selects the tile, as a click does; Open by Space.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("wholeDiskMap")));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("tileFocusRing")));
    QQuickItem* map = AppScenario::itemIn(scenario.item(QStringLiteral("wholeDiskMap")), QStringLiteral("treemap"));
    ASSERT_NE(map, nullptr);
    QString tile;
    for (int presses = 0; presses < 12 && QFileInfo(tile).fileName() != u"Projects"; ++presses) {
        scenario.press(presses < 6 ? Qt::Key_Right : Qt::Key_Down);
        tile = map->property("keyId").toString();
    }
    scenario.press(Qt::Key_Return);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("reviewTitle")) == QFileInfo(tile).fileName(); }))
        << "Return on " << tile.toStdString() << " selected nothing";
    scenario.savePngs(QStringLiteral("whole-disk-keyboard-review"));
    tabs = scenario.tabFaults({QStringLiteral("wholeDiskMap"), QStringLiteral("reviewOpen")});
    EXPECT_TRUE(tabs.isEmpty()) << "Whole disk pane with a review:\n" << joined(tabs);
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("reviewOpen")));
    const QString before = scenario.text(QStringLiteral("mapBreadcrumb"));
    scenario.press(Qt::Key_Space);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("mapBreadcrumb")) != before; }));
    EXPECT_EQ(focusedName(scenario), QStringLiteral("wholeDiskMap")) << "the keyboard was left nowhere after Open";
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("mapBack")));
    scenario.press(Qt::Key_Space);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("mapBreadcrumb")) == before; }));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Projects")));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

QString rectText(const QRectF& rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 10 && std::abs(a.green() - b.green()) <= 10
        && std::abs(a.blue() - b.blue()) <= 10;
}

// `canvas` laid over `behind`, as the window shows it.
QColor over(const QColor& behind, const QColor& canvas)
{
    const double a = canvas.alphaF();
    const auto mix = [a](double top, double under) { return top * a + under * (1 - a); };
    return QColor::fromRgbF(float(mix(canvas.redF(), behind.redF())), float(mix(canvas.greenF(), behind.greenF())),
                            float(mix(canvas.blueF(), behind.blueF())));
}

// The ring round `control` as drawn: the design's 2-point ring 2 points out
// from it, in the accent colour, the one ring in the window, with the clear
// band between reading as `band`, and the band again past the ring where
// that lies inside `outerBand`. Read outwards from the middle of each side
// (the renderer sets edges on whole pixels). Empty when all is well.
QStringList ringFaults(AppScenario& scenario, const QRectF& control, const QColor& band,
                       std::optional<QRectF> outerBand = std::nullopt)
{
    QStringList faults;
    QQuickWindow* window = scenario.window();
    const QList<QQuickItem*> rings = AppScenario::ringsShown(window);
    if (rings.size() != 1)
        return {QStringLiteral("%1 rings are shown").arg(rings.size())};
    QQuickItem* ring = rings.first();
    const QRectF drawn = sceneRect(ring);
    const QRectF wanted = control.adjusted(-4, -4, 4, 4);
    if (std::abs(drawn.left() - wanted.left()) > 0.5 || std::abs(drawn.right() - wanted.right()) > 0.5
        || std::abs(drawn.top() - wanted.top()) > 0.5 || std::abs(drawn.bottom() - wanted.bottom()) > 0.5)
        faults << QStringLiteral("the ring %1 is not 4 points round %2").arg(rectText(drawn), rectText(control));
    const QColor accent = ring->property("border").value<QObject*>()->property("color").value<QColor>();
    if (contrast(accent, band) < 3)
        faults << QStringLiteral("the ring reads %1:1 against its band").arg(contrast(accent, band), 0, 'f', 2);
    // Too small a control to read its sides by pixel.
    if (control.width() < 20 || control.height() < 20)
        return faults;
    const QImage image = window->grabWindow();
    const QPointF middle = control.center();
    const struct Side {
        const char* name;
        QPointF edge;
        QPointF outwards;
    } sides[] = {{"left", {control.left(), middle.y()}, {-1, 0}},
                 {"right", {control.right(), middle.y()}, {1, 0}},
                 {"top", {middle.x(), control.top()}, {0, -1}},
                 {"bottom", {middle.x(), control.bottom()}, {0, 1}}};
    for (const Side& side : sides) {
        // Pixels 0 to 8 points out from the control's edge.
        QList<QPointF> at;
        QList<QColor> pixels;
        QStringList read;
        for (int out = 0; out <= 8; ++out) {
            at << side.edge + side.outwards * out;
            pixels << image.pixelColor(int(std::floor(at.last().x())), int(std::floor(at.last().y())));
            read << pixels.last().name();
        }
        const auto fault = [&](const QString& what) {
            faults << QStringLiteral("%1: %2 (outwards: %3)").arg(side.name, what, read.join(u' '));
        };
        qsizetype first = 1;
        while (first < pixels.size() && !near(pixels[first], accent))
            ++first;
        if (first > 5) {
            fault(QStringLiteral("no ring of %1 within 5 points").arg(accent.name()));
            continue;
        }
        if (!std::any_of(pixels.begin() + 1, pixels.begin() + first, [&](const QColor& c) { return near(c, band); }))
            fault(QStringLiteral("no band of %1 between the control and the ring").arg(band.name()));
        qsizetype past = first;
        while (past < pixels.size() && near(pixels[past], accent))
            ++past;
        if (past - first > 3)
            fault(QStringLiteral("a ring wider than 2 points"));
        if (outerBand && past < pixels.size() && outerBand->adjusted(1, 1, -1, -1).contains(at[past])
            && !near(pixels[past], band))
            fault(QStringLiteral("no band of %1 past the ring").arg(band.name()));
    }
    return faults;
}

// The chart's item for the tile the keyboard is on, as drawn in the window.
QRectF keyTile(QQuickItem* treemap)
{
    return treemap->mapRectToScene(treemap->property("keyFrame").toRectF());
}

// The tile the keyboard is on wears the design's ring with its clear band:
// one ring, outside the tile, that reads apart from the tile and its
// neighbours whatever their colours (the band has the canvas's colour on
// both sides of the ring) in both appearances, on both panes' maps, and on a
// tile at the map's edge past the edge; it shows after a key, not after a
// click. The sunburst, one stop, wears the ring round the chart.
TEST(DiskMapKeyboardScenario, TheFocusedTileWearsTheDesignsRingWithItsClearBand)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(showsMeasuredRow(scenario, QStringLiteral("Projects"))) << scenario.report();
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("treemapChart")));
    QQuickItem* chart = scenario.item(QStringLiteral("treemapChart"));
    QQuickItem* treemap = scenario.item(QStringLiteral("treemap"));
    ASSERT_TRUE(chart && treemap);
    ASSERT_TRUE(scenario.scrollIntoView(chart));

    // The card as the window shows it, and a map's canvas over it.
    const auto card = [](Appearance appearance) {
        return over(PaletteTokens::resolve(ColorToken::windowBG, appearance),
                    PaletteTokens::resolve(ColorToken::card, appearance));
    };
    const auto bandOf = [&](QQuickItem* map, Appearance appearance) {
        return over(card(appearance), map->property("canvas").value<QColor>());
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string word = appearance == Appearance::dark ? "dark" : "light";
        AppearanceSource::instance().force(appearance);
        scenario.settle(100);
        // Every tile the arrows reach, from the largest (the blue one).
        QStringList visited;
        const auto checkHere = [&] {
            const QString id = treemap->property("keyId").toString();
            if (visited.contains(id))
                return;
            visited << id;
            const QStringList faults = ringFaults(scenario, keyTile(treemap), bandOf(chart, appearance), sceneRect(chart));
            EXPECT_TRUE(faults.isEmpty()) << word << ", " << id.toStdString() << ":\n" << joined(faults);
        };
        checkHere();
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left,
                                  Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right,
                                  Qt::Key_Right, Qt::Key_Right}) {
            scenario.press(key);
            checkHere();
        }
        EXPECT_GE(visited.size(), 4) << joined(visited);
        // Back to the largest tile, at the top left.
        for (int presses = 0; presses < 12; ++presses)
            scenario.press(presses % 2 ? Qt::Key_Up : Qt::Key_Left);
    }
    AppearanceSource::instance().force(Appearance::light);
    scenario.settle(50);
    // The largest tile at the smallest window too.
    const auto atSmallest = [&](const std::function<void()>& check) {
        QQuickWindow* window = scenario.window();
        const QSize standard = window->size();
        window->resize(window->minimumSize());
        ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == window->minimumSize(); }));
        scenario.settle(100);
        check();
        window->resize(standard);
        ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == standard; }));
        scenario.settle(100);
    };
    scenario.savePngs(QStringLiteral("disk-map-tile-ring"));
    atSmallest([&] {
        ASSERT_TRUE(scenario.scrollIntoView(chart));
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            AppearanceSource::instance().force(appearance);
            scenario.settle(100);
            const QStringList faults = ringFaults(scenario, keyTile(treemap), bandOf(chart, appearance), sceneRect(chart));
            EXPECT_TRUE(faults.isEmpty()) << "smallest:\n" << joined(faults);
        }
        AppearanceSource::instance().force(Appearance::light);
        scenario.savePngs(QStringLiteral("disk-map-tile-ring-smallest"));
    });

    // A click elsewhere leaves the keyboard in the map, without the ring;
    // the next key brings it back.
    ASSERT_TRUE(scenario.click(QStringLiteral("totalsLine")));
    EXPECT_TRUE(chart->hasActiveFocus());
    EXPECT_TRUE(scenario.waitUntil([&] { return AppScenario::ringsShown(scenario.window()).isEmpty(); }))
        << "a ring is shown after a click";
    EXPECT_FALSE(scenario.isShown(QStringLiteral("tileFocusBand")));
    scenario.press(Qt::Key_Right);
    EXPECT_TRUE(scenario.isShown(QStringLiteral("tileFocusRing")));

    // The sunburst: the ring round the chart, the card in its band.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("viewPicker")));
    scenario.press(Qt::Key_Right);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("sunburstChart")) != nullptr; }));
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("sunburstChart")));
    QQuickItem* sunburst = scenario.item(QStringLiteral("sunburstChart"));
    ASSERT_TRUE(scenario.scrollIntoView(sunburst));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        scenario.settle(100);
        const QStringList faults = ringFaults(scenario, sceneRect(sunburst), card(appearance));
        EXPECT_TRUE(faults.isEmpty()) << (appearance == Appearance::dark ? "dark" : "light") << ":\n" << joined(faults);
    }
    AppearanceSource::instance().force(Appearance::light);
    scenario.savePngs(QStringLiteral("disk-map-sunburst-ring"));
    atSmallest([&] {
        ASSERT_TRUE(scenario.scrollIntoView(sunburst));
        const QStringList faults = ringFaults(scenario, sceneRect(sunburst), card(Appearance::light));
        EXPECT_TRUE(faults.isEmpty()) << "smallest:\n" << joined(faults);
        scenario.savePngs(QStringLiteral("disk-map-sunburst-ring-smallest"));
    });

    // The Whole disk pane's map, on its own canvas.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("mapPicker")));
    scenario.press(Qt::Key_Right);
    ASSERT_TRUE(scenario.waitUntil([&] { return wholeDiskScanned(scenario); })) << scenario.report();
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("wholeDiskMap")));
    QQuickItem* wholeDisk = scenario.item(QStringLiteral("wholeDiskMap"));
    QQuickItem* map = AppScenario::itemIn(wholeDisk, QStringLiteral("treemap"));
    ASSERT_TRUE(map && scenario.scrollIntoView(wholeDisk));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        scenario.settle(100);
        const QStringList faults = ringFaults(scenario, keyTile(map), bandOf(wholeDisk, appearance), sceneRect(wholeDisk));
        EXPECT_TRUE(faults.isEmpty()) << (appearance == Appearance::dark ? "dark" : "light") << ":\n" << joined(faults);
    }
    AppearanceSource::instance().force(Appearance::light);
    scenario.savePngs(QStringLiteral("whole-disk-tile-ring"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// The screen's page scrolled to its top or its end, as a user scrolls it
// (the wheel over a list moves the list, so the page is moved as its
// scroll bar would).
void scrollPage(AppScenario& scenario, bool toEnd)
{
    if (QQuickItem* page = scenario.item(QStringLiteral("screenScroller"))) {
        const qreal end = std::max<qreal>(0, page->property("contentHeight").toReal() - page->height());
        page->setProperty("contentY", toEnd ? end : 0);
        scenario.settle(50);
    }
}

// checkLayouts with the page at its top and, where it scrolls, at its end.
QStringList layoutFaultsAtTopAndEnd(AppScenario& scenario, const QString& name)
{
    scrollPage(scenario, false);
    QStringList faults = scenario.checkLayouts(name);
    if (QQuickItem* page = scenario.item(QStringLiteral("screenScroller"));
        page && page->property("contentHeight").toReal() > page->height() + 1) {
        scrollPage(scenario, true);
        for (const QString& fault : scenario.checkLayouts(name + QStringLiteral("-end")))
            faults.append(QStringLiteral("scrolled to the end: ") + fault);
        scrollPage(scenario, false);
    }
    return faults;
}

// Both panes at the smallest window the app allows and at the default one,
// in both appearances: after a scan, with a selection, its question and the
// notice of the move. No text or control leaves its card or the window, and
// no two texts are drawn over each other.
TEST(DiskMapLayoutScenario, BothPanesFitTheSmallestAndTheDefaultWindow)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();
    // A path deeper than the map card has room for.
    const QStringList deep{QStringLiteral("A folder with a rather long name of its own"),
                           QStringLiteral("Another folder whose name runs long as well"),
                           QStringLiteral("Yet one more folder with a long name")};
    ASSERT_TRUE(QDir().mkpath(home + QLatin1Char('/') + deep.join(QLatin1Char('/'))));
    ASSERT_TRUE(TestEnvironment::writeFile(home + QLatin1Char('/') + deep.join(QLatin1Char('/')) + QStringLiteral("/notes.txt"),
                                           2000));
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("Projects"))) << scenario.report();
    QStringList faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-folder"));
    EXPECT_TRUE(faults.isEmpty()) << "Folder pane:\n" << joined(faults);

    // Down the deep path: its first folders give way to "…", the folder
    // opened stays in view, whole.
    // Each folder is opened once the one before is measured: a click while
    // the measurement still runs meets the content's shield.
    for (const QString& folder : deep) {
        ASSERT_TRUE(showsMeasuredRow(scenario, folder)) << folder.toStdString();
        ASSERT_TRUE(scenario.click(shownRow(scenario, folder))) << folder.toStdString();
    }
    ASSERT_TRUE(showsMeasuredRow(scenario, QStringLiteral("notes.txt"))) << scenario.report();
    scrollPage(scenario, false);
    const QStringList path = crumbs(scenario);
    ASSERT_EQ(path.mid(path.size() - 3), deep);
    for (const QSize size : {scenario.window()->minimumSize(), scenario.window()->size()}) {
        const QSize present = scenario.window()->size();
        scenario.window()->resize(size);
        ASSERT_TRUE(scenario.waitUntil([&] { return scenario.window()->size() == size; }));
        scenario.settle(100);
        QQuickItem* row = scenario.item(QStringLiteral("breadcrumbs"));
        QQuickItem* current = scenario.item(QStringLiteral("crumb.") + QString::number(path.size() - 1));
        ASSERT_TRUE(row && current);
        const QRectF shown = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        const QRectF drawn = current->mapRectToScene(QRectF(0, 0, current->width(), current->height()));
        EXPECT_TRUE(AppScenario::isShown(current) && shown.adjusted(-1, -1, 1, 1).contains(drawn))
            << "the folder opened is cut at " << size.width() << " x " << size.height();
        if (size == scenario.window()->minimumSize()) {
            EXPECT_TRUE(scenario.isShown(QStringLiteral("crumbsCut"))) << "a path this long fits the smallest window";
        }
        scenario.window()->resize(present);
        ASSERT_TRUE(scenario.waitUntil([&] { return scenario.window()->size() == present; }));
    }
    faults = scenario.checkLayouts(QStringLiteral("disk-map-folder-deep"));
    EXPECT_TRUE(faults.isEmpty()) << "Folder pane, deep:\n" << joined(faults);
    for (int up = 0; up < deep.size(); ++up) {
        ASSERT_TRUE(scenario.waitUntil([&] { return measured(scenario); }));
        ASSERT_TRUE(scenario.click(QStringLiteral("backButton")));
    }
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("Projects"))) << scenario.report();

    // A personal folder ticked: why it stays, in its card.
    QQuickItem* documents = shownRow(scenario, QStringLiteral("Documents"));
    ASSERT_TRUE(documents);
    const QString documentsCheck = QStringLiteral("entryCheck.") + documents->property("index").toString();
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(documents, documentsCheck)));
    ASSERT_TRUE(refuses(scenario, QStringLiteral("refusalText"), QStringLiteral("moveToTrash"))) << scenario.report();
    faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-folder-refused"));
    EXPECT_TRUE(faults.isEmpty()) << "Folder pane with a protected selection:\n" << joined(faults);
    scrollPage(scenario, false);
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(shownRow(scenario, QStringLiteral("Documents")), documentsCheck)));
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("selectionCard")); }));

    // Down to a file, ticked, asked about and moved.
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("Projects"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("storefront")));
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("storefront"))));
    ASSERT_TRUE(showsRow(scenario, QStringLiteral("package.json"))) << scenario.report();
    QQuickItem* row = contentsRow(scenario, QStringLiteral("package.json"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(row, QStringLiteral("entryCheck.") + row->property("index").toString())));
    ASSERT_TRUE(offersMove(scenario, QStringLiteral("moveToTrash"))) << scenario.report();
    faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-folder-selection"));
    EXPECT_TRUE(faults.isEmpty()) << "Folder pane with a selection:\n" << joined(faults);
    ASSERT_TRUE(scenario.click(QStringLiteral("moveToTrash")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed"))) << scenario.report();
    faults = scenario.checkLayouts(QStringLiteral("disk-map-folder-question"));
    EXPECT_TRUE(faults.isEmpty()) << "Folder pane's question:\n" << joined(faults);
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("moveToast")); })) << scenario.report();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Projects/storefront/package.json")));
    faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-folder-moved"));
    EXPECT_TRUE(faults.isEmpty()) << "Folder pane after the move:\n" << joined(faults);

    // The Whole disk pane: after its scan, with a review, its question, the
    // toast and the strip.
    // The toast stays while it is looked at.
    scenario.app().analyze()->toastDuration = TestEnvironment::patienceMs() / 1000.0;
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.waitUntil([&] { return wholeDiskScanned(scenario); })) << scenario.report();
    faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-whole-disk"));
    EXPECT_TRUE(faults.isEmpty()) << "Whole disk pane:\n" << joined(faults);
    ASSERT_TRUE(clickTile(scenario, QStringLiteral("Documents")));
    ASSERT_TRUE(refuses(scenario, QStringLiteral("reviewRefusal"), QStringLiteral("Move to Trash"))) << scenario.report();
    faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-whole-disk-refused"));
    EXPECT_TRUE(faults.isEmpty()) << "Whole disk pane with a protected selection:\n" << joined(faults);
    ASSERT_TRUE(openTile(scenario, QStringLiteral("Projects"))) << scenario.report();
    ASSERT_TRUE(openTile(scenario, QStringLiteral("storefront"))) << scenario.report();
    ASSERT_TRUE(openTile(scenario, QStringLiteral("src"))) << scenario.report();
    ASSERT_TRUE(clickTile(scenario, QStringLiteral("app.js")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("reviewTitle")) == QStringLiteral("app.js"); }));
    ASSERT_TRUE(offersMove(scenario, QStringLiteral("Move to Trash"))) << scenario.report();
    faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-whole-disk-review"));
    EXPECT_TRUE(faults.isEmpty()) << "Whole disk pane with a review:\n" << joined(faults);
    ASSERT_TRUE(scenario.click(QStringLiteral("Move to Trash")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed"))) << scenario.report();
    faults = scenario.checkLayouts(QStringLiteral("disk-map-whole-disk-question"));
    EXPECT_TRUE(faults.isEmpty()) << "Whole disk pane's question:\n" << joined(faults);
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("toastUndo")); })) << scenario.report();
    faults = scenario.checkLayouts(QStringLiteral("disk-map-whole-disk-toast"));
    EXPECT_TRUE(faults.isEmpty()) << "Whole disk pane with the toast:\n" << joined(faults);
    QStringList tabs = scenario.tabFaults({QStringLiteral("toastUndo"), QStringLiteral("toastRevealInTrash")});
    EXPECT_TRUE(tabs.isEmpty()) << "Whole disk pane with the toast:\n" << joined(tabs);

    // Put back, moved again; once the toast has gone, the strip.
    const QString file = home + QStringLiteral("/Projects/storefront/src/app.js");
    ASSERT_TRUE(scenario.click(QStringLiteral("toastUndo")));
    ASSERT_TRUE(scenario.waitUntil([&] { return QFileInfo::exists(file); }));
    scenario.app().analyze()->toastDuration = 0.3;
    ASSERT_TRUE(clickTile(scenario, QStringLiteral("app.js")));
    ASSERT_TRUE(moveToTrash(scenario)) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return !QFileInfo::exists(file) && scenario.isShown(QStringLiteral("statusStrip")); }))
        << scenario.report();
    faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-whole-disk-strip"));
    EXPECT_TRUE(faults.isEmpty()) << "Whole disk pane with the strip:\n" << joined(faults);
    tabs = scenario.tabFaults({QStringLiteral("stripUndo"), QStringLiteral("stripRevealInTrash")});
    EXPECT_TRUE(tabs.isEmpty()) << "Whole disk pane with the strip:\n" << joined(tabs);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// The size lines a treemap draws under its tiles' names that the tile's
// bottom edge cuts (the line runs past the room the label has), each named
// with its tile; and how many tiles show their size.
QStringList cutSizeLines(QQuickItem* map, int& sized)
{
    const auto* view = qobject_cast<const TreemapView*>(map);
    if (!view)
        return {QStringLiteral("no treemap")};
    const QFontMetricsF name(ChartPaint::systemFont(11.5, QFont::DemiBold));
    const QFontMetricsF size(ChartPaint::systemFont(11));
    QStringList cut;
    for (const TreemapGeometry::Tile& tile : view->shapes()) {
        const QString shown = view->labelSize(tile.tile.id);
        if (shown.isEmpty())
            continue;
        ++sized;
        const QRectF room = tile.frame.adjusted(9, 8, -9, -8);
        const double bottom =
            room.top() + name.height() * double(view->labelLines(tile.tile.id).size()) + 1 + size.height();
        if (bottom > room.bottom() + 0.5)
            cut.append(QStringLiteral("%1 under %2 runs %3 past its tile's room")
                           .arg(shown, tile.tile.item.name)
                           .arg(bottom - room.bottom()));
    }
    return cut;
}

// At the smallest and the default window: the map's tiles show a size line
// only where it fits whole; at the default one the named tile shows its name.
// Renders each as scenario-<render>-<smallest|default>-<light|dark>.png.
QStringList sizeLineFaults(AppScenario& scenario, const QString& mapName, const QString& tileName,
                           const QString& render)
{
    QStringList faults;
    QQuickWindow* window = scenario.window();
    const QSize standard = window->size();
    for (const QSize size : {window->minimumSize(), standard}) {
        scenario.resizeWindow(size);
        const QString where = QStringLiteral("[%1 x %2] ").arg(size.width()).arg(size.height());
        QQuickItem* map = AppScenario::itemIn(scenario.item(mapName), QStringLiteral("treemap"));
        int sized = 0;
        for (const QString& fault : cutSizeLines(map, sized))
            faults.append(where + fault);
        if (sized == 0)
            faults.append(where + QStringLiteral("no tile shows its size"));
        const auto* view = qobject_cast<const TreemapView*>(map);
        bool named = false;
        for (const TreemapGeometry::Tile& tile : view ? view->shapes() : QList<TreemapGeometry::Tile>())
            named = named || (tile.tile.item.name == tileName && !view->labelLines(tile.tile.id).isEmpty());
        if (!named && size == standard)
            faults.append(where + tileName + QStringLiteral(" shows no name"));
        scenario.savePngs(render + (size == standard ? QStringLiteral("-default") : QStringLiteral("-smallest")));
    }
    return faults;
}

// In a tile just tall enough for its name, the size under it goes rather
// than being cut by the tile's edge: the Desktop on the Whole disk map and
// Downloads in the Folder pane, where the demo's photo and archive are.
TEST(DiskMapLayoutScenario, ATilesSizeShowsOnlyWhereItFitsWhole)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(showsMeasuredRow(scenario, QStringLiteral("Downloads"))) << scenario.report();
    ASSERT_TRUE(scenario.click(shownRow(scenario, QStringLiteral("Downloads"))));
    ASSERT_TRUE(showsMeasuredRow(scenario, QStringLiteral("small-photos.zip"))) << scenario.report();
    scrollPage(scenario, false);
    QStringList faults = sizeLineFaults(scenario, QStringLiteral("treemapChart"), QStringLiteral("small-photos.zip"),
                                        QStringLiteral("disk-map-folder-downloads"));
    EXPECT_TRUE(faults.isEmpty()) << "Folder › Downloads:\n" << joined(faults);

    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.waitUntil([&] { return wholeDiskScanned(scenario); })) << scenario.report();
    ASSERT_TRUE(openTile(scenario, QStringLiteral("Desktop"))) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] {
        QQuickItem* map = scenario.item(QStringLiteral("wholeDiskMap"));
        return map && AppScenario::itemIn(map, QStringLiteral("IMG_2041.jpg"));
    })) << scenario.report();
    scrollPage(scenario, false);
    faults = sizeLineFaults(scenario, QStringLiteral("wholeDiskMap"), QStringLiteral("IMG_2041.jpg"),
                            QStringLiteral("disk-map-whole-disk-desktop"));
    EXPECT_TRUE(faults.isEmpty()) << "Whole disk › Desktop:\n" << joined(faults);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Without Full Disk Access the Whole disk pane says so above its map, naming
// only what can be done here, and still fits the smallest window.
TEST(DiskMapLayoutScenario, TheAccessBannerNamesWhatCanBeDoneHereAndFits)
{
    AppScenario::Options options;
    options.environment.insert(QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("0"));
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Continue with limited results")));
    ASSERT_TRUE(scenario.click(QStringLiteral("Continue with limited results")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("diskmap.fdaBanner"))) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return wholeDiskScanned(scenario); })) << scenario.report();
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openPrivacySettings")));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("accessRescan")));
    const QString banner = scenario.text(QStringLiteral("diskmap.fdaBanner"));
    EXPECT_FALSE(banner.contains(QStringLiteral("Privacy Settings"))) << banner.toStdString();
    EXPECT_TRUE(banner.contains(scenario.text(QStringLiteral("accessRescan")))) << banner.toStdString();
    const QStringList faults = layoutFaultsAtTopAndEnd(scenario, QStringLiteral("disk-map-whole-disk-no-access"));
    EXPECT_TRUE(faults.isEmpty()) << joined(faults);
    const QStringList tabs = scenario.tabFaults({QStringLiteral("accessRescan"), QStringLiteral("wholeDiskMap")});
    EXPECT_TRUE(tabs.isEmpty()) << joined(tabs);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

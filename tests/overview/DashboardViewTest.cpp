/*
 * Loads the dashboard view and the menu-bar panel's content from inline QML into a test window and
 * checks what their named items show, first without data and then with canned data. Each test
 * builds a Stores, passes its pointers to the QML as a map and reads items back by object name
 * through the fixture's helpers. Stores is declared before the harness, so it outlives the QML
 * that points into it. The forced appearance and the runtime are process-wide, so the fixture
 * resets them between tests.
 */
#include "DashboardFixtures.h"

#include "design/AppearanceSource.h"

#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A static QML plugin has to be referenced from the program, or the linker can drop it and the
// imports in the QML below would not resolve.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_OverviewPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HealthPlugin)

using namespace DashboardFixtures;

namespace {

// The Dashboard over an application state of the test's own: the stores it
// hands out and the screens asked for.
const QByteArray kDashboard = R"(
import QtQuick
import Larkspan.Overview
DashboardView {
    id: v
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    property var stores: ({})
    property var visited: []
    store: QtObject {
        property bool needsPermissionsAttention: false
        function storeFor(name) { return v.stores[name] === undefined ? null : v.stores[name] }
        function goTo(name) { v.visited = v.visited.concat([name]) }
    }
}
)";

// The menu-bar panel's content on a card, as the panel window shows it.
const QByteArray kPanel = R"(
import QtQuick
import Larkspan.Design as D
import Larkspan.Overview
Rectangle {
    property var stores: ({})
    width: 296
    height: content.implicitHeight + 28
    color: D.Palette.card
    HUDContent {
        id: content
        objectName: "hudContent"
        x: 14
        y: 14
        status: parent.stores.status === undefined ? null : parent.stores.status
        clean: parent.stores.clean === undefined ? null : parent.stores.clean
    }
}
)";

// Passes bare pointers and keeps ownership in Stores. The keys are the names that storeFor looks
// up in kDashboard, where a missing one comes back as null; kPanel reads status and clean and
// ignores history.
QVariantMap storeMap(Stores& stores)
{
    return {{s("status"), QVariant::fromValue<QObject*>(stores.status.get())},
            {s("clean"), QVariant::fromValue<QObject*>(stores.clean.get())},
            {s("history"), QVariant::fromValue<QObject*>(stores.history.get())}};
}

// Goes into the picture's file name, so the light and dark pictures of one test don't overwrite
// each other.
QString appearanceName(Appearance appearance) { return appearance == Appearance::dark ? s("dark") : s("light"); }

class DashboardViewTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    // Runs even when an ASSERT has left the test early, so a forced appearance can't reach the
    // next test. The tests themselves never undo it.
    void TearDown() override
    {
        AppearanceSource::instance().force(std::nullopt);
        LarkspanRuntime::resetForTesting();
    }

    // A missing item gives a text of its own, so a wrong object name fails with a readable
    // comparison instead of passing for an empty label.
    static QString text(QmlHarness& harness, const char* name)
    {
        QQuickItem* item = harness.item(s(name));
        return item ? item->property("text").toString() : s("<missing>");
    }
    // False means hidden or not there at all. isVisible is the effective state, so an item inside
    // a hidden parent counts as hidden too.
    static bool visible(QmlHarness& harness, const char* name)
    {
        QQuickItem* item = harness.item(s(name));
        return item && item->isVisible();
    }
    static void click(QmlHarness& harness, QQuickItem* item) { harness.click(item, 10); }
    static void click(QmlHarness& harness, const char* name)
    {
        click(harness, harness.item(s(name)));
    }
};

} // namespace

TEST_F(DashboardViewTest, WithNothingYetEveryCardShowsItsFallback)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        Stores stores; // no sample, an empty scan, no history
        QmlHarness harness;
        ASSERT_TRUE(harness.loadText(kDashboard, {{s("stores"), storeMap(stores)}}, {1180, 900}))
            << harness.warnings().join('\n').toStdString();
        // The reclaim card follows the clean store, so its checks have to wait until the store is
        // no longer busy.
        ASSERT_TRUE(awaitUntil([&] { return !stores.clean->phase().isBusy(); }));
        harness.settle(300);
        EXPECT_EQ(text(harness, "gradePill"), s("Checking…"));
        EXPECT_FALSE(visible(harness, "updatePill"));
        EXPECT_EQ(text(harness, "headline"), s("Reading system status…"));
        EXPECT_EQ(text(harness, "summary"), s("Larkspan is reading a system snapshot."));
        EXPECT_FALSE(visible(harness, "uptimeRow"));
        EXPECT_FALSE(visible(harness, "systemRow"));
        EXPECT_TRUE(visible(harness, "noSegments"));
        EXPECT_FALSE(visible(harness, "reclaimBar"));
        EXPECT_EQ(text(harness, "reclaimFigure"), s("0"));
        EXPECT_EQ(text(harness, "reclaimUnit"), s("B"));
        // Asserted before use, since harness.item gives null for a name it can't find. With
        // nothing to reclaim the button stays in place but is disabled.
        QQuickItem* review = harness.item(s("reviewAndClean"));
        ASSERT_TRUE(review);
        EXPECT_FALSE(review->isEnabled());
        EXPECT_TRUE(visible(harness, "noActivity"));
        EXPECT_EQ(QmlHarness::findItems(harness.window()->contentItem(), s("tile"), true).size(), 4);
        // The drive-health card is there, taking no room until it draws.
        EXPECT_NE(harness.item(s("storageCardLoader")), nullptr);
        EXPECT_FALSE(visible(harness, "permissionsCalloutLoader"));
        EXPECT_TRUE(harness.savePng(renderDirectory() + s("/dashboard-empty-") + appearanceName(appearance) + s(".png")));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

TEST_F(DashboardViewTest, WithASampleAPlanAndHistoryEveryCardFills)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        Stores stores(cannedStatus(), sevenSessions(), typicalJunk());
        QmlHarness harness;
        ASSERT_TRUE(harness.loadText(kDashboard, {{s("stores"), storeMap(stores)}}, {1180, 900}))
            << harness.warnings().join('\n').toStdString();
        // The sample and the history arrive while the screen is up.
        harness.settle(50);
        // With false the fill leaves the junk scan out, so the scan counted below can only be the
        // view's own.
        ASSERT_TRUE(stores.fill(false));
        // The view's appearance started the scan; the reclaim card fills.
        ASSERT_TRUE(awaitUntil([&] { return stores.clean->phase() == LoadPhase::ready(); }));
        // The store can be ready before the card has followed it, so the bar is awaited
        // separately.
        ASSERT_TRUE(awaitUntil([&] { return visible(harness, "reclaimBar"); }));
        harness.settle(400);
        EXPECT_EQ(*stores.scans, 1);
        EXPECT_TRUE(visible(harness, "updatePill"));
        EXPECT_TRUE(text(harness, "updatePill").startsWith(s("updated ")));
        // The grade pill grew with its new words; the update pill stands beside it.
        QQuickItem* gradePill = harness.item(s("gradePill"));
        QQuickItem* updatePill = harness.item(s("updatePill"));
        ASSERT_TRUE(gradePill && updatePill);
        // The gap is at least 7 from the grade pill's right edge: with the grade pill at x 20 and
        // 90 wide, the update pill may start at 117 or later. A position kept from the shorter
        // "Checking…" text would fail here.
        EXPECT_GE(updatePill->x(), gradePill->x() + gradePill->width() + 7);
        EXPECT_TRUE(visible(harness, "uptimeRow"));
        EXPECT_TRUE(visible(harness, "reclaimLegend"));
        EXPECT_FALSE(visible(harness, "noSegments"));
        EXPECT_NE(text(harness, "reclaimFigure"), s("0"));
        EXPECT_TRUE(harness.item(s("reviewAndClean"))->isEnabled());
        // The list shows five rows at once out of the history that sevenSessions supplies.
        EXPECT_EQ(QmlHarness::findItems(harness.window()->contentItem(), s("recentRow"), true).size(), 5);
        EXPECT_FALSE(visible(harness, "noActivity"));
        EXPECT_TRUE(harness.savePng(renderDirectory() + s("/dashboard-full-") + appearanceName(appearance) + s(".png")));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

TEST_F(DashboardViewTest, EachButtonSelectsItsScreen)
{
    Stores stores(cannedStatus(), sevenSessions(), typicalJunk());
    // Filled before the view loads, so reviewAndClean is already enabled when it is clicked; a
    // disabled button would record no visit.
    ASSERT_TRUE(stores.fill(true));
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(kDashboard, {{s("stores"), storeMap(stores)}}, {1180, 1400}))
        << harness.warnings().join('\n').toStdString();
    harness.settle(100);
    QQuickItem* content = harness.window()->contentItem();
    click(harness, "reviewAndClean");
    click(harness, "openDiskMap");
    // The shortcuts' object names are "quick-" plus the feature, such as "quick-purge", and the
    // same feature name is what goTo receives.
    for (const char* feature : {"clean", "uninstall", "purge", "installers", "analyze"})
        click(harness, QmlHarness::findItem(content, s("quick-") + s(feature)));
    click(harness, "allHistory");
    // The QML property holds a JavaScript array, which arrives in C++ as a QJSValue and is
    // unwrapped before it becomes a string list.
    const QStringList visited =
        harness.root()->property("visited").value<QJSValue>().toVariant().toStringList();
    // Eight clicks give eight entries in click order. "clean" and "analyze" appear twice because a
    // card's button and a shortcut both lead there.
    EXPECT_EQ(visited, (QStringList{s("clean"), s("analyze"), s("clean"), s("uninstall"), s("purge"),
                                    s("installers"), s("analyze"), s("history")}));
    EXPECT_EQ(*stores.scans, 1); // the scan filled the store already
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DashboardViewTest, ThePanelBeforeTheFirstSampleAndWithEverything)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        {
            // The block ends the first window and its stores before the second half builds its
            // own.
            Stores stores;
            QmlHarness harness;
            ASSERT_TRUE(harness.loadText(kPanel, {{s("stores"), storeMap(stores)}}, {296, 400}))
                << harness.warnings().join('\n').toStdString();
            harness.settle(300);
            // The panel takes its height from its content plus 14 above and below, so the window
            // is fitted to it before the picture is taken. The 400 it loaded with is only a
            // starting size.
            harness.window()->resize(296, harness.root()->property("height").toInt());
            harness.settle(50);
            EXPECT_EQ(text(harness, "hudGrade"), s("Checking…"));
            // Without a sample the line is built from zeros rather than hidden, with a no-break
            // space between number and unit.
            EXPECT_EQ(text(harness, "hudStatusLine"), s("0m uptime · 0\u00a0B free"));
            const QList<QQuickItem*> figures = QmlHarness::findItems(harness.window()->contentItem(), s("hudMeterFigure"), true);
            // Asserted, because the loop below would pass without checking anything on an empty
            // list.
            ASSERT_EQ(figures.size(), 3);
            for (QQuickItem* figure : figures)
                EXPECT_EQ(figure->property("text").toString(), s("0%"));
            EXPECT_FALSE(visible(harness, "reclaimRow"));
            EXPECT_FALSE(visible(harness, "reclaimDivider"));
            EXPECT_EQ(*stores.scans, 0); // the panel never scans
            EXPECT_TRUE(harness.savePng(renderDirectory() + s("/hud-empty-") + appearanceName(appearance) + s(".png")));
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        }
        {
            Stores stores(cannedStatus(), std::nullopt, typicalJunk());
            // The panel starts no scan, so the fill has to run it here, or the reclaim row would
            // have nothing to show.
            ASSERT_TRUE(stores.fill(true));
            QmlHarness harness;
            ASSERT_TRUE(harness.loadText(kPanel, {{s("stores"), storeMap(stores)}}, {296, 400}))
                << harness.warnings().join('\n').toStdString();
            harness.settle(300);
            harness.window()->resize(296, harness.root()->property("height").toInt());
            harness.settle(50);
            EXPECT_TRUE(visible(harness, "reclaimRow"));
            EXPECT_NE(text(harness, "hudGrade"), s("Checking…"));
            EXPECT_TRUE(harness.savePng(renderDirectory() + s("/hud-full-") + appearanceName(appearance) + s(".png")));
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        }
    }
}

// Uninstall in the running program on the demo home, as a new user does it:
// open the screen, focus an application, untick one of its leftovers, move
// it to the Trash and confirm, read the result over the reloaded list; then
// clear the leftovers of an application that is already gone.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "system/runtime/LarkspanRuntime.h"
#include "uninstall/UninstallStore.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString rowName(const QString& key)
{
    return QStringLiteral("appRow:") + key;
}

// The first shown item by this name below `within` whose text says `text`.
QQuickItem* withText(QQuickItem* within, const QString& name, const QString& text)
{
    for (QQuickItem* item : AppScenario::shownItemsIn(within, name))
        if (item->property("text").toString() == text)
            return item;
    return nullptr;
}

// The leftover row whose detail line (its path with "~") is `shown`.
QQuickItem* leftoverRow(AppScenario& scenario, const QString& shown)
{
    QQuickItem* pane = scenario.item(QStringLiteral("detailPane"));
    for (QQuickItem* row : AppScenario::shownItemsIn(pane, QStringLiteral("leftoverRow")))
        if (AppScenario::itemIn(row, QStringLiteral("leftoverDetail"))->property("text").toString() == shown)
            return row;
    return nullptr;
}

bool exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// The fixture's Trash holds an item of this name (each under a fresh prefix).
bool inTrash(const QString& home, const QString& name)
{
    const QStringList entries =
        QDir(home + QStringLiteral("/.Trash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&](const QString& entry) { return entry.endsWith(QLatin1Char('-') + name); });
}

// Leftover names shortened although their line has room for them whole:
// the name comes first, before the pills beside it.
QStringList cutLeftoverNames(AppScenario& scenario)
{
    QStringList faults;
    // Every visible one, scrolled into sight or not.
    const QList<QQuickItem*> names =
        QmlHarness::findItems(scenario.item(QStringLiteral("detailPane")), QStringLiteral("leftoverName"), true);
    for (QQuickItem* name : names)
        if (name->property("truncated").toBool() && name->implicitWidth() <= name->parentItem()->width())
            faults.append(QStringLiteral("the leftover name \"%1\" is cut short in a line %2 wide")
                              .arg(name->property("text").toString())
                              .arg(name->parentItem()->width()));
    return faults;
}

// The screen's layout faults at the smallest and the default window (both
// appearances, through checkLayouts) and at widths between, where the list
// pane is narrower than its toolbar and columns would like; each render
// saved as renders/scenario-<name>-<width>-light.png. At each size, a
// leftover name shortened beside its pills is a fault too. Leaves the window
// at its default size.
QStringList uninstallLayoutFaults(AppScenario& scenario, const QString& name)
{
    QStringList faults = scenario.checkLayouts(name);
    QQuickWindow* window = scenario.window();
    const QSize present = window->size();
    for (const QSize size : {window->minimumSize(), present}) {
        window->resize(size);
        scenario.waitUntil([&] { return window->size() == size; });
        scenario.settle(50);
        for (const QString& fault : cutLeftoverNames(scenario))
            faults.append(QStringLiteral("[%1 x %2] ").arg(size.width()).arg(size.height()) + fault);
    }
    // Either side of where Source goes (about 1147) and of where the trash
    // action leaves the pickers' row (about 1204).
    for (const QSize size : {QSize(1140, 720), QSize(1150, 720), QSize(1190, 720), QSize(1220, 720)}) {
        window->resize(size);
        scenario.waitUntil([&] { return window->size() == size; });
        scenario.settle(50);
        scenario.savePng(name + QLatin1Char('-') + QString::number(size.width()));
        for (const QString& fault : scenario.layoutFaults() + cutLeftoverNames(scenario))
            faults.append(QStringLiteral("[%1 x %2] ").arg(size.width()).arg(size.height()) + fault);
    }
    window->resize(present);
    scenario.waitUntil([&] { return window->size() == present; });
    scenario.settle(50);
    return faults;
}

QString described(const QList<QQuickItem*>& items)
{
    QStringList names;
    for (const QQuickItem* item : items) {
        QString path = AppScenario::described(item);
        for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem())
            if (!above->objectName().isEmpty()) {
                path = above->objectName() + QLatin1Char('/') + path;
                break;
            }
        names.append(path);
    }
    return names.join(QStringLiteral(", "));
}

bool proceedWith(AppScenario& scenario, const QString& proceed)
{
    return scenario.waitForItem(QStringLiteral("confirmProceed"))
        && scenario.text(QStringLiteral("confirmProceed")) == proceed && scenario.click(QStringLiteral("confirmProceed"));
}

TEST(UninstallScenario, RemovingAnApplicationAndClearingLeftovers)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();
    const QString browser = home + QStringLiteral("/Applications/Browser.app");
    const QString cache = home + QStringLiteral("/Library/Caches/com.example.browser");
    // Not the user's own data: ticked from the start, unlike Application Support.
    const QString storage = home + QStringLiteral("/Library/HTTPStorages/com.example.browser");
    const QString support = home + QStringLiteral("/Library/Application Support/com.example.browser");
    const QString agent = home + QStringLiteral("/Library/LaunchAgents/com.example.browser.plist");
    const QString daemon = home + QStringLiteral("/Library/LaunchDaemons/com.example.browser.plist");

    // The screen lists the demo's applications.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.uninstall")));
    ASSERT_TRUE(scenario.waitForItem(rowName(browser))) << scenario.report();
    EXPECT_TRUE(scenario.isShown(rowName(home + QStringLiteral("/Applications/Editor.app"))));
    EXPECT_EQ(withText(scenario.item(rowName(home + QStringLiteral("/Applications/Editor.app"))),
                       QStringLiteral("appSource"), QStringLiteral("App Store"))
                  != nullptr,
              true);

    // Focus Browser: its leftovers appear in the detail pane.
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(scenario.item(rowName(browser)), QStringLiteral("appBody"))));
    ASSERT_TRUE(scenario.waitUntil([&] {
        return scenario.text(QStringLiteral("detailName")) == u"Browser" && leftoverRow(scenario, QStringLiteral("~/Library/Caches/com.example.browser"));
    })) << scenario.report();
    scenario.savePngs(QStringLiteral("uninstall-focused"));

    // Keep the browser's cache: untick it.
    QQuickItem* cacheBox = AppScenario::itemIn(leftoverRow(scenario, QStringLiteral("~/Library/Caches/com.example.browser")),
                                               QStringLiteral("leftoverCheckbox"));
    ASSERT_EQ(cacheBox->property("checkState").toString(), QStringLiteral("on"));
    ASSERT_TRUE(scenario.click(cacheBox));
    ASSERT_TRUE(scenario.waitUntil([&] {
        QQuickItem* row = leftoverRow(scenario, QStringLiteral("~/Library/Caches/com.example.browser"));
        return row && AppScenario::itemIn(row, QStringLiteral("leftoverCheckbox"))->property("checkState").toString() == u"off";
    }));

    // Tick it in the list and press Move to Trash.
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(scenario.item(rowName(browser)), QStringLiteral("appCheckbox"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("pill")); }));
    EXPECT_TRUE(scenario.text(QStringLiteral("pill")).startsWith(QStringLiteral("1 selected \u00b7 ")));
    // Ticked, with its leftovers beside the list: the panes share every
    // width the window allows (the trash action moves beside the search
    // where the pickers leave no room for it).
    {
        const QStringList faults = uninstallLayoutFaults(scenario, QStringLiteral("uninstall-selected"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_TRUE(scenario.click(QStringLiteral("Move to Trash")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed"))) << scenario.report();
    scenario.savePngs(QStringLiteral("uninstall-confirm"));
    ASSERT_TRUE(proceedWith(scenario, QStringLiteral("Move to Trash")));

    // The result over the reloaded list: Browser is gone, its cache stays.
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("resultBanner")); })) << scenario.report();
    EXPECT_TRUE(scenario.text(QStringLiteral("resultBanner")).startsWith(QStringLiteral("Moved 3 items to the Trash")))
        << scenario.text(QStringLiteral("resultBanner")).toStdString();
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(rowName(browser)); }));
    EXPECT_FALSE(exists(browser));
    EXPECT_FALSE(exists(storage));
    EXPECT_TRUE(exists(support));
    EXPECT_TRUE(exists(cache));
    EXPECT_FALSE(exists(agent)); // unloaded first, then moved
    EXPECT_TRUE(exists(daemon)); // an administrator's; never ticked
    EXPECT_TRUE(inTrash(home, QStringLiteral("Browser.app")));
    EXPECT_TRUE(inTrash(home, QStringLiteral("com.example.browser.plist")));
    EXPECT_FALSE(inTrash(home, QStringLiteral("Editor.app")));
    scenario.savePngs(QStringLiteral("uninstall-removed"));
    {
        const QStringList faults = uninstallLayoutFaults(scenario, QStringLiteral("uninstall-removed"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    // Leftovers mode: the removed map viewer's files.
    const QString mapper = QStringLiteral("bundle:com.oldvendor.mapper");
    const QStringList mapperFiles = {home + QStringLiteral("/Library/Caches/com.oldvendor.mapper"),
                                     home + QStringLiteral("/Library/Application Support/com.oldvendor.mapper"),
                                     home + QStringLiteral("/Library/Preferences/com.oldvendor.mapper.plist"),
                                     home + QStringLiteral("/Library/Logs/com.oldvendor.mapper")};
    ASSERT_TRUE(scenario.click(QStringLiteral("mode-Leftovers")));
    ASSERT_TRUE(scenario.waitForItem(rowName(mapper))) << scenario.report();
    EXPECT_TRUE(scenario.isShown(QStringLiteral("leftoverLine")));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("filterPicker")));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(scenario.item(rowName(mapper)), QStringLiteral("appBody"))));
    ASSERT_TRUE(scenario.waitUntil([&] {
        return scenario.text(QStringLiteral("detailName")) == u"com.oldvendor.mapper"
            && AppScenario::shownItemsIn(scenario.item(QStringLiteral("detailPane")), QStringLiteral("leftoverRow")).size()
            == mapperFiles.size();
    })) << scenario.report();
    {
        const QStringList faults = uninstallLayoutFaults(scenario, QStringLiteral("uninstall-leftovers"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    // Tick every one of its files.
    for (int guard = 0; guard < 8; ++guard) {
        QQuickItem* unticked = nullptr;
        for (QQuickItem* box : AppScenario::shownItemsIn(scenario.item(QStringLiteral("detailPane")), QStringLiteral("leftoverCheckbox")))
            if (box->property("checkState").toString() == u"off" && box->isEnabled())
                unticked = box;
        if (!unticked)
            break;
        ASSERT_TRUE(scenario.click(unticked));
        scenario.settle(50);
    }
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(scenario.item(rowName(mapper)), QStringLiteral("appCheckbox"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("Move to Trash"))->isEnabled(); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("Move to Trash")));
    ASSERT_TRUE(proceedWith(scenario, QStringLiteral("Move to Trash"))) << scenario.report();
    // The reloaded list goes first, then the new result replaces the old.
    EXPECT_TRUE(scenario.waitUntil([&] {
        return scenario.text(QStringLiteral("resultBanner")).startsWith(QStringLiteral("Moved 4 items to the Trash"));
    })) << scenario.text(QStringLiteral("resultBanner")).toStdString();
    EXPECT_FALSE(scenario.isShown(rowName(mapper)));
    for (const QString& path : mapperFiles) {
        EXPECT_FALSE(exists(path)) << path.toStdString() << "\n" << scenario.text(QStringLiteral("resultBanner")).toStdString();
        EXPECT_TRUE(inTrash(home, QFileInfo(path).fileName())) << path.toStdString();
    }
    scenario.savePngs(QStringLiteral("uninstall-leftovers-cleared"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

// Keys alone on Uninstall: Tab and Shift+Tab reach the same controls, each
// wearing the ring, and nothing a user can press is left out; the list is
// one stop whose arrows move the focus (the detail pane follows), whose
// Space ticks the focused application and whose Menu key opens its menu.
TEST(UninstallScenario, TheKeyboardReachesEveryControl)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.uninstall")));
    ASSERT_TRUE(scenario.waitUntil([&] {
        return !scenario.text(QStringLiteral("detailName")).isEmpty() && scenario.isShown(QStringLiteral("leftoverRow"))
            && !scenario.isShown(QStringLiteral("listBusy"));
    })) << scenario.report();

    // Both ways round: every stop ringed, both reaching the same stops, the
    // screen's own controls among them, and nothing pressable left out.
    const auto expectWholeRound = [&](const char* state, QStringList named) {
        named << QStringLiteral("modePicker") << QStringLiteral("filterPicker") << QStringLiteral("searchField")
              << QStringLiteral("menu") << QStringLiteral("appList") << QStringLiteral("leftoverCheckbox");
        const QStringList tabs = scenario.tabFaults(named);
        EXPECT_TRUE(tabs.isEmpty()) << state << ":\n" << tabs.join(u'\n').toStdString();
    };
    expectWholeRound("nothing ticked", {});

    // The list takes the keyboard as one stop; its focused row wears the ring.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("appList")));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("appRowFocusRing")));
    const QString first = scenario.text(QStringLiteral("detailName"));
    scenario.press(Qt::Key_Down);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailName")) != first; }));
    const QString second = scenario.text(QStringLiteral("detailName"));
    EXPECT_TRUE(scenario.item(QStringLiteral("appList"))->hasActiveFocus());

    // Space ticks the focused application, and only it.
    scenario.press(Qt::Key_Space);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("pill")); }));
    EXPECT_TRUE(scenario.text(QStringLiteral("pill")).startsWith(QStringLiteral("1 selected \u00b7 ")));
    QStringList ticked;
    for (QQuickItem* box : AppScenario::shownItemsIn(scenario.item(QStringLiteral("appList")), QStringLiteral("appCheckbox")))
        if (box->property("checkState").toString() == u"on")
            ticked.append(box->property("label").toString());
    EXPECT_EQ(ticked, QStringList{second});
    scenario.savePngs(QStringLiteral("uninstall-keyboard-ticked"));

    // Up goes back; Home and End reach either end of the list.
    scenario.press(Qt::Key_Up);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailName")) == first; }));
    scenario.press(Qt::Key_End);
    EXPECT_TRUE(scenario.waitUntil([&] {
        QQuickItem* list = scenario.item(QStringLiteral("appList"));
        return list->property("count").toInt() > 2
            && scenario.object(QStringLiteral("uninstallModel"))->property("focusedRow").toInt()
            == list->property("count").toInt() - 1;
    }));
    scenario.press(Qt::Key_Home);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailName")) == first; }));

    // The Menu key opens the focused row's menu; Escape closes it.
    scenario.press(Qt::Key_Menu);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("menuReveal")); }));
    scenario.press(Qt::Key_Escape);
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("menuReveal")); }));

    // With an application ticked, Move to Trash is a stop too.
    expectWholeRound("one ticked", {QStringLiteral("Move to Trash")});
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// A row clicked (not the first), then the search field, then Tab into the
// list: one ring shows, on the row Space then ticks, and none on the row the
// list would otherwise call its own first.
TEST(UninstallScenario, TheListShowsOneRingOnTheRowSpaceTicks)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString editor = scenario.home() + QStringLiteral("/Applications/Editor.app");
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.uninstall")));
    ASSERT_TRUE(scenario.waitUntil([&] {
        return scenario.isShown(rowName(editor)) && !scenario.isShown(QStringLiteral("listBusy"));
    })) << scenario.report();
    // Back on the screen after another one, its list is made anew over rows
    // already listed.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.dashboard")));
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(rowName(editor)); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.uninstall")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(rowName(editor)); }));
    QQuickItem* list = scenario.item(QStringLiteral("appList"));
    QObject* model = scenario.object(QStringLiteral("uninstallModel"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(scenario.item(rowName(editor)), QStringLiteral("appBody"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailName")) == u"Editor"; }));
    ASSERT_GT(model->property("focusedRow").toInt(), 0);
    ASSERT_TRUE(scenario.click(QStringLiteral("searchField")));
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("appList")));

    const QList<QQuickItem*> rings = AppScenario::ringsShown(scenario.window());
    EXPECT_EQ(rings.size(), 1) << described(rings).toStdString();
    QQuickItem* ringed = scenario.item(rowName(editor));
    EXPECT_TRUE(!rings.isEmpty() && ringed->isAncestorOf(rings.first())) << described(rings).toStdString();
    scenario.savePngs(QStringLiteral("uninstall-list-ring"));

    // Space ticks the ringed row, and only it.
    scenario.press(Qt::Key_Space);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("pill")); }));
    QStringList ticked;
    for (QQuickItem* box : AppScenario::shownItemsIn(list, QStringLiteral("appCheckbox")))
        if (box->property("checkState").toString() == u"on")
            ticked.append(box->property("label").toString());
    EXPECT_EQ(ticked, QStringList{QStringLiteral("Editor")});
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

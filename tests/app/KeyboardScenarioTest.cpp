// The keyboard in the running program on the demo home: the sidebar's rows,
// Help's topics and a System Junk item's menu are reached and worked with
// keys alone, each showing the focus ring; every control Tab reaches on the
// Dashboard and Uninstall shows the ring; Escape leaves the menu bar as it
// was; and the Help menu as it is built, with its separator.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "app/HelpRouter.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Every control that Tab reaches on the Dashboard and on Uninstall wears the
// focus ring; on Uninstall, Tab reaches the pickers, the application list
// and, once something is ticked, Move to Trash.
TEST(TabOrderScenario, EveryControlTabReachesShowsTheRing)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("healthRing")));
    QStringList unseen;
    const QList<QQuickItem*> dashboard = scenario.tabRound(unseen);
    EXPECT_GE(dashboard.size(), 2);
    EXPECT_TRUE(unseen.isEmpty()) << "Dashboard, no ring on: " << unseen.join(u", ").toStdString();

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.uninstall")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("appCheckbox")) != nullptr; }))
        << scenario.report();
    unseen.clear();
    QList<QQuickItem*> uninstall = scenario.tabRound(unseen);
    EXPECT_TRUE(unseen.isEmpty()) << "Uninstall, no ring on: " << unseen.join(u", ").toStdString();
    EXPECT_TRUE(AppScenario::reaches(uninstall, QStringLiteral("modePicker")));
    EXPECT_TRUE(AppScenario::reaches(uninstall, QStringLiteral("filterPicker")));
    ASSERT_TRUE(AppScenario::reaches(uninstall, QStringLiteral("appList"))) << "Tab never reaches the application list";

    // The list is one stop: Space ticks the application it has focused (its
    // row wears the ring); Move to Trash is then a stop Tab can reach.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("appList")));
    QQuickItem* ring = scenario.item(QStringLiteral("appRowFocusRing"));
    ASSERT_NE(ring, nullptr);
    QQuickItem* row = ring->parentItem();
    QQuickItem* box = AppScenario::itemIn(row, QStringLiteral("appCheckbox"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->property("checkState").toString(), QStringLiteral("off"));
    scenario.press(Qt::Key_Space);
    ASSERT_TRUE(scenario.waitUntil([&] { return box->property("checkState").toString() != u"off"; }))
        << "Space did not tick the application";
    scenario.savePngs(QStringLiteral("uninstall-tick-focused"));
    unseen.clear();
    uninstall = scenario.tabRound(unseen);
    EXPECT_TRUE(unseen.isEmpty()) << "Uninstall, no ring on: " << unseen.join(u", ").toStdString();
    ASSERT_TRUE(AppScenario::reaches(uninstall, QStringLiteral("Move to Trash")));
    QQuickItem* move = scenario.item(QStringLiteral("Move to Trash"));
    for (int presses = 0; presses < 80 && !move->hasActiveFocus(); ++presses)
        scenario.press(Qt::Key_Tab);
    ASSERT_TRUE(move->hasActiveFocus());
    EXPECT_TRUE(scenario.isShown(AppScenario::itemIn(move, QStringLiteral("buttonFocusRing"))));
    scenario.savePngs(QStringLiteral("uninstall-move-focused"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(SidebarKeyboardScenario, TheSidebarMovesByArrowKeys)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("sidebarList"))) << "Tab never reaches the sidebar";
    EXPECT_TRUE(scenario.isShown(QStringLiteral("sidebarFocusRing")));

    struct Step {
        Qt::Key key;
        const char* title;
    };
    for (const Step& step : {Step{Qt::Key_Down, "Live Status"}, Step{Qt::Key_Down, "Drive Health"},
                             Step{Qt::Key_Down, "System Junk"}, Step{Qt::Key_Up, "Drive Health"},
                             Step{Qt::Key_End, "History"}, Step{Qt::Key_Down, "History"},
                             Step{Qt::Key_Home, "Dashboard"}, Step{Qt::Key_Up, "Dashboard"}}) {
        scenario.press(step.key);
        EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailTitle")) == QString::fromUtf8(step.title); }))
            << "expected " << step.title << ", shows " << scenario.text(QStringLiteral("detailTitle")).toStdString();
    }
    scenario.press(Qt::Key_Down);
    scenario.press(Qt::Key_Down);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.app().featureName() == u"driveHealth"; }));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("sidebarFocusRing")));
    scenario.savePngs(QStringLiteral("sidebar-keyboard"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(HelpKeyboardScenario, HelpTopicsMoveByArrowKeys)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    scenario.press(Qt::Key_F1);
    QQuickWindow* help = scenario.window(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return help->isVisible(); }));
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("helpTopicList"), help)) << "Tab never reaches the topics";
    EXPECT_TRUE(scenario.isShown(QStringLiteral("helpFocusRing"), help));
    EXPECT_EQ(scenario.text(QStringLiteral("articleTitle"), help), QStringLiteral("Welcome"));

    scenario.press(Qt::Key_Down, {}, help);
    EXPECT_EQ(scenario.text(QStringLiteral("articleTitle"), help), QStringLiteral("Getting Started"));
    scenario.press(Qt::Key_Up, {}, help);
    scenario.press(Qt::Key_Up, {}, help);
    EXPECT_EQ(scenario.text(QStringLiteral("articleTitle"), help), QStringLiteral("Welcome"));
    // Through every topic to the last, which stays in view.
    for (int i = 0; i < 25; ++i)
        scenario.press(Qt::Key_Down, {}, help);
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::ziveLicense);
    EXPECT_TRUE(scenario.isShown(QStringLiteral("helpFocusRing"), help)) << "the selected topic went out of view";
    scenario.savePngs(QStringLiteral("help-keyboard"), help);

    // A search narrows what the keys move through.
    ASSERT_TRUE(scenario.click(QStringLiteral("helpSearch"), help));
    for (Qt::Key key : {Qt::Key_T, Qt::Key_R, Qt::Key_A, Qt::Key_S, Qt::Key_H})
        scenario.press(key, {}, help);
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("helpTopicList"), help));
    scenario.press(Qt::Key_Down, {}, help);
    const HelpTopic first = HelpRouter::shared().topic();
    EXPECT_NE(first, HelpTopic::ziveLicense) << "the keys moved to a topic the search hides";
    EXPECT_TRUE(scenario.isShown(QStringLiteral("helpRow.") + toString(first), help));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Escape closes a menu and leaves the menu bar as it was before: no title
// lit, and the next click on any title opens its menu.
TEST(MenuBarScenario, EscapeLeavesTheBarAsItWas)
{
    // Titles under the pointer are hovered, as on a desktop (the offscreen
    // platform turns hover effects off).
    QStyleHints* hints = QGuiApplication::styleHints();
    const bool hoverEffects = hints->useHoverEffects();
    hints->setUseHoverEffects(true);
    const std::unique_ptr<void, std::function<void(void*)>> restore(hints, [=](void*) {
        hints->setUseHoverEffects(hoverEffects);
    });
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    struct Menu {
        QQuickItem* title;
        QObject* menu;
    };
    const Menu help{scenario.menuBarEntry(QStringLiteral("helpMenu")), scenario.object(QStringLiteral("helpMenu"))};
    const Menu cleanup{scenario.menuBarEntry(QStringLiteral("cleanupMenu")), scenario.object(QStringLiteral("cleanupMenu"))};
    ASSERT_TRUE(help.title && help.menu && cleanup.title && cleanup.menu);
    const auto openThenEscape = [&](const Menu& menu) {
        if (!scenario.click(menu.title) || !scenario.waitUntil([&] { return menu.menu->property("opened").toBool(); }))
            return ::testing::AssertionFailure() << "the menu did not open";
        scenario.press(Qt::Key_Escape);
        if (!scenario.waitUntil([&] { return !menu.menu->property("visible").toBool(); }))
            return ::testing::AssertionFailure() << "Escape left the menu open";
        scenario.settle(50);
        for (const Menu& each : {help, cleanup})
            if (each.title->property("highlighted").toBool())
                return ::testing::AssertionFailure() << "a title stays lit after Escape";
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(openThenEscape(help));
    scenario.savePngs(QStringLiteral("menu-bar-after-escape"));
    EXPECT_TRUE(openThenEscape(help)) << "the same title again";
    EXPECT_TRUE(openThenEscape(cleanup)) << "another title";
    EXPECT_TRUE(openThenEscape(help)) << "back to the first";
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// The Help menu as built: its items in order, with a separator that takes
// room between the first group and the second.
TEST(HelpMenuScenario, TheHelpMenuShowsItsSeparator)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(scenario.menuBarEntry(QStringLiteral("helpMenu"))));
    QObject* menu = scenario.object(QStringLiteral("helpMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return menu->property("opened").toBool(); }));
    scenario.savePngs(QStringLiteral("help-menu"));

    QStringList built;
    qreal separatorHeight = 0;
    qreal lastBottom = -1;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_NE(entry, nullptr);
        if (!entry->isVisible())
            continue;
        EXPECT_GE(entry->y(), lastBottom) << "entry " << i << " overlaps the one before";
        lastBottom = entry->y() + entry->height();
        if (entry->inherits("QQuickMenuSeparator")) {
            built.append(QStringLiteral("---"));
            separatorHeight = entry->height();
        } else {
            built.append(entry->property("text").toString());
        }
    }
    // A menu item's "&" marks its key letter: a text shown with one has it doubled.
    const QStringList expected{QStringLiteral("Larkspan Help"), QStringLiteral("Getting Started"),
                               QStringLiteral("Safety && Undo"), QStringLiteral("Permissions"),
                               QStringLiteral("---"), QStringLiteral("Acknowledgments"),
                               QStringLiteral("Cleanup engine licence (GPL-3.0)")};
    EXPECT_EQ(built, expected) << built.join(u" | ").toStdString();
    EXPECT_GT(separatorHeight, 2) << "the separator takes no room";

    // Chosen by the keyboard: Help opens on the topic.
    for (int i = 0; i < 5; ++i)
        scenario.press(Qt::Key_Down);
    scenario.press(Qt::Key_Return);
    QQuickWindow* help = scenario.window(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(scenario.waitUntil([&] { return help->isVisible(); }));
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::acknowledgments);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// A System Junk item by keyboard alone: the card opened with Space, the row
// reached with Tab, its menu opened with Shift+F10 or the Menu key and its
// entries chosen with the arrows and Return.
TEST(ItemMenuKeyboardScenario, AnItemsMenuOpensAndWorksByKeyboard)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.clean")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("category-userLogs")));
    QQuickItem* logs = scenario.item(QStringLiteral("category-userLogs"));
    QQuickItem* disclosure = AppScenario::itemIn(logs, QStringLiteral("categoryDisclosure"));
    ASSERT_NE(disclosure, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] {
        scenario.press(Qt::Key_Tab);
        return disclosure->hasActiveFocus();
    })) << "Tab never reaches the User Logs card";
    EXPECT_TRUE(AppScenario::isShown(AppScenario::itemIn(logs, QStringLiteral("categoryFocusRing"))));
    scenario.press(Qt::Key_Space);
    ASSERT_TRUE(scenario.waitUntil([&] { return !AppScenario::shownItemsIn(logs, QStringLiteral("itemTitle")).isEmpty(); }));

    scenario.press(Qt::Key_Tab);
    QQuickItem* row = scenario.window()->activeFocusItem();
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->objectName().startsWith(QStringLiteral("itemRow:"))) << row->objectName().toStdString();
    EXPECT_TRUE(AppScenario::isShown(AppScenario::itemIn(row, QStringLiteral("rowFocusRing"))));
    const QString status = AppScenario::itemIn(row, QStringLiteral("itemStatus"))->property("text").toString();
    scenario.savePngs(QStringLiteral("system-junk-row-focused"));

    // Space unticks and ticks the row again.
    QQuickItem* box = AppScenario::itemIn(row, QStringLiteral("itemCheckbox"));
    const QString ticked = box->property("checkState").toString();
    scenario.press(Qt::Key_Space);
    EXPECT_NE(box->property("checkState").toString(), ticked);
    scenario.press(Qt::Key_Space);
    EXPECT_EQ(box->property("checkState").toString(), ticked);

    // Shift+F10, then the first entry, "Protect".
    scenario.press(Qt::Key_F10, Qt::ShiftModifier);
    QObject* menu = nullptr;
    ASSERT_TRUE(scenario.waitUntil([&] {
        menu = nullptr;
        for (QObject* each : row->findChildren<QObject*>(QStringLiteral("itemMenu")))
            if (each->property("opened").toBool())
                menu = each;
        return menu != nullptr;
    })) << "Shift+F10 opened no menu";
    scenario.savePngs(QStringLiteral("system-junk-item-menu"));
    scenario.press(Qt::Key_Down);
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] {
        QQuickItem* now = AppScenario::itemIn(row, QStringLiteral("itemStatus"));
        return now && now->property("text").toString() == u"Protected";
    })) << "Protect did nothing; the status still reads " << status.toStdString();

    // The Menu key now offers "Stop Protecting" first.
    ASSERT_TRUE(scenario.waitUntil([&] { return row->hasActiveFocus() || scenario.window()->activeFocusItem() != nullptr; }));
    QQuickItem* focused = scenario.window()->activeFocusItem();
    ASSERT_TRUE(focused && focused->objectName() == row->objectName())
        << "the focus did not come back to the row: " << (focused ? focused->objectName().toStdString() : "none");
    scenario.press(Qt::Key_Menu);
    ASSERT_TRUE(scenario.waitUntil([&] { return menu->property("opened").toBool(); })) << "the Menu key opened no menu";
    scenario.press(Qt::Key_Down);
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] {
        QQuickItem* now = AppScenario::itemIn(focused, QStringLiteral("itemStatus"));
        return now && now->property("text").toString() == status;
    })) << "Stop Protecting did nothing";
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

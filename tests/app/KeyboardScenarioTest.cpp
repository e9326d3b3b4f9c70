// The keyboard in the running program on the demo home: the sidebar's rows,
// Help's topics and a System Junk item's menu are reached and worked with
// keys alone, each showing the focus ring; and the Help menu as it is built,
// with its separator.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "app/HelpRouter.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// Presses Tab until the item has the keyboard's focus; false after a
// window's worth of presses.
bool tabTo(AppScenario& scenario, const QString& objectName, QQuickWindow* in = nullptr)
{
    for (int presses = 0; presses < 40; ++presses) {
        QQuickItem* target = scenario.item(objectName, in);
        if (target && target->hasActiveFocus())
            return true;
        scenario.press(Qt::Key_Tab, {}, in);
    }
    QQuickItem* target = scenario.item(objectName, in);
    return target && target->hasActiveFocus();
}

TEST(SidebarKeyboardScenario, TheSidebarMovesByArrowKeys)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(tabTo(scenario, QStringLiteral("sidebarList"))) << "Tab never reaches the sidebar";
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
    ASSERT_TRUE(tabTo(scenario, QStringLiteral("helpTopicList"), help)) << "Tab never reaches the topics";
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
    ASSERT_TRUE(tabTo(scenario, QStringLiteral("helpTopicList"), help));
    scenario.press(Qt::Key_Down, {}, help);
    const HelpTopic first = HelpRouter::shared().topic();
    EXPECT_NE(first, HelpTopic::ziveLicense) << "the keys moved to a topic the search hides";
    EXPECT_TRUE(scenario.isShown(QStringLiteral("helpRow.") + toString(first), help));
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

// Every screen of the running program, as a new user meets it: at the
// smallest window the app allows and at the default one, in both
// appearances and with each page, list and pane scrolled through its whole
// length, no shown text, icon or control lies past the window or its
// card or is cut away, no paragraph is squeezed into a column of single
// words and nothing is drawn over a text or a control; and on every screen,
// at both sizes, each stop that Tab or Shift+Tab reaches shows one whole
// ring, both reach the same stops, and nothing a user can press or scroll
// to is left out.
// Once on the small demo home, once on the large one with Full Disk Access
// denied; then what a user meets beside the screens: the setup screen
// without the engine, the confirmation each screen asks before it moves or
// changes anything, Quick Look and every Help topic. Screens in a
// particular state (after a scan, a move, with a panel open) check
// themselves the same way in their own scenarios.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "app/shell/Feature.h"
#include "app/shell/HelpTopic.h"
#include "system/quicklook/QuickLookPanel.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// Waits until the screen's first work has ended and its busy panel has
// come and gone, and a moment for what it loads to be drawn.
void letScreenSettle(AppScenario& scenario)
{
    scenario.settle(300);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.screensAtRest(); })) << scenario.report();
    scenario.settle(500);
}

// Every screen from the sidebar: its layouts and its Tab order at both sizes.
QStringList walkEveryScreen(AppScenario& scenario, const QString& stem)
{
    QStringList faults;
    for (const Feature feature : kAllFeatures) {
        const QString name = toString(feature);
        if (!scenario.click(QStringLiteral("sidebarRow.") + name)) {
            faults.append(name + QStringLiteral(": its sidebar row cannot be clicked"));
            continue;
        }
        letScreenSettle(scenario);
        const qsizetype warned = scenario.warnings().size();
        for (const QString& fault : scenario.checkLayouts(stem + name))
            faults.append(name + QStringLiteral(": ") + fault);
        for (const QString& warning : scenario.warnings().mid(warned))
            faults.append(name + QStringLiteral(": warned while resized: ") + warning);
        // Tab at the smallest window too: a list in the page shows fewer of
        // its rows there, and Tab must bring each it reaches into view.
        QQuickWindow* window = scenario.window();
        const QSize standard = window->size();
        for (const QSize size : {window->minimumSize(), standard}) {
            scenario.resizeWindow(size);
            const QString where = QStringLiteral(": [%1 x %2] ").arg(size.width()).arg(size.height());
            for (const QString& fault : scenario.tabFaults())
                faults.append(name + where + fault);
        }
    }
    return faults;
}

TEST(LayoutScenario, EveryScreenReadsAndTakesTabOnTheSmallHome)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QStringList faults = walkEveryScreen(scenario, QStringLiteral("layout-"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(LayoutScenarioWithoutAccess, EveryScreenReadsAndTakesTabOnTheLargeHomeWithoutFullDiskAccess)
{
    AppScenario::Options options;
    options.largeHome = true;
    options.environment.insert(QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("0"));
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QStringList faults;
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Continue with limited results")));
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("layout-onboarding")))
        faults.append(QStringLiteral("onboarding: ") + fault);
    for (const QString& fault : scenario.tabFaults())
        faults.append(QStringLiteral("onboarding: ") + fault);
    ASSERT_TRUE(scenario.click(QStringLiteral("Continue with limited results")));
    faults += walkEveryScreen(scenario, QStringLiteral("layout-large-"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Without the engine a new user meets the setup screen first, once the
// launch's own install attempt has ended.
TEST(LayoutScenarioWithoutEngine, TheSetupScreenReadsAndTakesTab)
{
    AppScenario::Options options;
    options.withoutEngine = true;
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("setupScreen")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("installButton")));
    QStringList faults = scenario.checkLayouts(QStringLiteral("layout-setup"));
    faults += scenario.tabFaults({QStringLiteral("installButton"), QStringLiteral("checkAgainButton")});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Scrolls to the item as a user does, then clicks it.
bool clickInSight(AppScenario& scenario, QQuickItem* item)
{
    return item && scenario.scrollIntoView(item) && scenario.click(item);
}

bool clickInSight(AppScenario& scenario, const QString& name)
{
    return scenario.waitUntil([&] { return scenario.item(name) != nullptr; })
        && clickInSight(scenario, scenario.item(name));
}

// The confirmation that is up, at both sizes and in both appearances, and
// the keys while it is: Tab reaches nothing under it (its own buttons take
// a click only, since the keys may only cancel), and Escape cancels it.
QStringList sheetFaults(AppScenario& scenario, const QString& name)
{
    if (!scenario.waitForItem(QStringLiteral("confirmProceed")))
        return {name + QStringLiteral(": no confirmation came up")};
    QStringList faults;
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("layout-confirm-") + name))
        faults.append(name + QStringLiteral(": ") + fault);
    for (const QString& fault :
         scenario.tabFaults({}, nullptr, {QStringLiteral("confirmProceed"), QStringLiteral("confirmCancel")}))
        faults.append(name + QStringLiteral(": ") + fault);
    scenario.press(Qt::Key_Escape);
    if (!scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("confirmProceed")); }))
        faults.append(name + QStringLiteral(": Escape left the confirmation up"));
    scenario.settle(100);
    return faults;
}

TEST(LayoutScenarioConfirmations, EachReclaimScreensConfirmationReadsAndKeepsTheKeysOnIt)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();
    QStringList faults;

    // System Junk: the move, and the Trash's emptying.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.clean")));
    ASSERT_TRUE(scenario.waitUntil([&] {
        return scenario.isShown(QStringLiteral("category-userCaches"))
            && scenario.item(QStringLiteral("move-to-trash"))->isEnabled();
    })) << scenario.report();
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("move-to-trash")));
    faults += sheetFaults(scenario, QStringLiteral("system-junk"));
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("empty-trash")));
    faults += sheetFaults(scenario, QStringLiteral("empty-trash"));

    // Uninstall: the browser, ticked.
    const QString browser = QStringLiteral("appRow:") + home + QStringLiteral("/Applications/Browser.app");
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.uninstall")));
    ASSERT_TRUE(scenario.waitForItem(browser)) << scenario.report();
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(scenario.item(browser), QStringLiteral("appBody"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailName")) == u"Browser"; }));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(scenario.item(browser), QStringLiteral("appCheckbox"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("Move to Trash"))->isEnabled(); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("Move to Trash")));
    faults += sheetFaults(scenario, QStringLiteral("uninstall"));

    // Big & Forgotten: a forgotten file, ticked and reviewed.
    const QString backup = QStringLiteral("bigfilesRow:old-site-backup.zip");
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.bigForgotten")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Scan"))) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("Scan")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Refresh")); })) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("Forgotten")));
    ASSERT_TRUE(scenario.waitForItem(backup)) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] {
        return clickInSight(scenario, AppScenario::itemIn(scenario.item(backup), QStringLiteral("rowCheckbox")));
    }));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) == u"1 selected"; }));
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("Review")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("bigfilesReview")); }));
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("Move to Trash")));
    faults += sheetFaults(scenario, QStringLiteral("bigforgotten"));

    // Installers and Dev Artifacts: what they tick from the start.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.installers")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("moveButton"))
                                                && scenario.item(QStringLiteral("moveButton"))->isEnabled(); }))
        << scenario.report();
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("moveButton")));
    faults += sheetFaults(scenario, QStringLiteral("installers"));
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.purge")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("trashButton"))
                                                && scenario.item(QStringLiteral("trashButton"))->isEnabled(); }))
        << scenario.report();
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("trashButton")));
    faults += sheetFaults(scenario, QStringLiteral("dev-artifacts"));

    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(LayoutScenarioConfirmations, StartupsAndOptimizesConfirmationsReadAndKeepTheKeysOnThem)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QStringList faults;

    // Startup Items: turning Notes Pro's helper off.
    const QString notes =
        scenario.home() + QStringLiteral("/Library/LaunchAgents/com.example.notespro.sync.plist");
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.startup")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("Turn Off ") + notes) != nullptr; }))
        << scenario.report();
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("Turn Off ") + notes));
    faults += sheetFaults(scenario, QStringLiteral("startup"));

    // Optimize: the tasks that need attention, ticked from the start.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.optimize")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("runButton"))
                                                && scenario.item(QStringLiteral("runButton"))->isEnabled(); }))
        << scenario.report();
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("runButton")));
    faults += sheetFaults(scenario, QStringLiteral("optimize"));

    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// The preview window of the shared preview.
QQuickWindow* quickLookWindow()
{
    for (QWindow* each : QGuiApplication::topLevelWindows())
        if (each->property("panel").value<QObject*>() == &QuickLookPanel::shared())
            return qobject_cast<QQuickWindow*>(each);
    return nullptr;
}

// Quick Look of a copy from Duplicates, and Help at every topic.
TEST(LayoutScenarioWindows, QuickLookAndEveryHelpTopicReadAndTakeTab)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    QStringList faults;

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.duplicates")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("duplicates.scan.hero"))) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.scan.hero")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("duplicates.groupRow:IMG_2041.jpg"))) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.groupRow:IMG_2041.jpg")));
    ASSERT_TRUE(clickInSight(scenario, QStringLiteral("duplicates.quickLook")));
    ASSERT_TRUE(scenario.waitUntil([] { return QuickLookPanel::shared().kind() != QuickLookPanel::Kind::Nothing; }));
    // Under tests the preview is prepared but its window stays down: it is
    // brought up as the program brings it up once the preview is ready.
    ASSERT_TRUE(QuickLookPanel::shared().dependencies().presentPanel);
    QuickLookPanel::shared().dependencies().presentPanel();
    QQuickWindow* preview = quickLookWindow();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return preview->isExposed(); }));
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("layout-quick-look"), preview))
        faults.append(QStringLiteral("Quick Look: ") + fault);
    for (const QString& fault : scenario.tabFaults({}, preview))
        faults.append(QStringLiteral("Quick Look: ") + fault);
    // A text file: its lines in the scrolling pane, a long one wrapped. No
    // screen of the demo lists one, so the preview is asked for it directly.
    const QString notes = scenario.home() + QStringLiteral("/Documents/Meeting notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "Agenda: " + QByteArray("storage, backups and the old project folders ").repeated(6) + '\n';
        for (int line = 1; line <= 80; ++line)
            text += "Line " + QByteArray::number(line) + " of the notes\n";
        ASSERT_EQ(file.write(text), text.size());
    }
    QuickLookPanel::show(notes);
    ASSERT_TRUE(scenario.waitUntil([] { return QuickLookPanel::shared().showsText(); }));
    QuickLookPanel::shared().dependencies().presentPanel();
    ASSERT_TRUE(scenario.waitUntil([&] { return preview->isExposed(); }));
    for (const QString& fault : scenario.checkLayouts(QStringLiteral("layout-quick-look-text"), preview))
        faults.append(QStringLiteral("Quick Look of a text: ") + fault);
    for (const QString& fault : scenario.tabFaults({}, preview))
        faults.append(QStringLiteral("Quick Look of a text: ") + fault);
    preview->close();

    scenario.press(Qt::Key_F1);
    QQuickWindow* help = scenario.window(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(scenario.waitUntil([&] { return help->isVisible(); }));
    for (const HelpTopic topic : kAllHelpTopics) {
        const QString name = toString(topic);
        QQuickItem* row = scenario.item(QStringLiteral("helpRow.") + name, help);
        if (!clickInSight(scenario, row)) {
            faults.append(QStringLiteral("Help: the topic ") + name + QStringLiteral(" cannot be clicked"));
            continue;
        }
        scenario.settle(100);
        for (const QString& fault : scenario.checkLayouts(QStringLiteral("layout-help-") + name, help))
            faults.append(QStringLiteral("Help ") + name + QStringLiteral(": ") + fault);
        for (const QString& fault : scenario.tabFaults({QStringLiteral("helpSearch"), QStringLiteral("helpTopicList")}, help))
            faults.append(QStringLiteral("Help ") + name + QStringLiteral(": ") + fault);
    }
    help->close();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

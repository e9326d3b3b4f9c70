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

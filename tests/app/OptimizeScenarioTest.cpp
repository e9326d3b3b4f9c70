// Optimize in the running program on the demo home: a new user opens the
// screen, sees the tasks that need attention first, opts in to the DNS flush,
// confirms the prompt that names every task, and sees the outcome, the new
// pills, the files in the fixture's Trash and the commands the run recorded.
#include "support/AppScenario.h"

#include "system/runtime/LarkspanRuntime.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Collects the text of the shown status pills under the window's content, keeping the order the
// lookup returns them in. The order matters: the test compares the first six entries to prove
// which tasks lead the list.
QStringList pills(AppScenario& scenario)
{
    QStringList texts;
    for (QQuickItem* pill : AppScenario::shownItemsIn(scenario.window()->contentItem(), QStringLiteral("taskStatus")))
        texts.append(pill->property("text").toString());
    return texts;
}

// Finds the row by its task key first and then the pill inside it, since every row's pill shares
// the object name "taskStatus". A row without a pill gives an empty string, which matches no
// expected status, so the comparison fails with the key's text instead of dereferencing null.
QString pillOf(AppScenario& scenario, const QString& key)
{
    QQuickItem* pill = AppScenario::itemIn(scenario.item(QStringLiteral("taskRow:") + key), QStringLiteral("taskStatus"));
    return pill ? pill->property("text").toString() : QString();
}

// Reads the recorded commands as a JSON array of word arrays and joins each into one line:
// ["/usr/bin/sudo", "-k"] becomes "/usr/bin/sudo -k". Joining drops the word boundaries, so an
// argument holding a space looks like two. A file that can't be opened, or that doesn't parse as
// an array, gives an empty list, and the caller's lookups then fail.
QStringList recordedCommands(const QString& home)
{
    QFile file(LarkspanRuntime::doubledCommandsPath(home));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QJsonValue& command : QJsonDocument::fromJson(file.readAll()).array()) {
        QStringList words;
        for (const QJsonValue& word : command.toArray())
            words.append(word.toString());
        lines.append(words.join(u' '));
    }
    return lines;
}

TEST(OptimizeScenario, TheTasksThatNeedAttentionRunWithTheOptedInFlush)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.optimize")));
    // The headline is polled because the count isn't there as soon as the screen opens. The pills
    // below are read without waiting, so they rely on this having passed.
    ASSERT_TRUE(scenario.waitUntil([&] {
        return scenario.text(QStringLiteral("optimizeHeadline")) == QStringLiteral("5 of 9 maintenance tasks need attention");
    })) << scenario.text(QStringLiteral("optimizeHeadline")).toStdString() << scenario.report();
    // What needs attention comes first, ticked.
    EXPECT_EQ(pills(scenario).mid(0, 6), (QStringList{"Needs attention", "Needs attention", "Needs attention",
                                                       "Needs attention", "Needs attention", "Skipped"}))
        << pills(scenario).join(u',').toStdString();
    // The flush is outside the five that need attention, so it has to be ticked by hand further
    // down before it can run.
    EXPECT_EQ(pillOf(scenario, QStringLiteral("network_optimization")), QStringLiteral("Optional"));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("nothingPrivileged")));
    scenario.savePngs(QStringLiteral("optimize"));
    QStringList faults = scenario.checkLayouts(QStringLiteral("optimize"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    const QStringList tabs = scenario.tabFaults({QStringLiteral("exclusionsButton"), QStringLiteral("recheckButton"),
                                                 QStringLiteral("runButton"), QStringLiteral("taskCheckbox")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();

    QQuickItem* flush = scenario.item(QStringLiteral("taskRow:network_optimization"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(flush, QStringLiteral("taskCheckbox"))));
    // Waiting for the hint makes sure the tick has taken effect on the screen before the run
    // button is pressed.
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("fingerprintHint")); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("runButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    EXPECT_EQ(scenario.text(QStringLiteral("confirmTitle")), QStringLiteral("Run system optimization?"));
    EXPECT_TRUE(scenario.text(QStringLiteral("confirmMessage")).contains(QStringLiteral("\u2022 DNS Flush. Runs /usr/bin/dscacheutil")))
        << scenario.text(QStringLiteral("confirmMessage")).toStdString();
    scenario.savePngs(QStringLiteral("optimize-asked"));
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));

    // The toast marks the end of the pass. The headline, pills, files and recorded commands below
    // are read once, without polling, so this wait has to come first.
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("optimizeToast")); })) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("optimizeToast")), QStringLiteral("Optimization pass complete."));
    EXPECT_EQ(scenario.text(QStringLiteral("optimizeHeadline")), QStringLiteral("Optimization pass finished"));
    // The five tasks that started as needing attention aren't the whole list: network_optimization
    // began as "Optional" and reads "Applied" only because it was ticked.
    for (const char* key : {"network_optimization", "cache_refresh", "saved_state_cleanup", "fix_broken_configs", "sqlite_vacuum",
                            "launch_agents_cleanup"})
        EXPECT_EQ(pillOf(scenario, QString::fromUtf8(key)), QStringLiteral("Applied")) << key;
    // Editor's helper agent names a program that is gone: reported, not removed.
    QQuickItem* agents = scenario.item(QStringLiteral("taskRow:launch_agents_cleanup"));
    EXPECT_EQ(AppScenario::itemIn(agents, QStringLiteral("taskLine"))->property("text").toString(),
              QStringLiteral("Missing programs: com.example.editor.helper.plist. Nothing was removed."));
    EXPECT_TRUE(QFileInfo::exists(scenario.home() + QStringLiteral("/Library/LaunchAgents/com.example.editor.helper.plist")));
    EXPECT_FALSE(scenario.item(QStringLiteral("runButton"))->isEnabled());

    const QString home = scenario.home();
    // Three leftovers must be gone while the editor's preferences stay, which shows that the run
    // picks out single files and doesn't empty the folders.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Library/Preferences/com.example.viewer.plist")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Library/Saved Application State/com.example.oldviewer.savedState")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Library/Preferences/com.example.editor.plist")));
    const QStringList commands = recordedCommands(home);
    const QString mail = home + QStringLiteral("/Library/Mail/V10/MailData/Envelope Index");
    // Each expected line must equal a whole recorded command; their order isn't checked. The
    // database path is percent-encoded with "/" left as it is, so "Envelope Index" appears as
    // "Envelope%20Index" within the file: URI. In SQLite, mode=rw opens an existing database and
    // won't create a missing one.
    for (const QString& expected : QStringList{QStringLiteral("/usr/bin/dscacheutil -flushcache"),
                                    QStringLiteral("/usr/bin/killall -HUP mDNSResponder"), QStringLiteral("/usr/bin/sudo -k"),
                                    QStringLiteral("/usr/bin/qlmanage -r"), QStringLiteral("/usr/bin/sqlite3 file:") + QString::fromLatin1(QUrl::toPercentEncoding(mail, "/"))
                                        + QStringLiteral("?mode=rw VACUUM;")})
        EXPECT_TRUE(commands.contains(expected)) << expected.toStdString() << " not in " << commands.join(u'\n').toStdString();
    // The toast can show while the busy panel is still up, so the panel has to go before the
    // pictures and the layout check.
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("busyPanel")); }));
    scenario.savePngs(QStringLiteral("optimize-ran"));
    faults = scenario.checkLayouts(QStringLiteral("optimize-ran"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Resizing the window, down to the smallest it allows and past the default,
// where the summary's buttons move beside its lines: the layouts settle at
// every width without a warning, and nothing runs past a card.
TEST(OptimizeScenario, ResizingSettlesWithoutAWarning)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.optimize")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("taskStatus")); })) << scenario.report();
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("busyPanel")); }));
    QQuickWindow* window = scenario.window();
    QQuickItem* summary = scenario.item(QStringLiteral("optimizeSummary"));
    ASSERT_NE(summary, nullptr);
    // The height is held constant so that width alone drives the layout changes.
    const int height = window->height();
    // Each width sets exactly one of these two flags, according to the summary's "roomy" property.
    bool sawRoomy = false;
    bool sawNarrow = false;
    // The widths go up and down, so a layout is reached from both sides: 1320 follows 1080 once
    // and 1700 once. The last step, 1900 to 1080, is the largest jump.
    for (const int width : {1320, 1080, 1320, 1200, 1100, 1080, 1250, 1700, 1320, 1900, 1080}) {
        const QSize size(width, height);
        window->resize(size);
        // A resize may be applied later by the window system, so the new size is awaited before
        // the layouts get time to settle. A width the window refuses ends the test here.
        ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == size; }));
        scenario.settle(100);
        (summary->property("roomy").toBool() ? sawRoomy : sawNarrow) = true;
        const QStringList faults = scenario.layoutFaults();
        EXPECT_TRUE(faults.isEmpty()) << width << " wide:\n" << faults.join(u'\n').toStdString();
        EXPECT_TRUE(scenario.warnings().isEmpty()) << width << " wide:\n" << scenario.report();
    }
    // Both arrangements must have been seen; otherwise the loop could pass without ever crossing
    // the point where the buttons move.
    EXPECT_TRUE(sawRoomy && sawNarrow) << "the summary's buttons never moved";
}

} // namespace

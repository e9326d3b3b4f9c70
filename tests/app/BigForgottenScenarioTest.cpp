// Big & Forgotten Files in the running program on the demo home, as a new
// user goes through it: scan, pick Forgotten, try a kind and clear it, tick
// two files, review them, move them to the Trash after the confirmation,
// read the notice and undo; preview a ticked file with the space bar; hand
// the demo application to Uninstall and a file's folder to the Disk Map;
// reach every control with the keyboard.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "bigforgotten/BigForgottenStore.h"
#include "diskmap/SpaceMapStore.h"
#include "system/quicklook/QuickLookPanel.h"
#include "uninstall/UninstallStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString listedRow(const QString& name)
{
    return QStringLiteral("bigfilesRow:") + name;
}

// Scrolls to the item as a user would, then clicks it.
bool reachAndClick(AppScenario& scenario, QQuickItem* item)
{
    return item && scenario.scrollIntoView(item) && scenario.click(item);
}

bool reachAndClick(AppScenario& scenario, const QString& name)
{
    return scenario.waitUntil([&] { return scenario.item(name) != nullptr; })
        && reachAndClick(scenario, scenario.item(name));
}

// The list can be rebuilt under the pointer (a put-back file coming in):
// the row is looked up again until a click lands; one that found no row
// clicked nothing.
bool tick(AppScenario& scenario, const QString& name)
{
    return scenario.waitUntil([&] {
        return reachAndClick(scenario,
                             AppScenario::itemIn(scenario.item(listedRow(name)), QStringLiteral("rowCheckbox")));
    });
}

// Opens a row's menu with a right click and picks the entry.
bool rowMenu(AppScenario& scenario, const QString& name, const QString& action)
{
    QQuickItem* row = scenario.item(listedRow(name));
    if (!row || !scenario.scrollIntoView(row) || !scenario.click(row, Qt::RightButton))
        return false;
    const QString entry = QStringLiteral("rowMenu:") + action;
    return scenario.waitUntil([&] { return scenario.isShown(entry); }) && scenario.click(entry);
}

bool inTrash(const QString& home, const QString& name)
{
    const QStringList entries = QDir(home + QStringLiteral("/.Trash"))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return std::any_of(entries.cbegin(), entries.cend(), [&](const QString& entry) { return entry.endsWith(name); });
}

// The longest time the GUI thread went without turning its event loop: a
// timer due every few milliseconds notes the longest gap between two of its
// turns. Printed, never asserted: a loaded machine stretches it. While the
// harness renders its pictures (on the GUI thread) it is paused.
class LongestStall {
public:
    static constexpr int kEveryMs = 4;

    LongestStall()
    {
        m_turn.setTimerType(Qt::PreciseTimer);
        m_turn.setInterval(kEveryMs);
        QObject::connect(&m_turn, &QTimer::timeout, [this] {
            const double gap = double(m_since.nsecsElapsed()) / 1e6;
            if (gap > m_longest) {
                m_longest = gap;
                m_longestDuring = m_step;
            }
            m_since.restart();
        });
        resume();
    }
    void pause() { m_turn.stop(); }
    void resume()
    {
        m_since.start();
        m_turn.start();
    }
    // Names what the scenario does from here on.
    void step(const char* name) { m_step = name; }
    double longestMs() const { return m_longest; }
    const char* longestDuring() const { return m_longestDuring; }

private:
    QTimer m_turn;
    QElapsedTimer m_since;
    double m_longest = 0;
    const char* m_step = "start";
    const char* m_longestDuring = "start";
};

TEST(BigForgottenScenario, ANewUserReviewsMovesUndoesAndHandsRowsOn)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    LongestStall stall;
    const auto savePngs = [&](const QString& name) {
        stall.pause();
        scenario.savePngs(name);
        stall.resume();
    };
    const QString home = scenario.home();
    const QString backup = home + QStringLiteral("/Desktop/old-site-backup.zip");
    const QString scans = home + QStringLiteral("/Documents/Scans 2021.pdf");

    // Uninstall first lists the demo's applications.
    stall.step("Uninstall");
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.uninstall")));
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.app().uninstall()->apps().isEmpty(); })) << scenario.report();

    // Big & Forgotten: nothing listed until the scan.
    stall.step("Big & Forgotten opening");
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.bigForgotten")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Scan"))) << scenario.report();
    EXPECT_EQ(scenario.item(QStringLiteral("bigfilesEmpty"))->property("title").toString(),
              QStringLiteral("Find big and forgotten files"));
    stall.step("Big & Forgotten's scan");
    ASSERT_TRUE(scenario.click(QStringLiteral("Scan")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Refresh")); })) << scenario.report();
    EXPECT_TRUE(scenario.text(QStringLiteral("bigfilesResults")).startsWith(QStringLiteral("Results from ")));

    // Forgotten: the files the index says were last used years ago.
    stall.step("Forgotten");
    ASSERT_TRUE(scenario.click(QStringLiteral("Forgotten")));
    ASSERT_TRUE(scenario.waitForItem(listedRow(QStringLiteral("old-site-backup.zip")))) << scenario.report();
    EXPECT_TRUE(scenario.item(listedRow(QStringLiteral("Scans 2021.pdf"))));
    EXPECT_FALSE(scenario.item(listedRow(QStringLiteral("conference-talk.mp4")))); // opened two months ago
    savePngs(QStringLiteral("bigforgotten-forgotten"));

    // Video only, then every kind again.
    stall.step("kinds");
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("bigfiles.kindPicker.button")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("bigfiles.kindPicker:Video")); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("bigfiles.kindPicker:Video")));
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.item(listedRow(QStringLiteral("old-site-backup.zip"))); }));
    EXPECT_TRUE(scenario.item(listedRow(QStringLiteral("Raw Footage.mov")))
                || scenario.item(listedRow(QStringLiteral("Raw Footage (link).mov"))));
    EXPECT_EQ(scenario.item(QStringLiteral("bigfiles.kindPicker.button"))->property("text").toString(),
              QStringLiteral("Video"));
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("clearFilters")));
    ASSERT_TRUE(scenario.waitForItem(listedRow(QStringLiteral("old-site-backup.zip"))));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("clearFilters")));

    // Two ticked files, reviewed.
    stall.step("review");
    ASSERT_TRUE(tick(scenario, QStringLiteral("old-site-backup.zip")));
    ASSERT_TRUE(tick(scenario, QStringLiteral("Scans 2021.pdf")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) == u"2 selected"; }));
    EXPECT_EQ(scenario.text(QStringLiteral("selectedBytes")), QStringLiteral("35.0\u00a0MB"));
    EXPECT_EQ(scenario.item(QStringLiteral("selectAll"))->property("checkState").toString(), QStringLiteral("mixed"));
    EXPECT_FALSE(scenario.item(QStringLiteral("Move to Trash"))->isEnabled());
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("Review")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("bigfilesReview")); }));
    EXPECT_TRUE(scenario.item(QStringLiteral("reviewItem:old-site-backup.zip")));
    EXPECT_TRUE(scenario.item(QStringLiteral("reviewItem:Scans 2021.pdf")));
    EXPECT_EQ(scenario.text(QStringLiteral("reviewTotal")), QStringLiteral("Total 35.0\u00a0MB"));
    savePngs(QStringLiteral("bigforgotten-review"));

    // Moved after the confirmation; the notice says so; Undo puts the last back.
    stall.step("move and undo");
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("Move to Trash")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("confirmProceed")), QStringLiteral("Move to Trash"));
    EXPECT_TRUE(QFileInfo::exists(backup)); // nothing moves before the answer
    // The sheet's title keeps "35.0 MB" on one line at every width.
    const QStringList sheetFaults = scenario.checkLayouts(QStringLiteral("bigforgotten-confirm"));
    EXPECT_TRUE(sheetFaults.isEmpty()) << sheetFaults.join('\n').toStdString();
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("bigfilesNotice")); })) << scenario.report();
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_FALSE(QFileInfo::exists(scans));
    EXPECT_TRUE(inTrash(home, QStringLiteral("old-site-backup.zip")));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("bigfilesReview")));
    EXPECT_FALSE(scenario.item(listedRow(QStringLiteral("Scans 2021.pdf"))));
    savePngs(QStringLiteral("bigforgotten-moved"));
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("Undo")));
    ASSERT_TRUE(scenario.waitUntil([&] { return QFileInfo::exists(backup) != QFileInfo::exists(scans); }))
        << scenario.report();

    // The space bar previews the first ticked file.
    stall.step("preview");
    const QString movie = scenario.item(listedRow(QStringLiteral("Raw Footage.mov"))) ? QStringLiteral("Raw Footage.mov")
                                                                                        : QStringLiteral("Raw Footage (link).mov");
    ASSERT_TRUE(tick(scenario, movie));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) == u"1 selected"; }));
    scenario.press(Qt::Key_Space);
    ASSERT_TRUE(scenario.waitUntil([&] { return QuickLookPanel::shared().item().endsWith(QLatin1Char('/') + movie); }))
        << QuickLookPanel::shared().item().toStdString();

    // The demo application is big: Uninstall takes it over, focused.
    stall.step("hand-over to Uninstall");
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("Big")));
    ASSERT_TRUE(scenario.waitForItem(listedRow(QStringLiteral("Example.app")))) << scenario.report();
    EXPECT_TRUE(AppScenario::itemIn(scenario.item(listedRow(QStringLiteral("Example.app"))),
                                    QStringLiteral("badge:Protected")));
    ASSERT_TRUE(rowMenu(scenario, QStringLiteral("Example.app"), QStringLiteral("uninstallInstead")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailName")) == u"Example"; }))
        << scenario.report();
    EXPECT_EQ(scenario.app().feature(), Feature::uninstall);

    // Show in Disk Map: the file's folder selected on the Whole disk pane,
    // once the whole disk has been measured.
    stall.step("Disk Map");
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("progressLine")) == u"Up to date"; }))
        << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.bigForgotten")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Forgotten")));
    ASSERT_TRUE(scenario.click(QStringLiteral("Forgotten")));
    ASSERT_TRUE(scenario.waitForItem(listedRow(movie))) << scenario.report();
    ASSERT_TRUE(rowMenu(scenario, movie, QStringLiteral("showInDiskMap")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("wholeDiskMap")); })) << scenario.report();
    EXPECT_EQ(scenario.app().feature(), Feature::analyze);
    const QString folder = movie == u"Raw Footage.mov" ? QStringLiteral("/Movies") : QStringLiteral("/Documents");
    EXPECT_EQ(scenario.app().analyze()->selectedPath(), std::optional<QString>(home + folder));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
    std::printf("longest GUI-thread stall through Big & Forgotten and the Disk Map: %.1f ms, during %s "
                "(a turn due every %d ms)\n",
                stall.longestMs(), stall.longestDuring(), LongestStall::kEveryMs);
    RecordProperty("longestStallMs", QString::number(stall.longestMs(), 'f', 1).toStdString());
}

// Tab and Shift+Tab go round the screen's controls, each wearing the focus
// ring, none left that a user can press; before a scan and after it, with
// rows ticked and with the review open. The keys work what they reach (the
// space bar previews a file here, so Return ticks and picks), and the screen
// holds its layout at the smallest and the default window in both
// appearances.
TEST(BigForgottenKeyboardScenario, EveryControlIsReachedRingedAndLaidOut)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.bigForgotten")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Scan"))) << scenario.report();
    scenario.settle(300);

    // Both ways round: every stop ringed, both reaching the same stops, the
    // named ones among them, and nothing pressable left out.
    const auto expectTabRound = [&](const char* state, const QStringList& named) {
        const QStringList tabs = scenario.tabFaults(named);
        EXPECT_TRUE(tabs.isEmpty()) << state << ":\n" << tabs.join(u'\n').toStdString();
    };

    const QStringList filters{QStringLiteral("bigfiles.viewPicker"), QStringLiteral("bigfiles.search"),
                              QStringLiteral("bigfiles.scopePicker.button"),
                              QStringLiteral("chooseFolder"), QStringLiteral("bigfiles.sizePicker.button"),
                              QStringLiteral("bigfiles.agePicker.button"), QStringLiteral("bigfiles.cloudOnly"),
                              QStringLiteral("bigfiles.kindPicker.button"), QStringLiteral("bigfiles.locationPicker.button"),
                              QStringLiteral("bigfiles.hideUnindexed"), QStringLiteral("Big"), QStringLiteral("Forgotten"),
                              QStringLiteral("Both")};
    expectTabRound("before a scan", filters + QStringList{QStringLiteral("Scan")});
    scenario.savePngs(QStringLiteral("bigforgotten-keyboard-idle"));

    // Return flips a check line and picks a tile.
    QQuickItem* cloudBox = scenario.item(QStringLiteral("bigfiles.cloudOnly.box"));
    ASSERT_NE(cloudBox, nullptr);
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("bigfiles.cloudOnly")));
    EXPECT_TRUE(AppScenario::focusShown(scenario.item(QStringLiteral("bigfiles.cloudOnly"))));
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return cloudBox->property("checkState").toString() == u"on"; }));
    scenario.savePngs(QStringLiteral("bigforgotten-check-line-focused"));
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return cloudBox->property("checkState").toString() == u"off"; }));
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("Both")));
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("Both"))->property("selected").toBool(); }));
    scenario.savePngs(QStringLiteral("bigforgotten-tile-focused"));
    // A menu picker wears the whole ring (its button does not clip it away).
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("bigfiles.kindPicker.button")));
    QQuickItem* kind = scenario.item(QStringLiteral("bigfiles.kindPicker.button"));
    EXPECT_FALSE(kind->clip());
    EXPECT_TRUE(AppScenario::isShown(AppScenario::itemIn(kind, QStringLiteral("buttonFocusRing"))));
    scenario.savePngs(QStringLiteral("bigforgotten-picker-focused"));

    // Return opens a picker's menu and presses a button (the space bar previews here).
    scenario.press(Qt::Key_Return);
    QObject* kindMenu = scenario.object(QStringLiteral("bigfiles.kindPicker.menu"));
    ASSERT_NE(kindMenu, nullptr);
    EXPECT_TRUE(scenario.waitUntil([&] { return kindMenu->property("opened").toBool(); })) << "Return opened no menu";
    scenario.press(Qt::Key_Escape);
    EXPECT_TRUE(scenario.waitUntil([&] { return !kindMenu->property("visible").toBool(); }));

    // After the scan, with Forgotten's rows listed.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("Scan")));
    scenario.press(Qt::Key_Return);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Refresh")); })) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("Forgotten")));
    ASSERT_TRUE(scenario.waitForItem(listedRow(QStringLiteral("old-site-backup.zip")))) << scenario.report();
    scenario.settle(200);
    expectTabRound("after a scan", filters + QStringList{QStringLiteral("Refresh"), QStringLiteral("selectAll"),
                                                         QStringLiteral("bigfilesRow:")});

    // "All files" by its keys: Return ticks every row of the view, then clears them.
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("selectAll")));
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) != u"0 selected"; }))
        << scenario.text(QStringLiteral("selectedCount")).toStdString();
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) == u"0 selected"; }))
        << scenario.text(QStringLiteral("selectedCount")).toStdString();

    // A row ticks by Return too.
    ASSERT_TRUE(scenario.tabTo(listedRow(QStringLiteral("old-site-backup.zip"))));
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) == u"1 selected"; }))
        << scenario.text(QStringLiteral("selectedCount")).toStdString();
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) == u"0 selected"; }))
        << scenario.text(QStringLiteral("selectedCount")).toStdString();

    // Two rows ticked: Review and Reveal join the round.
    ASSERT_TRUE(tick(scenario, QStringLiteral("old-site-backup.zip")));
    ASSERT_TRUE(tick(scenario, QStringLiteral("Scans 2021.pdf")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("selectedCount")) == u"2 selected"; }));
    expectTabRound("with rows ticked", {QStringLiteral("Review"), QStringLiteral("Reveal in Finder")});
    QStringList faults = scenario.checkLayouts(QStringLiteral("bigforgotten-ticked"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

    // The review beside the list.
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("Review")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("bigfilesReview")); }));
    expectTabRound("with the review open", {QStringLiteral("Move to Trash")});
    faults = scenario.checkLayouts(QStringLiteral("bigforgotten-review"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// "Show in Disk Map" before the Disk Map has measured anything: its first
// scan opens on the row's folder, not on the volume's root.
TEST(BigForgottenScenario, ShowInDiskMapBeforeTheDiskMapsFirstScan)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();
    const QString folder = home + QStringLiteral("/Documents/Archive/2019");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Real blocks: the list counts what a file takes on disk.
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/disk-image.iso")).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, 150'000'000), 0);
    ::close(fd);

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.bigForgotten")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Scan"))) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("Scan")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Refresh")); })) << scenario.report();
    ASSERT_TRUE(reachAndClick(scenario, QStringLiteral("Big")));
    ASSERT_TRUE(scenario.waitForItem(listedRow(QStringLiteral("disk-image.iso")))) << scenario.report();
    ASSERT_EQ(scenario.app().analyze()->snapshot(), nullptr); // the Disk Map has not scanned

    ASSERT_TRUE(rowMenu(scenario, QStringLiteral("disk-image.iso"), QStringLiteral("showInDiskMap")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("wholeDiskMap")); })) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("progressLine")) == u"Up to date"; }))
        << scenario.report();
    EXPECT_EQ(scenario.app().analyze()->displayedPath(), home + QStringLiteral("/Documents/Archive"));
    EXPECT_EQ(scenario.app().analyze()->selectedPath(), std::optional<QString>(folder));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

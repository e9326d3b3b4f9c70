// System Junk in the running program on the demo home: the sidebar badge
// follows the ticks, emptying the Trash re-measures the volume and brings the
// Trash card, the counts and History up to date, and the Full Disk Access
// banner follows the application's access state.
#include "support/AppScenario.h"
#include "support/TestEnvironment.h"

#include "app/AppState.h"
#include "design/formats/ByteFormat.h"
#include "junk/CleanStore.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

namespace {

// "Move 3.5 MB to Trash" -> "3.5 MB".
QString movedAmount(const QString& button)
{
    static const QRegularExpression pattern(QStringLiteral("^Move (.+) to Trash$"));
    const QRegularExpressionMatch match = pattern.match(button);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Opens System Junk from the sidebar and waits for its first scan.
bool openSystemJunk(AppScenario& scenario)
{
    return scenario.click(QStringLiteral("sidebarRow.clean"))
        && scenario.waitUntil([&] {
               return scenario.isShown(QStringLiteral("category-userCaches"))
                   && scenario.item(QStringLiteral("move-to-trash"))->isEnabled();
           });
}

// What emptying the Trash frees, as du counts it: the blocks of each file
// below it, a link neither followed nor counted.
qint64 trashRoom(const QString& trash)
{
    qint64 total = 0;
    QDirIterator files(trash, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        total += TestEnvironment::allocatedOf(files.next());
    return total;
}

QString badge(AppScenario& scenario)
{
    return scenario.isShown(QStringLiteral("badge.clean")) ? scenario.text(QStringLiteral("badge.clean")) : QString();
}

// The sidebar's badge reads what the move button would move, whatever is
// ticked: after the category, then each item, then nothing.
TEST(SystemJunkBadgeScenario, TheSidebarBadgeFollowsTheTicks)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(openSystemJunk(scenario)) << scenario.report();

    auto agree = [&] {
        const QString amount = movedAmount(scenario.text(QStringLiteral("move-to-trash")));
        return amount == QStringLiteral("0\u00a0B") ? badge(scenario).isEmpty() : badge(scenario) == amount;
    };
    ASSERT_FALSE(badge(scenario).isEmpty());
    EXPECT_TRUE(agree()) << badge(scenario).toStdString();

    QQuickItem* caches = scenario.item(QStringLiteral("category-userCaches"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(caches, QStringLiteral("categoryCheckbox"))));
    EXPECT_TRUE(scenario.waitUntil(agree)) << "badge " << badge(scenario).toStdString() << ", button "
                                           << scenario.text(QStringLiteral("move-to-trash")).toStdString();

    QQuickItem* logs = scenario.item(QStringLiteral("category-userLogs"));
    ASSERT_TRUE(scenario.click(AppScenario::itemIn(logs, QStringLiteral("categoryDisclosureHit"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return AppScenario::itemIn(logs, QStringLiteral("itemCheckbox")) != nullptr; }));
    // Every ticked log, one by one.
    const auto tickedLog = [&]() -> QQuickItem* {
        for (QQuickItem* box : AppScenario::shownItemsIn(logs, QStringLiteral("itemCheckbox")))
            if (box->property("checkState").toString() == u"on")
                return box;
        return nullptr;
    };
    for (int i = 0; i < 20 && tickedLog(); ++i) {
        ASSERT_TRUE(scenario.click(tickedLog()));
        EXPECT_TRUE(scenario.waitUntil(agree)) << "badge " << badge(scenario).toStdString() << ", button "
                                               << scenario.text(QStringLiteral("move-to-trash")).toStdString();
    }
    // The projects' build output, as a whole: a part-ticked box ticks all
    // first, then none.
    QQuickItem* developer = scenario.item(QStringLiteral("category-developer"));
    ASSERT_NE(developer, nullptr);
    QQuickItem* developerBox = AppScenario::itemIn(developer, QStringLiteral("categoryCheckbox"));
    for (int i = 0; i < 2 && developerBox->property("checkState").toString() != u"off"; ++i) {
        ASSERT_TRUE(scenario.click(developerBox));
        EXPECT_TRUE(scenario.waitUntil(agree)) << "badge " << badge(scenario).toStdString() << ", button "
                                               << scenario.text(QStringLiteral("move-to-trash")).toStdString();
    }
    EXPECT_EQ(scenario.text(QStringLiteral("move-to-trash")), QStringLiteral("Move 0\u00a0B to Trash"));
    EXPECT_TRUE(badge(scenario).isEmpty()) << "nothing ticked, yet the badge reads " << badge(scenario).toStdString();
    scenario.savePngs(QStringLiteral("system-junk-unticked"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// With something in the Trash the header holds the Safety text, the Trash
// note and the buttons: at every window width allowed each text keeps a
// readable width (the buttons take a line of their own below when narrow)
// and nothing runs past the card or over another text. Tab reaches every
// control with its ring.
TEST(SystemJunkLayoutScenario, TheHeaderReadsAtEveryWidthWithTheTrashNote)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(openSystemJunk(scenario)) << scenario.report();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("empty-trash")));
    QQuickItem* safety = scenario.item(QStringLiteral("safetyText"));
    QQuickItem* note = scenario.item(QStringLiteral("trashHelper"));
    ASSERT_TRUE(safety && note);
    ASSERT_TRUE(scenario.waitUntil([&] { return AppScenario::isShown(note); })) << "no Trash note with the Trash holding an item";

    QQuickWindow* window = scenario.window();
    const QSize standard = window->size();
    for (int width = window->minimumWidth(); width <= standard.width(); width += 40) {
        const QSize size(width, standard.height());
        window->resize(size);
        ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == size; }));
        scenario.settle(100);
        // A paragraph of three short sentences over at most four lines; the
        // note over at most three.
        EXPECT_GE(safety->width(), 180) << width << " wide";
        EXPECT_LE(safety->property("lineCount").toInt(), 4) << width << " wide";
        EXPECT_LE(note->property("lineCount").toInt(), 3) << width << " wide: the note is " << note->width() << " wide";
        EXPECT_TRUE(AppScenario::isShown(scenario.item(QStringLiteral("move-to-trash"))));
        const QStringList faults = scenario.layoutFaults();
        EXPECT_TRUE(faults.isEmpty()) << width << " wide:\n" << faults.join(u'\n').toStdString();
    }
    // The narrowest window puts the buttons below; the default one beside.
    window->resize(window->minimumSize());
    ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == window->minimumSize(); }));
    scenario.settle(100);
    EXPECT_TRUE(scenario.isShown(QStringLiteral("cleanActionsBelow")));
    window->resize(standard);
    ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == standard; }));
    scenario.settle(100);
    EXPECT_FALSE(scenario.isShown(QStringLiteral("cleanActionsBelow")));

    const QStringList faults = scenario.checkLayouts(QStringLiteral("system-junk-trash-note"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    const QStringList tabs = scenario.tabFaults({QStringLiteral("dryRunSwitch"), QStringLiteral("rescanButton"),
                                                 QStringLiteral("move-to-trash"), QStringLiteral("empty-trash"),
                                                 QStringLiteral("categoryCheckbox"), QStringLiteral("categoryDisclosure")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Emptying the Trash from its row, after Installers moved the demo's sparse
// archive there: the row, its note, the alert and the result name the room
// emptying frees, as du counts it, not the archive's length; the sidebar
// measures the volume again without a change of screen, the Trash row names
// the Trash it counts, the Trash card and the counts drop the deleted
// entries, and History lists the emptying at once.
TEST(EmptyTrashScenario, EmptyingTheTrashBringsEverythingUpToDate)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.installers")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("installerRow:site-export.zip"))) << scenario.report();
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("moveButton"))->isEnabled(); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("moveButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("installersToast")); })) << scenario.report();
    const QString trash = scenario.home() + QStringLiteral("/.Trash");
    const QStringList archives = QDir(trash).entryList({QStringLiteral("*site-export.zip")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1) << archives.join(u',').toStdString();
    const QFileInfo archive(trash + QLatin1Char('/') + archives.first());
    ASSERT_LT(TestEnvironment::allocatedOf(archive.filePath()), archive.size() / 2) << "the archive is no longer sparse";
    const QString room = ByteFormat::string(double(trashRoom(trash)));

    // The demo's own records already hold emptyings: History must show one more.
    auto emptyings = [&] {
        int count = 0;
        for (QQuickItem* title : AppScenario::shownItemsIn(scenario.window()->contentItem(), QStringLiteral("sessionTitle")))
            count += title->property("text").toString() == u"Emptied the Trash";
        return count;
    };
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.history")));
    ASSERT_TRUE(scenario.waitUntil([&] { return emptyings() > 0; }));
    const int emptyingsBefore = emptyings();
    ASSERT_TRUE(openSystemJunk(scenario)) << scenario.report();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("empty-trash")));
    ASSERT_TRUE(scenario.isShown(QStringLiteral("category-trash")));
    const QString subtitleBefore = scenario.text(QStringLiteral("reclaimSubtitle"));
    // The Trash card lists what the last scan found there (not what moved
    // since, nor what takes no room); the counts drop those.
    const QList<QQuickItem*> cardCounts =
        AppScenario::shownItemsIn(scenario.item(QStringLiteral("category-trash")), QStringLiteral("categoryCounts"));
    ASSERT_EQ(cardCounts.size(), 1);
    const int trashListed = cardCounts.first()->property("text").toString().section(u' ', 0, 0).toInt();
    ASSERT_GT(trashListed, 0) << cardCounts.first()->property("text").toString().toStdString();
    const int trashedBefore = int(QDir(scenario.home() + QStringLiteral("/.Trash"))
                                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                                      .size());
    ASSERT_GT(trashedBefore, 0);
    // The row names the Trash it counts, where every move of the demo lands,
    // once its reading of the Trash (on a pool thread, asked as the screen
    // shows) has landed.
    EXPECT_TRUE(scenario.waitUntil([&] {
        return scenario.text(QStringLiteral("trashLine"))
            .startsWith(QStringLiteral("Trash \u00B7 ~/.Trash \u00B7 ") + QString::number(trashedBefore)
                        + QStringLiteral(" item"));
    })) << scenario.text(QStringLiteral("trashLine")).toStdString();
    // With the Trash note beside the buttons, the Safety text still reads as
    // lines, not a column of words, and the note stays within its width.
    QQuickItem* safety = scenario.item(QStringLiteral("safetyText"));
    QQuickItem* note = scenario.item(QStringLiteral("trashHelper"));
    ASSERT_TRUE(safety && note && AppScenario::isShown(note));
    EXPECT_LE(safety->property("lineCount").toInt(), 4) << "the Safety text is " << safety->width() << " wide";
    EXPECT_GT(safety->width(), note->width());
    EXPECT_LE(note->width(), 220);
    EXPECT_TRUE(scenario.text(QStringLiteral("trashLine")).endsWith(QStringLiteral(" \u00B7 ") + room))
        << scenario.text(QStringLiteral("trashLine")).toStdString() << " (the Trash takes " << room.toStdString() << ")";
    EXPECT_EQ(scenario.text(QStringLiteral("trashHelper")),
              QStringLiteral("Doesn\u2019t include ") + room + QStringLiteral(" already in the Trash."));
    QObject* sidebar = scenario.object(QStringLiteral("sidebarModel"));
    ASSERT_NE(sidebar, nullptr);
    const int measuredBefore = sidebar->property("measureCount").toInt();
    EXPECT_EQ(scenario.app().featureName(), QStringLiteral("clean"));

    ASSERT_TRUE(scenario.click(QStringLiteral("empty-trash")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    EXPECT_EQ(scenario.text(QStringLiteral("confirmProceed")), QStringLiteral("Empty Trash"));
    EXPECT_TRUE(scenario.text(QStringLiteral("confirmMessage")).startsWith(QStringLiteral("This frees ") + room + QStringLiteral(".")))
        << scenario.text(QStringLiteral("confirmMessage")).toStdString() << " (the Trash takes " << room.toStdString() << ")";
    scenario.savePngs(QStringLiteral("empty-trash-asked"));
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("emptyNoticeToast")); }));
    EXPECT_EQ(scenario.text(QStringLiteral("emptyNoticeToast")), QStringLiteral("Emptied the Trash. ") + room + QStringLiteral(" freed."));

    EXPECT_TRUE(scenario.waitUntil([&] { return sidebar->property("measureCount").toInt() > measuredBefore; }))
        << "the volume was not measured again after the emptying";
    EXPECT_EQ(scenario.app().featureName(), QStringLiteral("clean"));

    // The Trash the row counts and emptied: the demo home's own.
    const QString emptyLine = QStringLiteral("Trash is empty \u00B7 ~/.Trash \u00B7 0 items \u00B7 0\u00a0B");
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("trashLine")) == emptyLine; }))
        << scenario.text(QStringLiteral("trashLine")).toStdString();
    EXPECT_FALSE(scenario.isShown(QStringLiteral("empty-trash")));

    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("category-trash")); }))
        << "the Trash card still lists the deleted entries";
    // The Trash card took the home Trash's entries with it, and nothing else went.
    static const QRegularExpression counts(QStringLiteral("^(\\d+) items across (\\d+) categories"));
    const QRegularExpressionMatch before = counts.match(subtitleBefore);
    ASSERT_TRUE(before.hasMatch()) << subtitleBefore.toStdString();
    // (What is left for review, the installers, follows the counts.)
    const QString subtitleAfter = scenario.text(QStringLiteral("reclaimSubtitle"));
    const QRegularExpressionMatch after = counts.match(subtitleAfter);
    ASSERT_TRUE(after.hasMatch()) << subtitleAfter.toStdString();
    EXPECT_EQ(after.captured(1).toInt(), before.captured(1).toInt() - trashListed)
        << "before: " << subtitleBefore.toStdString() << ", after: " << subtitleAfter.toStdString();
    EXPECT_EQ(after.captured(2).toInt(), before.captured(2).toInt() - 1)
        << "before: " << subtitleBefore.toStdString() << ", after: " << subtitleAfter.toStdString();
    EXPECT_EQ(subtitleAfter.mid(after.capturedEnd()), subtitleBefore.mid(before.capturedEnd()));
    scenario.savePngs(QStringLiteral("empty-trash-done"));

    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.history")));
    EXPECT_TRUE(scenario.waitUntil([&] { return emptyings() == emptyingsBefore + 1; }))
        << "History lists " << emptyings() << " emptyings, " << emptyingsBefore << " before this one";
    scenario.savePngs(QStringLiteral("history-after-emptying"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Full Disk Access denied: past the onboarding, System Junk shows the
// banner; once access is granted and checked again, it goes. No button
// offers a System Settings pane this desktop cannot open.
TEST(FullDiskAccessScenario, TheBannerFollowsTheAccessState)
{
    AppScenario::Options options;
    options.environment.insert(QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("0"));
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Continue with limited results")));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openPrivacySettings")));
    scenario.savePngs(QStringLiteral("onboarding"));
    ASSERT_TRUE(scenario.click(QStringLiteral("Continue with limited results")));
    ASSERT_TRUE(openSystemJunk(scenario)) << scenario.report();
    EXPECT_TRUE(scenario.waitForItem(QStringLiteral("fullDiskAccessBanner"))) << "no banner with access denied";
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openPrivacySettings")));
    EXPECT_EQ(scenario.text(QStringLiteral("trashLine")), QStringLiteral("Larkspan needs permission to empty the Trash."));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openSettings")));
    scenario.savePngs(QStringLiteral("system-junk-access-denied"));

    // Disk Map's Whole disk pane: the banner and its Rescan, no dead button.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.analyze")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.click(QStringLiteral("segment.Whole disk")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("diskmap.fdaBanner"))) << scenario.report();
    EXPECT_TRUE(scenario.isShown(QStringLiteral("accessRescan")));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openPrivacySettings")));
    scenario.savePngs(QStringLiteral("whole-disk-access-denied"));

    // The Dashboard's callout and the Settings window's Permissions tab.
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.dashboard")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("permissionRow.fullDiskAccess")));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openSettingsFor.fullDiskAccess")));
    scenario.savePngs(QStringLiteral("dashboard-access-denied"));
    QQuickWindow* settings = scenario.openSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(scenario.click(QStringLiteral("tab.permissions"), settings));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("recheckButton"), settings));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openPrivacySettingsButton"), settings));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("openFilesAndFoldersButton"), settings));
    scenario.savePngs(QStringLiteral("settings-permissions"), settings);
    settings->close();

    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& doubles) { doubles.fullDiskAccess = true; });
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.dashboard")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("calloutRecheck")));
    ASSERT_TRUE(scenario.click(QStringLiteral("calloutRecheck")));
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.clean")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("safetyNote")));
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("fullDiskAccessBanner")); }))
        << "the banner stays after access was granted";
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

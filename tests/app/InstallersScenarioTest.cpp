// Installers in the running program on the demo home: a new user opens the
// screen, finds a card per folder and the old files ticked (the disk image
// downloaded today not, the small archive not listed), confirms the move
// (Return only cancels), and sees the files in the fixture's Trash and the
// summary.
#include "support/AppScenario.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// Reads a check box's state by its object name, which on this screen is the bare file name. A
// missing box yields "<missing>", so a comparison fails with a readable value instead of
// dereferencing null.
QString tickOf(AppScenario& scenario, const QString& name)
{
    QQuickItem* box = scenario.item(name);
    return box ? box->property("checkState").toString() : QStringLiteral("<missing>");
}

// The stages share one running program and build on each other: the selection checked first must
// be back in place before the prompt, since the prompt's title, the summary and the Trash check
// all count on the same three files.
TEST(InstallersScenario, TheOldInstallersGoToTheTrash)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.installers")));
    // The row is awaited before the busy panel's absence, because just after the click a panel
    // that has not appeared yet would also count as not shown.
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("installerRow:site-export.zip"))) << scenario.report();
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("busyPanel")); }));

    EXPECT_TRUE(scenario.isShown(QStringLiteral("sourceCard:Downloads")));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("sourceCard:Desktop")));
    EXPECT_EQ(tickOf(scenario, QStringLiteral("site-export.zip")), QStringLiteral("on"));
    EXPECT_EQ(tickOf(scenario, QStringLiteral("PhotoTool-2.3.dmg")), QStringLiteral("on"));
    EXPECT_EQ(tickOf(scenario, QStringLiteral("Printer Driver.pkg")), QStringLiteral("on"));
    EXPECT_EQ(tickOf(scenario, QStringLiteral("ExampleInstaller.dmg")), QStringLiteral("off"));
    EXPECT_EQ(scenario.item(QStringLiteral("installerRow:small-photos.zip")), nullptr);
    // Three boxes on and one off make "3 of 4"; the unlisted archive is in neither number.
    EXPECT_EQ(scenario.text(QStringLiteral("selectionText")), QStringLiteral("3 of 4 installers selected"));
    // The archive is sparse: it counts the room it takes, as du counts it (none).
    EXPECT_EQ(scenario.text(QStringLiteral("moveButton")), QStringLiteral("Move 4.7\u00a0MB to Trash"));
    EXPECT_EQ(scenario.text(QStringLiteral("badge.installers")), QStringLiteral("8.9\u00a0MB"));
    scenario.savePngs(QStringLiteral("installers"));
    QStringList faults = scenario.checkLayouts(QStringLiteral("installers"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    const QStringList tabs = scenario.tabFaults({QStringLiteral("allInstallers"), QStringLiteral("rescanButton"),
                                                 QStringLiteral("moveButton"), QStringLiteral("site-export.zip")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();

    // Ticking today's download and unticking it again.
    ASSERT_TRUE(scenario.click(QStringLiteral("ExampleInstaller.dmg")));
    EXPECT_TRUE(scenario.waitUntil([&] { return tickOf(scenario, QStringLiteral("ExampleInstaller.dmg")) == u"on"; }));
    EXPECT_EQ(scenario.text(QStringLiteral("selectionText")), QStringLiteral("4 of 4 installers selected"));
    ASSERT_TRUE(scenario.click(QStringLiteral("ExampleInstaller.dmg")));
    // Back to off, which restores the three-file selection that the prompt is expected to name.
    EXPECT_TRUE(scenario.waitUntil([&] { return tickOf(scenario, QStringLiteral("ExampleInstaller.dmg")) == u"off"; }));

    // The three ticked files span both folders, so a single move has to cover more than one card.
    const QString image = scenario.home() + QStringLiteral("/Downloads/PhotoTool-2.3.dmg");
    const QString package = scenario.home() + QStringLiteral("/Desktop/Printer Driver.pkg");
    const QString archive = scenario.home() + QStringLiteral("/Downloads/site-export.zip");
    // Return in the prompt cancels: nothing moves.
    ASSERT_TRUE(scenario.click(QStringLiteral("moveButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    EXPECT_EQ(scenario.text(QStringLiteral("confirmTitle")), QStringLiteral("Move 3 installers to the Trash?"));
    scenario.savePngs(QStringLiteral("installers-asked"));
    scenario.press(Qt::Key_Return);
    ASSERT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("confirmProceed")); }));
    // A move that should not happen gives no signal to wait for, so a fixed pause leaves time for
    // one to show before the checks.
    scenario.settle(200);
    EXPECT_TRUE(QFileInfo::exists(image));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("installersToast")));

    ASSERT_TRUE(scenario.click(QStringLiteral("moveButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    // The summary marks the end of the move; the disk is looked at only after it appears.
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("installersToast")); })) << scenario.report();
    // The sparse archive counts as an item but adds no size: three items, still 4.7 MB, as on the
    // button.
    EXPECT_EQ(scenario.text(QStringLiteral("installersToast")),
              QStringLiteral("Moved 3 items to the Trash \u2014 4.7\u00a0MB reclaimed."));
    for (const QString& path : {image, package, archive})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // Gone from the old paths could also mean deleted, so the Trash is searched too. The leading
    // "*-" allows for the prefix a file's name carries there.
    const QStringList trashed = QDir(scenario.home() + QStringLiteral("/.Trash"))
                                    .entryList({QStringLiteral("*-PhotoTool-2.3.dmg"), QStringLiteral("*-Printer Driver.pkg"),
                                                QStringLiteral("*-site-export.zip")},
                                               QDir::Files);
    EXPECT_EQ(trashed.size(), 3) << trashed.join(u',').toStdString();
    // The rescan lists what stayed, unticked.
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("installerRow:site-export.zip")) == nullptr; }));
    // Read only once the moved row has gone, otherwise the list from before the rescan could
    // answer.
    EXPECT_EQ(tickOf(scenario, QStringLiteral("ExampleInstaller.dmg")), QStringLiteral("off"));
    EXPECT_EQ(scenario.text(QStringLiteral("moveButton")), QStringLiteral("Move 0\u00a0B to Trash"));
    EXPECT_FALSE(scenario.item(QStringLiteral("moveButton"))->isEnabled());
    // The picture and the layout check need the settled screen, not one with the busy panel over
    // it.
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("busyPanel")); }));
    scenario.savePngs(QStringLiteral("installers-moved"));
    faults = scenario.checkLayouts(QStringLiteral("installers-moved"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // Checked last so that a warning from any earlier stage fails the test.
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

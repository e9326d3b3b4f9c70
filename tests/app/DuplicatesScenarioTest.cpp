// Duplicates in the running program on the demo home: a new user opens the
// screen, reads what a scan looks at and always skips, adds a folder through
// the chooser and sees its chip, scans Downloads, Documents and Desktop with
// it, reads the reclaimable size and the time of the scan, and opens what
// was skipped; then searches the groups, opens one, ticks copies, moves them
// to the demo home's Trash and undoes the move. The screen fits every width
// the window allows, and Tab reaches every stop, each showing its ring.
#include "support/AppScenario.h"

#include "app/AppState.h"
#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

QStringList shownTexts(AppScenario& scenario, const QString& objectName)
{
    QStringList texts;
    for (QQuickItem* item : AppScenario::shownItemsIn(scenario.window()->contentItem(), objectName))
        texts.append(item->property("text").toString());
    return texts;
}

// The names of the table's rows on screen, top to bottom.
QStringList tableNames(AppScenario& scenario)
{
    return shownTexts(scenario, QStringLiteral("duplicates.groupName"));
}

// What the demo home's Trash holds, by name.
QStringList trashNames(const QString& home)
{
    return QDir(home + QStringLiteral("/.Trash")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void type(AppScenario& scenario, const char* text)
{
    for (const char* each = text; *each; ++each)
        scenario.press(Qt::Key(QChar::fromLatin1(*each).toUpper().unicode()));
}

// The main window at every width from the smallest it allows to its default
// one, 20 apart, at its present height: the layout faults at each, led by the
// width. The window is left at its present size.
QStringList layoutFaultsAtEveryWidth(AppScenario& scenario)
{
    QQuickWindow* window = scenario.window();
    const QSize present = window->size();
    QStringList faults;
    for (int width = window->minimumWidth(); width <= present.width(); width += 20) {
        const QSize size(width, present.height());
        window->resize(size);
        scenario.waitUntil([&] { return window->size() == size; });
        scenario.settle(30);
        for (const QString& fault : scenario.layoutFaults())
            faults << QStringLiteral("[width %1] ").arg(width) + fault;
    }
    window->resize(present);
    scenario.waitUntil([&] { return window->size() == present; });
    scenario.settle(30);
    return faults;
}

} // namespace

TEST(DuplicatesScenario, ANewUserAddsAFolderScansAndReadsWhatWasSkipped)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.duplicates")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("duplicates.scan.hero"))) << scenario.report();
    const QString home = scenario.home();
    for (const char* name : {"Downloads", "Documents", "Desktop"})
        EXPECT_TRUE(scenario.isShown(QStringLiteral("duplicates.chip:") + home + QLatin1Char('/') + QLatin1String(name)))
            << name;
    EXPECT_TRUE(scenario.isShown(QStringLiteral("duplicates.alwaysSkipped")));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.scan")), QStringLiteral("Scan"));
    scenario.savePngs(QStringLiteral("duplicates-ready"));

    // Add Folder… opens the chooser; the user picks Music there.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.addFolder")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.object(QStringLiteral("duplicates.folderChooser")) != nullptr; }));
    QObject* chooser = scenario.object(QStringLiteral("duplicates.folderChooser"));
    EXPECT_EQ(chooser->property("title").toString(), QStringLiteral("Add Folder"));
    EXPECT_TRUE(chooser->property("visible").toBool());
    const QString music = home + QStringLiteral("/Music");
    chooser->setProperty("selectedFolder", QUrl::fromLocalFile(music));
    QMetaObject::invokeMethod(chooser, "accept");
    const QString musicChip = QStringLiteral("duplicates.chip:") + music;
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(musicChip); })) << scenario.report();
    EXPECT_TRUE(scenario.isShown(QStringLiteral("duplicates.chipRemove:") + music));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("duplicates.chipRemove:") + home + QStringLiteral("/Downloads")));

    // The scan, from the hero card: the scanning pane, then the results.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.scan.hero")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.summaryFigure")); }))
        << scenario.report();
    // Three photos and two recordings: two copies of one, one of the other.
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.summaryFigure")),
              ByteFormat::string(2 * 2'000'000 + 5'000'000) + QStringLiteral(" in 2 groups"));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.summaryCaption")), QStringLiteral("RECLAIMABLE FROM DUPLICATES"));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.summaryScope")),
              QStringLiteral("Downloads \u00B7 Documents \u00B7 Desktop \u00B7 Music \u00B7 1\u00a0MB and up"));
    EXPECT_TRUE(scenario.text(QStringLiteral("duplicates.scanTime")).startsWith(QLatin1String("Scanned today at ")));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.scan")), QStringLiteral("Rescan"));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("duplicates.partialBanner")));

    // What was skipped: the alias and the hard links of the recordings and
    // the footage are no further copies.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.whatWasSkipped")));
    ASSERT_TRUE(scenario.waitUntil([&] { return shownTexts(scenario, QStringLiteral("duplicates.skippedLine")).size() == 5; }));
    const QStringList lines = shownTexts(scenario, QStringLiteral("duplicates.skippedLine"));
    EXPECT_EQ(lines.value(0), QStringLiteral("0 bundles"));
    EXPECT_TRUE(lines.value(3).endsWith(QLatin1String(" hard links")) && !lines.value(3).startsWith(QLatin1Char('0')))
        << lines.join(u',').toStdString();
    scenario.savePngs(QStringLiteral("duplicates-skipped"));
    scenario.press(Qt::Key_Escape);
    EXPECT_TRUE(scenario.waitUntil([&] { return shownTexts(scenario, QStringLiteral("duplicates.skippedLine")).isEmpty(); }));

    // Ctrl+Shift+R scans again.
    const QDateTime first = scenario.app().duplicates()->scannedAt().value_or(QDateTime());
    scenario.press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.app().duplicates()->scannedAt() > first; }));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.summaryFigure")); }));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

TEST(DuplicatesScenario, ANewUserSearchesTicksMovesAndUndoes)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.duplicates")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("duplicates.scan.hero"))) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.footerHint")), QStringLiteral("Ctrl+Shift+R Scan"));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("duplicates.search")));

    // The scan: the recording's two copies, then the photo's three; the
    // photo of the same size with other bytes is in no group.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.scan.hero")));
    ASSERT_TRUE(scenario.waitUntil([&] { return tableNames(scenario).size() == 2; })) << scenario.report();
    EXPECT_EQ(tableNames(scenario), (QStringList{QStringLiteral("Interview.m4a"), QStringLiteral("IMG_2041.jpg")}));
    EXPECT_EQ(shownTexts(scenario, QStringLiteral("duplicates.groupCopies")),
              (QStringList{QStringLiteral("2 copies"), QStringLiteral("3 copies")}));
    EXPECT_EQ(shownTexts(scenario, QStringLiteral("duplicates.groupReclaimable")),
              (QStringList{ByteFormat::string(5'000'000), ByteFormat::string(4'000'000)}));
    EXPECT_EQ(scenario.item(QStringLiteral("duplicates.groupRow:IMG_2042.jpg")), nullptr);
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.footerHint")),
              QStringLiteral("Space tick copy \u00B7 Ctrl+Backspace Move to Trash\u2026 \u00B7 Ctrl+Shift+R Rescan"));

    // Typing in the search field narrows the table; erasing widens it.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.search")));
    type(scenario, "img");
    EXPECT_TRUE(scenario.waitUntil([&] { return tableNames(scenario) == QStringList{QStringLiteral("IMG_2041.jpg")}; }))
        << tableNames(scenario).join(u',').toStdString();
    type(scenario, "x");
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.noMatchesLine")); }));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.noMatchesLine")), QStringLiteral("No matches for \"imgx\""));
    for (int i = 0; i < 4; ++i)
        scenario.press(Qt::Key_Backspace);
    EXPECT_TRUE(scenario.waitUntil([&] { return tableNames(scenario).size() == 2; }));

    // A row opens its group: it is the one highlighted.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.groupRow:IMG_2041.jpg")));
    EXPECT_TRUE(scenario.waitUntil([&] {
        return scenario.item(QStringLiteral("duplicates.groupRow:IMG_2041.jpg"))->property("selected").toBool();
    }));
    EXPECT_FALSE(scenario.item(QStringLiteral("duplicates.groupRow:Interview.m4a"))->property("selected").toBool());
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("duplicates.panelTitle")) == u"IMG_2041.jpg"; }));
    scenario.savePngs(QStringLiteral("duplicates-table"));

    // Keep Newest through the rule menu: the export's older copy in
    // Documents is ticked, the two newer ones stay.
    const QString photo = home + QStringLiteral("/Documents/IMG_2041 copy.jpg");
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.ruleMenu")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.rule:Keep Newest")); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.rule:Keep Newest")));
    EXPECT_TRUE(scenario.waitUntil([&] {
        return shownTexts(scenario, QStringLiteral("duplicates.groupCopies"))
            == QStringList{QStringLiteral("2 copies"), QStringLiteral("1 of 3 ticked")};
    })) << shownTexts(scenario, QStringLiteral("duplicates.groupCopies")).join(u',').toStdString();

    // The recording: one copy ticked by a click, then the last one, which
    // raises the notice; Keep the Other Copy swaps the ticks.
    const QString kept = home + QStringLiteral("/Documents/Interview.m4a");
    const QString recording = home + QStringLiteral("/Downloads/Interview (1).m4a");
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.groupRow:Interview.m4a")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.copyRow:") + kept); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.copyRow:") + kept));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.copyRow:") + recording));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.keepOther")); }))
        << scenario.report();
    const QStringList guardFaults = scenario.checkLayouts(QStringLiteral("duplicates-last-copy"));
    EXPECT_TRUE(guardFaults.isEmpty()) << guardFaults.join(u'\n').toStdString();
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.keepOther")));
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("duplicates.guard")); }));
    const QSet<QString> ticked{photo, recording};
    EXPECT_EQ(scenario.app().duplicates()->ticks(), ticked);

    // Ctrl+Backspace asks to move; Return cancels: the ticks stay, nothing
    // moved.
    const QStringList trashBefore = trashNames(home);
    scenario.press(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.cancel")); })) << scenario.report();
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.sheetTitle")), scenario.app().duplicates()->sheet()->title);
    scenario.press(Qt::Key_Return);
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("duplicates.cancel")); }));
    EXPECT_EQ(scenario.app().duplicates()->ticks(), ticked);
    EXPECT_TRUE(QFileInfo::exists(photo) && QFileInfo::exists(recording));
    EXPECT_EQ(trashNames(home), trashBefore);

    // The move button, the paths shown, Move to Trash.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.move")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.showPaths")); }));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.showPaths")), QStringLiteral("Show the 2 copies"));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.showPaths")));
    EXPECT_TRUE(scenario.waitUntil([&] { return shownTexts(scenario, QStringLiteral("duplicates.sheetPath")).size() == 2; }));
    scenario.savePngs(QStringLiteral("duplicates-sheet"));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.confirmMove")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.success")); })) << scenario.report();

    // The card, the done list, the table and the demo home's Trash.
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.successFigure")), ByteFormat::string(7'000'000) + QStringLiteral(" moved"));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.successLine")),
              QStringLiteral("2 copies from 2 groups are in the Trash. Every group still has its kept copy."));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.doneHeader")), QStringLiteral("Done this time \u00B7 1 group"));
    // The lists make and drop their rows as the next frame is prepared.
    EXPECT_TRUE(scenario.waitUntil([&] {
        return shownTexts(scenario, QStringLiteral("duplicates.doneName")) == QStringList{QStringLiteral("Interview.m4a")};
    })) << shownTexts(scenario, QStringLiteral("duplicates.doneName")).join(u',').toStdString();
    EXPECT_EQ(shownTexts(scenario, QStringLiteral("duplicates.doneKept")), QStringList{QStringLiteral("1 copy kept")});
    EXPECT_TRUE(scenario.waitUntil([&] { return tableNames(scenario) == QStringList{QStringLiteral("IMG_2041.jpg")}; }))
        << tableNames(scenario).join(u',').toStdString();
    EXPECT_EQ(shownTexts(scenario, QStringLiteral("duplicates.groupCopies")), QStringList{QStringLiteral("2 copies")});
    EXPECT_FALSE(QFileInfo::exists(photo) || QFileInfo::exists(recording));
    EXPECT_TRUE(QFileInfo::exists(kept));
    const QStringList trashAfter = trashNames(home);
    ASSERT_EQ(trashAfter.size(), trashBefore.size() + 2) << trashAfter.join(u',').toStdString();
    QList<qint64> landedSizes;
    for (const QString& name : trashAfter)
        if (!trashBefore.contains(name))
            landedSizes << QFileInfo(home + QStringLiteral("/.Trash/") + name).size();
    std::sort(landedSizes.begin(), landedSizes.end());
    EXPECT_EQ(landedSizes, (QList<qint64>{2'000'000, 5'000'000}));
    ASSERT_TRUE(scenario.isShown(QStringLiteral("duplicates.toastLine")));
    const QStringList movedFaults = scenario.checkLayouts(QStringLiteral("duplicates-moved"));
    EXPECT_TRUE(movedFaults.isEmpty()) << movedFaults.join(u'\n').toStdString();

    // Ctrl+Z from the toast puts both copies back and empties the Trash of them.
    scenario.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(scenario.waitUntil([&] { return QFileInfo::exists(photo) && QFileInfo::exists(recording); }))
        << scenario.report();
    EXPECT_TRUE(scenario.waitUntil([&] { return trashNames(home) == trashBefore; })) << trashNames(home).join(u',').toStdString();
    EXPECT_EQ(QFileInfo(photo).size(), 2'000'000);
    EXPECT_EQ(QFileInfo(recording).size(), 5'000'000);
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("duplicates.undo")); }));
    EXPECT_EQ(scenario.text(QStringLiteral("duplicates.toastLine")).contains(QLatin1String("Put back 2 copies")), true)
        << scenario.text(QStringLiteral("duplicates.toastLine")).toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}


// The screen fits the window at every width it allows, and the keyboard
// reaches everything on it: before a scan (the folder chips, a chip's remove
// button), after one with a group in the side panel (its close button, the
// rule menu, Quick Look, the copies, the move button, What was skipped), and
// with the banner of a move that left a changed copy behind (Show Details).
TEST(DuplicatesScenario, TheScreenFitsEveryWidthAndTabReachesEveryStopWithItsRing)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    const QString home = scenario.home();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.duplicates")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("duplicates.scan.hero"))) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.addFolder")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.object(QStringLiteral("duplicates.folderChooser")) != nullptr; }));
    QObject* chooser = scenario.object(QStringLiteral("duplicates.folderChooser"));
    chooser->setProperty("selectedFolder", QUrl::fromLocalFile(home + QStringLiteral("/Music")));
    QMetaObject::invokeMethod(chooser, "accept");
    const QString musicRemove = QStringLiteral("duplicates.chipRemove:") + home + QStringLiteral("/Music");
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(musicRemove); })) << scenario.report();
    const QStringList readyFaults = scenario.checkLayouts(QStringLiteral("duplicates-ready"));
    EXPECT_TRUE(readyFaults.isEmpty()) << readyFaults.join(u'\n').toStdString();
    QStringList readyStops{musicRemove};
    for (const char* name : {"Downloads", "Documents", "Desktop", "Music"})
        readyStops.append(QStringLiteral("duplicates.chip:") + home + QLatin1Char('/') + QLatin1String(name));
    QStringList tabs = scenario.tabFaults(readyStops);
    EXPECT_TRUE(tabs.isEmpty()) << "ready: " << tabs.join(u'\n').toStdString();
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("duplicates.chip:") + home + QStringLiteral("/Documents")));
    scenario.savePngs(QStringLiteral("duplicates-chip-focused"));

    // After the scan, a group in the side panel with one copy ticked: the
    // Quick Look hint, the copies' paths, the estimate and the move button
    // all within the window.
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.scan.hero")));
    ASSERT_TRUE(scenario.waitUntil([&] { return tableNames(scenario).size() == 2; })) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.groupRow:IMG_2041.jpg")));
    const QString photo = home + QStringLiteral("/Documents/IMG_2041 copy.jpg");
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.copyRow:") + photo); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.copyRow:") + photo));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("duplicates.move"))->isEnabled(); }));
    for (const char* shown : {"duplicates.quickLook", "duplicates.estimate", "duplicates.move"})
        EXPECT_TRUE(scenario.isShown(QString::fromLatin1(shown))) << shown;
    const QStringList resultFaults = scenario.checkLayouts(QStringLiteral("duplicates-results"));
    EXPECT_TRUE(resultFaults.isEmpty()) << resultFaults.join(u'\n').toStdString();
    const QStringList widthFaults = layoutFaultsAtEveryWidth(scenario);
    EXPECT_TRUE(widthFaults.isEmpty()) << widthFaults.join(u'\n').toStdString();

    tabs = scenario.tabFaults({QStringLiteral("duplicates.search"), QStringLiteral("duplicates.scan"),
                               QStringLiteral("duplicates.whatWasSkipped"), QStringLiteral("duplicates.groupRow:"),
                               QStringLiteral("duplicates.closePanel"), QStringLiteral("duplicates.ruleMenu"),
                               QStringLiteral("duplicates.quickLook"), QStringLiteral("duplicates.copyRow:"),
                               QStringLiteral("duplicates.clearTicks"), QStringLiteral("duplicates.move")});
    EXPECT_TRUE(tabs.isEmpty()) << "results: " << tabs.join(u'\n').toStdString();
    ASSERT_TRUE(scenario.tabTo(QStringLiteral("duplicates.quickLook")));
    scenario.savePngs(QStringLiteral("duplicates-quick-look-focused"));

    // The ticked copy changes on disk before the move: it stays, and the
    // move's banner offers Show Details.
    {
        QFile edited(photo);
        ASSERT_TRUE(edited.open(QIODevice::Append));
        ASSERT_EQ(edited.write("edited"), 6);
    }
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.move")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.confirmMove")); }));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.confirmMove")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("duplicates.showDetails")); }))
        << scenario.report();
    EXPECT_TRUE(QFileInfo::exists(photo));
    ASSERT_TRUE(scenario.click(QStringLiteral("duplicates.showDetails")));
    ASSERT_TRUE(scenario.waitUntil([&] {
        return shownTexts(scenario, QStringLiteral("duplicates.changedName")) == QStringList{QStringLiteral("IMG_2041 copy.jpg")};
    }));
    const QStringList bannerFaults = scenario.checkLayouts(QStringLiteral("duplicates-move-banner"));
    EXPECT_TRUE(bannerFaults.isEmpty()) << bannerFaults.join(u'\n').toStdString();
    tabs = scenario.tabFaults({QStringLiteral("duplicates.showDetails")});
    EXPECT_TRUE(tabs.isEmpty()) << "after the move: " << tabs.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

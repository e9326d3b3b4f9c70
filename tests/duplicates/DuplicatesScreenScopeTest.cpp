// The Duplicates screen before it has groups: the texts every pane shares,
// the folders and minimum it scans, the scan under way and the empty pane a
// scan may end in, as texts, as its model over a store, and as QML (no
// warning, both appearances) driven by clicks and keys.
#include "DuplicatesScreenTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/DuplicatesViewCopy.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include "support/TestEnvironment.h"

// The screen's QML modules, imported once for every QML test in this program.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DuplicatesPlugin)

using namespace DuplicatesScreenTestSupport;

TEST(DuplicatesViewCopy, SharedPieces)
{
    EXPECT_EQ(Copy::minimumLabel(DuplicateMinimum::oneMegabyte), s("1\u00a0MB"));
    EXPECT_EQ(Copy::minimumLabel(DuplicateMinimum::tenMegabytes), s("10\u00a0MB"));
    EXPECT_EQ(Copy::minimumLabel(DuplicateMinimum::hundredMegabytes), s("100\u00a0MB"));
    EXPECT_EQ(Copy::groupCount(0), s("0 groups"));
    EXPECT_EQ(Copy::groupCount(1), s("1 group"));
    EXPECT_EQ(Copy::groupCount(3), s("3 groups"));
    // Only included folders, in order; a name's line break stays off the line.
    EXPECT_EQ(Copy::folderList({folder("Downloads"), folder("Documents", false), folder("Old\nPhotos")}),
              s("Downloads \u00B7 Old Photos"));
    EXPECT_EQ(Copy::folderList({folder("Downloads", false)}), QString());

    // The same clock face in any locale and zone.
    const QLocale before;
    for (const QByteArray& zone : {QByteArray("UTC0"), QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"), QByteArray("NZST-12")}) {
        TestEnvironment::ScopedTimeZone tz(zone);
        for (const QLocale::Language language : {QLocale::German, QLocale::Arabic, QLocale::English}) {
            QLocale::setDefault(QLocale(language));
            EXPECT_EQ(Copy::time(localAt(9, 5)), s("9:05 AM")) << zone.constData();
            EXPECT_EQ(Copy::time(localAt(0, 30)), s("12:30 AM"));
            EXPECT_EQ(Copy::time(localAt(23, 59)), s("11:59 PM"));
            EXPECT_EQ(Copy::checkedLine(localAt(9, 5), 42), s("Scanned today at 9:05 AM \u00B7 42 files checked"));
        }
    }
    QLocale::setDefault(before);
}

TEST(DuplicatesViewCopy, BannersScopeAndScanning)
{
    // The partial banner is not adapted to one group.
    EXPECT_EQ(Copy::partialBanner(1), s("Scan stopped. These 1 group are confirmed copies, but folders Larkspan "
                                        "hadn't reached may hold more copies of them."));
    EXPECT_TRUE(Copy::offersDetails(s("2 of 5 copies moved. 3 changed since the scan and stayed where they are.")));
    EXPECT_FALSE(Copy::offersDetails(s("a.jpg is locked, so it stayed where it is.")));
    EXPECT_EQ(Copy::scanTitle(DuplicatesPhase::ready), s("Scan"));
    for (const DuplicatesPhase phase : {DuplicatesPhase::results, DuplicatesPhase::empty, DuplicatesPhase::partial})
        EXPECT_EQ(Copy::scanTitle(phase), s("Rescan"));

    // Chips and their remove button: the defaults only on the startup disk.
    const struct {
        DuplicatesFolder folder;
        const char* title;
        bool removable;
    } chips[] = {
        {folder("Desktop"), "Desktop", false},
        {folder("Documents", false), "Documents", false},
        {folder("Desktop", true, true, "Archive"), "Desktop on Archive", true},
        {folder("Photos"), "Photos", true},
        {folder("Photos", true, true, ""), "Photos", true},
    };
    for (const auto& chip : chips) {
        EXPECT_EQ(Copy::chipTitle(chip.folder), s(chip.title));
        EXPECT_EQ(Copy::offersRemove(chip.folder), chip.removable) << chip.title;
    }
    EXPECT_EQ(Copy::chipValue(folder("A")), s("included"));
    EXPECT_EQ(Copy::chipValue(folder("A", false)), s("not included"));
    EXPECT_EQ(Copy::removeLabel(folder("Photos")), s("Remove Photos"));
    EXPECT_EQ(Copy::missingNote(folder("Old")), s("Old isn't there any more. Remove it or choose it again."));
    // Without a volume name the folder's name takes all three places.
    EXPECT_EQ(Copy::externalNote(folder("Backup", true, true, ""), s("Macintosh HD")),
              s("\u201CBackup\u201D is an external drive. Larkspan scans it only because you added it. A copy on "
                "Backup frees space on Backup, not on Macintosh HD. If you eject the drive before moving copies, "
                "those copies are skipped."));
    EXPECT_TRUE(Copy::externalNote(folder("Backup", true, true, "Archive"), s("the startup disk"))
                    .startsWith(s("\u201CArchive\u201D is an external drive.")));

    // One included folder of two still reads "folders".
    EXPECT_EQ(Copy::scanningCaption({folder("Downloads"), folder("Documents", false)}), s("SCANNING \u00B7 1 folders"));
    EXPECT_EQ(Copy::scanningFigure(), s("0\u00a0%"));
    EXPECT_EQ(Copy::scanningSpoken(1), s("Scanning, 0 percent, 1 group confirmed so far"));
    EXPECT_EQ(Copy::stages(DuplicateMinimum::tenMegabytes).value(0),
              (Copy::Row{s("Listing files"), s("files of 10\u00a0MB or more")}));
    EXPECT_EQ(Copy::stages(DuplicateMinimum::oneMegabyte).size(), 3);
    EXPECT_EQ(Copy::emptyTitle(DuplicateMinimum::tenMegabytes, {folder("Downloads"), folder("Documents")}),
              s("No duplicate files of 10\u00a0MB or more in Downloads \u00B7 Documents."));
}

TEST_F(DuplicatesScreenModelTest, PanesTitlesAndBannersFollowThePhase)
{
    EXPECT_EQ(model.pane(), s("ready"));
    EXPECT_EQ(model.scanTitle(), s("Scan"));
    EXPECT_TRUE(model.scanEnabled());
    model.scan();
    EXPECT_EQ(model.pane(), s("scanning"));
    EXPECT_TRUE(model.scanning());
    EXPECT_EQ(model.scanningCaption(), s("SCANNING \u00B7 3 folders"));
    model.scan(); // no second scan while one runs
    EXPECT_EQ(scanner.scans.size(), 1);

    // Stop asks the scan's own token; the scan answers with what it found.
    model.stopScan();
    EXPECT_TRUE(scanner.tokens.last().stop_requested());
    const QString a = copyOf("a/clip.mov"), b = copyOf("b/clip.mov");
    finishScan(found({groupOf(s("g"), {a, b})}, {{s("/x"), DuplicateSkipReason::unreadable}}, true));
    EXPECT_EQ(model.pane(), s("results"));
    EXPECT_EQ(model.scanTitle(), s("Rescan"));
    EXPECT_EQ(model.partialBanner(), Copy::partialBanner(1));
    EXPECT_EQ(model.summaryCaption(), s("PARTIAL RESULTS \u00B7 RECLAIMABLE"));
    EXPECT_EQ(model.summaryFigure(), ByteFormat::string(300'000) + s(" in 1 group"));
    EXPECT_TRUE(model.scanTime().startsWith(s("Stopped today at ")));
    // The unreadable sentence twice: its own banner and the store's.
    EXPECT_FALSE(model.unreadableBanner().isEmpty());
    EXPECT_EQ(model.storeBanner(), model.unreadableBanner());
    EXPECT_FALSE(model.offersDetails());
    EXPECT_EQ(model.skippedLines().last(), s("1 unreadable"));

    // While a scan runs the store's banner hides, and the minimum stays.
    model.scan();
    EXPECT_EQ(model.storeBanner(), QString());
    model.chooseMinimum(2);
    EXPECT_EQ(store->minimum(), DuplicateMinimum::oneMegabyte);
    model.removeFolder(store->folders().first().path);
    EXPECT_EQ(store->folders().size(), 3);
    finishScan(found({}));
    EXPECT_EQ(model.pane(), s("empty"));
    EXPECT_EQ(model.partialBanner(), QString());
    EXPECT_EQ(model.checkedLine(), Copy::checkedLine(*store->scannedAt(), 42));
    EXPECT_EQ(model.emptyTitle(), s("No duplicate files of 1\u00a0MB or more in Downloads \u00B7 Documents \u00B7 Desktop."));

    // Out of a scan the minimum is chosen and kept in the folders file.
    model.chooseMinimum(1);
    EXPECT_EQ(model.minimumLabel(), s("10\u00a0MB"));
    EXPECT_EQ(DuplicatesMemory::decode(readAll(support.file()))->minimum, s("10"));
}

TEST_F(DuplicatesScreenModelTest, FoldersChipsAndNotes)
{
    const QString downloads = store->folders().first().path;
    model.toggleFolder(downloads);
    QVariantMap chip = model.chips().first().toMap();
    EXPECT_EQ(chip.value(s("included")).toBool(), false);
    EXPECT_EQ(chip.value(s("value")).toString(), s("not included"));
    EXPECT_EQ(chip.value(s("removable")).toBool(), false);
    EXPECT_EQ(model.scanningCaption(), s("SCANNING \u00B7 2 folders"));

    // The chooser's answer: only a local folder is added.
    model.addFolder(QUrl(s("https://example.com/x")));
    model.addFolder(QUrl());
    EXPECT_EQ(store->folders().size(), 3);
    model.addFolder(QUrl::fromLocalFile(s("/Volumes/Archive/Photos")));
    TestEnvironment::drainPools();
    ASSERT_EQ(store->folders().size(), 4);
    chip = model.chips().last().toMap();
    EXPECT_EQ(chip.value(s("title")).toString(), s("Photos on Archive"));
    EXPECT_EQ(chip.value(s("removeLabel")).toString(), s("Remove Photos"));
    EXPECT_EQ(model.externalNotes(), QStringList{Copy::externalNote(store->folders().last(), store->startupDisk())});
    EXPECT_TRUE(model.externalNotes().first().contains(s("not on Macintosh HD.")));
    EXPECT_EQ(model.missingNotes(), QStringList{s("Photos isn't there any more. Remove it or choose it again.")});
    model.addFolder(QUrl::fromLocalFile(support / "Downloads/Sub"));
    TestEnvironment::drainPools();
    EXPECT_EQ(model.notice(), s("Already included in Downloads."));

    // With nothing included that exists, neither Scan button works.
    for (const DuplicatesFolder& each : store->folders())
        if (each.included && !each.missing)
            model.toggleFolder(each.path);
    EXPECT_FALSE(model.scanEnabled());
    model.scan();
    EXPECT_TRUE(scanner.scans.isEmpty());
    model.removeFolder(store->folders().last().path);
    EXPECT_TRUE(model.externalNotes().isEmpty());

    // Each showing of the screen marks the folders that went.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(support / "Desktop")));
    EXPECT_TRUE(model.missingNotes().isEmpty());
    model.appeared();
    TestEnvironment::drainPools();
    EXPECT_EQ(model.missingNotes(), QStringList{s("Desktop isn't there any more. Remove it or choose it again.")});
}

TEST_F(DuplicatesScreenModelTest, TheMinimumPickerIgnoresChoicesWhileScanning)
{
    // (phase to be in, choice, minimum after, saved)
    const struct {
        bool scanning;
        int choice;
        DuplicateMinimum after;
        bool saved;
    } choices[] = {
        {false, 1, DuplicateMinimum::tenMegabytes, true},
        {true, 2, DuplicateMinimum::tenMegabytes, false},
        {true, 0, DuplicateMinimum::tenMegabytes, false},
        {false, 2, DuplicateMinimum::hundredMegabytes, true},
        {false, 7, DuplicateMinimum::hundredMegabytes, false},
        {false, -1, DuplicateMinimum::hundredMegabytes, false},
    };
    for (const auto& choice : choices) {
        if (choice.scanning)
            model.scan();
        QFile::remove(support.file());
        model.chooseMinimum(choice.choice);
        EXPECT_EQ(store->minimum(), choice.after) << choice.choice;
        EXPECT_EQ(QFile::exists(support.file()), choice.saved) << choice.choice;
        if (choice.scanning)
            finishScan(found({}));
    }
}

TEST_F(DuplicatesViewTest, ReadyScanningAndEmptyByClicksAndKeys)
{
    // Odd names: long, with a line break, many chips; an external folder
    // without a volume name; one missing; a notice.
    volumeName = QString();
    store->addFolder(s("/Volumes/Archive/Backup"));
    TestEnvironment::drainPools();
    volumeName = s("Archive");
    store->addFolder(s("/Volumes/Archive/") + QString(300, QLatin1Char('n')));
    const QString odd = support / "Scans\nof 2024";
    QDir().mkpath(odd);
    store->addFolder(odd);
    for (int i = 0; i < 8; ++i) {
        const QString extra = support.path() + s("/Folder %1").arg(i);
        QDir().mkpath(extra);
        store->addFolder(extra);
    }
    store->addFolder(support / "Downloads/Inside"); // refused: the notice
    TestEnvironment::drainPools();
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_TRUE(shown(harness, s("duplicates.hero")));
    EXPECT_TRUE(shown(harness, s("duplicates.alwaysSkipped")));
    EXPECT_TRUE(shown(harness, s("duplicates.notice")));
    EXPECT_EQ(harness.textOf(s("duplicates.scan")), s("Scan"));
    EXPECT_FALSE(shown(harness, s("duplicates.stop")));
    EXPECT_FALSE(shown(harness, s("duplicates.partialBanner")));
    // The chips wrap inside the screen's width.
    QQuickItem* row = harness.item(s("duplicates.folderRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->width(), 980 - 48);
    EXPECT_GT(row->height(), 2 * 26); // more than one line
    render(harness, "ready");

    // A chip leaves its folder out; pressing it again takes it back.
    const QString documents = store->folders().at(1).path;
    click(harness, harness.item(s("duplicates.chip:") + documents));
    EXPECT_FALSE(store->folders().at(1).included);
    render(harness, "ready-excluded");

    // The minimum through its menu.
    click(harness, harness.item(s("duplicates.minimumPicker")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return shown(harness, s("duplicates.minimum:100\u00a0MB")); }));
    click(harness, harness.item(s("duplicates.minimum:100\u00a0MB")));
    EXPECT_EQ(store->minimum(), DuplicateMinimum::hundredMegabytes);

    // Scan from the hero card: the scanning pane, Stop in the header row.
    click(harness, harness.item(s("duplicates.scan.hero")));
    ASSERT_EQ(scanner.scans.size(), 1);
    EXPECT_TRUE(shown(harness, s("duplicates.scanning")));
    EXPECT_TRUE(shown(harness, s("duplicates.stop")));
    EXPECT_FALSE(shown(harness, s("duplicates.scan")));
    EXPECT_EQ(harness.textOf(s("duplicates.scanningFigure")), s("0\u00a0%"));
    EXPECT_FALSE(harness.item(s("duplicates.addFolder"))->isEnabled());
    render(harness, "scanning");
    // Ctrl+. stops it through the scan's token.
    key(harness, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(scanner.tokens.last().stop_requested());
    finishScan(found({}));
    harness.settle(30);
    EXPECT_TRUE(shown(harness, s("duplicates.emptyMessage")));
    EXPECT_TRUE(harness.textOf(s("duplicates.checkedLine")).startsWith(s("Scanned today at ")));
    EXPECT_EQ(harness.textOf(s("duplicates.scan")), s("Rescan"));
    render(harness, "empty");

    // Ctrl+Shift+R scans again.
    key(harness, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(scanner.scans.size(), 2);
    finishScan(found({}));
}

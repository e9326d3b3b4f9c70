// The Duplicates screen: its texts by table, its model over a store, and the
// QML in every state (no warning, both appearances), driven by clicks and
// keys.
#include "DuplicatesStoreTestSupport.h"
#include "DuplicatesViewTestSupport.h"
#include "maintenance/ScreenTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/DuplicatesViewCopy.h"

#include <QLocale>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DuplicatesPlugin)

namespace {

using namespace DuplicatesStoreTestSupport;
using namespace ScreenTestSupport;
namespace Copy = DuplicatesViewCopy;

DuplicatesFolder folder(const char* name, bool included = true, bool external = false, const char* volume = "",
                        bool missing = false)
{
    return DuplicatesFolder{s("/Users/ann/") + s(name), s(name), included, external, s(volume), missing};
}

QDateTime localAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 29), QTime(hour, minute), Qt::LocalTime);
}

DuplicateScan::Report found(QList<DuplicateGroup> groups, QList<DuplicateSkip> skips = {}, bool partial = false,
                            qint64 listed = 42)
{
    DuplicateScan::Report report;
    report.groups = std::move(groups);
    report.skips = std::move(skips);
    report.partial = partial;
    report.listed = listed;
    return report;
}

// Every item on screen by that name below `root`, in drawing order.
QList<QQuickItem*> shownNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    if (!root || !root->isVisible())
        return found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem* child : root->childItems())
        found << shownNamed(child, name);
    return found;
}

} // namespace

TEST(DuplicatesViewCopy, SharedPieces)
{
    EXPECT_EQ(Copy::minimumLabel(DuplicateMinimum::oneMegabyte), s("1 MB"));
    EXPECT_EQ(Copy::minimumLabel(DuplicateMinimum::tenMegabytes), s("10 MB"));
    EXPECT_EQ(Copy::minimumLabel(DuplicateMinimum::hundredMegabytes), s("100 MB"));
    EXPECT_EQ(Copy::groupCount(0), s("0 groups"));
    EXPECT_EQ(Copy::groupCount(1), s("1 group"));
    EXPECT_EQ(Copy::groupCount(3), s("3 groups"));
    // Only included folders, in order; a name's line break stays off the line.
    EXPECT_EQ(Copy::folderList({folder("Downloads"), folder("Documents", false), folder("Old\nPhotos")}),
              s("Downloads \u00B7 Old Photos"));
    EXPECT_EQ(Copy::folderList({folder("Downloads", false)}), QString());

    // The same clock face in any locale and zone.
    const QLocale before;
    for (const QByteArray zone : {QByteArray("UTC0"), QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"), QByteArray("NZST-12")}) {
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
    EXPECT_EQ(Copy::scanningFigure(), s("0 %"));
    EXPECT_EQ(Copy::scanningSpoken(1), s("Scanning, 0 percent, 1 group confirmed so far"));
    EXPECT_EQ(Copy::stages(DuplicateMinimum::tenMegabytes).value(0),
              (Copy::Row{s("Listing files"), s("files of 10 MB or more")}));
    EXPECT_EQ(Copy::stages(DuplicateMinimum::oneMegabyte).size(), 3);
    EXPECT_EQ(Copy::emptyTitle(DuplicateMinimum::tenMegabytes, {folder("Downloads"), folder("Documents")}),
              s("No duplicate files of 10 MB or more in Downloads \u00B7 Documents."));
}

TEST(DuplicatesViewCopy, ResultsAndWhatWasSkipped)
{
    EXPECT_EQ(Copy::summaryCaption(DuplicatesPhase::partial), s("PARTIAL RESULTS \u00B7 RECLAIMABLE"));
    EXPECT_EQ(Copy::summaryCaption(DuplicatesPhase::results), s("RECLAIMABLE FROM DUPLICATES"));
    EXPECT_EQ(Copy::scanTime(DuplicatesPhase::partial, localAt(9, 5)), s("Stopped today at 9:05 AM"));
    EXPECT_EQ(Copy::scanTime(DuplicatesPhase::results, localAt(14, 0)), s("Scanned today at 2:00 PM"));
    EXPECT_EQ(Copy::summaryFigure(9'000'000, 1), ByteFormat::string(9'000'000) + s(" in 1 group"));
    EXPECT_EQ(Copy::summaryFigure(9'000'000, 3), ByteFormat::string(9'000'000) + s(" in 3 groups"));
    EXPECT_EQ(Copy::summaryScope({folder("Downloads"), folder("Desktop", false)}, DuplicateMinimum::hundredMegabytes),
              s("Downloads \u00B7 100 MB and up"));
    EXPECT_EQ(Copy::noMatches(s("Tax PDF")), s("No matches for \"Tax PDF\""));

    using R = DuplicateSkipReason;
    const auto skip = [](R reason) { return DuplicateSkip{s("/x"), reason}; };
    EXPECT_EQ(Copy::skippedLines({}),
              (QStringList{s("0 bundles"), s("0 protected"), s("0 iCloud-only"), s("0 hard links"), s("0 unreadable")}));
    // A link and a further hard link make 2; another volume and the changed
    // copies count nowhere.
    QList<DuplicateSkip> skips{skip(R::symlink),      skip(R::hardLink),   skip(R::otherVolume),  skip(R::package),
                               skip(R::systemRoot),   skip(R::protected_), skip(R::dataless),     skip(R::unreadable),
                               skip(R::outsideFixture), skip(R::networkVolume), skip(R::changedSize),
                               skip(R::changedModification), skip(R::changedInode), skip(R::changedHash)};
    EXPECT_EQ(Copy::skippedLines(skips),
              (QStringList{s("1 bundles"), s("2 protected"), s("1 iCloud-only"), s("2 hard links"), s("1 unreadable")}));
    for (int i = 0; i < 3000; ++i)
        skips << skip(R::unreadable);
    EXPECT_EQ(Copy::skippedLines(skips).last(), s("3001 unreadable"));
    EXPECT_EQ(Copy::alwaysSkipped().size(), 4);
    EXPECT_EQ(Copy::alwaysSkipped().last().title, s("Hard links and symbolic links"));
}

// A store over a support folder of its own, whose scans the test answers.
class DuplicatesScreenModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Downloads", "Documents", "Desktop"})
            QDir().mkpath(support / name);
        scanner.install(functions);
        functions.toastClock = [](bool) {};
        functions.volumeFacts = [this](const QString& path) {
            return path.contains(QLatin1String("/Volumes/")) ? DuplicatesVolume{volumeName, true, false}
                                                              : DuplicatesVolume{s("Macintosh HD"), false, false};
        };
        restart();
    }
    // A new store with the functions as they are now.
    void restart()
    {
        model.setStore(nullptr);
        store = std::make_unique<DuplicatesStore>(support.path(), functions);
        model.setStore(store.get());
    }
    void finishScan(const DuplicateScan::Report& report) { scanner.answer(*store, report); }
    QString copyOf(const char* relative, const QByteArray& content = QByteArray(300'000, 'p'))
    {
        const QString path = support / relative;
        put(path, content);
        return path;
    }

    SupportFolder support;
    HandScanner scanner;
    QString volumeName = s("Archive");
    DuplicatesStore::Functions functions;
    std::unique_ptr<DuplicatesStore> store;
    DuplicatesScreenModel model;
};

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
    EXPECT_EQ(model.emptyTitle(), s("No duplicate files of 1 MB or more in Downloads \u00B7 Documents \u00B7 Desktop."));

    // Out of a scan the minimum is chosen and kept in the folders file.
    model.chooseMinimum(1);
    EXPECT_EQ(model.minimumLabel(), s("10 MB"));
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
    ASSERT_EQ(store->folders().size(), 4);
    chip = model.chips().last().toMap();
    EXPECT_EQ(chip.value(s("title")).toString(), s("Photos on Archive"));
    EXPECT_EQ(chip.value(s("removeLabel")).toString(), s("Remove Photos"));
    EXPECT_EQ(model.externalNotes(), QStringList{Copy::externalNote(store->folders().last(), store->startupDisk())});
    EXPECT_TRUE(model.externalNotes().first().contains(s("not on Macintosh HD.")));
    EXPECT_EQ(model.missingNotes(), QStringList{s("Photos isn't there any more. Remove it or choose it again.")});
    model.addFolder(QUrl::fromLocalFile(support / "Downloads/Sub"));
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
    ASSERT_TRUE(QDir(support / "Desktop").removeRecursively());
    EXPECT_TRUE(model.missingNotes().isEmpty());
    model.appeared();
    EXPECT_EQ(model.missingNotes(), QStringList{s("Desktop isn't there any more. Remove it or choose it again.")});
}

TEST_F(DuplicatesScreenModelTest, AMoveReportShowsChangedNamesOnlyAfterShowDetails)
{
    const QString a = copyOf("a/report.pdf"), b = copyOf("b/report.pdf"), c = copyOf("c/report.pdf");
    functions.stateOf = [b](const DuplicateFile& file) {
        return QtFuture::makeReadyFuture(file.path == b ? DuplicateMemberState::changed : DuplicateMemberState::unchanged);
    };
    restart();
    model.scan();
    finishScan(found({groupOf(s("g"), {a, b, c})}));
    store->toggle(a);
    store->toggle(b);
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    ASSERT_TRUE(model.offersDetails()) << store->banner().toStdString();
    EXPECT_TRUE(model.changedNames().isEmpty());
    model.showDetails();
    EXPECT_EQ(model.changedNames(), QStringList{s("report.pdf")});
    // A report is no success: the summary stays.
    EXPECT_FALSE(model.hasOutcome());
    EXPECT_TRUE(model.showsSummary());
}

class DuplicatesViewTest : public DuplicatesScreenModelTest, protected DuplicatesViewTestSupport::ScreenDriver {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        AppearanceSource::instance().force(Appearance::light);
        DuplicatesScreenModelTest::SetUp();
    }
    void TearDown() override
    {
        AppearanceSource::instance().force(std::nullopt);
        LarkspanRuntime::resetForTesting();
    }
    bool load(QmlHarness& harness) { return loadScreen(harness, store.get()); }
};

TEST_F(DuplicatesViewTest, ReadyScanningAndEmptyByClicksAndKeys)
{
    // Odd names: long, with a line break, many chips; an external folder
    // without a volume name; one missing; a notice.
    volumeName = QString();
    store->addFolder(s("/Volumes/Archive/Backup"));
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
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_TRUE(shown(harness, s("duplicates.hero")));
    EXPECT_TRUE(shown(harness, s("duplicates.alwaysSkipped")));
    EXPECT_TRUE(shown(harness, s("duplicates.notice")));
    EXPECT_EQ(textOf(harness, s("duplicates.scan")), s("Scan"));
    EXPECT_FALSE(shown(harness, s("duplicates.stop")));
    EXPECT_FALSE(shown(harness, s("duplicates.partialBanner")));
    // The chips wrap inside the screen's width.
    QQuickItem* row = item(harness, s("duplicates.folderRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->width(), 980 - 48);
    EXPECT_GT(row->height(), 2 * 26); // more than one line
    render(harness, "ready");

    // A chip leaves its folder out; pressing it again takes it back.
    const QString documents = store->folders().at(1).path;
    click(harness, item(harness, s("duplicates.chip:") + documents));
    EXPECT_FALSE(store->folders().at(1).included);
    render(harness, "ready-excluded");

    // The minimum through its menu.
    click(harness, item(harness, s("duplicates.minimumPicker")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return shown(harness, s("duplicates.minimum:100 MB")); }));
    click(harness, item(harness, s("duplicates.minimum:100 MB")));
    EXPECT_EQ(store->minimum(), DuplicateMinimum::hundredMegabytes);

    // Scan from the hero card: the scanning pane, Stop in the header row.
    click(harness, item(harness, s("duplicates.scan.hero")));
    ASSERT_EQ(scanner.scans.size(), 1);
    EXPECT_TRUE(shown(harness, s("duplicates.scanning")));
    EXPECT_TRUE(shown(harness, s("duplicates.stop")));
    EXPECT_FALSE(shown(harness, s("duplicates.scan")));
    EXPECT_EQ(textOf(harness, s("duplicates.scanningFigure")), s("0 %"));
    EXPECT_FALSE(item(harness, s("duplicates.addFolder"))->isEnabled());
    render(harness, "scanning");
    // Ctrl+. stops it through the scan's token.
    key(harness, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(scanner.tokens.last().stop_requested());
    finishScan(found({}));
    harness.settle(30);
    EXPECT_TRUE(shown(harness, s("duplicates.emptyMessage")));
    EXPECT_TRUE(textOf(harness, s("duplicates.checkedLine")).startsWith(s("Scanned today at ")));
    EXPECT_EQ(textOf(harness, s("duplicates.scan")), s("Rescan"));
    render(harness, "empty");

    // Ctrl+Shift+R scans again.
    key(harness, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(scanner.scans.size(), 2);
    finishScan(found({}));
}

TEST_F(DuplicatesViewTest, ResultsSkippedPopoverBannersAndTheSuccessCard)
{
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    const QString d = copyOf("a/song.m4a", QByteArray(200'000, 's')), e = copyOf("b/song.m4a", QByteArray(200'000, 's'));
    store->scan();
    finishScan(found({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e})},
                     {{s("/l"), DuplicateSkipReason::symlink}, {s("/h"), DuplicateSkipReason::hardLink},
                      {s("/v"), DuplicateSkipReason::otherVolume}}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_EQ(textOf(harness, s("duplicates.summaryCaption")), s("RECLAIMABLE FROM DUPLICATES"));
    EXPECT_EQ(textOf(harness, s("duplicates.summaryFigure")), ByteFormat::string(800'000) + s(" in 2 groups"));
    EXPECT_TRUE(textOf(harness, s("duplicates.scanTime")).startsWith(s("Scanned today at ")));
    EXPECT_FALSE(shown(harness, s("duplicates.hero")));
    render(harness, "results");

    click(harness, item(harness, s("duplicates.whatWasSkipped")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.skippedPopover"); }));
    QStringList lines;
    for (QQuickItem* line : shownNamed(harness.window()->contentItem(), s("duplicates.skippedLine")))
        lines << line->property("text").toString();
    EXPECT_EQ(lines, Copy::skippedLines(store->skips()));
    EXPECT_EQ(lines.value(3), s("2 hard links"));
    render(harness, "skipped");
    key(harness, Qt::Key_Escape);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !opened(harness, "duplicates.skippedPopover"); }));
    EXPECT_FALSE(harness.root()->property("skippedOpen").toBool());
    EXPECT_TRUE(store->panelOpen()); // the popover took that Escape

    // The last copy of a group: focus goes to the alert, and Escape clears
    // it before it closes the side panel.
    EXPECT_FALSE(harness.root()->property("guardFocused").toBool());
    store->toggle(d);
    store->toggle(e);
    ASSERT_TRUE(store->guardAlert().has_value());
    EXPECT_TRUE(harness.root()->property("guardFocused").toBool());
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_FALSE(harness.root()->property("guardFocused").toBool());
    EXPECT_TRUE(store->panelOpen());
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->panelOpen());
    store->clearTicks(true);

    // A search that matches nothing, and Clear Search.
    store->setQuery(s("nothing like it"));
    harness.settle(30);
    EXPECT_EQ(textOf(harness, s("duplicates.noMatchesLine")), s("No matches for \"nothing like it\""));
    EXPECT_TRUE(shown(harness, s("duplicates.clearSearch")));
    render(harness, "no-matches");
    click(harness, item(harness, s("duplicates.clearSearch")));
    EXPECT_EQ(store->query(), QString());
    EXPECT_FALSE(shown(harness, s("duplicates.noMatches")));

    // The move confirmation: Escape cancels it, nothing moves.
    store->toggle(a);
    store->toggle(b);
    store->requestMove();
    harness.settle(30);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->sheet().has_value());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !opened(harness, "duplicates.sheet"); }));
    EXPECT_TRUE(QFile::exists(a));

    // The move: the success card in place of the summary.
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    harness.settle(30);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(store->outcome().has_value()); // its card shows once its lines draw
    EXPECT_FALSE(shown(harness, s("duplicates.summary")));
    EXPECT_FALSE(shown(harness, s("duplicates.showDetails")));
    render(harness, "success");
}

TEST_F(DuplicatesViewTest, PartialUnreadableAndAMoveReportWithDetails)
{
    const QString a = copyOf("a/report.pdf"), b = copyOf("b/report.pdf"), c = copyOf("c/report.pdf");
    functions.stateOf = [b](const DuplicateFile& file) {
        return QtFuture::makeReadyFuture(file.path == b ? DuplicateMemberState::changed : DuplicateMemberState::unchanged);
    };
    restart();
    store->scan();
    finishScan(found({groupOf(s("g"), {a, b, c})},
                     {{support / "Locked", DuplicateSkipReason::unreadable}, {support / "Private", DuplicateSkipReason::unreadable}},
                     true));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_EQ(textOf(harness, s("duplicates.partialBanner")), Copy::partialBanner(1));
    EXPECT_TRUE(shown(harness, s("duplicates.scanAgain")));
    EXPECT_EQ(textOf(harness, s("duplicates.summaryCaption")), s("PARTIAL RESULTS \u00B7 RECLAIMABLE"));
    EXPECT_TRUE(textOf(harness, s("duplicates.scanTime")).startsWith(s("Stopped today at ")));
    // The unreadable sentence twice, the button only under the first.
    const QString unreadable = DuplicatesStore::unreadableLine(store->skips());
    EXPECT_EQ(textOf(harness, s("duplicates.unreadableBanner")), unreadable);
    EXPECT_EQ(textOf(harness, s("duplicates.storeBanner")), unreadable);
    EXPECT_TRUE(shown(harness, s("duplicates.openPrivacySettings")));
    click(harness, item(harness, s("duplicates.openPrivacySettings"))); // nothing opens here
    render(harness, "partial");

    store->toggle(a);
    store->toggle(b);
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    harness.settle(30);
    ASSERT_TRUE(shown(harness, s("duplicates.showDetails"))) << store->banner().toStdString();
    EXPECT_TRUE(shownNamed(harness.window()->contentItem(), s("duplicates.changedName")).isEmpty());
    click(harness, item(harness, s("duplicates.showDetails")));
    QStringList names;
    for (QQuickItem* name : shownNamed(harness.window()->contentItem(), s("duplicates.changedName")))
        names << name->property("text").toString();
    EXPECT_EQ(names, QStringList{s("report.pdf")});
    click(harness, item(harness, s("duplicates.showDetails"))); // again: nothing more
    EXPECT_EQ(shownNamed(harness.window()->contentItem(), s("duplicates.changedName")).size(), 1);
    render(harness, "move-report");

    // Scan Again starts a scan, which hides the store's banner.
    click(harness, item(harness, s("duplicates.scanAgain")));
    EXPECT_EQ(scanner.scans.size(), 2);
    EXPECT_FALSE(shown(harness, s("duplicates.storeBanner")));
    finishScan(found({}));
}

// The Duplicates screen: its texts by table, its model over a store, and the
// QML in every state (no warning, both appearances), driven by clicks and
// keys.
#include "DuplicatesStoreTestSupport.h"
#include "DuplicatesViewTestSupport.h"
#include "maintenance/ScreenTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "duplicates/DuplicatesPanelCopy.h"
#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/DuplicatesViewCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"

#include <QLocale>
#include <QSemaphore>
#include <QSignalSpy>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// Three layers are checked, each resting on the one before: pure text functions with fixed input,
// a screen model bound to a real store, and the loaded QML screen bound to that same kind of
// store. No disk scan runs. A test starts a scan, the hand-driven scanner records it, and
// finishScan() hands back a report built by found(), after which the store, the model and the
// screen are compared. A scan must therefore be started before it is answered, and a test that
// replaces one of the store's functions must call restart() before it scans. Moves do act on real
// files written by copyOf(), and they finish later, so the tests wait on a future or poll with
// waitUntil() before they look at the disk.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DuplicatesPlugin)

namespace {

using namespace DuplicatesStoreTestSupport;
using namespace ScreenTestSupport;
namespace Copy = DuplicatesViewCopy;

// Builds a folder entry in memory and touches no disk. The path is under /Users/ann whatever the
// flags say, so folder("Desktop", true, true, "Archive") is external by its flag and volume name
// alone. The text functions are thus tested on the fields they are given.
DuplicatesFolder folder(const char* name, bool included = true, bool external = false, const char* volume = "",
                        bool missing = false)
{
    return DuplicatesFolder{s("/Users/ann/") + s(name), s(name), included, external, s(volume), missing};
}

// The fixed day is the last Sunday of March 2026, when the CET rule used below moves its clock
// from 02:00 to 03:00. The times asked for in this file lie outside that missing hour; one inside
// it would not exist in that zone and would come back shifted.
QDateTime localAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 29), QTime(hour, minute), Qt::LocalTime);
}

// Packs a scan's answer for finishScan(). The default of 42 listed files is the number that comes
// back in the "42 files checked" line, so changing it here breaks the tests that compare that
// line.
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
    // A hidden item ends the walk for its whole subtree, so a match inside a closed pane is not
    // returned. Null gives an empty list. A match is added before its children are searched, which
    // lets nested items of the same name all be found, the outer one first.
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

// Pins the small texts that the larger sentences are built from. Zero takes the plural, "0
// groups", and just 1 takes the singular.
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
    // With nothing included the list is an empty string, without a separator or a placeholder.
    EXPECT_EQ(Copy::folderList({folder("Downloads", false)}), QString());

    // The same clock face in any locale and zone.
    const QLocale before;
    // These are POSIX zone rules, where the sign is turned round: CET-1 is one hour ahead of UTC
    // and NZST-12 twelve hours ahead. The middle one also has a summer time rule. Three zones by
    // three languages give nine runs of the checks below.
    for (const QByteArray& zone : {QByteArray("UTC0"), QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"), QByteArray("NZST-12")}) {
        TestEnvironment::ScopedTimeZone tz(zone);
        for (const QLocale::Language language : {QLocale::German, QLocale::Arabic, QLocale::English}) {
            // The default locale is shared by the whole process. German normally uses a 24-hour
            // clock and Arabic has its own day-period words, so the English "AM" and "PM" texts
            // hold only if the formatting ignores this default.
            QLocale::setDefault(QLocale(language));
            EXPECT_EQ(Copy::time(localAt(9, 5)), s("9:05 AM")) << zone.constData();
            // The two ends of the 12-hour clock: hour 0 is written as 12 AM, and hour 23 becomes
            // 23 - 12 = 11 PM.
            EXPECT_EQ(Copy::time(localAt(0, 30)), s("12:30 AM"));
            EXPECT_EQ(Copy::time(localAt(23, 59)), s("11:59 PM"));
            // The word "today" is expected for a fixed date in 2026, whatever day the test runs.
            // It is part of the sentence and not worked out from the date.
            EXPECT_EQ(Copy::checkedLine(localAt(9, 5), 42), s("Scanned today at 9:05 AM \u00B7 42 files checked"));
        }
    }
    // Puts back the default that was copied before the loops. The checks above are EXPECTs, which
    // carry on after a failure, so this line is reached even then and later tests do not inherit
    // English.
    QLocale::setDefault(before);
}

// Pins the sentences about a stopped scan, the folder chips and the scan under way, among them the
// wordings that stay plural for a count of one.
TEST(DuplicatesViewCopy, BannersScopeAndScanning)
{
    // The partial banner is not adapted to one group.
    EXPECT_EQ(Copy::partialBanner(1), s("Scan stopped. These 1 group are confirmed copies, but folders Larkspan "
                                        "hadn't reached may hold more copies of them."));
    // The decision is made from the banner's text alone. The report that counts copies changed
    // since the scan has names to show, while the sentence about a single locked file already
    // names it.
    EXPECT_TRUE(Copy::offersDetails(s("2 of 5 copies moved. 3 changed since the scan and stayed where they are.")));
    EXPECT_FALSE(Copy::offersDetails(s("a.jpg is locked, so it stayed where it is.")));
    EXPECT_EQ(Copy::scanTitle(DuplicatesPhase::ready), s("Scan"));
    // The three phases that follow a finished or stopped scan share one title; "Scan" is expected
    // for the ready phase.
    for (const DuplicatesPhase phase : {DuplicatesPhase::results, DuplicatesPhase::empty, DuplicatesPhase::partial})
        EXPECT_EQ(Copy::scanTitle(phase), s("Rescan"));

    // Chips and their remove button: the defaults only on the startup disk.
    const struct {
        // Each row gives a folder, its chip title and whether it may be removed. Desktop appears
        // twice: on the startup disk it is a default and stays, while the external one is titled
        // "Desktop on Archive" and can go. An external folder with an empty volume name gets no "
        // on " ending.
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
    // With a volume name the sentence opens with the volume, "Archive", and not with the folder,
    // "Backup". The second argument is the startup disk's name and may be a plain phrase such as
    // "the startup disk".
    EXPECT_TRUE(Copy::externalNote(folder("Backup", true, true, "Archive"), s("the startup disk"))
                    .startsWith(s("\u201CArchive\u201D is an external drive.")));

    // One included folder of two still reads "folders".
    EXPECT_EQ(Copy::scanningCaption({folder("Downloads"), folder("Documents", false)}), s("SCANNING \u00B7 1 folders"));
    // The function takes no argument, so the figure reads the same throughout a scan. The spoken
    // form below also says 0 percent and adds the number of confirmed groups.
    EXPECT_EQ(Copy::scanningFigure(), s("0 %"));
    EXPECT_EQ(Copy::scanningSpoken(1), s("Scanning, 0 percent, 1 group confirmed so far"));
    // The chosen minimum goes into the first stage's detail. value(0) gives a default row if the
    // list were empty, so a failure shows as a mismatch and not as a crash.
    EXPECT_EQ(Copy::stages(DuplicateMinimum::tenMegabytes).value(0),
              (Copy::Row{s("Listing files"), s("files of 10 MB or more")}));
    EXPECT_EQ(Copy::stages(DuplicateMinimum::oneMegabyte).size(), 3);
    EXPECT_EQ(Copy::emptyTitle(DuplicateMinimum::tenMegabytes, {folder("Downloads"), folder("Documents")}),
              s("No duplicate files of 10 MB or more in Downloads \u00B7 Documents."));
}

// Pins the summary's texts and the five lines that sum up what a scan left out.
TEST(DuplicatesViewCopy, ResultsAndWhatWasSkipped)
{
    EXPECT_EQ(Copy::summaryCaption(DuplicatesPhase::partial), s("PARTIAL RESULTS \u00B7 RECLAIMABLE"));
    EXPECT_EQ(Copy::summaryCaption(DuplicatesPhase::results), s("RECLAIMABLE FROM DUPLICATES"));
    EXPECT_EQ(Copy::scanTime(DuplicatesPhase::partial, localAt(9, 5)), s("Stopped today at 9:05 AM"));
    EXPECT_EQ(Copy::scanTime(DuplicatesPhase::results, localAt(14, 0)), s("Scanned today at 2:00 PM"));
    // The expected size comes from ByteFormat itself, so this checks which number is passed on and
    // the ending, "group" or "groups", without fixing the number format a second time.
    EXPECT_EQ(Copy::summaryFigure(9'000'000, 1), ByteFormat::string(9'000'000) + s(" in 1 group"));
    EXPECT_EQ(Copy::summaryFigure(9'000'000, 3), ByteFormat::string(9'000'000) + s(" in 3 groups"));
    // Desktop is not included, so it drops out of the scope line, which ends with the minimum as
    // "and up".
    EXPECT_EQ(Copy::summaryScope({folder("Downloads"), folder("Desktop", false)}, DuplicateMinimum::hundredMegabytes),
              s("Downloads \u00B7 100 MB and up"));
    EXPECT_EQ(Copy::noMatches(s("Tax PDF")), s("No matches for \"Tax PDF\""));

    using R = DuplicateSkipReason;
    // The path is the same for each skip because the summary lines count by reason and do not look
    // at where the item was.
    const auto skip = [](R reason) { return DuplicateSkip{s("/x"), reason}; };
    // An empty list still gives all five lines, with zeros and in a fixed order. Other tests rely
    // on that order: index 3 is the hard links and the last line is the unreadable items.
    EXPECT_EQ(Copy::skippedLines({}),
              (QStringList{s("0 bundles"), s("0 protected"), s("0 iCloud-only"), s("0 hard links"), s("0 unreadable")}));
    // A link and a further hard link make 2; another volume and the changed
    // copies count nowhere.
    QList<DuplicateSkip> skips{skip(R::symlink),      skip(R::hardLink),   skip(R::otherVolume),  skip(R::package),
                               skip(R::systemRoot),   skip(R::protected_), skip(R::dataless),     skip(R::unreadable),
                               skip(R::outsideFixture), skip(R::networkVolume), skip(R::changedSize),
                               skip(R::changedModification), skip(R::changedInode), skip(R::changedHash)};
    // Fourteen skips go in, one for each reason listed above, and the five lines add up to 1 + 2 +
    // 1 + 2 + 1 = 7. The other seven appear in no line, so these lines cannot be used as a total
    // of what was skipped.
    EXPECT_EQ(Copy::skippedLines(skips),
              (QStringList{s("1 bundles"), s("2 protected"), s("1 iCloud-only"), s("2 hard links"), s("1 unreadable")}));
    for (int i = 0; i < 3000; ++i)
        skips << skip(R::unreadable);
    // The one unreadable skip from before plus 3000 more gives 3001, written without a cap and
    // without a thousands separator.
    EXPECT_EQ(Copy::skippedLines(skips).last(), s("3001 unreadable"));
    EXPECT_EQ(Copy::alwaysSkipped().size(), 4);
    EXPECT_EQ(Copy::alwaysSkipped().last().title, s("Hard links and symbolic links"));
}

// A store over a support folder of its own, whose scans the test answers.
class DuplicatesScreenModelTest : public ::testing::Test {
protected:
    // Prepares everything the store is built with before restart() builds it. A test may change
    // volumeName straight away, but a replaced function calls for another restart().
    void SetUp() override
    {
        // The three default folders have to exist on disk, otherwise the new store would mark them
        // as missing and Scan would have nothing to work on.
        for (const char* name : {"Downloads", "Documents", "Desktop"})
            QDir().mkpath(support / name);
        // Puts the scanner's own functions in place of a real scan. From here a started scan is
        // recorded in scanner.scans with its token in scanner.tokens, and it stays open until
        // finishScan().
        scanner.install(functions);
        // A clock that does nothing, so a toast's countdown does not run by itself while a test
        // looks at the toast.
        functions.toastClock = [](bool) {};
        // Decides by path: anything with "/Volumes/" in it is on an external volume, the rest is
        // on Macintosh HD. The lambda captures the fixture and reads volumeName when it is called,
        // so a test can set the name before it adds a folder.
        functions.volumeFacts = [this](const QString& path) {
            return path.contains(QLatin1String("/Volumes/")) ? DuplicatesVolume{volumeName, true, false}
                                                              : DuplicatesVolume{s("Macintosh HD"), false, false};
        };
        restart();
    }
    // A new store with the functions as they are now.
    void restart()
    {
        // The model lets go of the old store first. The assignment below builds the new store and
        // then destroys the old one, and a model still bound to the old one would be left with a
        // dangling pointer.
        model.setStore(nullptr);
        store = std::make_unique<DuplicatesStore>(support.path(), functions);
        model.setStore(store.get());
    }
    // Answers the scan that is open on the current store. Nothing is open before a scan starts, so
    // this has to follow model.scan(), store->scan() or a click that starts one.
    void finishScan(const DuplicateScan::Report& report) { scanner.answer(*store, report); }
    // Writes a real file under the support folder and returns its full path. Calls that keep the
    // default content all write the same 300,000 bytes, which makes the files true copies of one
    // another; other groups pass their own content and size.
    QString copyOf(const char* relative, const QByteArray& content = QByteArray(300'000, 'p'))
    {
        const QString path = support / relative;
        put(path, content);
        return path;
    }

    SupportFolder support;
    HandScanner scanner;
    // The name reported for a path under /Volumes. Empty stands for an external volume without a
    // name.
    QString volumeName = s("Archive");
    DuplicatesStore::Functions functions;
    std::unique_ptr<DuplicatesStore> store;
    // Declared after the store on purpose. Members are destroyed in reverse order, so the model
    // goes before the store it points to.
    DuplicatesScreenModel model;
};

// Follows one store through a stopped scan, a second scan that finds nothing, and a change of the
// minimum. The three default folders made in SetUp() are the "3 folders" in the caption.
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
    // The second call was dropped in the model or the store, so the scanner was asked once.
    EXPECT_EQ(scanner.scans.size(), 1);

    // Stop asks the scan's own token; the scan answers with what it found.
    model.stopScan();
    // Stopping only sets the token's flag. The phase changes when the scan answers, which is why
    // the test still has to call finishScan().
    EXPECT_TRUE(scanner.tokens.last().stop_requested());
    const QString a = copyOf("a/clip.mov"), b = copyOf("b/clip.mov");
    // A report with one group of two copies, one unreadable path and the partial flag set, as a
    // scan stopped halfway would give it.
    finishScan(found({groupOf(s("g"), {a, b})}, {{s("/x"), DuplicateSkipReason::unreadable}}, true));
    // A partial scan uses the same pane as a complete one. What tells them apart is the partial
    // banner, the summary's caption and the "Stopped" in the scan time.
    EXPECT_EQ(model.pane(), s("results"));
    EXPECT_EQ(model.scanTitle(), s("Rescan"));
    EXPECT_EQ(model.partialBanner(), Copy::partialBanner(1));
    EXPECT_EQ(model.summaryCaption(), s("PARTIAL RESULTS \u00B7 RECLAIMABLE"));
    // Two copies of 300,000 bytes, of which one is kept, leave 300,000 to reclaim.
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
    // Choice 2 would be 100 MB. The store still has its starting minimum of 1 MB afterwards
    // because a scan is running.
    model.chooseMinimum(2);
    EXPECT_EQ(store->minimum(), DuplicateMinimum::oneMegabyte);
    // A removal during a scan changes nothing either, so the folder count stays at three.
    model.removeFolder(store->folders().first().path);
    EXPECT_EQ(store->folders().size(), 3);
    finishScan(found({}));
    EXPECT_EQ(model.pane(), s("empty"));
    EXPECT_EQ(model.partialBanner(), QString());
    // The line is rebuilt from the store's own scan time, as the clock cannot be known beforehand.
    // The 42 is the default number of listed files in found().
    EXPECT_EQ(model.checkedLine(), Copy::checkedLine(*store->scannedAt(), 42));
    EXPECT_EQ(model.emptyTitle(), s("No duplicate files of 1 MB or more in Downloads \u00B7 Documents \u00B7 Desktop."));

    // Out of a scan the minimum is chosen and kept in the folders file.
    model.chooseMinimum(1);
    EXPECT_EQ(model.minimumLabel(), s("10 MB"));
    // Reads the saved file back from disk. The minimum is stored as the bare number "10", not as
    // its label, and decode() returns something that must be dereferenced to reach it.
    EXPECT_EQ(DuplicatesMemory::decode(readAll(support.file()))->minimum, s("10"));
}

// Takes the folder list through leaving out, adding, refusing and removing. The steps build on
// each other: Downloads stays left out from the first toggle to the end.
TEST_F(DuplicatesScreenModelTest, FoldersChipsAndNotes)
{
    const QString downloads = store->folders().first().path;
    model.toggleFolder(downloads);
    QVariantMap chip = model.chips().first().toMap();
    EXPECT_EQ(chip.value(s("included")).toBool(), false);
    EXPECT_EQ(chip.value(s("value")).toString(), s("not included"));
    // Downloads is a default on the startup disk, so its chip offers no remove button even when
    // the folder is left out.
    EXPECT_EQ(chip.value(s("removable")).toBool(), false);
    EXPECT_EQ(model.scanningCaption(), s("SCANNING \u00B7 2 folders"));

    // The chooser's answer: only a local folder is added.
    model.addFolder(QUrl(s("https://example.com/x")));
    // An empty URL is what no choice looks like. Together with the web address above it leaves the
    // list at three folders.
    model.addFolder(QUrl());
    EXPECT_EQ(store->folders().size(), 3);
    model.addFolder(QUrl::fromLocalFile(s("/Volumes/Archive/Photos")));
    // An ASSERT, since the lines below read the last folder as the one just added. The path does
    // not have to exist for that: it is taken into the list and then marked as missing.
    ASSERT_EQ(store->folders().size(), 4);
    chip = model.chips().last().toMap();
    EXPECT_EQ(chip.value(s("title")).toString(), s("Photos on Archive"));
    EXPECT_EQ(chip.value(s("removeLabel")).toString(), s("Remove Photos"));
    // One added folder sets off both kinds of note: it lies under /Volumes, so it is external, and
    // it is not on disk, so it is missing.
    EXPECT_EQ(model.externalNotes(), QStringList{Copy::externalNote(store->folders().last(), store->startupDisk())});
    EXPECT_TRUE(model.externalNotes().first().contains(s("not on Macintosh HD.")));
    EXPECT_EQ(model.missingNotes(), QStringList{s("Photos isn't there any more. Remove it or choose it again.")});
    // Downloads was left out at the start of this test, yet a folder inside it is still refused.
    // Being in the list is what counts here, not being included.
    model.addFolder(QUrl::fromLocalFile(support / "Downloads/Sub"));
    EXPECT_EQ(model.notice(), s("Already included in Downloads."));

    // With nothing included that exists, neither Scan button works.
    for (const DuplicatesFolder& each : store->folders())
        if (each.included && !each.missing)
            model.toggleFolder(each.path);
    // Documents and Desktop have just been toggled off and Downloads was off already. Photos is
    // still included, but it is missing, so it does not make a scan possible.
    EXPECT_FALSE(model.scanEnabled());
    model.scan();
    // The list is empty and not merely unchanged, because no scan has been started in this test.
    EXPECT_TRUE(scanner.scans.isEmpty());
    model.removeFolder(store->folders().last().path);
    EXPECT_TRUE(model.externalNotes().isEmpty());

    // Each showing of the screen marks the folders that went.
    ASSERT_TRUE(QDir(support / "Desktop").removeRecursively());
    // Deleting the folder alone changes nothing on the screen; the store looks at the disk again
    // when appeared() is called. Desktop is left out by now and is still reported as missing.
    EXPECT_TRUE(model.missingNotes().isEmpty());
    model.appeared();
    EXPECT_EQ(model.missingNotes(), QStringList{s("Desktop isn't there any more. Remove it or choose it again.")});
}

// One of two ticked copies is reported as changed since the scan. The move then ends in a report
// that has the changed name behind Show Details, and not in the success card.
TEST_F(DuplicatesScreenModelTest, AMoveReportShowsChangedNamesOnlyAfterShowDetails)
{
    const QString a = copyOf("a/report.pdf"), b = copyOf("b/report.pdf"), c = copyOf("c/report.pdf");
    // Stands in for the check made before a copy is moved and says at once that b has changed and
    // the others have not. It keeps its own copy of the path, so it can outlive this statement.
    functions.stateOf = [b](const DuplicateFile& file) {
        return QtFuture::makeReadyFuture(file.path == b ? DuplicateMemberState::changed : DuplicateMemberState::unchanged);
    };
    // The store from SetUp() was built with the earlier functions, so a new one is needed to take
    // up the changed stateOf.
    restart();
    model.scan();
    finishScan(found({groupOf(s("g"), {a, b, c})}));
    store->toggle(a);
    // a and b are ticked and c is not, so the group has a copy to keep and no alert gets in the
    // way of the move.
    store->toggle(b);
    store->requestMove();
    // Confirming returns a future. Waiting for it guarantees that the move has ended before the
    // banner is read.
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    ASSERT_TRUE(model.offersDetails()) << store->banner().toStdString();
    EXPECT_TRUE(model.changedNames().isEmpty());
    model.showDetails();
    // The three files share one name, so the single entry shows by its number that the unchanged
    // copy is not listed.
    EXPECT_EQ(model.changedNames(), QStringList{s("report.pdf")});
    // A report is no success: the summary stays.
    EXPECT_FALSE(model.hasOutcome());
    EXPECT_TRUE(model.showsSummary());
}

// Adds the loaded QML screen to the model fixture. The harness is a local of each test, so the
// screen is taken down before the store it shows.
class DuplicatesViewTest : public DuplicatesScreenModelTest, protected DuplicatesViewTestSupport::ScreenDriver {
protected:
    // The shared runtime is reset and the appearance fixed before the base class builds the store,
    // so nothing from an earlier test reaches it. Both are process-wide and outlive a single test.
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        AppearanceSource::instance().force(Appearance::light);
        DuplicatesScreenModelTest::SetUp();
    }
    // Lifts the forced appearance and resets the runtime again, so tests that run afterwards in
    // this program start without either.
    void TearDown() override
    {
        AppearanceSource::instance().force(std::nullopt);
        LarkspanRuntime::resetForTesting();
    }
    // Loads the screen over the fixture's current store. A test that calls restart() has to do so
    // before this, or the screen would keep a store that is gone.
    bool load(QmlHarness& harness) { return loadScreen(harness, store.get()); }
};

// Loads the screen with a crowded folder row and takes it through ready, scanning and empty. The
// folder list reaches 13: three defaults, two under /Volumes, one with a line break in its name
// and eight plain ones.
TEST_F(DuplicatesViewTest, ReadyScanningAndEmptyByClicksAndKeys)
{
    // Odd names: long, with a line break, many chips; an external folder
    // without a volume name; one missing; a notice.
    volumeName = QString();
    // Added while volumeName is empty, so this folder has no volume name; the name is set again
    // before the next one is added.
    store->addFolder(s("/Volumes/Archive/Backup"));
    volumeName = s("Archive");
    // Nothing is created for this path, and a name of 300 characters is longer than common file
    // systems allow, so it serves as the missing folder too.
    store->addFolder(s("/Volumes/Archive/") + QString(300, QLatin1Char('n')));
    const QString odd = support / "Scans\nof 2024";
    // The folder is made before it is added, so its line break is the one odd thing about it.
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
    // Stops here if the row was not found, because the next lines read its width and height
    // through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->width(), 980 - 48);
    EXPECT_GT(row->height(), 2 * 26); // more than one line
    render(harness, "ready");

    // A chip leaves its folder out; pressing it again takes it back.
    const QString documents = store->folders().at(1).path;
    // Chips are named by the folder's path and not by its title, so the right one is found even if
    // two folders have the same title.
    click(harness, item(harness, s("duplicates.chip:") + documents));
    EXPECT_FALSE(store->folders().at(1).included);
    render(harness, "ready-excluded");

    // The minimum through its menu.
    click(harness, item(harness, s("duplicates.minimumPicker")));
    // The menu opens over some time. Its entry is named by the label, and clicking before it shows
    // would hit nothing.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return shown(harness, s("duplicates.minimum:100 MB")); }));
    click(harness, item(harness, s("duplicates.minimum:100 MB")));
    EXPECT_EQ(store->minimum(), DuplicateMinimum::hundredMegabytes);

    // Scan from the hero card: the scanning pane, Stop in the header row.
    click(harness, item(harness, s("duplicates.scan.hero")));
    // An ASSERT, as the key press further down reads the last token, and there is none without a
    // scan.
    ASSERT_EQ(scanner.scans.size(), 1);
    EXPECT_TRUE(shown(harness, s("duplicates.scanning")));
    EXPECT_TRUE(shown(harness, s("duplicates.stop")));
    EXPECT_FALSE(shown(harness, s("duplicates.scan")));
    EXPECT_EQ(textOf(harness, s("duplicates.scanningFigure")), s("0 %"));
    // The folders cannot be changed during a scan, so the button is disabled but still there.
    EXPECT_FALSE(item(harness, s("duplicates.addFolder"))->isEnabled());
    render(harness, "scanning");
    // Ctrl+. stops it through the scan's token.
    key(harness, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(scanner.tokens.last().stop_requested());
    // The answer is not flagged as partial although stop was asked for, as when a scan ends just
    // before it sees the request. The result is the empty pane and not a partial one.
    finishScan(found({}));
    harness.settle(30);
    EXPECT_TRUE(shown(harness, s("duplicates.emptyMessage")));
    EXPECT_TRUE(textOf(harness, s("duplicates.checkedLine")).startsWith(s("Scanned today at ")));
    EXPECT_EQ(textOf(harness, s("duplicates.scan")), s("Rescan"));
    render(harness, "empty");

    // Ctrl+Shift+R scans again.
    key(harness, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    // Two in all: the one from the hero card and this one. It is answered below so that the test
    // does not end with a scan still open.
    EXPECT_EQ(scanner.scans.size(), 2);
    finishScan(found({}));
}

// Works through the results pane in one go: popover, last-copy alert, search, confirmation and
// move. Each part clears up what the next would trip over, so the order matters.
TEST_F(DuplicatesViewTest, ResultsSkippedPopoverBannersAndTheSuccessCard)
{
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    const QString d = copyOf("a/song.m4a", QByteArray(200'000, 's')), e = copyOf("b/song.m4a", QByteArray(200'000, 's'));
    // The scan is run and answered before the screen loads, so the screen has to show results from
    // its first frame without having seen the phase change.
    store->scan();
    finishScan(found({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e})},
                     {{s("/l"), DuplicateSkipReason::symlink}, {s("/h"), DuplicateSkipReason::hardLink},
                      {s("/v"), DuplicateSkipReason::otherVolume}}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_EQ(textOf(harness, s("duplicates.summaryCaption")), s("RECLAIMABLE FROM DUPLICATES"));
    // Three copies of 300,000 bytes free two of them, 600,000, and two of 200,000 free one,
    // 200,000: together 800,000 in 2 groups.
    EXPECT_EQ(textOf(harness, s("duplicates.summaryFigure")), ByteFormat::string(800'000) + s(" in 2 groups"));
    EXPECT_TRUE(textOf(harness, s("duplicates.scanTime")).startsWith(s("Scanned today at ")));
    EXPECT_FALSE(shown(harness, s("duplicates.hero")));
    render(harness, "results");

    click(harness, item(harness, s("duplicates.whatWasSkipped")));
    // Waits for the popover to be open, since its lines are not on screen before that.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.skippedPopover"); }));
    QStringList lines;
    for (QQuickItem* line : shownNamed(harness.window()->contentItem(), s("duplicates.skippedLine")))
        lines << line->property("text").toString();
    EXPECT_EQ(lines, Copy::skippedLines(store->skips()));
    // The symbolic link and the hard link count together here. The item on another volume is in
    // the report but in none of the lines.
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
    // With d ticked, ticking e would leave the song group without a copy to keep. That is what
    // raises the alert.
    store->toggle(e);
    ASSERT_TRUE(store->guardAlert().has_value());
    EXPECT_TRUE(harness.root()->property("guardFocused").toBool());
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_FALSE(harness.root()->property("guardFocused").toBool());
    // The first Escape went to the alert alone. The panel is still open and needs the second one.
    EXPECT_TRUE(store->panelOpen());
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->panelOpen());
    // Drops the remaining tick on the song group, so the move further down holds just the two
    // movie copies.
    store->clearTicks(true);

    // A search that matches nothing, and Clear Search.
    store->setQuery(s("nothing like it"));
    harness.settle(30);
    // The line quotes the text as it was typed, and the button to clear it is on screen with it.
    EXPECT_EQ(textOf(harness, s("duplicates.noMatchesLine")), s("No matches for \"nothing like it\""));
    EXPECT_TRUE(shown(harness, s("duplicates.clearSearch")));
    render(harness, "no-matches");
    click(harness, item(harness, s("duplicates.clearSearch")));
    EXPECT_EQ(store->query(), QString());
    EXPECT_FALSE(shown(harness, s("duplicates.noMatches")));

    // The move confirmation: Escape cancels it, nothing moves.
    store->toggle(a);
    // Two of the three movie copies are ticked and c is left, so the store opens the confirmation
    // and raises no alert.
    store->toggle(b);
    store->requestMove();
    harness.settle(30);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    key(harness, Qt::Key_Escape);
    EXPECT_FALSE(store->sheet().has_value());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !opened(harness, "duplicates.sheet"); }));
    // The file is looked up on disk, which proves more than the closed sheet does.
    EXPECT_TRUE(QFile::exists(a));

    // The move: the success card in place of the summary.
    store->requestMove();
    // No new ticks are needed, because cancelling the sheet kept them. Confirming through the
    // store gives a future to wait on, which a click would not.
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    harness.settle(30);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(store->outcome().has_value()); // its card shows once its lines draw
    EXPECT_FALSE(shown(harness, s("duplicates.summary")));
    // Each ticked copy was unchanged, so there is no report and no Show Details button.
    EXPECT_FALSE(shown(harness, s("duplicates.showDetails")));
    render(harness, "success");
}

// Shows a stopped scan with two unreadable folders, then a move that skips a changed copy, then a
// new scan. Two banners stand side by side here, and a new scan hides the store's one.
TEST_F(DuplicatesViewTest, PartialUnreadableAndAMoveReportWithDetails)
{
    const QString a = copyOf("a/report.pdf"), b = copyOf("b/report.pdf"), c = copyOf("c/report.pdf");
    // As in the model test of the same case, b counts as changed. The store must be rebuilt below,
    // before the scan, for this to take effect.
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
    // The unreadable sentence twice; no button to a settings pane this host
    // cannot open.
    const QString unreadable = DuplicatesStore::unreadableLine(store->skips());
    // The expected sentence comes from the store's own function over the same skips, so both
    // banners are held to one wording.
    EXPECT_EQ(textOf(harness, s("duplicates.unreadableBanner")), unreadable);
    EXPECT_EQ(textOf(harness, s("duplicates.storeBanner")), unreadable);
    EXPECT_FALSE(shown(harness, s("duplicates.openPrivacySettings")));
    render(harness, "partial");

    store->toggle(a);
    store->toggle(b);
    store->requestMove();
    waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
    harness.settle(30);
    // An ASSERT, since the click below needs the button. On failure it prints the store's banner,
    // which tells how the move really ended.
    ASSERT_TRUE(shown(harness, s("duplicates.showDetails"))) << store->banner().toStdString();
    // The names are not on screen until the button is pressed, though the move is already over.
    EXPECT_TRUE(shownNamed(harness.window()->contentItem(), s("duplicates.changedName")).isEmpty());
    click(harness, item(harness, s("duplicates.showDetails")));
    QStringList names;
    for (QQuickItem* name : shownNamed(harness.window()->contentItem(), s("duplicates.changedName")))
        names << name->property("text").toString();
    EXPECT_EQ(names, QStringList{s("report.pdf")});
    click(harness, item(harness, s("duplicates.showDetails"))); // again: nothing more
    // Pressing again neither hides the name nor lists it a second time.
    EXPECT_EQ(shownNamed(harness.window()->contentItem(), s("duplicates.changedName")).size(), 1);
    render(harness, "move-report");

    // Scan Again starts a scan, which hides the store's banner.
    click(harness, item(harness, s("duplicates.scanAgain")));
    // The first scan was started by the test through the store, the second by this button. The
    // scanner belongs to the fixture, so its count runs on through restart().
    EXPECT_EQ(scanner.scans.size(), 2);
    EXPECT_FALSE(shown(harness, s("duplicates.storeBanner")));
    finishScan(found({}));
}

// Pins the texts of the table, the success card, the list of finished groups and the footer,
// mostly by singular and plural.
TEST(DuplicatesViewCopy, TableSheetCardDoneListAndFooter)
{
    const struct {
        // With no tick the column gives the plain count; from one tick on it reads "n of m
        // ticked", where the word does not change with the number.
        qsizetype ticked, count;
        const char* text;
    } columns[] = {{0, 3, "3 copies"}, {1, 3, "1 of 3 ticked"}, {2, 2, "2 of 2 ticked"}, {0, 1, "1 copy"}, {0, 0, "0 copies"}};
    for (const auto& column : columns)
        EXPECT_EQ(Copy::copiesColumn(column.ticked, column.count), s(column.text)) << column.text;
    EXPECT_EQ(Copy::tableHeaders(), (QStringList{s("FILE"), s("COPIES"), s("EACH"), s("RECLAIMABLE")}));

    // Three copies of 4,000,000 bytes free two; one copy frees nothing.
    const DuplicateGroup three = made(s("g"), 4'000'000, {s("/a/x"), s("/b/x"), s("/c/x")});
    // (3 - 1) x 4,000,000 = 8,000,000 bytes, written as 8.0 MB, so a megabyte is a million bytes.
    // The spoken form gives the same figure with the unit as a word.
    EXPECT_EQ(Copy::reclaimable(three), s("8.0 MB"));
    EXPECT_EQ(Copy::rowValue(three), s("3 copies, 8.0 megabytes reclaimable"));
    const DuplicateGroup one = made(s("h"), 4'000'000, {s("/a/y")});
    EXPECT_EQ(Copy::reclaimable(one), s("0 B"));
    EXPECT_EQ(Copy::rowValue(one), s("1 copy, 0 bytes reclaimable"));
    // A group without copies must not count below zero: taking one kept copy from none would give
    // -1 x 10 bytes.
    EXPECT_EQ(Copy::rowValue(DuplicateGroup{s("e"), 10}), s("0 copies, 0 bytes reclaimable"));

    EXPECT_EQ(Copy::showPaths(1), s("Show the 1 copy"));
    EXPECT_EQ(Copy::showPaths(5), s("Show the 5 copies"));
    EXPECT_EQ(Copy::successFigure(1'500'000), s("1.5 MB moved"));
    // The verb changes with the number of copies, "is" or "are", while the second sentence is
    // fixed.
    EXPECT_EQ(Copy::successLine(1, 1), s("1 copy from 1 group is in the Trash. Every group still has its kept copy."));
    EXPECT_EQ(Copy::successLine(3, 2), s("3 copies from 2 groups are in the Trash. Every group still has its kept copy."));
    EXPECT_EQ(Copy::doneHeader(1), s("Done this time \u00B7 1 group"));
    EXPECT_EQ(Copy::doneHeader(4), s("Done this time \u00B7 4 groups"));
    EXPECT_EQ(Copy::kept(1), s("1 copy kept"));
    EXPECT_EQ(Copy::kept(2), s("2 copies kept"));

    // The hint for each phase. Results, empty and partial share one text, so the tick and move
    // keys are named even when the scan found nothing.
    const struct {
        DuplicatesPhase phase;
        const char* hint;
    } hints[] = {
        {DuplicatesPhase::ready, "Ctrl+Shift+R Scan"},
        {DuplicatesPhase::scanning, "Ctrl+. Stop scan"},
        {DuplicatesPhase::results, "Space tick copy \u00B7 Ctrl+Backspace Move to Trash\u2026 \u00B7 Ctrl+Shift+R Rescan"},
        {DuplicatesPhase::empty, "Space tick copy \u00B7 Ctrl+Backspace Move to Trash\u2026 \u00B7 Ctrl+Shift+R Rescan"},
        {DuplicatesPhase::partial, "Space tick copy \u00B7 Ctrl+Backspace Move to Trash\u2026 \u00B7 Ctrl+Shift+R Rescan"},
    };
    for (const auto& hint : hints)
        EXPECT_EQ(Copy::footerHint(hint.phase), s(hint.hint));
    EXPECT_EQ(DuplicatesPanelCopy::quickLookTitle(), s("Ctrl+Y Quick Look"));
    // Just the ending is compared, so the rest of the note can be reworded while the key it names
    // stays fixed.
    EXPECT_TRUE(Copy::scanningNote().endsWith(s(" with Ctrl+. to see the groups confirmed so far.")));
}

namespace {

// Reads a row of either table, the groups or the finished ones, as text. An invalid value becomes
// an empty string, so a role without data fails a comparison and does not crash.
QString rowText(DuplicatesGroupRows* rows, int row, DuplicatesGroupRows::Role role)
{
    return rows->data(rows->index(row), role).toString();
}

} // namespace

// Uses made() groups, which are paths without files, as nothing is moved here. The second group
// has a 300-character name with a line break and a second copy with accents in its path.
TEST_F(DuplicatesScreenModelTest, TableRowsFollowTicksSelectionAndSearch)
{
    const QString odd = s("/Users/ann/Scans\nof 2024/") + QString(300, QLatin1Char('n')) + s("\nend.pdf");
    model.scan();
    finishScan(found({made(s("movie"), 4'000'000, {s("/Users/ann/a/movie.mov"), s("/Users/ann/b/movie.mov"),
                                                   s("/Users/ann/c/movie.mov")}),
                      made(s("odd"), 2'000'000, {odd, s("/Users/ann/Zo\u00EB/R\u00E9sum\u00E9.pdf")})}));
    DuplicatesGroupRows* rows = model.groupRows();
    ASSERT_EQ(rows->rowCount(), 2);
    using R = DuplicatesGroupRows;
    EXPECT_EQ(rowText(rows, 0, R::NameRole), s("movie.mov"));
    // Just the last folder of each path is shown, in the order of the copies.
    EXPECT_EQ(rowText(rows, 0, R::FoldersRole), s("a \u00B7 b \u00B7 c"));
    EXPECT_EQ(rowText(rows, 0, R::CopiesRole), s("3 copies"));
    EXPECT_EQ(rowText(rows, 0, R::EachRole), s("4.0 MB"));
    EXPECT_EQ(rowText(rows, 0, R::ReclaimableRole), s("8.0 MB"));
    EXPECT_EQ(rowText(rows, 0, R::SpokenValueRole), s("3 copies, 8.0 megabytes reclaimable"));
    // The first group is selected as soon as the scan is answered, without a click.
    EXPECT_TRUE(rows->data(rows->index(0), R::SelectedRole).toBool());
    EXPECT_FALSE(rows->data(rows->index(1), R::SelectedRole).toBool());
    // A name and folder with line breaks read on one line, spoken in full.
    EXPECT_FALSE(rowText(rows, 1, R::NameRole).contains(QLatin1Char('\n')));
    EXPECT_FALSE(rowText(rows, 1, R::FoldersRole).contains(QLatin1Char('\n')));
    EXPECT_EQ(rowText(rows, 1, R::SpokenLabelRole), DuplicatesNaming::name(store->groups().at(1)));
    EXPECT_TRUE(rowText(rows, 1, R::SpokenLabelRole).contains(QLatin1Char('\n')));

    // A tick shows in the copies column but is not spoken; a redraw, no reset.
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    // Changes one cell of an existing row. The spy was set up just before, so it would catch a
    // model reset, which would make a view build its rows anew.
    store->toggle(s("/Users/ann/b/movie.mov"));
    EXPECT_EQ(rowText(rows, 0, R::CopiesRole), s("1 of 3 ticked"));
    EXPECT_TRUE(rowText(rows, 0, R::SpokenValueRole).startsWith(s("3 copies, ")));
    EXPECT_EQ(resets.size(), 0);

    // A row click selects its group and takes the last-copy alert away.
    store->toggle(s("/Users/ann/a/movie.mov"));
    // b is ticked already and a was ticked above, so c is the last copy left in the group and
    // raises the alert.
    store->toggle(s("/Users/ann/c/movie.mov"));
    ASSERT_TRUE(store->guardAlert().has_value());
    model.select(s("odd"));
    EXPECT_EQ(store->selection(), s("odd"));
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_TRUE(rows->data(rows->index(1), R::SelectedRole).toBool());

    // The search: spaces, line breaks, capitals; a path's accents.
    const struct {
        const char* typed;
        // The rows that must be left, by their spoken names. Outer spaces, the line break and the
        // case do not matter. The accented word is found in the second copy's path while the row
        // is named after the first, and "/users/ann/" finds both groups, so whole paths are
        // searched.
        QStringList names;
    } searches[] = {
        {"  MOVIE\n", {s("movie.mov")}},
        {"r\u00E9sum", {DuplicatesNaming::name(store->groups().at(1))}},
        {"/users/ann/", {s("movie.mov"), DuplicatesNaming::name(store->groups().at(1))}},
        {"nothing", {}},
    };
    for (const auto& search : searches) {
        model.search(s(search.typed));
        // The query is kept just as it was typed, spaces and line break included. Trimming is part
        // of the matching and does not alter what the field shows.
        EXPECT_EQ(model.query(), s(search.typed));
        QStringList names;
        for (int row = 0; row < rows->rowCount(); ++row)
            names << rowText(rows, row, R::SpokenLabelRole);
        EXPECT_EQ(names, search.names) << search.typed;
    }
    // Still about the last search in the table, which matched nothing.
    EXPECT_EQ(model.noMatches(), s("No matches for \"nothing\""));
    // The selection outlives the search that hides its row.
    EXPECT_EQ(store->selection(), s("odd"));
    model.clearSearch();
    EXPECT_EQ(rows->rowCount(), 2);
}

// Search depends on there being groups, not on a scan having run. It is offered after a partial
// scan as well as a complete one.
TEST_F(DuplicatesScreenModelTest, SearchIsOfferedOnlyWithGroupsToSearch)
{
    EXPECT_FALSE(model.offersSearch());
    model.scan();
    EXPECT_FALSE(model.offersSearch()); // scanning
    finishScan(found({}));
    EXPECT_FALSE(model.offersSearch()); // empty
    model.scan();
    // A group of 10-byte copies passes although the minimum is 1 MB, because the scanner's answer
    // is taken as it is. The size limit is the scan's business, not the screen's.
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})}, {}, true));
    EXPECT_TRUE(model.offersSearch()); // partial with a group
    model.scan();
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})}));
    EXPECT_TRUE(model.offersSearch());
}

// The sentence counts the unreadable skips and names one of them. Without an unreadable skip there
// is no sentence.
TEST_F(DuplicatesScreenModelTest, TheUnreadableSentenceIsWrittenOnce)
{
    model.scan();
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})}, {{s("/l"), DuplicateSkipReason::symlink}}));
    EXPECT_EQ(model.unreadableBanner(), QString());
    model.scan();
    finishScan(found({made(s("g"), 10, {s("/a/x"), s("/b/x")})},
                     {{s("/Users/ann/Locked"), DuplicateSkipReason::unreadable},
                      {s("/l"), DuplicateSkipReason::symlink},
                      {s("/Users/ann/Private"), DuplicateSkipReason::unreadable}}));
    // Two of the three skips are unreadable. The count is 2, the path is that of the first, and
    // the symbolic link between them is ignored.
    EXPECT_EQ(model.unreadableBanner(),
              s("Couldn't read 2 folder(s): /Users/ann/Locked. macOS didn't give Larkspan access to it."));
}

TEST_F(DuplicatesScreenModelTest, TheMinimumPickerIgnoresChoicesWhileScanning)
{
    // (phase to be in, choice, minimum after, saved)
    const struct {
        // The first and second columns are what a row does, the third and fourth what must follow.
        // Choices 0, 1 and 2 stand for 1, 10 and 100 MB; 7 and -1 are outside and must change
        // nothing.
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
    // The rows share one store, so they are not independent: an ignored choice is expected to
    // leave the minimum set by an earlier row. Reordering them means working out the third column
    // again.
    for (const auto& choice : choices) {
        if (choice.scanning)
            model.scan();
        // Removes the file that an earlier row may have saved, so its existence below shows
        // whether this one choice was written.
        QFile::remove(support.file());
        model.chooseMinimum(choice.choice);
        EXPECT_EQ(store->minimum(), choice.after) << choice.choice;
        EXPECT_EQ(QFile::exists(support.file()), choice.saved) << choice.choice;
        // Ends the scan again, or the next row would start in the scanning phase.
        if (choice.scanning)
            finishScan(found({}));
    }
}

// Goes through a whole move at the model: sheet, cancel, confirm, card, finished groups, Show in
// Trash and Undo. Real files are used because each step is checked on disk.
TEST_F(DuplicatesScreenModelTest, SheetCardDoneListToastAndShowInTrash)
{
    QStringList revealed;
    // Collects the paths that would be shown to the user, so the test can count them and no window
    // opens.
    model.revealer = [&revealed](const QStringList& paths) { revealed << paths; };
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    const QString d = copyOf("a/song.m4a", QByteArray(200'000, 's')), e = copyOf("b/song.m4a", QByteArray(200'000, 's'));
    model.scan();
    finishScan(found({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e})}));
    EXPECT_EQ(model.footerHint(), Copy::footerHint(DuplicatesPhase::results));
    // Without a sheet the model gives empty texts and an empty list; the view may read them at any
    // time.
    EXPECT_EQ(model.sheetDisclosure(), QString());
    EXPECT_TRUE(model.sheetPaths().isEmpty());

    // The sheet: the store's texts, the disclosure, Cancel keeps the ticks.
    store->toggle(b);
    store->toggle(c);
    // Two movie copies and one song copy are ticked. a and d stay unticked, so both groups keep
    // one copy.
    store->toggle(e);
    store->requestMove();
    ASSERT_TRUE(model.sheetPresented());
    EXPECT_EQ(model.sheetTitle(), store->sheet()->title);
    EXPECT_EQ(model.sheetSubtitle(), store->sheet()->subtitle);
    EXPECT_EQ(model.sheetLines(), store->sheet()->lines);
    EXPECT_EQ(model.sheetDisclosure(), s("Show the 3 copies"));
    EXPECT_FALSE(model.sheetShowsPaths());
    model.showSheetPaths(true);
    EXPECT_TRUE(model.sheetShowsPaths());
    ASSERT_EQ(model.sheetPaths().size(), 3);
    // The spoken entry is the sheet's own full path, so nothing is cut for a screen reader.
    EXPECT_EQ(model.sheetPaths().first().toMap().value(s("spoken")).toString(), store->sheet()->paths.first());
    model.cancelSheet();
    EXPECT_FALSE(model.sheetPresented());
    EXPECT_EQ(store->ticks(), (QSet<QString>{b, c, e}));
    EXPECT_TRUE(QFile::exists(b));
    model.confirmMove(); // no sheet: nothing
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_FALSE(store->isMoving());

    // Show in Trash before any move: nothing.
    model.showInTrash();
    EXPECT_TRUE(revealed.isEmpty());

    store->requestMove();
    model.confirmMove();
    // The move runs on after confirmMove() returns. Both conditions are needed, since the lines
    // below read the toast as well as the files.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !store->isMoving() && model.hasToast(); }));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_FALSE(QFile::exists(e));
    ASSERT_TRUE(model.hasOutcome());
    // 2 x 300,000 + 200,000 = 800,000 bytes, the sizes of b, c and e.
    EXPECT_EQ(model.successFigure(), ByteFormat::string(2 * 300'000 + 200'000) + s(" moved"));
    EXPECT_EQ(model.successLine(), s("3 copies from 2 groups are in the Trash. Every group still has its kept copy."));
    // The note is optional in the store; the model turns a missing one into an empty string.
    EXPECT_EQ(model.cloneNote(), store->outcome()->cloneNote.value_or(QString()));
    EXPECT_EQ(model.toast(), *store->toast());
    // Both groups are down to one copy: done, and out of the table.
    EXPECT_EQ(model.doneHeader(), s("Done this time \u00B7 2 groups"));
    ASSERT_EQ(model.doneRows()->rowCount(), 2);
    EXPECT_EQ(rowText(model.doneRows(), 0, DuplicatesGroupRows::KeptRole), s("1 copy kept"));
    EXPECT_EQ(model.groupRows()->rowCount(), 0);

    // Show in Trash: the last copy moved, where it lies now.
    model.showInTrash();
    ASSERT_EQ(revealed.size(), 1);
    // Each undo item is a pair, and its second part is the place in the Trash. The file is looked
    // up there next, as its name may differ from the one it had.
    EXPECT_EQ(revealed.first(), store->undoItems().last().second);
    EXPECT_TRUE(QFile::exists(revealed.first()));

    // The pointer over the toast holds it; Undo puts the copies back.
    model.pauseToast(true);
    EXPECT_TRUE(store->toastPaused());
    model.pauseToast(false);
    EXPECT_FALSE(store->toastPaused());
    EXPECT_TRUE(model.offersUndo());
    model.undo();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(b) && QFile::exists(e); }));
    EXPECT_TRUE(QFile::exists(c));
    // The toast now tells how the undo went, with nothing more to undo: a
    // second Undo leaves that line as it is.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store->undoItems().isEmpty(); }));
    EXPECT_EQ(model.toast(), s("Put back 3 copies."));
    EXPECT_FALSE(model.offersUndo());
    model.undo();
    // A wait that is meant to run out: for the short limit of 300 it looks for any change of the
    // line, and false means that none came.
    EXPECT_FALSE(TestEnvironment::waitUntil([&] { return model.toast() != s("Put back 3 copies."); }, 300));
    // After the undo Show in Trash does nothing; Done closes the card.
    model.showInTrash();
    EXPECT_EQ(revealed.size(), 1);
    model.closeOutcome();
    EXPECT_FALSE(model.hasOutcome());
    // The texts of the card go with the outcome, and the summary takes its place again.
    EXPECT_EQ(model.successFigure(), QString());
    EXPECT_TRUE(model.showsSummary());
}

// The same course as the model test above, but through the screen, with a third group whose file
// and folder names are long or broken over lines.
TEST_F(DuplicatesViewTest, TableSearchSheetCardDoneListAndToastByClicksAndKeys)
{
    QStringList revealed;
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    const QString d = copyOf("a/song.m4a", QByteArray(200'000, 's')), e = copyOf("b/song.m4a", QByteArray(200'000, 's'));
    // A name of hundreds of characters with a line break, in a folder so named.
    const QString longName = QString(230, QLatin1Char('w')) + s("\nlast.bin");
    const QString f = copyOf("Scans\nof 2024/x", QByteArray(100'000, 'o'));
    const QString oddFolder = support / "Scans\nof 2024";
    // copyOf() takes a short literal path, so the file is first written as x and then given its
    // long name. The group is built with the new path, as the old one no longer exists.
    ASSERT_TRUE(QFile::rename(f, oddFolder + QLatin1Char('/') + longName));
    const QString g = copyOf("c/other.bin", QByteArray(100'000, 'o'));
    store->scan();
    finishScan(found({groupOf(s("movie"), {a, b, c}), groupOf(s("song"), {d, e}),
                      groupOf(s("long"), {oddFolder + QLatin1Char('/') + longName, g})}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    // The screen has a model of its own. This local hides the fixture's model for the rest of the
    // test, and the revealer must be set on this one, since clicks reach it and not the other.
    auto* model = harness.root()->property("model").value<DuplicatesScreenModel*>();
    ASSERT_NE(model, nullptr);
    model->revealer = [&revealed](const QStringList& paths) { revealed << paths; };

    // The header, the rows in the store's order, the first one highlighted.
    QStringList names;
    for (QQuickItem* name : shownNamed(harness.window()->contentItem(), s("duplicates.groupName")))
        names << name->property("text").toString();
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(names.value(0), s("movie.mov"));
    QQuickItem* movie = item(harness, s("duplicates.groupRow:movie.mov"));
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->property("selected").toBool());
    EXPECT_EQ(findNamed(movie, s("duplicates.groupCopies"))->property("text").toString(), s("3 copies"));
    EXPECT_EQ(findNamed(movie, s("duplicates.groupReclaimable"))->property("text").toString(), ByteFormat::string(600'000));
    // The long name is cut in the middle on one line; the row keeps its width.
    QQuickItem* longRow = nullptr;
    for (QQuickItem* row : shownNamed(harness.window()->contentItem(), s("duplicates.groupName")))
        if (row->property("text").toString().startsWith(s("www")))
            longRow = row;
    // The long name is found by its first letters because it is cut on screen. A null here would
    // mean that the row was not drawn.
    ASSERT_NE(longRow, nullptr);
    EXPECT_TRUE(longRow->property("truncated").toBool());
    EXPECT_LE(item(harness, s("duplicates.groupTable"))->width(), 980 - 48);
    render(harness, "table");

    // A click on a row selects its group and takes the alert away.
    store->toggle(d);
    store->toggle(e);
    ASSERT_TRUE(store->guardAlert().has_value());
    click(harness, item(harness, s("duplicates.groupRow:song.m4a")));
    EXPECT_EQ(store->selection(), s("song"));
    EXPECT_FALSE(store->guardAlert().has_value());
    EXPECT_TRUE(item(harness, s("duplicates.groupRow:song.m4a"))->property("selected").toBool());
    // Both copies were toggled, yet one tick is counted: the tick that would have taken the last
    // copy was not accepted.
    EXPECT_EQ(findNamed(item(harness, s("duplicates.groupRow:song.m4a")), s("duplicates.groupCopies"))
                  ->property("text").toString(),
              s("1 of 2 ticked"));
    store->clearTicks(true);

    // Typing in the search field narrows the table as it goes.
    ASSERT_TRUE(shown(harness, s("duplicates.search")));
    // The click gives the field the focus; the keys go to the window and reach whatever holds it.
    click(harness, item(harness, s("duplicates.search")));
    for (const char letter : {'S', 'O', 'N', 'G'})
        QTest::keyClick(harness.window(), letter);
    harness.settle(30);
    EXPECT_EQ(store->query(), s("SONG"));
    names.clear();
    for (QQuickItem* name : shownNamed(harness.window()->contentItem(), s("duplicates.groupName")))
        names << name->property("text").toString();
    EXPECT_EQ(names, QStringList{s("song.m4a")});
    // The field keeps its editing keys; the store's query empties it.
    key(harness, Qt::Key_Backspace);
    // Plain Backspace edits the text. The move to the Trash is on Ctrl+Backspace, so the two must
    // not be mixed up while the field has the focus.
    EXPECT_EQ(store->query(), s("SON"));
    store->setQuery(QString());
    harness.settle(30);
    // The binding works both ways: typing set the store's query, and now the emptied query has
    // cleared the field and brought all three rows back.
    EXPECT_EQ(item(harness, s("duplicates.search"))->property("text").toString(), QString());
    EXPECT_EQ(shownNamed(harness.window()->contentItem(), s("duplicates.groupName")).size(), 3);

    // The sheet: the paths behind the disclosure, Return cancels.
    store->toggle(b);
    store->toggle(c);
    store->toggle(e);
    store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    harness.settle(30);
    EXPECT_EQ(textOf(harness, s("duplicates.sheetTitle")), store->sheet()->title);
    EXPECT_FALSE(shown(harness, s("duplicates.sheetPaths")));
    click(harness, item(harness, s("duplicates.showPaths")));
    // Checks for the sheet first, so the second part is not read from an empty optional.
    ASSERT_TRUE(store->sheet() && store->sheet()->showsPaths);
    EXPECT_TRUE(shown(harness, s("duplicates.sheetPaths")));
    EXPECT_EQ(shownNamed(harness.window()->contentItem(), s("duplicates.sheetPath")).size(), 3);
    render(harness, "sheet-paths");
    // Return stands for Cancel here, so a hasty key press moves nothing. The ticks and the files
    // are both checked below.
    key(harness, Qt::Key_Return);
    EXPECT_FALSE(store->sheet().has_value());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !opened(harness, "duplicates.sheet"); }));
    EXPECT_EQ(store->ticks(), (QSet<QString>{b, c, e}));
    EXPECT_TRUE(QFile::exists(b) && QFile::exists(c) && QFile::exists(e));

    // Only Move to Trash moves.
    store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    // Lets the sheet come to rest, so the click lands on the button and not on where it was while
    // opening.
    harness.settle(30);
    click(harness, item(harness, s("duplicates.confirmMove")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !store->isMoving() && store->toast().has_value(); }));
    harness.settle(30);
    EXPECT_FALSE(QFile::exists(b) || QFile::exists(c) || QFile::exists(e));

    // The card, the done list and the toast.
    EXPECT_TRUE(shown(harness, s("duplicates.success")));
    EXPECT_EQ(textOf(harness, s("duplicates.successCaption")), s("MOVED TO TRASH \u00B7 FINDER CONFIRMED"));
    EXPECT_EQ(textOf(harness, s("duplicates.successLine")),
              s("3 copies from 2 groups are in the Trash. Every group still has its kept copy."));
    EXPECT_EQ(textOf(harness, s("duplicates.doneHeader")), s("Done this time \u00B7 2 groups"));
    QStringList kept;
    for (QQuickItem* line : shownNamed(harness.window()->contentItem(), s("duplicates.doneKept")))
        kept << line->property("text").toString();
    EXPECT_EQ(kept, (QStringList{s("1 copy kept"), s("1 copy kept")}));
    EXPECT_TRUE(shown(harness, s("duplicates.toast")));
    render(harness, "moved");

    click(harness, item(harness, s("duplicates.showInTrash")));
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.first(), store->undoItems().last().second);

    // The pointer over the toast holds its countdown.
    QQuickItem* toast = item(harness, s("duplicates.toastLine"));
    // Moves the pointer to the middle of the toast. Its position is in its own coordinates and has
    // to be mapped to the scene, because the event is sent to the window.
    QTest::mouseMove(harness.window(), toast->mapToScene(QPointF(toast->width() / 2, toast->height() / 2)).toPoint());
    harness.settle(30);
    EXPECT_TRUE(store->toastPaused());
    // A point near the window's corner, away from the toast, so the pointer is seen to leave.
    QTest::mouseMove(harness.window(), QPoint(5, 5));
    harness.settle(30);
    EXPECT_FALSE(store->toastPaused());

    // Ctrl+Z puts the copies back; Show in Trash then does nothing.
    key(harness, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(b) && QFile::exists(c) && QFile::exists(e); }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store->undoItems().isEmpty(); }));
    // The toast stays to tell how the undo went, but its Undo button is gone.
    EXPECT_FALSE(shown(harness, s("duplicates.undo")));
    EXPECT_TRUE(shown(harness, s("duplicates.toastLine")));
    click(harness, item(harness, s("duplicates.showInTrash")));
    // Still the one path from before the undo: the copies are no longer in the Trash, so the click
    // adds nothing.
    EXPECT_EQ(revealed.size(), 1);
    click(harness, item(harness, s("duplicates.successDone")));
    EXPECT_FALSE(store->outcome().has_value());
    EXPECT_FALSE(shown(harness, s("duplicates.success")));
    EXPECT_TRUE(shown(harness, s("duplicates.summary")));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Guards against a table that builds an item for each group. The groups are paths without files,
// as 10,000 pairs on disk would add nothing.
TEST_F(DuplicatesViewTest, TenThousandGroupsMakeOnlyTheRowsOnScreen)
{
    QList<DuplicateGroup> groups;
    // Sizes go up by one byte and the names are numbered, so no two groups are the same.
    for (int i = 0; i < 10'000; ++i)
        groups << made(s("g%1").arg(i), 2'000'000 + i,
                       {s("/Users/ann/a/file%1.bin").arg(i), s("/Users/ann/b/file%1.bin").arg(i)});
    store->scan();
    finishScan(found(groups));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    auto* list = qobject_cast<QQuickItem*>(harness.find(s("duplicates.groupRows")));
    ASSERT_NE(list, nullptr);
    // The list knows all 10,000 rows; what is limited is how many of them exist as items.
    EXPECT_EQ(list->property("count").toInt(), 10'000);
    int made = 0;
    // Counts the built rows by their name's beginning, since the content item can hold other
    // children too. Each comparison adds 0 or 1.
    for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
        made += child->objectName().startsWith(s("duplicates.groupRow:"));
    // More than none proves that the count looked in the right place. Without this check, the
    // upper limit below would also pass on an empty list.
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 100);
    EXPECT_LT(list->height(), 820);
    // The footer and the scan time stay on screen.
    EXPECT_TRUE(shown(harness, s("duplicates.footerHint")));
    render(harness, "many");
}

// Holds a move still in its middle, so that the screen can be drawn in a state that would normally
// be over too quickly.
TEST_F(DuplicatesViewTest, AMoveUnderWayDrawsWithoutAWarning)
{
    // Each copy waits for the test before it goes to a Trash of the test's own.
    QSemaphore allowed;
    const QString trash = support / "Trash";
    QDir().mkpath(trash);
    // Replaces the real Trash. It runs off the test's thread and blocks at acquire() until the
    // test releases it. The semaphore is captured by reference, so the move has to end before this
    // test returns.
    functions.trasher = [&allowed, trash](const DuplicateFile& copy) -> Expected<QString, SpaceMapTrashError> {
        allowed.acquire();
        // The copies are all called movie.mov, so a hash of the full path is added to the name.
        // Without it the second rename would meet an existing file, and QFile::rename() does not
        // overwrite.
        const QString landed = trash + QLatin1Char('/') + QFileInfo(copy.path).fileName() + QString::number(qHash(copy.path));
        if (!QFile::rename(copy.path, landed))
            return unexpected(SpaceMapTrashError{});
        return landed;
    };
    // Needed for the new trasher to be used, and done before the screen is loaded over the store.
    restart();
    const QString a = copyOf("a/movie.mov"), b = copyOf("b/movie.mov"), c = copyOf("c/movie.mov");
    store->scan();
    finishScan(found({groupOf(s("movie"), {a, b, c})}));
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    store->toggle(b);
    store->toggle(c);
    store->requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return opened(harness, "duplicates.sheet"); }));
    harness.settle(30);
    click(harness, item(harness, s("duplicates.confirmMove")));
    // The result is kept and not asserted at once: leaving the test here would leave the mover
    // blocked on a semaphore that is about to be destroyed.
    const bool moving = TestEnvironment::waitUntil([&] { return store->movingTotal() == 2; });
    if (moving)
        render(harness, "moving");
    // One permit for each of the two ticked copies. It comes before the ASSERT so that the mover
    // can finish in either case.
    allowed.release(2);
    ASSERT_TRUE(moving);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !store->isMoving(); }));
    harness.settle(30);
    EXPECT_FALSE(QFile::exists(b) || QFile::exists(c));
    EXPECT_TRUE(shown(harness, s("duplicates.success")));
    // The group of three is down to the one unticked copy, so it counts as done.
    EXPECT_EQ(textOf(harness, s("duplicates.doneHeader")), s("Done this time \u00B7 1 group"));
    render(harness, "done");
}

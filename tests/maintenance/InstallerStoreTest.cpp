/*
 * Tests InstallerStore in two ways. The first tests drive it through the fake system, where scan
 * counts, passed paths and phase messages can be checked exactly; the fixture tests use the real
 * scanner and Trash on files made in a temporary home. In both, a scan publishes files with ticks,
 * and trashSelected moves the ticked ones, records a summary and scans again. Scans finish later,
 * so tests that scan wait for the ready phase before they look at the list.
 */
#include "InstallerFakes.h"
#include "maintenance/InstallerStore.h"
#include "maintenance/installers/InstallerScanner.h"
#include "design/formats/ByteFormat.h"
#include "support/InodeReuse.h"
#include "support/TestEnvironment.h"
#include "support/VolumeType.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/StartupDiskRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using InstallerFakes::installer;
using TestEnvironment::waitUntil;
using InstallerFakeSystem = InstallerFakes::System;

bool isReady(const InstallerStore& store)
{
    return store.phase().kind() == LoadPhase::Kind::ready;
}

// Four files in three sources, largest first, with only row 1 unticked. The sizes come to 1300 in
// all and 900 ticked; tests rely on both the sums and the row order.
QList<InstallerFile> threeSources()
{
    return {installer("/h/Downloads/a.dmg", "Downloads", 500, true), installer("/h/Desktop/b.pkg", "Desktop", 400, false),
            installer("/h/Downloads/c.iso", "Downloads", 300, true),
            installer("/h/Library/Caches/Homebrew/downloads/d.pkg", "Homebrew cache", 100, true)};
}

// The scan count tells a visit that looks again from one that keeps the list: two empty visits
// make two scans, the rescan a third, and the load with four files listed leaves it at 3.
TEST(InstallerStoreTest, LoadScansOnlyWhileNothingIsListed)
{
    InstallerFakeSystem fake;
    InstallerStore store(fake.system());
    EXPECT_EQ(store.phase().kind(), LoadPhase::Kind::idle);
    EXPECT_EQ(store.selectionState(), QStringLiteral("off"));
    EXPECT_TRUE(store.bySource().isEmpty());

    // Nothing found: every visit looks again.
    store.load();
    EXPECT_EQ(store.phase().message(), QStringLiteral("Looking for installer files\u2026"));
    ASSERT_TRUE(waitUntil([&] { return isReady(store); }));
    store.load();
    // The count rises inside the scan, before the store has its list, so the wait asks for the
    // ready phase as well.
    ASSERT_TRUE(waitUntil([&] { return fake.scans == 2 && isReady(store); }));

    // Changed only while no scan runs, since the scan reads this list when it is called.
    fake.files = threeSources();
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return store.count() == 4 && isReady(store); }));
    store.toggle(QStringLiteral("/h/Desktop/b.pkg"));
    store.load(); // a later visit keeps the list and the user's ticks
    EXPECT_EQ(fake.scans, 3);
    EXPECT_TRUE(isReady(store));
    EXPECT_EQ(store.selectedCount(), 4);

    // A rescan throws the ticks away: the scanner's own come back.
    store.toggle(QStringLiteral("/h/Downloads/a.dmg"));
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return fake.scans == 4 && isReady(store); }));
    EXPECT_TRUE(store.files().at(0).isSelected);
    EXPECT_FALSE(store.files().at(1).isSelected);
}

// publish hands over a list without a scan, so the figures can be worked out from threeSources:
// ticked 500 + 300 + 100 = 900 of 1300.
TEST(InstallerStoreTest, SelectionStatesTotalsAndSources)
{
    InstallerFakeSystem fake;
    InstallerStore store(fake.system());
    QSignalSpy totals(&store, &InstallerStore::totalBytesChanged);
    store.publish(threeSources());
    EXPECT_EQ(totals.count(), 1);
    EXPECT_EQ(store.totalBytes(), 1300);
    EXPECT_EQ(store.selectedBytes(), 900);
    EXPECT_EQ(store.selectedCount(), 3);
    EXPECT_EQ(store.selectionState(), QStringLiteral("mixed"));
    // Every file counts in its folder's total, ticked or not; largest first.
    const QList<InstallerStore::SourceTotal> sources = store.bySource();
    EXPECT_EQ(sources, (QList<InstallerStore::SourceTotal>{
                           {"Downloads", 800, 2}, {"Desktop", 400, 1}, {"Homebrew cache", 100, 1}}));
    double sum = 0;
    for (const InstallerStore::SourceTotal& source : sources)
        sum += source.bytes;
    EXPECT_EQ(sum, store.totalBytes());

    QSignalSpy changed(store.fileModel(), &QAbstractItemModel::dataChanged);
    store.toggle(QStringLiteral("/h/Desktop/b.pkg"));
    EXPECT_EQ(store.selectionState(), QStringLiteral("on"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    store.toggle(QStringLiteral("/h/Desktop/gone.pkg")); // a stale row
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.selectedCount(), 4);

    store.selectAll(false);
    EXPECT_EQ(store.selectionState(), QStringLiteral("off"));
    EXPECT_EQ(store.selectedBytes(), 0);
    EXPECT_EQ(store.bySource().size(), 3);
    store.selectAll(true);
    EXPECT_EQ(store.selectedBytes(), 1300);
    EXPECT_EQ(totals.count(), 1); // ticks never change the badge's total
}

// Runs a whole move for each case and compares the full list of phase messages, so an extra,
// missing or misplaced phase change fails it.
TEST(InstallerStoreTest, AMoveReportsItsProgressKeepsItsSummaryAndScansAgain)
{
    // The first files of the list are the ticked ones: 3 gives 500 + 400 + 300 = 1200 bytes, shown
    // as 1.2 KB.
    const struct {
        int ticked;
        QStringList failing;
        const char* summary;
    } cases[] = {
        {3, {}, "Moved 3 items to the Trash \u2014 1.2\u00a0KB reclaimed."},
        {1, {}, "Moved 1 item to the Trash \u2014 500\u00a0B reclaimed."},
        {2, {"/h/Downloads/a.dmg", "/h/Desktop/b.pkg"}, "Moved 0 of 2 items to the Trash. 2 couldn\u2019t be moved."},
    };
    for (const auto& c : cases) {
        InstallerFakeSystem fake;
        // The fake Trash never takes anything off this list, so each rescan finds all four files
        // again, moved or not.
        fake.files = threeSources();
        for (int i = 0; i < fake.files.size(); ++i)
            fake.files[i].isSelected = i < c.ticked;
        fake.failing = c.failing;
        InstallerStore store(fake.system());
        store.rescan();
        ASSERT_TRUE(waitUntil([&] { return isReady(store); }));

        QStringList messages;
        QObject::connect(&store, &InstallerStore::phaseChanged, [&] { messages.append(store.phase().message()); });
        store.trashSelected();
        // The move starts the second scan by itself; waiting for it and for ready means the move
        // and its rescan are both over.
        ASSERT_TRUE(waitUntil([&] { return fake.scans == 2 && isReady(store); })) << c.ticked;
        // For three ticked files: one message with the count, three without it, one per progress
        // report, then the scan's message and the empty one of the ready phase, six in all.
        QStringList expected{QStringLiteral("Moving %1 installers to the Trash\u2026").arg(c.ticked)};
        for (int i = 0; i < c.ticked; ++i)
            expected << QStringLiteral("Moving installers to the Trash\u2026");
        expected << QStringLiteral("Looking for installer files\u2026") << QString();
        // A fraction's change is a new phase even when the text stays.
        EXPECT_EQ(messages, expected) << c.ticked;
        ASSERT_EQ(fake.movedPaths.size(), 1);
        EXPECT_EQ(fake.movedPaths.first().size(), c.ticked);
        EXPECT_EQ(fake.movedSizes.first().value(QStringLiteral("/h/Downloads/a.dmg")), 500);
        EXPECT_EQ(store.lastResult(), QString::fromUtf8(c.summary));
        // What failed is still there after the rescan.
        EXPECT_EQ(store.count(), 4);

        // The summary stays through later scans; nothing ticked moves nothing.
        store.selectAll(false);
        messages.clear();
        store.trashSelected();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(fake.movedPaths.size(), 1);
        store.rescan();
        ASSERT_TRUE(waitUntil([&] { return fake.scans == 3 && isReady(store); }));
        EXPECT_EQ(store.lastResult(), QString::fromUtf8(c.summary));
    }
}

// The real scanner and Trash in a fixture home.
class InstallerStoreFixture : public ::testing::Test {
protected:
    // Drops what an earlier test left in the runtime before adopting this test's home. The tests
    // compare paths built from home with the paths the store lists, so home is the resolved form
    // of the folder's path.
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        home = SpaceMapProtection::resolve(folder.path());
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, {});
    }
    // Both settings are shared by the whole process, so a swap table left here would reach the
    // next test.
    void TearDown() override
    {
        StartupDiskRoot::setSwapTableForTesting({});
        LarkspanRuntime::resetForTesting();
    }

    // A file last changed a month ago: its bytes allocated without writing
    // them, or left as holes.
    QString old(const QString& relative, qint64 bytes, bool sparse = false)
    {
        const QString path = home + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // resize only sets the length and leaves a hole; posix_fallocate reserves the blocks. It
        // returns its error number directly, so 0 is success and errno says nothing.
        if (sparse)
            EXPECT_TRUE(file.resize(bytes));
        else
            EXPECT_EQ(::posix_fallocate(file.handle(), 0, bytes), 0);
        // Done last, since sizing the file sets its modification time to now. setFileTime needs
        // the file to be open.
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime));
        return path;
    }

    // What du counts for the file: its allocated blocks.
    static qint64 du(const QString& path)
    {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
        // st_blocks counts units of 512 bytes whatever the file system's own block size: 8 blocks
        // are 4096 bytes.
        return qint64(st.st_blocks) * 512;
    }

    // Whether the home's file system keeps its own block counts (a hole
    // there takes no room).
    bool homeReportsAllocation() const { return TestEnvironment::reportsAllocation(home); }

    // The kernel's swap table naming these files as swap files in use.
    static void activeSwapFiles(const QStringList& paths)
    {
        // The header line and columns follow /proc/swaps, where a space in a name is written as
        // \040 because spaces separate the columns: swap image.iso becomes swap\040image.iso.
        QByteArray table = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
        for (const QString& path : paths)
            table += QFile::encodeName(path).replace(" ", "\\040") + "\tfile\t\t40\t\t0\t\t-2\n";
        // Each call replaces the whole table, so files that should stay active must be named
        // again. The lambda keeps its own copy of the text.
        StartupDiskRoot::setSwapTableForTesting([table] { return table; });
    }

    QStringList trashed() const
    {
        return QDir(home + QStringLiteral("/.Trash")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    TestEnvironment::ThrowawayFolder folder;
    QString home;
};

// Nine files are listed and eight ticked. One of those is deleted before the move and one is
// refused, so 7 items are tried and 6 moved.
TEST_F(InstallerStoreFixture, TickedFilesOfEveryFolderLandInTheFixtureTrash)
{
    const QString image = old(QStringLiteral("Downloads/Old Tool.dmg"), 50'000);
    // Exactly the minimum size, so the limit itself must count as large enough to be listed.
    const QString archive = old(QStringLiteral("Downloads/backup.zip"), InstallerScanner::kArchiveMinimumBytes);
    const QString desk = old(QStringLiteral("Desktop/-setup.pkg"), 40'000);
    const QString cloud = old(QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs/Downloads/os.iso"), 30'000);
    const QString cached = old(QStringLiteral("Library/Caches/Homebrew/downloads/abc--tool.pkg"), 20'000);
    const QString refused = old(QStringLiteral("Downloads/refused.dmg"), 10'000);
    const QString vanishing = old(QStringLiteral("Desktop/vanishing.dmg"), 9'000);
    const QString growing = old(QStringLiteral("Downloads/growing.xip"), 8'000);
    const QString recent = home + QStringLiteral("/Downloads/recent.dmg");
    ASSERT_TRUE(TestEnvironment::writeFile(recent, 7'000));
    LarkspanRuntime::setTrashFailures({refused});

    InstallerStore store;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return isReady(store); }));
    ASSERT_EQ(store.count(), 9);
    EXPECT_EQ(store.selectedCount(), 8); // all but the recent one
    ASSERT_TRUE(QFile::remove(vanishing));
    {
        // Grows the same file in place: ReadWrite neither truncates nor replaces it, so it is
        // still the listed one and gets moved. The block closes it before the move starts.
        QFile grow(growing);
        ASSERT_TRUE(grow.open(QIODevice::ReadWrite));
        ASSERT_TRUE(grow.resize(80'000));
    }

    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && isReady(store); }));
    // Gone meanwhile: in neither count.
    EXPECT_EQ(store.lastResult(), QStringLiteral("Moved 6 of 7 items to the Trash. 1 couldn\u2019t be moved."));
    for (const QString& path : {image, archive, desk, cloud, cached, growing})
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_EQ(trashed().size(), 6) << trashed().join(u',').toStdString();
    EXPECT_TRUE(QFileInfo::exists(refused));
    EXPECT_TRUE(QFileInfo::exists(recent));
    // The rescan lists what stayed, with the scanner's ticks.
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.files().at(0).path, refused);
    EXPECT_TRUE(store.files().at(0).isSelected);
    EXPECT_FALSE(store.files().at(1).isSelected);

    // Without failures the summary names what was reclaimed.
    LarkspanRuntime::setTrashFailures({});
    const qint64 reclaimed = du(refused);
    store.trashSelected();
    // hasLastResult has been true since the first move, so the wait is for the list to shrink to
    // the recent file.
    ASSERT_TRUE(waitUntil([&] { return store.count() == 1 && isReady(store); }));
    EXPECT_EQ(store.lastResult(),
              QStringLiteral("Moved 1 item to the Trash \u2014 %1 reclaimed.").arg(ByteFormat::string(double(reclaimed))));
}

// A file the shared protection rules keep (here an active swap file named
// like an installer) is not listed; one that becomes protected after the
// listing, or is replaced by another file, stays when the ticked files move.
TEST_F(InstallerStoreFixture, WhatTheProtectionRulesKeepIsNeitherListedNorMoved)
{
    const QString swap = old(QStringLiteral("Downloads/swap image.iso"), 40'000);
    const QString tool = old(QStringLiteral("Downloads/tool.dmg"), 30'000);
    const QString later = old(QStringLiteral("Desktop/later-swap.pkg"), 20'000);
    const QString replaced = old(QStringLiteral("Desktop/replaced.dmg"), 10'000);
    activeSwapFiles({swap});

    InstallerStore store;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return isReady(store); }));
    QStringList listed;
    for (const InstallerFile& file : store.files())
        listed << file.path;
    EXPECT_EQ(listed, (QStringList{tool, later, replaced}));

    // Both are named, since this table takes the place of the first.
    activeSwapFiles({swap, later});
    const QString other = replaced + QStringLiteral(".new");
    // The new file exists beside the old one before the rename, so the two can't share an inode
    // number. The result has the listed path and length but is another file.
    ASSERT_TRUE(TestEnvironment::writeFile(other, 10'000));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(replaced).constData()), 0);
    store.selectAll(true);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && isReady(store); }));
    EXPECT_EQ(store.lastResult(), QStringLiteral("Moved 1 of 3 items to the Trash. 2 couldn\u2019t be moved."));
    EXPECT_FALSE(QFileInfo::exists(tool));
    for (const QString& path : {swap, later, replaced})
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_EQ(trashed().size(), 1) << trashed().join(u',').toStdString();
    // The rescan lists only what the rules let go.
    ASSERT_EQ(store.count(), 1);
    // swap and later are still active swap files; the new file at the replaced path is an ordinary
    // one, so the rescan lists it.
    EXPECT_EQ(store.files().first().path, replaced);
}

// A file made under a listed installer's name once it was removed may be
// given its inode number: it is not the file listed, and stays.
TEST_F(InstallerStoreFixture, AFileMadeInAListedOnesPlaceStays)
{
    const QString tool = old(QStringLiteral("Downloads/tool.dmg"), 30'000);
    const QString remade = old(QStringLiteral("Downloads/remade.dmg"), 20'000);
    InstallerStore store;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return isReady(store); }));
    ASSERT_EQ(store.count(), 2);
    ASSERT_TRUE(InodeReuse::waitPastBirth(QFile::encodeName(remade)));
    const bool reused = InodeReuse::replace(QFile::encodeName(remade), InodeReuse::Newcomer::file);
    // The file system decides whether the number comes round again, so a failure message states
    // which case ran. The expectations are the same for both.
    SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: the reuse case was not exercised");
    store.selectAll(true);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && isReady(store); }));
    EXPECT_EQ(store.lastResult(), QStringLiteral("Moved 1 of 2 items to the Trash. 1 couldn\u2019t be moved."));
    EXPECT_FALSE(QFileInfo::exists(tool));
    QFile kept(remade);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "newcomer");
    EXPECT_EQ(trashed().size(), 1) << trashed().join(u',').toStdString();
}

// Rows, totals and the reclaimed amount count the room each file takes, as
// du and the Disk Map count it: the demo home's sparse archive takes none.
TEST_F(InstallerStoreFixture, SizesAreTheRoomEachFileTakes)
{
    // Its length is exactly the archive minimum while its blocks take under 1 MiB, as checked
    // below, so the size shown must come from the blocks and not from the length.
    const QString hollow = old(QStringLiteral("Downloads/site-export.zip"), InstallerScanner::kArchiveMinimumBytes, true);
    const QString image = old(QStringLiteral("Desktop/PhotoTool.dmg"), 3 << 20);
    if (!homeReportsAllocation())
        GTEST_SKIP() << "the temporary folder's file system reports no allocation of its own";
    ASSERT_LT(du(hollow), qint64(1) << 20) << "this file system fills holes";
    // Taken before the move, as du needs the files in place. Any blocks the hollow file does take
    // are counted too, so the expected figures hold where that is not exactly 0.
    const double total = double(du(hollow) + du(image));

    InstallerStore store;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return isReady(store); }));
    ASSERT_EQ(store.count(), 2);
    // The image's 3 MiB come before the archive's less than 1 MiB: rows are ordered by the room
    // taken.
    EXPECT_EQ(store.files().at(0).path, image);
    EXPECT_EQ(store.files().at(1).bytes, double(du(hollow)));
    EXPECT_EQ(store.totalBytes(), total);
    EXPECT_EQ(store.selectedBytes(), total);
    EXPECT_EQ(store.bySource(), (QList<InstallerStore::SourceTotal>{{"Desktop", double(du(image)), 1},
                                                                     {"Downloads", double(du(hollow)), 1}}));

    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.count() == 0 && isReady(store); }));
    EXPECT_EQ(store.lastResult(),
              QStringLiteral("Moved 2 items to the Trash \u2014 %1 reclaimed.").arg(ByteFormat::string(total)));
}

} // namespace

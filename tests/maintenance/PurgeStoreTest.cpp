/*
 * Tests a PurgeStore in two ways: over PurgeFakes for phases, ticks, totals and overlapping scans,
 * and with its default system on real files in a fixture home. A typical test scans, adjusts
 * ticks, moves the ticked folders and waits for the rescan that follows the move. Because scans
 * and moves finish later, waits pair the ready phase with a scan count, a row count or a result.
 * The fixture tests change the disk or the protection state between listing and moving, to check
 * that the move looks again and does not rely on the listing.
 */
#include "PurgeFakes.h"
#include "maintenance/PurgeStore.h"
#include "maintenance/artifacts/ArtifactScanner.h"
#include "design/formats/ByteFormat.h"
#include "support/InodeReuse.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/StartupDiskRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

namespace {

using TestEnvironment::waitUntil;

using PurgeFakes::row;
using FakeSystem = PurgeFakes::System;

bool ready(const PurgeStore& store)
{
    // Also true once an earlier scan has finished, so tests that scan again add a second
    // condition.
    return store.phase().kind() == LoadPhase::Kind::ready;
}

TEST(PurgeStoreTest, ANewStoreIsIdleAndLoadScansOnlyWhileNothingIsListed)
{
    // Declared before the store so that it is still there when the store, which calls into it, is
    // destroyed.
    FakeSystem fake;
    PurgeStore store(fake.system());
    EXPECT_EQ(store.phase().kind(), LoadPhase::Kind::idle);
    EXPECT_EQ(store.count(), 0);
    EXPECT_FALSE(store.hasLastResult());
    EXPECT_TRUE(store.scanRoots().isEmpty());

    // Nothing found: the next visit looks again.
    store.load();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    store.load();
    // An empty listing does not count as loaded, so the second load() has to bring the count to
    // two.
    ASSERT_TRUE(waitUntil([&] { return fake.scans == 2 && ready(store); }));
    EXPECT_EQ(store.scanRoots(), fake.roots);

    fake.rows = {row("/p/a", {"/p/a/node_modules"}, 10, true)};
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return store.count() == 1 && ready(store); }));
    store.load();
    // With a row listed, load() leaves the count at the three scans already made: two by load()
    // and one by rescan().
    EXPECT_EQ(fake.scans, 3);
    EXPECT_TRUE(ready(store));
}

TEST(PurgeStoreTest, TicksFlipByIdentityAndARescanRestoresTheDefaults)
{
    FakeSystem fake;
    // Two rows belong to the same project, so a toggle that went by project would hit both of
    // them.
    fake.rows = {row("/p/a", {"/p/a/node_modules"}, 300, true), row("/p/a", {"/p/a/.venv"}, 200, false),
                 row("/p/b", {"/p/b/target"}, 100, false)};
    PurgeStore store(fake.system());
    QSignalSpy totals(&store, &PurgeStore::totalBytesChanged);
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    EXPECT_EQ(store.totalBytes(), 600);
    // The total went from 0 to 600, that is 300 + 200 + 100, and was announced once.
    EXPECT_EQ(totals.count(), 1);
    EXPECT_EQ(store.selectedCount(), 1);
    EXPECT_EQ(store.selectedBytes(), 300);

    QSignalSpy changed(store.artifactModel(), &QAbstractItemModel::dataChanged);
    store.toggle(QStringLiteral("/p/a/.venv"));
    EXPECT_EQ(store.selectedCount(), 2);
    // The ticked 300 plus the 200 just added; the unticked 100 stays out.
    EXPECT_EQ(store.selectedBytes(), 500);
    ASSERT_EQ(changed.count(), 1);
    // The change is reported for row 1, so a view need not redraw the others.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    // The project's ordinary row is a row of its own.
    EXPECT_TRUE(store.artifacts().at(0).isSelected);
    // An id that is not listed is ignored and sends no change.
    store.toggle(QStringLiteral("/p/gone"));
    EXPECT_EQ(changed.count(), 1);

    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return fake.scans == 2 && ready(store); }));
    // The rescan delivers the fake's rows with their original ticks, so the .venv ticked above is
    // unticked again.
    EXPECT_EQ(store.selectedCount(), 1);
    EXPECT_EQ(totals.count(), 1); // the same total
}

TEST(PurgeStoreTest, AMoveTakesEveryFolderWithItsOwnSizeAndKeepsItsSummary)
{
    FakeSystem fake;
    fake.rows = {row("/p/a", {"/p/a/.next", "/p/a/dist", "/p/a/node_modules"}, 100, true),
                 row("/p/b", {"/p/b/target"}, 50, false)};
    // An odd size in the middle shows whether each folder travels with its own figure. The move
    // then totals 100 + 70 + 100 = 270, while the row was built from three times 100.
    fake.rows[0].pathBytes[QStringLiteral("/p/a/dist")] = 70;
    PurgeStore store(fake.system());
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));

    QList<LoadPhase::Kind> phases;
    // Connected after the first scan, so the list holds just the phases of the move and the rescan
    // it starts, repeats included.
    QObject::connect(&store, &PurgeStore::phaseChanged, [&] { phases.append(store.phase().kind()); });
    store.trashSelected();
    // The second scan is started by the store itself once the move is done.
    ASSERT_TRUE(waitUntil([&] { return fake.scans == 2 && ready(store); }));
    ASSERT_EQ(fake.movedPaths.size(), 1);
    EXPECT_EQ(fake.movedPaths.first(), (QStringList{"/p/a/.next", "/p/a/dist", "/p/a/node_modules"}));
    EXPECT_EQ(fake.movedSizes.first(),
              (QHash<QString, double>{{"/p/a/.next", 100}, {"/p/a/dist", 70}, {"/p/a/node_modules", 100}}));
    EXPECT_EQ(store.lastResult(), QStringLiteral("Moved 3 items to the Trash \u2014 270\u00a0B reclaimed."));
    EXPECT_EQ(phases, (QList<LoadPhase::Kind>{LoadPhase::Kind::working, LoadPhase::Kind::working,
                                              LoadPhase::Kind::scanning, LoadPhase::Kind::ready}));

    // The summary stays through later scans; nothing ticked moves nothing.
    for (ProjectArtifact& r : fake.rows)
        r.isSelected = false;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return fake.scans == 3 && ready(store); }));
    EXPECT_TRUE(store.hasLastResult());
    phases.clear();
    store.trashSelected();
    // With nothing ticked the store returns before it enters the working phase, so no signal was
    // sent.
    EXPECT_TRUE(phases.isEmpty());
    EXPECT_EQ(fake.movedPaths.size(), 1);
}

TEST(PurgeStoreTest, OnlyTheLatestOfOverlappingScansIsShown)
{
    FakeSystem fake;
    std::atomic_bool release = false;
    // A copy of the fake's system with its scan replaced; the other handlers stay as they were.
    PurgeStore::System system = fake.system();
    auto calls = std::make_shared<std::atomic_int>(0);
    system.scan = [&, calls] {
        const int call = ++*calls;
        // The first scan is held until the second has been shown, so the older answer arrives
        // last.
        if (call == 1) {
            while (!release)
                QThread::msleep(5);
            return PurgeStore::Scan{{QStringLiteral("/old")}, {}};
        }
        return PurgeStore::Scan{{QStringLiteral("/new")}, {}};
    };
    PurgeStore store(system);
    store.rescan();
    // The first scan must be under way before the second is asked for, otherwise the two calls
    // could get each other's answers.
    ASSERT_TRUE(waitUntil([&] { return *calls == 1; }));
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    release = true;
    // Waits out the whole limit, so that the late answer has time to arrive and would show if the
    // store accepted it.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(store.scanRoots(), QStringList{QStringLiteral("/new")});
}

// The real scanner and Trash in a fixture home.
class PurgeStoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        // Tests compare paths built from home with those the scanner reports, so both start from
        // the resolved form.
        home = SpaceMapProtection::resolve(folder.path());
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, {});
    }
    void TearDown() override
    {
        // The swap table and the runtime are shared by the whole process, so they are put back for
        // the next test.
        StartupDiskRoot::setSwapTableForTesting({});
        LarkspanRuntime::resetForTesting();
    }
    // The kernel's swap table naming these files as swap files in use.
    static void activeSwapFiles(const QStringList& paths)
    {
        QByteArray table = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
        // Blanks separate the columns of this table, so a space within a name is written as \040:
        // "scratch swap" becomes "scratch\040swap". An empty list leaves the heading alone, which
        // means no swap file is in use.
        for (const QString& path : paths)
            table += QFile::encodeName(path).replace(" ", "\\040") + "\tfile\t\t40\t\t0\t\t-2\n";
        StartupDiskRoot::setSwapTableForTesting([table] { return table; });
    }
    // The fixture's running programs: these executables.
    static void runningPrograms(const QStringList& paths)
    {
        // Replaces both lists, so a later call must name the programs still running as well as new
        // ones. The id is the last part of the path: "/.bin/server" gives "server".
        LarkspanRuntime::changeDoublesForTesting([paths](LarkspanRuntime::Doubles& doubles) {
            doubles.runningApps.bundlePaths = paths;
            doubles.runningApps.bundleIDs.clear();
            for (const QString& path : paths)
                doubles.runningApps.bundleIDs << QFileInfo(path).fileName();
        });
    }
    // A build-output folder of a project last touched a month ago.
    QString filled(const QString& relative)
    {
        const QString path = home + QLatin1Char('/') + relative;
        EXPECT_TRUE(TestEnvironment::writeFile(path + QStringLiteral("/file"), 20'000));
        // The source lies beside the build folder, in the project itself: for Projects/app/.next
        // it is Projects/app/main.c.
        const QString source = QFileInfo(path).absolutePath() + QStringLiteral("/main.c");
        TestEnvironment::touch(source);
        QFile file(source);
        // QFile sets a file time through an open handle, so the file is opened although nothing is
        // written.
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime);
        return path;
    }

    TestEnvironment::ThrowawayFolder folder;
    QString home;
};

TEST_F(PurgeStoreFixture, MovedFoldersLandInTheTrashAndAFolderGoneMeanwhileIsSkipped)
{
    const QString modules = filled(QStringLiteral("Projects/app/node_modules"));
    const QString next = filled(QStringLiteral("Projects/app/.next"));
    const QString venv = filled(QStringLiteral("Projects/app/.venv"));
    const QString target = filled(QStringLiteral("Projects/tool/target"));
    PurgeStore store;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    // Four folders make three rows: node_modules and .next share the app's row, its .venv has one
    // of its own, and target is the third.
    ASSERT_EQ(store.count(), 3);
    for (const ProjectArtifact& r : store.artifacts()) {
        // Every row but the .venv must start ticked, so the move below needs no further ticks.
        if (r.isSelected != !r.kinds.contains(QStringLiteral(".venv")))
            ADD_FAILURE() << "default tick of " << r.id().toStdString();
        if (r.kinds.contains(QStringLiteral("target")))
            store.toggle(r.id()); // leave it
    }
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(next))); // the user deleted it after the scan
    // The size of node_modules alone, since .next is already gone. Were the path missing from the
    // row, the -1 would make the summary differ.
    const double expected = store.artifacts().first().pathBytes.value(modules, -1);
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && ready(store); }));
    EXPECT_FALSE(QFileInfo::exists(modules));
    EXPECT_TRUE(QFileInfo::exists(venv));
    EXPECT_TRUE(QFileInfo::exists(target));
    // One entry shows that the deleted .next left nothing behind in the Trash.
    EXPECT_EQ(QDir(home + QStringLiteral("/.Trash")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // The vanished folder is not counted as a failure either: the text says one item moved, not
    // one of two.
    EXPECT_EQ(store.lastResult(),
              QStringLiteral("Moved 1 item to the Trash \u2014 ") + ByteFormat::string(expected) + QStringLiteral(" reclaimed."));
    EXPECT_EQ(store.count(), 2); // the .venv and the unticked target stay listed
}

} // namespace

namespace {

QStringList trashNames(const QString& home)
{
    // QDir::System adds entries that are neither ordinary files nor folders, such as broken links,
    // so an unexpected move of one would be seen too.
    return QDir(home + QStringLiteral("/.Trash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
}

} // namespace

// A line feed is a legal name byte: the project "foo⏎bar" lists its own
// output only, and the move takes that folder, never the unlisted "foo".
TEST_F(PurgeStoreFixture, AProjectNamedWithALineFeedMovesOnlyItsListedFolder)
{
    const QString modules = filled(QStringLiteral("Projects/foo\nbar/node_modules"));
    // This is what the listed path would become if it were cut at the line feed: "Projects/foo".
    // It really exists, so a move that split its paths would take it.
    const QString sibling = home + QStringLiteral("/Projects/foo");
    ASSERT_TRUE(TestEnvironment::writeFile(sibling + QStringLiteral("/notes.txt"), 10));
    PurgeStore store;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    // The plain "foo" holds no build folder, so it gets no row.
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.artifacts().first().paths, QStringList{modules});
    ASSERT_TRUE(store.artifacts().first().isSelected);
    // Read before the move, because the rescan afterwards drops the row.
    const double bytes = store.artifacts().first().bytes;
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && ready(store); }));
    EXPECT_FALSE(QFileInfo::exists(modules));
    EXPECT_TRUE(QFileInfo::exists(sibling + QStringLiteral("/notes.txt")));
    EXPECT_EQ(trashNames(home).size(), 1);
    EXPECT_EQ(store.lastResult(),
              QStringLiteral("Moved 1 item to the Trash \u2014 ") + ByteFormat::string(bytes) + QStringLiteral(" reclaimed."));
}

// A folder put in the listed one's place after the scan is not the one the
// user saw: it stays, and the summary says it could not be moved. So is one
// made after the listed one was removed (a rebuild), or a file made there,
// which the file system may give the removed folder's inode number.
TEST_F(PurgeStoreFixture, AFolderSwappedAfterTheScanStays)
{
    using InodeReuse::Newcomer;
    // In each case the path still exists when the move begins, but what stands there is not what
    // was listed.
    enum class Swap { renamedAside, remadeAsFolder, remadeAsFile };
    const struct {
        const char* name;
        Swap swap;
    } swaps[] = {{"renamed aside, another folder written in its place", Swap::renamedAside},
                 {"removed, and a folder made in its place", Swap::remadeAsFolder},
                 {"removed, and a file made in its place", Swap::remadeAsFile}};
    for (const auto& [name, swap] : swaps) {
        SCOPED_TRACE(name);
        const QString modules = filled(QStringLiteral("Projects/app/node_modules"));
        PurgeStore store;
        store.rescan();
        ASSERT_TRUE(waitUntil([&] { return ready(store); }));
        ASSERT_EQ(store.count(), 1);
        const char* reuse = "renamed aside: no inode number freed";
        if (swap == Swap::renamedAside) {
            // The listed folder lives on under another name and keeps its inode number, so the
            // newcomer must have a different one.
            ASSERT_TRUE(QDir().rename(modules, modules + QStringLiteral(".kept")));
            ASSERT_TRUE(TestEnvironment::writeFile(modules + QStringLiteral("/new"), 10));
        } else {
            const QByteArray path = QFile::encodeName(modules);
            ASSERT_TRUE(InodeReuse::waitPastBirth(path));
            // Takes out the folder's one file, so that an empty folder is left to be replaced.
            ASSERT_TRUE(QFile::remove(modules + QStringLiteral("/file")));
            reuse = InodeReuse::replace(path, swap == Swap::remadeAsFolder ? Newcomer::folder : Newcomer::file)
                ? "inode number reused"
                : "inode number never reused: the reuse case was not exercised";
        }
        // Whether the number is used again is up to the file system, so it is noted in the failure
        // trace and not asserted.
        SCOPED_TRACE(reuse);
        store.trashSelected();
        ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && ready(store); }));
        // In either case the newcomer must be found where it was put; the renamed folder must also
        // still have its file.
        if (swap == Swap::renamedAside) {
            EXPECT_TRUE(QFileInfo::exists(modules + QStringLiteral("/new")));
            EXPECT_TRUE(QFileInfo::exists(modules + QStringLiteral(".kept/file")));
        } else {
            EXPECT_EQ(QFileInfo(modules).isDir(), swap == Swap::remadeAsFolder);
        }
        EXPECT_TRUE(trashNames(home).isEmpty());
        // A replaced folder counts as an item that failed, unlike one that is simply gone, which
        // drops out of the count.
        EXPECT_TRUE(store.lastResult().startsWith(QStringLiteral("Moved 0 of 1 items to the Trash.")))
            << store.lastResult().toStdString();
        // The rounds share one home, so the project is cleared away; a leftover such as
        // node_modules.kept must not meet the next scan.
        ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(home + QStringLiteral("/Projects"))));
    }
}

// A build folder the shared protection rules keep (one a running program
// was started from, one holding a swap file in use) is not listed; one that
// becomes protected after the listing stays when the ticked folders move.
TEST_F(PurgeStoreFixture, WhatTheProtectionRulesKeepIsNeitherListedNorMoved)
{
    // Four projects: two protected from the start, one that becomes protected after the scan, and
    // one that is never protected.
    const QString running = filled(QStringLiteral("Projects/app/node_modules"));
    const QString swapping = filled(QStringLiteral("Projects/tool/target"));
    const QString later = filled(QStringLiteral("Projects/web/node_modules"));
    const QString plain = filled(QStringLiteral("Projects/site/dist"));
    runningPrograms({running + QStringLiteral("/.bin/server")});
    // The swap file's name has a space in it, so the escaped form in the table has to be turned
    // back for the rule to match.
    activeSwapFiles({swapping + QStringLiteral("/scratch swap")});

    PurgeStore store;
    store.rescan();
    ASSERT_TRUE(waitUntil([&] { return ready(store); }));
    QStringList listed;
    for (const ProjectArtifact& r : store.artifacts()) {
        listed += r.paths;
        // Both listed rows must start ticked, since the move below relies on the default ticks.
        EXPECT_TRUE(r.isSelected) << qPrintable(r.id());
    }
    // Sorted so that the order of the rows does not matter; "site" comes before "web".
    listed.sort();
    EXPECT_EQ(listed, (QStringList{plain, later}));

    // A program started from the web project's modules since the scan.
    runningPrograms({running + QStringLiteral("/.bin/server"), later + QStringLiteral("/.bin/dev-server")});
    // No scan lies between the change and the move, so the protection has to be checked again by
    // the move itself.
    store.trashSelected();
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && ready(store); }));
    // Two rows were ticked; the site's output moved and the web project's was held back by the
    // program just started.
    EXPECT_EQ(store.lastResult(), QStringLiteral("Moved 1 of 2 items to the Trash. 1 couldn\u2019t be moved."))
        << store.lastResult().toStdString();
    EXPECT_FALSE(QFileInfo::exists(plain));
    for (const QString& path : {running, swapping, later})
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/file"))) << qPrintable(path);
    // The one entry is the site's dist folder, so none of the three protected folders reached the
    // Trash.
    EXPECT_EQ(trashNames(home).size(), 1) << trashNames(home).join(u',').toStdString();
    // The rescan lists nothing the rules keep.
    EXPECT_EQ(store.count(), 0);

    // Once the program has ended and the swap file is off, both folders are listed again.
    runningPrograms({});
    activeSwapFiles({});
    store.rescan();
    // Three rows: the two kept out from the start and the web project's modules. The site's output
    // is no longer in its project.
    ASSERT_TRUE(waitUntil([&] { return store.count() == 3 && ready(store); }));
}

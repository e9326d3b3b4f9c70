/*
 * Puts a BigForgottenStore through scans, scope switches and stops over a fixture home, with its
 * outside sources (mounted volumes, backup destinations, locality check, scan runner) supplied as
 * callbacks in an Environment. A store test lays out its files first, then fills in the
 * environment and hands it over at construction, so a callback has to be set before the store is
 * built. Results arrive later from background work, which is why the tests wait on a phase, scope
 * or call count rather than reading straight away. Semaphores hold a background step at a known
 * point, so that the state before it completes can be checked.
 */
#include "bigforgotten/BigForgottenScreenModel.h"
#include "bigforgotten/BigForgottenStore.h"

#include "platform/GuiThread.h"
#include "platform/HostLayout.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/TestEnvironment.h"

#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

using namespace BigForgotten;
using TestEnvironment::waitUntil;
using namespace StoreFixture;

// Follows the scope list through its three stages: the home alone, then the mounted volumes, then
// the volumes without the backup drive. The destination reader is held on a semaphore, which keeps
// the second stage in place long enough to look at it.
TEST(BigForgottenStore, ScopeListNetworkVolumesAndBackupDestinations)
{
    StoreHome fixture;
    const QString data = HostLayout::current()->dataVolume;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    const QString drive = "/mnt/Backup Drive";
    // Shared and atomic because the callback keeps its own reference and runs on another thread,
    // while the test reads the count from this one.
    auto guiReads = std::make_shared<std::atomic<int>>(0);
    env.volumeSource = [data, drive, guiReads] {
        if (GuiThread::isCurrent())
            ++*guiReads;
        // The entries with false in third place come out as "(network)" choices that cannot be
        // chosen. An unnamed one is titled by the last part of its path, so /net/other becomes
        // "other (network)", while the unnamed data volume becomes "Startup disk".
        return QList<SpaceMapMountedVolume>{{data, "", true, false, true},
                                            {"/net/share", "Team", false, false, true},
                                            {"/net/other", "", false, false, true},
                                            {drive, "Backup", true, false, true}};
    };
    auto gate = std::make_shared<QSemaphore>(0);
    // Blocks until the test releases the gate. Until then the store cannot know that the drive is
    // a backup destination, so it has to list it like another local volume.
    env.destinationReader = [gate, drive] {
        gate->acquire();
        return QList<TimeMachineDestinations::Place>{{drive}};
    };
    BigForgottenStore store(fixture.home, env);
    // Before open() the home is the one choice, and building the store starts no scan.
    EXPECT_EQ(store.scopeChoices(), (QList<ScopeChoice>{{fixture.home, "Home folder", true}}));
    EXPECT_EQ(store.phase(), ScanPhase::idle());

    store.open();
    // The mount table is read off the GUI thread.
    ASSERT_TRUE(waitUntil([&] { return store.scopeChoices().size() >= 4; }));
    EXPECT_EQ(guiReads->load(), 0);
    const QList<ScopeChoice> before = store.scopeChoices();
    EXPECT_EQ(before[1], (ScopeChoice{data, "Startup disk", true}));
    EXPECT_TRUE(before.contains(ScopeChoice{"/net/share", "Team (network)", false}));
    EXPECT_TRUE(before.contains(ScopeChoice{"/net/other", "other (network)", false}));
    const bool driveListed = std::any_of(before.cbegin(), before.cend(),
                                         [&](const ScopeChoice& choice) { return choice.path == drive; });
    EXPECT_TRUE(driveListed);

    gate->release();
    ASSERT_TRUE(waitUntil([&] { return store.backupMounts() == QStringList{drive}; }));
    // The size falls by exactly one: learning the destination takes away the backup drive and
    // leaves the other choices alone.
    ASSERT_TRUE(waitUntil([&] { return store.scopeChoices().size() == before.size() - 1; }));
    for (const ScopeChoice& choice : store.scopeChoices())
        EXPECT_NE(choice.path, drive);

    // Nothing on a network volume becomes the scope, nor starts a scan.
    store.choose("/net/share");
    EXPECT_EQ(store.scope().path, fixture.home);
    EXPECT_EQ(store.phase(), ScanPhase::idle());
    // Nothing started a scan: the home waits for the scan command.
    drainPools();
}

// Refused folders must leave both the scope and the phase untouched. An accepted one becomes the
// scope, starts a scan and stays at the end of the scope list through a reload.
TEST(BigForgottenStore, ChooseFolderRefusalsAndTheChosenFolderKeptLast)
{
    StoreHome fixture;
    QDir().mkpath(fixture.home + "/Projects");
    QDir().mkpath(fixture.home + "/Remote");
    // The link lies inside the home but leads to /etc, so a check of the written path alone would
    // let it through. It has to be refused for where it leads.
    QFile::link("/etc", fixture.home + "/etc-link");
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    const QString remote = fixture.home + "/Remote";
    auto guiReads = std::make_shared<std::atomic<int>>(0);
    // The answer has three values. False marks Remote as a network folder and gets it refused,
    // while an empty answer means "not known" and does not stop Projects from being chosen further
    // down.
    env.volumeIsLocal = [remote, guiReads](const QString& path) {
        if (GuiThread::isCurrent())
            ++*guiReads;
        return path == remote ? std::optional<bool>(false) : std::optional<bool>();
    };
    // Returns without reporting a snapshot, so a scan that does start ends at once with nothing to
    // list.
    env.scanRunner = [](const QString&, const SpaceMapScanner::Progress&, const std::atomic_bool*) {};
    BigForgottenStore store(fixture.home, env);

    // Covers relative paths, "~" forms, blanks, system folders, the link out of the home and the
    // network folder. The last three are the current scope itself, spelled plainly, with a
    // trailing slash and with white space around it. For those the scope could not change anyway,
    // so the idle phase is what shows that no scan was started.
    for (const QString& refused : QStringList{QString("Projects"), QString("~"), QString("~/Projects"), QString("   "),
                                   QString(""), QString("/etc"), QString("/usr/share"), QString(fixture.home + "/etc-link"),
                                   remote, fixture.home, QString(fixture.home + "/"), QString(" " + fixture.home + "\n")}) {
        store.chooseFolder(refused);
        // Its answer, read on the pool, has come back.
        drainPools();
        EXPECT_EQ(store.scope().path, fixture.home) << qPrintable(refused);
        EXPECT_EQ(store.phase(), ScanPhase::idle()) << qPrintable(refused);
    }

    // The switch starts its scan at once; an empty walk can end before a
    // poll looks again, so the phases are taken as the store tells them.
    QList<ScanPhase> phases;
    // Phases are noted only once the scope has moved, and a repeat of the last one is skipped. The
    // list therefore comes out as idle, scanning, stopped, however many times the signal fires in
    // between.
    QObject::connect(&store, &BigForgottenStore::stateChanged, &store, [&] {
        if (store.scope().path != fixture.home && (phases.isEmpty() || phases.last() != store.phase()))
            phases.append(store.phase());
    });
    // The trailing slash must not survive: the scope is compared below with the path without it,
    // and its title is the last part, "Projects".
    store.chooseFolder(fixture.home + "/Projects/");
    ASSERT_TRUE(waitUntil([&] { return store.scope().path != fixture.home; }));
    EXPECT_EQ(store.scope(), (ScopeChoice{fixture.home + "/Projects", "Projects", true}));
    store.reloadScopes();
    TestEnvironment::drainPools(); // the reloaded list, not the one before it
    EXPECT_EQ(store.scopeChoices().last(), store.scope());
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    EXPECT_EQ(store.phase(), ScanPhase::stopped()); // the runner delivered no tree
    EXPECT_EQ(phases, (QList<ScanPhase>{ScanPhase::idle(), ScanPhase::scanning(), ScanPhase::stopped()}));
    EXPECT_EQ(guiReads->load(), 0) << "the mount table is read off the GUI thread";
    drainPools();
}

// Checks that a query belongs to its scope: it is left behind on a switch, found again on the way
// back, and not carried over to a new store.
TEST(BigForgottenStore, EachScopeKeepsItsFilterUntilQuit)
{
    StoreHome fixture;
    QDir().mkpath(fixture.home + "/Volume");
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.scanRunner = [](const QString&, const SpaceMapScanner::Progress&, const std::atomic_bool*) {};
    BigForgottenStore store(fixture.home, env);
    Query oneMonth;
    oneMonth.thresholds.months = 1;
    oneMonth.nameContains = "holiday";
    store.setQuery(oneMonth);

    store.chooseFolder(fixture.home + "/Volume");
    ASSERT_TRUE(waitUntil([&] { return store.scope().path == fixture.home + "/Volume"; }));
    // A scope seen for the first time starts from the default query, not from the one set for the
    // home.
    EXPECT_EQ(store.query(), Query{});
    store.choose(fixture.home);
    // Checked without waiting, because choose() on a listed scope takes effect at once.
    // chooseFolder() answers later and needs the wait used above.
    EXPECT_EQ(store.scope().path, fixture.home);
    EXPECT_EQ(store.query().thresholds.months, 1);
    EXPECT_EQ(store.query().nameContains, "holiday");
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));

    // A second store on the same home and environment starts from the default query, so the
    // filters last only as long as the store that holds them.
    BigForgottenStore relaunched(fixture.home, env);
    EXPECT_EQ(relaunched.query(), Query{});
    drainPools();
}

// Runs one full scan and checks what each row draws on: the walk for the file and its links, the
// index for its dates, and an extended attribute for the host it came from.
TEST(BigForgottenStore, ScanListsRowsDatedFromTheIndexWithTheirHosts)
{
    StoreHome fixture;
    // Files put without a time were last changed 400 days before kNow, as the check on the
    // installer's date shows. report.pdf is given a time one day before kNow.
    const QString old = fixture.put("Downloads/installer.iso", 24'000'000);
    const QString opened = fixture.put("Movies/holiday.mov", 30'000'000);
    const QString recent = fixture.put("Documents/report.pdf", 12'000'000, kNow - 86400.0);
    // At 9 MB this file gets no row although the index has a record for it, while report.pdf at 12
    // MB does. The index cannot bring a file into the list that is too small for it.
    fixture.put("Documents/small.pdf", 9'000'000);
    ::link(QFile::encodeName(opened).constData(), QFile::encodeName(fixture.home + "/Movies/holiday-link.mov"));
    // Mixed case, a port and a path surround the host on purpose. Only the lower-cased host,
    // downloads.example.org, may reach the row.
    const QByteArray origin = "https://Downloads.Example.ORG:8443/files/installer.iso";
    ASSERT_EQ(::setxattr(QFile::encodeName(old).constData(), "user.xdg.origin.url", origin.constData(),
                         size_t(origin.size()), 0),
              0);
    // The last two entries must be passed over without spoiling the others: one path climbs out of
    // the home, and the other value is not an object at all.
    fixture.writeIndex({QJsonObject{{"path", "Movies/holiday.mov"}, {"size", 30'000'000},
                                    {"lastUsed", QDateTime::fromSecsSinceEpoch(qint64(kNow) - 86400, QTimeZone::utc())
                                                     .toString(Qt::ISODate)}},
                        QJsonObject{{"path", "Downloads/installer.iso"}, {"size", 24'000'000},
                                    {"dateAdded", "2025-01-01T00:00:00Z"}},
                        QJsonObject{{"path", "Documents/small.pdf"}, {"size", 9'000'000},
                                    {"lastUsed", "2026-12-01T00:00:00Z"}},
                        QJsonObject{{"path", "../outside.iso"}, {"size", 90'000'000}}, QJsonValue("noise")});

    BigForgottenStore store(fixture.home, quietEnvironment(fixture.home));
    store.scan(true);
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    EXPECT_EQ(store.phase(), ScanPhase::finished(false));
    EXPECT_EQ(store.finishedAt(), std::optional<double>(kNow));
    // A lower bound rather than an exact count, since the movie's second hard link may be counted
    // as well.
    EXPECT_GE(store.scannedFiles(), 4);

    const QList<Candidate>& rows = store.candidates();
    ASSERT_EQ(rows.size(), 3) << qPrintable(primaryPaths(rows).join("\n"));
    QHash<QString, Candidate> byPath;
    for (const Candidate& row : rows) {
        byPath.insert(QFileInfo(row.primaryPath).fileName(), row);
        EXPECT_FALSE(row.indexing);
        EXPECT_TRUE(row.verdict.isSelectable()) << qPrintable(row.primaryPath);
    }
    // Both names of the movie are the same file, so they give one row with one other link. Which
    // name becomes the primary path is left open, and the lookup accepts either.
    const Candidate movie = byPath.value(byPath.contains("holiday.mov") ? "holiday.mov" : "holiday-link.mov");
    EXPECT_EQ(movie.otherLinks.size(), 1);
    ASSERT_TRUE(movie.activity.has_value());
    // The index has a record for holiday.mov alone, so the opened date one day before kNow can be
    // expected only when that name is the primary one.
    if (movie.primaryPath == opened) {
        EXPECT_TRUE(movie.activity->indexed);
        EXPECT_EQ(movie.activity->source, ActivitySource::opened);
        EXPECT_EQ(movie.activity->date, kNow - 86400);
    }
    const Candidate iso = byPath.value("installer.iso");
    EXPECT_EQ(iso.sourceHost, std::optional<QString>("downloads.example.org"));
    // Its index record dates its arrival; its later change is its last activity.
    ASSERT_TRUE(iso.activity.has_value());
    EXPECT_TRUE(iso.activity->indexed);
    // The record has a dateAdded but no lastUsed, so the file cannot count as opened. Of the
    // arrival on 2025-01-01 and the change 400 days before kNow, the later one wins and supplies
    // the source too.
    EXPECT_EQ(iso.activity->source, ActivitySource::modified);
    EXPECT_EQ(iso.activity->date, kNow - 400 * 86400.0);
    // Without a record the file's birth (made just now) counts as its arrival.
    ASSERT_TRUE(byPath.value("report.pdf").activity.has_value());
    EXPECT_FALSE(byPath.value("report.pdf").activity->indexed);
    // Compared with the real clock and not with kNow, because the file system stamps the birth
    // time itself when the fixture creates the file. The hour leaves room for a slow run.
    EXPECT_GE(byPath.value("report.pdf").activity->date, double(QDateTime::currentSecsSinceEpoch() - 3600));
    EXPECT_EQ(byPath.value("report.pdf").primaryPath, recent);
    EXPECT_EQ(byPath.value("report.pdf").sourceHost, std::nullopt);
    EXPECT_FALSE(store.lastOpenedUnavailable());

    // None reaches 100 MB; only the installer is a year old.
    EXPECT_EQ(store.cardCounts().value(ViewMode::big), 0);
    EXPECT_EQ(store.cardCounts().value(ViewMode::forgotten), 1);
    EXPECT_EQ(store.query().view, ViewMode::forgotten); // the first view with rows
    drainPools();
}

// A row's host is read by the name's own bytes: one that is not valid text
// decodes to a name that would read another file, or none.
TEST(BigForgottenStore, AHostIsReadByTheNamesOwnBytes)
{
    StoreHome fixture;
    // The byte 0xff never occurs in valid UTF-8. The path is therefore kept as raw bytes and
    // passed to the system call unchanged, since a round trip through QString would not give the
    // same name back.
    const QByteArray odd = fixture.putNative("Downloads/odd-\xff.iso", 24'000'000);
    const QByteArray origin = "https://odd.example.org/odd.iso";
    ASSERT_EQ(::lsetxattr(odd.constData(), "user.xdg.origin.url", origin.constData(), size_t(origin.size()), 0), 0);

    BigForgottenStore store(fixture.home, quietEnvironment(fixture.home));
    store.scan(true);
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    ASSERT_EQ(store.candidates().size(), 1);
    EXPECT_EQ(store.candidates().first().sourceHost, std::optional<QString>("odd.example.org"));
    drainPools();
}

// The quick list sizes each file as the walk will: the room it takes on
// disk (a sparse file next to none), not the length the index keeps; and it
// picks and orders its rows by that figure, so a sparse file the index finds
// long enough is no row, and a rescan whose index finds only such files keeps
// the old rows until the walk ends. A file the index still names but that
// is gone has no row.
TEST(BigForgottenStore, QuickListRowsShowUntilTheWalkReplacesThem)
{
    StoreHome fixture;
    const QString film = fixture.put("Movies/film.mov", 150'000'000);
    const QString clip = fixture.put("Movies/clip.mov", 110'000'000);
    const QString hollow = fixture.putSparse("Movies/hollow.mov", 200'000'000);
    // Claims 300 MB by length but takes well under 100 MB on disk, as asserted below. hollow.mov
    // takes nothing at all, so between them they cover the partly and the wholly empty file.
    const QString thin = fixture.putSparse("Movies/thin.mov", 300'000'000, 1 << 20);
    // Without true allocation figures the sparse files look like full ones and the expectations
    // lose their meaning, so the test is skipped rather than failed.
    if (!fixture.reportsAllocation())
        GTEST_SKIP() << "the fixture's file system reports no allocation of its own";
    ASSERT_EQ(TestEnvironment::allocatedOf(hollow), 0) << "this file system fills holes";
    ASSERT_LT(TestEnvironment::allocatedOf(thin), 100'000'000);
    // The index's order and lengths: the smaller file first, the sparse ones long.
    fixture.writeIndex({QJsonObject{{"path", "Movies/clip.mov"}, {"size", 300'000'000}},
                        QJsonObject{{"path", "Movies/thin.mov"}, {"size", 300'000'000}},
                        QJsonObject{{"path", "Movies/film.mov"}, {"size", 140'000'000}},
                        QJsonObject{{"path", "Movies/hollow.mov"}, {"size", 200'000'000}},
                        QJsonObject{{"path", "Movies/gone.mov"}, {"size", 200'000'000}}});
    // The gate keeps the walk from ending. Rows seen after its first call and before the release
    // can therefore only come from the index.
    GatedRunner walk;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.scanRunner = walk.runner();
    BigForgottenStore store(fixture.home, env);
    store.scan(true);
    ASSERT_TRUE(waitUntil([&] { return walk.calls->load() == 1; }));
    QStringList quick = primaryPaths(store.candidates());
    quick.sort();
    EXPECT_EQ(quick, (QStringList{clip, film}));
    // The Big view lists them larger first, by the room each takes.
    Query big = store.query();
    big.view = ViewMode::big;
    // On disk film.mov takes about 150 MB and clip.mov about 110 MB, so film comes first. Going by
    // the index lengths, 140 MB and 300 MB, would turn the order round.
    EXPECT_EQ(primaryPaths(Rules::project(store.candidates(), big, kNow, QTimeZone::utc(), fixture.home)),
              (QStringList{film, clip}));
    for (const Candidate& row : store.candidates()) {
        // Quick rows stand in until the walk confirms them: they carry the indexing mark, kNow as
        // their change time and device 0. Their size is already the allocated one.
        EXPECT_TRUE(row.indexing);
        EXPECT_EQ(row.modified, kNow);
        EXPECT_EQ(row.id.device, 0u);
        EXPECT_EQ(row.storage.bytes(), TestEnvironment::allocatedOf(row.primaryPath)) << qPrintable(row.primaryPath);
    }
    EXPECT_EQ(store.phase(), ScanPhase::scanning());
    walk.gate->release();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    ASSERT_EQ(primaryPaths(store.rows()), (QStringList{film, clip}));
    EXPECT_FALSE(store.rows().first().indexing);
    // At least, not equal: a file system allocates in whole blocks, so the figure may lie a little
    // above the length.
    EXPECT_GE(store.rows().first().storage.bytes(), 150'000'000);
    EXPECT_EQ(store.query().view, ViewMode::big);
    const QStringList walked = primaryPaths(store.candidates());

    // The index now finds only the sparse files: the old rows stay.
    fixture.writeIndex({QJsonObject{{"path", "Movies/thin.mov"}, {"size", 300'000'000}},
                        QJsonObject{{"path", "Movies/hollow.mov"}, {"size", 200'000'000}}});
    store.scan(true);
    ASSERT_TRUE(waitUntil([&] { return walk.calls->load() == 2; }));
    EXPECT_EQ(primaryPaths(store.candidates()), walked);
    // The paths alone would not prove that the old rows stayed. Quick rows carry the indexing
    // mark, so its absence shows that these still come from the first walk.
    for (const Candidate& row : store.candidates())
        EXPECT_FALSE(row.indexing) << qPrintable(row.primaryPath);
    walk.gate->release();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    drainPools();
}

// Starts three walks and holds them all, then lets them go together. Only the last one, for the
// New scope, may reach the candidates.
TEST(BigForgottenStore, ASupersededScanOrScopePublishesNothing)
{
    StoreHome fixture;
    fixture.put("Old/first.iso", 20'000'000);
    fixture.put("New/second.iso", 20'000'000);
    GatedRunner walk;
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.scanRunner = walk.runner();
    BigForgottenStore store(fixture.home, env);

    // Two scans in quick succession: the first walk ends last and is dropped.
    store.chooseFolder(fixture.home + "/Old");
    // Each step waits for the runner's call count, so that a walk is really under way before the
    // next one replaces it. Without that, a replaced scan might never have started and the test
    // would prove less.
    ASSERT_TRUE(waitUntil([&] { return walk.calls->load() == 1; }));
    store.scan(true);
    ASSERT_TRUE(waitUntil([&] { return walk.calls->load() == 2; }));
    // A switch mid-scan: the old scope's rows never show in the new one.
    store.chooseFolder(fixture.home + "/New");
    ASSERT_TRUE(waitUntil([&] { return walk.calls->load() == 3; }));
    int changes = 0;
    QObject::connect(&store, &BigForgottenStore::candidatesChanged, [&] {
        ++changes;
        for (const Candidate& row : store.candidates())
            EXPECT_TRUE(row.primaryPath.startsWith(fixture.home + "/New/")) << qPrintable(row.primaryPath);
    });
    // All three walks are freed at once and may end in whatever order they like, so a replaced
    // walk can well finish after the current one.
    walk.gate->release(3);
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    drainPools();
    // The condition never holds, so this is a fixed short wait. It gives a late result from a
    // replaced walk time to show up before the changes are counted.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(primaryPaths(store.candidates()), QStringList{fixture.home + "/New/second.iso"});
    // Counting began with the third walk already held, so exactly one change is due: the finished
    // list of the New scope.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store.phase(), ScanPhase::finished(false));
}

// One big file: left alone, the end of the scan shows "Big", the first view
// with rows.
TEST(BigForgottenStore, AViewPickedDuringAScanIsShownAfterIt)
{
    struct Case {
        const char* what;
        std::optional<int> picked; // the screen's view index
        ViewMode shown;
    };
    // The second case is the telling one. Picking index 2 leaves the view on "both", so the query
    // does not change, and yet it must count as a choice and keep the end of the scan from moving
    // to "big".
    const Case cases[] = {
        {"nothing picked", std::nullopt, ViewMode::big},
        {"the view already shown", 2, ViewMode::both},
        {"another view", 1, ViewMode::forgotten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreHome fixture;
        fixture.put("big.iso", 120'000'000);
        GatedRunner walk;
        BigForgottenStore::Environment env = quietEnvironment(fixture.home);
        env.scanRunner = walk.runner();
        BigForgottenStore store(fixture.home, env);
        BigForgottenScreenModel model;
        model.setStore(&store);
        ASSERT_EQ(store.query().view, ViewMode::both);
        store.scan(true);
        // The pick has to fall inside the scan. Waiting for the call with the gate still closed
        // makes sure that the walk has begun and cannot have ended.
        ASSERT_TRUE(waitUntil([&] { return walk.calls->load() == 1; }));
        if (c.picked)
            model.pickView(*c.picked);
        walk.gate->release();
        ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
        EXPECT_EQ(store.query().view, c.shown);
        drainPools();
    }
}

// Stopping must end the scan in the stopped phase and still list the files walked up to then.
TEST(BigForgottenStore, StopDuringTheWalkListsWhatWasWalked)
{
    StoreHome fixture;
    fixture.put("a.iso", 20'000'000);
    auto started = std::make_shared<QSemaphore>(0);
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.scanRunner = [started](const QString& path, const SpaceMapScanner::Progress& progress,
                               const std::atomic_bool* cancelled) {
        SpaceMapScanner::scan(path, SpaceMapScanner::ProgressDetail::rootTotals, [](const SpaceMapSnapshot&) {},
                              nullptr);
        // A walk that never ends by itself: the tree walked so far, then
        // the final snapshot once stopped.
        SpaceMapSnapshot last;
        SpaceMapScanner::scan(path, SpaceMapScanner::ProgressDetail::fullTree,
                              [&](const SpaceMapSnapshot& snapshot) { last = snapshot; }, nullptr);
        progress(last);
        started->release();
        // Runs on until the store sets the flag, so this walk can only end through stop().
        while (!cancelled->load())
            QThread::msleep(5);
        // The tree is complete, but it is marked unfinished as the last report of a walk that was
        // cut short. The store has to list its files all the same.
        last.finished = false;
        progress(last);
    };
    BigForgottenStore store(fixture.home, env);
    store.scan(true);
    // The semaphore tells that the runner has sent its report, and the file count that the store
    // has taken it in. Stopping on the first alone could come before there is anything to list.
    ASSERT_TRUE(waitUntil([&] { return started->available() > 0 && store.scannedFiles() > 0; }));
    store.stop();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    EXPECT_EQ(store.phase(), ScanPhase::stopped());
    EXPECT_EQ(primaryPaths(store.candidates()), QStringList{fixture.home + "/a.iso"});
    // A stopped scan gets an end time too, not just a finished one.
    EXPECT_TRUE(store.finishedAt().has_value());
    drainPools();
}

// Offers the store ready-made snapshots and counts runner calls to tell a reused scan from a real
// walk.
TEST(BigForgottenStore, ReusesOnlyAFinishedDiskMapScanOfTheSameScope)
{
    StoreHome fixture;
    fixture.put("Downloads/big.dmg", 20'000'000);
    auto cached = std::make_shared<SpaceMapSnapshot>();
    SpaceMapScanner::scan(fixture.home, SpaceMapScanner::ProgressDetail::fullTree,
                          [&](const SpaceMapSnapshot& snapshot) { *cached = snapshot; });
    ASSERT_TRUE(cached->finished);
    GatedRunner walk;
    // Enough permits that no walk in this test waits at the gate. Here the number of calls
    // matters, not their timing.
    walk.gate->release(100);
    BigForgottenStore::Environment env = quietEnvironment(fixture.home);
    env.scanRunner = walk.runner();
    BigForgottenStore store(fixture.home, env);
    std::shared_ptr<const SpaceMapSnapshot> offered = cached;
    // Captured by reference, so assigning to offered later on changes what the store is given next
    // without setting the callback again.
    store.cachedSnapshot = [&offered] { return offered; };

    // Coming on screen takes the finished scan; nothing is walked.
    store.open();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    EXPECT_EQ(walk.calls->load(), 0);
    // The count covers files walked by this store, so it stays at 0 when the rows come from the
    // offered snapshot.
    EXPECT_EQ(store.scannedFiles(), 0);
    EXPECT_EQ(primaryPaths(store.candidates()), QStringList{fixture.home + "/Downloads/big.dmg"});
    // Once scanned, coming back starts nothing.
    store.open();
    // Read without waiting: had the second open() started a scan, the phase would have left
    // finished.
    EXPECT_EQ(store.phase(), ScanPhase::finished(false));

    // The scan command walks.
    store.scan(true);
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    // The finished snapshot is still on offer at this point, so the one call shows that scan(true)
    // walks regardless of it.
    EXPECT_EQ(walk.calls->load(), 1);

    // A running (unfinished) map scan and another folder's scan are not taken.
    auto running = std::make_shared<SpaceMapSnapshot>(*cached);
    running->finished = false;
    offered = running;
    store.scan(false);
    ASSERT_TRUE(waitUntil([&] { return scanEnded(store); }));
    EXPECT_EQ(walk.calls->load(), 2);
    QDir().mkpath(fixture.home + "/Downloads");
    offered = cached;
    store.chooseFolder(fixture.home + "/Downloads");
    ASSERT_TRUE(waitUntil([&] { return store.scope().path == fixture.home + "/Downloads" && scanEnded(store); }));
    // The offered snapshot is finished and even contains Downloads, but its root is the home. A
    // scope is matched as a whole, so a third walk is needed.
    EXPECT_EQ(walk.calls->load(), 3);
    drainPools();
}

TEST(BigForgottenStore, CommonDirectoryTable)
{
    // The first path matters most: if it is relative there is no answer, whereas a relative path
    // later on only brings the result down to "/". Whole path parts are compared, so /a/bc and
    // /a/b share /a and not the text "/a/b". A later path may itself be the common folder, as
    // "/a/b" is for "/a/b/c.mov".
    const struct {
        QStringList paths;
        std::optional<QString> folder;
    } cases[] = {
        {{"/a/b/c.mov", "/a/d/e.mov"}, "/a"},
        {{"/x/y.mov"}, "/x"},
        {{"/a/b.mov", "/c/d.mov"}, "/"},
        {{"/x"}, "/"},
        {{"relative.mov", "/a/b.mov"}, std::nullopt},
        {{}, std::nullopt},
        {{"/a/b/c.mov", "/a/b"}, "/a/b"},
        {{"/a/bc/d.mov", "/a/b/e.mov"}, "/a"},
        {{"/a/b/c.mov", "rel/x.mov"}, "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BigForgottenStore::commonDirectory(c.paths), c.folder) << qPrintable(c.paths.join(","));
}

// Calls the reader and enrich() directly, without a store. An index that cannot be used must cost
// the file its record, not its date.
TEST(BigForgottenStore, BadIndexFilesGiveNoDates)
{
    StoreHome fixture;
    const QString file = fixture.put("Movies/film.mov", 12'000'000);
    const QString index = BigForgottenStore::fixtureIndexFile(fixture.home);
    const FileIndex::Reader reader = FileIndex::fixtureReader(index, fixture.home);
    const QList<ItemPath> paths{{file, {}}};
    // A failed ASSERT returns from the lambda only, not from the test. The file is closed when the
    // lambda ends, so the bytes are written out before the reader opens it.
    const auto write = [&](const QByteArray& bytes) {
        QFile out(index);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    const QByteArray good = R"([{"path":"Movies/film.mov","size":12000000,"lastUsed":"2026-12-25T10:00:00Z"}])";
    write(good);
    // Shows first that the good text is accepted. Without this, the rejections below could come
    // from a reader that finds nothing at all.
    EXPECT_TRUE(BigForgottenStore::enrich(paths, reader).first().indexed);
    // In order: text cut off in the middle, an object where a list is due, an absolute path, and
    // the good list followed by spaces. Trailing spaces are valid JSON, so the last one can only
    // fail for being longer than kFixtureIndexLimit.
    for (const QByteArray& bad : QList<QByteArray>{QByteArray("[{\"path\":"), QByteArray("{\"path\":\"Movies/film.mov\"}"),
                                  QByteArray(R"([{"path":"/abs/Movies/film.mov","size":12000000,"lastUsed":"2026-12-25T10:00:00Z"}])"),
                                  QByteArray(good + QByteArray(FileIndex::kFixtureIndexLimit, ' '))}) {
        write(bad);
        const LastActivity activity = BigForgottenStore::enrich(paths, reader).first();
        EXPECT_FALSE(activity.indexed) << bad.left(60).constData();
        EXPECT_GE(activity.date, double(QDateTime::currentSecsSinceEpoch() - 3600)); // its birth: just made
    }
    // A file gone between the walk and its dates counts as used now.
    QFile::remove(file);
    const LastActivity gone = BigForgottenStore::enrich(paths, reader).first();
    EXPECT_GE(gone.date, double(QDateTime::currentSecsSinceEpoch() - 60));
}

} // namespace

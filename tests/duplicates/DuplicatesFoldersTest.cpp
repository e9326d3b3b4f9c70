/*
 * Tests the list of folders that a duplicate search covers: its JSON file, the additions it
 * refuses, its refresh, and the values derived from scan results. Most stores work over a
 * throwaway support folder, and replaceable functions stand in for the disk, so external and
 * network volumes can be faked. Adding and refreshing only start reads on a pool. The list changes
 * when those reads land, so a test has to call drainPools or waitUntil before it checks the
 * outcome.
 */
#include "DuplicatesStoreTestSupport.h"

#include "duplicates/rules/DuplicatesCopy.h"

#include "platform/GuiThread.h"

#include <QMutex>
#include <QStorageInfo>

#include <sys/stat.h>
#include "support/TestEnvironment.h"

namespace {

using namespace DuplicatesStoreTestSupport;

// Puts every path on one local volume called "Data", so the text expected in the file doesn't
// depend on the machine.
DuplicatesStore::Functions localVolumes()
{
    DuplicatesStore::Functions f;
    // The values are the volume's name, whether it is external and whether it is a network share.
    f.volumeFacts = [](const QString&) { return DuplicatesVolume{QStringLiteral("Data"), false, false}; };
    return f;
}

// Keeps order and repeats, so a comparison also catches folders that moved or were listed twice.
QStringList pathsOf(const QList<DuplicatesFolder>& folders)
{
    QStringList paths;
    for (const DuplicatesFolder& folder : folders)
        paths << folder.path;
    return paths;
}

// Fixes the exact text: the order of the members, the minimum as a string, and slashes written as
// "\/". The odd folder adds a line break and quotes, which have to survive both writing and
// reading.
TEST(DuplicatesFolders, FileIsWrittenByteForByteAndReadBack)
{
    SupportFolder support;
    const QString odd = support / "Line\nBreak \"quoted\"";
    ASSERT_TRUE(QDir().mkpath(odd));
    {
        DuplicatesStore store(support.path(), localVolumes());
        EXPECT_TRUE(store.persists());
        // Without a file the list starts with three folders below the support folder, in this
        // order.
        EXPECT_EQ(pathsOf(store.folders()), (QStringList{support / "Downloads", support / "Documents", support / "Desktop"}));
        store.setMinimum(DuplicateMinimum::tenMegabytes);
        store.toggleIncluded(support / "Desktop");
        store.addFolder(odd);
        // The added folder lands only after its volume was read. Without the wait the store could
        // be gone before the folder reached the file.
        TestEnvironment::drainPools();
    }
    // Only slashes are escaped here, which is enough as long as the support folder's own path has
    // no quotes, backslashes or control characters.
    QString root = support.path();
    root.replace(QLatin1Char('/'), QLatin1String("\\/"));
    const QByteArray expected = QByteArray("{\"minimum\":\"10\",\"folders\":[")
        + "{\"path\":\"" + root.toUtf8() + "\\/Downloads\",\"name\":\"Downloads\",\"included\":true,"
          "\"external\":false,\"volume\":\"\",\"missing\":false},"
        + "{\"path\":\"" + root.toUtf8() + "\\/Documents\",\"name\":\"Documents\",\"included\":true,"
          "\"external\":false,\"volume\":\"\",\"missing\":false},"
        + "{\"path\":\"" + root.toUtf8() + "\\/Desktop\",\"name\":\"Desktop\",\"included\":false,"
          "\"external\":false,\"volume\":\"\",\"missing\":false},"
        + "{\"path\":\"" + root.toUtf8() + "\\/Line\\nBreak \\\"quoted\\\"\",\"name\":\"Line\\nBreak \\\"quoted\\\"\","
          "\"included\":true,\"external\":false,\"volume\":\"Data\",\"missing\":false}]}";
    // The three default folders have an empty volume because theirs was never read; only the added
    // one carries "Data".
    EXPECT_EQ(readAll(support.file()), expected);

    // This store gets no volume functions, so the "Data" checked below can only come from the
    // file.
    DuplicatesStore again(support.path());
    EXPECT_EQ(again.minimum(), DuplicateMinimum::tenMegabytes);
    ASSERT_EQ(again.folders().size(), 4);
    EXPECT_FALSE(again.folders()[2].included);
    EXPECT_EQ(again.folders()[3], (DuplicatesFolder{odd, s("Line\nBreak \"quoted\""), true, false, s("Data"), false}));
}

// One fault spoils the whole file: good folders beside a bad one are not kept, and a valid minimum
// of "10" is not taken over either.
TEST(DuplicatesFolders, BrokenFilesGiveTheDefaultsAndKeepTheMinimum)
{
    // A folder with nothing wrong, put into two of the files so that the fault lies elsewhere in
    // them.
    const char* folder = R"({"path":"/data/Photos","name":"Photos","included":true,"external":true,"volume":"Data","missing":false})";
    struct Case {
        const char* name;
        QByteArray text;
    };
    const QList<Case> broken{
        {"not JSON", "{\"minimum\":"},
        {"an array", "[]"},
        {"no folders", R"({"minimum":"10"})"},
        {"minimum a number", QByteArray(R"({"minimum":10,"folders":[)") + folder + "]}"},
        {"folders an object", R"({"minimum":"10","folders":{}})"},
        {"included a text", R"({"minimum":"10","folders":[{"path":"/p","name":"p","included":"yes","external":false,"volume":"","missing":false}]})"},
        {"one folder lacks missing", QByteArray(R"({"minimum":"10","folders":[)") + folder
             + R"(,{"path":"/q","name":"q","included":true,"external":false,"volume":""}]})"},
        {"a relative path", R"({"minimum":"10","folders":[{"path":"Photos","name":"Photos","included":true,"external":false,"volume":"","missing":false}]})"},
        // Read as text, a lone surrogate is written back and scanned as "?".
        {"a lone surrogate in a path", R"({"minimum":"10","folders":[{"path":"/data/Ph\ud800otos","name":"Photos","included":true,"external":false,"volume":"","missing":false}]})"},
        {"a lone surrogate in a volume", R"({"minimum":"10","folders":[{"path":"/data/Photos","name":"Photos","included":true,"external":true,"volume":"\udc00","missing":false}]})"},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        SupportFolder support;
        // The file has to be there before the store is built, since building the store loads it.
        put(support.file(), c.text);
        DuplicatesStore store(support.path());
        EXPECT_EQ(pathsOf(store.folders()), (QStringList{support / "Downloads", support / "Documents", support / "Desktop"}));
        EXPECT_EQ(store.minimum(), DuplicateMinimum::oneMegabyte);
        // Puts a value in memory that differs from both the default and the "10" in some files, so
        // the load below can't seem to keep it by chance. The file still has its old text at the
        // end, so this call doesn't write it here.
        store.setMinimum(DuplicateMinimum::hundredMegabytes);
        store.load();
        EXPECT_EQ(store.minimum(), DuplicateMinimum::hundredMegabytes);
        EXPECT_EQ(readAll(support.file()), c.text); // never replaced by a load
    }
}

// Shows what a reader must tolerate: members in another order, unknown members, and slashes
// escaped or plain.
TEST(DuplicatesFolders, GoodFilesAreReadWhateverTheirSpelling)
{
    struct Case {
        const char* name;
        QByteArray text;
        DuplicateMinimum minimum;
        QStringList paths;
    };
    // An unknown minimum such as "5" becomes one megabyte and the folders stay, while a minimum
    // that isn't text rejects the file. Repeated paths are kept as they stand, and an empty list
    // stays empty instead of bringing back the defaults.
    const QList<Case> good{
        {"unknown minimum, extra members, plain slashes",
         R"({"folders":[{"missing":false,"volume":"","external":false,"included":true,"name":"P","path":"/data/P","colour":"red"}],"minimum":"5","other":1})",
         DuplicateMinimum::oneMegabyte, {s("/data/P")}},
        {"escaped slashes, repeated paths, hundred",
         R"({"minimum":"100","folders":[{"path":"\/data\/P","name":"P","included":true,"external":false,"volume":"","missing":true},{"path":"\/data\/P","name":"P","included":false,"external":false,"volume":"","missing":false}]})",
         DuplicateMinimum::hundredMegabytes, {s("/data/P"), s("/data/P")}},
        {"a line break in a path", R"({"minimum":"10","folders":[{"path":"/data/a\nb","name":"a\nb","included":true,"external":false,"volume":"","missing":false}]})",
         DuplicateMinimum::tenMegabytes, {s("/data/a\nb")}},
        {"no folders at all", R"({"minimum":"1","folders":[]})", DuplicateMinimum::oneMegabyte, {}},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.name);
        SupportFolder support;
        put(support.file(), c.text);
        DuplicatesStore store(support.path());
        EXPECT_EQ(pathsOf(store.folders()), c.paths);
        EXPECT_EQ(store.minimum(), c.minimum);
    }
}

// Overlap counts in both directions: a folder inside a listed one is refused, and so is one that
// contains listed folders. In the second case the notice names the first of them, hence
// "Downloads" for both the home and the root.
TEST(DuplicatesFolders, AddingRefusesOverlapsAndNetworkShares)
{
    SupportFolder support;
    const QString home = support.path();
    // "Doc" is the beginning of "Documents" but not its parent, so a comparison by plain text
    // prefix would refuse it wrongly.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Doc")));
    struct Case {
        const char* name;
        QString path;
        bool network;
        QString notice; // empty: accepted
        // Separates two outcomes that both leave the notice empty: "~" and a relative path are
        // dropped silently, while "Doc" is added and brings the list to four.
        bool changes;
    };
    const QList<Case> cases{
        {"a listed folder with a trailing slash", home + QStringLiteral("/Documents/"), false,
         s("Already included in Documents."), false},
        {"a folder inside a listed one", home + QStringLiteral("/Desktop/Shots"), false,
         s("Already included in Desktop."), false},
        {"the home itself", home, false, s("Already included in Downloads."), false},
        {"the root", s("/"), false, s("Already included in Downloads."), false},
        {"a network share", s("/net/share/Photos"), true, s("Network folders can't be scanned yet."), false},
        {"a tilde", s("~"), false, QString(), false},
        {"a relative path", s("Documents/Old"), false, QString(), false},
        {"a name that only begins like a listed one", home + QStringLiteral("/Doc"), false, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuplicatesStore::Functions f;
        // The flag is copied into the function, which then doesn't depend on the loop variable
        // when a pool thread calls it.
        f.volumeFacts = [network = c.network](const QString&) {
            return DuplicatesVolume{QStringLiteral("Data"), false, network};
        };
        DuplicatesStore store(support.path(), f);
        // Writes the defaults first, so there is a file to compare with and an unwanted save would
        // show.
        store.save();
        const QByteArray before = readAll(support.file());
        store.addFolder(c.path);
        TestEnvironment::drainPools();
        EXPECT_EQ(store.notice(), c.notice);
        EXPECT_EQ(store.folders().size(), c.changes ? 4 : 3);
        EXPECT_EQ(readAll(support.file()) != before, c.changes);
        // The next store would load a folder accepted here, and its count of three would no longer
        // hold.
        QFile::remove(support.file());
    }
}

TEST(DuplicatesFolders, AFolderThatIsNotThereIsAddedMissingAndAnExternalOneNamesTheStartupDisk)
{
    SupportFolder support;
    DuplicatesStore::Functions f;
    // Only the home folder is on the startup disk; other paths count as lying on an external one.
    f.volumeFacts = [home = TestEnvironment::home()](const QString& path) {
        return path == home ? DuplicatesVolume{QStringLiteral("Macintosh HD"), false, false}
                            : DuplicatesVolume{QStringLiteral("Backup"), true, false};
    };
    DuplicatesStore store(support.path(), f);
    // Nothing has been read yet, so a general phrase stands in for the disk's name.
    EXPECT_EQ(store.startupDisk(), QStringLiteral("the startup disk"));
    store.addFolder(s("/media/Backup/Photos/"));
    TestEnvironment::drainPools();
    ASSERT_EQ(store.folders().size(), 4);
    // The path keeps its trailing slash as given, but the name is taken without it. The last value
    // says that nothing was found at the path; the folder is listed all the same.
    EXPECT_EQ(store.folders().last(),
              (DuplicatesFolder{s("/media/Backup/Photos/"), s("Photos"), true, true, s("Backup"), true}));
    // The name of the home's disk became known while the folder was added, without a call of its
    // own.
    EXPECT_EQ(store.startupDisk(), QStringLiteral("Macintosh HD"));
    // The default folders don't exist here either, but nothing has checked them yet, so they still
    // count as present and a scan can start.
    EXPECT_FALSE(store.actionDisabled());
}

// The disk that holds the home folder is never called external: without a
// label of its own it is the startup disk, in the facts and in the note.
TEST(DuplicatesFolders, AnUnlabelledHomeDiskIsTheStartupDisk)
{
    const QString home = TestEnvironment::home();
    // Machines differ in whether this disk has a label, so the expectations below follow the label
    // found.
    const QString label = QStorageInfo(home).name();
    const DuplicatesVolume facts = DuplicatesVolume::read(home);
    EXPECT_FALSE(facts.external);
    // The facts say "Startup disk" and the note "the startup disk"; the two fallbacks are worded
    // differently.
    EXPECT_EQ(facts.name, label.isEmpty() ? s("Startup disk") : label);

    SupportFolder support;
    DuplicatesStore::Functions f;
    f.volumeFacts = [home](const QString& path) {
        // The home gets the real reading and other paths a fake external disk, so the note is
        // built from true facts about the home.
        return path == home ? DuplicatesVolume::read(path) : DuplicatesVolume{QStringLiteral("Backup"), true, false};
    };
    DuplicatesStore store(support.path(), f);
    store.addFolder(s("/media/Backup/Photos"));
    TestEnvironment::drainPools();
    EXPECT_EQ(store.startupDisk(), label.isEmpty() ? s("the startup disk") : label);
    EXPECT_NE(store.startupDisk(), s("External"));
}

TEST(DuplicatesFolders, RemovingAndRefreshing)
{
    SupportFolder support;
    const QString photos = support / "Photos";
    ASSERT_TRUE(QDir().mkpath(photos));
    // Of the three default folders only this one is made, which gives the refresh both outcomes to
    // find.
    ASSERT_TRUE(QDir().mkpath(support / "Documents"));
    DuplicatesStore store(support.path(), localVolumes());
    store.addFolder(photos);
    TestEnvironment::drainPools();
    // Kept as the reference for two later checks: that a needless removal writes the same bytes,
    // and that a refresh writes nothing.
    const QByteArray written = readAll(support.file());
    ASSERT_FALSE(written.isEmpty());

    // Removing what is not listed still writes the file, unchanged.
    ASSERT_TRUE(QFile::remove(support.file()));
    store.removeFolder(s("/not/listed"));
    EXPECT_EQ(readAll(support.file()), written);

    // The folder goes from the disk but stays on the list, so only the refresh can notice.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(photos)));
    store.refreshFolders();
    TestEnvironment::drainPools();
    QList<bool> missing;
    for (const DuplicatesFolder& folder : store.folders())
        missing << folder.missing;
    // The order is Downloads, Documents, Desktop, Photos. Documents alone exists, so it alone is
    // false.
    EXPECT_EQ(missing, (QList<bool>{true, false, true, true}));
    EXPECT_EQ(readAll(support.file()), written); // a refresh does not save

    store.removeFolder(photos);
    EXPECT_EQ(pathsOf(store.folders()), (QStringList{support / "Downloads", support / "Documents", support / "Desktop"}));
    // A second store reads the file, which proves that the removal was saved and not just made in
    // memory.
    EXPECT_EQ(pathsOf(DuplicatesStore(support.path()).folders()), pathsOf(store.folders()));

    // Every included folder missing: nothing to scan, even with a left-out
    // folder that exists.
    store.toggleIncluded(support / "Documents");
    // Documents is now left out, and the two folders still included are missing. Including it
    // again is enough to allow a scan.
    EXPECT_TRUE(store.actionDisabled());
    store.toggleIncluded(support / "Documents");
    EXPECT_FALSE(store.actionDisabled());
}

// A folder's volume and whether anything is at its path are read on the
// pool as it is added, and every folder's existence each time the screen
// shows: the GUI thread reads nothing, and decides with what was read.
// Folders picked one after another land in the order picked.
TEST(DuplicatesFolders, TheGuiThreadReadsNothingFromTheDisk)
{
    SupportFolder support;
    const QString photos = support / "Photos";
    ASSERT_TRUE(QDir().mkpath(photos));
    // The functions below may run on several pool threads at once, and all of them use the one
    // list.
    QMutex mutex;
    QStringList guiReads;
    // Holds references to the mutex and the list. Both are declared before the store, so they
    // outlive it and any read it still makes.
    const auto note = [&](const QString& what) {
        QMutexLocker locker(&mutex);
        if (GuiThread::isCurrent())
            guiReads << what;
    };
    DuplicatesStore::Functions f;
    f.volumeFacts = [note](const QString& path) {
        note(s("facts ") + path);
        if (path.startsWith(QLatin1String("/media/")))
            return DuplicatesVolume{s("Backup"), true, false};
        if (path.startsWith(QLatin1String("/net/")))
            return DuplicatesVolume{s("Share"), false, true};
        return DuplicatesVolume{s("Data"), false, false};
    };
    f.exists = [note](const QString& path) {
        note(s("exists ") + path);
        struct stat st {};
        // lstat looks at the link itself, so a link whose target is gone still counts as something
        // at the path.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    };
    DuplicatesStore store(support.path(), f);

    store.addFolder(photos);
    store.addFolder(s("/media/Backup/Photos"));
    // This folder lies inside one whose own addition is still waiting. It is refused only if the
    // first addition has landed by then, which tests the order as well.
    store.addFolder(photos + s("/2024"));
    EXPECT_EQ(store.folders().size(), 3); // nothing is decided before the reads land
    // Both conditions are needed: five folders show that the first two additions landed, and the
    // notice shows that the third was decided.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.folders().size() == 5 && !store.notice().isEmpty(); }));
    EXPECT_EQ(store.folders()[3], (DuplicatesFolder{photos, s("Photos"), true, false, s("Data"), false}));
    EXPECT_EQ(store.folders()[4],
              (DuplicatesFolder{s("/media/Backup/Photos"), s("Photos"), true, true, s("Backup"), true}));
    EXPECT_EQ(store.notice(), s("Already included in Photos."));
    // The home's path matches neither prefix in the fake facts, so it gets the last answer,
    // "Data".
    EXPECT_EQ(store.startupDisk(), s("Data"));
    store.addFolder(s("/net/share/Photos"));
    // An earlier refusal has left its notice behind, so waiting for any notice would end at once;
    // the wait is for this text.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.notice() == u"Network folders can't be scanned yet."; }));
    EXPECT_EQ(store.folders().size(), 5);

    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(photos)));
    store.refreshFolders();
    // The refresh has only been started, so the old value still stands although the folder is
    // already gone.
    EXPECT_FALSE(store.folders()[3].missing);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.folders()[3].missing; }));
    // A pool thread could still be adding to the list. Declared last, the locker lets go before
    // the store is destroyed, so no read is left waiting for the mutex at that point.
    QMutexLocker locker(&mutex);
    EXPECT_TRUE(guiReads.isEmpty()) << guiReads.join(u'\n').toStdString();
}

// A store built without a support folder gets one below the temporary folder. Its folder list is
// never written there, but its history is.
TEST(DuplicatesFolders, WithoutASupportFolderUnderTestsNothingIsKeptButTheHistory)
{
    DuplicatesStore store;
    DuplicatesStore other;
    const QString folder = store.supportDirectory();
    const QString prefix = QDir::tempPath() + QStringLiteral("/larkspan-duplicates-unused-");
    EXPECT_TRUE(folder.startsWith(prefix)) << folder.toStdString();
    // Something has to follow the prefix, or the name would be the bare pattern.
    EXPECT_GT(folder.size(), prefix.size());
    EXPECT_EQ(other.supportDirectory(), folder); // one folder per process
    struct stat st {};
    // lstat doesn't follow links, so a link to a folder would fail the check below.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may list, enter or change the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(store.persists());
    EXPECT_EQ(pathsOf(store.folders()), (QStringList{folder + QStringLiteral("/Downloads"), folder + QStringLiteral("/Documents"),
                                                     folder + QStringLiteral("/Desktop")}));

    // In a store that persists, these steps would write the folders file; here they have to leave
    // none.
    store.toggleIncluded(folder + QStringLiteral("/Desktop"));
    store.addFolder(folder + QStringLiteral("/Photos"));
    store.refreshFolders();
    TestEnvironment::drainPools();
    EXPECT_FALSE(store.folders()[1].missing); // not checked: nothing is kept
    EXPECT_FALSE(QFileInfo::exists(DuplicatesStore::foldersFile(folder)));

    // The folder lasts as long as the process, so an earlier test in it
    // may have written there too: this record adds one entry.
    const auto before = SystemJunkHistory::read(DuplicatesStore::historyFile(folder));
    ASSERT_TRUE(before.hasValue());
    // Just two members are set, which is enough for the history to take the entry.
    SystemJunkHistoryEntry entry;
    entry.startedAt = QStringLiteral("2026-12-17T08:00:00Z");
    entry.trashed = 1;
    // The entry is written in the background, so reading before this wait could miss it.
    waitFor(store.functions().historian(entry));
    const auto history = SystemJunkHistory::read(DuplicatesStore::historyFile(folder));
    ASSERT_TRUE(history.hasValue());
    EXPECT_EQ(history->size(), before->size() + 1);
}

// Follows one store through a full and then an empty report, with searching and selecting in
// between.
TEST(DuplicatesFolders, DerivedValuesFollowTheResults)
{
    SupportFolder support;
    DuplicatesStore store(support.path());
    int badgeChanges = 0;
    // Counts signals, so a change that is announced twice or not at all shows up in the totals
    // below.
    QObject::connect(&store, &DuplicatesStore::reclaimableBytesChanged, [&badgeChanges] { ++badgeChanges; });
    EXPECT_EQ(store.reclaimableBytes(), 0);
    EXPECT_FALSE(store.offersSearch());

    DuplicateScan::Report report;
    // The first argument is the group's id, the second the size of each copy. One copy per group
    // has to stay, so the groups free 1 * 500 and 2 * 1,000,000 bytes, together 2,000,500.
    report.groups = {made(s("small"), 500, {s("/data/b/notes.txt"), s("/data/c/notes.txt")}),
                     made(s("big"), 1'000'000, {s("/data/a/Report.PDF"), s("/data/b/report.pdf"), s("/data/c/x.bin")})};
    store.apply(report);
    EXPECT_EQ(store.phase(), DuplicatesPhase::results);
    EXPECT_EQ(store.reclaimableBytes(), 2'000'500.0);
    EXPECT_EQ(badgeChanges, 1);
    // Megabytes are decimal here: 2,000,500 bytes are spoken as "2.0 megabytes".
    EXPECT_EQ(store.badgeSpeech(), DuplicatesCopy::spoken(2'000'500) + QStringLiteral(" reclaimable from duplicates"));
    EXPECT_TRUE(store.badgeSpeech().startsWith(QStringLiteral("2.0 megabytes"))) << store.badgeSpeech().toStdString();
    EXPECT_TRUE(store.offersSearch());

    // Blanks around the query and its letter case don't count, so it finds both Report.PDF and
    // report.pdf in the big group.
    store.setQuery(s("  PDF \n"));
    QStringList visible;
    for (const DuplicateGroup& group : store.visibleGroups())
        visible << group.id;
    EXPECT_EQ(visible, QStringList{s("big")});
    store.setQuery(s("NOTES"));
    ASSERT_EQ(store.visibleGroups().size(), 1);
    // The selection stays the group the user picked, hidden or not.
    EXPECT_EQ(store.selection(), s("big"));
    // The query now shows only the small group, yet the hidden one is still returned. It became
    // the selection without being set here, although the report lists the small group first.
    EXPECT_EQ(store.selectedGroup()->id, s("big"));
    // An id that matches no group falls back to the first visible one, which under this query is
    // "small".
    store.setSelection(s("gone"));
    EXPECT_EQ(store.selectedGroup()->id, s("small"));
    // With an unknown selection and no visible group there is nothing left to fall back on.
    store.setQuery(s("nothing like it"));
    EXPECT_FALSE(store.selectedGroup().has_value());
    EXPECT_TRUE(store.doneGroups().isEmpty());

    // A report without groups leads to the empty phase, not to results with an empty list, and
    // takes the badge's text away.
    store.apply(DuplicateScan::Report{});
    EXPECT_EQ(store.phase(), DuplicatesPhase::empty);
    EXPECT_EQ(store.reclaimableBytes(), 0);
    EXPECT_EQ(store.badgeSpeech(), QString());
    // The total went from 2,000,500 to 0, which is the second change; the queries and selections
    // in between sent none.
    EXPECT_EQ(badgeChanges, 2);
}

TEST(DuplicatesFolders, GroupOrderAndTheUnreadableLine)
{
    // Order goes by the bytes a group can free, all copies but one: 3 * 10 = 30 here, 1 * 25 = 25
    // for the next and 1 * 30 = 30 for the last.
    const DuplicateGroup four = made(s("four"), 10, {s("/a/z"), s("/b/z"), s("/c/z"), s("/d/z")});
    const DuplicateGroup two = made(s("two"), 25, {s("/a/a"), s("/b/a")});
    const DuplicateGroup alpha = made(s("alpha"), 30, {s("/x/alpha"), s("/y/alpha")});
    // True means that the first group goes before the second: 30 bytes come before 25, although
    // the files of the other group are larger.
    EXPECT_TRUE(DuplicatesStore::sortGroups(four, two));
    EXPECT_FALSE(DuplicatesStore::sortGroups(two, four));
    EXPECT_TRUE(DuplicatesStore::sortGroups(alpha, four)); // 30 each: by name
    EXPECT_FALSE(DuplicatesStore::sortGroups(four, alpha));
    // A group must not come before itself, since sorting needs a strict order.
    EXPECT_FALSE(DuplicatesStore::sortGroups(alpha, alpha));

    // Links are skipped on purpose, so they alone give no line.
    EXPECT_EQ(DuplicatesStore::unreadableLine({{s("/a"), DuplicateSkipReason::symlink}}), QString());
    // Only the two unreadable entries are counted, and the line names the first of them, /b, not
    // the link before it.
    EXPECT_EQ(DuplicatesStore::unreadableLine({{s("/a"), DuplicateSkipReason::symlink},
                                              {s("/b"), DuplicateSkipReason::unreadable},
                                              {s("/c"), DuplicateSkipReason::unreadable}}),
              s("Couldn't read 2 folder(s): /b. macOS didn't give Larkspan access to it."));
}

} // namespace

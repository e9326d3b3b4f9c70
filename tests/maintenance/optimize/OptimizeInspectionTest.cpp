/*
 * Checks what inspection reports for the Optimize tasks and the finders behind it, without running
 * a task. A test writes files into the throwaway home, then calls either inspect, for statuses,
 * notes and ticks, or a single finder, for its exact result. Ages are set against the fixture's
 * fixed `now`, and the same value is passed in, so results do not depend on the clock. Most bad
 * files contain plain garbage, so one that should be passed over shows up as an extra entry if its
 * rule stops working. The path guard is checked here too, against links that lead in and out of
 * the home.
 */
#include "OptimizeHome.h"
#include "maintenance/optimize/OptimizeProtection.h"
#include "maintenance/optimize/OptimizeRunner.h"
#include "support/WithoutCapabilities.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Status = OptimizeTask::Status;
using OptimizeInspectionTest = OptimizeHome;

// An unknown key fails the test but still returns the first task, since a reference has to refer
// to something; the plan must therefore hold at least one. The result points into `plan`, which
// has to outlive it.
const OptimizeTask& taskIn(const OptimizePlan& plan, const char* key)
{
    for (const OptimizeTask& task : plan.tasks) {
        if (task.key == QLatin1String(key))
            return task;
    }
    ADD_FAILURE() << "no task " << key;
    return plan.tasks.first();
}

// 36 characters after the last full stop: a host identifier.
const QString kHost = QStringLiteral("01234567-89AB-CDEF-0123-456789ABCDEF");

TEST_F(OptimizeInspectionTest, AnEmptyHomeIsHealthyWithTheOptInsLeftOptional)
{
    const OptimizePlan plan = OptimizeRunner::inspect(home, now);
    EXPECT_TRUE(plan.didScan);
    EXPECT_TRUE(plan.isDryRun);
    EXPECT_TRUE(plan.transcript.isEmpty());
    // The table below has nine rows with different keys, so together with this count it covers the
    // whole plan.
    ASSERT_EQ(plan.tasks.size(), 9);
    struct Row {
        const char* key;
        Status status;
        const char* label;
        const char* note;
    };
    const QList<Row> rows{
        {"cache_refresh", Status::healthy, "Healthy", "No Quick Look or icon caches to move to the Trash."},
        {"saved_state_cleanup", Status::healthy, "Healthy", "No saved states older than 30\u00a0days."},
        {"fix_broken_configs", Status::healthy, "Healthy", "No corrupt third-party preference files."},
        {"network_optimization", Status::unknown, "Optional", "Opt in to flush DNS. This asks for an admin password."},
        {"sqlite_vacuum", Status::unavailable, "Unavailable", "No Mail, Safari, or Messages databases."},
        {"prevent_network_dsstore", Status::unknown, "Optional",
         "Opt in to change a Finder preference. This does not delete files."},
        {"shared_file_list_repair", Status::healthy, "Healthy", "No corrupt shared file lists."},
        {"disk_verify", Status::skipped, "Skipped",
         "Left off. diskutil verifyVolume cannot be interrupted and can freeze the Mac."},
        {"launch_agents_cleanup", Status::healthy, "Healthy", "Every Launch Agent program is still there."},
    };
    for (const Row& row : rows) {
        const OptimizeTask& task = taskIn(plan, row.key);
        SCOPED_TRACE(row.key);
        EXPECT_EQ(task.status, row.status);
        EXPECT_EQ(task.statusLabel(), QString::fromUtf8(row.label));
        EXPECT_EQ(task.note, QString::fromUtf8(row.note));
        // Nothing starts ticked when there is nothing to do, and that includes the two opt-in
        // tasks.
        EXPECT_FALSE(task.isSelected);
    }
}

TEST_F(OptimizeInspectionTest, EachTaskFindsItsWorkAndTicksIt)
{
    folderAt(QStringLiteral("Library/Caches/com.apple.iconservices"));
    // Three folders are 40 days old and one is an hour old. old.other lacks the suffix, so the
    // note counts 2.
    for (const char* name : {"a.savedState", "b.savedState", "young.savedState", "old.other"})
        ageBy(folderAt(QStringLiteral("Library/Saved Application State/") + QLatin1String(name)), now,
              QLatin1String(name) == QLatin1String("young.savedState") ? 3600 : 40 * 86400);
    // Five preference files, of which two count: org.example.broken and the ByHost file of
    // org.example.tool. The good one parses, and the com.apple files are passed over although they
    // hold garbage, in ByHost as well.
    write(QStringLiteral("Library/Preferences/org.example.broken.plist"), "garbage");
    write(QStringLiteral("Library/Preferences/org.example.good.plist"), xmlList({{"k", 1}}));
    write(QStringLiteral("Library/Preferences/com.apple.broken.plist"), "garbage");
    write(QStringLiteral("Library/Preferences/ByHost/com.apple.finder.") + kHost + QStringLiteral(".plist"), "garbage");
    write(QStringLiteral("Library/Preferences/ByHost/org.example.tool.") + kHost + QStringLiteral(".plist"), "garbage");
    // An empty file will do: inspection goes by the database being there, not by its content.
    write(QStringLiteral("Library/Mail/V9/MailData/Envelope Index"), "");
    // The suffix matches in capitals too, so this is the one corrupt list counted. fine.sfl2
    // parses, and notes.txt has another suffix.
    write(QStringLiteral("Library/Application Support/com.apple.sharedfilelist/Recent.SFL2"), "garbage");
    write(QStringLiteral("Library/Application Support/com.apple.sharedfilelist/fine.sfl2"), binaryList({{"a", "b"}}));
    write(QStringLiteral("Library/Application Support/com.apple.sharedfilelist/notes.txt"), "garbage");
    // The missing program's agent is named in the note by its file name; the one that starts
    // /bin/sh stays out of it.
    write(QStringLiteral("Library/LaunchAgents/org.gone.plist"), xmlList({{"Program", "/nonexistent/bin/agent"}}));
    write(QStringLiteral("Library/LaunchAgents/org.here.plist"), xmlList({{"Program", "/bin/sh"}}));

    const OptimizePlan plan = OptimizeRunner::inspect(home, now);
    struct Row {
        const char* key;
        const char* note;
    };
    const QList<Row> rows{
        {"cache_refresh", "Quick Look and icon caches can move to the Trash."},
        {"saved_state_cleanup", "2 saved states older than 30\u00a0days."},
        {"fix_broken_configs", "2 corrupt preference files."},
        {"sqlite_vacuum", "Databases can be compacted. A running app is skipped."},
        {"shared_file_list_repair", "1 corrupt shared file list."},
        {"launch_agents_cleanup", "org.gone.plist"},
    };
    for (const Row& row : rows) {
        const OptimizeTask& task = taskIn(plan, row.key);
        SCOPED_TRACE(row.key);
        EXPECT_EQ(task.status, Status::needsAttention);
        EXPECT_EQ(task.note, QString::fromUtf8(row.note));
        EXPECT_TRUE(task.isSelected);
    }
    // Findings elsewhere do not tick these three: two wait for the user to opt in, and the disk
    // check is left off.
    EXPECT_FALSE(taskIn(plan, "network_optimization").isSelected);
    EXPECT_FALSE(taskIn(plan, "prevent_network_dsstore").isSelected);
    EXPECT_FALSE(taskIn(plan, "disk_verify").isSelected);
    // Inspection counts the preferences of running applications too; the
    // run leaves them alone.
    EXPECT_EQ(OptimizeRunner::corruptPreferences(home, {QStringLiteral("org.example.tool")}),
              QStringList{at(QStringLiteral("Library/Preferences/org.example.broken.plist"))});
}

TEST_F(OptimizeInspectionTest, ASavedStateIsOldOnlyPastThirtyDaysToTheSecond)
{
    const QString exactly = folderAt(QStringLiteral("Library/Saved Application State/exactly.savedState"));
    const QString past = folderAt(QStringLiteral("Library/Saved Application State/past.savedState"));
    // 30 days are 2'592'000 seconds. A state of exactly that age stays; one second more makes it
    // old.
    ageBy(exactly, now, 2'592'000);
    ageBy(past, now, 2'592'001);
    EXPECT_EQ(OptimizeRunner::oldSavedStates(home, now), QStringList{past});
    // A path that cannot be found has age 0, so it does not pass for an old state.
    EXPECT_EQ(OptimizeRunner::age(at(QStringLiteral("missing")), now), 0);
    EXPECT_EQ(taskIn(OptimizeRunner::inspect(home, now), "saved_state_cleanup").note,
              QStringLiteral("1 saved state older than 30\u00a0days."));
}

TEST_F(OptimizeInspectionTest, OnlyAReadableFileThatFailsToParseIsACorruptPreference)
{
    const QString outsideGarbage = write(outside + QStringLiteral("/garbage.plist"), "garbage");
    // `make` creates the item at the path it is given, and `corrupt` says whether that path
    // belongs in the result. The loop builds the expected list from the same table, so a new case
    // needs one row.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool corrupt;
    };
    // Corrupt means that the content was read and did not parse. The old text form counts as a
    // list, with white space before its bracket too. Links are not reported wherever they lead:
    // org.linkin points at a file that is listed, but under its own path. A pipe, a folder and a
    // file one byte over the size limit are not judged, so they do not count as corrupt.
    const QList<Case> cases{
        {"org.empty", [&](const QString& p) { write(p, ""); }, true},
        {"org.garbage", [&](const QString& p) { write(p, "\x00\x01 not a list"); }, true},
        {"org.truncated", [&](const QString& p) { write(p, xmlList({{"a", "b"}}).left(60)); }, true},
        {"org.xml", [&](const QString& p) { write(p, xmlList({{"a", "b"}})); }, false},
        {"org.binary", [&](const QString& p) { write(p, binaryList({{"a", 1}})); }, false},
        {"org.textform", [&](const QString& p) { write(p, "{ Key = Value; }"); }, false},
        {"org.textarray", [&](const QString& p) { write(p, " \n\t( one, two )"); }, false},
        {"org.linkout", [&](const QString& p) { link(p, outsideGarbage); }, false},
        {"org.linkin", [&](const QString& p) { link(p, at(QStringLiteral("Library/Preferences/org.garbage.plist"))); }, false},
        {"org.fifo", [&](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, false},
        {"org.huge", [&](const QString& p) { write(p, QByteArray(PropertyList::kFileLimit + 1, 'x')); }, false},
        {"org.folder", [&](const QString& p) { QDir().mkpath(p); }, false},
    };
    // Made first because mkfifo creates no parent folders.
    folderAt(QStringLiteral("Library/Preferences"));
    QStringList expected;
    for (const Case& c : cases) {
        const QString path = at(QStringLiteral("Library/Preferences/")) + QLatin1String(c.name) + QStringLiteral(".plist");
        c.make(path);
        if (c.corrupt)
            expected.append(path);
    }
    // Neither is a candidate: the first has no domain before the suffix, the second has a
    // different suffix.
    write(QStringLiteral("Library/Preferences/.plist"), "garbage");
    write(QStringLiteral("Library/Preferences/org.notes.txt"), "garbage");
    // Both lists are sorted, so the order in which the folder is read does not matter here.
    expected.sort();
    QStringList found = OptimizeRunner::corruptPreferences(home, {});
    found.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(OptimizeInspectionTest, APreferenceTheUserCannotReadCountsAsValid)
{
    const QString path = write(QStringLiteral("Library/Preferences/org.closed.plist"), "garbage");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    // Without capabilities mode 0 really does prevent reading. A file that could not be read has
    // not been shown to be corrupt, and reporting it would offer to move away what may be a good
    // file.
    const std::optional<bool> valid = WithoutCapabilities::run([&] { return OptimizeRunner::isPropertyList(path); });
    if (!valid)
        GTEST_SKIP() << "capabilities cannot be dropped here";
    EXPECT_TRUE(*valid);
    EXPECT_FALSE(OptimizeRunner::isPropertyList(path)); // root reads it: garbage
}

// A ByHost name is the domain, a full stop, the 36-character host identifier and the suffix. The
// identifier has to come off before the domain is compared with com.apple or with the running
// applications.
TEST_F(OptimizeInspectionTest, HostIdentifiersAreTakenOffTheDomain)
{
    const QString byHost = QStringLiteral("Library/Preferences/ByHost/");
    // Reduces to com.apple.dock, so it is missing from both results below.
    write(byHost + QStringLiteral("com.apple.dock.") + kHost + QStringLiteral(".plist"), "garbage");
    const QString thirdParty = write(byHost + QStringLiteral("org.tool.") + kHost + QStringLiteral(".plist"), "garbage");
    // 35 characters: part of the domain, which then runs as its own name.
    const QString shortSuffix = write(byHost + QStringLiteral("org.tool.") + kHost.left(35) + QStringLiteral(".plist"), "garbage");
    // With org.tool running, its own file is left alone. The 35-character ending is not removed,
    // so that file's domain is longer than org.tool and does not match the running application.
    EXPECT_EQ(OptimizeRunner::corruptPreferences(home, {QStringLiteral("org.tool")}), QStringList{shortSuffix});
    QStringList all = OptimizeRunner::corruptPreferences(home, {});
    all.sort();
    // The short name sorts first: after the 35 shared characters it has a full stop, which comes
    // before the F of the full identifier.
    EXPECT_EQ(all, (QStringList{shortSuffix, thirdParty}));
}

// Each case overwrites the same file and reads it back as a set of keys. Blank lines yield no key,
// and neither the order nor the kind of line end matters.
TEST_F(OptimizeInspectionTest, TheExclusionsFileByLineEnds)
{
    const QString file = QStringLiteral(".config/zive/whitelist_optimize");
    struct Case {
        const char* name;
        QByteArray bytes;
        QSet<QString> keys;
    };
    // C2 85 is U+0085; E2 80 A8 and E2 80 A9 are U+2028 and U+2029. A # starts a comment only at
    // the beginning of a line, so "key # trailing" stays one key. One invalid byte sequence
    // rejects the whole file, including the good line before it, and a file of 2 MiB gives no
    // keys. The byte-order mark is a separate literal because the c of cache_refresh would
    // otherwise be read as another hex digit of \xbf.
    const QList<Case> cases{
        {"line feeds", "cache_refresh\nsqlite_vacuum\n", {"cache_refresh", "sqlite_vacuum"}},
        {"carriage returns", "cache_refresh\rsqlite_vacuum", {"cache_refresh", "sqlite_vacuum"}},
        {"CRLF", "cache_refresh\r\n\r\nsqlite_vacuum\r\n", {"cache_refresh", "sqlite_vacuum"}},
        {"next line", "cache_refresh\xc2\x85sqlite_vacuum", {"cache_refresh", "sqlite_vacuum"}},
        {"line separator", "cache_refresh\xe2\x80\xa8sqlite_vacuum\xe2\x80\xa9x", {"cache_refresh", "sqlite_vacuum", "x"}},
        {"tabs and spaces", " \tcache_refresh \t\n\t\n", {"cache_refresh"}},
        {"comments", "# cache_refresh\n#sqlite_vacuum\nkey # trailing", {"key # trailing"}},
        {"byte-order mark", "\xef\xbb\xbf" "cache_refresh", {"cache_refresh"}},
        {"invalid UTF-8", "cache_refresh\n\xff\xfe\n", {}},
        {"huge", QByteArray(2 * 1024 * 1024, 'a'), {}},
    };
    for (const Case& c : cases) {
        write(file, c.bytes);
        EXPECT_EQ(OptimizeRunner::whitelistKeys(home), c.keys) << c.name;
    }

    // The user's configuration may live elsewhere behind a link; a pipe in
    // its place is never waited on.
    QFile::remove(at(file));
    // The target lies outside the home and is still read, unlike a linked preference file, which
    // is passed over.
    link(file, write(outside + QStringLiteral("/kept"), "launch_agents_cleanup\n"));
    EXPECT_EQ(OptimizeRunner::whitelistKeys(home), QSet<QString>{QStringLiteral("launch_agents_cleanup")});
    // Removes the link and not its target; mkfifo would fail with the name still taken.
    QFile::remove(at(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(file)).constData(), 0600), 0);
    EXPECT_TRUE(OptimizeRunner::whitelistKeys(home).isEmpty());
}

TEST_F(OptimizeInspectionTest, ExcludedTasksAreWhitelistedWithTheirFindingsNote)
{
    folderAt(QStringLiteral("Library/Caches/com.apple.QuickLook.thumbnailcache"));
    write(QStringLiteral("Library/Safari/History.db"), "");
    // Three rules in one file: spaces around a key are trimmed, a line starting with # excludes
    // nothing, and a key may name a task that is skipped anyway.
    write(QStringLiteral(".config/zive/whitelist_optimize"), "  cache_refresh  \n# sqlite_vacuum\n\ndisk_verify\n");
    const OptimizePlan plan = OptimizeRunner::inspect(home, now);
    const OptimizeTask& cache = taskIn(plan, "cache_refresh");
    // An exclusion changes the status and the tick, not the finding: the note still says what
    // could be moved, and the user may still choose the task.
    EXPECT_EQ(cache.status, Status::whitelisted);
    EXPECT_EQ(cache.note, QStringLiteral("Quick Look and icon caches can move to the Trash."));
    EXPECT_FALSE(cache.isSelected);
    EXPECT_TRUE(cache.canChoose());
    EXPECT_EQ(taskIn(plan, "sqlite_vacuum").status, Status::needsAttention);
    EXPECT_TRUE(taskIn(plan, "sqlite_vacuum").isSelected);
    // Skipped takes precedence over the exclusion.
    EXPECT_EQ(taskIn(plan, "disk_verify").status, Status::skipped);
}

// The guard judges where a path leads, not how it is spelled: a link inside the home is allowed if
// its target is inside too, and blocked if it leads out, even when the target does not exist.
TEST_F(OptimizeInspectionTest, TheGuardKeepsEverythingInsideTheHome)
{
    const QString out = write(outside + QStringLiteral("/file"), "x");
    const QString inside = write(QStringLiteral("Library/file"), "x");
    link(QStringLiteral("Library/out"), out);
    link(QStringLiteral("Library/in"), inside);
    link(QStringLiteral("Library/outFolder"), outside);
    link(QStringLiteral("Library/dangling"), outside + QStringLiteral("/none/none"));
    // Each case brings its own home because the last rows place the home itself under /usr, /opt
    // or /private. There everything tried is blocked, the home included, although the paths lie
    // inside it.
    struct Case {
        QString path;
        QString home;
        bool blocked;
    };
    // The home itself and a file not yet made in it are allowed. Blocked are the folder above it,
    // a way out through "..", and a sibling such as "home2", which merely begins with the same
    // characters.
    const QList<Case> cases{
        {home, home, false},
        {inside, home, false},
        {at(QStringLiteral("Library/not-yet")), home, false},
        {at(QStringLiteral("Library/in")), home, false},
        {at(QStringLiteral("Library/out")), home, true},
        {at(QStringLiteral("Library/outFolder/file")), home, true},
        // Not there yet, below a folder that leads out: a write would land outside.
        {at(QStringLiteral("Library/outFolder/new.plist")), home, true},
        {at(QStringLiteral("Library/dangling")), home, true},
        {folder.path(), home, true},
        {home + QStringLiteral("/../outside/file"), home, true},
        {home + QStringLiteral("2/file"), home, true},
        {QStringLiteral("/etc/passwd"), home, true},
        {QStringLiteral("/usr/home/u/file"), QStringLiteral("/usr/home/u"), true},
        {QStringLiteral("/usr/home/u"), QStringLiteral("/usr/home/u"), true},
        {QStringLiteral("/opt/u/file"), QStringLiteral("/opt/u"), true},
        {QStringLiteral("/private/tmp/u/file"), QStringLiteral("/private/tmp/u/"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptimizeProtection::blocks(c.path, c.home), c.blocked) << qPrintable(c.path);

    struct Location {
        const char* path;
        bool system;
    };
    // Matched by whole path components, from the root and with case: /usr/lib belongs to /usr,
    // while /usrx, /Private/x, /home/u/usr and the relative "usr" do not.
    for (const Location& l : QList<Location>{{"/usr", true}, {"/usr/lib", true}, {"/private", true}, {"/opt/x", true},
                                              {"/usrx", false}, {"/Private/x", false}, {"/home/u/usr", false}, {"usr", false}})
        EXPECT_EQ(OptimizeProtection::isSystemLocation(QString::fromUtf8(l.path)), l.system) << l.path;
}

// An agent is reported when its program can be determined and is not there. A file that names no
// usable program is left out, since nothing can be said to be missing.
TEST_F(OptimizeInspectionTest, LaunchAgentsWithOddProgramValues)
{
    const QString agents = QStringLiteral("Library/LaunchAgents/");
    // A relative Program is still taken as the program and reported, whereas c.argsrelative, with
    // a relative first argument, yields no program at all.
    write(agents + QStringLiteral("a.relative.plist"), xmlList({{"Program", "bin/nowhere-relative"}}));
    // Program is a number here and is ignored, so the first argument, /bin/sh, is used. It exists,
    // and the agent is not reported.
    write(agents + QStringLiteral("b.present.plist"), xmlList({{"Program", 7}, {"ProgramArguments", QVariantList{"/bin/sh", "-c"}}}));
    write(agents + QStringLiteral("c.argsrelative.plist"), xmlList({{"ProgramArguments", QVariantList{"nowhere", "x"}}}));
    // One argument that is not a string discards the list, although the first names a program that
    // does not exist.
    write(agents + QStringLiteral("d.argsmixed.plist"), xmlList({{"ProgramArguments", QVariantList{"/nowhere/x", 3}}}));
    // An empty Program does not hide the agent: it is still reported.
    write(agents + QStringLiteral("e.emptyprogram.plist"),
          xmlList({{"Program", ""}, {"ProgramArguments", QVariantList{"/nowhere/tool"}}}));
    // This parses as a property list, but its top level is an array and has no keys to look up.
    write(agents + QStringLiteral("f.array.plist"), PropertyList::toXml(QVariantList{"/nowhere"}));
    write(agents + QStringLiteral("g.garbage.plist"), "garbage");
    write(agents + QStringLiteral("h.emptyargs.plist"), xmlList({{"ProgramArguments", QVariantList{}}}));
    // The linked agent names a missing program as well, but it lies outside the home and is not
    // reported.
    link(agents + QStringLiteral("i.linkout.plist"),
         write(outside + QStringLiteral("/agent.plist"), xmlList({{"Program", "/nowhere/outside"}})));
    write(agents + QStringLiteral("j.notalist.txt"), xmlList({{"Program", "/nowhere/txt"}}));
    EXPECT_EQ(OptimizeRunner::missingLaunchAgents(home),
              (QStringList{"a.relative.plist", "e.emptyprogram.plist"}));
    EXPECT_EQ(OptimizeRunner::launchProgram(at(agents + QStringLiteral("b.present.plist"))), QStringLiteral("/bin/sh"));
    EXPECT_EQ(OptimizeRunner::launchProgram(at(agents + QStringLiteral("c.argsrelative.plist"))), std::nullopt);
}

TEST_F(OptimizeInspectionTest, DatabasesAreListedInTableOrder)
{
    // Created in a different order from the one expected, so the result has to come from the
    // finder's own ordering.
    for (const char* path : {"Library/Safari/TopSites.db", "Library/Mail/V9/MailData/Envelope Index",
                             "Library/Safari/History.db", "Library/Mail/V10/MailData/Envelope Index"})
        write(QString::fromUtf8(path), "");
    QStringList names;
    for (const OptimizeRunner::NamedDatabase& database : OptimizeRunner::namedDatabases(home))
        names.append(database.name + QLatin1Char(':') + database.path.mid(home.size() + 1));
    // Mail comes before Safari, and History.db before TopSites.db. Among the Mail versions V10
    // precedes V9, as in text order, where 1 comes before 9.
    EXPECT_EQ(names, (QStringList{"Mail:Library/Mail/V10/MailData/Envelope Index", "Mail:Library/Mail/V9/MailData/Envelope Index",
                                  "Safari:Library/Safari/History.db", "Safari:Library/Safari/TopSites.db"}));
}

} // namespace

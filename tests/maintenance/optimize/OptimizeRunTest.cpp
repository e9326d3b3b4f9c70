/*
 * Runs the optimizer against a throwaway home and checks what it moved, wrote, ran and reported.
 * The usual path is to adopt the home as a fixture, fill it with files, let inspect() build a
 * plan, adjust the ticks and hand the plan to apply(); the returned plan carries statuses and
 * notes, while the runtime's doubles hold the commands and prompts. Other tests call a single step
 * directly, to reach a case that a whole run would not. Files must be in place before inspect() or
 * a listing, because those decide what the later steps work on.
 */
#include "OptimizeHome.h"
#include "maintenance/optimize/OptimizeRunner.h"
#include "platform/ChildProcess.h"
#include "system/runtime/SudoAuth.h"

#include "support/InodeReuse.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUrl>
#include "support/TestEnvironment.h"

namespace {

using Status = OptimizeTask::Status;
using OptimizeRunTest = OptimizeHome;

// A missing key fails the test and yields the first task, so expectations that follow such a
// failure are about the wrong task. It takes a plan that can be changed, hence the const_cast
// where a finished run is only read.
OptimizeTask& taskIn(OptimizePlan& plan, const char* key)
{
    for (OptimizeTask& task : plan.tasks) {
        if (task.key == QLatin1String(key))
            return task;
    }
    ADD_FAILURE() << "no task " << key;
    return plan.tasks.first();
}

// A real database built by the real tool, with rows deleted so that
// compaction has work to do.
void makeDatabase(const QString& path, bool damaged = false)
{
    // sqlite3 creates a missing file but not its missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Inserts 2000 rows of 80 hex digits, then deletes those with an even key, leaving 1000. The
    // freed pages stay in the file until VACUUM rebuilds it, which is what lets a test see the
    // size drop. Random text keeps the rows from being alike.
    QString script = QStringLiteral(
        "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT); CREATE INDEX tb ON t(b);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
        " INSERT INTO t(b) SELECT hex(randomblob(40)) FROM n; DELETE FROM t WHERE a % 2 = 0;");
    if (damaged) {
        // The index then disagrees with its table: the integrity check reports it.
        script += QStringLiteral("PRAGMA writable_schema = ON;"
                                 "UPDATE sqlite_schema SET sql = 'CREATE INDEX tb ON t(a)' WHERE name = 'tb';");
    }
    QProcess sqlite;
    sqlite.start(QStringLiteral("/usr/bin/sqlite3"), {path, script});
    // A fatal assertion leaves only this helper, not the test that called it, so the caller
    // carries on after the failure is recorded.
    ASSERT_TRUE(sqlite.waitForFinished(TestEnvironment::patienceMs()));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().constData();
}

QByteArray bytesOf(const QString& path)
{
    // A file that cannot be opened reads as empty, so this does not tell a missing file from an
    // empty one; where that matters the tests check for the file separately.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tool is handed the file read-write, never to be created.
QString sqliteLine(const QString& path, const char* statement)
{
    // The path becomes part of a URI, so special characters are percent-encoded while slashes
    // stay: "Envelope Index" turns into "Envelope%20Index". With mode=rw a missing file is an
    // error, where a plain path would have made a new database.
    return QStringLiteral("/usr/bin/sqlite3 file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
        + QStringLiteral("?mode=rw ") + QLatin1String(statement);
}

// Flattens each command to one line for comparing. Argument boundaries are lost this way, so a
// test that cares about them has to look at the lists themselves.
QStringList joined(const QList<QStringList>& commands)
{
    QStringList lines;
    for (const QStringList& command : commands)
        lines.append(command.join(QLatin1Char(' ')));
    return lines;
}

TEST_F(OptimizeRunTest, AFixtureRunMovesCompactsWritesAndRecordsInOrder)
{
    if (!ChildProcess::isExecutableFile(QStringLiteral("/usr/bin/sqlite3")))
        GTEST_SKIP() << "sqlite3 is missing (scripts/setup.sh installs it)";
    // Answers the admin prompt with yes for this run. Without the variable the prompt counts as
    // refused, as the next test relies on.
    adoptAsFixture({{QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("1")}});
    const QString cache = folderAt(QStringLiteral("Library/Caches/com.apple.iconservices.store"));
    write(cache + QStringLiteral("/entry"), "x");
    const QString oldState = folderAt(QStringLiteral("Library/Saved Application State/org.gone.savedState"));
    const QString runningState = folderAt(QStringLiteral("Library/Saved Application State/org.running.savedState"));
    // Both states get the same age, so only the set of running apps can explain why one is moved
    // and the other stays. The two corrupt preference files below form the same kind of pair.
    ageBy(oldState, now, 60 * 86400);
    ageBy(runningState, now, 60 * 86400);
    const QString corrupt = write(QStringLiteral("Library/Preferences/org.broken.plist"), "garbage");
    const QString runningCorrupt = write(QStringLiteral("Library/Preferences/org.running.plist"), "garbage");
    const QString mail = at(QStringLiteral("Library/Mail/V10/MailData/Envelope Index"));
    const QString history = at(QStringLiteral("Library/Safari/History.db"));
    const QString topSites = at(QStringLiteral("Library/Safari/TopSites.db"));
    // Two of the three belong to Safari, so the note can name the app once while two files are
    // left alone.
    for (const QString& path : {mail, history, topSites})
        makeDatabase(path);
    const QString sharedList = write(QStringLiteral("Library/Application Support/com.apple.sharedfilelist/a.sfl2"), "x");
    // The program path does not exist, which makes this agent worth reporting. The task names the
    // file and leaves it in place.
    write(QStringLiteral("Library/LaunchAgents/org.gone.plist"), xmlList({{"Program", "/nowhere/agent"}}));
    // Taken before the run: a size for the database that should shrink, and full bytes for one
    // that must not change at all.
    const qint64 mailBefore = QFileInfo(mail).size();
    const QByteArray safariBefore = bytesOf(history);

    OptimizePlan plan = OptimizeRunner::inspect(home, now);
    // Both tasks are opt-in and start unticked in the catalogue, so a run would pass over them
    // without this.
    taskIn(plan, "network_optimization").isSelected = true;
    taskIn(plan, "prevent_network_dsstore").isSelected = true;
    // The running apps are given as data, so the result does not depend on what is open on the
    // computer running the test.
    const QSet<QString> running{QStringLiteral("org.running"), QStringLiteral("com.apple.Safari")};
    const OptimizePlan ran = TestEnvironment::offGuiThread([&] { return OptimizeRunner::apply(plan, home, now, running); });

    struct Row {
        const char* key;
        Status status;
        const char* note;
    };
    // The notes are compared whole, counts included, so each number must match the files laid out
    // above: one cache, one state without a running owner, one corrupt file without one, one
    // shared list. disk_verify was never ticked and still gets a reason for being skipped.
    const QList<Row> rows{
        {"cache_refresh", Status::applied, "Moved 1 cache to the Trash and reloaded Quick Look."},
        {"saved_state_cleanup", Status::applied, "Moved 1 saved state to the Trash."},
        {"fix_broken_configs", Status::applied, "Moved 1 corrupt preference file to the Trash."},
        {"network_optimization", Status::applied, "Flushed the DNS cache."},
        {"sqlite_vacuum", Status::applied, "Compacted 1 database. Left Safari alone because the app is running."},
        {"prevent_network_dsstore", Status::applied,
         "Finder will not write .DS_Store on network and USB volumes. No files were deleted."},
        {"shared_file_list_repair", Status::applied, "Moved 1 shared file list to the Trash."},
        {"disk_verify", Status::skipped, "Left off. diskutil verifyVolume cannot be interrupted and can freeze the Mac."},
        {"launch_agents_cleanup", Status::applied, "Missing programs: org.gone.plist. Nothing was removed."},
    };
    for (const Row& row : rows) {
        const OptimizeTask& task = taskIn(const_cast<OptimizePlan&>(ran), row.key);
        SCOPED_TRACE(row.key);
        EXPECT_EQ(task.status, row.status);
        EXPECT_EQ(task.note, QString::fromUtf8(row.note));
        // A finished run clears the ticks, so applying the returned plan again does not repeat the
        // work.
        EXPECT_FALSE(task.isSelected);
    }
    EXPECT_TRUE(ran.didScan);
    EXPECT_FALSE(ran.isDryRun);

    // Moves landed in the fixture's Trash; what a running app owns stayed.
    EXPECT_FALSE(present(cache));
    EXPECT_FALSE(present(oldState));
    EXPECT_FALSE(present(corrupt));
    EXPECT_FALSE(present(sharedList));
    EXPECT_TRUE(present(runningState));
    EXPECT_TRUE(present(runningCorrupt));
    QStringList landed = trashed();
    // Sorted so that the order in which the Trash is listed does not matter.
    landed.sort();
    EXPECT_EQ(landed, (QStringList{"a.sfl2", "com.apple.iconservices.store", "org.broken.plist", "org.gone.savedState"}));

    // Compacted for real; Safari's files never opened.
    EXPECT_LT(QFileInfo(mail).size(), mailBefore);
    EXPECT_EQ(bytesOf(history), safariBefore);

    // The Finder preference written into the fixture as an XML list.
    const QString preference = at(QStringLiteral("Library/Preferences/com.apple.desktopservices.plist"));
    // Checked on the raw bytes, since the parsed map below would not show which format the file
    // was written in.
    EXPECT_TRUE(bytesOf(preference).startsWith("<?xml"));
    EXPECT_EQ(PropertyList::readFile(preference).toMap(),
              (QVariantMap{{"DSDontWriteNetworkStores", true}, {"DSDontWriteUSBStores", true}}));

    const auto doubles = LarkspanRuntime::currentDoubles();
    ASSERT_TRUE(doubles);
    // One prompt and one drop of the timestamp cover both admin commands.
    EXPECT_EQ(doubles->adminPromptCount, 1);
    EXPECT_EQ(doubles->sudoKCount, 1);
    // The privileged commands appear here and again among the user commands below, where their
    // place relative to the other work can be seen.
    EXPECT_EQ(doubles->adminCommands, OptimizePlan::dnsArguments());
    // The order is part of the test. The flush comes first although its task is fourth in the
    // plan, and the timestamp is dropped by "sudo -k" before any other task's command runs. The
    // integrity check precedes VACUUM, and no line names a Safari database.
    EXPECT_EQ(joined(doubles->userCommands),
              (QStringList{"/usr/bin/dscacheutil -flushcache", "/usr/bin/killall -HUP mDNSResponder", "/usr/bin/sudo -k",
                           "/usr/bin/qlmanage -r", sqliteLine(mail, "PRAGMA integrity_check;"), sqliteLine(mail, "VACUUM;"),
                           "/usr/bin/defaults write com.apple.desktopservices DSDontWriteNetworkStores -bool true",
                           "/usr/bin/defaults write com.apple.desktopservices DSDontWriteUSBStores -bool true"}));
    EXPECT_TRUE(QFileInfo::exists(LarkspanRuntime::doubledCommandsPath(home)));
}

TEST_F(OptimizeRunTest, ARefusedGrantSkipsOnlyTheFlushAndStillDropsTheTimestamp)
{
    // Adopted without the grant variable, so the request for admin access is turned down.
    adoptAsFixture();
    // Gives an unprivileged task something to report, to show that the refusal does not end the
    // run.
    write(QStringLiteral("Library/LaunchAgents/org.gone.plist"), xmlList({{"Program", "/nowhere/agent"}}));
    OptimizePlan plan = OptimizeRunner::inspect(home, now);
    taskIn(plan, "network_optimization").isSelected = true;
    const OptimizePlan ran = TestEnvironment::offGuiThread([&] { return OptimizeRunner::apply(plan, home, now, {}); });
    const OptimizeTask& dns = taskIn(const_cast<OptimizePlan&>(ran), "network_optimization");
    EXPECT_EQ(dns.status, Status::skipped);
    EXPECT_EQ(dns.note, QStringLiteral("Admin access was cancelled, so DNS was not flushed."));
    EXPECT_EQ(taskIn(const_cast<OptimizePlan&>(ran), "launch_agents_cleanup").status, Status::applied);
    const auto doubles = LarkspanRuntime::currentDoubles();
    // The prompt was made once and the timestamp was dropped once, even though no admin command
    // ran in between.
    EXPECT_EQ(doubles->adminPromptCount, 1);
    EXPECT_EQ(doubles->sudoKCount, 1);
    EXPECT_TRUE(doubles->adminCommands.isEmpty());
}

TEST_F(OptimizeRunTest, WithoutTheFlushTickedNothingAsksAndAnEmptySelectionChangesNothing)
{
    // Access would be granted here, so the zero counts below mean that nobody asked, not that the
    // answer was no.
    adoptAsFixture({{QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("1")}});
    write(QStringLiteral("Library/LaunchAgents/org.gone.plist"), xmlList({{"Program", "/nowhere/agent"}}));
    OptimizePlan plan = OptimizeRunner::inspect(home, now);
    const OptimizePlan ran = TestEnvironment::offGuiThread([&] { return OptimizeRunner::apply(plan, home, now, {}); });
    // Compares the whole task, so neither its status nor its note may change when it is not part
    // of the selection.
    EXPECT_EQ(taskIn(const_cast<OptimizePlan&>(ran), "network_optimization"), taskIn(plan, "network_optimization"));
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->adminPromptCount, 0);
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->sudoKCount, 0);

    // The first run has cleared its ticks, which makes its result an empty selection for the
    // second.
    OptimizePlan again = ran;
    const OptimizePlan second = TestEnvironment::offGuiThread([&] { return OptimizeRunner::apply(again, home, now, {}); });
    // An applied plan is not a dry run, so that flag is fixed before comparing; the rest must come
    // back exactly as it went in.
    again.isDryRun = false;
    EXPECT_EQ(second, again);
}

TEST_F(OptimizeRunTest, ADamagedOrLinkedDatabaseIsLeftUntouched)
{
    if (!ChildProcess::isExecutableFile(QStringLiteral("/usr/bin/sqlite3")))
        GTEST_SKIP() << "sqlite3 is missing (scripts/setup.sh installs it)";
    adoptAsFixture();
    const QString damaged = at(QStringLiteral("Library/Mail/V10/MailData/Envelope Index"));
    makeDatabase(damaged, true);
    const QString outsideDatabase = outside + QStringLiteral("/chat.db");
    makeDatabase(outsideDatabase);
    // The path lies inside the home but the file it leads to does not, so a check of the path's
    // text alone would accept it.
    link(QStringLiteral("Library/Messages/chat.db"), outsideDatabase);
    const QByteArray damagedBefore = bytesOf(damaged);
    const QByteArray outsideBefore = bytesOf(outsideDatabase);

    const OptimizeRunner::Finding found = TestEnvironment::offGuiThread([&] {
        // Index 4 is sqlite_vacuum. Calling perform() runs that one task without inspecting the
        // home or going by ticks.
        return OptimizeRunner::perform(OptimizePlan::catalog()[4], home, now, {}, false);
    });
    // Leaving both databases alone is not a failure: the task still ends as applied, with a count
    // of zero.
    EXPECT_EQ(found, (OptimizeRunner::Finding{Status::applied, QStringLiteral("Compacted 0 databases.")}));
    EXPECT_EQ(bytesOf(damaged), damagedBefore);
    EXPECT_EQ(bytesOf(outsideDatabase), outsideBefore);
    // The damaged one was checked, never compacted; the link out never opened.
    EXPECT_EQ(joined(LarkspanRuntime::currentDoubles()->userCommands),
              QStringList{sqliteLine(damaged, "PRAGMA integrity_check;")});
}

// Listed, then gone or replaced before its turn: never opened, so never
// made again as an empty database, and named as skipped. A file made in
// the place of a removed one, which may be given its inode number, is
// another file too.
TEST_F(OptimizeRunTest, ADatabaseGoneSinceItWasListedIsSkipped)
{
    if (!ChildProcess::isExecutableFile(QStringLiteral("/usr/bin/sqlite3")))
        GTEST_SKIP() << "sqlite3 is missing (scripts/setup.sh installs it)";
    adoptAsFixture();
    const QString mail = at(QStringLiteral("Library/Mail/V10/MailData/Envelope Index"));
    const QString history = at(QStringLiteral("Library/Safari/History.db"));
    const QString topSites = at(QStringLiteral("Library/Safari/TopSites.db"));
    const QString chat = at(QStringLiteral("Library/Messages/chat.db"));
    for (const QString& path : {mail, history, topSites, chat})
        makeDatabase(path);
    // The list remembers which files were found, not just their paths. The steps below then change
    // the home behind its back: Mail's file goes, Safari's two are replaced in different ways, and
    // Messages' stays as it was.
    const QList<OptimizeRunner::NamedDatabase> listed = OptimizeRunner::namedDatabases(home);
    ASSERT_EQ(listed.size(), 4);
    ASSERT_TRUE(QFile::remove(mail));
    // Another file in the listed one's place is not the one listed either.
    ASSERT_TRUE(QFile::rename(history, history + QStringLiteral(".old")));
    makeDatabase(history);
    const QByteArray replacedBefore = bytesOf(history);
    // Has to come before the replacement: a new file can share the old one's inode number, so the
    // two need something else, such as their time of birth, to tell them apart.
    ASSERT_TRUE(InodeReuse::waitPastBirth(QFile::encodeName(topSites)));
    const bool reused = InodeReuse::replace(QFile::encodeName(topSites), InodeReuse::Newcomer::file);
    // Whether a number is reused is up to the file system. The trace says which case a failing run
    // had, as the expectations are the same for both.
    SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: the reuse case was not exercised");

    const OptimizeRunner::Finding found =
        TestEnvironment::offGuiThread([&] { return OptimizeRunner::compactDatabases(listed, {}); });
    // Messages accounts for the one compacted database. Safari lost two files but is named once.
    EXPECT_EQ(found, (OptimizeRunner::Finding{Status::applied, QStringLiteral("Compacted 1 database. Skipped Mail, "
                                                                              "Safari because their databases were gone.")}));
    EXPECT_FALSE(QFileInfo::exists(mail));
    // The replacement is a valid database with work for VACUUM, so unchanged bytes show that it
    // was left out for not being the listed file.
    EXPECT_EQ(bytesOf(history), replacedBefore);
    EXPECT_EQ(bytesOf(topSites), "newcomer");
    EXPECT_EQ(joined(LarkspanRuntime::currentDoubles()->userCommands),
              (QStringList{sqliteLine(chat, "PRAGMA integrity_check;"), sqliteLine(chat, "VACUUM;")}));
}

TEST_F(OptimizeRunTest, TasksNotOfferedAreSkipped)
{
    // Copied from a task that is offered and runnable, so the changed key is the sole ground for
    // refusing it.
    OptimizeTask removed = OptimizePlan::catalog().first();
    removed.key = QStringLiteral("spotlight_index_optimize");
    const OptimizeRunner::Finding notOffered{Status::skipped, QStringLiteral("Not offered.")};
    EXPECT_EQ(OptimizeRunner::perform(removed, home, now, {}, true), notOffered);
    // Index 7 is disk_verify, refused for not being runnable. perform() makes both checks itself
    // and does not count on its caller having filtered the plan.
    EXPECT_EQ(OptimizeRunner::perform(OptimizePlan::catalog()[7], home, now, {}, true), notOffered);
}

TEST_F(OptimizeRunTest, NothingOutsideTheHomeIsMovedOrWritten)
{
    adoptAsFixture();
    const QString outsideFile = write(outside + QStringLiteral("/victim"), "keep");
    // The first link is itself the item to be moved. The second replaces a whole parent folder, so
    // a file written under Preferences would land outside the home.
    link(QStringLiteral("Library/Caches/com.apple.iconservices"), outside);
    link(QStringLiteral("Library/Preferences"), outside);
    // Three refusals: a path outside, a link that leads outside, and a path that does not exist.
    // The result counts what was moved, so it is 0 and no error stops the list halfway.
    EXPECT_EQ(OptimizeRunner::trash({outsideFile, at(QStringLiteral("Library/Caches/com.apple.iconservices")),
                                     at(QStringLiteral("missing"))},
                                    home),
              0);
    OptimizeRunner::setBool(QStringLiteral("DSDontWriteUSBStores"), QStringLiteral("com.apple.desktopservices"), home);
    // This is where the preference file would have appeared had the write followed the linked
    // folder.
    EXPECT_FALSE(present(outside + QStringLiteral("/com.apple.desktopservices.plist")));
    EXPECT_EQ(bytesOf(outsideFile), QByteArray("keep"));
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(OptimizeRunTest, AStandInSudoFailingTheFirstCommandStillRunsTheSecond)
{
    // Outside fixture mode, with a stand-in for sudo that refuses the cache
    // command and notes every call.
    TestEnvironment::ThrowawayFolder tools;
    const QString log = tools.filePath(QStringLiteral("log"));
    const QString sudo = tools.filePath(QStringLiteral("sudo"));
    QFile script(sudo);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Logs its arguments as one line per call, then exits with 1 if they mention dscacheutil and 0
    // otherwise. The log is appended to, so it shows the order of the calls.
    script.write("#!/bin/sh\necho \"$*\" >> '" + QFile::encodeName(log)
                 + "'\ncase \"$*\" in *dscacheutil*) exit 1 ;; esac\nexit 0\n");
    script.close();
    // Without the execute permission the script could not be started and the log would stay
    // missing.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QStringList reasons;
    OptimizeRunner::Administrator administrator;
    administrator.dnsCommandsPresent = [] { return true; };
    // Grants access without a prompt and keeps the reason, so the test can check both the wording
    // and how often access was asked for.
    administrator.ensureSession = [&](const QString& reason) {
        reasons.append(reason);
        return true;
    };
    administrator.runSudo = [&](const QStringList& arguments) { return SudoAuth::runSudo(arguments, sudo); };

    OptimizePlan plan;
    plan.tasks = OptimizePlan::catalog();
    // Unticks the tasks the catalogue ticks by default, as this run is not in fixture mode and
    // should do nothing but the flush.
    for (OptimizeTask& task : plan.tasks)
        task.isSelected = task.key == u"network_optimization";
    const OptimizePlan ran =
        TestEnvironment::offGuiThread([&] { return OptimizeRunner::apply(plan, home, now, {}, administrator); });
    EXPECT_EQ(taskIn(const_cast<OptimizePlan&>(ran), "network_optimization").status, Status::failed);
    EXPECT_EQ(taskIn(const_cast<OptimizePlan&>(ran), "network_optimization").note, QStringLiteral("DNS flush did not finish."));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("DNS flush requires admin access.")});
    // Three calls: the failing command, the second one regardless, then -k to drop the timestamp.
    // With -n sudo never stops to ask for a password, and -- ends its own options so that the rest
    // is taken as the command.
    EXPECT_EQ(bytesOf(log), QByteArray("-n -- /usr/bin/dscacheutil -flushcache\n"
                                       "-n -- /usr/bin/killall -HUP mDNSResponder\n"
                                       "-n -k\n"));

    // This computer has no DNS commands: nothing is asked or run, and the
    // task says so.
    QFile::remove(log);
    // Clears the traces of the first run, so that a missing log and an empty list can prove that
    // nothing happened in the second.
    reasons.clear();
    administrator.dnsCommandsPresent = [] { return false; };
    const OptimizePlan missing =
        TestEnvironment::offGuiThread([&] { return OptimizeRunner::apply(plan, home, now, {}, administrator); });
    const OptimizeTask& dns = taskIn(const_cast<OptimizePlan&>(missing), "network_optimization");
    EXPECT_EQ(dns.status, Status::failed);
    // The trailing space matters: it shows that an explanation follows the sentence which stood
    // alone in the earlier note.
    EXPECT_TRUE(dns.note.startsWith(QStringLiteral("DNS flush did not finish. ")));
    EXPECT_TRUE(reasons.isEmpty());
    // Not even the call that drops the timestamp is made when access was never asked for.
    EXPECT_FALSE(QFileInfo::exists(log));
}

TEST_F(OptimizeRunTest, ProgramsRunWithoutAShellAndWithinTheirLimit)
{
    adoptAsFixture();
    TestEnvironment::ThrowawayFolder tools;
    auto tool = [&](const char* name, const QByteArray& body) {
        const QString path = tools.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // printf repeats its format for each argument, so the bars show where one ends and the next
    // begins. The extra line on standard error must not turn up in the answer.
    const QString echo = tool("echo-args", "printf '%s|' \"$@\"; echo >&2 noise");
    const QString failing = tool("failing", "echo out; exit 3");
    const QString slow = tool("slow", "sleep 30; echo late");
    // The second argument decides whether the fixture lets the program run; the third replaces the
    // usual time limit when given.
    auto run = [](const QStringList& command, bool inFixture, std::optional<std::chrono::milliseconds> limit = std::nullopt) {
        return TestEnvironment::offGuiThread([&] { return OptimizeRunner::hostOutput(command, inFixture, limit); });
    };

    // The space, the dollar sign and the semicolon arrive as typed, which a shell in between would
    // have split or expanded. The bytes c3 a9 are the UTF-8 form of the accented letter and come
    // back as that one character.
    EXPECT_EQ(run({echo, "a b", "$HOME;", "\xc3\xa9"}, true), QStringLiteral("a b|$HOME;|\u00e9|"));
    // It prints "out" before exiting with 3, so output from a program that fails is discarded.
    EXPECT_EQ(run({failing}, true), std::nullopt);
    // This and the next two calls cover a path that is not absolute, a command with no program at
    // all, and a program that does not exist. Each gives no answer instead of an error to handle.
    EXPECT_EQ(run({QStringLiteral("relative/tool")}, true), std::nullopt);
    EXPECT_EQ(run({}, true), std::nullopt);
    EXPECT_EQ(run({tools.filePath(QStringLiteral("missing"))}, true), std::nullopt);
    // Recorded, not run, when the fixture keeps it from running.
    EXPECT_EQ(run({echo, QStringLiteral("kept")}, false), std::nullopt);
    // Past its limit the program is ended and answers nothing (it would print "late").
    EXPECT_EQ(run({slow}, true, std::chrono::milliseconds(200)), std::nullopt);
    // Seven calls leave five records, so some commands are turned away before they are recorded.
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->userCommands.size(), 5);
}

TEST_F(OptimizeRunTest, OutsideFixtureModeAMissingFinderPreferenceToolIsSaidPlainly)
{
    // No fixture is adopted here, so where the tool exists the task could change the real
    // preferences; the test therefore runs only where it is missing.
    if (ChildProcess::isExecutableFile(QStringLiteral("/usr/bin/defaults")))
        GTEST_SKIP() << "this computer has a preference tool";
    // Index 5 is prevent_network_dsstore.
    const OptimizeRunner::Finding found = OptimizeRunner::perform(OptimizePlan::catalog()[5], home, now, {}, false);
    EXPECT_EQ(found.status, Status::unavailable);
    // A missing tool must not lead to the preference file being written directly, as happens in
    // fixture mode; even its folder is not created.
    EXPECT_FALSE(present(at(QStringLiteral("Library/Preferences"))));
}

} // namespace

// The store's static steps, each on its own: gathering, keys, load states,
// performing changes, the history record, the crontab row and the filter.
#include "StartupStoreFiles.h"

#include "startup/StartupHistory.h"
#include "startup/StartupStore.h"
#include "startup/rules/StartupJournal.h"
#include "startup/rules/StartupRules.h"

#include "support/TestEnvironment.h"
#include "system/files/SystemJunkHistory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QSet>

using namespace StartupItems;
using namespace StartupStoreFiles;
using TestEnvironment::s;
using Only = StartupStore::Only;

// Files a, b and e share one program, which is looked up once. Owner.app is asked about by its own
// path, and c's helper inside it gets no lookup of its own. d's program lies in an application
// that is neither listed nor on disk, and no team is asked for it. Approval is asked once per
// file, five times.
TEST(StartupGather, CallsReadersInOrderAndRemembersTeams)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString home = dir.path();
    const QString program = home + s("/bin/tool");
    writeFile(program, "x");
    const QString app = home + s("/Applications/Owner.app");
    writeFile(app + s("/Contents/Info.plist"), "<plist/>");
    const QString inApp = app + s("/Contents/MacOS/helper");
    const QString daemonInApp = home + s("/Applications/Other.app/Contents/MacOS/d");

    QStringList calls;
    StartupStore::Sources sources;
    sources.home = home;
    sources.files = [&] {
        calls << s("files");
        return QList<StartupStore::AgentFile>{
            {home + s("/Library/LaunchAgents/a.plist"), agentPlist(s("a"), program)},
            {home + s("/Library/LaunchAgents/b.plist"), agentPlist(s("b"), program)},
            {home + s("/Library/LaunchAgents/c.plist"), agentPlist(s("c"), inApp, {s("com.owner")})},
            {s("/Library/LaunchDaemons/d.plist"), agentPlist(s("d"), daemonInApp)},
            {s("/Library/LaunchDaemons/e.plist"), agentPlist(s("e"), program, {s("com.x")})},
        };
    };
    sources.apps = [&] {
        calls << s("apps");
        return QList<App>{{s("Owner"), s("com.owner"), app, std::nullopt}};
    };
    sources.team = [&](const QString& path) {
        calls << s("team ") + path;
        return path == program ? std::optional<QString>(s("PROG")) : std::nullopt;
    };
    sources.enrolled = [&] {
        calls << s("enrolled");
        return true;
    };
    sources.extensionList = [&] {
        calls << s("extensions");
        return s("list");
    };
    sources.requiresApproval = [&](const QString& path) {
        calls << s("approval");
        return path.endsWith(s("b.plist"));
    };
    sources.cronText = [&] {
        calls << s("cron");
        return s("tab");
    };

    StartupStore::Snapshot first = StartupStore::gather(sources);
    EXPECT_EQ(calls, (QStringList{s("files"), s("apps"), s("team ") + program, s("team ") + app, s("enrolled"),
                                  s("extensions"), s("approval"), s("approval"), s("approval"), s("approval"),
                                  s("approval"), s("cron")}));
    // The application was asked about too but has no entry here, as no team was found for it.
    EXPECT_EQ(first.teams, (QHash<QString, QString>{{program, s("PROG")}}));
    EXPECT_EQ(first.apps.first().teamID, std::nullopt) << "looked up, none found";
    EXPECT_TRUE(first.managed);
    EXPECT_EQ(first.approval, QSet<QString>{home + s("/Library/LaunchAgents/b.plist")});
    EXPECT_EQ(first.cron, s("tab"));

    // The memo carries over: nothing is looked up again until a file changes.
    calls.clear();
    // The memo is the caller's to carry: gather() returns it in the snapshot and reads it from the
    // sources. It remembers an absent answer as well, so the application isn't asked about again.
    sources.signatures = first.signatures;
    StartupStore::gather(sources);
    EXPECT_FALSE(calls.join(s(",")).contains(s("team")));
    // An application is stamped by its Info.plist, so a new time there makes a new key and a fresh
    // lookup. The program's stamp is the same, and its answer still comes from the memo.
    setModified(app + s("/Contents/Info.plist"), 12345);
    calls.clear();
    const StartupStore::Snapshot third = StartupStore::gather(sources);
    EXPECT_TRUE(calls.contains(s("team ") + app));
    EXPECT_FALSE(calls.contains(s("team ") + program));
    EXPECT_EQ(third.signatures.size(), first.signatures.size() + 1) << "the old entry stays";
}

// A key is the path, a line break and a modification time in seconds, so a changed file gets a new
// key. For a file inside an application signatureKey() keeps the file's path but takes the time
// from Info.plist. signerCacheKey() uses 0 for a file that isn't there.
TEST(StartupKeys, StampTheFileOrItsApplication)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString file = dir.path() + s("/tool");
    writeFile(file, "x");
    setModified(file, 1700000000);
    EXPECT_EQ(StartupStore::signerCacheKey(file), file + s("\n1700000000"));
    EXPECT_EQ(StartupStore::signatureKey(file), file + s("\n1700000000"));
    EXPECT_EQ(StartupStore::signerCacheKey(dir.path() + s("/none")), dir.path() + s("/none\n0"));
    const QString app = dir.path() + s("/A.app");
    writeFile(app + s("/Contents/Info.plist"), "x");
    setModified(app + s("/Contents/Info.plist"), 5);
    const QString inside = app + s("/Contents/MacOS/a");
    // Written just now, so its own time is the present; the 5 in the key has to come from
    // Info.plist.
    writeFile(inside, "x");
    EXPECT_EQ(StartupStore::signatureKey(inside), inside + s("\n5"));
}

// Usable labels are printed in list order. One of 256 characters, or with a space, slash or
// accented letter, is left out, since the label becomes part of the launchctl target. The junk
// file has no label to read and is printed under its file name, broken.
TEST(StartupLoadState, PrintsSafeLabelsAndReadsTheFirstProcessID)
{
    const auto agent = [](const char* path, const QString& label) {
        return StartupStore::AgentFile{s(path), agentPlist(label)};
    };
    const QList<StartupStore::AgentFile> agents{
        agent("/a/first.plist", s("first")),
        agent("/a/twice.plist", s("twice")),
        agent("/a/huge.plist", s("huge")),
        agent("/a/off.plist", s("off")),
        agent("/a/back.plist", s("back")),
        agent("/a/apple.plist", s("com.apple.thing")),
        agent("/a/long.plist", QString(256, QLatin1Char('x'))),
        agent("/a/space.plist", s("has space")),
        agent("/a/slash.plist", s("a/b")),
        agent("/a/accent.plist", s("caf\u00e9")),
        agent("/a/late.plist", s("late")),
        {s("/a/broken.plist"), "junk"},
    };
    // 4294967296 is 2 to the power of 32 and does not fit a 32-bit process number, so huge isn't
    // listed as running; 2147483647 is the largest that fits and is kept. Of pid = 3 and pid = 4
    // the first wins.
    const QHash<QString, StartupStore::CommandResult> answers{
        {s("gui/7/first"), {0, s("state = running\n\tpid = 12\n"), {}}},
        {s("gui/7/twice"), {0, s("pid = 3\npid = 4\n"), {}}},
        {s("gui/7/huge"), {0, s("pid = 4294967296\n"), {}}},
        {s("gui/7/off"), {0, s("state = waiting"), {}}},
        {s("gui/7/back"), {0, s("state = running"), {}}},
        {s("gui/7/com.apple.thing"), {0, s("pid = 2147483647"), {}}},
        {s("gui/7/late"), {124, {}, s("The command timed out.")}},
    };
    QStringList printed;
    // The third argument names the files to watch for coming back. off is waiting and isn't back;
    // back says running without a pid and counts, as does first with one. twice runs too but
    // wasn't named, so it is not in the set.
    const StartupStore::LoadState state = StartupStore::readLoadState(
        agents, 7, {s("/a/off.plist"), s("/a/back.plist"), s("/a/first.plist")}, [&](const QStringList& arguments) {
            EXPECT_EQ(arguments.first(), s("print"));
            printed << arguments.value(1);
            return answers.value(arguments.value(1));
        });
    EXPECT_EQ(printed, (QStringList{s("gui/7/first"), s("gui/7/twice"), s("gui/7/huge"), s("gui/7/off"),
                                    s("gui/7/back"), s("gui/7/com.apple.thing"), s("gui/7/late"), s("gui/7/broken")}));
    const QHash<QString, std::int32_t> running{
        {s("/a/first.plist"), 12}, {s("/a/twice.plist"), 3}, {s("/a/apple.plist"), 2147483647}};
    EXPECT_EQ(state.running, running);
    EXPECT_EQ(state.back, (QSet<QString>{s("/a/first.plist"), s("/a/back.plist")}));
}

// A failure ends the run, and a change that already went through is reversed by its opposite,
// disable by enable and enable by disable. A failed first command changed nothing, so nothing is
// taken back. Booting out a service that is gone, or bootstrapping one already loaded, counts as
// success because the wanted state is there.
TEST(StartupPerform, RunsInOrderStopsAtAFailureAndTakesBackWhatChanged)
{
    using Results = QHash<QString, StartupStore::CommandResult>;
    const CommandList off{{s("disable"), s("gui/1/x")}, {s("bootout"), s("gui/1/x")}};
    const CommandList on{{s("enable"), s("gui/1/x")}, {s("bootstrap"), s("gui/1"), s("/h/Library/LaunchAgents/x.plist")}};
    struct Case {
        const char* name;
        CommandList commands;
        Results results; // by first argument; missing ones answer 0
        bool ok;
        QStringList firstArgumentsRun;
    };
    // A command for the system domain is refused before it reaches the runner. In first place it
    // leaves nothing run; in second place bootout is missing from the list, while the disable
    // before it is taken back with enable.
    const Case table[] = {
        {"nothing to run", {}, {}, true, {}},
        {"turn off", off, {}, true, {s("disable"), s("bootout")}},
        {"bootout of a service that is gone", off, {{s("bootout"), {113, {}, {}}}}, true, {s("disable"), s("bootout")}},
        {"bootout error text", off, {{s("bootout"), {5, {}, s("Could Not Find Service")}}}, true,
         {s("disable"), s("bootout")}},
        {"failed disable stops", off, {{s("disable"), {1, {}, {}}}}, false, {s("disable")}},
        {"failed bootout takes the disable back", off, {{s("bootout"), {5, {}, s("denied")}}}, false,
         {s("disable"), s("bootout"), s("enable")}},
        {"bootstrap already loaded", on, {{s("bootstrap"), {37, {}, {}}}}, true, {s("enable"), s("bootstrap")}},
        {"failed bootstrap takes the enable back", on, {{s("bootstrap"), {5, {}, {}}}}, false,
         {s("enable"), s("bootstrap"), s("disable")}},
        {"system domain first runs nothing", {{s("print"), s("system/x")}, {s("disable"), s("gui/1/x")}}, {}, false, {}},
        {"system domain later", {{s("disable"), s("gui/1/x")}, {s("bootout"), s("system")}}, {}, false,
         {s("disable"), s("enable")}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        QList<QStringList> ran;
        const bool ok = StartupStore::perform(c.commands, [&](const QStringList& arguments) {
            ran << arguments;
            return c.results.value(arguments.first());
        });
        EXPECT_EQ(ok, c.ok);
        QStringList first;
        for (const QStringList& arguments : ran)
            first << arguments.first();
        EXPECT_EQ(first, c.firstArgumentsRun);
        // After a failure with more than one run the last command is the take-back, which must
        // name the first one's target, gui/1/x. A single run had nothing to take back.
        if (!c.ok && ran.size() > 1) {
            EXPECT_EQ(ran.last().value(1), ran.first().value(1)) << "a take-back names the same target";
        }
    }
}

TEST(StartupHistoryRecord, OneEntryPerChangeNewest200Kept)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString url = StartupHistory::fileURL(dir.path());
    // The three changes show where an entry's path comes from: the file if there is one, even next
    // to an application, then the application, then the identity. That gives /h/x.plist,
    // /Apps/Notes.app and lbl.
    const Change trash{s("2026-02-03T04:05:06Z"), s("x"), s("Broken"), s("trash"), s("/h/x.plist"), false,
                       std::nullopt, s("/Apps/X.app")};
    const Change login{s("2026-02-03T04:05:07Z"), s("Notes"), s("login"), s("loginRemove"), std::nullopt, false,
                       s("Notes"), s("/Apps/Notes.app"), false};
    const Change bare{s("2026-02-03T04:05:08Z"), s("lbl"), s("Loaded"), s("disable")};
    EXPECT_EQ(StartupHistory::entry(trash).deletions,
              (QList<SystemJunkHistoryEntry::Row>{{s("/h/x.plist"), 0, s("trash"), s("ok")}}));
    EXPECT_EQ(StartupHistory::entry(trash).trashed, 1);
    EXPECT_EQ(StartupHistory::entry(login).deletions.first().path, s("/Apps/Notes.app"));
    EXPECT_EQ(StartupHistory::entry(login).trashed, 0);
    EXPECT_EQ(StartupHistory::entry(bare).deletions.first().path, s("lbl"));
    EXPECT_EQ(StartupHistory::entry(bare).startedAt, s("2026-02-03T04:05:08Z"));

    // One more than the limit. Waiting for each write keeps them in order, so change 0 is dropped
    // and 1 to 200 stay, oldest first. bare has no path, so the changed identity shows up as the
    // entry's path.
    for (int i = 0; i < 201; ++i) {
        Change change = bare;
        change.identity = QString::number(i);
        StartupHistory::record(change, url).waitForFinished();
    }
    const auto entries = SystemJunkHistory::read(url);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 200);
    EXPECT_EQ(entries->first().deletions.first().path, s("1"));
    EXPECT_EQ(entries->last().deletions.first().path, s("200"));

    // A file that is someone else's data is left alone; the entry is dropped.
    writeFile(url, "not a history");
    StartupHistory::record(bare, url).waitForFinished();
    QFile file(url);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a history"));
}

// The row has no actions, so nothing can be done to the crontab from it. The count leaves out
// comment lines and takes in a last line without a line break, so the second text gives 2.
TEST(StartupCronRow, CountsCommandsAndSaysItIsLeftAlone)
{
    const StartupStore::Listed row = StartupStore::cronRow(s("# only a comment\n"));
    EXPECT_EQ(row.id, s("cron"));
    EXPECT_EQ(row.section, s("Other"));
    EXPECT_EQ(row.kind, Kind::other);
    EXPECT_EQ(row.owner, s("Scheduled commands"));
    EXPECT_EQ(row.label, s("crontab"));
    EXPECT_EQ(row.state, RowState{RowState::Loaded{}});
    EXPECT_EQ(row.schedule, Schedule::onSchedule);
    EXPECT_TRUE(row.actions.isEmpty());
    EXPECT_EQ(row.hint, s("0 scheduled commands. Larkspan does not change them."));
    EXPECT_EQ(StartupStore::cronRow(s("1 * * * * a\n2 * * * * b")).hint,
              s("2 scheduled commands. Larkspan does not change them."));
}

// Decoding matches the shown text exactly, so lower-case "all" gives nothing. The enumerator's
// name can differ from its text, as disabled does.
TEST(StartupOnly, RawTextsRoundTripAndNothingElseDecodes)
{
    QStringList texts;
    for (const Only only : StartupStore::allOnly()) {
        texts << StartupStore::toString(only);
        EXPECT_EQ(StartupStore::onlyFromString(StartupStore::toString(only)), only);
    }
    EXPECT_EQ(texts, (QStringList{s("All"), s("Running"), s("Broken"), s("Flagged"), s("Orphaned"),
                                  s("Disabled by Larkspan"), s("Unknown owner")}));
    EXPECT_EQ(StartupStore::onlyFromString(s("all")), std::nullopt);
    EXPECT_EQ(StartupStore::onlyFromString(s("Disabled by Larkspan")), Only::disabled);
}

/*
 * Checks which launchctl commands and which actions the startup rules allow, and how journal
 * entries are replayed or reversed. Labels go through disableCommands and enableCommands, and what
 * these build is then held against staysInUserDomain and the runner's own test, so builders and
 * checks share one idea of the user's domain. The policy test edits a copy of one baseline agent
 * per row. No files are made: paths are plain text and commands are compared as lists of
 * arguments.
 */
#include "startup/rules/StartupActions.h"

#include "support/TestEnvironment.h"
#include "system/runtime/LaunchctlRunner.h"

#include <gtest/gtest.h>

namespace R = StartupItems::Rules;
using StartupItems::Action;
using StartupItems::Change;
using StartupItems::CommandList;
using StartupItems::Kind;
using StartupItems::Policy;
using TestEnvironment::s;

namespace {

const QString kHome = QStringLiteral("/Users/u");
const QString kPlist = QStringLiteral("/Users/u/Library/LaunchAgents/com.example.agent.plist");

// All entries get the same time, so in the disabledPaths rows only the action, the path and the
// place in the list can decide the outcome.
Change change(const char* action, std::optional<QString> plist)
{
    Change c;
    c.at = s("2026-03-01T09:30:00Z");
    c.identity = s("com.example.agent");
    c.previous = s("Loaded");
    c.action = s(action);
    c.plistPath = std::move(plist);
    return c;
}

} // namespace

// Nothing that is not plain ASCII of the allowed set reaches a launchctl
// argument, and the system's own labels are never touched.
TEST(StartupActionsLabels, OnlySafeLabelsGetCommands)
{
    // A length of 255 passes and 256 does not. The reserved prefix is com.apple. with its closing
    // dot and in lower case: com.applex.agent and COM.APPLE.agent pass, com.apple. alone does not.
    // The label with a zero character is joined from parts because a C string would end there.
    const struct {
        QString label;
        bool safe;
    } table[] = {
        {QString(255, QLatin1Char('a')), true},
        {QString(256, QLatin1Char('a')), false},
        {s(""), false},
        {s("com.example.agent_1-2"), true},
        {s("com.applex.agent"), true},
        {s("COM.APPLE.agent"), true},
        {s("system"), true},
        {s("com.apple.agent"), false},
        {s("com.apple."), false},
        {s("com.example agent"), false},
        {s("com/example"), false},
        {s("com:example"), false},
        {s("com.exämple"), false},
        {s("com.example\nagent"), false},
        {s("com.example\tagent"), false},
        {QStringLiteral("com.example") + QChar(0) + QStringLiteral("agent"), false},
        {s("com.example.\u0661"), false}, // an Arabic-Indic digit
        {s("com.example.ａ"), false},      // a full-width letter
        {s("-"), true},
    };
    // Neither builder may let through a label that isSafeLabel refuses. Path and home stay valid,
    // which leaves the label as the one reason for enableCommands to give nothing.
    for (const auto& row : table) {
        EXPECT_EQ(R::isSafeLabel(row.label), row.safe) << qPrintable(row.label);
        EXPECT_EQ(R::disableCommands(501, row.label).has_value(), row.safe) << qPrintable(row.label);
        EXPECT_EQ(R::enableCommands(501, row.label, kPlist, kHome).has_value(), row.safe) << qPrintable(row.label);
    }
}

TEST(StartupActionsCommands, TurnOffAndOnInTheUsersDomainOnly)
{
    // launchd remembers disable, which keeps the job from coming back at the next login; bootout
    // then ends the one that is loaded now.
    const CommandList off{{s("disable"), s("gui/501/com.example.agent")}, {s("bootout"), s("gui/501/com.example.agent")}};
    EXPECT_EQ(R::disableCommands(501, s("com.example.agent")), off);
    // launchd refuses to bootstrap a service that is still disabled, so enable has to come first.
    // bootstrap takes the bare domain and a file, where the other commands name the service.
    const CommandList on{{s("enable"), s("gui/501/com.example.agent")}, {s("bootstrap"), s("gui/501"), kPlist}};
    EXPECT_EQ(R::enableCommands(501, s("com.example.agent"), kPlist, kHome), on);
    // The largest 32-bit user id has to print unsigned; as a signed int it would give gui/-1/a.
    EXPECT_EQ(R::disableCommands(4294967295u, s("a"))->first().at(1), s("gui/4294967295/a"));

    // The property list goes as given, not standardised.
    const QString unusual = s("/Users/u//Library/LaunchAgents/./com.example.agent.plist");
    // The doubled slash and the /./ step do not stop the path from counting as the user's own, yet
    // they must arrive in the command unchanged.
    EXPECT_EQ(R::enableCommands(501, s("com.example.agent"), unusual, kHome)->at(1).at(2), unusual);
    // Not the user's own agent: nothing to bootstrap.
    for (const char* plist : {"/Users/u/Library/LaunchAgents/sub/a.plist", "/Library/LaunchAgents/a.plist",
                              "/Users/u/Library/LaunchAgents/a.txt", "/Users/u/Library/LaunchAgents/x/../a.plist",
                              "Library/LaunchAgents/a.plist", "/Users/other/Library/LaunchAgents/a.plist"})
        EXPECT_FALSE(R::enableCommands(501, s("a"), s(plist), kHome)) << plist;

    // Whatever the builders make stays clear of the system domain, also by
    // the runner's wider test.
    for (const QString& label : {s("system"), s("a"), s("system.agent")}) {
        for (const auto& commands : {R::disableCommands(501, label), R::enableCommands(501, label, kPlist, kHome)}) {
            ASSERT_TRUE(commands);
            EXPECT_TRUE(R::staysInUserDomain(*commands));
            for (const QStringList& arguments : *commands)
                EXPECT_FALSE(LaunchctlRunner::containsSystemDomain(arguments)) << qPrintable(arguments.join(' '));
        }
    }
}

TEST(StartupActionsCommands, DomainAndBootoutRules)
{
    // An argument means the system domain when it is exactly system or begins with system/, in
    // lower case, so gui/501/system, systemd and System/x stay. One such argument in a later list
    // is enough to fail the whole set.
    const struct {
        const char* name;
        CommandList commands;
        bool stays;
    } domains[] = {
        {"a system service", {{s("print"), s("system/com.example.agent")}}, false},
        {"the system domain", {{s("bootout"), s("system")}}, false},
        {"only a later list", {{s("disable"), s("gui/501/a")}, {s("bootstrap"), s("system"), kPlist}}, false},
        {"a label named system", {{s("print"), s("gui/501/system")}}, true},
        {"other words", {{s("print"), s("systemd")}, {s("print"), s("System/x")}}, true},
        {"nothing", {}, true},
        {"an empty list", {{}}, true},
    };
    for (const auto& row : domains)
        EXPECT_EQ(R::staysInUserDomain(row.commands), row.stays) << row.name;

    // Turning off may go on when the service was already gone, as bootout has nothing left to do
    // then. Statuses 0, 3 and 113 settle it without a text; otherwise the message has to say so.
    // Status 5 shows both sides: "No SUCH process" goes on, "Input/output error" or no text does
    // not.
    const struct {
        int status;
        const char* error;
        bool goesOn;
    } bootouts[] = {
        {0, "", true},
        {3, "", true},
        {113, "", true},
        {5, "Boot-out failed: 3: No SUCH process", true},
        {5, "Could not find service \"a\" in domain for user gui: 501", true},
        {1, "Not Found", true},
        {5, "Boot-out failed: 5: Input/output error", false},
        {5, "", false},
        {37, "", false},
        {-1, "", false},
    };
    for (const auto& row : bootouts)
        EXPECT_EQ(R::bootoutCanContinue(row.status, s(row.error)), row.goesOn) << row.status << " " << row.error;
}

TEST(StartupActionsPolicy, OnlyTheUsersOwnAgentsChange)
{
    // These three change nothing about an item, so each row expects them, even for the system's
    // own.
    const QSet<Action> always{Action::reveal, Action::openSettings, Action::copyLabel};
    const auto with = [&](std::initializer_list<Action> more) {
        QSet<Action> set = always;
        for (Action a : more)
            set.insert(a);
        return set;
    };
    Policy agent;
    agent.kind = Kind::userAgent;
    agent.label = s("com.example.agent");
    agent.plistPath = kPlist;
    agent.home = kHome;

    const auto changed = [&](auto edit) {
        Policy p = agent;
        edit(p);
        return p;
    };
    // disabledByYou chooses between enable and disable, so the two are not offered together. trash
    // needs a broken or orphaned item whose file lies directly in the user's LaunchAgents folder
    // and is no link. enrolled takes nothing away: its row expects the same set as the plain
    // agent's. A protected extension, an Apple item or another kind outweighs the flags that would
    // offer more.
    const struct {
        const char* name;
        Policy policy;
        QSet<Action> actions;
    } table[] = {
        {"a user agent", agent, with({Action::disable})},
        {"managed machines change nothing", changed([](Policy& p) { p.enrolled = true; }), with({Action::disable})},
        {"turned off here", changed([](Policy& p) { p.disabledByYou = true; }), with({Action::enable})},
        {"turned off and broken", changed([](Policy& p) { p.disabledByYou = p.broken = true; }),
         with({Action::enable, Action::trash})},
        {"orphaned", changed([](Policy& p) { p.orphaned = true; }), with({Action::disable, Action::trash})},
        {"broken, its file a link to one kept elsewhere", changed([](Policy& p) { p.broken = p.linked = true; }),
         with({Action::disable})},
        {"broken, but not in the LaunchAgents folder itself",
         changed([](Policy& p) { p.broken = true; p.plistPath = s("/Users/u/Library/LaunchAgents/sub/x.plist"); }),
         with({Action::disable})},
        {"a system extension's", changed([](Policy& p) { p.disabledByYou = p.broken = p.protectsExtension = true; }), always},
        {"the system's", changed([](Policy& p) { p.anchorApple = true; }), always},
        {"an Apple label", changed([](Policy& p) { p.label = s("com.apple.agent"); }), always},
        {"kind apple", changed([](Policy& p) { p.kind = Kind::apple; }), always},
        {"for all users", changed([](Policy& p) { p.kind = Kind::machineAgent; p.broken = true; }), always},
        {"a daemon", changed([](Policy& p) { p.kind = Kind::daemon; }), always},
        {"an Open-at-Login item", changed([](Policy& p) { p.kind = Kind::loginApp; }), always},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::actions(row.policy), row.actions) << row.name;
}

TEST(StartupActionsJournal, DisabledPathsFollowTheLatestTurn)
{
    const QString a = s("/Users/u/Library/LaunchAgents/a.plist");
    const QString b = s("/Users/u/Library/LaunchAgents/b.plist");
    const QString c = s("/Users/u/Library/LaunchAgents/c.plist");
    // Entries are replayed from first to last: disable adds a path, enable takes it out, trash and
    // restore leave things as they were. In the first row a goes in and out again, b goes in and
    // stays through its trash, which gives {b}. A file put back is therefore still turned off.
    const struct {
        const char* name;
        QList<Change> changes;
        QSet<QString> disabled;
    } table[] = {
        {"off and on again, off then trashed",
         {change("disable", a), change("enable", a), change("disable", b), change("trash", b)}, {b}},
        {"on then off", {change("enable", a), change("disable", a)}, {a}},
        {"restored after a trash", {change("disable", c), change("trash", c), change("restore", c)}, {c}},
        {"no path, login changes", {change("disable", std::nullopt), change("loginRemove", std::nullopt)}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::disabledPaths(row.changes), row.disabled) << row.name;
}

TEST(StartupActionsJournal, ReversedSwapsTheActionOnly)
{
    // A restore is undone by nothing, so a trash reversed twice stays a restore.
    const struct {
        const char* action;
        const char* reversed;
        const char* twice;
    } table[] = {
        {"disable", "enable", "disable"},
        {"enable", "disable", "enable"},
        {"trash", "restore", "restore"},
        {"loginRemove", "loginAdd", "loginRemove"},
        {"loginAdd", "loginRemove", "loginAdd"},
        {"restore", "restore", "restore"},
        {"frobnicate", "frobnicate", "frobnicate"},
        {"", "", ""},
    };
    // The optional fields are filled so that a reversal which dropped or altered one of them would
    // no longer equal the expected entry.
    Change full = change("disable", kPlist);
    full.wasLoaded = true;
    full.loginName = s("Notes");
    full.loginPath = s("/Applications/Notes.app");
    full.loginHidden = true;
    full.trashedPath = s("/Users/u/.Trash/x.plist");
    for (const auto& row : table) {
        Change original = full;
        original.action = s(row.action);
        Change expected = original;
        expected.action = s(row.reversed);
        EXPECT_EQ(R::reversed(original), expected) << row.action;
        expected.action = s(row.twice);
        // trash becomes restore and the second pass leaves that alone, so reversing twice does not
        // bring every action back.
        EXPECT_EQ(R::reversed(R::reversed(original)), expected) << row.action;
    }
}

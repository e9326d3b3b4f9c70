/*
 * Checks how a user's launch agent is unloaded, from judging its path to running launchctl. A path
 * must lie directly in the home's LaunchAgents folder and its plist must hold a usable label
 * before anything runs. unload then asks the gui and user domains in turn, boots the agent out
 * where it seems loaded, and asks again to confirm. The order of calls is tested against a table
 * in memory, and the running of processes against small shell scripts that log their arguments.
 * The last test covers the threads on which waiting is allowed.
 */
#include "LeftoverTestSupport.h"

#include "leftovers/UserAgentUnload.h"
#include "platform/GuiThread.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>

using namespace LeftoverTestSupport;
namespace UA = UserAgentUnload;

class AgentTest : public LeftoverTest {
protected:
    // A temporary home, passed to the calls explicitly, keeps the real user's agents out of the
    // tests.
    TempHome home;
    QString agents() const { return home("Library/LaunchAgents"); }
};

TEST_F(AgentTest, OnlyTheUsersOwnAgents)
{
    const QString folder = agents();
    // The path is normalised before it is judged, and the normalised form goes into the command.
    // The plist has to sit directly in the folder, so a subfolder is refused, and so is
    // LaunchAgentsX, which merely shares the beginning of the name. The suffix may be in either
    // case; a relative path is refused.
    const struct { QString path; bool accepted; QString standardized; } cases[] = {
        {folder + s("/com.x.agent.plist"), true, folder + s("/com.x.agent.plist")},
        {folder + s("/com.x.agent.PLIST"), true, folder + s("/com.x.agent.PLIST")},
        {folder + s("/../LaunchAgents/./com.x.agent.plist"), true, folder + s("/com.x.agent.plist")},
        {folder + s("//com.x.agent.plist"), true, folder + s("/com.x.agent.plist")},
        {folder + s("/sub/com.x.agent.plist"), false, {}},
        {folder + s("/com.x.agent.plist.bak"), false, {}},
        {folder, false, {}},
        {s("/Library/LaunchAgents/com.x.agent.plist"), false, {}},
        {home("Library/LaunchAgentsX/com.x.agent.plist"), false, {}},
        {s("Library/LaunchAgents/com.x.agent.plist"), false, {}},
    };
    for (const auto& c : cases) {
        const auto arguments = UA::arguments(c.path, home.path(), 501);
        // Has to stop the test on a mismatch, as the expected path is empty for refused rows. The
        // 501 passed in comes back in the domain, gui/501.
        ASSERT_EQ(arguments.has_value(), c.accepted) << c.path.toStdString();
        if (arguments) {
            EXPECT_EQ(*arguments, (QStringList{s("bootout"), s("gui/501"), c.standardized}));
        }
    }
}

TEST_F(AgentTest, OutcomesBeforeAnythingRuns)
{
    const QString plist = agents() + s("/com.x.agent.plist");
    // The first flag of an outcome says whether an unload was attempted, the second whether it
    // worked. Here the place is wrong, and that is reported although the file does not exist
    // either.
    EXPECT_EQ(UA::bootout(home("Library/Other/x.plist"), home.path()).result(),
              (UA::Outcome{false, false, s("Not a user launch agent.")}));
    EXPECT_EQ(UA::bootout(plist, home.path()).result(), (UA::Outcome{false, false, s("Already gone.")}));
    // Each of these leaves no usable label: no plist at all, a number, a blank, a list instead of
    // a dictionary, a line break inside, and slashes. The label becomes part of a target such as
    // gui/501/com.x.agent, so slashes in it would alter the path.
    for (const QByteArray& bytes : {QByteArray("garbage"), PropertyList::toXml(QVariantMap{{s("Label"), qlonglong(3)}}),
                                    PropertyList::toXml(QVariantMap{{s("Label"), s(" \n ")}}),
                                    PropertyList::toXml(QVariantList{s("Label")}),
                                    PropertyList::toXml(QVariantMap{{s("Label"), s("com.x\nagent")}}),
                                    PropertyList::toXml(QVariantMap{{s("Label"), s("../system/com.x")}})}) {
        writeBytes(plist, bytes);
        EXPECT_EQ(UA::bootout(plist, home.path()).result(),
                  (UA::Outcome{false, false, s("The launch agent has no label.")}));
    }
    writePlist(plist, {{s("Label"), s("  com.x.agent\n")}});
    EXPECT_EQ(UA::agentLabel(plist), s("com.x.agent"));
    // Spaces inside a label are kept; only those around it are trimmed.
    writePlist(plist, {{s("Label"), s(" com.x agent ")}});
    EXPECT_EQ(UA::agentLabel(plist), s("com.x agent"));
    // Under unit tests nothing runs and the agent counts as unloaded.
    EXPECT_EQ(UA::bootout(plist, home.path()).result(), (UA::Outcome{true, true, QString()}));
}

namespace {

// launchd as a table: which domains hold the agent, and how each run answers.
struct FakeLaunchd {
    // Holds domains such as gui/501, without the label.
    QSet<QString> loaded;
    QSet<QString> refuseBootout; // domains whose boot-out fails
    bool printFailsOddly = false;
    QList<QStringList> calls;

    UA::RunResult operator()(const QStringList& arguments)
    {
        calls.append(arguments);
        if (arguments.at(0) == QLatin1String("print")) {
            // Cuts gui/501/com.x.agent down to gui/501, the form used in the table. A boot-out
            // passes the domain as its own argument and needs no cutting.
            const QString domain = arguments.at(1).section(QLatin1Char('/'), 0, 1);
            // Tested before the table, so in this mode the answer is the same whether or not the
            // agent is loaded.
            if (printFailsOddly)
                return {5, s("  Bad request.\n")};
            if (loaded.contains(domain))
                return {0, {}};
            // This code and text are the answer that unload takes as "not loaded".
            return {113, s("Could not find service \"x\" in domain")};
        }
        if (refuseBootout.contains(arguments.at(1)))
            return {5, s("Boot-out failed for ") + arguments.at(1) + s("\n")};
        loaded.remove(arguments.at(1));
        return {0, {}};
    }
};

} // namespace

TEST(AgentUnload, DomainsByTable)
{
    const QString path = s("/home/u/Library/LaunchAgents/a.plist");
    // The lambda refers to the fake instead of holding a copy, so its calls and changed table can
    // be read after unload returns.
    auto runWith = [&](FakeLaunchd& fake) {
        return UA::unload(s("com.x.agent"), path, 501, [&](const QStringList& a) { return fake(a); });
    };
    {
        FakeLaunchd fake;
        EXPECT_EQ(runWith(fake), (UA::Outcome{true, true, QString()}));
        EXPECT_EQ(fake.calls.size(), 4); // two prints, then two more
        EXPECT_EQ(fake.calls.at(0), (QStringList{s("print"), s("gui/501/com.x.agent")}));
        EXPECT_EQ(fake.calls.at(1), (QStringList{s("print"), s("user/501/com.x.agent")}));
    }
    {
        FakeLaunchd fake;
        // The five calls are: print gui, boot-out gui, print user, then the two confirming prints.
        // Each domain is dealt with before the next is asked.
        fake.loaded = {s("gui/501")};
        EXPECT_EQ(runWith(fake), (UA::Outcome{true, true, QString()}));
        EXPECT_EQ(fake.calls.at(1), (QStringList{s("bootout"), s("gui/501"), path}));
        EXPECT_EQ(fake.calls.size(), 5);
    }
    {
        FakeLaunchd fake;
        fake.loaded = {s("gui/501"), s("user/501")};
        fake.refuseBootout = {s("gui/501"), s("user/501")};
        // Both boot-outs fail, and the text of the first is reported, without its line break.
        EXPECT_EQ(runWith(fake), (UA::Outcome{true, false, s("Boot-out failed for gui/501")}));
        EXPECT_EQ(fake.calls.size(), 5); // the user domain's check is skipped once gui still holds it
    }
    {
        // Prints that fail for another reason count as loaded: boot-outs are tried.
        FakeLaunchd fake;
        fake.printFailsOddly = true;
        // The fake accepts both boot-outs here, so the text comes from the prints. As the
        // confirming print fails in the same way, the agent cannot be counted as unloaded.
        EXPECT_EQ(runWith(fake), (UA::Outcome{true, false, s("Bad request.")}));
        EXPECT_EQ(fake.calls.size(), 5);
        EXPECT_EQ(fake.calls.at(1).at(0), s("bootout"));
        EXPECT_EQ(fake.calls.at(3).at(0), s("bootout"));
    }
}

class FakeLaunchctlTest : public LeftoverTest {
protected:
    TempHome tools;
    // A stand-in for the tool: state in files beside it, every call logged.
    QString writeTool(const char* body)
    {
        const QString path = tools("launchctl");
        // The path is put in single quotes so that the shell takes spaces in it literally. The log
        // line comes before the body, so a call is noted even if the body hangs or fails.
        writeBytes(path, QByteArray("#!/bin/sh\nstate='") + QFile::encodeName(tools.path()) + "'\n"
                             "echo \"$*\" >> \"$state/calls\"\n" + body);
        // The file must be executable before it can be started as a program.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

TEST_F(FakeLaunchctlTest, UnloadsThroughTheTool)
{
    // The part of the target before the first slash names the marker file: user/501/com.x.agent
    // looks for loaded-user. A boot-out deletes that marker, so the confirming print finds
    // nothing.
    const QString tool = writeTool(
        "case \"$1\" in\n"
        " print) d=$(echo \"$2\" | cut -d/ -f1); if [ -e \"$state/loaded-$d\" ]; then exit 0; fi;\n"
        "        echo 'Could not find service \"x\" in domain for port' >&2; exit 113;;\n"
        " bootout) d=$(echo \"$2\" | cut -d/ -f1); rm -f \"$state/loaded-$d\"; exit 0;;\n"
        "esac\nexit 2\n");
    // The file's existence is the whole state; its content is not read.
    writeBytes(tools("loaded-user"), "");
    const auto outcome = TestEnvironment::offGuiThread([&] {
        return UA::unload(s("com.x.agent"), s("/h/Library/LaunchAgents/a.plist"), 501,
                          [&](const QStringList& a) { return UA::invokeLaunchctl(a, tool); });
    });
    EXPECT_EQ(outcome, (UA::Outcome{true, true, QString()}));
    const QStringList calls = QString::fromUtf8(readAll(tools("calls"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Gui is not loaded and gets no boot-out, while user gets one. The log shows the same order as
    // the table tests, now through real processes.
    EXPECT_EQ(calls, (QStringList{s("print gui/501/com.x.agent"), s("print user/501/com.x.agent"),
                                  s("bootout user/501 /h/Library/LaunchAgents/a.plist"),
                                  s("print gui/501/com.x.agent"), s("print user/501/com.x.agent")}));
}

TEST_F(FakeLaunchctlTest, MissingAndHungTools)
{
    using TestEnvironment::offGuiThread;
    EXPECT_EQ(offGuiThread([&] { return UA::invokeLaunchctl({s("print"), s("gui/1/x")}, tools("absent")); }),
              (UA::RunResult{1, s("launchctl isn\u2019t available.")}));
    const auto missing = offGuiThread([&] {
        return UA::unload(s("x"), s("/p"), 1, [&](const QStringList& a) { return UA::invokeLaunchctl(a, tools("absent")); });
    });
    // A tool that cannot start does not say "not found", so the agent counts as still loaded and
    // the outcome is a failed attempt.
    EXPECT_EQ(missing, (UA::Outcome{true, false, s("launchctl isn\u2019t available.")}));

    // Stopped at its limit: the run ends long before the tool would.
    const QString hung = writeTool("exec sleep 600\n");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(offGuiThread([&] { return UA::invokeLaunchctl({s("print"), s("gui/1/x")}, hung, std::chrono::milliseconds(300)); }),
              (UA::RunResult{124, s("The command timed out.")}));
    EXPECT_LT(clock.elapsed(), TestEnvironment::patienceMs());

    // The same hanging tool with the default limit: the answer is the domain's refusal and not a
    // timeout, so the tool was not waited for.
    EXPECT_EQ(offGuiThread([&] { return UA::invokeLaunchctl({s("print"), s("system/com.x")}, hung); }),
              (UA::RunResult{1, s("The system domain is not used.")}));

    // The tool's own exit code is passed on, with its error text trimmed.
    const QString failing = writeTool("echo '  went wrong  ' >&2\nexit 7\n");
    EXPECT_EQ(offGuiThread([&] { return UA::invokeLaunchctl({s("bootout")}, failing); }),
              (UA::RunResult{7, s("went wrong")}));
}

// launchctl is waited for: never on the GUI thread, never on the global pool.
TEST_F(FakeLaunchctlTest, WaitsOnlyWhereWaitsBelong)
{
    const QString tool = writeTool("exit 0\n");
    {
        // With the assertion off, the call can return its refusal as a result that the test can
        // compare. The tool would exit with 0, so the code 1 cannot be its own.
        GuiThread::ScopedAssertionOff release;
        EXPECT_EQ(UA::invokeLaunchctl({s("print"), s("gui/1/x")}, tool),
                  (UA::RunResult{1, s("The command doesn\u2019t run on the interface thread.")}));
    }
    // The script logs before anything else, so a missing log proves that it did not start.
    EXPECT_FALSE(QFile::exists(tools("calls")));

    // A real boot-out (the unit-test stand-in off) still answers while every
    // thread of the global pool is taken. Where launchctl does not exist it
    // answers that; where it does, the agent was never loaded.
    TempHome home;
    const QString plist = home("Library/LaunchAgents/com.larkspan.test.absent.plist");
    writePlist(plist, {{s("Label"), s("com.larkspan.test.absent")}});
    const TestEnvironment::GlobalPoolHeld busy;
    ASSERT_TRUE(busy.held());
    QFuture<UA::Outcome> outcome;
    {
        // The variable is cleared just for the call that starts the work; the wait below runs with
        // it restored.
        TestEnvironment::ScopedEnv real("LARKSPAN_UNIT_TESTS", nullptr);
        outcome = UA::bootout(plist, home.path());
    }
    // Waits with a limit, since result() on a future stuck behind the full pool would block the
    // test for good.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.isFinished(); }));
    // Whether the agent counts as unloaded depends on the host, so only the attempt is checked.
    EXPECT_TRUE(outcome.result().attempted);
}

/*
 * Checks what LaunchctlRunner::run returns and which side effects it leaves in each runtime mode.
 * The mode comes from LARKSPAN_UNIT_TESTS and from an adopted fixture home: under unit tests
 * nothing runs, with a fixture home launchctl calls are only recorded, and with the variable taken
 * away the tool really starts. The calls meant to get past the thread check go through
 * offGuiThread, because run refuses the GUI thread. Small shell scripts act as the tools, and a
 * marker file they would create shows whether one was started.
 */
#include "system/runtime/LaunchctlRunner.h"

#include "system/ToolScripts.h"
#include "platform/GuiThread.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>

namespace {

using TestEnvironment::ScopedEnv;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The adopted fixture home and the recorded commands sit behind static calls, so they are cleared
// on both sides of each test; otherwise one test's mode would leak into the next.
class LaunchctlRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
    ToolScripts tools;
};

TEST_F(LaunchctlRunnerTest, RecognisesTheSystemDomain)
{
    // An argument is refused when one of its slash-separated parts is exactly "system", wherever
    // that part stands. "/Library/system/thing" therefore matches in the middle, while "systemd"
    // and "systems" merely begin with the word and "System" differs in case.
    struct Case {
        QString argument;
        bool refused;
    };
    const QList<Case> cases{
        {QStringLiteral("system"), true},
        {QStringLiteral("system/com.maker.daemon"), true},
        {QStringLiteral("/Library/system/thing"), true},
        {QStringLiteral("systemd"), false},
        {QStringLiteral("/Volumes/systems"), false},
        {QStringLiteral("gui/501/com.maker.agent"), false},
        {QStringLiteral("System"), false},
    };
    for (const Case& c : cases) {
        // The tested argument comes second, after a verb, so a check that looked at the first
        // argument alone would fail the refused cases.
        EXPECT_EQ(LaunchctlRunner::containsSystemDomain({QStringLiteral("print"), c.argument}), c.refused)
            << qPrintable(c.argument);
    }
}

TEST_F(LaunchctlRunnerTest, RefusesTheSystemDomainInEveryMode)
{
    // Only the script creates this file, so its absence at the end proves that the script was not
    // started.
    const QString marker = tools.path(QStringLiteral("ran"));
    const QString tool = tools.write(QStringLiteral("tool"), "touch '" + marker.toUtf8() + "'");
    const LaunchctlRunner::Result refused{1, QString(), QStringLiteral("The system domain is not used.")};

    {
        // Taking the variable away selects the mode in which tools really run. The refusal has to
        // come before the launch, or the marker would appear.
        ScopedEnv real("LARKSPAN_UNIT_TESTS", nullptr);
        EXPECT_EQ(TestEnvironment::offGuiThread(
            [&] { return LaunchctlRunner::run(tool, {QStringLiteral("system")}, 5.0); }), refused);
    }
    TestEnvironment::ThrowawayFolder fixture;
    // Adopted after the scope above has ended, so this half covers fixture mode. There launchctl
    // calls are normally recorded, and the empty command list below shows that a refused call is
    // turned away before the recording step.
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), fixture.path()}, {});
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(QStringLiteral("/bin/launchctl"), {QStringLiteral("bootout"), QStringLiteral("system/x")}, 5.0); }),
              refused);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(LarkspanRuntime::currentDoubles()->userCommands.isEmpty());
}

TEST_F(LaunchctlRunnerTest, RecordsLaunchctlInFixtureModeAndRunsNothing)
{
    TestEnvironment::ThrowawayFolder fixture;
    const QString home = QDir::cleanPath(fixture.path());
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, {});
    // Puts one command in the list beforehand, so the file check below can tell adding to the list
    // from replacing it.
    LarkspanRuntime::recordUserCommand({QStringLiteral("earlier")});

    const LaunchctlRunner::Result bootout = TestEnvironment::offGuiThread([&] { return LaunchctlRunner::run(
        QStringLiteral("/bin/launchctl"), {QStringLiteral("bootout"), QStringLiteral("gui/501/com.maker.agent")}, 5.0); });
    // A recorded call answers with a default Result, the same value a caller gets when nothing is
    // run under unit tests.
    EXPECT_EQ(bootout, LaunchctlRunner::Result{});

    QFile file(LarkspanRuntime::doubledCommandsPath(home));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the whole list as compact JSON, one inner array per command, with the
    // arguments but not the tool's path. The comparison is byte for byte, so the escaped slashes
    // (\/) count as well.
    EXPECT_EQ(file.readAll(), QByteArray("[[\"earlier\"],[\"bootout\",\"gui\\/501\\/com.maker.agent\"]]"));

    // Other tools are skipped without being recorded.
    const QString marker = tools.path(QStringLiteral("ran"));
    // The script would print "job", so the default Result expected below also shows that no output
    // was collected.
    const QString crontab = tools.write(QStringLiteral("crontab"), "touch '" + marker.toUtf8() + "'; echo job");
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(crontab, {QStringLiteral("-l")}, 5.0); }), LaunchctlRunner::Result{});
    EXPECT_FALSE(QFile::exists(marker));
    // Still the two entries from before, "earlier" and the bootout call; the crontab call added
    // none.
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->userCommands.size(), 2);
}

// On the GUI thread nothing runs and nothing is recorded, in every mode: the
// refusal is the caller's mistake whatever the mode would do.
TEST_F(LaunchctlRunnerTest, RefusedOnTheGuiThread)
{
    const QString marker = tools.path(QStringLiteral("ran"));
    const QString tool = tools.write(QStringLiteral("tool"), "touch '" + marker.toUtf8() + "'");
    // The message is compared exactly and uses the curly apostrophe U+2019, unlike the straight
    // one in the text for an unavailable command.
    const LaunchctlRunner::Result refused{1, QString(),
                                          QStringLiteral("The command doesn\u2019t run on the interface thread.")};
    {
        // Calling run on this thread also trips a debug assertion. It is switched off for this
        // scope so that the returned refusal can be examined instead of the process ending.
        GuiThread::ScopedAssertionOff release;
        ScopedEnv real("LARKSPAN_UNIT_TESTS", nullptr);
        EXPECT_EQ(LaunchctlRunner::run(tool, {}, 5.0), refused);
    }
    TestEnvironment::ThrowawayFolder fixture;
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), fixture.path()}, {});
    {
        GuiThread::ScopedAssertionOff release;
        EXPECT_EQ(LaunchctlRunner::run(QStringLiteral("/bin/launchctl"), {QStringLiteral("list")}, 5.0), refused);
    }
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(LarkspanRuntime::currentDoubles()->userCommands.isEmpty());
    // The threadsafe style starts the test program afresh for the dying child instead of only
    // forking it, which matters because a forked child of a process with several threads can
    // inherit locks that nobody will release.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both assertion-off scopes have ended, so the assertion is active again. In a build without
    // debug assertions this macro merely runs the statement and expects no death.
    EXPECT_DEBUG_DEATH((void)LaunchctlRunner::run(tool, {}, 5.0), "GUI thread");
}

TEST_F(LaunchctlRunnerTest, UnderUnitTestsRunsAndRecordsNothing)
{
    const QString marker = tools.path(QStringLiteral("ran"));
    const QString tool = tools.write(QStringLiteral("tool"), "touch '" + marker.toUtf8() + "'");
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(tool, {}, 5.0); }), LaunchctlRunner::Result{});
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(QStringLiteral("/bin/launchctl"), {QStringLiteral("list")}, 5.0); }),
              LaunchctlRunner::Result{});
    EXPECT_FALSE(QFile::exists(marker));
    // No fixture home was adopted, so there are no doubles at all, and the launchctl call above
    // had nowhere to be recorded.
    EXPECT_FALSE(LarkspanRuntime::currentDoubles());
}

// The override is a member, so it is in place before SetUp runs and is undone only after TearDown.
// Tests built on this class start real processes.
class LaunchctlRunnerRealTest : public LaunchctlRunnerTest {
protected:
    ScopedEnv real{"LARKSPAN_UNIT_TESTS", nullptr};
};

TEST_F(LaunchctlRunnerRealTest, ReturnsStatusAndBothStreams)
{
    // The script prints its first argument only. "a b" must arrive as one argument to give "out a
    // b"; if it were split at the space, the output would be "out a".
    const QString tool = tools.write(QStringLiteral("tool"), "printf 'out %s' \"$1\"; printf 'err' >&2; exit 3");
    const LaunchctlRunner::Result expected{3, QStringLiteral("out a b"), QStringLiteral("err")};
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(tool, {QStringLiteral("a b")}, std::nullopt); }), expected);
    // 1e300 seconds fits no integer count of milliseconds, so a plain conversion would overflow.
    // Such a limit has to behave like the missing limit in the call above.
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(tool, {QStringLiteral("a b")}, 1e300); }), expected);
}

TEST_F(LaunchctlRunnerRealTest, AToolThatIsNotThereIsUnavailable)
{
    const QString notExecutable = tools.path(QStringLiteral("plain"));
    {
        // The inner scope closes the file before it is used. It has a valid script header but was
        // never given execute permission, so only the permission stands in the way.
        QFile file(notExecutable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    const LaunchctlRunner::Result unavailable{1, QString(), QStringLiteral("The command isn't available.")};
    // Three ways to be unusable: no such file, a file that may not be executed, and a folder. A
    // folder usually carries execute bits, so testing those bits alone would let it through.
    for (const QString& path : {tools.path(QStringLiteral("missing")), notExecutable, QDir::tempPath()})
        EXPECT_EQ(TestEnvironment::offGuiThread(
            [&] { return LaunchctlRunner::run(path, {}, 5.0); }), unavailable) << qPrintable(path);
}

TEST_F(LaunchctlRunnerRealTest, StopsAToolThatRunsPastItsLimitEvenWhenItIgnoresTerminate)
{
    // An ignored TERM leaves the endless loop running, so the runner has to follow up with
    // something a process cannot ignore, such as SIGKILL.
    const QString tool = tools.write(QStringLiteral("stubborn"),
                                     "trap '' TERM; echo started; while :; do sleep 0.05; done");
    const auto start = Clock::now();
    const LaunchctlRunner::Result result = TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(tool, {}, 0.3); });
    const auto elapsed = Clock::now() - start;
    // A timeout reports status 124, and the "started" already printed is dropped rather than
    // returned as partial output.
    EXPECT_EQ(result, (LaunchctlRunner::Result{124, QString(), QStringLiteral("The command timed out.")}));
    EXPECT_LT(elapsed, TestEnvironment::patience()); // the tool itself never ends
}

TEST_F(LaunchctlRunnerRealTest, ReturnsOutputFarLargerThanAPipeBuffer)
{
    // Writes 3,000,000 bytes to one stream and then 500,000 to the other. A writer blocks once its
    // pipe is full, so both pipes must be drained while the tool runs. Waiting for the exit first,
    // or reading standard output to its end before standard error, would leave both sides waiting.
    const QString tool = tools.write(
        QStringLiteral("chatty"), "head -c 3000000 /dev/zero | tr '\\0' 'a'; head -c 500000 /dev/zero | tr '\\0' 'b' >&2");
    const LaunchctlRunner::Result result = TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(tool, {}, 20.0); });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, QString(3000000, QLatin1Char('a')));
    EXPECT_EQ(result.error, QString(500000, QLatin1Char('b')));
}

TEST_F(LaunchctlRunnerRealTest, OutputThatIsNotUtf8BecomesEmptyText)
{
    // The octal escapes are the bytes FF and FE, which never occur in UTF-8. One bad byte empties
    // the whole stream, so the readable "ok" goes too, while the other stream and the status are
    // kept.
    const QString tool = tools.write(QStringLiteral("binary"), "printf 'ok\\377\\376'; printf 'fine' >&2; exit 2");
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return LaunchctlRunner::run(tool, {}, 5.0); }), (LaunchctlRunner::Result{2, QString(), QStringLiteral("fine")}));
}

TEST(PipeCollectorTest, DecodesOnlyValidUtf8)
{
    EXPECT_EQ(PipeCollector::text("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
    // Empty input is valid text and gives an empty string, not nullopt. strictText keeps the two
    // apart, whereas text turns undecodable bytes into an empty string as well.
    EXPECT_EQ(PipeCollector::strictText(""), QString());
    EXPECT_EQ(PipeCollector::strictText("\xc3"), std::nullopt); // cut in the middle of a character
    EXPECT_EQ(PipeCollector::text("a\xff"), QString());
}

} // namespace

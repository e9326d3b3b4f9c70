#include "platform/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ChildProcess::Request shell(const QString& script)
{
    ChildProcess::Request request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), script};
    return request;
}

std::chrono::milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// "sleep N" for a child that outlasts any wait of a test: a run that ends
// within patience() was ended by the runner, not by the child.
QString sleepBeyondPatience()
{
    using namespace std::chrono;
    return QStringLiteral("sleep %1").arg(3 * duration_cast<seconds>(TestEnvironment::patience()).count() + 1);
}

TEST(ChildProcessTest, CapturesBothStreamsAndExitStatus)
{
    auto request = shell(QStringLiteral("printf 'out'; printf 'err' >&2; exit 3"));
    const auto result = ChildProcess::run(request);
    EXPECT_TRUE(result.launched);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput, "out");
    EXPECT_EQ(result.standardError, "err");
}

TEST(ChildProcessTest, ReportsEndingSignalAsCrash)
{
    const auto result = ChildProcess::run(shell(QStringLiteral("kill -SEGV $$")));
    EXPECT_TRUE(result.launched);
    EXPECT_TRUE(result.crashed);
    EXPECT_EQ(result.exitStatus, SIGSEGV);
}

// Several megabytes on both streams at once would deadlock a runner that
// reads one pipe to its end before the other.
TEST(ChildProcessTest, DrainsLargeOutputOnBothStreams)
{
    auto request = shell(QStringLiteral(
        "i=0; while [ $i -lt 4 ]; do head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; "
        "i=$((i+1)); done"));
    qsizetype streamedOut = 0, streamedErr = 0;
    request.onOutput = [&](ChildProcess::Stream stream, const QByteArray& chunk) {
        (stream == ChildProcess::Stream::StandardOutput ? streamedOut : streamedErr) += chunk.size();
    };
    request.timeout = 30s;
    const auto result = ChildProcess::run(request);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.size(), 4 * 1048576);
    EXPECT_EQ(result.standardError.size(), 4 * 1048576);
    EXPECT_EQ(streamedOut, result.standardOutput.size());
    EXPECT_EQ(streamedErr, result.standardError.size());
}

// A big input echoed back: input must be written while output is drained.
TEST(ChildProcessTest, FeedsLargeStandardInputWhileDraining)
{
    QByteArray input;
    for (int i = 0; i < 200000; ++i)
        input.append("line ").append(QByteArray::number(i)).append('\n');
    auto request = shell(QStringLiteral("cat; cat >&2 </dev/null; echo done >&2"));
    request.standardInput = input;
    request.timeout = 30s;
    const auto result = ChildProcess::run(request);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, input);
    EXPECT_EQ(result.standardError, "done\n");
}

TEST(ChildProcessTest, StandardInputDefaultsToNullDeviceAndEmptyInputIsEndOfFile)
{
    auto noInput = shell(QStringLiteral("wc -c"));
    EXPECT_EQ(ChildProcess::run(noInput).standardOutput.trimmed(), "0");

    auto emptyInput = shell(QStringLiteral("wc -c"));
    emptyInput.standardInput = QByteArray();
    emptyInput.timeout = 10s;
    const auto result = ChildProcess::run(emptyInput);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardOutput.trimmed(), "0");
}

// The child exits without reading: writing the rest must neither block nor
// kill us with SIGPIPE.
TEST(ChildProcessTest, InputToAChildThatExitedIsDropped)
{
    struct sigaction previous {};
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dflt, &previous); // undo the test main's own protection
    ChildProcess::ignoreSigpipe();

    auto request = shell(QStringLiteral("exit 0"));
    request.standardInput = QByteArray(8 * 1024 * 1024, 'x');
    request.timeout = 10s;
    const auto result = ChildProcess::run(request);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.timedOut);
    ::sigaction(SIGPIPE, &previous, nullptr);
}

TEST(ChildProcessTest, EnvironmentAndWorkingDirectory)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    auto request = shell(QStringLiteral("printf '%s|%s|%s' \"$ONLY\" \"${HOME-unset}\" \"$(pwd -P)\""));
    request.environment = QStringList{QStringLiteral("ONLY=here")};
    request.workingDirectory = dir.path();
    const auto result = ChildProcess::run(request);
    EXPECT_EQ(QString::fromUtf8(result.standardOutput),
              QStringLiteral("here|unset|") + QDir(dir.path()).canonicalPath());

    auto inherit = shell(QStringLiteral("printf '%s' \"$HOME\""));
    EXPECT_EQ(QString::fromUtf8(ChildProcess::run(inherit).standardOutput), QDir::homePath());
}

// SIGPIPE ignored in our process must not reach the child as ignored, and
// the child leads a process group of its own.
TEST(ChildProcessTest, ChildStartsWithDefaultSignalsInItsOwnGroup)
{
    auto request = shell(QStringLiteral(
        "grep -E '^SigIgn' /proc/$$/status; ps -o pgid= -p $$ 2>/dev/null || cut -d' ' -f5 /proc/$$/stat; "
        "echo $$"));
    const auto result = ChildProcess::run(request);
    const QList<QByteArray> lines = result.standardOutput.split('\n');
    ASSERT_GE(lines.size(), 3);
    const quint64 ignored = lines[0].split('\t').last().trimmed().toULongLong(nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << lines[0].constData();
    EXPECT_EQ(lines[1].trimmed(), lines[2].trimmed()); // process-group leader
}

TEST(ChildProcessTest, OurDescriptorsDoNotLeakIntoTheChild)
{
    TestEnvironment::ThrowawayFolder dir;
    QFile file(dir.filePath(QStringLiteral("held")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ChildProcess::Request request;
    request.program = QStringLiteral("/bin/ls");
    request.arguments = {QStringLiteral("-1v"), QStringLiteral("/proc/self/fd")};
    const auto result = ChildProcess::run(request);
    // 0, 1, 2 and the directory descriptor ls itself opens are all it may see.
    const QList<QByteArray> fds = result.standardOutput.trimmed().split('\n');
    EXPECT_EQ(fds, (QList<QByteArray>{"0", "1", "2", "3"})) << result.standardOutput.constData();
}

TEST(ChildProcessTest, MissingProgramIsALaunchError)
{
    ChildProcess::Request request;
    request.program = QStringLiteral("/nonexistent/larkspan-no-such-program");
    const auto result = ChildProcess::run(request);
    EXPECT_FALSE(result.launched);
    EXPECT_EQ(result.launchError, ENOENT);

    TestEnvironment::ThrowawayFolder dir;
    auto badDirectory = shell(QStringLiteral("true"));
    badDirectory.workingDirectory = dir.filePath(QStringLiteral("missing"));
    const auto second = ChildProcess::run(badDirectory);
    EXPECT_FALSE(second.launched);
    EXPECT_NE(second.launchError, 0);
}

// A child that traps SIGTERM is killed after the grace period, and its
// output up to then is kept.
TEST(ChildProcessTest, TimeoutKillsAChildThatIgnoresTerminate)
{
    auto request = shell(QStringLiteral("trap '' TERM; echo started; while :; do sleep 0.05; done"));
    request.timeout = 300ms;
    request.killGrace = 200ms;
    const auto start = Clock::now();
    const auto result = ChildProcess::run(request);
    const auto elapsed = since(start);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.crashed);
    EXPECT_EQ(result.exitStatus, SIGKILL);
    EXPECT_EQ(result.standardOutput, "started\n");
    EXPECT_GE(elapsed, 500ms);
    EXPECT_LT(elapsed, TestEnvironment::patience());
}

TEST(ChildProcessTest, TimeoutEndsAPoliteChildWithTerminate)
{
    auto request = shell(sleepBeyondPatience());
    request.timeout = 100ms;
    request.killGrace = 5000ms;
    const auto start = Clock::now();
    const auto result = ChildProcess::run(request);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitStatus, SIGTERM);
    EXPECT_LT(since(start), TestEnvironment::patience());
}

// A grandchild in the background keeps the output pipes open after the
// child exits: the drain afterwards is bounded.
TEST(ChildProcessTest, GrandchildHoldingThePipesDoesNotHang)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString pidFile = dir.filePath(QStringLiteral("grandchild"));
    auto request = shell(sleepBeyondPatience() + QStringLiteral(" & echo $! > '%1'; echo parent; exit 0").arg(pidFile));
    request.finalDrain = 200ms;
    request.timeout = TestEnvironment::patience();
    const auto start = Clock::now();
    const auto result = ChildProcess::run(request);
    EXPECT_LT(since(start), TestEnvironment::patience());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "parent\n");

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t grandchild = file.readAll().trimmed().toInt();
    if (grandchild > 0)
        ::kill(grandchild, SIGKILL);
}

// On a time-out the whole process group goes, grandchildren included. On a
// loaded machine the shell may not reach its grandchild (or may be killed
// between opening the file and writing its number) before a short limit; the
// limit then doubles until it does.
TEST(ChildProcessTest, TimeoutKillsTheWholeGroup)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString pidFile = dir.filePath(QStringLiteral("grandchild"));
    auto request = shell(QStringLiteral("sh -c 'trap \"\" TERM; while :; do sleep 0.05; done' & "
                                        "echo $! > '%1'; wait")
                             .arg(pidFile));
    request.killGrace = 200ms;
    request.finalDrain = 200ms;
    for (std::chrono::milliseconds limit = 200ms; QFileInfo(pidFile).size() == 0; limit *= 2) {
        ASSERT_LT(limit, TestEnvironment::patience()) << "the shell never started its grandchild";
        request.timeout = limit;
        const auto start = Clock::now();
        const auto result = ChildProcess::run(request);
        EXPECT_TRUE(result.timedOut);
        EXPECT_LT(since(start), TestEnvironment::patience());
    }

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t grandchild = file.readAll().trimmed().toInt();
    ASSERT_GT(grandchild, 0);
    // The grandchild was killed; it is gone or a zombie awaiting init.
    EXPECT_TRUE(TestEnvironment::pollUntil([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(grandchild));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    }));
}

TEST(ChildProcessTest, CancelFlagEndsTheRunAsCancelled)
{
    auto request = shell(QStringLiteral("echo ready; ") + sleepBeyondPatience());
    request.cancel = std::make_shared<std::atomic_bool>(false);
    request.killGrace = 500ms;
    request.onOutput = [&](ChildProcess::Stream, const QByteArray& chunk) {
        if (chunk.contains("ready"))
            request.cancel->store(true);
    };
    const auto start = Clock::now();
    const auto result = ChildProcess::run(request);
    EXPECT_TRUE(result.launched);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.timedOut);
    EXPECT_LT(since(start), TestEnvironment::patience());

    // A flag raised from another thread is noticed too.
    auto other = shell(sleepBeyondPatience());
    other.cancel = std::make_shared<std::atomic_bool>(false);
    std::thread raiser([flag = other.cancel] {
        std::this_thread::sleep_for(50ms);
        flag->store(true);
    });
    const auto second = ChildProcess::run(other);
    raiser.join();
    EXPECT_TRUE(second.cancelled);
}

} // namespace

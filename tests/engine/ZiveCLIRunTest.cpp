#include "engine/ZiveCLI.h"

#include "engine/ANSI.h"
#include "engine/CleanPlan.h"
#include "platform/GuiThread.h"

#include "StandInEngine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TestEnvironment::ScopedEnv;

struct Fixture {
    TestEnvironment::ThrowawayFolder dir;
    QString engine = StandInEngine::install(dir.path() + QStringLiteral("/prefix"));
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {}, .shellLookupLimit = 1000ms, .killGrace = 200ms}};
    Fixture() { cli.setOverridePath(engine); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST(ZiveCLIGuardTest, RefusesCommandsThatCouldChangeTheComputer)
{
    const QString optimize = QStringLiteral("Optimize is not available.");
    const QString dryRun = QStringLiteral("Clean and uninstall run only as a dry run.");
    struct Case {
        QStringList arguments;
        std::optional<QString> refusal;
    };
    // The command word is matched loosely: trimmed, without regard to case or diacritics. The
    // option is matched exactly, so `--DRY-RUN` and a `--dry-run` with a leading space don't count
    // and the command is refused. This way a misspelled command is still caught, while a
    // misspelled option never unlocks one. `uninstall --list` passes without the option, and an
    // empty argument list passes too.
    const Case cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("  OPTIMIZE \n")}, optimize},
        {{QStringLiteral("optimise"), QStringLiteral("--dry-run")}, optimize},
        {{QStringLiteral("\u00f3ptimize")}, optimize}, // diacritics are ignored
        {{QStringLiteral("clean")}, dryRun},
        {{QStringLiteral("clean"), QStringLiteral("--DRY-RUN")}, dryRun},
        {{QStringLiteral("clean"), QStringLiteral(" --dry-run")}, dryRun},
        {{QStringLiteral("Clean"), QStringLiteral("--dry-run")}, std::nullopt},
        {{QStringLiteral("uninstall"), QStringLiteral("--list")}, std::nullopt},
        {{QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("Foo")}, std::nullopt},
        {{QStringLiteral("uninstall"), QStringLiteral("Foo")}, dryRun},
        {{QStringLiteral(" Uninstall ")}, dryRun},
        {{QStringLiteral("status")}, std::nullopt},
        {{QStringLiteral("--version")}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZiveCLI::guardRefusal(c.arguments), c.refusal) << c.arguments.join(QLatin1Char('|')).toStdString();
}

// A refused command starts nothing: neither the engine nor the substitute
// runner is reached, and the refusal reads as its message.
TEST(ZiveCLIGuardTest, RefusalStartsNoProcess)
{
    Fixture f;
    ScopedEnv log("STANDIN_LOG", f.path("log").toUtf8());
    const QStringList refused[] = {
        {QStringLiteral("clean")},
        {QStringLiteral("optimize")},
        {QStringLiteral("uninstall"), QStringLiteral("Foo")},
        // A value that begins with "-" would be read as an option.
        {QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("-rf")},
        {QStringLiteral("analyze"), QStringLiteral("--json"), QStringLiteral("--all")},
    };
    // A refusal takes the shape of a failed command: status 1, no output, and the message as error
    // text. Callers can then show it through the same `description()` as a real failure.
    for (const QStringList& arguments : refused) {
        const auto result = TestEnvironment::offGuiThread([&] { return f.cli.run(arguments, std::nullopt, 10s); });
        ASSERT_FALSE(result) << arguments.join(QLatin1Char(' ')).toStdString();
        const ZiveCLIError& error = result.error();
        EXPECT_EQ(error.kind, ZiveCLIError::Kind::commandFailed);
        EXPECT_EQ(error.result.arguments, arguments);
        EXPECT_EQ(error.result.status, 1);
        EXPECT_TRUE(error.result.standardOutput.isEmpty());
        EXPECT_EQ(error.description(), error.result.standardError);
    }
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("clean")}, std::nullopt, 10s); }).error().description(),
              QStringLiteral("Clean and uninstall run only as a dry run."));
    EXPECT_FALSE(QFile::exists(f.path("log")));

    // The handler would answer with success, so reaching it would break both expectations below.
    // The guard must come before the handler, or tests with a substitute runner would accept
    // commands that the real path refuses.
    bool consulted = false;
    f.cli.setTestHandler([&](const QStringList&, const std::optional<QString>&) -> Expected<CommandResult, ZiveCLIError> {
        consulted = true;
        return CommandResult{};
    });
    EXPECT_FALSE(TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("optimize")}, std::nullopt, 10s); }));
    EXPECT_FALSE(consulted);
}

// A run would freeze the interface for as long as the engine takes: on the
// GUI thread it is refused before anything starts, the substitute runner
// included. A debug build stops there.
TEST(ZiveCLIRunTest, RefusedOnTheGuiThread)
{
    Fixture f;
    ScopedEnv log("STANDIN_LOG", f.path("log").toUtf8());
    {
        // Turns the debug assertion off for this block, so that the returned error can be examined
        // in a debug build as well.
        GuiThread::ScopedAssertionOff release;
        const auto status = f.cli.run({QStringLiteral("status")}, std::nullopt, 10s);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), ZiveCLIError::refusedOnGuiThread());
        EXPECT_EQ(status.error().description(), QStringLiteral("The cleanup engine doesn\u2019t run on the interface thread."));
        // `version()` has no room for an error, so the refusal shows up as an absent version.
        EXPECT_EQ(f.cli.version(), std::nullopt);
        // The scan passes the refusal on unchanged instead of reporting an empty plan.
        const auto scan = CleanPlan::scan(f.cli, f.path("clean-list.txt"), TestEnvironment::home());
        ASSERT_FALSE(scan);
        EXPECT_EQ(scan.error().kind, ZiveCLIError::Kind::refusedOnGuiThread);

        bool consulted = false;
        f.cli.setTestHandler([&](const QStringList&, const std::optional<QString>&) -> Expected<CommandResult, ZiveCLIError> {
            consulted = true;
            return CommandResult{};
        });
        EXPECT_FALSE(f.cli.run({QStringLiteral("status")}, std::nullopt, 10s));
        EXPECT_FALSE(consulted);
        // Without this the `version()` call further down would be answered by the handler, which
        // also refers to `consulted`, a local of this block.
        f.cli.setTestHandler({});
    }
    // Has to be checked before the next line, which does start the engine and may write the log.
    EXPECT_FALSE(QFile::exists(f.path("log")));
    EXPECT_EQ(TestEnvironment::offGuiThread([&] { return f.cli.version(); }), QStringLiteral("1.27.3"));

    // The threadsafe style runs the test anew in a fresh process up to the death statement. A
    // plain fork is unreliable once a process has had other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With the assertion active again, a debug build must die with this text. In a release build
    // the macro merely runs the statement and expects no death.
    EXPECT_DEBUG_DEATH((void)f.cli.run({QStringLiteral("status")}, std::nullopt, 10s), "GUI thread");
}

TEST(ZiveCLIRunTest, SubstituteRunnerAnswersUnchanged)
{
    Fixture f;
    QStringList seenArguments;
    std::optional<QString> seenInput;
    // The handler records what reaches it and returns status 7 with raw escapes, so any change on
    // the way in or out becomes visible.
    f.cli.setTestHandler([&](const QStringList& arguments, const std::optional<QString>& input)
                             -> Expected<CommandResult, ZiveCLIError> {
        seenArguments = arguments;
        seenInput = input;
        return CommandResult{arguments, 7, QStringLiteral("\x1b[1mraw\r"), QString()};
    });
    const QStringList arguments = {QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("App")};
    // The 1 ms limit applies to a process, so it does not matter to a handler that answers
    // directly.
    const auto result = TestEnvironment::offGuiThread([&] { return f.cli.run(arguments, QStringLiteral("y\n"), 1ms); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 7);
    EXPECT_EQ(result->standardOutput, QStringLiteral("\x1b[1mraw\r")); // no cleaning
    EXPECT_EQ(seenArguments, arguments);
    EXPECT_EQ(seenInput, QStringLiteral("y\n"));

    // An error from the handler must come back as that error, not wrapped in another kind.
    f.cli.setTestHandler([](const QStringList&, const std::optional<QString>&) -> Expected<CommandResult, ZiveCLIError> {
        return unexpected(ZiveCLIError::timedOut({QStringLiteral("status")}));
    });
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 1s); }).error().kind, ZiveCLIError::Kind::timedOut);
}

TEST(ZiveCLIRunTest, RunsTheEngineAndRemovesEscapes)
{
    Fixture f;
    // Escapes and extra lines go to standard output, and a colored warning goes to standard error,
    // so both streams have something to clean.
    ScopedEnv escapes("STANDIN_ESCAPES", "1");
    ScopedEnv noise("STANDIN_NOISE", "1");
    ScopedEnv exitStatus("STANDIN_EXIT", "4");
    ScopedEnv stderrText("STANDIN_STDERR", "\x1b[31mwarning\x1b[0m");
    QString streamed;
    const auto result = TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("--version")}, std::nullopt, 10s,
                                  [&](const QString& chunk) { streamed += chunk; }); });
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(result->arguments, QStringList{QStringLiteral("--version")});
    // Status 4 is reported inside a successful result; judging it is left to the caller.
    EXPECT_EQ(result->status, 4);
    // The extra lines stay, because cleaning removes escape sequences and carriage returns but no
    // text.
    EXPECT_EQ(result->standardOutput, QStringLiteral("Collecting...\nzive 1.27.3\nDone.\n"));
    EXPECT_EQ(result->standardError, QStringLiteral("warning\n"));
    // The live callback sees standard output as printed.
    EXPECT_TRUE(streamed.contains(QStringLiteral("\x1b]0;cleanup\x07"))) << streamed.toStdString();
    EXPECT_TRUE(streamed.contains(QStringLiteral("\x1b[1;32mzive 1.27.3\x1b[0m\x1b[2K\r")));
}

TEST(ZiveCLIRunTest, EscapePatternRemovesOnlyTheSequences)
{
    struct Case {
        const char16_t* printed;
        const char16_t* cleaned;
    };
    // Two kinds of sequence are removed: `ESC [` with its parameters up to a letter, and `ESC ]`
    // up to the bell. Without its end a sequence stays as it is. Carriage returns go and newlines
    // stay, so `50%\r60%\r\n` becomes `50%60%\n`. The window title literal is split after `\x07`
    // because the `af` of "after" would otherwise be read as more hex digits.
    const Case cases[] = {
        {u"\x1b[0;1;31mred\x1b[0m text", u"red text"},
        {u"a\x1b[2Kb\x1b[?25lc\x1b[3Ad", u"abcd"},
        {u"\x1b]0;window title\x07" u"after", u"after"},
        {u"50%\r60%\r\n", u"50%60%\n"},
        {u"\x1b]no bell", u"\x1b]no bell"},
        {u"\x1b[12", u"\x1b[12"}, // an unfinished sequence is text
        {u"plain [1m] text", u"plain [1m] text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ANSI::removeEscapes(QString::fromUtf16(c.printed)), QString::fromUtf16(c.cleaned));
}

TEST(ZiveCLIRunTest, EnvironmentIsFixedAndPathGainsPackageFolders)
{
    Fixture f;
    const QString printer = StandInEngine::writeScript(
        f.path("bin/printenv-engine"), "#!/bin/sh\nprintf '%s|%s|%s|%s|%s|%s' \"$TERM\" \"$NO_COLOR\" "
                                       "\"$CLICOLOR\" \"$MO_NO_SPINNER\" \"$KEEP_ME\" \"${PATH-unset}\"\n");
    f.cli.setOverridePath(printer);
    // `TERM` and `CLICOLOR` are set to values the engine must not see, while `KEEP_ME` shows that
    // other variables pass through.
    ScopedEnv term("TERM", "xterm-256color");
    ScopedEnv color("CLICOLOR", "1");
    ScopedEnv keep("KEEP_ME", "kept");
    ScopedEnv path("PATH", "/usr/bin:/bin");
    const auto result = TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 10s); });
    ASSERT_TRUE(result);
    // Which folders are added depends on what exists on the machine, so the expected value is
    // worked out from the same condition.
    const QString expectedPath =
        QFileInfo::exists(QStringLiteral("/usr/local/bin")) ? QStringLiteral("/usr/local/bin:/usr/bin:/bin")
                                                            : QStringLiteral("/usr/bin:/bin");
    EXPECT_EQ(result->standardOutput, QStringLiteral("dumb|1|0|1|kept|") + expectedPath);

    // The rule itself, with the folders that exist given.
    auto only = [](std::initializer_list<const char*> present) {
        // The predicate holds a view of the list, whose array lives until the end of the full
        // expression. It must therefore be used in the call it is created in, as below, and not
        // stored.
        return [present](const QString& folder) {
            for (const char* p : present)
                if (folder == QLatin1String(p))
                    return true;
            return false;
        };
    };
    // Returns nothing when there is no `PATH` entry, which keeps an unset `PATH` apart from an
    // empty one.
    auto pathOf = [](const QStringList& environment) -> std::optional<QString> {
        for (const QString& entry : environment)
            if (entry.startsWith(QLatin1String("PATH=")))
                return entry.mid(5);
        return std::nullopt;
    };
    // Without a `PATH`, the existing folder is put before `/usr/bin:/bin`, because `PATH` with
    // that folder alone would hide the system tools.
    EXPECT_EQ(pathOf(ZiveCLI::processEnvironment({QStringLiteral("HOME=/h")}, only({"/opt/homebrew/bin"}))),
              QStringLiteral("/opt/homebrew/bin:/usr/bin:/bin"));
    // With nothing to add, an unset `PATH` stays unset and no default is made up.
    EXPECT_EQ(pathOf(ZiveCLI::processEnvironment({QStringLiteral("HOME=/h")}, only({}))), std::nullopt);
    const QString full = QStringLiteral("PATH=/usr/local/bin:/x::/opt/homebrew/sbin:/opt/homebrew/bin");
    EXPECT_EQ(pathOf(ZiveCLI::processEnvironment({full}, only({"/opt/homebrew/bin", "/opt/homebrew/sbin",
                                                               "/usr/local/bin"}))),
              full.mid(5)); // all present already: unchanged, empty entry included
    // Added folders go in front in a fixed order, whatever order they are given in. Rebuilding the
    // list drops the empty entry, so `/x::/y` ends as `/x:/y`.
    EXPECT_EQ(pathOf(ZiveCLI::processEnvironment({QStringLiteral("PATH=/x::/y")},
                                                 only({"/usr/local/bin", "/opt/homebrew/sbin"}))),
              QStringLiteral("/opt/homebrew/sbin:/usr/local/bin:/x:/y"));
    // A fixed variable replaces the inherited one instead of standing beside it, and an entry is
    // split at its first `=`, so the value `b=c` survives.
    const QStringList environment =
        ZiveCLI::processEnvironment({QStringLiteral("NO_COLOR=0"), QStringLiteral("A=b=c")}, only({}));
    EXPECT_TRUE(environment.contains(QStringLiteral("NO_COLOR=1")));
    EXPECT_FALSE(environment.contains(QStringLiteral("NO_COLOR=0")));
    EXPECT_TRUE(environment.contains(QStringLiteral("A=b=c")));
}

TEST(ZiveCLIRunTest, StandardInputReachesTheEngineThenEndOfFile)
{
    Fixture f;
    const auto preview = TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("Example")},
                                   QStringLiteral("y\n"), 10s); });
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->status, 0);
    EXPECT_TRUE(preview->standardOutput.startsWith(QStringLiteral("Proceed with uninstall of Example? [y/N] y\n")));
    EXPECT_TRUE(preview->standardOutput.contains(QStringLiteral("/Applications/Example.app  256 MB")));

    // `cat` ends only at end of file: with the text, and with none at all.
    const QString echo = StandInEngine::writeScript(f.path("bin/cat-engine"), "#!/bin/sh\ncat; echo '<eof>'\n");
    f.cli.setOverridePath(echo);
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, QStringLiteral("y\n"), 5s); })->standardOutput,
              QStringLiteral("y\n<eof>\n"));
    // Absent input still means a closed standard input. Were it left open, `cat` would wait until
    // the 5 second limit and there would be no result to read.
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 5s); })->standardOutput, QStringLiteral("<eof>\n"));
}

// Text split across reads keeps its characters.
TEST(ZiveCLIRunTest, MultibyteOutputSurvivesChunking)
{
    Fixture f;
    const QString big = StandInEngine::writeScript(
        f.path("bin/utf8-engine"),
        "#!/bin/sh\ni=0; while [ $i -lt 20000 ]; do printf '\\303\\251\\342\\202\\254'; i=$((i+1)); done\n");
    f.cli.setOverridePath(big);
    QString streamed;
    const auto result =
        TestEnvironment::offGuiThread(
            [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 10s, [&](const QString& chunk) { streamed += chunk; }); });
    ASSERT_TRUE(result);
    const QString expected = QString(QStringLiteral("\u00e9\u20ac")).repeated(20000);
    EXPECT_EQ(result->standardOutput, expected);
    // The live chunks must join to the same text, so an incomplete character has to be held back
    // until the rest of it arrives.
    EXPECT_EQ(streamed, expected);
}

// Runs in flight together each keep their own output; a slow one does not
// hold up the others. The slow run ends only once the others have ended, so
// runs that queued behind it would never end and it would meet its limit.
TEST(ZiveCLIRunTest, ConcurrentRunsAreIndependent)
{
    Fixture f;
    const QString release = f.path("release");
    // With `slow` as first argument the script waits for the release file; otherwise it goes
    // straight to printing its arguments, joined by spaces.
    const QString echo = StandInEngine::writeScript(
        f.path("bin/echo-engine"),
        QStringLiteral("#!/bin/sh\n[ \"$1\" = slow ] && while [ ! -e '%1' ]; do sleep 0.02; done\n"
                       "printf '%s' \"$*\"\n").arg(release).toUtf8());
    f.cli.setOverridePath(echo);
    // Sized before the threads start and never resized. A thread writes just its own element, so
    // no lock is needed, and the joins make the values visible here.
    std::vector<std::optional<QString>> outputs(6);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        auto result = TestEnvironment::offGuiThread(
            [&] { return f.cli.run({QStringLiteral("slow")}, std::nullopt, TestEnvironment::patience()); });
        outputs[0] = result ? std::optional(result->standardOutput) : std::nullopt;
    });
    // Gives the slow run a head start, so that the others begin while it is likely under way.
    std::this_thread::sleep_for(50ms);
    for (int i = 1; i < 6; ++i) {
        threads.emplace_back([&, i] {
            auto result = TestEnvironment::offGuiThread([&] {
                return f.cli.run({QStringLiteral("status"), QString::number(i)}, std::nullopt,
                                 TestEnvironment::patience());
            });
            outputs[i] = result ? std::optional(result->standardOutput) : std::nullopt;
        });
    }
    // The order matters: joining the slow thread first would wait for a file that nobody has made
    // yet, and creating the file first would no longer show that the others can finish without it.
    for (size_t i = 1; i < threads.size(); ++i)
        threads[i].join();
    TestEnvironment::touch(release);
    threads[0].join();
    // A run that met its limit leaves an empty optional, which fails these comparisons.
    EXPECT_EQ(outputs[0], QStringLiteral("slow"));
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(outputs[i], QStringLiteral("status %1").arg(i));
}

TEST(ZiveCLIRunTest, TimeLimitStopsAStubbornEngine)
{
    Fixture f;
    // The engine would run for 30 seconds and ignores the polite stop, so it has to be killed.
    ScopedEnv sleep("STANDIN_SLEEP", "30");
    ScopedEnv stubborn("STANDIN_IGNORE_TERM", "1");
    const auto start = Clock::now();
    const auto result = TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 300ms); });
    const auto elapsed = Clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ZiveCLIError::Kind::timedOut);
    // `detail` keeps the command for the caller, while the description leaves it out.
    EXPECT_EQ(result.error().detail, QStringLiteral("status"));
    EXPECT_EQ(result.error().description(), QStringLiteral("The cleanup engine took too long and was stopped."));
    EXPECT_TRUE(result.error().recoverySuggestion().isEmpty());
    // The limit of 300 ms plus the grace of 200 ms puts the end at about half a second. The upper
    // bound leaves room for a busy machine yet stays far below the 30 seconds.
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 3s);
}

TEST(ZiveCLIRunTest, LaunchFailureWithholdsTheEngineName)
{
    Fixture f;
    // Executable, but its interpreter is missing: the start itself fails.
    const QString broken = StandInEngine::writeScript(f.path("bin/mo"), "#!/nonexistent/interpreter\n");
    f.cli.setOverridePath(broken);
    const auto result = TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 5s); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ZiveCLIError::Kind::launchFailed);
    // The detail names the file, here `mo`, and that name is what makes the description withhold
    // it.
    EXPECT_TRUE(result.error().detail.contains(QStringLiteral("\u201cmo\u201d")));
    // `description()` itself writes the withheld detail to standard error, so the capture has to
    // surround that call.
    testing::internal::CaptureStderr();
    const QString description = result.error().description();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(description, QStringLiteral("Couldn\u2019t start the cleanup engine."));
    EXPECT_EQ(logged, "Larkspan hid an engine line: " + result.error().detail.toStdString() + "\n");

    // The same failure under a file name that doesn't give the engine away: now the detail is
    // appended to the message.
    const QString plain = StandInEngine::writeScript(f.path("bin/cleaner"), "#!/nonexistent/interpreter\n");
    f.cli.setOverridePath(plain);
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 5s); }).error().description(),
              QStringLiteral("Couldn\u2019t start the cleanup engine: The file \u201c"
                             "cleaner\u201d needs the interpreter \u201c/nonexistent/interpreter\u201d, which "
                             "doesn\u2019t exist."));
    // An empty detail leaves no dangling colon.
    EXPECT_EQ(ZiveCLIError::launchFailed(QString()).description(), QStringLiteral("Couldn\u2019t start the cleanup engine."));
}

TEST(ZiveCLIRunTest, MissingEngineIsNotInstalled)
{
    TestEnvironment::ThrowawayFolder dir;
    // The shell fails without printing anything, so with the sole fixed location absent too, both
    // sources come up empty.
    ScopedEnv shell("SHELL", StandInEngine::writeScript(dir.filePath(QStringLiteral("sh")), "#!/bin/sh\nexit 1\n").toUtf8());
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {dir.filePath(QStringLiteral("none/mo"))}}};
    const auto result = TestEnvironment::offGuiThread(
        [&] { return cli.run({QStringLiteral("status")}, std::nullopt, 5s); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ZiveCLIError::notInstalled());
    EXPECT_EQ(result.error().description(), QStringLiteral("The cleanup engine isn\u2019t installed."));
    EXPECT_EQ(result.error().recoverySuggestion(),
              QStringLiteral("Larkspan can install the cleanup engine from the setup screen."));
}

TEST(ZiveCLIRunTest, ExitStatusIsAResultAndItsErrorTextIsFiltered)
{
    Fixture f;
    ScopedEnv exitStatus("STANDIN_EXIT", "3");
    // The blank lines and spaces around the text must be gone from the description.
    ScopedEnv stderrText("STANDIN_STDERR", "\n  Disk is locked  \n\n");
    const auto result = TestEnvironment::offGuiThread(
        [&] { return f.cli.run({QStringLiteral("status")}, std::nullopt, 10s); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 3);
    EXPECT_EQ(ZiveCLIError::commandFailed(*result).description(), QStringLiteral("Disk is locked"));

    CommandResult branded = *result;
    // Error text that names the engine is not shown; the exit code takes its place.
    branded.standardError = QStringLiteral("zive: disk is locked\n");
    EXPECT_EQ(ZiveCLIError::commandFailed(branded).description(), QStringLiteral("The cleanup engine exited with code 3."));
    // Text of nothing but whitespace counts as none, and a negative status keeps its sign.
    branded.standardError = QStringLiteral(" \n");
    branded.status = -2;
    EXPECT_EQ(ZiveCLIError::commandFailed(branded).description(), QStringLiteral("The cleanup engine exited with code -2."));
}

} // namespace

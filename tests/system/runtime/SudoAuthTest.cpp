/*
 * Checks how SudoAuth asks for administrator rights, runs commands with them and gives them up.
 * The test class installs a password prompt that logs each reason and returns a preset answer, so
 * a test can see whether the user would have been asked. Fixture mode takes the grant from the
 * environment and records commands, unit-test mode refuses everything, and the lower-level calls
 * take a path to a script that captures what sudo would receive.
 */
#include "system/runtime/SudoAuth.h"

#include "system/ToolScripts.h"
#include "platform/GuiThread.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>

namespace {

using TestEnvironment::ScopedEnv;

class SudoAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        // The callback holds a pointer to this test object and is kept by SudoAuth beyond this
        // call, so TearDown has to remove it before the object goes away.
        SudoAuth::setPasswordPrompt([this](const QString& reason) -> std::optional<QString> {
            reasons.append(reason);
            return answer;
        });
    }
    void TearDown() override
    {
        SudoAuth::setPasswordPrompt({});
        LarkspanRuntime::resetForTesting();
    }
    void adoptFixture(const LarkspanRuntime::Environment& environment)
    {
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), fixture.path()}, environment);
    }
    static QByteArray contents(const QString& path)
    {
        // The "<missing>" text keeps a file that was never written apart from an empty one.
        // Without it, the check for empty input would also pass if the script had not run.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TestEnvironment::ThrowawayFolder fixture;
    ToolScripts tools;
    QStringList reasons;
    // A usable password by default, so when a test sees a refusal it is not because the prompt
    // returned nothing.
    std::optional<QString> answer = QStringLiteral("typed");
};

TEST_F(SudoAuthTest, KeepsThePasswordButItsLineBreaks)
{
    // Line breaks are cut from both ends only. Spaces belong to the password, so "  pass word \n"
    // keeps its trailing space, and a break inside the text stays. If nothing is left after the
    // cut, the result is nullopt, the same as when no answer was given.
    struct Case {
        std::optional<QString> typed;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("\n\r\n"), std::nullopt},
        {QStringLiteral("  pass word \n"), QStringLiteral("  pass word ")},
        {QStringLiteral("\r\nsecret\r\n"), QStringLiteral("secret")},
        {QStringLiteral("a\nb"), QStringLiteral("a\nb")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SudoAuth::typedPassword(c.typed), c.expected) << qPrintable(c.typed.value_or(QStringLiteral("<none>")));
}

TEST_F(SudoAuthTest, FixtureModeAnswersWithTheSimulatedGrantAndCountsRequests)
{
    adoptFixture({{QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("1")}});
    EXPECT_TRUE(SudoAuth::ensureSession(QStringLiteral("DNS flush requires admin access.")));
    EXPECT_TRUE(SudoAuth::ensureSession(QStringLiteral("again")));
    EXPECT_TRUE(SudoAuth::hasSession());
    // The second request counts although the first was already granted: in fixture mode a request
    // is counted whether or not a session exists.
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->adminPromptCount, 2);
    EXPECT_TRUE(reasons.isEmpty());

    // Clears the grant and the count together, which is why the refused request below brings the
    // count to 1 and not 3. A refused request is counted too.
    LarkspanRuntime::resetForTesting();
    adoptFixture({});
    EXPECT_FALSE(SudoAuth::ensureSession(QStringLiteral("reason")));
    EXPECT_FALSE(SudoAuth::hasSession());
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->adminPromptCount, 1);
    EXPECT_TRUE(reasons.isEmpty());
}

TEST_F(SudoAuthTest, FixtureModeRecordsTheAdministratorCommandsThenTheDrop)
{
    adoptFixture({{QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("1")}});
    const QStringList flush{QStringLiteral("/usr/bin/dscacheutil"), QStringLiteral("-flushcache")};
    const QStringList hup{QStringLiteral("/usr/bin/killall"), QStringLiteral("-HUP"), QStringLiteral("mDNSResponder")};
    ASSERT_TRUE(SudoAuth::ensureSession(QStringLiteral("DNS flush requires admin access.")));
    EXPECT_TRUE(SudoAuth::runAsAdministrator(flush));
    EXPECT_TRUE(SudoAuth::runAsAdministrator(hup));
    SudoAuth::dropSession();

    const auto doubles = LarkspanRuntime::currentDoubles();
    // Administrator commands are recorded as they were passed in, without sudo or its options in
    // front. Dropping the session appends the full "sudo -k" command last and also raises its own
    // counter.
    EXPECT_EQ(doubles->userCommands, (QList<QStringList>{flush, hup, SudoAuth::dropTimestamp()}));
    EXPECT_EQ(SudoAuth::dropTimestamp(), (QStringList{QStringLiteral("/usr/bin/sudo"), QStringLiteral("-k")}));
    EXPECT_EQ(doubles->sudoKCount, 1);
}

TEST_F(SudoAuthTest, UnitTestsRefuseRightsWithoutAskingOrRunning)
{
    EXPECT_FALSE(SudoAuth::ensureSession(QStringLiteral("reason")));
    EXPECT_FALSE(SudoAuth::hasSession());
    // This command would succeed if it were run, so a false result shows that the mode refused it.
    EXPECT_FALSE(SudoAuth::runAsAdministrator({QStringLiteral("/bin/true")}));
    SudoAuth::dropSession();
    EXPECT_TRUE(reasons.isEmpty());
    EXPECT_FALSE(LarkspanRuntime::currentDoubles());
}

// A stand-in for sudo that keeps its arguments and its standard input.
TEST_F(SudoAuthTest, PrivilegedRunsAreNonInteractiveWithNothingOnTheirInput)
{
    const QString args = tools.path(QStringLiteral("args"));
    const QString input = tools.path(QStringLiteral("input"));
    // printf repeats its format for each argument, so the bars show where every argument ends. cat
    // reads until end of input, so the script finishes only if its input is closed, and the
    // unusual exit status 7 shows that the status is passed through.
    const QString sudo = tools.write(QStringLiteral("sudo"),
                                     "printf '%s|' \"$@\" > '" + args.toUtf8() + "'; cat > '" + input.toUtf8()
                                         + "'; exit 7");
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return SudoAuth::runSudo({QStringLiteral("--"), QStringLiteral("/usr/bin/killall"), QStringLiteral("-HUP")}, sudo); }), 7);
    // runSudo puts -n in front itself; with it sudo fails instead of asking for a password.
    EXPECT_EQ(contents(args), QByteArray("-n|--|/usr/bin/killall|-HUP|"));
    EXPECT_EQ(contents(input), QByteArray());
    // A sudo that cannot be started gives status 1, so callers see an ordinary failure.
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return SudoAuth::runSudo({QStringLiteral("-k")}, tools.path(QStringLiteral("missing"))); }), 1);
}

TEST_F(SudoAuthTest, ThePasswordTravelsOnlyThroughTheInputPipe)
{
    const QString args = tools.path(QStringLiteral("args"));
    const QString input = tools.path(QStringLiteral("input"));
    const QString accepting = tools.write(
        QStringLiteral("sudo-ok"), "printf '%s|' \"$@\" > '" + args.toUtf8() + "'; cat > '" + input.toUtf8() + "'");
    EXPECT_TRUE(TestEnvironment::offGuiThread(
        [&] { return SudoAuth::authenticate(QStringLiteral(" p\u00e4ss word "), accepting); }));
    // The empty space between two bars is an empty argument, the prompt text for -p. With -S sudo
    // reads the password from standard input, and -v only validates the user without running a
    // command. The password must not appear here, since other processes can often read a command
    // line.
    EXPECT_EQ(contents(args), QByteArray("-S|-p||-v|"));
    // The spaces at both ends survive, the umlaut is sent as the UTF-8 bytes C3 A4, and a line
    // break is added because sudo -S reads the password as one line.
    EXPECT_EQ(contents(input), QByteArray(" p\xc3\xa4ss word \n"));

    // Reads all of its input before failing, so the refusal comes from the exit status and not
    // from a pipe that closed early.
    const QString refusing = tools.write(QStringLiteral("sudo-no"), "cat > /dev/null; exit 1");
    EXPECT_FALSE(TestEnvironment::offGuiThread(
        [&] { return SudoAuth::authenticate(QStringLiteral("wrong"), refusing); }));
    EXPECT_FALSE(TestEnvironment::offGuiThread(
        [&] { return SudoAuth::authenticate(QStringLiteral("x"), tools.path(QStringLiteral("missing"))); }));
}

TEST_F(SudoAuthTest, WithoutSudoTheSessionIsAskedForAndRefused)
{
    // With sudo present, the calls below would start the real program, so the test is limited to
    // machines without it.
    if (QFile::exists(QString::fromLatin1(SudoAuth::kSudo)))
        GTEST_SKIP() << "sudo is installed here";
    ScopedEnv real("LARKSPAN_UNIT_TESTS", nullptr);
    EXPECT_FALSE(TestEnvironment::offGuiThread([] { return SudoAuth::hasSession(); }));
    EXPECT_FALSE(TestEnvironment::offGuiThread(
        [] { return SudoAuth::ensureSession(QStringLiteral("DNS flush requires admin access.")); }));
    // The prompt was reached once, with the caller's reason unchanged. It answered "typed", so the
    // session failed at sudo and not for lack of a password.
    EXPECT_EQ(reasons, QStringList{QStringLiteral("DNS flush requires admin access.")});

    // On the GUI thread the prompt is never reached: it would wait for itself.
    {
        // Lets the call return its refusal on this thread instead of stopping at the debug
        // assertion.
        GuiThread::ScopedAssertionOff release;
        EXPECT_FALSE(SudoAuth::ensureSession(QStringLiteral("from the interface")));
    }
    EXPECT_EQ(reasons.size(), 1);

    // No prompt installed: no dialog is available, so no password.
    SudoAuth::setPasswordPrompt({});
    EXPECT_FALSE(TestEnvironment::offGuiThread([] { return SudoAuth::ensureSession(QStringLiteral("again")); }));
}

} // namespace

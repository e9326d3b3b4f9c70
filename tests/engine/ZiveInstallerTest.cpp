#include "engine/ZiveInstaller.h"

#include "platform/GuiThread.h"
#include "platform/Preferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

#include <chrono>

#include <sys/stat.h>

using namespace std::chrono_literals;
using TestEnvironment::ScopedEnv;

namespace {

QString standIn(const char* name)
{
    return TestEnvironment::sourceDir() + QStringLiteral("/tools/stand-in-installer/") + QLatin1String(name);
}

QString sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

ZiveInstallPlan brewPlan()
{
    return {ZiveInstallMethod::homebrew, standIn("brew"), {QStringLiteral("install"), QStringLiteral("zive")}};
}

ZiveInstallScript standInScript()
{
    return {QStringLiteral("https://downloads.example.invalid/install.sh"), sha256Of(standIn("install.sh")),
            standIn("fetch")};
}

ZiveInstallPlan scriptPlan(const ZiveInstallScript& script)
{
    return ZiveInstallPlan::make([](const QString&) { return false; }, QStringLiteral("/bin/bash"), script);
}

struct GateReset {
    ~GateReset() { ZiveInstaller::setGate({}); }
};

class ZiveInstallerRun : public ::testing::Test {
protected:
    ZiveInstaller installer{ZiveInstaller::Setup{false, 200ms}};
    TestEnvironment::ThrowawayFolder folder;
    QString marker = folder.filePath(QStringLiteral("marker"));
    ScopedEnv markerEnv{"LARKSPAN_STAND_IN_MARKER", QFile::encodeName(marker)};
};

} // namespace

TEST(ZiveInstallPlanMake, HomebrewFirstThenTheVerifiedScript)
{
    const auto only = [](const char* present) {
        return [present](const QString& path) { return path == QLatin1String(present); };
    };
    EXPECT_EQ(ZiveInstallPlan::make(only("/usr/local/bin/brew"), QStringLiteral("/bin/zsh"), {}),
              (ZiveInstallPlan{ZiveInstallMethod::homebrew, QStringLiteral("/usr/local/bin/brew"),
                               {QStringLiteral("install"), QStringLiteral("zive")}}));
    EXPECT_EQ(ZiveInstallPlan::make([](const QString&) { return true; }, QStringLiteral("/bin/zsh"), {}).executablePath,
              QStringLiteral("/opt/homebrew/bin/brew"));

    const ZiveInstallPlan script = ZiveInstallPlan::make(only("/nothing"), QStringLiteral("/bin/zsh"), standInScript());
    EXPECT_EQ(script.method, ZiveInstallMethod::script);
    EXPECT_EQ(script.executablePath, QStringLiteral("/bin/zsh"));
    ASSERT_EQ(script.arguments.size(), 2);
    EXPECT_EQ(script.arguments.at(0), QStringLiteral("-lc"));
    EXPECT_EQ(script.arguments.at(1), ZiveInstallPlan::scriptCommand(standInScript()));

    ScopedEnv noShell("SHELL", nullptr);
    EXPECT_EQ(ZiveInstallPlan::defaultShell(), QStringLiteral("/bin/zsh"));
}

// The script route's command is POSIX shell: a login shell that speaks
// another language hands it to /bin/sh, still as a login shell.
TEST(ZiveInstallPlanMake, ScriptRouteShell)
{
    const struct {
        const char* loginShell;
        const char* runner;
    } cases[] = {
        {"/bin/zsh", "/bin/zsh"},         {"/usr/bin/bash", "/usr/bin/bash"}, {"/bin/dash", "/bin/dash"},
        {"/usr/bin/ksh93", "/usr/bin/ksh93"}, {"/bin/sh", "/bin/sh"},       {"/usr/bin/fish", "/bin/sh"},
        {"/bin/tcsh", "/bin/sh"},         {"/bin/csh", "/bin/sh"},           {"/usr/bin/nu", "/bin/sh"},
        {"/usr/local/bin/xonsh", "/bin/sh"}, {"zsh", "/bin/sh"},             {"", "/bin/sh"},
    };
    for (const auto& c : cases) {
        const ZiveInstallPlan plan =
            ZiveInstallPlan::make([](const QString&) { return false; }, QString::fromUtf8(c.loginShell), standInScript());
        EXPECT_EQ(plan.executablePath, QString::fromUtf8(c.runner)) << c.loginShell;
        EXPECT_EQ(plan.arguments.value(0), QStringLiteral("-lc")) << c.loginShell;
    }
}

TEST(ZiveInstallPlanMake, ScriptConfigurationMustBeHttpsAndAFullDigest)
{
    const QString digest(64, QLatin1Char('a'));
    const struct {
        const char* location;
        QString sha256;
        bool usable;
    } cases[] = {
        {"https://example.com/install.sh", digest, true},
        {"  https://example.com/install.sh  ", digest.toUpper(), true},
        {"", digest, false},
        {"https://example.com/install.sh", QString(), false},
        {"http://example.com/install.sh", digest, false},
        {"file:///tmp/install.sh", digest, false},
        {"https://user:secret@example.com/install.sh", digest, false},
        {"https://example.com/a b.sh", digest, false},
        {"https:///install.sh", digest, false},
        {"https://example.com/install.sh", QString(63, QLatin1Char('a')), false},
        {"https://example.com/install.sh", QString(64, QLatin1Char('g')), false},
    };
    for (const auto& c : cases) {
        const ZiveInstallScript script{QString::fromUtf8(c.location), c.sha256};
        EXPECT_EQ(!script.problem().has_value(), c.usable) << c.location << " " << c.sha256.toStdString();
    }
    EXPECT_EQ(ZiveInstallScript::configured(), ZiveInstallScript{});
    {
        Preferences settings;
        settings.setValue(QStringLiteral("ziveInstallScriptURL"), QStringLiteral("https://example.com/i.sh"));
        settings.setValue(QStringLiteral("ziveInstallScriptSHA256"), digest);
    }
    EXPECT_EQ(ZiveInstallScript::configured(), (ZiveInstallScript{QStringLiteral("https://example.com/i.sh"), digest}));
    {
        Preferences settings;
        settings.remove(QStringLiteral("ziveInstallScriptURL"));
        settings.remove(QStringLiteral("ziveInstallScriptSHA256"));
    }

    const ZiveInstallScript relativeFetcher{QStringLiteral("https://example.com/i.sh"), digest, QStringLiteral("curl")};
    EXPECT_TRUE(relativeFetcher.problem());
}

TEST(ZiveInstallPlanProgress, LastNonEmptyTrimmedLine)
{
    EXPECT_EQ(ZiveInstallPlan::progressLine(QStringLiteral("one\n two \n\n")), QStringLiteral("two"));
    EXPECT_EQ(ZiveInstallPlan::progressLine(QStringLiteral("a\r\nb\u2028 c \u0085\u000b\f")), QStringLiteral("c"));
    EXPECT_EQ(ZiveInstallPlan::progressLine(QStringLiteral("\n  \n\t\n")), std::nullopt);
    EXPECT_EQ(ZiveInstallPlan::progressLine(QString()), std::nullopt);
}

TEST(ZiveInstallerEnvironment, FixedValuesAndSearchPath)
{
    const QStringList base = {QStringLiteral("TERM=xterm"), QStringLiteral("CI=0"), QStringLiteral("HOME=/h"),
                              QStringLiteral("CLICOLOR=1")};
    const QStringList env = ZiveInstaller::environment(base, [](const QString& folder) {
        return folder == QLatin1String("/opt/homebrew/bin");
    });
    for (const char* entry : {"TERM=dumb", "NO_COLOR=1", "NONINTERACTIVE=1", "HOMEBREW_NO_ANALYTICS=1",
                              "HOMEBREW_NO_ENV_HINTS=1", "CI=1", "HOME=/h", "CLICOLOR=1",
                              "PATH=/opt/homebrew/bin:/usr/bin:/bin"})
        EXPECT_TRUE(env.contains(QLatin1String(entry))) << entry;
    EXPECT_FALSE(env.contains(QStringLiteral("TERM=xterm")));
    EXPECT_FALSE(env.contains(QStringLiteral("MO_NO_SPINNER=1")));

    const QStringList unchanged = ZiveInstaller::environment({QStringLiteral("PATH=/a::/b")}, [](const QString&) { return false; });
    EXPECT_TRUE(unchanged.contains(QStringLiteral("PATH=/a::/b")));
    EXPECT_FALSE(ZiveInstaller::environment({}, [](const QString&) { return false; }).join(QLatin1Char(',')).contains(QStringLiteral("PATH=")));
}

TEST(ZiveInstallErrorText, DescriptionsNeverNameTheEngine)
{
    const struct {
        ZiveInstallError error;
        const char* description;
    } cases[] = {
        {ZiveInstallError::launchFailed(QStringLiteral(" The file “brew” doesn’t exist. ")),
         "Couldn’t start the cleanup engine installer: The file “brew” doesn’t exist."},
        {ZiveInstallError::launchFailed(QStringLiteral("The file “mo” doesn’t exist.")),
         "Couldn’t start the cleanup engine installer."},
        {ZiveInstallError::launchFailed(QString()), "Couldn’t start the cleanup engine installer."},
        {ZiveInstallError::failed(1, QStringLiteral("Error: disk full\n")), "Error: disk full"},
        {ZiveInstallError::failed(1, QStringLiteral("linking zive")), "The cleanup engine installer exited with an error."},
        {ZiveInstallError::failed(2, QString()), "The cleanup engine installer exited with an error."},
        {ZiveInstallError::cancelled(), "Installation was cancelled."},
        {ZiveInstallError::timedOut(), "Installing the cleanup engine took too long and was stopped."},
        {ZiveInstallError::refusedOnGuiThread(), "The cleanup engine installer doesn’t run on the interface thread."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.description));
}

TEST_F(ZiveInstallerRun, HomebrewRouteSucceedsWithCleanProgressLines)
{
    QStringList lines;
    const auto outcome = TestEnvironment::offGuiThread(
        [&] { return installer.install(brewPlan(), 30s, [&lines](const QString& line) { lines.append(line); }); });
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(readText(marker), QStringLiteral("install\nzive\n"));
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QChar(0x1b))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\r'))) << line.toStdString();
        EXPECT_FALSE(line.trimmed().isEmpty());
    }
    EXPECT_EQ(lines.last(), QStringLiteral("==> Installed zive"));
}

TEST_F(ZiveInstallerRun, FailuresCarryTheLastLineUnlessItNamesTheEngine)
{
    const struct {
        const char* mode;
        qint32 status;
        const char* description;
    } cases[] = {
        {"fail", 1, "Error: No available formula with that name."},
        {"branded", 1, "The cleanup engine installer exited with an error."},
        {"silent", 2, "The cleanup engine installer exited with an error."},
    };
    for (const auto& c : cases) {
        ScopedEnv mode("LARKSPAN_STAND_IN_BREW", c.mode);
        const auto outcome = TestEnvironment::offGuiThread([&] { return installer.install(brewPlan(), 30s); });
        ASSERT_FALSE(outcome) << c.mode;
        EXPECT_EQ(outcome.error().kind, ZiveInstallError::Kind::failed) << c.mode;
        EXPECT_EQ(outcome.error().status, c.status) << c.mode;
        EXPECT_EQ(outcome.error().description(), QString::fromUtf8(c.description)) << c.mode;
    }
}

TEST_F(ZiveInstallerRun, TimeLimitStopsEvenAnInstallerThatIgnoresTerminate)
{
    for (const char* mode : {"hang", "stubborn"}) {
        ScopedEnv env("LARKSPAN_STAND_IN_BREW", mode);
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = TestEnvironment::offGuiThread([&] { return installer.install(brewPlan(), 300ms); });
        ASSERT_FALSE(outcome) << mode;
        EXPECT_EQ(outcome.error(), ZiveInstallError::timedOut()) << mode;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << mode;
    }
}

TEST_F(ZiveInstallerRun, CancelDuringTheRunAndBeforeTheLaunch)
{
    ScopedEnv env("LARKSPAN_STAND_IN_BREW", "hang");
    const auto outcome = TestEnvironment::offGuiThread(
        [&] { return installer.install(brewPlan(), 30s, [this](const QString&) { installer.cancel(); }); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ZiveInstallError::cancelled());

    // A cancel from an earlier install does not reach the next one.
    ScopedEnv ok("LARKSPAN_STAND_IN_BREW", "ok");
    EXPECT_TRUE(TestEnvironment::offGuiThread([&] { return installer.install(brewPlan(), 30s); }));

    // A cancel that arrives after the start but before the launch: nothing runs.
    GateReset reset;
    ZiveInstaller gated;
    ZiveInstaller::setGate([&gated](const ZiveInstallPlan&) -> std::optional<Expected<Done, ZiveInstallError>> {
        gated.cancel();
        return std::nullopt;
    });
    QFile::remove(marker);
    const auto refused = TestEnvironment::offGuiThread([&] { return gated.install(brewPlan(), 30s); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ZiveInstallError::cancelled());
    EXPECT_FALSE(QFile::exists(marker));
}

// The caller's own switch: a cancel pressed before the install was even
// entered is kept (the installer's shared flag is cleared at each start, the
// caller's is not), and one pressed mid-run ends the child.
TEST_F(ZiveInstallerRun, TheCallersCancelSwitchHoldsBeforeTheStartAndEndsARun)
{
    auto early = std::make_shared<std::atomic_bool>(true);
    QFile::remove(marker);
    const auto refused = TestEnvironment::offGuiThread([&] { return installer.install(brewPlan(), 30s, {}, early); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ZiveInstallError::cancelled());
    EXPECT_FALSE(QFile::exists(marker));

    ScopedEnv env("LARKSPAN_STAND_IN_BREW", "hang");
    auto during = std::make_shared<std::atomic_bool>(false);
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = TestEnvironment::offGuiThread(
        [&] { return installer.install(brewPlan(), 30s, [during](const QString&) { during->store(true); }, during); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ZiveInstallError::cancelled());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(ZiveInstallerRun, RefusedOnTheGuiThread)
{
    {
        GuiThread::ScopedAssertionOff release;
        const auto outcome = installer.install(brewPlan(), 30s);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), ZiveInstallError::refusedOnGuiThread());
    }
    EXPECT_FALSE(QFile::exists(marker)) << "the installer never started";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH((void)installer.install(brewPlan(), 30s), "GUI thread");
}

TEST_F(ZiveInstallerRun, MissingExecutableIsALaunchFailure)
{
    const auto outcome = TestEnvironment::offGuiThread(
        [&] { return installer.install({ZiveInstallMethod::homebrew, folder.filePath(QStringLiteral("brew")), {}}, 5s); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ZiveInstallError::Kind::launchFailed);
    EXPECT_TRUE(outcome.error().description().startsWith(QStringLiteral("Couldn’t start the cleanup engine installer: ")))
        << outcome.error().description().toStdString();
}

TEST_F(ZiveInstallerRun, ScriptRouteRunsOnlyTheVerifiedDownload)
{
    const QString fetchLog = folder.filePath(QStringLiteral("fetched"));
    ScopedEnv log("LARKSPAN_STAND_IN_FETCH_LOG", QFile::encodeName(fetchLog));

    // The address reaches the download tool intact, whatever it holds.
    ZiveInstallScript script = standInScript();
    script.location = QStringLiteral("https://downloads.example.invalid/install.sh?v='1'&x=$(touch%20pwned)");
    QStringList lines;
    auto outcome = TestEnvironment::offGuiThread(
        [&] { return installer.install(scriptPlan(script), 30s, [&lines](const QString& line) { lines.append(line); }); });
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(readText(marker), QStringLiteral("ran\n"));
    EXPECT_EQ(readText(fetchLog).trimmed(), QUrl(script.location).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(lines.contains(QStringLiteral("Stand-in install finished")));

    // A wrong digest: downloaded, never run.
    QFile::remove(marker);
    script = standInScript();
    script.sha256 = QString(64, QLatin1Char('0'));
    outcome = TestEnvironment::offGuiThread([&] { return installer.install(scriptPlan(script), 30s); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description(),
              QStringLiteral("The downloaded installer didn’t match its expected checksum, so it was not run."));
    EXPECT_FALSE(QFile::exists(marker));

    // The script's own failure status comes back.
    {
        ScopedEnv status("LARKSPAN_STAND_IN_SCRIPT_STATUS", "3");
        outcome = TestEnvironment::offGuiThread([&] { return installer.install(scriptPlan(standInScript()), 30s); });
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().status, 3);
    }

    // A failed download.
    {
        ScopedEnv fail("LARKSPAN_STAND_IN_FETCH_FAIL", "1");
        outcome = TestEnvironment::offGuiThread([&] { return installer.install(scriptPlan(standInScript()), 30s); });
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().description(), QStringLiteral("Couldn’t download the installer."));
    }

    // Nothing configured: fails at once, nothing is fetched.
    QFile::remove(fetchLog);
    QFile::remove(marker);
    outcome = TestEnvironment::offGuiThread([&] { return installer.install(scriptPlan({}), 30s); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description(),
              QStringLiteral("No verified download is set up for the cleanup engine installer."));
    EXPECT_FALSE(QFile::exists(fetchLog));
    EXPECT_FALSE(QFile::exists(marker));
}

// A user whose login shell is not of the sh family still installs, and the
// install script creates its files under the user's umask, not the private
// one of the download.
TEST_F(ZiveInstallerRun, ScriptRouteRunsUnderShAndTheUsersUmask)
{
    const QString source = folder.filePath(QStringLiteral("install.sh"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("umask > \"$LARKSPAN_STAND_IN_MARKER\"\n");
    }
    ScopedEnv served("LARKSPAN_STAND_IN_SCRIPT_SOURCE", QFile::encodeName(source));
    ZiveInstallScript script = standInScript();
    script.sha256 = sha256Of(source);
    const ZiveInstallPlan plan =
        ZiveInstallPlan::make([](const QString&) { return false; }, QStringLiteral("/usr/bin/fish"), script);
    ASSERT_EQ(plan.executablePath, QStringLiteral("/bin/sh"));

    const mode_t previous = ::umask(022);
    const auto outcome = TestEnvironment::offGuiThread([&] { return installer.install(plan, 30s); });
    ::umask(previous);
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(readText(marker).trimmed(), QStringLiteral("0022"));
}

TEST_F(ZiveInstallerRun, GatedInstallsNeverRunUnderUnitTests)
{
    GateReset reset;
    ZiveInstaller gated;
    const auto refused = TestEnvironment::offGuiThread([&] { return gated.install(brewPlan(), 30s); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ZiveInstallError::Kind::launchFailed);
    EXPECT_FALSE(QFile::exists(marker));

    // The switchboard's gate decides in its place, e.g. by recording the command.
    QList<QStringList> recorded;
    ZiveInstaller::setGate([&recorded](const ZiveInstallPlan& plan) -> std::optional<Expected<Done, ZiveInstallError>> {
        recorded.append(QStringList{plan.executablePath} + plan.arguments);
        return Expected<Done, ZiveInstallError>(Done{});
    });
    EXPECT_TRUE(TestEnvironment::offGuiThread([&] { return gated.install(brewPlan(), 30s); }));
    EXPECT_EQ(recorded, (QList<QStringList>{{standIn("brew"), QStringLiteral("install"), QStringLiteral("zive")}}));
    EXPECT_FALSE(QFile::exists(marker));
}

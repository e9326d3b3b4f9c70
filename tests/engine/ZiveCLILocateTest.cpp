/*
 * Exercises how `ZiveCLI` picks its engine: an executable override path comes before the fixed
 * locations, and the login shell named by `SHELL` is asked last. The tests build throwaway
 * scripts, point `SHELL` at one of them, and read the outcome from `locate()` and `isInstalled()`.
 * A found path stays cached in the object until `resetCachedExecutable()` or `setOverridePath()`
 * clears it, so the order of file changes and calls within a test matters. The last test uses the
 * real home folder and runs what it installed.
 */
#include "engine/ZiveCLI.h"

#include "StandInEngine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>


#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using StandInEngine::writeScript;
using TestEnvironment::ScopedEnv;

// Seven fixed locations in a temporary folder, none present at first, and a
// login shell that records each start and answers nothing.
struct LocateFixture {
    // Members are initialized in this order: `shellLog` needs `dir`, and the script behind `shell`
    // needs `shellLog`.
    TestEnvironment::ThrowawayFolder dir;
    QStringList paths;
    QString shellLog = dir.filePath(QStringLiteral("shell-starts"));
    ScopedEnv shell{"SHELL", writeScript(dir.filePath(QStringLiteral("login-shell")),
                                         "#!/bin/sh\necho \"$@\" >> '" + shellLog.toUtf8() + "'\n")
                                 .toUtf8()};
    LocateFixture()
    {
        for (int i = 0; i < 7; ++i)
            paths.append(dir.filePath(QStringLiteral("fixed%1/mo").arg(i)));
    }
    // A start appends one line, because neither `-lc` nor the lookup command contains a newline.
    // Counting newlines therefore counts starts.
    int shellStarts() const { return StandInEngine::readAll(shellLog).count('\n'); }
};

TEST(ZiveCLILocateTest, WellKnownPathsInOrderUnderHome)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(ZiveCLI::wellKnownPaths(),
              (QStringList{QStringLiteral("/opt/homebrew/bin/mo"), QStringLiteral("/usr/local/bin/mo"),
                           QStringLiteral("/opt/homebrew/bin/zive"), QStringLiteral("/usr/local/bin/zive"),
                           home + QStringLiteral("/.local/bin/mo"), home + QStringLiteral("/.local/bin/zive"),
                           home + QStringLiteral("/.zive/bin/zive")}));
}

TEST(ZiveCLILocateTest, FirstExecutableFixedLocationIsCachedUntilReset)
{
    LocateFixture f;
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = f.paths}};
    // Two candidates are usable, at indexes 3 and 5, so the test can tell the first match from a
    // later one.
    writeScript(f.paths[3], "#!/bin/sh\n");
    writeScript(f.paths[5], "#!/bin/sh\n");
    // Present but not executable, and a folder: both passed over.
    writeScript(f.paths[1], "#!/bin/sh\n");
    QFile::setPermissions(f.paths[1], QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir().mkpath(f.paths[2]);

    EXPECT_EQ(cli.locate(), f.paths[3]);
    // A hit among the fixed locations must not pay for a shell start.
    EXPECT_EQ(f.shellStarts(), 0);
    // With the file gone, the same answer can come only from the cache.
    QFile::remove(f.paths[3]);
    EXPECT_EQ(cli.locate(), f.paths[3]); // cached, not checked again
    EXPECT_TRUE(cli.isInstalled());
    cli.resetCachedExecutable();
    EXPECT_EQ(cli.locate(), f.paths[5]);
    QFile::remove(f.paths[5]);
    // This reset drops index 5. The two calls below then both miss, which accounts for the two
    // shell starts counted at the end.
    cli.resetCachedExecutable();
    EXPECT_EQ(cli.locate(), std::nullopt);
    EXPECT_FALSE(cli.isInstalled());
    EXPECT_EQ(f.shellStarts(), 2); // a miss caches nothing: each call asks the shell
}

TEST(ZiveCLILocateTest, OverrideComesFirstWhenExecutable)
{
    LocateFixture f;
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = f.paths}};
    writeScript(f.paths[6], "#!/bin/sh\n");
    const QString chosen = f.dir.filePath(QStringLiteral("chosen/engine"));
    writeScript(chosen, "#!/bin/sh\n");
    // The override exists but has lost its execute bit, so the lookup must fall through to index
    // 6.
    QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    cli.setOverridePath(chosen);
    EXPECT_EQ(cli.overridePath(), chosen);
    EXPECT_EQ(cli.locate(), f.paths[6]); // not executable: skipped silently
    QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(cli.locate(), f.paths[6]); // still the cached answer
    cli.setOverridePath(chosen);          // assigning clears the cache
    EXPECT_EQ(cli.locate(), chosen);
    // Clearing the override must drop the cache as well, or `chosen` would still be returned here.
    cli.setOverridePath(std::nullopt);
    EXPECT_EQ(cli.locate(), f.paths[6]);
}

TEST(ZiveCLILocateTest, LoginShellAnswersWithItsFirstLine)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString engine = writeScript(dir.filePath(QStringLiteral("elsewhere/zive")), "#!/bin/sh\n");
    struct Case {
        QByteArray printed;
        std::optional<QString> found;
    };
    // The answer is trimmed before its first line is taken, so the blank line and tabs in the
    // first case do no harm. In the greeting case the first line is "Welcome back!", which is no
    // executable file, and the valid path on the second line is not tried.
    const Case cases[] = {
        {"\n  \t" + engine.toUtf8() + " \t\n", engine},
        {"Welcome back!\n" + engine.toUtf8() + "\n", std::nullopt}, // a greeting comes first
        {"alias mo='echo hi'\n", std::nullopt},
        {dir.filePath(QStringLiteral("elsewhere")).toUtf8() + "\n", std::nullopt}, // a folder
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The script exits with 9 unless it gets exactly the expected flag and command, so a
        // change in how the shell is called fails the first case.
        const QString shell = writeScript(dir.filePath(QStringLiteral("shell")),
                                          "#!/bin/sh\n[ \"$1\" = -lc ] && [ \"$2\" = 'command -v mo || command -v zive' ] "
                                          "|| exit 9\nprintf '%s' '"
                                              + c.printed + "'\n");
        ScopedEnv env("SHELL", shell.toUtf8());
        // With no fixed locations, the shell is the sole source of an answer.
        ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {}}};
        EXPECT_EQ(cli.locate(), c.found) << c.printed.constData();
    }
}

TEST(ZiveCLILocateTest, SlowLoginShellIsStoppedAndAnswersNothing)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString engine = writeScript(dir.filePath(QStringLiteral("mo")), "#!/bin/sh\n");
    // The empty trap makes the shell ignore TERM, and `sleep` inherits that. A polite stop is not
    // enough, and the valid path would be printed only after 30 seconds.
    const QString shell = writeScript(dir.filePath(QStringLiteral("shell")),
                                      "#!/bin/sh\ntrap '' TERM\nsleep 30\necho '" + engine.toUtf8() + "'\n");
    ScopedEnv env("SHELL", shell.toUtf8());
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {}, .shellLookupLimit = 300ms}};
    const auto start = Clock::now();
    EXPECT_FALSE(cli.isInstalled());
    const auto elapsed = Clock::now() - start;
    // The lower bound shows that the full 300 ms were granted, the upper one that the lookup did
    // not wait out the 30 second sleep.
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 2500ms);

    // The next call starts a new lookup, which may now succeed.
    writeScript(dir.filePath(QStringLiteral("shell")), "#!/bin/sh\necho '" + engine.toUtf8() + "'\n");
    // The same object is asked again, so a timed-out lookup must not be remembered as a miss.
    EXPECT_EQ(cli.locate(), engine);
}

// The stand-in engine installed in a fixed location under the home folder
// is found and runs.
TEST(ZiveCLILocateTest, StandInInstalledUnderHomeIsFoundAndRuns)
{
    // `/.zive/bin/zive` is the last fixed location, so an engine in one of the six before it is
    // found first.
    const QString prefix = QDir::homePath() + QStringLiteral("/.zive");
    const QString engine = StandInEngine::install(prefix, QStringLiteral("zive"));
    // A shell that can't be started leaves the fixed locations as the only source.
    ScopedEnv env("SHELL", "/nonexistent/shell");
    ZiveCLI cli; // the real fixed locations
    const auto found = cli.locate();
    ASSERT_TRUE(found);
    if (*found == engine) {
        EXPECT_EQ(TestEnvironment::offGuiThread([&] { return cli.version(); }), QStringLiteral("1.27.3"));
    }
    // Cleanup comes before the skip, because `GTEST_SKIP` returns from the test.
    TestEnvironment::removeTree(QFile::encodeName(prefix));
    if (*found != engine)
        GTEST_SKIP() << "an engine is installed on this machine: " << found->toStdString();
}

} // namespace

/*
 * Checks how SystemAccess decides whether the program may read protected folders. The answer comes
 * from opening a short list of canary paths in order until one result settles it. Fixture mode
 * replaces those opens with scripted results, a callback or environment settings, unit-test mode
 * denies without probing, and with LARKSPAN_UNIT_TESTS taken away the real paths are tried. Some
 * tests create folders in the test home, which other tests read as well, so they remove them
 * again.
 */
#include "system/runtime/SystemAccess.h"

#include "support/StuckPipe.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <functional>

namespace {

using TestEnvironment::ScopedEnv;
using Opens = QList<std::optional<std::int32_t>>;

class SystemAccessTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    // With no environment given, the fixture denies nothing, so both kinds of access count as
    // granted.
    void adoptFixture(const LarkspanRuntime::Environment& environment = {})
    {
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), fixture.path()}, environment);
    }
    TestEnvironment::ThrowawayFolder fixture;
};

TEST_F(SystemAccessTest, TheFirstDecisiveCanaryAnswers)
{
    const QStringList paths = SystemAccess::canaryPaths(QStringLiteral("/home/u"));
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db"),
                                  QStringLiteral("/home/u/Library/Safari"), QStringLiteral("/home/u/Library/Mail")}));
    // In the results, nullopt means the open succeeded and a number is the errno of a failure.
    // Success settles on Granted and EPERM on Denied. ENOENT and EACCES say nothing about the
    // privacy setting, so the next canary is tried, and running out of canaries gives Unknown. For
    // "missing then denied", ENOENT moves on and EPERM stops the probe after two opens.
    struct Case {
        const char* name;
        Opens results; // one per canary, in order
        FullDiskAccess expected;
        int opened;
    };
    const QList<Case> cases{
        {"first denied", {EPERM, std::nullopt, std::nullopt}, FullDiskAccess::Denied, 1},
        {"first opens", {std::nullopt, EPERM, EPERM}, FullDiskAccess::Granted, 1},
        {"all missing", {ENOENT, ENOENT, ENOENT}, FullDiskAccess::Unknown, 3},
        {"mode error then nothing", {EACCES, ENOENT, ENOENT}, FullDiskAccess::Unknown, 3},
        {"missing then denied", {ENOENT, EPERM, std::nullopt}, FullDiskAccess::Denied, 2},
    };
    for (const Case& c : cases) {
        int opened = 0;
        // The counter checks that the canaries are asked in list order and picks the matching
        // result. Its final value shows that the probe stopped at the decisive one.
        const auto result = SystemAccess::probe(paths, [&](const QString& path) {
            EXPECT_EQ(path, paths.at(opened)) << c.name;
            return c.results.at(opened++);
        });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST_F(SystemAccessTest, FixtureModeAnswersFromTheDoubles)
{
    adoptFixture();
    EXPECT_EQ(SystemAccess::fullDiskAccess(), FullDiskAccess::Granted);
    EXPECT_TRUE(SystemAccess::hasDownloadsDesktopAccess()); // although the real Downloads is missing

    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) {
        d.fullDiskAccessOpens = Opens{ENOENT, EPERM};
    });
    EXPECT_EQ(SystemAccess::fullDiskAccess(), FullDiskAccess::Denied);
    // The list is shorter than the three canaries. Those without an entry count as undecided and
    // not as opened, so the answer is Unknown.
    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) {
        d.fullDiskAccessOpens = Opens{ENOENT};
    });
    EXPECT_EQ(SystemAccess::fullDiskAccess(), FullDiskAccess::Unknown);

    // A simulated opener is asked about the real home's canaries and wins
    // over the scripted list.
    QStringList asked;
    LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) {
        d.fullDiskAccessOpen = [&](const QString& path) -> std::optional<std::int32_t> {
            asked.append(path);
            // The path was appended just before, so the size is the number of the current call:
            // the first reports a missing file and the second a successful open.
            return asked.size() == 2 ? std::nullopt : std::optional<std::int32_t>(ENOENT);
        };
    });
    EXPECT_EQ(SystemAccess::fullDiskAccess(), FullDiskAccess::Granted);
    // Only the first two paths were asked for, since the second one settled the answer. They lie
    // under the test home and not under the fixture folder.
    EXPECT_EQ(asked, SystemAccess::canaryPaths(TestEnvironment::home()).mid(0, 2));
}

TEST_F(SystemAccessTest, FixtureModeDenialsComeFromTheEnvironment)
{
    adoptFixture({{QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("0")},
                  {QStringLiteral("LARKSPAN_DOWNLOADS_ACCESS"), QStringLiteral("0")}});
    // The folder is made to exist, so the refusal below can only come from the environment
    // setting.
    QDir().mkpath(TestEnvironment::home() + QStringLiteral("/Downloads"));
    EXPECT_EQ(SystemAccess::fullDiskAccess(), FullDiskAccess::Denied);
    EXPECT_FALSE(SystemAccess::hasDownloadsDesktopAccess());
    TestEnvironment::removeTree(QFile::encodeName(TestEnvironment::home() + QStringLiteral("/Downloads")));
}

TEST_F(SystemAccessTest, UnitTestsDenyFullDiskAccessButReadTheRealDownloads)
{
    const QString downloads = TestEnvironment::home() + QStringLiteral("/Downloads");
    // Denied comes from the mode itself. The missing canaries would have given Unknown, as the
    // real probe does in the next test.
    EXPECT_EQ(SystemAccess::fullDiskAccess(), FullDiskAccess::Denied);
    // Removed first so that the missing case does not depend on what an earlier test left in the
    // shared home.
    TestEnvironment::removeTree(QFile::encodeName(downloads));
    EXPECT_FALSE(SystemAccess::hasDownloadsDesktopAccess());
    ASSERT_TRUE(QDir().mkpath(downloads));
    EXPECT_TRUE(SystemAccess::hasDownloadsDesktopAccess());
    TestEnvironment::removeTree(QFile::encodeName(downloads));
}

TEST_F(SystemAccessTest, OnThisSystemTheCanariesDoNotExistSoTheAnswerIsOpen)
{
    ScopedEnv real("LARKSPAN_UNIT_TESTS", nullptr);
    EXPECT_EQ(SystemAccess::fullDiskAccess(), FullDiskAccess::Unknown);
}

// The real probe on the user's own canaries: only a file or a folder reached
// without a link counts as opened, and a named pipe never holds it.
TEST_F(SystemAccessTest, OnlyAFileOrFolderAtACanaryOpensAndNothingThereHoldsTheProbe)
{
    ScopedEnv real("LARKSPAN_UNIT_TESTS", nullptr);
    const QString library = TestEnvironment::home() + QStringLiteral("/Library");
    const QString safari = library + QStringLiteral("/Safari");
    // Lies outside the Library folder that is deleted after each case, so the link case still has
    // a readable target when its turn comes.
    const QString elsewhere = fixture.filePath(QStringLiteral("readable"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The make step runs inside the loop, right before its own probe, because the cases all use
    // the same Safari path and cannot exist side by side.
    struct Case {
        const char* name;
        std::function<void()> make;
        FullDiskAccess expected;
    };
    const QList<Case> cases{
        {"folder", [&] { QDir().mkpath(safari); }, FullDiskAccess::Granted},
        {"file",
         [&] {
             QDir().mkpath(library);
             QFile file(safari);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         FullDiskAccess::Granted},
        {"link to a readable folder",
         [&] {
             QDir().mkpath(library);
             // A failed ASSERT here leaves only the lambda. The loop goes on, and the failure is
             // still reported.
             ASSERT_TRUE(QFile::link(elsewhere, safari));
         },
         FullDiskAccess::Unknown},
        {"named pipe", [&] { StuckPipe::make(safari); }, FullDiskAccess::Unknown},
    };
    for (const Case& c : cases) {
        c.make();
        // Starts with a value that no case expects, so a probe that never stored its answer cannot
        // pass by accident.
        FullDiskAccess result = FullDiskAccess::Denied;
        // Opening a named pipe for reading normally blocks until a writer appears, so the probe
        // runs under a helper that reports whether it came back.
        EXPECT_TRUE(StuckPipe::readerReturns({safari}, [&] { result = SystemAccess::fullDiskAccess(); })) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        // Clears the way for the next case, which needs to put something else at the same path.
        TestEnvironment::removeTree(QFile::encodeName(library));
    }
}

TEST_F(SystemAccessTest, SettingsPanesCannotBeOpenedHere)
{
    // Only the ending is compared, since that part selects the settings pane. Opening either pane
    // must report failure through its return value here.
    EXPECT_TRUE(SystemAccess::privacySettingsLink().endsWith(QStringLiteral("Privacy_AllFiles")));
    EXPECT_TRUE(SystemAccess::filesAndFoldersLink().endsWith(QStringLiteral("Privacy_FilesAndFolders")));
    EXPECT_FALSE(SystemAccess::openPrivacySettings());
    EXPECT_FALSE(SystemAccess::openFilesAndFolders());
}

} // namespace

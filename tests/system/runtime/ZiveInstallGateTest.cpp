/*
 * Checks whether an install plan is run, refused or only recorded, depending on the mode the
 * process is in. The fixture installs the gate before a test, and the plan it hands out would
 * create a marker file, so a missing marker shows that no command ran. The tests cover the
 * unit-test mode, the fixture mode and neither of them; the last one asks the gate for its
 * decision and starts no install.
 */
#include "system/runtime/ZiveInstallGate.h"

#include "system/runtime/LarkspanRuntime.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>


using namespace std::chrono_literals;

namespace {

class ZiveInstallGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        ZiveInstallGate::install();
    }
    void TearDown() override
    {
        // The gate outlives the fixture object, so an empty one replaces it here and later tests
        // do not inherit it.
        ZiveInstaller::setGate({});
        LarkspanRuntime::resetForTesting();
    }

    // A plan that would leave a mark if it ever ran.
    ZiveInstallPlan markingPlan()
    {
        // With sh -c the argument after the script becomes $0, so the shell would touch the marker
        // path; the quotes keep a path with spaces whole.
        return {ZiveInstallMethod::script, QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("touch \"$0\""), marker}};
    }

    TestEnvironment::ThrowawayFolder folder;
    QString marker = folder.filePath(QStringLiteral("ran"));
};

} // namespace

TEST_F(ZiveInstallGateTest, UnitTestsWithoutFixtureRefuse)
{
    ZiveInstaller installer;
    const auto outcome = TestEnvironment::offGuiThread([&] { return installer.install(markingPlan(), 5s); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ZiveInstallError::Kind::launchFailed);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ZiveInstallGateTest, FixtureModeRecordsTheCommandInsteadOfRunning)
{
    TestEnvironment::ThrowawayFolder fixture;
    LarkspanRuntime::adopt({QStringLiteral("larkspan"), QStringLiteral("--fixture-home"), fixture.path()}, {});
    ZiveInstaller installer;
    EXPECT_TRUE(TestEnvironment::offGuiThread([&] { return installer.install(markingPlan(), 5s); }));
    EXPECT_FALSE(QFile::exists(marker));
    const std::optional<LarkspanRuntime::Doubles> doubles = LarkspanRuntime::currentDoubles();
    ASSERT_TRUE(doubles);
    EXPECT_EQ(doubles->userCommands,
              (QList<QStringList>{{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("touch \"$0\""), marker}}));
}

TEST_F(ZiveInstallGateTest, OutsideBothModesTheInstallRuns)
{
    TestEnvironment::ScopedEnv notUnderTest("LARKSPAN_UNIT_TESTS", nullptr);
    // nullopt is the gate raising no objection. Calling install() here would really start the
    // shell.
    EXPECT_EQ(ZiveInstallGate::decide(markingPlan()), std::nullopt);
}

/*
 * Checks how launch arguments become options: the switches that are read, and the single problem
 * noted for an argument that cannot be used, with the question whether a path is a file answered
 * by a lambda instead of the disk.
 */
#include "app/LaunchOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchOptionsTest, ReadsTheLaunchSwitches)
{
    EXPECT_EQ(LaunchOptions::parse({}), LaunchOptions{});
    const LaunchOptions preview = LaunchOptions::parse({"--fixture-home", "/tmp/x", "--preview-setup"});
    EXPECT_TRUE(preview.previewSetup);
    EXPECT_FALSE(preview.projectBenchmark);
    EXPECT_TRUE(LaunchOptions::parse({"--bp4-project"}).projectBenchmark);
}

} // namespace

namespace {

TEST(LaunchOptionsTest, ArgumentsItCannotUseAreNamedNotFatal)
{
    auto isFile = [](const QString& path) { return path == QLatin1String("/etc/passwd"); };
    // Not being a file is enough here: /tmp/home passes without a problem, whether or not it
    // exists.
    EXPECT_TRUE(LaunchOptions::parse({"--fixture-home", "/tmp/home"}, isFile).problems.isEmpty());
    const struct {
        QStringList arguments;
        const char* problem;
    } cases[] = {
        {{"--fixture-home"}, "--fixture-home needs a folder; starting without one"},
        {{"--fixture-home", ""}, "--fixture-home needs a folder; starting without one"},
        {{"--fixture-home", "--preview-setup"}, "--fixture-home needs a folder; starting without one"},
        {{"--fixture-home", "/etc/passwd"}, "--fixture-home names a file, not a folder: /etc/passwd"},
        {{"--frobnicate"}, "ignoring an unknown launch argument: --frobnicate"},
    };
    for (const auto& c : cases) {
        const LaunchOptions options = LaunchOptions::parse(c.arguments, isFile);
        // Stops before first() below, which must not be called on an empty list.
        ASSERT_EQ(options.problems.size(), 1) << c.problem;
        EXPECT_EQ(options.problems.first(), QString::fromUtf8(c.problem));
    }
    // The switch after --fixture-home is not swallowed as its folder, so it still takes effect.
    EXPECT_TRUE(LaunchOptions::parse({"--fixture-home", "--preview-setup"}, isFile).previewSetup);
}

} // namespace

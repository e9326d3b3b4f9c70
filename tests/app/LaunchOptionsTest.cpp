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

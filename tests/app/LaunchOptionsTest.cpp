#include "app/LaunchOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchOptionsTest, FixtureHomeNeedsARealPath)
{
    struct Case {
        QStringList arguments;
        QString fixtureHome;
    };
    const Case cases[] = {
        {{"--fixture-home", "/tmp/demo"}, "/tmp/demo"},
        {{"--fixture-home"}, ""},
        {{"--fixture-home", ""}, ""},
        {{"--fixture-home", "--preview-setup"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchOptions::parse(c.arguments).fixtureHome, c.fixtureHome) << c.arguments.join(' ').toStdString();

    const LaunchOptions options = LaunchOptions::parse({"--fixture-home", "--preview-setup"});
    EXPECT_TRUE(options.previewSetup);
}

} // namespace

/*
 * Checks how an on/off accessibility preference is settled from an environment variable and a
 * stored setting. The first test feeds pairs of optional strings straight to the decision
 * function, and the second goes through the real process environment and Preferences, which it has
 * to put back afterwards.
 */
#include "platform/AccessibilityPreferences.h"
#include "platform/Preferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>


namespace {

TEST(AccessibilityPreferencesTest, EnvironmentThenSettingThenOff)
{
    using S = std::optional<QString>;
    struct Case {
        S environment;
        S setting;
        bool expected;
    };
    // A recognised variable beats the setting, even with spaces and capitals as in " ON ". An
    // unrecognised one such as "maybe" falls through to the setting, and an unrecognised setting
    // counts as off.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {QStringLiteral("1"), std::nullopt, true},
        {QStringLiteral("0"), QStringLiteral("true"), false},
        {QStringLiteral(" ON "), QStringLiteral("false"), true},
        {QStringLiteral("maybe"), QStringLiteral("true"), true},
        {std::nullopt, QStringLiteral("yes"), true},
        {std::nullopt, QStringLiteral("whatever"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccessibilityPreferences::decide(c.environment, c.setting), c.expected)
            << c.environment.value_or("-").toStdString() << " " << c.setting.value_or("-").toStdString();
}

TEST(AccessibilityPreferencesTest, ReadsTheVariableAndTheSetting)
{
    {
        TestEnvironment::ScopedEnv motion(AccessibilityPreferences::kReduceMotionVariable, "1");
        TestEnvironment::ScopedEnv contrast(AccessibilityPreferences::kIncreaseContrastVariable, nullptr);
        EXPECT_TRUE(AccessibilityPreferences::reduceMotion());
        EXPECT_FALSE(AccessibilityPreferences::increaseContrast());
        Preferences().setBool(QLatin1String(AccessibilityPreferences::kIncreaseContrastKey), true);
        EXPECT_TRUE(AccessibilityPreferences::increaseContrast());
        // The stored value outlives these temporary Preferences objects, so it is removed before
        // another test can read it.
        Preferences().remove(QLatin1String(AccessibilityPreferences::kIncreaseContrastKey));
    }
    TestEnvironment::ScopedEnv motion(AccessibilityPreferences::kReduceMotionVariable, nullptr);
    EXPECT_FALSE(AccessibilityPreferences::reduceMotion());
}

} // namespace

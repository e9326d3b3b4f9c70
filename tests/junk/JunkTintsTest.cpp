/*
 * Checks the colour token JunkTints gives for a junk category against a fixed table of pairs.
 */
#include "junk/JunkTints.h"

#include <gtest/gtest.h>

namespace {

TEST(JunkTintsTest, JunkCategories)
{
    const std::pair<JunkCategory, ColorToken> cases[] = {
        {JunkCategory::userCaches, ColorToken::blue},     {JunkCategory::appCaches, ColorToken::blue},
        {JunkCategory::systemCaches, ColorToken::indigo}, {JunkCategory::userLogs, ColorToken::pink},
        {JunkCategory::systemLogs, ColorToken::pink},     {JunkCategory::trash, ColorToken::purple},
        {JunkCategory::developer, ColorToken::teal},      {JunkCategory::installers, ColorToken::orange},
        {JunkCategory::deviceBackups, ColorToken::yellow},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the category name in the message
    // tells which row failed.
    for (const auto& [category, token] : cases)
        EXPECT_EQ(JunkTints::tint(category), token) << toString(category).toStdString();
}

} // namespace

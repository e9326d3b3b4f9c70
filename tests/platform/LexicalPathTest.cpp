#include "platform/LexicalPath.h"

#include <gtest/gtest.h>

TEST(LexicalPathTest, ResolvedForms)
{
    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"/", "/"},           {"", "/"},           {"/a/b", "/a/b"},       {"/a//b", "/a/b"},
        {"/a/./b", "/a/b"},   {"/a/../b", "/b"},   {"/a/b/", "/a/b"},      {"a/b", "/a/b"},
        {"/..", "/"},         {"/a/b/..", "/a"},   {"/a/.", "/a"},         {"/.a/..b/...", "/.a/..b/..."},
        {"//", "/"},          {"/a/b/../../..", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LexicalPath::resolved(QString::fromUtf8(c.path)), QString::fromUtf8(c.resolved)) << c.path;
}

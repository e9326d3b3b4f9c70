#include "support/QmlHarness.h"

#include <gtest/gtest.h>

namespace {

// The screen tests rely on the harness noticing a broken binding.
TEST(QmlHarnessTest, RecordsBindingWarnings)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nItem { width: undefinedThing.width }"));
    EXPECT_FALSE(harness.warnings().isEmpty());
}

TEST(QmlHarnessTest, ReadsNamedProperties)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nItem { width: 10; height: 10; Text { objectName: \"label\"; text: \"hi\" } }"));
    EXPECT_EQ(harness.property(QStringLiteral("label"), "text").toString(), QStringLiteral("hi"));
    EXPECT_TRUE(harness.warnings().isEmpty());
}

} // namespace

/*
 * Checks one sample of each string-keyed lookup called here: a plain string goes in and the name
 * of a tone, tint or symbol comes out.
 */
#include "design/Tints.h"

#include <gtest/gtest.h>

namespace {

TEST(DomainTintsTest, QmlFacingNames)
{
    const Tints tints;
    EXPECT_EQ(tints.memoryPressureTone(QStringLiteral("Critical")), QStringLiteral("bad"));
    EXPECT_EQ(tints.sessionTint(QStringLiteral("duplicates")), QStringLiteral("accent"));
    EXPECT_EQ(tints.sessionSymbol(QStringLiteral("purge")), QStringLiteral("shippingbox"));
    EXPECT_EQ(tints.deletionTone(QStringLiteral("skipped")), QStringLiteral("muted"));
    EXPECT_EQ(tints.junkCategoryTint(QStringLiteral("deviceBackups")), QStringLiteral("yellow"));
    // The upper-case ending is recognised too, so this lookup ignores case.
    EXPECT_EQ(tints.installerTint(QStringLiteral("x.ISO")), QStringLiteral("pink"));
}

} // namespace

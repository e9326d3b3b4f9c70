/*
 * Checks a value type that is idle, installing or failed, each case carrying its own data. The
 * first test covers equality, the second reads the same values by property name through Qt's
 * meta-object and round-trips the names of the cases. Reading a property that belongs to another
 * case must give an empty or false value.
 */
#include "app/shell/ZiveSetupPhase.h"

#include <gtest/gtest.h>

#include <QMetaProperty>

namespace {

TEST(ZiveSetupPhaseTest, EqualOnlyForTheSameCaseWithEqualValues)
{
    EXPECT_EQ(ZiveSetupPhase(), ZiveSetupPhase::idle());
    // Leaving out the live line means the same as passing nullopt.
    EXPECT_EQ(ZiveSetupPhase::installing("Installing"), ZiveSetupPhase::installing("Installing", std::nullopt));
    EXPECT_EQ(ZiveSetupPhase::installing("A", QString("line")), ZiveSetupPhase::installing("A", QString("line")));
    EXPECT_NE(ZiveSetupPhase::installing("A", QString("line")), ZiveSetupPhase::installing("A", QString("other")));
    // A present empty live line is not an absent one.
    EXPECT_NE(ZiveSetupPhase::installing("A", QString()), ZiveSetupPhase::installing("A"));
    EXPECT_NE(ZiveSetupPhase::installing("A"), ZiveSetupPhase::installing("B"));
    EXPECT_EQ(ZiveSetupPhase::failed("No", FailureDetails{"x"}), ZiveSetupPhase::failed("No", FailureDetails{"x"}));
    EXPECT_NE(ZiveSetupPhase::failed("No", FailureDetails{"x"}), ZiveSetupPhase::failed("No"));
    EXPECT_NE(ZiveSetupPhase::failed("No"), ZiveSetupPhase::idle());
    // The same text in two different cases must not compare equal, so the case itself has to
    // count.
    EXPECT_NE(ZiveSetupPhase::failed("A"), ZiveSetupPhase::installing("A"));
}

TEST(ZiveSetupPhaseTest, GadgetPropertiesReadEachCaseAndDefaultElsewhere)
{
    const QMetaObject& meta = ZiveSetupPhase::staticMetaObject;
    // An unknown property name gives an invalid QVariant, which also reads as "" or false. The
    // empty checks below mean something only because each of those names is read with a real value
    // elsewhere in this test.
    auto read = [&](const ZiveSetupPhase& phase, const char* name) {
        return meta.property(meta.indexOfProperty(name)).readOnGadget(&phase);
    };
    const ZiveSetupPhase installing = ZiveSetupPhase::installing("Installing with Homebrew", QString("==> Pouring"));
    EXPECT_EQ(read(installing, "kind").toString(), "installing");
    EXPECT_EQ(read(installing, "title").toString(), "Installing with Homebrew");
    EXPECT_TRUE(read(installing, "hasLiveLine").toBool());
    EXPECT_EQ(read(installing, "liveLine").toString(), "==> Pouring");
    EXPECT_EQ(read(installing, "message").toString(), "");

    const ZiveSetupPhase failed = ZiveSetupPhase::failed("It broke", FailureDetails{"~/x: denied"});
    EXPECT_EQ(read(failed, "kind").toString(), "failed");
    EXPECT_EQ(read(failed, "message").toString(), "It broke");
    EXPECT_TRUE(read(failed, "hasDetails").toBool());
    EXPECT_EQ(read(failed, "details").toString(), "~/x: denied");
    // A failed phase has no live line or title, just as the installing one above has no message.
    EXPECT_FALSE(read(failed, "hasLiveLine").toBool());
    EXPECT_EQ(read(failed, "title").toString(), "");

    EXPECT_EQ(read(ZiveSetupPhase::idle(), "kind").toString(), "idle");
    for (const char* name : {"installing", "failed", "idle"})
        EXPECT_EQ(toString(*ziveSetupPhaseKindFromString(QString::fromLatin1(name))), QString::fromLatin1(name));
    // Parsing is case-sensitive.
    EXPECT_FALSE(ziveSetupPhaseKindFromString("Idle").has_value());
}

} // namespace

/*
 * Checks the value type that describes where a load stands: idle, scanning, working, ready or
 * failed. Phases are made by named factories, compared by case and contents, and read either
 * through C++ getters or through the meta-object, as QML does.
 */
#include "app/phase/LoadPhase.h"

#include <gtest/gtest.h>

#include <QMetaProperty>

namespace {

TEST(LoadPhaseTest, EqualOnlyForTheSameCaseWithEqualValues)
{
    // A default phase is idle even though Kind(0) is scanning, so the default cannot come from
    // zero initialisation.
    EXPECT_EQ(LoadPhase(), LoadPhase::idle());
    EXPECT_EQ(LoadPhase::scanning("Scanning…"), LoadPhase::scanning("Scanning…"));
    EXPECT_NE(LoadPhase::scanning("Scanning…"), LoadPhase::scanning("Scanning..."));
    // Same message and a fraction of 0 on both sides, so the case alone tells them apart.
    EXPECT_NE(LoadPhase::scanning("Moving…"), LoadPhase::working("Moving…", 0));
    EXPECT_EQ(LoadPhase::working("Moving…", 0.5), LoadPhase::working("Moving…", 0.5));
    // Fractions compare exactly, with no tolerance, so the smallest step in progress counts as a
    // change.
    EXPECT_NE(LoadPhase::working("Moving…", 0.5), LoadPhase::working("Moving…", 0.5000001));
    EXPECT_NE(LoadPhase::idle(), LoadPhase::ready());
    // Details compare by their text; two absent details are equal.
    EXPECT_EQ(LoadPhase::failed("No"), LoadPhase::failed("No", std::nullopt));
    EXPECT_EQ(LoadPhase::failed("No", FailureDetails{"x"}), LoadPhase::failed("No", FailureDetails{"x"}));
    EXPECT_NE(LoadPhase::failed("No", FailureDetails{"x"}), LoadPhase::failed("No", FailureDetails{"y"}));
    // Empty details still count as present and differ from having none.
    EXPECT_NE(LoadPhase::failed("No", FailureDetails{""}), LoadPhase::failed("No"));
}

TEST(LoadPhaseTest, ReadersGiveEachCaseItsFieldsAndDefaultsElsewhere)
{
    const LoadPhase failed = LoadPhase::failed("It broke", FailureDetails{"~/Library: denied"});
    EXPECT_EQ(failed.kind(), LoadPhase::Kind::failed);
    EXPECT_EQ(failed.message(), "It broke");
    EXPECT_TRUE(failed.hasDetails());
    EXPECT_EQ(failed.detailsText(), "~/Library: denied");
    EXPECT_TRUE(failed.isFailed());
    EXPECT_FALSE(failed.isBusy());

    const LoadPhase working = LoadPhase::working("Moving…", 0.25);
    EXPECT_TRUE(working.isBusy());
    EXPECT_DOUBLE_EQ(working.fraction(), 0.25);
    EXPECT_FALSE(working.hasDetails());

    EXPECT_TRUE(LoadPhase::scanning("Scanning…").isBusy());
    EXPECT_DOUBLE_EQ(LoadPhase::scanning("Scanning…").fraction(), 0);
    EXPECT_TRUE(LoadPhase::ready().message().isEmpty());
}

TEST(LoadPhaseTest, KindNamesRoundTripInDeclarationOrder)
{
    // The position in this list is the enumerator's number: "failed" at index 2 must be Kind(2).
    // Reordering the enum or inserting a case means changing the list to match.
    const QStringList names{"scanning", "working", "failed", "idle", "ready"};
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(toString(LoadPhase::Kind(i)), names[i]);
        EXPECT_EQ(loadPhaseKindFromString(names[i]), LoadPhase::Kind(i));
    }
    // Names are matched by exact case, and an unknown one gives no value.
    EXPECT_FALSE(loadPhaseKindFromString("Idle").has_value());
    EXPECT_EQ(LoadPhase::working("x", 1).kindName(), "working");
}

TEST(LoadPhaseTest, GadgetPropertiesReadTheValue)
{
    const LoadPhase phase = LoadPhase::failed("It broke", FailureDetails{"detail"});
    const QMetaObject& meta = LoadPhase::staticMetaObject;
    // The phase is a gadget, not a QObject, so it is read with readOnGadget. A misspelt name gives
    // index -1 and an invalid variant, which fails the checks below.
    auto read = [&](const char* name) {
        return meta.property(meta.indexOfProperty(name)).readOnGadget(&phase);
    };
    EXPECT_EQ(read("kind").toString(), "failed");
    EXPECT_EQ(read("message").toString(), "It broke");
    EXPECT_EQ(read("details").toString(), "detail");
    EXPECT_TRUE(read("failed").toBool());
}

} // namespace

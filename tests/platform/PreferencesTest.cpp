/*
 * Checks that Preferences keeps typed values in a settings file, that a key can be cleared in
 * several ways, and that a route can take chosen keys away from the file. Each case opens a store
 * inside its own throwaway folder. The route is set by a static call and reaches objects that
 * already exist, so the fixture clears it after each case.
 */
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QHash>
#include "support/TestEnvironment.h"

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // Runs after a failed case too, so a route left in place cannot leak into later tests.
    void TearDown() override { Preferences::setRoute(std::nullopt); }
    QString storePath() const { return dir.filePath(QStringLiteral("settings.ini")); }
    TestEnvironment::ThrowawayFolder dir;
};

} // namespace

TEST_F(PreferencesTest, TypedValuesSurviveTheStoreAndAbsentKeysFallBack)
{
    {
        Preferences preferences(storePath());
        preferences.setBool(QStringLiteral("showMenuBarHUD"), false);
        preferences.setInteger(QStringLiteral("count"), -7);
        preferences.setDouble(QStringLiteral("statusInterval"), 2.5);
        preferences.setValue(QStringLiteral("ziveBinaryPath"), QStringLiteral("/opt/tool"));
        preferences.setUrl(QStringLiteral("site"), QUrl(QStringLiteral("https://example.org/a b")));
        // Pushes the values out before a second object opens the same path, so the checks below
        // read the store and not this object.
        preferences.sync();
    }
    const Preferences reread(storePath());
    // The fallback is the opposite of the stored value, so false can only have come from the
    // store.
    EXPECT_FALSE(reread.boolValue(QStringLiteral("showMenuBarHUD"), true));
    EXPECT_EQ(reread.integerValue(QStringLiteral("count"), 0), -7);
    EXPECT_DOUBLE_EQ(reread.doubleValue(QStringLiteral("statusInterval"), 0), 2.5);
    EXPECT_EQ(reread.stringValue(QStringLiteral("ziveBinaryPath")), QStringLiteral("/opt/tool"));
    EXPECT_EQ(reread.urlValue(QStringLiteral("site")), QUrl(QStringLiteral("https://example.org/a%20b")));

    EXPECT_TRUE(reread.boolValue(QStringLiteral("missing"), true));
    EXPECT_EQ(reread.integerValue(QStringLiteral("ziveBinaryPath"), 9), 9); // not a number
    EXPECT_FALSE(reread.value(QStringLiteral("missing")).isValid());
    EXPECT_TRUE(reread.urlValue(QStringLiteral("missing")).isEmpty());
}

TEST_F(PreferencesTest, RemovalsTakeEveryForm)
{
    Preferences preferences(storePath());
    for (const char* key : {"a", "b", "c"})
        preferences.setValue(QString::fromLatin1(key), 1);
    preferences.remove(QStringLiteral("a"));
    // An invalid value and an empty URL must clear the key just as remove() does. Each key held 1
    // beforehand, so its absence shows a real removal.
    preferences.setValue(QStringLiteral("b"), QVariant());
    preferences.setUrl(QStringLiteral("c"), QUrl());
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(preferences.value(QString::fromLatin1(key)).isValid()) << key;
}

TEST_F(PreferencesTest, ARouteTakesItsKeysAwayFromTheStore)
{
    // Shared between the test and the route's functions, which hold copies of the pointer, so the
    // table lives as long as any of them does.
    auto routed = std::make_shared<QHash<QString, QVariant>>();
    Preferences::Route route;
    route.handles = [](const QString& key) { return key.startsWith(QLatin1String("NSWindow")); };
    route.read = [routed](const QString& key) { return routed->value(key); };
    // An invalid value means removal; this is the route's one way to drop an entry, and the
    // remove() call further down depends on it.
    route.write = [routed](const QString& key, const QVariant& value) {
        if (value.isValid())
            routed->insert(key, value);
        else
            routed->remove(key);
    };

    Preferences preferences(storePath());
    // Written before the route is set, so it lands in the store and can be told apart from the
    // routed value later.
    preferences.setValue(QStringLiteral("NSWindow Frame main"), QStringLiteral("store"));
    Preferences::setRoute(route);

    // A handled key neither reads nor writes the store, even when the store
    // still holds a value for it.
    EXPECT_FALSE(preferences.value(QStringLiteral("NSWindow Frame main")).isValid());
    preferences.setValue(QStringLiteral("NSWindow Frame main"), QStringLiteral("routed"));
    preferences.setBool(QStringLiteral("NSWindow Zoomed"), true);
    preferences.setBool(QStringLiteral("fdaOnboardingDismissed"), true);
    EXPECT_EQ(routed->value(QStringLiteral("NSWindow Frame main")), QStringLiteral("routed"));
    EXPECT_EQ(routed->value(QStringLiteral("NSWindow Zoomed")), true);
    EXPECT_FALSE(routed->contains(QStringLiteral("fdaOnboardingDismissed")));
    preferences.remove(QStringLiteral("NSWindow Zoomed"));
    EXPECT_FALSE(routed->contains(QStringLiteral("NSWindow Zoomed")));

    Preferences::setRoute(std::nullopt);
    // With the route gone the old value shows again, so the routed write never overwrote it.
    EXPECT_EQ(preferences.value(QStringLiteral("NSWindow Frame main")), QStringLiteral("store"));
    EXPECT_TRUE(preferences.boolValue(QStringLiteral("fdaOnboardingDismissed"), false));
}

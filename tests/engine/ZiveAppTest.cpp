/*
 * Checks an app row's identity, equality and display texts. The key is taken from the most
 * specific field present, whereas equality and hashing also take in the last use, so one app can
 * have unequal rows under one key.
 */
#include "engine/ZiveApp.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(ZiveAppTest, KeyPrefersPathThenBundleThenName)
{
    EXPECT_EQ((ZiveApp{.name = "Notes", .bundleId = "com.x.notes", .path = "/Applications/Notes.app"}).id(),
              QStringLiteral("/Applications/Notes.app"));
    // The prefixes keep a bundle identifier and an equal name from sharing a key.
    EXPECT_EQ((ZiveApp{.name = "Notes", .bundleId = "com.x.notes"}).id(), QStringLiteral("bundle:com.x.notes"));
    EXPECT_EQ((ZiveApp{.name = "Notes"}).id(), QStringLiteral("name:Notes"));
    EXPECT_EQ(ZiveApp().id(), QStringLiteral("name:"));
}

TEST(ZiveAppTest, RowsDifferingOnlyInLastUseShareTheirKey)
{
    const ZiveApp never{.name = "Notes", .path = "/Applications/Notes.app"};
    ZiveApp used = never;
    used.lastUsedDate = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    EXPECT_NE(never, used);
    EXPECT_EQ(never.id(), used.id());

    ZiveApp sameMoment = used;
    // 10:00 UTC becomes 12:00 at +02:00. The hashes must agree too, or the set below would hold
    // three rows.
    sameMoment.lastUsedDate = used.lastUsedDate->toOffsetFromUtc(7200);
    EXPECT_EQ(used, sameMoment) << "a moment, whatever zone it is written in";
    EXPECT_EQ(qHash(used), qHash(sameMoment));
    EXPECT_EQ((QSet<ZiveApp>{never, used, sameMoment}).size(), 2);
}

TEST(ZiveAppTest, LastUsedLabelWordsRelativeTime)
{
    const QDateTime now(QDate(2024, 5, 15), QTime(12, 0), Qt::UTC);
    ZiveApp app{.name = "Notes"};
    EXPECT_EQ(app.lastUsedLabel(now), QStringLiteral("\u2014"));
    EXPECT_EQ(app.lastUsedLabel(), QStringLiteral("\u2014"));
    app.lastUsedDate = now.addSecs(-300);
    EXPECT_EQ(app.lastUsedLabel(now), QStringLiteral("5\u00a0min. ago"));
    app.lastUsedDate = now.addDays(2);
    EXPECT_EQ(app.lastUsedLabel(now), QStringLiteral("in 2\u00a0days"));
}

TEST(ZiveAppTest, MonogramTakesInitialsOrTheFirstTwoLetters)
{
    // Words are split at spaces, not tabs, and empty ones are skipped. A single word gives its
    // first two characters, where a letter with its combining mark counts as one. Upper-casing can
    // lengthen the result: "ß" turns into "SS".
    const std::pair<const char*, const char*> cases[] = {
        {"Disk Tool Pro", "DT"},
        {"disk tool", "DT"},
        {"Notes", "No"},
        {"notes.app", "No"},
        {"ABC", "Ab"},
        {" notes", " N"},
        {"disk  tool", "DT"},
        {"N", "N"},
        {"", ""},
        {"\u00e9clair caf\u00e9", "\u00c9C"},
        {"\u00dfoo bar", "SSB"},
        {"e\u0301t\u00e9", "E\u0301t"},
        {"\U0001F600smile", "\U0001F600s"},
        {"x\tyz", "X\t"},
    };
    for (const auto& [name, monogram] : cases)
        EXPECT_EQ(ZiveApp{.name = QString::fromUtf8(name)}.monogram().toStdString(), monogram) << name;
}

} // namespace

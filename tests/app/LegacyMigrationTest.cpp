/*
 * Builds a throwaway home on the real disk, lays out an earlier data folder and preferences file
 * in it, runs the migration and reads back what arrived. The rules under test are that what the
 * program already has wins over what is copied, that links are neither followed nor written
 * through, and that a marker stops a second run. The plain migration keeps that marker in the
 * Preferences handed to it, the confined one in a property list inside the home. Paths come from
 * LegacyMigration's own functions, so the tests follow it if a location changes.
 */
#include "app/LegacyMigration.h"
#include "platform/Preferences.h"
#include "system/probes/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include "support/TestEnvironment.h"

namespace {

class LegacyMigrationTest : public testing::Test {
protected:
    // Members are initialised in the order they are declared: home needs folder, and the two data
    // folders need home, so this order must stay.
    TestEnvironment::ThrowawayFolder folder;
    QString home = folder.filePath(QStringLiteral("home"));
    QString earlier = LegacyMigration::earlierDataFolder(home);
    QString own = LegacyMigration::dataFolder(home);

    void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A fatal failure in a helper returns from the helper only; the calling test is marked
        // failed but runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // The placeholder keeps a file that cannot be opened apart from an empty one, so a failed
        // copy shows up in the comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void writeEarlierPreferences(const QVariant& value)
    {
        ASSERT_TRUE(PropertyList::writeFile(LegacyMigration::earlierPreferencesFile(home), value));
    }
};

TEST_F(LegacyMigrationTest, AFreshHomeGetsAFullCopyWithLinksKeptAsLinks)
{
    write(earlier + QStringLiteral("/system-junk-history.json"), "[1]");
    write(earlier + QStringLiteral("/nested/deep/.hidden"), "h");
    // A real file behind the link: a copy that followed the link would bring over a folder holding
    // it.
    write(folder.filePath(QStringLiteral("outside/secret")), "s");
    ASSERT_EQ(::symlink(folder.filePath(QStringLiteral("outside")).toUtf8().constData(),
                        (earlier + QStringLiteral("/elsewhere")).toUtf8().constData()), 0);

    LegacyMigration::copyApplicationSupport(home);
    EXPECT_EQ(read(own + QStringLiteral("/system-junk-history.json")), "[1]");
    EXPECT_EQ(read(own + QStringLiteral("/nested/deep/.hidden")), "h");
    const QFileInfo link(own + QStringLiteral("/elsewhere"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), folder.filePath(QStringLiteral("outside")));
    // The link was copied, not what it points at.
    EXPECT_FALSE(QFileInfo(own + QStringLiteral("/elsewhere")).isDir() && !link.isSymLink());
}

TEST_F(LegacyMigrationTest, AnExistingFolderKeepsItsEntriesAndGainsOnlyMissingOnes)
{
    write(earlier + QStringLiteral("/shared.json"), "earlier");
    write(earlier + QStringLiteral("/only-earlier.json"), "new");
    write(earlier + QStringLiteral("/both/inner.json"), "earlier inner");
    write(own + QStringLiteral("/shared.json"), "mine");
    write(own + QStringLiteral("/both/other.json"), "mine too");

    LegacyMigration::copyApplicationSupport(home);
    EXPECT_EQ(read(own + QStringLiteral("/shared.json")), "mine");
    EXPECT_EQ(read(own + QStringLiteral("/only-earlier.json")), "new");
    // Existing folders are never merged.
    EXPECT_FALSE(QFile::exists(own + QStringLiteral("/both/inner.json")));
}

TEST_F(LegacyMigrationTest, NeverWritesThroughALinkedDestination)
{
    write(earlier + QStringLiteral("/a.json"), "a");
    const QString outside = folder.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    // Only the parent is made: symlink() fails if something already stands at the link's own name.
    QDir().mkpath(QFileInfo(own).path());
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), own.toUtf8().constData()), 0);
    LegacyMigration::copyApplicationSupport(home);
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/a.json")));

    // An earlier "folder" that is a link is no folder: nothing is copied.
    QFile::remove(own);
    // The real earlier folder has to go first, since the link below takes its name.
    TestEnvironment::removeTree(QFile::encodeName(earlier));
    QDir().mkpath(QFileInfo(earlier).path());
    write(outside + QStringLiteral("/b.json"), "b");
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), earlier.toUtf8().constData()), 0);
    LegacyMigration::copyApplicationSupport(home);
    EXPECT_FALSE(QFile::exists(own));
}

TEST_F(LegacyMigrationTest, PreferencesFillOnlyWhatTheProgramLacksAndOnlyOnce)
{
    // One key the program has already set, one it lacks and one it has no use for: kept at 3,
    // filled in and left out, in that order.
    writeEarlierPreferences(QVariantMap{{QStringLiteral("statusInterval"), 7.0},
                                        {QStringLiteral("ziveBinaryPath"), QStringLiteral("/opt/mo")},
                                        {QStringLiteral("unrelated"), 1}});
    write(earlier + QStringLiteral("/a.json"), "a");
    Preferences defaults(folder.filePath(QStringLiteral("settings.ini")));
    defaults.setDouble(QStringLiteral("statusInterval"), 3);

    LegacyMigration::migrateOnce(home, defaults);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("statusInterval"), 0), 3);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("ziveBinaryPath")), QStringLiteral("/opt/mo"));
    EXPECT_FALSE(defaults.value(QStringLiteral("unrelated")).isValid());
    // Absent on both sides, so it stays unset; the migration writes no default of its own.
    EXPECT_FALSE(defaults.value(QStringLiteral("showMenuBarHUD")).isValid());
    EXPECT_TRUE(defaults.boolValue(LegacyMigration::markerKey(), false));
    EXPECT_EQ(read(own + QStringLiteral("/a.json")), "a");

    // A second launch copies nothing, whatever changed meanwhile.
    write(earlier + QStringLiteral("/b.json"), "b");
    // With the key gone again, a second copy would bring it back and be noticed; only the marker
    // holds it off.
    defaults.remove(QStringLiteral("ziveBinaryPath"));
    LegacyMigration::migrateOnce(home, defaults);
    EXPECT_FALSE(QFile::exists(own + QStringLiteral("/b.json")));
    EXPECT_FALSE(defaults.value(QStringLiteral("ziveBinaryPath")).isValid());
}

TEST_F(LegacyMigrationTest, AnUnreadableEarlierPreferencesFileCopiesNoSettingButTheFolderStill)
{
    // The first is no property list at all; the second is a valid one whose root is a list where a
    // map of settings is expected.
    for (const QByteArray& garbage : {QByteArray("not a plist \x01\x02"), PropertyList::toXml(QVariantList{1, 2})}) {
        // Without this, the a.json copied in the first round would satisfy the check in the
        // second.
        TestEnvironment::removeTree(QFile::encodeName(home));
        write(LegacyMigration::earlierPreferencesFile(home), garbage);
        write(earlier + QStringLiteral("/a.json"), "a");
        // The lengths differ, the first being 14 bytes, so each round opens its own settings file
        // and the first round's marker cannot stop the second.
        Preferences defaults(folder.filePath(QStringLiteral("settings-%1.ini").arg(garbage.size())));
        LegacyMigration::migrateOnce(home, defaults);
        for (const QString& key : LegacyMigration::preferenceKeys())
            EXPECT_FALSE(defaults.value(key).isValid());
        EXPECT_EQ(read(own + QStringLiteral("/a.json")), "a");
        EXPECT_TRUE(defaults.boolValue(LegacyMigration::markerKey(), false));
    }
}

TEST_F(LegacyMigrationTest, ConfinedMigrationKeepsItsMarkerInTheFixturesOwnPreferences)
{
    writeEarlierPreferences(QVariantMap{{QStringLiteral("showMenuBarHUD"), false},
                                        {QStringLiteral("statusInterval"), 4}});
    // The home's own file already holds 9 for a key the earlier file sets to 4; the 9 has to
    // survive.
    ASSERT_TRUE(PropertyList::writeFile(LegacyMigration::ownPreferencesFile(home),
                                        QVariantMap{{QStringLiteral("statusInterval"), 9}}));
    write(earlier + QStringLiteral("/a.json"), "a");

    LegacyMigration::migrateConfined(home);
    // This local hides the fixture's member of the same name, which is why the data folder is
    // spelt out in the checks below.
    const QVariantMap own = PropertyList::readFile(LegacyMigration::ownPreferencesFile(home)).toMap();
    EXPECT_EQ(own.value(QStringLiteral("statusInterval")).toInt(), 9);
    EXPECT_EQ(own.value(QStringLiteral("showMenuBarHUD")), QVariant(false));
    EXPECT_EQ(own.value(LegacyMigration::markerKey()), QVariant(true));
    EXPECT_EQ(read(LegacyMigration::dataFolder(home) + QStringLiteral("/a.json")), "a");

    // The second run is given only the home, so it can learn that it has run before only from what
    // the first left there.
    write(earlier + QStringLiteral("/b.json"), "b");
    LegacyMigration::migrateConfined(home);
    EXPECT_FALSE(QFile::exists(LegacyMigration::dataFolder(home) + QStringLiteral("/b.json")));
}

TEST_F(LegacyMigrationTest, ConfinedMigrationNeverWritesItsPreferencesThroughALink)
{
    // A link at the fixture's own preferences file, to a file outside it.
    const QString outside = folder.filePath(QStringLiteral("outside.plist"));
    write(outside, "outside");
    const QString ownFile = LegacyMigration::ownPreferencesFile(home);
    // QFile::link makes no folders, so the link's parent must exist first.
    QDir().mkpath(QFileInfo(ownFile).path());
    ASSERT_TRUE(QFile::link(outside, ownFile));

    LegacyMigration::migrateConfined(home);
    EXPECT_EQ(read(outside), "outside");
    // The link must also still be a link: replacing it with a regular file would leave the outside
    // file intact and yet change the user's setup.
    EXPECT_TRUE(QFileInfo(ownFile).isSymLink());
}

} // namespace

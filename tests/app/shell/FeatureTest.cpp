/*
 * Holds the application shell's fixed tables to values written out by hand: the names, texts,
 * symbols and groups of the features, and the names of the settings tabs. The feature table is
 * compared with kAllFeatures position by position, so a changed order fails as surely as a changed
 * text. Names are converted in both directions and must match exactly. The group test then joins
 * the features of each group and expects the full sidebar list again.
 */
#include "app/shell/Feature.h"
#include "app/shell/SettingsTab.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// One expected row. The texts are plain character pointers and become QString only inside the
// test, so the table stays simple constant data.
struct FeatureCase {
    Feature feature;
    // The raw value that featureFromString accepts, as opposed to the title shown to users:
    // "clean" is titled "System Junk".
    const char* name;
    const char* title;
    // Empty for the dashboard. QString treats null and empty as equal, so either result passes.
    const char* subtitle;
    const char* symbol;
    FeatureGroup group;
};

// The sidebar table as users see it, in sidebar order.
const FeatureCase kTable[] = {
    {Feature::dashboard, "dashboard", "Dashboard", "", "speedometer", FeatureGroup::overview},
    {Feature::status, "status", "Live Status", "Refreshing every 2 seconds", "waveform.path.ecg",
     FeatureGroup::overview},
    {Feature::driveHealth, "driveHealth", "Drive Health", "Free space and drive condition", "internaldrive",
     FeatureGroup::overview},
    {Feature::clean, "clean", "System Junk", "Caches, logs, trash, downloads, and developer leftovers",
     "sparkles", FeatureGroup::reclaim},
    {Feature::uninstall, "uninstall", "Uninstall", "Applications and every file they leave behind", "trash",
     FeatureGroup::reclaim},
    {Feature::bigForgotten, "bigForgotten", "Big & Forgotten Files",
     "Large files and files you have not opened in a while", "doc.text.magnifyingglass", FeatureGroup::reclaim},
    {Feature::duplicates, "duplicates", "Duplicates", "Exact copies of the same file. Ticked copies go to the Trash.",
     "doc.on.doc", FeatureGroup::reclaim},
    {Feature::purge, "purge", "Dev Artifacts", "node_modules, target, .build, venv, dist", "shippingbox",
     FeatureGroup::reclaim},
    {Feature::installers, "installers", "Installers", ".dmg · .pkg · .iso · .xip · large .zip",
     "arrow.down.circle", FeatureGroup::reclaim},
    {Feature::analyze, "analyze", "Disk Map", "See what is using the disk", "chart.pie", FeatureGroup::inspect},
    {Feature::startup, "startup", "Startup Items", "Helpers and apps that open for you", "powerplug",
     FeatureGroup::inspect},
    {Feature::optimize, "optimize", "Optimize", "Refresh caches and services", "wand.and.stars",
     FeatureGroup::inspect},
    {Feature::history, "history", "History", "Every operation the cleanup engine has performed",
     "clock.arrow.circlepath", FeatureGroup::inspect},
};

TEST(FeatureTest, EveryFeatureHasItsTextsSymbolAndGroupInSidebarOrder)
{
    // Has to be fatal: the loop runs to the size of kAllFeatures but also indexes kTable, and a
    // shorter table would be read past its end. Both hold 13 entries.
    ASSERT_EQ(std::size(kTable), kAllFeatures.size());
    for (std::size_t i = 0; i < kAllFeatures.size(); ++i) {
        const FeatureCase& c = kTable[i];
        // Adds the feature's name to any failure in this turn, since the expectations themselves
        // print no row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kAllFeatures[i], c.feature);
        EXPECT_EQ(toString(c.feature), QString::fromLatin1(c.name));
        // The result is an optional, and an empty optional is never equal to a feature, so an
        // unknown name fails here without a separate check.
        EXPECT_EQ(featureFromString(QString::fromLatin1(c.name)), c.feature);
        EXPECT_EQ(title(c.feature), QString::fromUtf8(c.title));
        // UTF-8 matters for the installers row: its "·" takes two bytes in the source, which
        // Latin-1 would turn into two characters.
        EXPECT_EQ(subtitle(c.feature), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(symbol(c.feature), QString::fromLatin1(c.symbol));
        EXPECT_EQ(group(c.feature), c.group);
    }
}

TEST(FeatureTest, RawValuesAreExactAndCaseSensitive)
{
    // Nothing is trimmed or folded: "clean " fails for its space and "bigforgotten" for one
    // letter's case. A title such as "System Junk" is not a name either.
    for (const char* text : {"Clean", "clean ", "", "dash board", "System Junk", "DASHBOARD", "bigforgotten"})
        EXPECT_FALSE(featureFromString(QString::fromLatin1(text)).has_value()) << text;
    // "Overview" is the title of a group whose name is "overview", so the two must not be mixed
    // up.
    for (const char* text : {"Overview", "reclaim ", ""})
        EXPECT_FALSE(featureGroupFromString(QString::fromLatin1(text)).has_value()) << text;
}

TEST(FeatureTest, GroupsPartitionTheFeaturesInSidebarOrder)
{
    // The three lists hold 3, 6 and 4 features, which makes up the 13 of the sidebar.
    EXPECT_EQ(sections(FeatureGroup::overview),
              (QList<Feature>{Feature::dashboard, Feature::status, Feature::driveHealth}));
    EXPECT_EQ(sections(FeatureGroup::reclaim),
              (QList<Feature>{Feature::clean, Feature::uninstall, Feature::bigForgotten, Feature::duplicates,
                              Feature::purge, Feature::installers}));
    EXPECT_EQ(sections(FeatureGroup::inspect),
              (QList<Feature>{Feature::analyze, Feature::startup, Feature::optimize, Feature::history}));

    QList<Feature> concatenated;
    // Names and titles follow the order of kAllFeatureGroups, because the loop uses one index for
    // all three.
    const QStringList names{"overview", "reclaim", "inspect"};
    const QStringList titles{"Overview", "Reclaim", "Inspect"};
    for (std::size_t i = 0; i < kAllFeatureGroups.size(); ++i) {
        const FeatureGroup g = kAllFeatureGroups[i];
        EXPECT_EQ(toString(g), names[int(i)]);
        EXPECT_EQ(featureGroupFromString(names[int(i)]), g);
        EXPECT_EQ(title(g), titles[int(i)]);
        concatenated += sections(g);
    }
    // Equality with the full list shows at once that no feature is left out, none is in two
    // groups, and each group's features stand together in the sidebar.
    EXPECT_EQ(concatenated, QList<Feature>(kAllFeatures.begin(), kAllFeatures.end()));
}

TEST(SettingsTabTest, TabsInOrderRoundTripThroughTheirNames)
{
    const QStringList names{"general", "cleanupEngine", "permissions", "storageAlerts"};
    // Fatal because the loop below uses the same index for the names.
    ASSERT_EQ(kAllSettingsTabs.size(), std::size_t(names.size()));
    QSet<SettingsTab> seen;
    for (std::size_t i = 0; i < kAllSettingsTabs.size(); ++i) {
        EXPECT_EQ(toString(kAllSettingsTabs[i]), names[int(i)]);
        EXPECT_EQ(settingsTabFromString(names[int(i)]), kAllSettingsTabs[i]);
        seen.insert(kAllSettingsTabs[i]);
    }
    // A tab listed twice would be stored once in the set and bring the size below 4.
    EXPECT_EQ(seen.size(), 4);
    EXPECT_FALSE(settingsTabFromString("General").has_value());
}

} // namespace

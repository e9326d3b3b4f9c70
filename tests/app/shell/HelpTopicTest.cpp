/*
 * Pins the help catalogue down from three sides. A hand-written table fixes each topic's name,
 * title, symbol, group and screen. A second test checks which strings parse as topics, and which
 * features have one. The last rebuilds the catalogue from the groups' own topic lists. A new topic
 * therefore needs a table row at its catalogue position, and its group has to list it in the same
 * order.
 */
#include "app/shell/Feature.h"
#include "app/shell/HelpTopic.h"

#include <gtest/gtest.h>

namespace {

struct TopicCase {
    HelpTopic topic;
    const char* name;
    const char* title;
    const char* symbol;
    HelpGroup group;
    // Null for a topic that links to no screen. Otherwise it is the raw name of a Feature.
    const char* feature;
};

// The catalogue table, in catalogue order.
const TopicCase kTopicTable[] = {
    {HelpTopic::welcome, "welcome", "Welcome", "book", HelpGroup::start, nullptr},
    {HelpTopic::gettingStarted, "gettingStarted", "Getting Started", "flag", HelpGroup::start, nullptr},
    {HelpTopic::dashboard, "dashboard", "Dashboard", "speedometer", HelpGroup::overview, "dashboard"},
    {HelpTopic::status, "status", "Live Status", "waveform.path.ecg", HelpGroup::overview, "status"},
    {HelpTopic::driveHealth, "driveHealth", "Drive Health", "internaldrive", HelpGroup::overview, "driveHealth"},
    {HelpTopic::clean, "clean", "System Junk", "sparkles", HelpGroup::reclaim, "clean"},
    {HelpTopic::uninstall, "uninstall", "Uninstall", "trash", HelpGroup::reclaim, "uninstall"},
    {HelpTopic::purge, "purge", "Dev Artifacts", "shippingbox", HelpGroup::reclaim, "purge"},
    {HelpTopic::installers, "installers", "Installers", "arrow.down.circle", HelpGroup::reclaim, "installers"},
    {HelpTopic::bigForgotten, "bigForgotten", "Big & Forgotten Files", "doc.text.magnifyingglass",
     HelpGroup::reclaim, "bigForgotten"},
    {HelpTopic::analyze, "analyze", "Disk Map", "chart.pie", HelpGroup::inspect, "analyze"},
    {HelpTopic::optimize, "optimize", "Optimize", "wand.and.stars", HelpGroup::inspect, "optimize"},
    {HelpTopic::startup, "startup", "Startup Items", "powerplug", HelpGroup::inspect, "startup"},
    {HelpTopic::history, "history", "History", "clock.arrow.circlepath", HelpGroup::inspect, "history"},
    {HelpTopic::menuBar, "menuBar", "Menu Bar", "menubar.rectangle", HelpGroup::using_, nullptr},
    {HelpTopic::settings, "settings", "Settings", "gearshape", HelpGroup::using_, nullptr},
    {HelpTopic::safety, "safety", "Safety & Undo", "checkmark.shield", HelpGroup::using_, nullptr},
    {HelpTopic::permissions, "permissions", "Permissions", "lock.shield", HelpGroup::using_, nullptr},
    {HelpTopic::acknowledgments, "acknowledgments", "Acknowledgments", "heart", HelpGroup::credits, nullptr},
    {HelpTopic::ziveLicense, "ziveLicense", "Cleanup engine licence", "doc.plaintext", HelpGroup::credits, nullptr},
};

TEST(HelpTopicTest, EveryTopicHasItsTitleSymbolGroupAndScreenInCatalogueOrder)
{
    // Must stop the test on a mismatch: the loop is bounded by the catalogue but indexes the
    // table, so a shorter table would be read past its end.
    ASSERT_EQ(std::size(kTopicTable), kAllHelpTopics.size());
    for (std::size_t i = 0; i < kAllHelpTopics.size(); ++i) {
        const TopicCase& c = kTopicTable[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kAllHelpTopics[i], c.topic);
        EXPECT_EQ(toString(c.topic), QString::fromLatin1(c.name));
        // The parser returns an optional, and an empty one never equals a topic, so an unknown
        // name fails here without being dereferenced.
        EXPECT_EQ(helpTopicFromString(QString::fromLatin1(c.name)), c.topic);
        EXPECT_EQ(title(c.topic), QString::fromUtf8(c.title));
        EXPECT_EQ(symbol(c.topic), QString::fromLatin1(c.symbol));
        EXPECT_EQ(group(c.topic), c.group);
        if (c.feature) {
            // Asserted rather than expected, because the next lines dereference the value.
            ASSERT_TRUE(featureRawValue(c.topic).has_value());
            EXPECT_EQ(*featureRawValue(c.topic), QString::fromLatin1(c.feature));
            // Every screen link names a real feature.
            EXPECT_TRUE(featureFromString(*featureRawValue(c.topic)).has_value());
        } else {
            EXPECT_FALSE(featureRawValue(c.topic).has_value());
        }
    }
}

TEST(HelpTopicTest, OnlyExactNamesGiveATopicAndDuplicatesHasNone)
{
    // Near misses: a feature name without a topic, wrong case at the start or inside, nothing at
    // all, and a trailing space that must not be trimmed.
    for (const char* text : {"duplicates", "Welcome", "menubar", "", "ziveLicense "})
        EXPECT_FALSE(helpTopicFromString(QString::fromLatin1(text)).has_value()) << text;
    // Topics and features share their raw names, so a new feature without a help topic of the same
    // name fails here unless it is exempted like duplicates.
    for (const Feature feature : kAllFeatures) {
        const bool hasTopic = helpTopicFromString(toString(feature)).has_value();
        EXPECT_EQ(hasTopic, feature != Feature::duplicates) << qPrintable(toString(feature));
    }
}

TEST(HelpTopicTest, GroupsAreTitledAndTogetherListEveryTopicOnceInOrder)
{
    // Indexed by position in kAllHelpGroups, so it needs one title per group in that order. The
    // title is also the group's string form.
    const QStringList titles{"Start", "Overview", "Reclaim", "Inspect", "Using Larkspan", "Credits"};
    QList<HelpTopic> concatenated;
    for (std::size_t i = 0; i < kAllHelpGroups.size(); ++i) {
        const HelpGroup g = kAllHelpGroups[i];
        EXPECT_EQ(title(g), titles[int(i)]);
        EXPECT_EQ(toString(g), titles[int(i)]);
        EXPECT_EQ(helpGroupFromString(titles[int(i)]), g);
        concatenated += topics(g);
    }
    // Fails if a topic is missing, listed by two groups or out of order.
    EXPECT_EQ(concatenated, QList<HelpTopic>(kAllHelpTopics.begin(), kAllHelpTopics.end()));
    // The joined list looks the same if a topic slips over the border between neighbouring groups,
    // such as analyze ending up last in reclaim, so one group is spelled out.
    EXPECT_EQ(topics(HelpGroup::reclaim),
              (QList<HelpTopic>{HelpTopic::clean, HelpTopic::uninstall, HelpTopic::purge, HelpTopic::installers,
                                HelpTopic::bigForgotten}));
    // Only the titles parse, not the enumerator names: "Start" is a group, "start" is not.
    EXPECT_FALSE(helpGroupFromString("using").has_value());
    EXPECT_FALSE(helpGroupFromString("start").has_value());
}

} // namespace

/*
 * Exercises the help view model as a plain object, with no window. Two inputs drive it: a query
 * that filters the grouped topics, and a topic name that picks the article; titles, blocks, the
 * feature button and the arrow-key neighbour are then read back. Lists come out as variant maps,
 * so the checks depend on the exact key strings. Each test builds its own model, so no query or
 * topic carries over.
 */
#include "app/help/HelpCopy.h"
#include "app/help/HelpViewModel.h"
#include "app/shell/HelpCatalog.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Keeps the order of sections(), so comparing with a list checks the group order as well as which
// groups are present.
QStringList sectionTitles(const HelpViewModel& model)
{
    QStringList titles;
    for (const QVariant& section : model.sections())
        titles.append(section.toMap().value(QStringLiteral("title")).toString());
    return titles;
}

TEST(HelpViewModelTest, SearchHidesGroupsWithoutMatches)
{
    HelpViewModel model;
    const QStringList all{QStringLiteral("Start"), QStringLiteral("Overview"), QStringLiteral("Reclaim"),
                          QStringLiteral("Inspect"), QStringLiteral("Using Larkspan"), QStringLiteral("Credits")};
    EXPECT_EQ(sectionTitles(model), all);
    EXPECT_FALSE(model.showsNoMatches());

    // A query of blanks counts as no query, so the full list stays and the no-matches state stays
    // off.
    model.setQuery(QStringLiteral("   "));
    EXPECT_EQ(sectionTitles(model), all);
    EXPECT_FALSE(model.showsNoMatches());

    model.setQuery(QStringLiteral("zzz-nothing"));
    EXPECT_TRUE(sectionTitles(model).isEmpty());
    EXPECT_TRUE(model.showsNoMatches());

    // The word is not in the matching topic's name or title, so the hit has to come from other
    // text of that topic.
    model.setQuery(QStringLiteral("Upstream"));
    EXPECT_EQ(sectionTitles(model), QStringList{QStringLiteral("Credits")});
    const QVariantList rows = model.sections().first().toMap().value(QStringLiteral("topics")).toList();
    // Stops here on a wrong count, because first() on an empty list is undefined.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("ziveLicense"));
    EXPECT_EQ(rows.first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Cleanup engine licence"));
}

TEST(HelpViewModelTest, FilteringNeverChangesTheTopic)
{
    HelpViewModel model;
    model.setTopicName(QStringLiteral("clean"));
    // The search leaves the current topic out of the list, yet the article stays on it; the
    // lower-case query also finds the same topic as the capitalised one above.
    model.setQuery(QStringLiteral("upstream"));
    EXPECT_EQ(model.topicName(), QStringLiteral("clean"));
    EXPECT_EQ(model.title(), QStringLiteral("System Junk"));
}

// The arrow keys move through the listed topics across their groups, held at
// both ends; a topic the search hides gives way to the first or last listed.
TEST(HelpViewModelTest, ArrowKeysMoveThroughTheListedTopics)
{
    struct Case {
        const char* topic;
        const char* query;
        int steps;
        const char* expected;
    };
    // From the first topic -1 stays put, and 100 steps stop at the last topic instead of wrapping.
    // With "upstream" a single topic is listed, so it is both first and last and either direction
    // lands on it. With nothing listed the answer is an empty name.
    const Case cases[] = {
        {"welcome", "", 1, "gettingStarted"},
        {"welcome", "", -1, "welcome"},
        {"ziveLicense", "", 1, "ziveLicense"},
        {"ziveLicense", "", -1, "acknowledgments"},
        {"welcome", "", 100, "ziveLicense"},
        {"clean", "upstream", 1, "ziveLicense"},
        {"clean", "upstream", -1, "ziveLicense"},
        {"welcome", "zzz-nothing", 1, ""},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps one case's query from filtering the next.
        HelpViewModel model;
        model.setTopicName(QString::fromLatin1(c.topic));
        model.setQuery(QString::fromLatin1(c.query));
        EXPECT_EQ(model.neighbourTopic(c.steps).toStdString(), c.expected) << c.topic << " " << c.query << " " << c.steps;
    }
}

TEST(HelpViewModelTest, TitleCardButtonOnlyForLinkedTopics)
{
    HelpViewModel model;
    for (HelpTopic topic : kAllHelpTopics) {
        model.setTopicName(toString(topic));
        // The expected answer comes from featureRawValue, so a topic that gains or loses its link
        // needs no change here.
        const bool linked = featureRawValue(topic).has_value();
        EXPECT_EQ(model.featureName().isEmpty(), !linked) << toString(topic).toStdString();
        EXPECT_EQ(model.featureButton().isEmpty(), !linked);
    }
    model.setTopicName(QStringLiteral("bigForgotten"));
    EXPECT_EQ(model.featureName(), QStringLiteral("bigForgotten"));
    EXPECT_EQ(model.featureButton(), QStringLiteral("Show Big & Forgotten Files"));
    model.setTopicName(QStringLiteral("status"));
    EXPECT_EQ(model.featureButton(), QStringLiteral("Show Live Status"));
    // The group heading is given in capitals here, while sections() gives the same group as
    // "Overview".
    EXPECT_EQ(model.groupTitle(), QStringLiteral("OVERVIEW"));
    model.setTopicName(QStringLiteral("Welcome")); // not a case name: stays
    EXPECT_EQ(model.topicName(), QStringLiteral("status"));
}

TEST(HelpViewModelTest, BlocksCarryTheirKindAndText)
{
    HelpViewModel model;
    model.setTopicName(QStringLiteral("ziveLicense"));
    const QVariantList blocks = model.blocks();
    // The licence file's link has no address and is left out.
    ASSERT_EQ(blocks.size(), 15);
    EXPECT_EQ(blocks[0].toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("lede"));
    EXPECT_EQ(blocks[14].toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("link"));
    EXPECT_EQ(blocks[14].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Full GNU GPL-3.0"));
    // Compared with the catalogue's own address, so the two cannot drift apart.
    EXPECT_EQ(blocks[14].toMap().value(QStringLiteral("url")).toString(), HelpCatalog::gnuGplURL().toString());
    model.setTopicName(QStringLiteral("installers"));
    const QVariantMap note = model.blocks().last().toMap();
    EXPECT_EQ(note.value(QStringLiteral("kind")).toString(), QStringLiteral("note"));
    EXPECT_EQ(note.value(QStringLiteral("noteKind")).toString(), QStringLiteral("warning"));
}

TEST(HelpViewModelTest, OnlyAbsoluteWebAddressesAreLinks)
{
    const struct {
        const char* address;
        bool link;
    } cases[] = {
        {"https://www.gnu.org/licenses/gpl-3.0.html", true},
        {"http://example.com/a", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/env", false},
        {"javascript:alert(1)", false},
        {"not a url at all", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpViewModel::linkURL(QString::fromUtf8(c.address)).has_value(), c.link) << c.address;
    HelpViewModel model;
    // openLink reports a refused address by returning false.
    EXPECT_FALSE(model.openLink(QStringLiteral("file:///bin/sh")));
}

} // namespace

/*
 * Answers questions about help topics and groups from constant tables. Going from enum to text
 * casts the value to an array index; going from text to enum walks kAllHelpTopics or
 * kAllHelpGroups and compares each entry's text. The casts are unchecked, so a new topic or group
 * must take the same position in the enum, the table here and the kAll array.
 */
#include "app/shell/HelpTopic.h"

namespace {

struct TopicRow {
    const char* name;
    const char* title;
    const char* symbol;
    HelpGroup group;
    const char* feature; // nullptr: the topic explains no screen
};

// One row per topic, in declaration (catalogue) order.
constexpr std::array<TopicRow, 20> kTopicRows = {{
    {"welcome", "Welcome", "book", HelpGroup::start, nullptr},
    {"gettingStarted", "Getting Started", "flag", HelpGroup::start, nullptr},
    {"dashboard", "Dashboard", "speedometer", HelpGroup::overview, "dashboard"},
    {"status", "Live Status", "waveform.path.ecg", HelpGroup::overview, "status"},
    {"driveHealth", "Drive Health", "internaldrive", HelpGroup::overview, "driveHealth"},
    {"clean", "System Junk", "sparkles", HelpGroup::reclaim, "clean"},
    {"uninstall", "Uninstall", "trash", HelpGroup::reclaim, "uninstall"},
    {"purge", "Dev Artifacts", "shippingbox", HelpGroup::reclaim, "purge"},
    {"installers", "Installers", "arrow.down.circle", HelpGroup::reclaim, "installers"},
    {"bigForgotten", "Big & Forgotten Files", "doc.text.magnifyingglass", HelpGroup::reclaim, "bigForgotten"},
    {"analyze", "Disk Map", "chart.pie", HelpGroup::inspect, "analyze"},
    {"optimize", "Optimize", "wand.and.stars", HelpGroup::inspect, "optimize"},
    {"startup", "Startup Items", "powerplug", HelpGroup::inspect, "startup"},
    {"history", "History", "clock.arrow.circlepath", HelpGroup::inspect, "history"},
    {"menuBar", "Menu Bar", "menubar.rectangle", HelpGroup::using_, nullptr},
    {"settings", "Settings", "gearshape", HelpGroup::using_, nullptr},
    {"safety", "Safety & Undo", "checkmark.shield", HelpGroup::using_, nullptr},
    {"permissions", "Permissions", "lock.shield", HelpGroup::using_, nullptr},
    {"acknowledgments", "Acknowledgments", "heart", HelpGroup::credits, nullptr},
    {"ziveLicense", "Cleanup engine licence", "doc.plaintext", HelpGroup::credits, nullptr},
}};

// Indexed by HelpGroup's value, so the order must match the enum: using_ is 4 and gives "Using
// Larkspan". Rewording an entry also changes the text helpGroupFromString accepts, so a group
// stored under the old title would no longer be found.
constexpr std::array<const char*, 6> kHelpGroupTitles = {"Start", "Overview", "Reclaim",
                                                     "Inspect", "Using Larkspan", "Credits"};

// Relies on the enum numbering its cases from 0 in table order: clean is 5 and lands on the
// "System Junk" row.
const TopicRow& row(HelpTopic topic)
{
    return kTopicRows[std::size_t(topic)];
}

} // namespace

QString toString(HelpTopic topic)
{
    return QString::fromLatin1(row(topic).name);
}

std::optional<HelpTopic> helpTopicFromString(const QString& text)
{
    for (HelpTopic topic : kAllHelpTopics) {
        if (text == QLatin1String(row(topic).name))
            return topic;
    }
    return std::nullopt;
}

QString title(HelpTopic topic)
{
    return QString::fromUtf8(row(topic).title);
}

QString symbol(HelpTopic topic)
{
    return QString::fromLatin1(row(topic).symbol);
}

HelpGroup group(HelpTopic topic)
{
    return row(topic).group;
}

std::optional<QString> featureRawValue(HelpTopic topic)
{
    // The null test is needed because fromLatin1 on a null pointer would put an empty string
    // inside a filled optional, so a topic without a screen would look as if it had one.
    if (const char* feature = row(topic).feature)
        return QString::fromLatin1(feature);
    return std::nullopt;
}

QString toString(HelpGroup group)
{
    return QString::fromLatin1(kHelpGroupTitles[std::size_t(group)]);
}

std::optional<HelpGroup> helpGroupFromString(const QString& text)
{
    for (HelpGroup group : kAllHelpGroups) {
        if (text == toString(group))
            return group;
    }
    return std::nullopt;
}

QString title(HelpGroup group)
{
    return toString(group);
}

// The parameter is called wanted because the name group would hide the group() function the loop
// calls.
QList<HelpTopic> topics(HelpGroup wanted)
{
    QList<HelpTopic> result;
    for (HelpTopic topic : kAllHelpTopics) {
        if (group(topic) == wanted)
            result.append(topic);
    }
    return result;
}

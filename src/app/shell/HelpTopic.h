#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The help topics in catalogue order (which inside Reclaim and Inspect is its
// own, not the sidebar's). The persisted text (and identity) of each is its
// case name.
enum class HelpTopic {
    welcome,
    gettingStarted,
    dashboard,
    status,
    driveHealth,
    clean,
    uninstall,
    purge,
    installers,
    bigForgotten,
    analyze,
    optimize,
    startup,
    history,
    menuBar,
    settings,
    safety,
    permissions,
    acknowledgments,
    ziveLicense,
};

// The sections of the Help window's list, in order. The persisted text of each
// is its display title.
enum class HelpGroup {
    start,
    overview,
    reclaim,
    inspect,
    using_, // "Using Larkspan" (the trailing underscore: `using` is a keyword)
    credits,
};

inline constexpr std::array<HelpTopic, 20> kAllHelpTopics = {
    HelpTopic::welcome,     HelpTopic::gettingStarted, HelpTopic::dashboard,   HelpTopic::status,
    HelpTopic::driveHealth, HelpTopic::clean,          HelpTopic::uninstall,   HelpTopic::purge,
    HelpTopic::installers,  HelpTopic::bigForgotten,   HelpTopic::analyze,     HelpTopic::optimize,
    HelpTopic::startup,     HelpTopic::history,        HelpTopic::menuBar,     HelpTopic::settings,
    HelpTopic::safety,      HelpTopic::permissions,    HelpTopic::acknowledgments, HelpTopic::ziveLicense,
};

inline constexpr std::array<HelpGroup, 6> kAllHelpGroups = {
    HelpGroup::start,   HelpGroup::overview, HelpGroup::reclaim,
    HelpGroup::inspect, HelpGroup::using_,   HelpGroup::credits,
};

QString toString(HelpTopic topic);
// Exactly a case name (case-sensitive); nothing for any other text.
std::optional<HelpTopic> helpTopicFromString(const QString& text);

QString title(HelpTopic topic);
// A system-symbol name (the design layer maps it to a glyph).
QString symbol(HelpTopic topic);
HelpGroup group(HelpTopic topic);
// The case name of the feature whose screen the topic explains; nothing for
// topics that explain no screen. Callers turn it into a Feature with
// featureFromString and treat a name that gives none as absent.
std::optional<QString> featureRawValue(HelpTopic topic);

// The group's display title, which is also its persisted text.
QString toString(HelpGroup group);
std::optional<HelpGroup> helpGroupFromString(const QString& text);
QString title(HelpGroup group);
// The group's topics in catalogue order.
QList<HelpTopic> topics(HelpGroup group);

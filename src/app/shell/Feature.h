#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The feature screens, in sidebar order. The persisted text (and identity) of
// each is its case name.
enum class Feature {
    dashboard,
    status,
    driveHealth,
    clean,
    uninstall,
    bigForgotten,
    duplicates,
    purge,
    installers,
    analyze,
    startup,
    optimize,
    history,
};

// The sidebar sections, in order.
enum class FeatureGroup {
    overview,
    reclaim,
    inspect,
};

inline constexpr std::array<Feature, 13> kAllFeatures = {
    Feature::dashboard,  Feature::status,     Feature::driveHealth, Feature::clean,
    Feature::uninstall,  Feature::bigForgotten, Feature::duplicates, Feature::purge,
    Feature::installers, Feature::analyze,    Feature::startup,     Feature::optimize,
    Feature::history,
};

inline constexpr std::array<FeatureGroup, 3> kAllFeatureGroups = {
    FeatureGroup::overview,
    FeatureGroup::reclaim,
    FeatureGroup::inspect,
};

QString toString(Feature feature);
// Exactly a case name (case-sensitive); nothing for any other text.
std::optional<Feature> featureFromString(const QString& text);

QString title(Feature feature);
// One line under the title; empty for the Dashboard. Fixed text: the Live
// Status line does not follow the polling interval.
QString subtitle(Feature feature);
// A system-symbol name (the design layer maps it to a glyph).
QString symbol(Feature feature);
FeatureGroup group(Feature feature);

QString toString(FeatureGroup group);
std::optional<FeatureGroup> featureGroupFromString(const QString& text);
QString title(FeatureGroup group);
// The group's features in sidebar order.
QList<Feature> sections(FeatureGroup group);

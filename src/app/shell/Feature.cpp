/*
 * Turns the feature and group enums into their stored names, display text, symbols and sidebar
 * grouping, and parses stored names back. A feature's details come from one constant table,
 * reached through row(), which uses the enum value as the index; the group texts sit in two
 * parallel arrays read the same way. The parsers walk the enum lists and compare against the same
 * names that the toString functions return, so text written by one reads back to the same value.
 * No state changes at run time.
 */
#include "app/shell/Feature.h"

namespace {

struct FeatureRow {
    const char* name;
    const char* title;
    const char* subtitle;
    const char* symbol;
    FeatureGroup group;
};

// One row per feature, in declaration order.
constexpr std::array<FeatureRow, 13> kFeatureRows = {{
    {"dashboard", "Dashboard", "", "speedometer", FeatureGroup::overview},
    {"status", "Live Status", "Refreshing every 2 seconds", "waveform.path.ecg", FeatureGroup::overview},
    {"driveHealth", "Drive Health", "Free space and drive condition", "internaldrive", FeatureGroup::overview},
    {"clean", "System Junk", "Caches, logs, trash, downloads, and developer leftovers", "sparkles",
     FeatureGroup::reclaim},
    {"uninstall", "Uninstall", "Applications and every file they leave behind", "trash", FeatureGroup::reclaim},
    {"bigForgotten", "Big & Forgotten Files", "Large files and files you have not opened in a while",
     "doc.text.magnifyingglass", FeatureGroup::reclaim},
    {"duplicates", "Duplicates", "Exact copies of the same file. Ticked copies go to the Trash.", "doc.on.doc",
     FeatureGroup::reclaim},
    {"purge", "Dev Artifacts", "node_modules, target, .build, venv, dist", "shippingbox", FeatureGroup::reclaim},
    {"installers", "Installers", ".dmg · .pkg · .iso · .xip · large .zip", "arrow.down.circle",
     FeatureGroup::reclaim},
    {"analyze", "Disk Map", "See what is using the disk", "chart.pie", FeatureGroup::inspect},
    {"startup", "Startup Items", "Helpers and apps that open for you", "powerplug", FeatureGroup::inspect},
    {"optimize", "Optimize", "Refresh caches and services", "wand.and.stars", FeatureGroup::inspect},
    {"history", "History", "Every operation the cleanup engine has performed", "clock.arrow.circlepath",
     FeatureGroup::inspect},
}};

// Indexed by the FeatureGroup value, as is kFeatureGroupTitles, so both must keep the enum's
// order.
constexpr std::array<const char*, 3> kGroupNames = {"overview", "reclaim", "inspect"};
constexpr std::array<const char*, 3> kFeatureGroupTitles = {"Overview", "Reclaim", "Inspect"};

// There is no range check: the value must be a declared feature. A row out of step with the enum
// would give a feature its neighbour's text.
const FeatureRow& row(Feature feature)
{
    return kFeatureRows[std::size_t(feature)];
}

} // namespace

QString toString(Feature feature)
{
    return QString::fromLatin1(row(feature).name);
}

std::optional<Feature> featureFromString(const QString& text)
{
    for (Feature feature : kAllFeatures) {
        if (text == QLatin1String(row(feature).name))
            return feature;
    }
    return std::nullopt;
}

QString title(Feature feature)
{
    return QString::fromUtf8(row(feature).title);
}

QString subtitle(Feature feature)
{
    // UTF-8 is needed here: the Installers line holds middle dots, and Latin-1 decoding would turn
    // each into two characters.
    return QString::fromUtf8(row(feature).subtitle);
}

QString symbol(Feature feature)
{
    return QString::fromLatin1(row(feature).symbol);
}

FeatureGroup group(Feature feature)
{
    return row(feature).group;
}

QString toString(FeatureGroup group)
{
    return QString::fromLatin1(kGroupNames[std::size_t(group)]);
}

std::optional<FeatureGroup> featureGroupFromString(const QString& text)
{
    for (FeatureGroup group : kAllFeatureGroups) {
        if (text == QLatin1String(kGroupNames[std::size_t(group)]))
            return group;
    }
    return std::nullopt;
}

QString title(FeatureGroup group)
{
    return QString::fromLatin1(kFeatureGroupTitles[std::size_t(group)]);
}

// The parameter is called wanted so that it does not hide the group() function used in the loop.
// For inspect the result is analyze, startup, optimize, history.
QList<Feature> sections(FeatureGroup wanted)
{
    QList<Feature> features;
    for (Feature feature : kAllFeatures) {
        if (group(feature) == wanted)
            features.append(feature);
    }
    return features;
}

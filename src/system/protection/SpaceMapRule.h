#pragma once

#include <QList>
#include <QString>

#include <optional>

// Why a path stays where it is. Persisted by its case name.
enum class SpaceMapRule {
    volumeRoot,
    systemLocation,
    directoryRoot,
    homeFolder,
    cloudRoot,
    otherUserHome,
    otherVolume,
    ownApp,
    syntheticNode,
    runningAppPackage,
};

QString toString(SpaceMapRule rule);
std::optional<SpaceMapRule> spaceMapRuleFromString(const QString& text);
// Every rule, in declaration order.
QList<SpaceMapRule> allSpaceMapRules();
// The sentence shown to the user.
QString explanation(SpaceMapRule rule);

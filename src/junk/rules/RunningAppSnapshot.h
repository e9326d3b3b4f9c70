#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One look at the running applications, passed by value to the rules that
// protect their files. The lists keep the system's order (an application
// running twice appears twice); the maps compare by content.
struct RunningAppSnapshot {
    QStringList bundleIDs;
    QStringList bundlePaths;
    QHash<QString, QString> namesByBundleID;
    QHash<QString, QString> namesByPath;

    bool operator==(const RunningAppSnapshot&) const = default;
};

#pragma once

#include "diskmap/scanner/SpaceMapNode.h"

#include <QStringList>

// One published state of a scan.
struct SpaceMapSnapshot {
    SpaceMapNode root;
    bool finished = false;        // the walk ended and was not cancelled (or the root could not be opened)
    bool partial = false;         // anything in the scan was not measured in full
    double elapsed = 0;           // seconds since the scan began
    QStringList unreadablePaths;  // at most 20
    qint64 unreadableCount = 0;

    bool operator==(const SpaceMapSnapshot&) const = default;
};

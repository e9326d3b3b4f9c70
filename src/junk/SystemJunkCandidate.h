#pragma once

#include "junk/SystemJunkSource.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One item from any source (engine preview, native scanners) before the
// classifier places it in a category and decides its tick.
struct SystemJunkCandidate {
    // As found; may start with "~". A simulator runtime without a location
    // carries a placeholder that does not start with "/".
    QString path;
    double bytes = 0;
    bool sizeKnown = true; // false: not measured ("unknown" in the engine's list)
    int count = 1;         // number of files the item stands for
    std::optional<QDateTime> lastUsed;
    // The engine's section title for the line, or the scanner's label
    // ("Developer Junk" for developer artifacts, "Installers" for installer files).
    std::optional<QString> sectionName;
    SystemJunkSource source = SystemJunkSource::native;
    std::optional<QString> simulatorIdentifier;
    std::optional<QString> name;       // display name
    std::optional<QString> sourceHost; // download host already known for an installer file
    // When present, replaces the tick the item's safety would give.
    std::optional<bool> selectionOverride;
    // False for engine lines counted under another entry: never in a byte
    // total, never ticked at first.
    bool countsInTotal = true;

    bool operator==(const SystemJunkCandidate&) const = default;
};

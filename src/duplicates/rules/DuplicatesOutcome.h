#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What a finished move achieved.
struct DuplicatesOutcome {
    std::int64_t bytes = 0; // moved
    int copies = 0;         // moved
    int groups = 0;         // touched
    std::optional<QString> cloneNote; // the clone warning, when one applies
    bool operator==(const DuplicatesOutcome&) const = default;
};

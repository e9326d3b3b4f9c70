#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What a volume holds, as the headline of a map and the sidebar's footer
// show it. All zeros and an empty name: not measured.
struct SpaceMapHeadline {
    QString name;
    std::int64_t capacity = 0;
    std::int64_t available = 0;
    std::int64_t purgeable = 0;
    std::int64_t userBytes = 0;
    std::int64_t systemBytes = 0;
    std::optional<int> snapshotCount;

    bool operator==(const SpaceMapHeadline&) const = default;
};

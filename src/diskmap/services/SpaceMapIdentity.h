#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Which entry a path names, and when it last changed: what a removal
// compares, just before it moves an item, with what the user was shown. A
// link is identified itself, never its target. `device` is the whole device
// number, as the scanner records it.
struct SpaceMapIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileID = 0;
    double modified = 0; // seconds since 1970, nanoseconds as the fraction

    bool operator==(const SpaceMapIdentity&) const = default;

    // The entry at the path, or none when it cannot be examined (missing, or
    // inside a folder that cannot be searched). Any thread.
    static std::optional<SpaceMapIdentity> read(const QString& path);
    // The same by the path's own bytes (a scanned item's native path).
    static std::optional<SpaceMapIdentity> readNative(const QByteArray& path);
};

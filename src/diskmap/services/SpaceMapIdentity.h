#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Which entry a path names, and when it last changed: what a removal
// compares, just before it moves an item, with what the user was shown. A
// link is identified itself, never its target. `device` is the whole device
// number, as the scanner records it. `type` and `birth` are left out (0,
// none) where the identity comes from a record that lacks them, as a scan's
// does.
struct SpaceMapIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileID = 0;
    double modified = 0; // seconds since 1970, nanoseconds as the fraction
    std::uint32_t type = 0; // the mode's type bits; 0: not known
    std::optional<FileBirth> birth;

    bool operator==(const SpaceMapIdentity&) const = default;

    // The same item on disk, by the one rule (FileIdentity::sameItem): the
    // modification time is no part of it.
    bool sameItem(const SpaceMapIdentity& other) const;
    // As the Trash route compares it.
    FileIdentity fileIdentity() const;

    // The entry at the path, or none when it cannot be examined (missing, or
    // inside a folder that cannot be searched). Any thread.
    static std::optional<SpaceMapIdentity> read(const QString& path);
    // The same by the path's own bytes (a scanned item's native path).
    static std::optional<SpaceMapIdentity> readNative(const QByteArray& path);
};

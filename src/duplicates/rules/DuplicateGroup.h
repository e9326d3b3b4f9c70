#pragma once

#include "duplicates/rules/DuplicatePath.h"

#include <QList>
#include <QString>

#include <cstdint>

// One copy of a group, as the scan recorded it. A copy is known by its path:
// ticks and re-checked states are keyed by its text.
struct DuplicateFile {
    DuplicatePath path;       // absolute
    std::int64_t byteSize = 0;
    double modified = 0;      // seconds since 1970; a NaN never equals anything
    std::uint64_t device = 0; // of the volume that held the file
    std::uint64_t inode = 0;
    QString contentHash;      // only ever compared for equality
    bool operator==(const DuplicateFile&) const = default;
};

// Whether moving copies may free less space than their size (a copy may share
// its storage with another file).
enum class DuplicateCloneNote {
    unknown,
    mayFreeLess,
};

// Copies with identical contents. A group is known by its id; a scan gives
// groups of at least two copies, each path in one group only.
struct DuplicateGroup {
    QString id;
    std::int64_t byteSize = 0; // of each copy
    QList<DuplicateFile> members; // in the scanner's order
    DuplicateCloneNote mayFreeLess = DuplicateCloneNote::unknown;
    bool operator==(const DuplicateGroup&) const = default;
};

// The space the group gives back when every copy but one goes: the size times
// the members less one; 0 for fewer than two members or a size below 0, and
// the largest count when the product does not fit.
std::int64_t reclaimableBytes(const DuplicateGroup& group);

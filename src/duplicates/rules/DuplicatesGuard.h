#pragma once

#include <QString>

#include <optional>

// Raised when the user tries to tick the last unticked copy of a group.
struct DuplicatesGuard {
    QString fileName; // last path component of `path`
    QString path;     // the copy the user tried to tick
    bool twoCopy = false; // the group has exactly two copies
    std::optional<QString> otherPath; // the first other copy of the group, in member order
    bool operator==(const DuplicatesGuard&) const = default;
};

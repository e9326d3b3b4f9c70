#pragma once

#include <QString>

// Ticks that would take every copy of a group. It has no text of its own: the
// move plan words it as a line of its own.
struct DuplicateRulesError {
    enum class Kind {
        wouldTickEveryCopy,
    };

    Kind kind = Kind::wouldTickEveryCopy;
    QString groupID; // the first group that would lose every copy
    bool operator==(const DuplicateRulesError&) const = default;
};

#pragma once

#include <QString>

// The verdict on one group just before a move (DuplicateRules::keptCopy).
struct DuplicateGroupMove {
    enum class Verdict {
        tickedChanged, // a ticked copy changed, is missing or was not re-checked
        groupLocked,   // some copy of the group is locked
        tickedEjected, // a ticked copy is on a drive that is not connected
        keptMissing,   // no copy would stay, or a kept copy changed, is missing or was not re-checked
        keptEjected,   // a kept copy is on a drive that is not connected
        movable,       // every ticked copy is unchanged and every kept copy is present
    };

    QString groupID;
    Verdict verdict = Verdict::keptMissing;
    bool operator==(const DuplicateGroupMove&) const = default;
};

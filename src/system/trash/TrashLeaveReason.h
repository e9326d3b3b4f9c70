#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Why an entry stayed in the Trash when it was emptied. The text is also what
// the user reads after the entry's name.
enum class TrashLeaveReason {
    inUse,
    locked,
    permission,
    couldntDelete,
    alreadyGone,
    refusedByGuard,
    notReached,
};

QString toString(TrashLeaveReason reason);
// Accepts exactly the seven texts of toString(), nothing else.
std::optional<TrashLeaveReason> trashLeaveReasonFromString(const QString& text);

// One entry that stayed in the Trash.
struct TrashLeft {
    QString name; // the entry's last path component
    TrashLeaveReason reason = TrashLeaveReason::couldntDelete;
    QString path;
    std::int64_t bytes = 0; // what is still there
    bool operator==(const TrashLeft&) const = default;
};

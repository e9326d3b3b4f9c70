#pragma once

#include "duplicates/rules/DuplicateSkip.h"

#include <optional>
#include <variant>

// A recorded copy compared with the copy found on disk: unchanged, or the
// reason of the first difference (a size, time, identity or content change
// from the rules, or what the scanner's re-read met: unreadable, a symbolic
// link, a file not downloaded).
struct DuplicateReverify {
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };
    struct Changed {
        DuplicateSkipReason reason = DuplicateSkipReason::unreadable;
        bool operator==(const Changed&) const = default;
    };

    std::variant<Unchanged, Changed> value = Unchanged{};

    static DuplicateReverify unchanged() { return {Unchanged{}}; }
    static DuplicateReverify changed(DuplicateSkipReason reason) { return {Changed{reason}}; }

    bool isUnchanged() const { return std::holds_alternative<Unchanged>(value); }
    // The reason of a change; none when unchanged.
    std::optional<DuplicateSkipReason> reason() const
    {
        if (const auto* changed = std::get_if<Changed>(&value))
            return changed->reason;
        return std::nullopt;
    }

    bool operator==(const DuplicateReverify&) const = default;
};

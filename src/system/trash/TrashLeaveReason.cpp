/*
 * Pairs each reason with its text in one table that serves both directions, so the two conversions
 * cannot drift apart.
 */
#include "system/trash/TrashLeaveReason.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<TrashLeaveReason, const char*>, 7> kTexts{{
    {TrashLeaveReason::inUse, "in use"},
    {TrashLeaveReason::locked, "locked"},
    {TrashLeaveReason::permission, "permission"},
    {TrashLeaveReason::couldntDelete, "couldn't be deleted"},
    {TrashLeaveReason::alreadyGone, "already gone"},
    {TrashLeaveReason::refusedByGuard, "refused by guard"},
    {TrashLeaveReason::notReached, "not reached because the app quit"},
}};

} // namespace

QString toString(TrashLeaveReason reason)
{
    // The enum's value is the row number, so the rows must keep the enum's order: locked is 1 and
    // reads row 1.
    return QString::fromLatin1(kTexts[static_cast<std::size_t>(reason)].second);
}

std::optional<TrashLeaveReason> trashLeaveReasonFromString(const QString& text)
{
    // The comparison is case-sensitive, so "Locked" gives nothing.
    for (const auto& [reason, name] : kTexts)
        if (text == QLatin1String(name))
            return reason;
    return std::nullopt;
}

/*
 * Maps each skip reason to its shown text and back through one table, so the two directions can't
 * drift apart.
 */
#include "duplicates/rules/DuplicateSkip.h"

#include <array>
#include <utility>

namespace {

// Indexed by the value of the enum, so the entries must stand in the order of its declaration. A
// new reason needs its entry at the same position and a larger array size; an entry out of place
// would show another reason's text.
constexpr std::array<std::pair<DuplicateSkipReason, const char*>, 14> kSkipTexts{{
    {DuplicateSkipReason::outsideFixture, "Outside the test folder"},
    {DuplicateSkipReason::systemRoot, "System location"},
    {DuplicateSkipReason::protected_, "Protected location"},
    {DuplicateSkipReason::symlink, "Symbolic link"},
    {DuplicateSkipReason::dataless, "Not downloaded"},
    {DuplicateSkipReason::package, "Package"},
    {DuplicateSkipReason::otherVolume, "Another volume"},
    {DuplicateSkipReason::hardLink, "Hard link already counted"},
    {DuplicateSkipReason::unreadable, "Unreadable"},
    {DuplicateSkipReason::changedSize, "Size changed"},
    {DuplicateSkipReason::changedModification, "Modification date changed"},
    {DuplicateSkipReason::changedInode, "File identity changed"},
    {DuplicateSkipReason::changedHash, "Contents changed"},
    {DuplicateSkipReason::networkVolume, "Network volume"},
}};

} // namespace

QString toString(DuplicateSkipReason reason)
{
    return QString::fromLatin1(kSkipTexts[static_cast<std::size_t>(reason)].second);
}

std::optional<DuplicateSkipReason> duplicateSkipReasonFromString(const QString& text)
{
    // Compares whole texts with case, so "Package" gives package and "package" gives none. The
    // texts must stay distinct, since the first match is returned.
    for (const auto& [reason, shown] : kSkipTexts)
        if (text == QLatin1String(shown))
            return reason;
    return std::nullopt;
}

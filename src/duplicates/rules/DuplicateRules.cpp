/*
 * Turns a keep rule into ticks and checks ticks against the state of the copies. ticks() asks
 * keepers() which paths stay in each group and ticks the rest; validate() refuses ticks that cover
 * a whole group. reverify() compares one recorded copy with the one found now, and keptCopy()
 * folds the states of a group's copies into one verdict. Copies are matched by the text of their
 * path throughout, so ticks, states and members must spell a path the same way.
 */
#include "duplicates/rules/DuplicateRules.h"

#include "platform/Graphemes.h"
#include "system/protection/SpaceMapProtection.h"

#include <cmath>
#include <optional>

namespace DuplicateRules {

namespace {

// The members whose time is the extreme one by `before` (strictly earlier in
// the order that decides). Times that are not numbers take no part, so the
// answer does not depend on where a NaN stands among the members.
template <typename Before>
QSet<QString> extremeTime(const DuplicateGroup& group, Before before)
{
    // Stays empty until the first time that is a number, which lets that one in whatever its
    // value.
    std::optional<double> extreme;
    for (const DuplicateFile& member : group.members)
        if (!std::isnan(member.modified) && (!extreme || before(member.modified, *extreme)))
            extreme = member.modified;
    QSet<QString> kept;
    if (!extreme)
        return kept;
    // A second pass, so that ties are all kept: of the times 10, 20 and 20, newest keeps both
    // copies at 20. A NaN equals nothing and drops out here too.
    for (const DuplicateFile& member : group.members)
        if (member.modified == *extreme)
            kept.insert(member.path.text());
    return kept;
}

QSet<QString> shortestPaths(const DuplicateGroup& group)
{
    QList<qsizetype> lengths;
    lengths.reserve(group.members.size());
    for (const DuplicateFile& member : group.members)
        lengths.append(Graphemes::count(member.path.text()));
    // Needs at least one member, since the minimum of an empty list can't be read; keepers()
    // returns early for an empty group.
    const qsizetype shortest = *std::min_element(lengths.cbegin(), lengths.cend());
    QSet<QString> kept;
    for (qsizetype i = 0; i < group.members.size(); ++i)
        if (lengths.at(i) == shortest)
            kept.insert(group.members.at(i).path.text());
    return kept;
}

QSet<QString> inFolder(const DuplicateGroup& group, const QString& folder)
{
    const QString key = SpaceMapProtection::folded(folder);
    // The slash keeps siblings apart: "/a/doc" matches "/a/doc/x" but not "/a/docs/x".
    const QString below = key + QLatin1Char('/');
    QSet<QString> kept;
    for (const DuplicateFile& member : group.members) {
        const QString path = SpaceMapProtection::folded(member.path.text());
        if (path == key || path.startsWith(below))
            kept.insert(member.path.text());
    }
    // A group with no copy in the folder keeps all its copies, so ticks() leaves it alone.
    if (kept.isEmpty())
        for (const DuplicateFile& member : group.members)
            kept.insert(member.path.text());
    return kept;
}

} // namespace

Expected<Done, DuplicateRulesError> validate(const Ticks& ticked, const QList<DuplicateGroup>& groups)
{
    if (ticked.isEmpty())
        return Done{};
    for (const DuplicateGroup& group : groups) {
        // all_of is true for an empty range, so without this a group without members would be
        // reported as losing every copy.
        if (group.members.isEmpty())
            continue;
        const bool every = std::all_of(group.members.cbegin(), group.members.cend(),
                                       [&](const DuplicateFile& member) { return ticked.contains(member.path.text()); });
        if (every)
            return unexpected(DuplicateRulesError{DuplicateRulesError::Kind::wouldTickEveryCopy, group.id});
    }
    return Done{};
}

QSet<QString> keepers(const DuplicateKeepRule& rule, const DuplicateGroup& group)
{
    if (group.members.isEmpty())
        return {};
    if (std::holds_alternative<DuplicateKeepRule::Newest>(rule.value))
        return extremeTime(group, std::greater<double>());
    if (std::holds_alternative<DuplicateKeepRule::Oldest>(rule.value))
        return extremeTime(group, std::less<double>());
    if (const auto* folder = std::get_if<DuplicateKeepRule::Folder>(&rule.value))
        return inFolder(group, folder->path);
    // The rule left once the other three are ruled out; a new kind of rule needs its own branch
    // above or it would be treated as shortest path.
    return shortestPaths(group);
}

Ticks ticks(const DuplicateKeepRule& rule, const QList<DuplicateGroup>& groups)
{
    Ticks result;
    for (const DuplicateGroup& group : groups) {
        const QSet<QString> kept = keepers(rule, group);
        // Nothing kept, as when every time is NaN, would otherwise tick the whole group. With
        // times 10, 20 and 20 under newest, two of three are kept and only the copy at 10 is
        // ticked.
        if (kept.isEmpty() || kept.size() == group.members.size())
            continue;
        for (const DuplicateFile& member : group.members)
            if (!kept.contains(member.path.text()))
                result.insert(member.path.text());
    }
    return result;
}

DuplicateReverify reverify(const DuplicateFile& recorded, const DuplicateFile& current)
{
    // The order of the checks picks the reason: a copy whose size and digest both differ is
    // reported as changedSize.
    if (recorded.byteSize != current.byteSize)
        return DuplicateReverify::changed(DuplicateSkipReason::changedSize);
    // Written as a negated equality; two NaN times are unequal and so count as a change.
    if (!(recorded.modified == current.modified))
        return DuplicateReverify::changed(DuplicateSkipReason::changedModification);
    if (recorded.device != current.device || recorded.inode != current.inode)
        return DuplicateReverify::changed(DuplicateSkipReason::changedInode);
    if (recorded.contentHash != current.contentHash)
        return DuplicateReverify::changed(DuplicateSkipReason::changedHash);
    return DuplicateReverify::unchanged();
}

DuplicateGroupMove keptCopy(const DuplicateGroup& group, const Ticks& ticked, const States& state)
{
    using Verdict = DuplicateGroupMove::Verdict;
    using State = DuplicateMemberState;
    QList<std::optional<State>> kept;
    QList<std::optional<State>> tickedStates;
    for (const DuplicateFile& member : group.members) {
        const auto found = state.constFind(member.path.text());
        // A copy without an entry gets no state, which is kept apart from every real state and
        // never passes as unchanged.
        const std::optional<State> s = found == state.cend() ? std::nullopt : std::optional(*found);
        (ticked.contains(member.path.text()) ? tickedStates : kept).append(s);
    }
    const auto any = [](const QList<std::optional<State>>& states, auto test) {
        return std::any_of(states.cbegin(), states.cend(), test);
    };
    const auto is = [](State wanted) { return [wanted](const std::optional<State>& s) { return s == wanted; }; };

    // The first match wins, so the order is the priority. Kept copies come first because they are
    // what remains after the move: a kept copy that is missing outweighs a ticked one that is
    // locked.
    const auto verdict = [&] {
        // The test for no state must come before the dereferences. An empty list means every copy
        // is ticked, or the group has no members.
        if (kept.isEmpty() || any(kept, [](const std::optional<State>& s) {
                return !s || *s == State::missing || *s == State::changed;
            }))
            return Verdict::keptMissing;
        if (any(kept, is(State::ejected)))
            return Verdict::keptEjected;
        // One locked copy, kept or ticked, holds back the whole group, even if another ticked copy
        // is ejected.
        if (any(kept, is(State::locked)) || any(tickedStates, is(State::locked)))
            return Verdict::groupLocked;
        if (any(tickedStates, is(State::ejected)))
            return Verdict::tickedEjected;
        // Locked and ejected are ruled out by now, so this catches ticked copies that are changed,
        // missing or without a state.
        if (any(tickedStates, [](const std::optional<State>& s) { return s != State::unchanged; }))
            return Verdict::tickedChanged;
        return Verdict::movable;
    }();
    return DuplicateGroupMove{group.id, verdict};
}

} // namespace DuplicateRules

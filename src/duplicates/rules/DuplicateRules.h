#pragma once

#include "duplicates/rules/DuplicateGroup.h"
#include "duplicates/rules/DuplicateGroupMove.h"
#include "duplicates/rules/DuplicateKeepRule.h"
#include "duplicates/rules/DuplicateMemberState.h"
#include "duplicates/rules/DuplicateReverify.h"
#include "duplicates/rules/DuplicateRulesError.h"
#include "platform/Expected.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Every decision about which copies of a group may go. Pure: values in,
// values out, no state, any thread. What they keep between them: no group
// ever loses its last copy. Ticks are a set of paths; re-checked states a map
// from path to state; the kept copies of a group are its unticked members.
namespace DuplicateRules {

using Ticks = QSet<QString>;
using States = QHash<QString, DuplicateMemberState>;

// Fails with the first group, in the given order, that has members and whose
// every member is ticked. A group without members passes.
Expected<Done, DuplicateRulesError> validate(const Ticks& ticked, const QList<DuplicateGroup>& groups);

// The paths the rule keeps in one group; none for a group without members.
// Ties are kept together. Newest and oldest look only at times that are
// numbers (a NaN time is never kept); the shortest path counts user-perceived
// characters; a folder matches paths at or under it, compared lexically,
// composed and case-folded, and keeps every copy when it holds none of them.
// Only the rules call it; it is here for its tests.
QSet<QString> keepers(const DuplicateKeepRule& rule, const DuplicateGroup& group);

// The copies the rule ticks over every group: in each group where it keeps
// some but not all copies, the others. A group the rule cannot decide
// (every copy kept, or none) adds nothing.
Ticks ticks(const DuplicateKeepRule& rule, const QList<DuplicateGroup>& groups);

// The first difference between the recorded copy and the copy found now:
// size, then modification time (a NaN on either side differs), then device
// or inode, then content digest. Paths are not compared.
DuplicateReverify reverify(const DuplicateFile& recorded, const DuplicateFile& current);

// Whether a group's ticked copies may move, from the states of its copies:
// the first of kept copy missing (or none kept, or not re-checked, or
// changed), kept copy ejected, some copy locked, some copy ejected, ticked
// copy changed or not re-checked; movable otherwise.
DuplicateGroupMove keptCopy(const DuplicateGroup& group, const Ticks& ticked, const States& state);

} // namespace DuplicateRules

/*
 * Sorts the ticked copies of each duplicate group into those that may move now and those that
 * stay, and words the reasons for staying. make() judges the group first: one with nothing ticked
 * leaves no trace, and one whose kept side fails adds a single blocked line. Only then is each
 * ticked copy placed by its own state. banner() turns the stored lists into text afterwards, once
 * the number of moved copies is known.
 */
#include "duplicates/rules/DuplicatesPlan.h"

#include "duplicates/rules/DuplicateRules.h"
#include "duplicates/rules/DuplicatesCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"

#include <algorithm>

DuplicatesPlan DuplicatesPlan::make(const QList<DuplicateGroup>& groups, const QSet<QString>& ticked,
                                    const QHash<QString, DuplicateMemberState>& states,
                                    const std::function<QString(const QString&)>& volumeName)
{
    using Verdict = DuplicateGroupMove::Verdict;
    using State = DuplicateMemberState;
    DuplicatesPlan plan;
    for (const DuplicateGroup& group : groups) {
        const auto isTicked = [&](const DuplicateFile& member) { return ticked.contains(member.path.text()); };
        if (std::none_of(group.members.cbegin(), group.members.cend(), isTicked))
            continue;

        // The group is passed alone, so the answer does not depend on what is ticked in other
        // groups.
        const bool everyCopyTicked = !DuplicateRules::validate(ticked, {group}).hasValue();
        const Verdict verdict = DuplicateRules::keptCopy(group, ticked, states).verdict;
        if (verdict == Verdict::keptEjected) {
            plan.blocked.append(DuplicatesCopy::keptOnDisconnectedDrive());
            continue;
        }
        if (everyCopyTicked) {
            plan.blocked.append(DuplicatesCopy::nothingIn(DuplicatesNaming::name(group)));
            continue;
        }
        const auto keptFirst = std::find_if_not(group.members.cbegin(), group.members.cend(), isTicked);
        if (verdict == Verdict::keptMissing) {
            const bool keptChanged = std::any_of(keptFirst, group.members.cend(), [&](const DuplicateFile& member) {
                // An unticked copy without a recorded state counts as missing here. One that is
                // known to have changed is enough to name the group; keptNotFound() is used only
                // when none has.
                return !isTicked(member) && states.value(member.path.text(), State::missing) == State::changed;
            });
            plan.blocked.append(keptChanged ? DuplicatesCopy::nothingIn(DuplicatesNaming::name(group))
                                            : DuplicatesCopy::keptNotFound());
            continue;
        }

        for (const DuplicateFile& member : group.members) {
            if (!isTicked(member))
                continue;
            const auto state = states.constFind(member.path.text());
            if (state == states.cend()) {
                plan.changed.append(member.path.text());
                continue;
            }
            switch (*state) {
            case State::unchanged:
                plan.items.append(Item{member, keptFirst->path.text(), group.id});
                break;
            case State::locked:
                plan.locked.append(DuplicatesNaming::lastComponent(member.path.text()));
                break;
            case State::ejected:
                // A new name starts at zero, so its first copy makes it 1. Without a naming
                // function, these copies are counted together under the empty name.
                ++plan.ejected[volumeName ? volumeName(member.path.text()) : QString()];
                break;
            case State::changed:
            case State::missing:
                plan.changed.append(member.path.text());
                break;
            }
        }
    }
    return plan;
}

QString DuplicatesPlan::banner(int moved) const
{
    QStringList lines = blocked;
    if (!locked.isEmpty())
        lines.append(DuplicatesCopy::locked(locked));
    // The map orders its keys by UTF-16 units, textLess by scalar values: U+1F600 begins with the
    // unit D83D and so precedes U+FF5E in the map, but follows it after the sort.
    QStringList volumes = ejected.keys();
    std::stable_sort(volumes.begin(), volumes.end(), DuplicatesNaming::textLess);
    for (const QString& volume : volumes)
        lines.append(DuplicatesCopy::ejected(volume, ejected.value(volume)));
    if (!changed.isEmpty())
        lines.append(DuplicatesCopy::changed(moved, int(changed.size())));
    return lines.join(QLatin1Char('\n'));
}

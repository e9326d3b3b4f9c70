#pragma once

#include "bigforgotten/rules/BigForgottenItem.h"
#include "system/protection/SpaceMapProtection.h"

#include <QString>
#include <QStringList>

#include <optional>

// Whether one path may be ticked and moved, may be ticked with a caution, or
// must stay in place, and why. Pure apart from reading file metadata (link
// resolution, mount look-up, lstat); any thread. The duplicate scanner applies
// `staysInside` and `featureRule` to the files it walks.
namespace BigForgotten::Guard {

// Whether the path lies strictly below the root, both with links resolved,
// composed and case-folded. Nothing is inside "/" or inside itself.
bool staysInside(const QString& path, const QString& root);

// The feature's own verdict (libraries, backups, the system Library,
// applications, personal data, the user's Library); none when no rule objects.
std::optional<Selectability> featureRule(const QString& resolved, const QString& home,
                                         const QStringList& backupDestinations);
// featureRule() with the home's roots (SafetyPolicy::homeRoots) worked out
// once, for a walk that asks of every entry.
std::optional<Selectability> featureRuleForRoots(const QString& resolved, const QStringList& homeRoots,
                                                 const QStringList& backupDestinations);
// The same for the key of the resolved path (SpaceMapProtection::withoutDataPrefix).
std::optional<Selectability> featureRuleForKey(const QString& key, const QStringList& homeRoots,
                                               const QStringList& backupDestinations);

// The full verdict: the shared path rules, the selection policy, then the
// feature's rule on the resolved path.
Selectability canSelect(const QString& path, const GuardContext& context);

// canSelect() for the many paths of one scan: what the rules work out of the
// context is worked out once. Any thread; holds no state between paths.
class Checker {
public:
    explicit Checker(const GuardContext& context);
    // Reads the entry once (lstat), for every rule that asks of it.
    Selectability canSelect(const QString& path) const;
    // For a path whose entry the caller's walk read (SpaceMapProtection::EntryStat):
    // nothing more of the entry is read. An entry replaced since is judged
    // as walked; the move checks identity just before it moves.
    Selectability canSelect(const QString& path, const SpaceMapProtection::EntryStat& entry) const;

private:
    Selectability verdict(const QString& path, const QString& resolved,
                          const std::optional<SpaceMapProtection::EntryStat>& entry) const;

    SpaceMapProtection::PreparedRefusal m_rules;
    QStringList m_homeRoots;
    QStringList m_destinationKeys; // the backup destinations' keys
};

} // namespace BigForgotten::Guard

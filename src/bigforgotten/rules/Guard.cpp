#include "bigforgotten/rules/Guard.h"

#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"

namespace BigForgotten::Guard {

namespace {

namespace SMP = SpaceMapProtection;

bool equalsOrBelow(const QString& key, const QString& root)
{
    return key == root || key.startsWith(root + QLatin1Char('/'));
}

Selectability blocked(SafetyPolicy::Block block)
{
    switch (block) {
    case SafetyPolicy::Block::systemLibrary:
        return Selectability::protectedBy(ProtectedReason::systemLibrary());
    case SafetyPolicy::Block::appBundle:
        return Selectability::protectedBy(ProtectedReason::appBundle());
    case SafetyPolicy::Block::criticalLibrary:
        break;
    }
    return Selectability::protectedBy(ProtectedReason::criticalLibrary());
}

} // namespace

bool staysInside(const QString& path, const QString& root)
{
    const QString folderKey = SMP::folded(SMP::resolve(root));
    if (folderKey.size() < 2)
        return false;
    const QString key = SMP::folded(SMP::resolve(path));
    return key.size() > folderKey.size() + 1 && key.startsWith(folderKey)
        && key.at(folderKey.size()) == QLatin1Char('/');
}

std::optional<Selectability> featureRule(const QString& resolved, const QString& home,
                                         const QStringList& backupDestinations)
{
    return featureRuleForRoots(resolved, SafetyPolicy::homeRoots(home), backupDestinations);
}

std::optional<Selectability> featureRuleForRoots(const QString& resolved, const QStringList& homeRoots,
                                                 const QStringList& backupDestinations)
{
    return featureRuleForKey(SMP::withoutDataPrefix(resolved), homeRoots, backupDestinations);
}

std::optional<Selectability> featureRuleForKey(const QString& key, const QStringList& homeRoots,
                                               const QStringList& backupDestinations)
{
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part.endsWith(QLatin1String(".photoslibrary")))
            return Selectability::protectedBy(ProtectedReason::userLibrary(UserLibrary::photos));
    for (const QString& part : parts)
        if (part.endsWith(QLatin1String(".musiclibrary")))
            return Selectability::protectedBy(ProtectedReason::userLibrary(UserLibrary::music));
    for (const QString& part : parts)
        if (part == QLatin1String("backups.backupdb") || part.endsWith(QLatin1String(".backupbundle")))
            return Selectability::protectedBy(ProtectedReason::timeMachineStore());
    for (const QString& destination : backupDestinations) {
        const QString mount = SMP::withoutDataPrefix(destination);
        if (mount != QLatin1String("/") && equalsOrBelow(key, mount))
            return Selectability::protectedBy(ProtectedReason::timeMachineStore());
    }
    if (const auto block = SafetyPolicy::canSelectKey(key, homeRoots))
        return blocked(*block);
    for (const QString& root : homeRoots) {
        const QString library = root + QStringLiteral("/library");
        if (equalsOrBelow(key, library + QStringLiteral("/application support/mobilesync/backup")))
            return Selectability::protectedBy(ProtectedReason::deviceBackup());
        if (key.startsWith(library + QLatin1Char('/')))
            return Selectability::caution(Caution::appData);
    }
    return std::nullopt;
}

Checker::Checker(const GuardContext& context)
    : m_rules(context.scopeRoot, context.home, context.rootDevice, context.runningBundlePaths, false),
      m_homeRoots(SafetyPolicy::homeRoots(context.home)), m_backupDestinations(context.backupDestinations)
{
}

// A home in a system folder needs no exception here: the shared rules treat
// it as the user's place, and keep its Trash and other people's homes.
Selectability Checker::canSelect(const QString& path) const
{
    const QString resolved = SMP::resolve(path);
    if (const std::optional<SpaceMapRule> rule = m_rules.refusal(path, resolved))
        return Selectability::protectedBy(ProtectedReason::path(*rule));
    const QString key = SMP::withoutDataPrefix(resolved);
    if (const auto block = SafetyPolicy::canSelectKey(key, m_homeRoots))
        return blocked(*block);
    return featureRuleForKey(key, m_homeRoots, m_backupDestinations).value_or(Selectability::selectable());
}

Selectability canSelect(const QString& path, const GuardContext& context)
{
    return Checker(context).canSelect(path);
}

} // namespace BigForgotten::Guard

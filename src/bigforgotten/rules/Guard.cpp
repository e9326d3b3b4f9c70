#include "bigforgotten/rules/Guard.h"

#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"

#include <QFile>

#include <sys/stat.h>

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

// The system marks some items as its own beyond any permission. This host's
// file systems carry no such mark, so an item here is never restricted.
bool restricted(const QString& path)
{
#ifdef Q_OS_MACOS
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &st) == 0 && (st.st_flags & 0x80000) != 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// On a known volume and not marked as the system's own.
bool ownedByUser(const QString& path)
{
    return SMP::mountContaining(path).has_value() && !restricted(path);
}

// A home that itself lies in a system location keeps its own files
// selectable, but only within both the home and the scope.
bool systemLocationExcepted(const QString& path, const GuardContext& context)
{
    if (!context.homeIsSystemLocation)
        return false;
    return ownedByUser(SMP::lexical(path)) && ownedByUser(SMP::resolve(path))
        && staysInside(path, context.home) && staysInside(path, context.scopeRoot);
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
    const QString key = SMP::withoutDataPrefix(resolved);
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
    if (const auto block = SafetyPolicy::canSelectResolved(resolved, homeRoots))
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

Selectability canSelect(const QString& path, const GuardContext& context)
{
    const std::optional<SpaceMapRule> rule = SMP::refusal(path, context.scopeRoot, context.home, context.rootDevice,
                                                          context.runningBundlePaths, std::nullopt, false);
    if (rule && (*rule != SpaceMapRule::systemLocation || !systemLocationExcepted(path, context)))
        return Selectability::protectedBy(ProtectedReason::path(*rule));
    if (const auto block = SafetyPolicy::canSelect(path, context.home))
        return blocked(*block);
    return featureRule(SMP::resolve(path), context.home, context.backupDestinations)
        .value_or(Selectability::selectable());
}

} // namespace BigForgotten::Guard

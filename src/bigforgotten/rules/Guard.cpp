/*
 * Decides whether a path is protected, cautioned or free by running ordered rules over its
 * resolved path, where the first rule to object gives the reason. Text rules compare keys, the
 * normalised form from withoutDataPrefix, so paths, home roots and backup mounts must all be in
 * that form to match. The free functions apply the feature's rules alone and return none when
 * nothing objects. Checker puts the shared path refusal in front and turns that none into
 * selectable, keeping the roots and mount keys it prepared once.
 */
#include "bigforgotten/rules/Guard.h"

#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"

#include <QStringTokenizer>
#include <QStringView>

namespace BigForgotten::Guard {

namespace {

namespace SMP = SpaceMapProtection;

// The character after the root must be a slash, so "/a/bc" is not below "/a/b". A root of "/"
// therefore matches only itself.
bool equalsOrBelow(QStringView key, QStringView root)
{
    return key.startsWith(root) && (key.size() == root.size() || key.at(root.size()) == u'/');
}

// `key` equals or lies below `root + suffix`, without building that text.
bool equalsOrBelow(QStringView key, const QString& root, QLatin1String suffix)
{
    if (!key.startsWith(root))
        return false;
    const QStringView rest = key.mid(root.size());
    return rest.startsWith(suffix) && (rest.size() == suffix.size() || rest.at(suffix.size()) == u'/');
}

// Mounts go through the same conversion as the path being judged; comparing a raw mount with a key
// could miss.
QStringList destinationKeys(const QStringList& backupDestinations)
{
    QStringList keys;
    for (const QString& destination : backupDestinations)
        keys.append(SMP::withoutDataPrefix(destination));
    return keys;
}

// The feature's rules that come before the selection policy: libraries and
// backup stores. `destinationKeys`: the destinations' keys.
std::optional<Selectability> storeRule(const QString& key, const QStringList& destinationKeys)
{
    // All parts are read before a reason is chosen, so photos wins over music and music over
    // backups whatever the nesting: "/backups.backupdb/x.photoslibrary" reports photos. The
    // literals are lower case and compared exactly, so the key must already be case-folded.
    bool photos = false, music = false, backups = false;
    for (const QStringView part : QStringView(key).tokenize(u'/', Qt::SkipEmptyParts)) {
        photos = photos || part.endsWith(QLatin1String(".photoslibrary"));
        music = music || part.endsWith(QLatin1String(".musiclibrary"));
        backups = backups || part == QLatin1String("backups.backupdb") || part.endsWith(QLatin1String(".backupbundle"));
    }
    if (photos)
        return Selectability::protectedBy(ProtectedReason::userLibrary(UserLibrary::photos));
    if (music)
        return Selectability::protectedBy(ProtectedReason::userLibrary(UserLibrary::music));
    if (backups)
        return Selectability::protectedBy(ProtectedReason::timeMachineStore());
    for (const QString& mount : destinationKeys) {
        if (mount != QLatin1String("/") && equalsOrBelow(key, mount))
            return Selectability::protectedBy(ProtectedReason::timeMachineStore());
    }
    return std::nullopt;
}

// The feature's rules that come after the selection policy: the user's
// Library.
std::optional<Selectability> homeLibraryRule(const QString& key, const QStringList& homeRoots)
{
    for (const QString& root : homeRoots) {
        // Must come before the general Library test, which also matches this folder and would
        // downgrade a device backup from protected to a mere caution.
        if (equalsOrBelow(key, root, QLatin1String("/library/application support/mobilesync/backup")))
            return Selectability::protectedBy(ProtectedReason::deviceBackup());
        // The closing slash leaves the Library folder itself without a caution; only what lies
        // below it gets one.
        const QLatin1String library("/library/");
        if (key.startsWith(root) && QStringView(key).mid(root.size()).startsWith(library))
            return Selectability::caution(Caution::appData);
    }
    return std::nullopt;
}

Selectability blocked(SafetyPolicy::Block block)
{
    switch (block) {
    case SafetyPolicy::Block::systemLibrary:
        return Selectability::protectedBy(ProtectedReason::systemLibrary());
    case SafetyPolicy::Block::appBundle:
        return Selectability::protectedBy(ProtectedReason::appBundle());
    case SafetyPolicy::Block::criticalLibrary:
        // Leaves the switch for the final return, so a value matching no case is still protected
        // rather than let through.
        break;
    }
    return Selectability::protectedBy(ProtectedReason::criticalLibrary());
}

} // namespace

bool staysInside(const QString& path, const QString& root)
{
    const QString folderKey = SMP::folded(SMP::resolve(root));
    // A root that resolves to "/" or to nothing contains no path, which makes the answer false
    // before anything is compared.
    if (folderKey.size() < 2)
        return false;
    const QString key = SMP::folded(SMP::resolve(path));
    // Needs at least one character after the slash: for root "/a/b" (4 characters), "/a/b/" has 5
    // and fails, "/a/b/c" has 6 and passes.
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
    // Libraries and backup stores answer before the policy so that their more specific reason is
    // reported; the Library caution comes last so that it cannot hide a protection.
    if (auto rule = storeRule(key, destinationKeys(backupDestinations)))
        return rule;
    if (const auto block = SafetyPolicy::canSelectKey(key, homeRoots))
        return blocked(*block);
    return homeLibraryRule(key, homeRoots);
}

Checker::Checker(const GuardContext& context)
    : m_rules(context.scopeRoot, context.home, context.rootDevice, context.runningBundlePaths, false),
      m_homeRoots(SafetyPolicy::homeRoots(context.home)),
      m_destinationKeys(destinationKeys(context.backupDestinations))
{
}

// A home in a system folder needs no exception here: the shared rules treat
// it as the user's place, and keep its Trash and other people's homes.
Selectability Checker::canSelect(const QString& path) const
{
    // When the entry cannot be read the path is still resolved and judged by every rule, with no
    // entry to go by, instead of being waved through.
    if (const std::optional<SMP::EntryStat> entry = SMP::entryStat(path))
        return canSelect(path, *entry);
    return verdict(path, SMP::resolve(path), std::nullopt);
}

Selectability Checker::canSelect(const QString& path, const SpaceMapProtection::EntryStat& entry) const
{
    return verdict(path, SMP::resolve(path, entry), entry);
}

Selectability Checker::verdict(const QString& path, const QString& resolved,
                               const std::optional<SpaceMapProtection::EntryStat>& entry) const
{
    if (const std::optional<SpaceMapRule> rule = m_rules.refusal(path, resolved, std::nullopt, entry))
        return Selectability::protectedBy(ProtectedReason::path(*rule));
    const QString key = SMP::withoutDataPrefix(resolved);
    // Here the policy precedes the store rule, the reverse of featureRuleForKey(). Both only ever
    // protect, so the order changes the reason for a path that matches both, not whether it may be
    // ticked.
    if (const auto block = SafetyPolicy::canSelectKey(key, m_homeRoots))
        return blocked(*block);
    // featureRuleForKey(), its own policy step already answered above.
    if (auto rule = storeRule(key, m_destinationKeys))
        return *rule;
    return homeLibraryRule(key, m_homeRoots).value_or(Selectability::selectable());
}

Selectability canSelect(const QString& path, const GuardContext& context)
{
    return Checker(context).canSelect(path);
}

} // namespace BigForgotten::Guard

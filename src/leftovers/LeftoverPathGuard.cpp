/*
 * Decides whether a path may be offered or moved as a leftover by running it through an ordered
 * chain of refusals. pathRefusal resolves the home, normalises the path, then applies the name and
 * location tests, the symbolic-link walk and finally the caller's facts; the first rule that
 * objects names the reason. The helpers compare plain strings, so they rely on receiving that
 * normalised path and a matching home. Link answers are the one shared state: a process-wide hash
 * behind a mutex, used when the caller allows the cache and emptied by clearEscapeAnswers.
 */
#include "leftovers/LeftoverPathGuard.h"

#include "junk/rules/SystemJunkClassifier.h"
#include "leftovers/AppIdentity.h"
#include "leftovers/LeftoverFiles.h"
#include "leftovers/LeftoverText.h"
#include "leftovers/LibraryVocabulary.h"
#include "platform/LexicalPath.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/SystemJunkDeletionGuard.h"

#include <QHash>
#include <QMutex>

namespace AppLeftovers {

namespace {

QMutex& escapeLock()
{
    static QMutex lock;
    return lock;
}

// Normalised path → whether a link on its way leads out. Guarded by escapeLock.
QHash<QString, bool>& escapeAnswers()
{
    static QHash<QString, bool> answers;
    return answers;
}

// The slash appended to the folder keeps siblings apart: "/SystemData" is not inside "/System",
// while "/System/Library" is.
bool isInsideOrEqual(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isSystemPath(const QString& path)
{
    return isInsideOrEqual(path, QStringLiteral("/System"));
}

} // namespace

// Roots built from the home are compared as string prefixes, so the home and the paths must be in
// one resolved form. A home that is not absolute is returned unchanged.
QString resolvedHome(const QString& home)
{
    return home.startsWith(QLatin1Char('/')) ? LexicalPath::resolved(home) : home;
}

void clearEscapeAnswers()
{
    QMutexLocker locker(&escapeLock());
    escapeAnswers().clear();
}

bool isSymbolicLink(const QString& path)
{
    LeftoverFiles::notifyLinkProbe(path);
    // An item whose facts cannot be read counts as no link.
    const std::optional<LeftoverFiles::Facts> facts = LeftoverFiles::facts(path);
    return facts && facts->isLink;
}

bool isCategoryRoot(const QString& normalizedPath, const QString& home)
{
    const QString h = resolvedHome(home);
    // "/Library" stays in this list even while a fixture home is set, unlike in libraryRootPaths,
    // so the system folders are refused as roots in either mode.
    const QStringList roots = {SystemJunkClassifier::normalize(h + QStringLiteral("/Library"), h),
                               QStringLiteral("/Library")};
    const QString path = LeftoverText::composed(normalizedPath);
    // Letter case ignored: refusing a differently written folder is the safe side.
    auto same = [&](const QString& candidate) {
        return path.compare(LeftoverText::composed(candidate), Qt::CaseInsensitive) == 0;
    };
    for (const QString& root : roots) {
        if (same(root))
            return true;
        for (const LibraryFolder& folder : libraryFolders()) {
            if (same(root + QLatin1Char('/') + folder.directory))
                return true;
        }
        // ByHost is no entry of libraryFolders() but a folder inside Preferences, so it needs its
        // own test; otherwise it would pass as an ordinary item there.
        if (same(root + QStringLiteral("/Preferences/ByHost")))
            return true;
    }
    return false;
}

bool isRemovableAppBundle(const QString& path, const QString& home, bool useCache)
{
    const QString h = resolvedHome(home);
    const QString p = SystemJunkClassifier::normalize(path, h);
    // A bundle nested in another is refused through ".app/":
    // "/Applications/Editor.app/Contents/Helper.app" contains it, "/Applications/Editor.app" does
    // not.
    if (!p.endsWith(QLatin1String(".app")) || isSystemPath(p) || p.contains(QLatin1String(".app/")))
        return false;
    for (const QString& root : applicationRoots(h)) {
        const QString r = SystemJunkClassifier::normalize(root, h);
        // The slash demands something below the root, and the first root that holds the path
        // settles the answer by the link walk.
        if (p.startsWith(r + QLatin1Char('/')))
            return !escapesThroughSymbolicLink(p, h, useCache);
    }
    return false;
}

bool isExpectedLocation(const QString& normalizedPath, const QString& home, bool useCache)
{
    if (isRemovableAppBundle(normalizedPath, home, useCache))
        return true;
    for (const QString& root : libraryRootPaths(resolvedHome(home))) {
        for (const LibraryFolder& folder : libraryFolders()) {
            // The trailing slash leaves out the folder itself, so only what lies below a Library
            // folder counts. The comparison is case-sensitive, whereas isCategoryRoot ignores case
            // because it refuses rather than admits.
            if (normalizedPath.startsWith(root + QLatin1Char('/') + folder.directory + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

bool containsAppleIdentifier(const QString& path)
{
    // Each component is tested, not just the last, so an item deep inside a folder with an Apple
    // name is refused as well.
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (isAppleBundleID(stem(component)))
            return true;
    }
    return false;
}

// Finds the longest known root holding the path, then probes each step from there down to the item
// itself. For root "/Library" and "/Library/Caches/a/b" it probes "/Library/Caches",
// "/Library/Caches/a" and "/Library/Caches/a/b". A link at any step means true, wherever it
// points. Components above the chosen root are not probed.
bool symbolicLinkEscapes(const QString& normalizedPath, const QString& home)
{
    const QString h = resolvedHome(home);
    QStringList roots = libraryRootPaths(h);
    for (const QString& root : applicationRoots(h))
        roots.append(SystemJunkClassifier::normalize(root, h));

    QString deepest;
    bool found = false;
    for (const QString& root : roots) {
        if (isInsideOrEqual(normalizedPath, root) && (!found || root.size() > deepest.size())) {
            deepest = root;
            found = true;
        }
    }
    // Without a root there is no starting point for a walk, so the item alone is probed.
    if (!found)
        return isSymbolicLink(normalizedPath);
    if (normalizedPath == deepest)
        return isSymbolicLink(deepest);

    QString step = deepest;
    for (const QString& component : normalizedPath.mid(deepest.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        step += QLatin1Char('/') + component;
        if (isSymbolicLink(step))
            return true;
    }
    return false;
}

bool escapesThroughSymbolicLink(const QString& normalizedPath, const QString& home, bool useCache)
{
    // With the cache off the stored answers are neither read nor updated, so the result reflects
    // the disk at this moment.
    if (!useCache)
        return symbolicLinkEscapes(normalizedPath, home);
    {
        QMutexLocker locker(&escapeLock());
        const auto it = escapeAnswers().constFind(normalizedPath);
        if (it != escapeAnswers().constEnd())
            return it.value();
    }
    // Walked without the lock; two walkers of one path store the same answer.
    const bool escapes = symbolicLinkEscapes(normalizedPath, home);
    // The first locker ended with its block. This QMutex is not recursive, so locking it again
    // while still held would deadlock.
    QMutexLocker locker(&escapeLock());
    escapeAnswers().insert(normalizedPath, escapes);
    return escapes;
}

// Accepts the identifier itself, the identifier followed by one host token, and either of these
// behind "group." or "groups.". With "com.acme.editor", the component
// "group.com.acme.editor.0123456789ab" loses six characters, then leaves "0123456789ab", which is
// 12 hexadecimal digits, and matches. "com.acme.editor.helper" does not, since "helper" is no host
// token. Each recursion shortens the component, so it ends.
bool componentMatches(const QString& component, const QString& identifier)
{
    if (identifier.isEmpty())
        return false;
    if (component == identifier)
        return true;
    const QString prefix = identifier + QLatin1Char('.');
    if (LeftoverText::hasPrefix(component, prefix)) {
        const QString rest = component.mid(prefix.size());
        if (!rest.contains(QLatin1Char('.')) && isHostToken(rest))
            return true;
    }
    if (component.startsWith(QLatin1String("groups.")))
        return componentMatches(component.mid(7), identifier);
    if (component.startsWith(QLatin1String("group.")))
        return componentMatches(component.mid(6), identifier);
    return false;
}

bool blockedByRunningApp(const QString& normalizedPath, const QStringList& bundleIDs, const QStringList& appPaths)
{
    // Each component as its stem and as written: an identifier that itself
    // ends like a suffix (".app") still blocks its own folder.
    QStringList components;
    for (const QString& component : normalizedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        components.append(LeftoverText::folded(stem(component)));
        components.append(LeftoverText::folded(component));
    }
    for (const QString& bundleID : bundleIDs) {
        const QString identifier = LeftoverText::folded(bundleID);
        if (identifier.isEmpty())
            continue;
        for (const QString& component : components) {
            if (componentMatches(component, identifier))
                return true;
        }
    }
    for (const QString& appPath : appPaths) {
        if (LeftoverText::characterCount(appPath) < 2 || !appPath.startsWith(QLatin1Char('/')))
            continue;
        const QString running = LexicalPath::resolved(appPath);
        // An empty running path would turn into the prefix "/" in isInsideOrEqual and block every
        // absolute candidate.
        if (running.size() < 2)
            continue;
        // A running path here is the program inside a bundle, not the
        // bundle: a candidate that holds it is as busy as one inside it.
        if (isInsideOrEqual(normalizedPath, running) || isInsideOrEqual(running, normalizedPath))
            return true;
    }
    return false;
}

// The order decides which reason is reported: an item that lacks disk access and also belongs to a
// running application gives needsFullDiskAccess. With default facts the last two rules cannot
// refuse, leaving the judgement to the path.
std::optional<LeftoverRefusal> pathRefusal(const QString& path, const QString& home, bool useCache,
                                           const GuardFacts& facts)
{
    const QString h = resolvedHome(home);
    const QString q = SystemJunkClassifier::normalize(path, h);
    if (q.isEmpty() || q == QLatin1String("/"))
        return LeftoverRefusal::protectedItem;
    // The protected-root test judges a path inside a view by the mounts.
    SpaceMapProtection::noteRead(QStringLiteral("/proc/self/mountinfo"));
    if (SystemJunkClassifier::isProtectedRoot(q, h))
        return LeftoverRefusal::protectedItem;
    // Must come before the location test: "/Library/Logs/DiagnosticReports" lies inside the Logs
    // folder, so isExpectedLocation would accept this shared folder as an item.
    if (isCategoryRoot(q, h))
        return LeftoverRefusal::protectedItem;
    if (isSystemPath(q))
        return LeftoverRefusal::apple;
    if (containsAppleIdentifier(q))
        return LeftoverRefusal::apple;
    if (const std::optional<QString> fixture = LarkspanRuntime::fixtureHome()) {
        if (SystemJunkDeletionGuard::refusal(q, h, fixture)) {
            const QString fixtureHome = LexicalPath::resolved(*fixture);
            // The deletion guard's refusal is split in two: a protected root of the fixture home
            // is reported as protected, anything else as outside the fixture.
            return SystemJunkClassifier::isProtectedRoot(q, fixtureHome) ? LeftoverRefusal::protectedItem
                                                                         : LeftoverRefusal::outsideFixture;
        }
    }
    if (!isExpectedLocation(q, h, useCache))
        return LeftoverRefusal::outsideExpectedLocation;
    // isExpectedLocation has walked the links for application bundles only; items in Library
    // folders get their walk here.
    if (escapesThroughSymbolicLink(q, h, useCache))
        return LeftoverRefusal::outsideExpectedLocation;
    if (facts.missingFullDiskAccess)
        return LeftoverRefusal::needsFullDiskAccess;
    if (blockedByRunningApp(q, facts.runningBundleIDs, facts.runningAppPaths))
        return LeftoverRefusal::runningApp;
    return std::nullopt;
}

} // namespace AppLeftovers

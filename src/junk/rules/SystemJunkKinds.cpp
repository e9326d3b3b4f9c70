// What kind of junk a path is: the classifier's predicates on normalised
// paths in their real case, and the owners of items (bundle identifiers,
// applications, running applications). The protection rules are in
// SystemJunkClassifier.cpp.

#include "junk/rules/SystemJunkClassifier.h"

#include "junk/rules/SystemJunkPaths.h"

using SystemJunkPaths::containsAny;
using SystemJunkPaths::isInside;
using SystemJunkPaths::lastComponent;

namespace SystemJunkClassifier {

namespace {

// The same six folders as namedAppCachesLower() in the protection rules, but in real case, because
// the predicates here do not fold the path. A folder added to one list is unknown to the other.
const QStringList& namedAppCachesRealCase()
{
    static const QStringList list = {
        QStringLiteral("/PersistentCache"), QStringLiteral("/Media Cache"),
        QStringLiteral("/GPUCache"),        QStringLiteral("/Code Cache"),
        QStringLiteral("/.dropbox.cache"),  QStringLiteral("/Application Support/Dropbox/Cache"),
    };
    return list;
}

const QStringList& developerPathParts()
{
    static const QStringList list = {
        QStringLiteral("/DerivedData"),   QStringLiteral("/Xcode/Archives"),
        QStringLiteral("/CoreSimulator"), QStringLiteral("/iOS DeviceSupport"),
        QStringLiteral("/watchOS DeviceSupport"), QStringLiteral("/node_modules"),
        QStringLiteral("/.build"),        QStringLiteral("/dist"),
        QStringLiteral("/.next"),         QStringLiteral("/.nuxt"),
        QStringLiteral("/__pycache__"),   QStringLiteral("/.gradle"),
        QStringLiteral("/.parcel-cache"), QStringLiteral("/.turbo"),
        QStringLiteral("/Pods"),
    };
    return list;
}

// Matched only at the end of the path: "/p/build" counts by this list, but "/p/build/x" does not.
const QStringList& developerPathEndings()
{
    static const QStringList list = {
        QStringLiteral("/target"), QStringLiteral("/build"), QStringLiteral("/venv"), QStringLiteral("/.venv"),
    };
    return list;
}

const QStringList& appDataFolders()
{
    static const QStringList list = {
        QStringLiteral("/Library/Application Support/"), QStringLiteral("/Library/Preferences/"),
        QStringLiteral("/Library/Containers/"),          QStringLiteral("/Library/Group Containers/"),
        QStringLiteral("/Library/HTTPStorages/"),        QStringLiteral("/Library/Saved Application State/"),
        QStringLiteral("/Library/WebKit/"),
    };
    return list;
}

bool endsWithAny(const QString& text, const QStringList& endings)
{
    for (const QString& ending : endings) {
        if (text.endsWith(ending))
            return true;
    }
    return false;
}

// Accepts three or more labels, each starting with an ASCII letter and going on with ASCII
// letters, digits, "-" or "_". "com.example.App" passes with a count of 3; "example.com" and
// "com.example.2x" fail. The count is written only on success.
bool isBundleIdentifierShaped(const QString& part, qsizetype* labelCount)
{
    // Empty labels are dropped, so every label has a first character to read below, and
    // "com..example.App" still counts as three.
    const QStringList labels = part.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (labels.size() < 3)
        return false;
    for (const QString& label : labels) {
        const QChar first = label.at(0);
        const bool startsWithLetter = first.unicode() < 128 && first.isLetter();
        if (!startsWithLetter)
            return false;
        for (QChar c : label) {
            const char16_t u = c.unicode();
            const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                || u == '-' || u == '_';
            if (!allowed)
                return false;
        }
    }
    *labelCount = labels.size();
    return true;
}

// Empty text passes, so the caller has to check the length itself.
bool isHexDigits(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> bundleIdentifier(const QString& path)
{
    std::optional<QString> best;
    qsizetype bestLabels = 0;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        qsizetype labels = 0;
        // A strict comparison, so the first of equally long identifiers wins. In
        // "/com.example.App/com.example.App.helper" the second has 4 labels against 3 and is
        // chosen.
        if (isBundleIdentifierShaped(part, &labels) && labels > bestLabels) {
            best = part;
            bestLabels = labels;
        }
    }
    return best;
}

std::optional<QString> owningApp(const QString& path, JunkCategory category,
                                 const QHash<QString, QString>& runningNames)
{
    // An identifier in the path settles the answer. Its running name is looked up as written, then
    // in lower case, and without a name the identifier itself becomes the label. The guesses below
    // serve only paths that have none.
    if (const std::optional<QString> id = bundleIdentifier(path)) {
        if (const auto found = runningNames.constFind(*id); found != runningNames.constEnd())
            return found.value();
        if (const auto found = runningNames.constFind(id->toLower()); found != runningNames.constEnd())
            return found.value();
        return id;
    }

    if (category == JunkCategory::developer && path.contains(QLatin1String("/DerivedData/"))) {
        const QString last = lastComponent(path);
        const qsizetype dash = last.lastIndexOf(QLatin1Char('-'));
        // "MyApp-abcdef12" has 8 hex digits after its last dash and gives "MyApp". "Notes-final"
        // has only 5 characters there and is left to the bundle search below, as is a name that
        // starts with its only dash.
        if (dash > 0) {
            const QString hash = last.mid(dash + 1);
            if (hash.size() >= 8 && isHexDigits(hash))
                return last.left(dash);
        }
    }

    // The first match picks the outermost bundle: "/Applications/Foo.app/Contents/Bar.app/x" gives
    // "Foo". The fallback serves a path that ends at the bundle, with no slash after it.
    qsizetype at = path.indexOf(QLatin1String(".app/"), 0, Qt::CaseInsensitive);
    if (at < 0)
        at = path.lastIndexOf(QLatin1String(".app"), -1, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // The ending is put back in lower case, so that the case-sensitive removal also works for a
    // bundle written "Foo.APP". A folder named just ".app" leaves an empty name and no owner.
    QString name = lastComponent(path.left(at) + QLatin1String(".app"));
    name.remove(QLatin1String(".app"));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool belongsToRunningApp(const QString& path, const QStringList& bundleIDs, const QStringList& appPaths)
{
    const QStringList parts = path.toLower().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& id : bundleIDs) {
        if (id.isEmpty())
            continue;
        for (const QString& part : parts) {
            // The added dot stops a match in mid-label: "com.example.app" covers
            // "com.example.app.helper" but not "com.example.application".
            if (part == id || part.startsWith(id + QLatin1Char('.')))
                return true;
        }
    }
    for (const QString& appPath : appPaths) {
        // An empty path or "/" is skipped, because everything lies inside the root and every item
        // would then be blocked. Unlike the identifiers, these paths are compared in real case.
        if (appPath.size() > 1 && isInside(path, appPath))
            return true;
    }
    return false;
}

QStringList pathsBlockedByRunningApps(const QStringList& paths, const QStringList& bundleIDs,
                                      const QStringList& appPaths, const QString& home)
{
    const QString normalizedHome = normalize(home, home);
    QStringList ids;
    ids.reserve(bundleIDs.size());
    // belongsToRunningApp() lower-cases only the path's components, so an identifier with a
    // capital left in it would never match.
    for (const QString& id : bundleIDs)
        ids.append(id.toLower());
    QStringList apps;
    apps.reserve(appPaths.size());
    for (const QString& appPath : appPaths)
        apps.append(normalize(appPath, normalizedHome));

    QStringList blocked;
    for (const QString& path : paths) {
        // The normalised form serves the test alone. The path is returned as it came in, so the
        // caller can find it in its own list.
        if (belongsToRunningApp(normalize(path, normalizedHome), ids, apps))
            blocked.append(path);
    }
    return blocked;
}

// Splits the title into runs of letters and looks for one that starts with the word, which must be
// in lower case. "caches (2)" mentions "cache", but "catalog" does not mention "log".
bool sectionMentions(const QString& section, const QString& word)
{
    QString current;
    auto matches = [&word](const QString& w) { return !w.isEmpty() && w.toLower().startsWith(word); };
    for (QChar c : section) {
        if (c.isLetter()) {
            current.append(c);
            continue;
        }
        if (matches(current))
            return true;
        current.clear();
    }
    // The last run has no separator after it to trigger the test in the loop.
    return matches(current);
}

bool isDeviceBackup(const QString& path, const QString& section)
{
    if (path.contains(QLatin1String("/MobileSync/Backup")))
        return true;
    // The title has to name both a backup and a device: "ios backups" is enough, "backups" alone
    // is not.
    return sectionMentions(section, QStringLiteral("backup"))
        && (sectionMentions(section, QStringLiteral("ios")) || sectionMentions(section, QStringLiteral("ipad"))
            || sectionMentions(section, QStringLiteral("device")));
}

bool isCache(const QString& path, const QString& /*home*/, const QString& section)
{
    // Path or title is enough, so under a title that mentions a cache every path counts as one.
    return path.contains(QLatin1String("/Library/Caches"))
        || (path.contains(QLatin1String("/Library/Containers/")) && path.contains(QLatin1String("/Data/Library/Caches")))
        || sectionMentions(section, QStringLiteral("cache"));
}

bool isAppSpecificCache(const QString& path)
{
    // Asked without a title, so the path alone decides; what isCache() already recognises by path
    // is left to it.
    return !isCache(path, QString(), QString()) && containsAny(path, namedAppCachesRealCase());
}

bool isLog(const QString& path, const QString& /*home*/, const QString& section)
{
    return path.contains(QLatin1String("/Library/Logs"))
        || (path.contains(QLatin1String("/Library/Containers/")) && path.contains(QLatin1String("/Data/Library/Logs")))
        || sectionMentions(section, QStringLiteral("log"));
}

bool isDeveloper(const QString& path, const QString& section)
{
    // Either the path or the title decides here too, so a title with "xcode" marks paths that
    // match neither list.
    return containsAny(path, developerPathParts()) || endsWithAny(path, developerPathEndings())
        || sectionMentions(section, QStringLiteral("developer")) || sectionMentions(section, QStringLiteral("xcode"));
}

bool looksLikeAppData(const QString& path)
{
    return containsAny(path, appDataFolders());
}

} // namespace SystemJunkClassifier

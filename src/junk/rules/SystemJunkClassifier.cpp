/*
 * Decides by text whether a path is protected, whether junk may be removed from it and whether it
 * lies in a Trash. Raw paths are first turned into a ComparablePath, which carries the path, its
 * list form, its part below the home and the host's rules; the internal functions ending in "On"
 * judge that form, and the public functions wrap them. Protection joins whole blocked trees with
 * single protected folders, and is judged again for the place behind a bind mount. The removal
 * rule asks for protection first, so its own list of permitted places cannot override it.
 */
#include "junk/rules/SystemJunkClassifier.h"
#include "platform/LexicalPath.h"

#include "junk/rules/SystemJunkPaths.h"
#include "platform/ProgramIdentity.h"
#include "platform/MountTable.h"

#include <QSet>

using SystemJunkPaths::comparable;
using SystemJunkPaths::containsAny;
using SystemJunkPaths::isInside;
using SystemJunkPaths::isStrictlyInside;
using SystemJunkPaths::lastComponent;
using SystemJunkPaths::listForm;

namespace SystemJunkClassifier {

namespace {

// Each entry blocks itself and everything below it. The entries are in lower case because they are
// compared with the path's list form.
const QStringList& systemTrees()
{
    static const QStringList list = {
        QStringLiteral("/usr"),   QStringLiteral("/bin"),    QStringLiteral("/sbin"),
        QStringLiteral("/opt"),   QStringLiteral("/dev"),    QStringLiteral("/system"),
        QStringLiteral("/volumes"), QStringLiteral("/private"),
    };
    return list;
}

// Matched by equality only: "/library/caches" itself is protected by this list, but
// "/library/caches/x" is not.
const QStringList& exactSystemNodes()
{
    static const QStringList list = {
        QStringLiteral("/"),                 QStringLiteral("/applications"),
        QStringLiteral("/library"),          QStringLiteral("/users"),
        QStringLiteral("/cores"),            QStringLiteral("/tmp"),
        QStringLiteral("/library/caches"),   QStringLiteral("/library/logs"),
        QStringLiteral("/private/var"),      QStringLiteral("/private/var/log"),
        QStringLiteral("/private/var/folders"),
    };
    return list;
}

// Names directly below the home, again matched by equality. They carry no slash, as
// isExactProtectedNodeOn() puts one in front.
const QStringList& exactHomeChildren()
{
    static const QStringList list = {
        QStringLiteral("caches"),    QStringLiteral("logs"),      QStringLiteral("application support"),
        QStringLiteral("preferences"), QStringLiteral("containers"), QStringLiteral("developer"),
        QStringLiteral("desktop"),   QStringLiteral("documents"), QStringLiteral("downloads"),
        QStringLiteral("pictures"),  QStringLiteral("movies"),    QStringLiteral("music"),
        QStringLiteral("public"),    QStringLiteral("applications"),
    };
    return list;
}

// The same kind of list one level down, for folders directly below the home's "library".
const QStringList& exactLibraryChildren()
{
    static const QStringList list = {
        QStringLiteral("caches"),      QStringLiteral("logs"),       QStringLiteral("application support"),
        QStringLiteral("preferences"), QStringLiteral("containers"), QStringLiteral("developer"),
    };
    return list;
}

// Unlike the exact lists, these protect their contents too. isHostBlocked() also uses them to tell
// which personal folders it must leave to isHomeContentBlockedOn().
const QStringList& personalHomeFolders()
{
    static const QStringList list = {
        QStringLiteral("desktop"), QStringLiteral("documents"), QStringLiteral("downloads"),
        QStringLiteral("movies"),  QStringLiteral("music"),     QStringLiteral("pictures"),
        QStringLiteral("public"),
    };
    return list;
}

// The leading slash ties a match to the start of a component; isDeveloperJunkOn() checks where the
// component ends.
const QStringList& rebuildableDeveloperFolders()
{
    static const QStringList list = {
        QStringLiteral("/node_modules"),    QStringLiteral("/deriveddata"),
        QStringLiteral("/.gradle"),         QStringLiteral("/.build"),
        QStringLiteral("/.venv"),           QStringLiteral("/coresimulator"),
        QStringLiteral("/ios devicesupport"), QStringLiteral("/watchos devicesupport"),
        QStringLiteral("/.next"),           QStringLiteral("/.nuxt"),
        QStringLiteral("/__pycache__"),     QStringLiteral("/.parcel-cache"),
        QStringLiteral("/.turbo"),          QStringLiteral("/pods"),
    };
    return list;
}

const QStringList& namedAppCachesLower()
{
    static const QStringList list = {
        QStringLiteral("/persistentcache"), QStringLiteral("/media cache"),
        QStringLiteral("/gpucache"),        QStringLiteral("/code cache"),
        QStringLiteral("/.dropbox.cache"),  QStringLiteral("/application support/dropbox/cache"),
    };
    return list;
}

// The extension of the last component, lower-cased; a name that is only a
// dot and letters (".dmg") has none.
QString lowerExtension(const QString& path)
{
    const QString name = lastComponent(path);
    // Only the last dot counts: "Setup.DMG" gives "dmg" and "a.tar.gz" gives "gz". A dot at index
    // 0 or a missing one (-1) gives no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool hasInstallerExtension(const QString& path)
{
    static const QSet<QString> extensions = {
        QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("iso"),
        QStringLiteral("xip"), QStringLiteral("mpkg"),
    };
    return extensions.contains(lowerExtension(path));
}

// The home-relative rules need an absolute home other than "/".
bool isUsableHome(const QString& comparableHome)
{
    return comparableHome.size() > 1 && comparableHome.startsWith(QLatin1Char('/'));
}

// The 7 is the length of "/users/", so "/users/ann/x" gives "ann". Callers must have checked that
// prefix, since the text is cut without looking at it.
QString firstPartAfterUsers(const QString& comparablePath)
{
    const QStringList parts = comparablePath.mid(7).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

// Expects lower-case text. The dots keep the match to whole labels: "com.apple.safari" and
// "x.com.apple" match, "com.applet" does not.
bool isAppleCachePart(const QString& part)
{
    return part == QLatin1String("com.apple") || part.startsWith(QLatin1String("com.apple."))
        || part.contains(QLatin1String(".com.apple.")) || part.endsWith(QLatin1String(".com.apple"));
}

// Narrower than QString::trimmed(), which would also strip line breaks and other white space that
// a file name may really contain.
QString trimBlanksAndTabs(const QString& text)
{
    auto isBlankOrTab = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlankOrTab(text.at(start)))
        ++start;
    while (end > start && isBlankOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A Trash folder this host keeps at the top of a drive (".Trash-1000"), in
// list form, anywhere in the path.
bool holdsVolumeTrash(const QString& listFormPath)
{
    static const QString prefix = QStringLiteral(".trash-");
    for (const QString& part : listFormPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The bare prefix has no number and must be skipped here, because the digit loop would run
        // zero times and accept it.
        if (!part.startsWith(prefix) || part.size() == prefix.size())
            continue;
        bool digits = true;
        // Only ASCII digits count: ".trash-1000" matches and ".trash-10a" does not. A component
        // that fails does not end the search, since a later one may match.
        for (qsizetype i = prefix.size(); i < part.size() && digits; ++i)
            digits = part.at(i).unicode() >= '0' && part.at(i).unicode() <= '9';
        if (digits)
            return true;
    }
    return false;
}

// The first component of `p` below `folder` (whose list form is
// `folderList`), compared in list form; empty when p is not strictly inside.
QString ownerBelow(const QString& p, const QString& folder, const QString& folderList, bool folds)
{
    // With the folder "/home", "/home/ann/docs" has a slash at index 5 and gives "ann", while
    // "/homework" has a "w" there and gives nothing. The folder part is compared in list form, but
    // the owner is returned as written so that the caller can compare it exactly.
    if (p.size() <= folder.size() || p.at(folder.size()) != QLatin1Char('/')
        || listForm(p.left(folder.size()), folds) != folderList)
        return {};
    return p.mid(folder.size() + 1).section(QLatin1Char('/'), 0, 0);
}

// What the host's layout protects beyond the Mac's rules: its system and
// drive folders, its Trash with its records, other people's homes (their
// owners compared exactly), and the user's personal folders.
bool isHostBlocked(const ComparablePath& c)
{
    const QString& p = c.path();
    const QString& h = c.home().path();
    const HostPathRules& host = c.home().host();
    // The trees are matched against the list form, whereas the Trash and the separate homes below
    // are matched against the comparable path.
    for (const QString& tree : host.blockedTrees) {
        if (isInside(c.listed(), tree))
            return true;
    }
    if (isInside(p, host.trashRoot))
        return true;
    if (!host.usersFolder.isEmpty()) {
        const QString owner = ownerBelow(p, host.usersFolder, host.usersFolderList, host.folds);
        // A home outside the users folder has an empty owner here, so every owner found below that
        // folder then counts as somebody else.
        if (!owner.isEmpty() && owner != ownerBelow(h, host.usersFolder, host.usersFolderList, host.folds))
            return true;
    }
    // A separate home is blocked with its contents unless the current home lies in it.
    for (const QString& separate : host.separateHomes) {
        if (isInside(p, separate) && !isInside(h, separate))
            return true;
    }
    // Without a usable home there are no personal folders to place; the checks above do not depend
    // on one and have already run.
    if (!isUsableHome(h))
        return false;
    for (const ComparableHome::PersonalFolder& folder : c.home().personalFolders()) {
        if (!isInside(p, folder.path))
            continue;
        // The Mac's own personal folders were judged already (installers in
        // Downloads may go).
        bool macNamed = false;
        // Both sides are in list form. A folder equal to the home plus "/downloads", for example,
        // is passed over here, because returning true would defeat the installer exceptions in
        // isHomeContentBlockedOn().
        for (const QString& name : personalHomeFolders())
            macNamed = macNamed || folder.listed == c.home().listed() + QLatin1Char('/') + name;
        if (!macNamed)
            return true;
    }
    return false;
}

// The rules themselves, on one comparable path.

bool isOtherUserHomeOn(const QString& p, const QString& h, bool folds)
{
    const QString usersPrefix = QStringLiteral("/users/");
    // The prefix is compared in list form, but the owner names further down are compared exactly
    // as they stand in the comparable paths.
    const bool underUsers = p.size() > usersPrefix.size() && listForm(p.left(usersPrefix.size()), folds) == usersPrefix;
    if (!underUsers)
        return false;
    const QString part = firstPartAfterUsers(p);
    // "/users" itself and the shared folder belong to no single user, so this rule leaves them
    // alone.
    if (part.isEmpty() || listForm(part, folds) == QLatin1String("shared"))
        return false;
    const bool homeUnderUsers = h.size() > usersPrefix.size() && listForm(h.left(usersPrefix.size()), folds) == usersPrefix;
    // With the home "/users/ann", "/users/bob/x" is another user's and "/users/ann/x" is not. When
    // the home lies elsewhere, as with "/root", any owner below "/users/" is another user.
    if (homeUnderUsers) {
        const QString homePart = firstPartAfterUsers(h);
        if (!homePart.isEmpty())
            return part != homePart;
    }
    return true;
}

// Protects the program's own support and cache folders, with their contents, under both its
// identifier and its name. Both are lower-cased to match the list form of the part below the home.
bool isLarkspanDataOn(const ComparablePath& c)
{
    if (!c.insideHome())
        return false;
    const QString& rel = c.belowHome();
    const QString id = ProgramIdentity::bundleIdentifier().toLower();
    const QString name = ProgramIdentity::name().toLower();
    const QStringList ownFolders = {
        QStringLiteral("/library/application support/") + id,
        QStringLiteral("/library/application support/") + name,
        QStringLiteral("/library/caches/") + id,
        QStringLiteral("/library/caches/") + name,
    };
    for (const QString& folder : ownFolders) {
        if (isInside(rel, folder))
            return true;
    }
    return false;
}

// A leftover installer file at the top of a folder the Installers screen
// searches (a package, disk image or zip archive in Downloads, on the
// Desktop or in the cloud Downloads folder): the user may move it from there.
// `rel` is the path below the home in list form.
bool isTopLevelInstaller(const QString& rel, const QString& path)
{
    static const QStringList folders = {
        QStringLiteral("/downloads"),
        QStringLiteral("/desktop"),
        QStringLiteral("/library/mobile documents/com~apple~clouddocs/downloads"),
    };
    // For "/downloads/a.dmg" the last slash is at index 10 and the text before it is a listed
    // folder. "/downloads/sub/a.dmg" leaves "/downloads/sub", which is not listed, so only direct
    // children pass. The folder itself has its slash at 0 and is refused.
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || slash + 1 >= rel.size() || !folders.contains(rel.left(slash)))
        return false;
    return hasInstallerExtension(path) || lowerExtension(path) == QLatin1String("zip");
}

// Blocks the user's own content below the home. The home folder itself gives false here and is
// protected by isExactProtectedNodeOn() instead.
bool isHomeContentBlockedOn(const ComparablePath& c)
{
    const QString& p = c.path();
    const QString& h = c.home().path();
    if (h.isEmpty() || h == QLatin1String("/") || !c.insideHome() || p == h)
        return false;
    // The home is compared exactly where the host's names do not fold; what
    // lies below it is matched against the folder names in any case.
    const QString& rel = c.belowHome();
    // Must come before the folder checks: the cloud Downloads folder lies inside "/library/mobile
    // documents", which is blocked as a whole further down.
    if (isTopLevelInstaller(rel, p))
        return false;
    for (const QString& name : personalHomeFolders()) {
        const QString folder = QLatin1Char('/') + name;
        if (!isInside(rel, folder))
            continue;
        // Installers deeper in Downloads are let through as well, but not zip archives:
        // "/downloads/sub/a.dmg" passes and "/downloads/sub/a.zip" stays blocked, as zip is
        // accepted only at the top level.
        if (name == QLatin1String("downloads") && isStrictlyInside(rel, folder) && hasInstallerExtension(p))
            return false;
        return true;
    }
    // These are blocked with everything in them, so Trash contents and cloud files are never
    // offered as junk by the rules that ask for protection first.
    if (isInside(rel, QStringLiteral("/.trash")) || isInside(rel, QStringLiteral("/library/mobile documents"))
        || isInside(rel, QStringLiteral("/library/cloudstorage")))
        return true;
    return isLarkspanDataOn(c);
}

// Joins all rules that block a place together with its contents. Single folders whose contents may
// still go are left to isExactProtectedNodeOn().
bool isBlockedTreeOn(const ComparablePath& c)
{
    const QString& p = c.path();
    const QString& h = c.home().path();
    for (const QString& tree : systemTrees()) {
        if (!isInside(c.listed(), tree))
            continue;
        // A home such as "/private/tmp/t1" lies in the blocked tree "/private", which would
        // otherwise block everything in that home. The exception covers only paths inside the
        // home, not their neighbours in the temporary folder.
        const bool homeInTemporaryFolder = h.startsWith(QLatin1String("/private/tmp/")) && isInside(p, h);
        if (!homeInTemporaryFolder)
            return true;
        // Leaves the loop without a verdict, so that the home, host and other-user rules below
        // still apply. No listed tree contains another, so no later entry could match.
        break;
    }
    return isOtherUserHomeOn(p, h, c.home().host().folds) || isHostBlocked(c) || isHomeContentBlockedOn(c);
}

// Protects folders that must stay although things inside them may be removed. Apart from the guard
// that the path is below the home, every test is an equality, so a child of a protected folder is
// not protected by it here.
bool isExactProtectedNodeOn(const ComparablePath& c)
{
    const QString& p = c.path();
    const QString& pl = c.listed();
    const QString& h = c.home().path();
    const HostPathRules& host = c.home().host();
    if (exactSystemNodes().contains(pl))
        return true;
    if (!host.usersFolder.isEmpty() && pl == host.usersFolderList)
        return true;
    for (const QString& separate : host.separateHomes) {
        if (p == separate)
            return true;
    }
    // The system and host folders above are protected whatever the home is; from here on a real
    // home is needed.
    if (h.isEmpty() || h == QLatin1String("/"))
        return false;
    if (p == h)
        return true;
    if (!isStrictlyInside(p, h))
        return false;
    const QString& rel = c.belowHome();
    // Checked by itself because the two lists hold only its siblings and its children.
    if (rel == QLatin1String("/library"))
        return true;
    for (const QString& child : exactHomeChildren()) {
        if (rel == QLatin1Char('/') + child)
            return true;
    }
    for (const QString& child : exactLibraryChildren()) {
        if (rel == QLatin1String("/library/") + child)
            return true;
    }
    return false;
}

bool isProtectedRootOn(const ComparablePath& c)
{
    // Text that normalises to nothing names no place, so it is refused rather than offered.
    if (c.normalized().isEmpty())
        return true;
    // Shared by the path and the place behind it, so that a bind mount cannot be held to weaker
    // rules than the folder it shows.
    const auto protectedAt = [](const ComparablePath& place) {
        return isBlockedTreeOn(place) || isExactProtectedNodeOn(place);
    };
    if (protectedAt(c))
        return true;
    // A view (a bind mount of a folder) shows a place under another name:
    // "~/Library/Caches/v" may be "~/Documents". The place is judged too.
    const std::optional<QString> place = MountTable::pathBeyondView(c.normalized());
    // Without a view the first verdict stands. The home's prepared form is reused, and the place
    // counts as normalised already.
    return place && protectedAt(ComparablePath::ofNormalized(*place, c.home()));
}

// `listed` is a comparable path in list form.
bool isAppleCacheIn(const QString& listed)
{
    static const QString prefix = QStringLiteral("/library/caches/");
    const QString& p = listed;
    // Covers the machine-wide cache folder only. A cache below a home starts with the home's path
    // and so never matches this prefix.
    if (!p.startsWith(prefix))
        return false;
    for (const QString& rawPart : p.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString part = rawPart.toLower();
        if (isAppleCachePart(part))
            return true;
        for (const char* groupPrefix : {"groups.", "group."}) {
            if (part.startsWith(QLatin1String(groupPrefix))) {
                if (isAppleCachePart(part.mid(qsizetype(qstrlen(groupPrefix)))))
                    return true;
                break;
            }
        }
    }
    return false;
}

bool isNamedAppCacheOn(const ComparablePath& c)
{
    return c.insideHome() && containsAny(c.listed(), namedAppCachesLower());
}

bool isDeveloperJunkOn(const ComparablePath& c)
{
    if (!c.insideHome())
        return false;
    const QString& rel = c.belowHome();
    // Must precede the next test, which accepts everything below "/library/developer/" and would
    // take the archives with it.
    if (isInside(rel, QStringLiteral("/library/developer/xcode/archives")))
        return false;
    if (rel.startsWith(QLatin1String("/library/developer/")))
        return true;
    const QString& pl = c.listed();
    for (const QString& folder : rebuildableDeveloperFolders()) {
        // The name must end at a slash or at the end of the path: "/p/.build" and "/p/.build/x"
        // match "/.build", but "/p/.buildkite" does not.
        if (pl.contains(folder + QLatin1Char('/')) || pl.endsWith(folder))
            return true;
    }
    return false;
}

// Permits removal only from the places named below; a path that reaches none of them is refused.
bool isDeletableLocationOn(const ComparablePath& c)
{
    const QString& p = c.path();
    const QString& h = c.home().path();
    // Protection is settled before any permission. The tests below can therefore be broad, as a
    // path in Documents that holds a "node_modules" folder never gets to them.
    if (p.isEmpty() || p == QLatin1String("/") || isProtectedRootOn(c))
        return false;

    const QString& pl = c.listed();
    const bool homeRules = isUsableHome(h);
    const bool inHome = homeRules && isStrictlyInside(p, h);
    // Left empty outside the home, and each test that reads it also asks for inHome.
    const QString rel = inHome ? c.belowHome() : QString();
    // Strictly inside: the contents may go, but the cache folder itself must stay. The same holds
    // for the logs below.
    if (inHome && isStrictlyInside(rel, QStringLiteral("/library/caches")) && !isLarkspanDataOn(c))
        return true;
    if (inHome && isStrictlyInside(rel, QStringLiteral("/library/logs")))
        return true;
    // These two are the machine-wide folders at the root, so they work without a usable home.
    // Apple's caches are held back here, while logs have no such exception.
    if (pl.startsWith(QLatin1String("/library/caches/")) && !isAppleCacheIn(pl))
        return true;
    if (pl.startsWith(QLatin1String("/library/logs/")))
        return true;
    if (!homeRules)
        return false;
    // Other files in Downloads were refused as protected above; an installer has to be permitted
    // explicitly because nothing else in this function names that folder.
    if (inHome && rel.startsWith(QLatin1String("/downloads/")) && hasInstallerExtension(p))
        return true;
    if (inHome && rel.startsWith(QLatin1String("/library/application support/mobilesync/backup/")))
        return true;
    if (isNamedAppCacheOn(c))
        return true;
    return isDeveloperJunkOn(c);
}

bool isInsideTrashOn(const ComparablePath& c)
{
    const QString& p = c.path();
    // Finds the Trash by its place below this home. The tests further down go by folder name
    // anywhere in the path, and so also find the Trash on a drive.
    if (!c.home().path().isEmpty() && c.insideHome() && isInside(c.belowHome(), QStringLiteral("/.trash")))
        return true;
    if (isInside(p, c.home().host().trashFolder))
        return true;
    const QString& pl = c.listed();
    // Slashes on both sides, or the end of the path, keep the match to a whole component:
    // "/.trashes/x" matches and "/.trashes-old" does not.
    return pl.contains(QLatin1String("/.trashes/")) || pl.endsWith(QLatin1String("/.trashes"))
        || pl.contains(QLatin1String("/.trash/")) || pl.endsWith(QLatin1String("/.trash"))
        || holdsVolumeTrash(pl);
}

// `comparablePath` gives the comparable form of `path` when the rule reaches
// this host's own Trash.
template<typename ComparableOf>
bool isTrashAt(const QString& path, const QString& home, const HostPathRules& host, ComparableOf comparablePath)
{
    // Works on the path in its real case with the home as given, unlike isInsideTrashOn(), which
    // sees comparable forms. The lower-cased copy below widens the match to any case.
    if (isInside(path, home + QLatin1String("/.Trash")) || path.contains(QLatin1String("/.Trashes/"))
        || path.endsWith(QLatin1String("/.Trashes")))
        return true;
    const QString lower = path.toLower();
    if (lower.contains(QLatin1String("/.trash/")) || lower.endsWith(QLatin1String("/.trash"))
        || (lower.contains(QLatin1String("mobile documents")) && lower.contains(QLatin1String(".trash"))))
        return true;
    // This host's own Trash, and the Trash folders it keeps on drives.
    if (holdsVolumeTrash(lower))
        return true;
    // The comparable form is made only here, once the plain text tests have failed and only for an
    // absolute path, so most of the rule runs without it.
    return path.startsWith(QLatin1Char('/')) && isInside(comparablePath(), host.trashFolder);
}

} // namespace

QString normalize(const QString& path, const QString& home)
{
    QString result = trimBlanksAndTabs(path);
    // Only the user's own tilde is expanded: "~/x" becomes the home plus "/x", while "~bob/x"
    // stays as it is and is returned as relative text.
    if (result == QLatin1String("~") || result.startsWith(QLatin1String("~/")))
        result = home + result.mid(1);
    if (!result.startsWith(QLatin1Char('/')))
        return result;

    // Resolved as a file URL is standardised: by text, links not followed.
    // Dropping a final "/" can bare a blank before it ("/a/b /"); it is
    // trimmed too, and again, so that a normalised path normalises to itself.
    for (;;) {
        // For "/a/b /" the first round resolves to "/a/b " and trims it to "/a/b"; the second
        // round changes nothing and returns. Another round is taken only after trimming has
        // shortened the text.
        const QString resolved = LexicalPath::resolved(result);
        const QString trimmed = trimBlanksAndTabs(resolved);
        if (trimmed == resolved || !trimmed.startsWith(QLatin1Char('/')))
            return resolved;
        result = trimmed;
    }
}

bool isOtherUserHome(const QString& p, const QString& h)
{
    return isOtherUserHomeOn(p, h, SystemJunkPaths::hostFoldsNames());
}

namespace {

// A rule given comparable forms of a path and a home.
template<typename Rule>
bool onComparable(const QString& p, const QString& h, Rule rule)
{
    // Both strings are taken as comparable already. Raw paths must go through the ComparablePath
    // and ComparableHome constructors, as isProtectedRoot() does.
    return rule(ComparablePath::fromComparable(p, ComparableHome::fromComparable(h)));
}

} // namespace

bool isLarkspanData(const QString& p, const QString& h)
{
    return onComparable(p, h, isLarkspanDataOn);
}

bool isHomeContentBlocked(const QString& p, const QString& h)
{
    return onComparable(p, h, isHomeContentBlockedOn);
}

bool isBlockedTree(const QString& p, const QString& h)
{
    return onComparable(p, h, isBlockedTreeOn);
}

bool isExactProtectedNode(const QString& p, const QString& h)
{
    return onComparable(p, h, isExactProtectedNodeOn);
}

bool isAppleCache(const QString& comparablePath)
{
    // The rule expects list form, so the comparable path is converted with the host's folding
    // setting first.
    return isAppleCacheIn(listForm(comparablePath, SystemJunkPaths::hostFoldsNames()));
}

bool isNamedAppCache(const QString& p, const QString& h)
{
    return onComparable(p, h, isNamedAppCacheOn);
}

bool isDeveloperJunk(const QString& p, const QString& h)
{
    return onComparable(p, h, isDeveloperJunkOn);
}

bool isProtectedRoot(const QString& path, const QString& home)
{
    // Builds both forms for this one question. A caller with several questions about a path should
    // build a ComparablePath once and use the other overload.
    return isProtectedRootOn(ComparablePath(path, ComparableHome(home)));
}

bool isProtectedRoot(const ComparablePath& path)
{
    return isProtectedRootOn(path);
}

bool isDeletableLocation(const QString& path, const QString& home)
{
    return isDeletableLocationOn(ComparablePath(path, ComparableHome(home)));
}

bool isDeletableLocation(const ComparablePath& path)
{
    return isDeletableLocationOn(path);
}

bool isInsideTrash(const QString& path, const QString& home)
{
    return isInsideTrashOn(ComparablePath(path, ComparableHome(home)));
}

bool isInsideTrash(const ComparablePath& path)
{
    return isInsideTrashOn(path);
}

bool isTrash(const QString& path, const QString& home)
{
    // Only the host's rules are read of it.
    const ComparableHome hostOnly = ComparableHome::fromComparable(QString());
    // The reference is used inside isTrashAt() and by the callback, so the object it comes from is
    // kept as a named local until the call has returned.
    const HostPathRules& host = hostOnly.host();
    return isTrashAt(path, home, host, [&] { return comparable(path, host.folds); });
}

bool isTrash(const ComparablePath& path)
{
    // The real-case tests need the normalised text and the home as given; the comparable form
    // exists already, so the callback only hands it over.
    return isTrashAt(path.normalized(), path.home().given(), path.home().host(), [&] { return path.path(); });
}

} // namespace SystemJunkClassifier

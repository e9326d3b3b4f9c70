#include "junk/rules/SystemJunkClassifier.h"
#include "platform/LexicalPath.h"

#include "junk/rules/SystemJunkPaths.h"
#include "platform/ProgramIdentity.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/PlatformTrash.h"

#include <QSet>

#include <utility>

using SystemJunkPaths::comparable;
using SystemJunkPaths::isInside;
using SystemJunkPaths::isStrictlyInside;

namespace SystemJunkClassifier {

namespace {

const QStringList& systemTrees()
{
    static const QStringList list = {
        QStringLiteral("/usr"),   QStringLiteral("/bin"),    QStringLiteral("/sbin"),
        QStringLiteral("/opt"),   QStringLiteral("/dev"),    QStringLiteral("/system"),
        QStringLiteral("/volumes"), QStringLiteral("/private"),
    };
    return list;
}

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

const QStringList& exactLibraryChildren()
{
    static const QStringList list = {
        QStringLiteral("caches"),      QStringLiteral("logs"),       QStringLiteral("application support"),
        QStringLiteral("preferences"), QStringLiteral("containers"), QStringLiteral("developer"),
    };
    return list;
}

const QStringList& personalHomeFolders()
{
    static const QStringList list = {
        QStringLiteral("desktop"), QStringLiteral("documents"), QStringLiteral("downloads"),
        QStringLiteral("movies"),  QStringLiteral("music"),     QStringLiteral("pictures"),
        QStringLiteral("public"),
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

const QStringList& namedAppCachesRealCase()
{
    static const QStringList list = {
        QStringLiteral("/PersistentCache"), QStringLiteral("/Media Cache"),
        QStringLiteral("/GPUCache"),        QStringLiteral("/Code Cache"),
        QStringLiteral("/.dropbox.cache"),  QStringLiteral("/Application Support/Dropbox/Cache"),
    };
    return list;
}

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

bool containsAny(const QString& text, const QStringList& needles)
{
    for (const QString& needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

bool endsWithAny(const QString& text, const QStringList& endings)
{
    for (const QString& ending : endings) {
        if (text.endsWith(ending))
            return true;
    }
    return false;
}

QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

// The extension of the last component, lower-cased; a name that is only a
// dot and letters (".dmg") has none.
QString lowerExtension(const QString& path)
{
    const QString name = lastComponent(path);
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

QString firstPartAfterUsers(const QString& comparablePath)
{
    const QStringList parts = comparablePath.mid(7).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

bool isAppleCachePart(const QString& part)
{
    return part == QLatin1String("com.apple") || part.startsWith(QLatin1String("com.apple."))
        || part.contains(QLatin1String(".com.apple.")) || part.endsWith(QLatin1String(".com.apple"));
}

bool isBundleIdentifierShaped(const QString& part, qsizetype* labelCount)
{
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

bool isHexDigits(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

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

// The form the fixed lists are written in. On a host whose names fold, the
// comparable form already is that form; elsewhere the text is folded for the
// comparison with a list alone, so "Documents" matches "documents" while the
// home and its owner are still compared exactly.
QString listForm(const QString& comparableText, bool hostFoldsNames)
{
    return hostFoldsNames ? comparableText : SystemJunkPaths::folded(comparableText);
}

// What the running host adds to the Mac's rules (HostLayout).
struct HostRules {
    bool folds = true;
    QString usersFolder;     // comparable; empty where the Mac's "/Users" rules cover it
    QString usersFolderList; // its list form
    QStringList separateHomes; // comparable
    QStringList blockedTrees;  // list form: system folders and drive folders
    QString trashFolder;       // comparable: what the user sees as the Trash
    QString trashRoot;         // comparable: the folder that holds it and its records
    std::function<QStringList(const QString&)> personalFolders;
};

// The comparable forms of the layout's folders, made again only when the
// layout or the Trash's place changes (the rules ask on every call).
HostRules deriveHostRules(const HostLayout& layout, const QString& trashFolder, const QString& trashRoot);

HostRules hostRules()
{
    struct Source {
        HostLayout layout;
        QString trashFolder;
        QString trashRoot;
        bool sameAs(const HostLayout& other, const QString& folder, const QString& root) const
        {
            return layout.foldsNames == other.foldsNames && layout.usersFolder == other.usersFolder
                && layout.separateHomes == other.separateHomes && layout.systemFolders == other.systemFolders
                && layout.removableMountFolders == other.removableMountFolders && trashFolder == folder
                && trashRoot == root;
        }
    };
    thread_local std::optional<std::pair<Source, HostRules>> cached;
    HostLayout layout = HostLayout::current();
    const QString trashFolder = PlatformTrash::trashFolder();
    const QString trashRoot = PlatformTrash::trashRoot();
    if (!cached || !cached->first.sameAs(layout, trashFolder, trashRoot)) {
        HostRules rules = deriveHostRules(layout, trashFolder, trashRoot);
        cached.emplace(Source{std::move(layout), trashFolder, trashRoot}, std::move(rules));
        return cached->second;
    }
    // The personal folders are asked for each time: they follow the user's
    // settings file.
    HostRules rules = cached->second;
    rules.personalFolders = layout.personalFolders;
    return rules;
}

HostRules deriveHostRules(const HostLayout& layout, const QString& trashFolder, const QString& trashRoot)
{
    HostRules rules;
    rules.folds = layout.foldsNames;
    const auto comparableOf = [&](const QString& path) {
        return comparable(LexicalPath::resolved(path), rules.folds);
    };
    if (!layout.usersFolder.isEmpty()) {
        const QString users = comparableOf(layout.usersFolder);
        const QString usersList = listForm(users, rules.folds);
        if (usersList != QLatin1String("/users") && users != QLatin1String("/")) {
            rules.usersFolder = users;
            rules.usersFolderList = usersList;
        }
    }
    for (const QString& home : layout.separateHomes) {
        const QString c = comparableOf(home);
        if (c != QLatin1String("/"))
            rules.separateHomes << c;
    }
    for (const QStringList* list : {&layout.systemFolders, &layout.removableMountFolders}) {
        for (const QString& folder : *list) {
            const QString c = listForm(comparableOf(folder), rules.folds);
            if (c != QLatin1String("/"))
                rules.blockedTrees << c;
        }
    }
    rules.trashFolder = comparableOf(trashFolder);
    rules.trashRoot = comparableOf(trashRoot);
    rules.personalFolders = layout.personalFolders;
    return rules;
}

// A Trash folder this host keeps at the top of a drive (".Trash-1000"), in
// list form, anywhere in the path.
bool holdsVolumeTrash(const QString& listFormPath)
{
    static const QString prefix = QStringLiteral(".trash-");
    for (const QString& part : listFormPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!part.startsWith(prefix) || part.size() == prefix.size())
            continue;
        bool digits = true;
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
    if (p.size() <= folder.size() || p.at(folder.size()) != QLatin1Char('/')
        || listForm(p.left(folder.size()), folds) != folderList)
        return {};
    return p.mid(folder.size() + 1).section(QLatin1Char('/'), 0, 0);
}

// What the host's layout protects beyond the Mac's rules: its system and
// drive folders, its Trash with its records, other people's homes (their
// owners compared exactly), and the user's personal folders.
bool isHostBlocked(const QString& p, const QString& pl, const QString& h, const HostRules& host)
{
    for (const QString& tree : host.blockedTrees) {
        if (isInside(pl, tree))
            return true;
    }
    if (isInside(p, host.trashRoot))
        return true;
    if (!host.usersFolder.isEmpty()) {
        const QString owner = ownerBelow(p, host.usersFolder, host.usersFolderList, host.folds);
        if (!owner.isEmpty() && owner != ownerBelow(h, host.usersFolder, host.usersFolderList, host.folds))
            return true;
    }
    for (const QString& separate : host.separateHomes) {
        if (isInside(p, separate) && !isInside(h, separate))
            return true;
    }
    if (!host.personalFolders || !isUsableHome(h))
        return false;
    const QString hl = listForm(h, host.folds);
    // The comparable form puts "/private" before "/tmp", "/var" and "/etc"
    // for the Mac's links; a host without them keeps the home's settings at
    // the written place.
    QString writtenHome = h;
    if (!host.folds) {
        for (const char* linked : {"/private/tmp/", "/private/var/", "/private/etc/"})
            if (h.startsWith(QLatin1String(linked)))
                writtenHome = h.mid(8);
    }
    for (const QString& folder : host.personalFolders(writtenHome)) {
        const QString f = comparable(LexicalPath::resolved(folder), host.folds);
        if (!isInside(p, f))
            continue;
        // The Mac's own personal folders were judged already (installers in
        // Downloads may go).
        const QString fl = listForm(f, host.folds);
        bool macNamed = false;
        for (const QString& name : personalHomeFolders())
            macNamed = macNamed || fl == hl + QLatin1Char('/') + name;
        if (!macNamed)
            return true;
    }
    return false;
}

// The rules themselves, with the host read once per question.

bool isOtherUserHomeOn(const QString& p, const QString& h, const HostRules& host)
{
    const bool folds = host.folds;
    const QString usersPrefix = QStringLiteral("/users/");
    const bool underUsers = p.size() > usersPrefix.size() && listForm(p.left(usersPrefix.size()), folds) == usersPrefix;
    if (!underUsers)
        return false;
    const QString part = firstPartAfterUsers(p);
    if (part.isEmpty() || listForm(part, folds) == QLatin1String("shared"))
        return false;
    const bool homeUnderUsers = h.size() > usersPrefix.size() && listForm(h.left(usersPrefix.size()), folds) == usersPrefix;
    if (homeUnderUsers) {
        const QString homePart = firstPartAfterUsers(h);
        if (!homePart.isEmpty())
            return part != homePart;
    }
    return true;
}

bool isLarkspanDataOn(const QString& p, const QString& h, const HostRules& host)
{
    if (!isInside(p, h))
        return false;
    const QString rel = listForm(p.mid(h.size()), host.folds);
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

bool isHomeContentBlockedOn(const QString& p, const QString& h, const HostRules& host)
{
    if (h.isEmpty() || h == QLatin1String("/") || !isInside(p, h) || p == h)
        return false;
    // The home is compared exactly where the host's names do not fold; what
    // lies below it is matched against the folder names in any case.
    const QString rel = listForm(p.mid(h.size()), host.folds);
    for (const QString& name : personalHomeFolders()) {
        const QString folder = QLatin1Char('/') + name;
        if (!isInside(rel, folder))
            continue;
        if (name == QLatin1String("downloads") && isStrictlyInside(rel, folder) && hasInstallerExtension(p))
            return false;
        return true;
    }
    if (isInside(rel, QStringLiteral("/.trash")) || isInside(rel, QStringLiteral("/library/mobile documents"))
        || isInside(rel, QStringLiteral("/library/cloudstorage")))
        return true;
    return isLarkspanDataOn(p, h, host);
}

bool isBlockedTreeOn(const QString& p, const QString& h, const HostRules& host)
{
    const QString pl = listForm(p, host.folds);
    for (const QString& tree : systemTrees()) {
        if (!isInside(pl, tree))
            continue;
        const bool homeInTemporaryFolder = h.startsWith(QLatin1String("/private/tmp/")) && isInside(p, h);
        if (!homeInTemporaryFolder)
            return true;
        break;
    }
    return isOtherUserHomeOn(p, h, host) || isHostBlocked(p, pl, h, host) || isHomeContentBlockedOn(p, h, host);
}

bool isExactProtectedNodeOn(const QString& p, const QString& h, const HostRules& host)
{
    const QString pl = listForm(p, host.folds);
    if (exactSystemNodes().contains(pl))
        return true;
    if (!host.usersFolder.isEmpty() && pl == host.usersFolderList)
        return true;
    for (const QString& separate : host.separateHomes) {
        if (p == separate)
            return true;
    }
    if (h.isEmpty() || h == QLatin1String("/"))
        return false;
    if (p == h)
        return true;
    if (!isStrictlyInside(p, h))
        return false;
    const QString rel = listForm(p.mid(h.size()), host.folds);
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

bool isProtectedRootOn(const QString& path, const QString& home, const HostRules& host)
{
    const QString normalized = normalize(path, home);
    if (normalized.isEmpty())
        return true;
    const QString h = comparable(normalize(home, home), host.folds);
    const auto protectedAt = [&](const QString& place) {
        const QString p = comparable(place, host.folds);
        return isBlockedTreeOn(p, h, host) || isExactProtectedNodeOn(p, h, host);
    };
    if (protectedAt(normalized))
        return true;
    // A view (a bind mount of a folder) shows a place under another name:
    // "~/Library/Caches/v" may be "~/Documents". The place is judged too.
    const std::optional<QString> place = MountTable::pathBeyondView(normalized);
    return place && protectedAt(*place);
}

bool isAppleCacheOn(const QString& comparablePath, const HostRules& host)
{
    static const QString prefix = QStringLiteral("/library/caches/");
    const QString p = listForm(comparablePath, host.folds);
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

bool isNamedAppCacheOn(const QString& p, const QString& h, const HostRules& host)
{
    return isInside(p, h) && containsAny(listForm(p, host.folds), namedAppCachesLower());
}

bool isDeveloperJunkOn(const QString& p, const QString& h, const HostRules& host)
{
    if (!isInside(p, h))
        return false;
    const bool folds = host.folds;
    const QString rel = listForm(p.mid(h.size()), folds);
    if (isInside(rel, QStringLiteral("/library/developer/xcode/archives")))
        return false;
    if (rel.startsWith(QLatin1String("/library/developer/")))
        return true;
    const QString pl = listForm(p, folds);
    for (const QString& folder : rebuildableDeveloperFolders()) {
        if (pl.contains(folder + QLatin1Char('/')) || pl.endsWith(folder))
            return true;
    }
    return false;
}

bool isDeletableLocationOn(const QString& path, const QString& home, const HostRules& host)
{
    const QString p = comparable(normalize(path, home), host.folds);
    const QString h = comparable(normalize(home, home), host.folds);
    if (p.isEmpty() || p == QLatin1String("/") || isProtectedRootOn(path, home, host))
        return false;

    const bool folds = host.folds;
    const QString pl = listForm(p, folds);
    const bool homeRules = isUsableHome(h);
    const bool inHome = homeRules && isStrictlyInside(p, h);
    const QString rel = inHome ? listForm(p.mid(h.size()), folds) : QString();
    if (inHome && isStrictlyInside(rel, QStringLiteral("/library/caches")) && !isLarkspanDataOn(p, h, host))
        return true;
    if (inHome && isStrictlyInside(rel, QStringLiteral("/library/logs")))
        return true;
    if (pl.startsWith(QLatin1String("/library/caches/")) && !isAppleCacheOn(p, host))
        return true;
    if (pl.startsWith(QLatin1String("/library/logs/")))
        return true;
    if (!homeRules)
        return false;
    if (inHome && rel.startsWith(QLatin1String("/downloads/")) && hasInstallerExtension(p))
        return true;
    if (inHome && rel.startsWith(QLatin1String("/library/application support/mobilesync/backup/")))
        return true;
    if (isNamedAppCacheOn(p, h, host))
        return true;
    return isDeveloperJunkOn(p, h, host);
}

bool isInsideTrashOn(const QString& path, const QString& home, const HostRules& host)
{
    const QString p = comparable(normalize(path, home), host.folds);
    const QString h = comparable(normalize(home, home), host.folds);
    const bool folds = host.folds;
    if (!h.isEmpty() && isInside(p, h) && isInside(listForm(p.mid(h.size()), folds), QStringLiteral("/.trash")))
        return true;
    if (isInside(p, host.trashFolder))
        return true;
    const QString pl = listForm(p, folds);
    return pl.contains(QLatin1String("/.trashes/")) || pl.endsWith(QLatin1String("/.trashes"))
        || pl.contains(QLatin1String("/.trash/")) || pl.endsWith(QLatin1String("/.trash"))
        || holdsVolumeTrash(pl);
}

} // namespace

QString normalize(const QString& path, const QString& home)
{
    QString result = trimBlanksAndTabs(path);
    if (result == QLatin1String("~") || result.startsWith(QLatin1String("~/")))
        result = home + result.mid(1);
    if (!result.startsWith(QLatin1Char('/')))
        return result;

    // Resolved as a file URL is standardised: by text, links not followed.
    // Dropping a final "/" can bare a blank before it ("/a/b /"); it is
    // trimmed too, and again, so that a normalised path normalises to itself.
    for (;;) {
        const QString resolved = LexicalPath::resolved(result);
        const QString trimmed = trimBlanksAndTabs(resolved);
        if (trimmed == resolved || !trimmed.startsWith(QLatin1Char('/')))
            return resolved;
        result = trimmed;
    }
}

bool isOtherUserHome(const QString& p, const QString& h)
{
    return isOtherUserHomeOn(p, h, hostRules());
}

bool isLarkspanData(const QString& p, const QString& h)
{
    return isLarkspanDataOn(p, h, hostRules());
}

bool isHomeContentBlocked(const QString& p, const QString& h)
{
    return isHomeContentBlockedOn(p, h, hostRules());
}

bool isBlockedTree(const QString& p, const QString& h)
{
    return isBlockedTreeOn(p, h, hostRules());
}

bool isExactProtectedNode(const QString& p, const QString& h)
{
    return isExactProtectedNodeOn(p, h, hostRules());
}

bool isProtectedRoot(const QString& path, const QString& home)
{
    return isProtectedRootOn(path, home, hostRules());
}

bool isAppleCache(const QString& comparablePath)
{
    return isAppleCacheOn(comparablePath, hostRules());
}

bool isNamedAppCache(const QString& p, const QString& h)
{
    return isNamedAppCacheOn(p, h, hostRules());
}

bool isDeveloperJunk(const QString& p, const QString& h)
{
    return isDeveloperJunkOn(p, h, hostRules());
}

bool isDeletableLocation(const QString& path, const QString& home)
{
    return isDeletableLocationOn(path, home, hostRules());
}

bool isInsideTrash(const QString& path, const QString& home)
{
    return isInsideTrashOn(path, home, hostRules());
}

std::optional<QString> bundleIdentifier(const QString& path)
{
    std::optional<QString> best;
    qsizetype bestLabels = 0;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        qsizetype labels = 0;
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
        if (dash > 0) {
            const QString hash = last.mid(dash + 1);
            if (hash.size() >= 8 && isHexDigits(hash))
                return last.left(dash);
        }
    }

    qsizetype at = path.indexOf(QLatin1String(".app/"), 0, Qt::CaseInsensitive);
    if (at < 0)
        at = path.lastIndexOf(QLatin1String(".app"), -1, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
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
            if (part == id || part.startsWith(id + QLatin1Char('.')))
                return true;
        }
    }
    for (const QString& appPath : appPaths) {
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
    for (const QString& id : bundleIDs)
        ids.append(id.toLower());
    QStringList apps;
    apps.reserve(appPaths.size());
    for (const QString& appPath : appPaths)
        apps.append(normalize(appPath, normalizedHome));

    QStringList blocked;
    for (const QString& path : paths) {
        if (belongsToRunningApp(normalize(path, normalizedHome), ids, apps))
            blocked.append(path);
    }
    return blocked;
}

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
    return matches(current);
}

bool isDeviceBackup(const QString& path, const QString& section)
{
    if (path.contains(QLatin1String("/MobileSync/Backup")))
        return true;
    return sectionMentions(section, QStringLiteral("backup"))
        && (sectionMentions(section, QStringLiteral("ios")) || sectionMentions(section, QStringLiteral("ipad"))
            || sectionMentions(section, QStringLiteral("device")));
}

bool isTrash(const QString& path, const QString& home)
{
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
    const HostRules host = hostRules();
    return path.startsWith(QLatin1Char('/')) && isInside(comparable(path, host.folds), host.trashFolder);
}

bool isCache(const QString& path, const QString& /*home*/, const QString& section)
{
    return path.contains(QLatin1String("/Library/Caches"))
        || (path.contains(QLatin1String("/Library/Containers/")) && path.contains(QLatin1String("/Data/Library/Caches")))
        || sectionMentions(section, QStringLiteral("cache"));
}

bool isAppSpecificCache(const QString& path)
{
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
    return containsAny(path, developerPathParts()) || endsWithAny(path, developerPathEndings())
        || sectionMentions(section, QStringLiteral("developer")) || sectionMentions(section, QStringLiteral("xcode"));
}

bool looksLikeAppData(const QString& path)
{
    return containsAny(path, appDataFolders());
}

} // namespace SystemJunkClassifier

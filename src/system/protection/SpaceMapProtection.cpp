// The protection rules of SpaceMapProtection.
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/StartupDiskRoot.h"

#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/PlatformTrash.h"
#include "system/probes/PropertyList.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFile>

#include <algorithm>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace SpaceMapProtection {

// What one evaluation knows besides the path.
struct RuleContext {
    QString scanRoot;  // R, resolved
    QString scanKey;   // RK
    QString homeKey;   // HK, empty for "/"
    std::optional<std::int32_t> rootDevice;
    QStringList runningBundlePaths;
    bool restricted = false;
    HostLayout layout;
    // Where the host's names do not fold, identities (the home, its owner,
    // the scan root) are compared on exact keys; fixed names stay folded.
    bool folds = true;
    QString homeExact;  // exact key of the home, empty for "/"
    QString scanExact;  // exact key of the scan root
    QStringList removableFolders; // keys of the host's drive folders
    QStringList personalFolders;  // exact keys of the user's personal folders
    QStringList trashFolders;     // exact keys of the folders that hold trashed items
};

namespace {

const QSet<QString>& syntheticNames()
{
    static const QSet<QString> names{QStringLiteral("macOS system"), QStringLiteral("Virtual memory"),
                                     QStringLiteral("Purgeable"), QStringLiteral("Other"),
                                     QStringLiteral("System (not readable)")};
    return names;
}

const QSet<QString>& directoryRoots()
{
    static const QSet<QString> roots{QStringLiteral("/applications"), QStringLiteral("/library"),
                                     QStringLiteral("/users"), QStringLiteral("/cores")};
    return roots;
}

const QStringList& homeFolders()
{
    static const QStringList names{QStringLiteral("library"),  QStringLiteral("desktop"),
                                   QStringLiteral("documents"), QStringLiteral("downloads"),
                                   QStringLiteral("movies"),   QStringLiteral("music"),
                                   QStringLiteral("pictures"), QStringLiteral("public"),
                                   QStringLiteral("applications"), QStringLiteral(".trash")};
    return names;
}

const QStringList& volumeMetadata()
{
    static const QStringList names{
        QStringLiteral(".spotlight-v100"), QStringLiteral(".trashes"),     QStringLiteral(".fseventsd"),
        QStringLiteral(".documentrevisions-v100"), QStringLiteral(".temporaryitems"),
        QStringLiteral("backups.backupdb"), QStringLiteral(".mobilebackups"), QStringLiteral(".journal"),
        QStringLiteral(".journal_info_block"), QStringLiteral("system volume information"),
        QStringLiteral("$recycle.bin")};
    return names;
}

const QStringList& systemRoots()
{
    static const QStringList roots{QStringLiteral("/bin"),     QStringLiteral("/sbin"),  QStringLiteral("/usr"),
                                   QStringLiteral("/system"),  QStringLiteral("/opt"),   QStringLiteral("/private"),
                                   QStringLiteral("/tmp"),     QStringLiteral("/etc"),   QStringLiteral("/var"),
                                   QStringLiteral("/library/apple")};
    return roots;
}

bool equalsOrBelow(const QString& key, const QString& root)
{
    return key == root || key.startsWith(root + QLatin1Char('/'));
}

QString lastComponent(const QString& key)
{
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}


// The key in the host's own form: the key itself where names fold, else the
// lexical path, unfolded, with the data-volume prefix removed.
QString hostKey(const QString& path, bool folds)
{
    if (folds)
        return withoutDataPrefix(path);
    const QString l = lexical(path);
    const QString data = QStringLiteral("/system/volumes/data");
    if (l.size() >= data.size() && folded(l.left(data.size())) == data) {
        if (l.size() == data.size())
            return QStringLiteral("/");
        if (l.at(data.size()) == QLatin1Char('/'))
            return l.mid(data.size());
    }
    return l;
}

std::optional<SpaceMapRule> unmappedDataRule(const QString& path, const HostLayout& layout)
{
    const QString f = folded(path);
    const bool homeAutomounts = layout.automountTriggers.contains(QStringLiteral("/home"));
    if (homeAutomounts && equalsOrBelow(f, QStringLiteral("/home")))
        return SpaceMapRule::otherVolume;
    const QString data = QStringLiteral("/system/volumes/data/");
    if (!f.startsWith(data))
        return std::nullopt;
    const QStringList parts = f.mid(data.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || firmlinkNames().contains(parts.first()))
        return std::nullopt;
    if (parts.first() == QLatin1String("home"))
        return SpaceMapRule::otherVolume;
    return SpaceMapRule::systemLocation;
}

// A drive's own Trash folder as this host keeps it: ".Trash" (shared, with
// a folder per user) or ".Trash-<uid>".
bool isDriveTrashName(const QString& name)
{
    if (name == QLatin1String(".trash"))
        return true;
    const QString prefix = QStringLiteral(".trash-");
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (name.at(i).unicode() < '0' || name.at(i).unicode() > '9')
            return false;
    return true;
}

bool isVolumeMetadata(const QString& rel)
{
    for (const QString& name : volumeMetadata())
        if (equalsOrBelow(rel, QLatin1Char('/') + name))
            return true;
    return isDriveTrashName(rel.mid(1).section(QLatin1Char('/'), 0, 0));
}

bool isSystem(const QString& rel, const HostLayout& layout)
{
    for (const QString& root : systemRoots())
        if (equalsOrBelow(rel, root))
            return true;
    for (const QString& root : layout.systemFolders)
        if (equalsOrBelow(rel, folded(root)))
            return true;
    return false;
}

bool isDirectoryRoot(const QString& rel, const HostLayout& layout)
{
    return directoryRoots().contains(rel) || rel == folded(layout.usersFolder);
}

// The Trash folders the platform keeps for this user stay like the home's
// ".Trash" does.
bool isPlatformTrash(const QString& key)
{
    const QString folder = withoutDataPrefix(PlatformTrash::trashFolder());
    const QString root = withoutDataPrefix(PlatformTrash::trashRoot());
    return key == folder || key == root;
}

// The Trash's records and its bookkeeping: the restore records, what is
// being deleted and the size cache. Moving any of them would orphan Trash
// items or corrupt an emptying in progress.
bool isPlatformTrashRecord(const QString& key)
{
    const QString root = withoutDataPrefix(PlatformTrash::trashRoot());
    if (root == QLatin1String("/"))
        return false;
    return equalsOrBelow(key, root + QStringLiteral("/info")) || equalsOrBelow(key, root + QStringLiteral("/expunged"))
        || key == root + QStringLiteral("/directorysizes");
}

// The folders whose entries are trashed items: the platform Trash's, and in
// fixture mode the fixture's own Trash, each as written and as resolved.
// Moving such an item to the Trash again would orphan its record.
QStringList trashFoldersOf(bool folds)
{
    QStringList folders{PlatformTrash::trashFolder()};
    if (const std::optional<QString> fixture = LarkspanRuntime::fixtureHome())
        folders << *fixture + QStringLiteral("/.Trash");
    QStringList keys;
    for (const QString& folder : folders)
        for (const QString& form : {lexical(folder), resolve(folder)})
            if (const QString key = hostKey(form, folds); key != QLatin1String("/") && !keys.contains(key))
                keys << key;
    return keys;
}

bool isInsideTrash(const QString& exact, const RuleContext& ctx)
{
    return std::any_of(ctx.trashFolders.cbegin(), ctx.trashFolders.cend(),
                       [&exact](const QString& folder) { return exact.startsWith(folder + QLatin1Char('/')); });
}

// The removable drive a key lies on: the direct child of the deepest drive
// folder of the host ("/media/ann/USB" for "/media/ann/USB/x"), none when the
// key is not strictly inside one.
std::optional<QString> removableVolumeOf(const QString& key, const RuleContext& ctx)
{
    QString deepest;
    for (const QString& folder : ctx.removableFolders)
        if (key.startsWith(folder + QLatin1Char('/')) && folder.size() > deepest.size())
            deepest = folder;
    if (deepest.isEmpty())
        return std::nullopt;
    return deepest + QLatin1Char('/') + key.mid(deepest.size() + 1).section(QLatin1Char('/'), 0, 0);
}

bool isHomeFolder(const QString& rel, const QString& homeKey, const QString& exact, const RuleContext& ctx)
{
    if (homeKey.isEmpty())
        return false;
    // A home that differs only in case or spelling is another person's.
    if (!ctx.folds && !equalsOrBelow(exact, ctx.homeExact))
        return false;
    if (rel == homeKey)
        return true;
    for (const QString& name : homeFolders())
        if (rel == homeKey + QLatin1Char('/') + name)
            return true;
    return false;
}

bool isCloudRoot(const QString& rel, const QString& homeKey)
{
    if (homeKey.isEmpty())
        return false;
    const QString documents = homeKey + QStringLiteral("/library/mobile documents");
    const QString storage = homeKey + QStringLiteral("/library/cloudstorage");
    for (const QString& root : {documents, storage}) {
        if (rel == root)
            return true;
        if (rel.startsWith(root + QLatin1Char('/')) && !rel.mid(root.size() + 1).contains(QLatin1Char('/')))
            return true;
    }
    return false;
}

// `key` in a home below the homes folder `usersKey` (a folded key) other than
// the one `homeKey` ends with. Keys in the host's own form: where names do
// not fold, "Ann" is not "ann".
bool isOtherUserUnder(const QString& key, const QString& usersKey, const QString& homeKey, bool sharedAllowed)
{
    if (key.size() <= usersKey.size() || key.at(usersKey.size()) != QLatin1Char('/')
        || folded(key.left(usersKey.size())) != usersKey)
        return false;
    const QStringList parts = key.mid(usersKey.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    if (sharedAllowed && parts.first().normalized(QString::NormalizationForm_C).toCaseFolded() == QLatin1String("shared"))
        return false;
    return parts.first() != lastComponent(homeKey);
}

bool isOtherUser(const QString& rel, const QString& key, const QString& exact, const RuleContext& ctx)
{
    const QString& homeKey = ctx.folds ? ctx.homeKey : ctx.homeExact;
    if (isOtherUserUnder(ctx.folds ? rel : exact, QStringLiteral("/users"), homeKey, true))
        return true;
    // The host's own homes folder ("/home" on Linux), judged on the whole key
    // because that folder is often a volume of its own.
    // The owner is compared with the home's own folder there; a home outside
    // that folder owns none of its homes.
    const QString usersKey = folded(ctx.layout.usersFolder);
    if (usersKey != QLatin1String("/users") && usersKey != QLatin1String("/")) {
        const QString prefix = hostKey(ctx.layout.usersFolder, ctx.folds) + QLatin1Char('/');
        const QString ownHome = homeKey.startsWith(prefix) ? prefix + homeKey.mid(prefix.size()).section(QLatin1Char('/'), 0, 0)
                                                           : QString();
        if (isOtherUserUnder(ctx.folds ? key : exact, usersKey, ownHome, false))
            return true;
    }
    // Homes outside the homes folder (the administrator's).
    for (const QString& separate : ctx.layout.separateHomes) {
        const QString home = hostKey(separate, ctx.folds);
        if (home != QLatin1String("/") && equalsOrBelow(exact, home) && !equalsOrBelow(homeKey, home))
            return true;
    }
    return false;
}

QString runningProgramKey()
{
    static const QString key = [] {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return QString();
        return withoutDataPrefix(QFile::decodeName(QByteArray(buffer, n)));
    }();
    return key;
}

std::optional<QString> bundleIdentifierOf(const QString& bundlePath)
{
    const QVariant info = PropertyList::readFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
    const QVariant identifier = info.toMap().value(QStringLiteral("CFBundleIdentifier"));
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return identifier.toString();
}

bool isOwnApp(const QString& path, const QString& homeKey)
{
    const QString key = withoutDataPrefix(path);
    const QString own = runningProgramKey();
    if (!own.isEmpty() && own != QLatin1String("/") && equalsOrBelow(key, own))
        return true;
    const QString id = QString::fromLatin1(kOwnBundleID);
    if (!homeKey.isEmpty()) {
        const QString support = withoutDataPrefix(homeKey + QStringLiteral("/Library/Application Support/") + id);
        const QString caches = withoutDataPrefix(homeKey + QStringLiteral("/Library/Caches/") + id);
        if (equalsOrBelow(key, support) || equalsOrBelow(key, caches))
            return true;
    }
    for (QString p = lexical(path); p != QLatin1String("/"); p = lexical(p.left(p.lastIndexOf(QLatin1Char('/'))))) {
        if (p.endsWith(QLatin1String(".app")) && lastComponent(p).size() > 4) {
            const std::optional<QString> bundleID = bundleIdentifierOf(p);
            return bundleID && bundleID->compare(id, Qt::CaseInsensitive) == 0;
        }
    }
    return false;
}

// The bundle a running path belongs to: the nearest ".app" folder holding
// it, else the path itself. A running application here is known by its
// program's path, which lies inside its bundle where it has one.
QString bundleOfRunning(const QString& key)
{
    for (QString p = key; p.size() > 1; p = p.left(p.lastIndexOf(QLatin1Char('/')))) {
        if (p.endsWith(QLatin1String(".app")) && lastComponent(p).size() > 4)
            return p;
    }
    return key;
}

// The path lies in a running application's bundle (or is its program, when
// the program lies in no bundle), or holds a running program: either way
// moving it pulls files from under a live process.
bool isInsideRunningApp(const QString& path, const QStringList& running)
{
    const QString key = withoutDataPrefix(path);
    for (const QString& entry : running) {
        const QString program = resolvedKey(entry);
        if (program.isEmpty() || program == QLatin1String("/"))
            continue;
        if (equalsOrBelow(key, bundleOfRunning(program)) || equalsOrBelow(program, key))
            return true;
    }
    return false;
}

std::optional<struct stat> lstatOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (native.isEmpty() || native.contains('\0') || ::lstat(native.constData(), &st) != 0)
        return std::nullopt;
    return st;
}

bool hasRestrictedFlag(const struct stat& st)
{
#ifdef Q_OS_MACOS
    return (st.st_flags & 0x80000) != 0; // the system-restricted flag
#else
    Q_UNUSED(st);
    return false;
#endif
}

// `knownMount`: the caller already knows which mount holds the path.
std::optional<SpaceMapRule> ruleFor(const QString& path, const RuleContext& ctx,
                                    const std::optional<QString>& knownMount = std::nullopt)
{
    const QString key = withoutDataPrefix(path);
    if (equalsOrBelow(key, QStringLiteral("/dev")))
        return SpaceMapRule::systemLocation;
    if (key == QLatin1String("/") || path == QLatin1String("/") || path == QLatin1String("/System/Volumes/Data")
        || path == ctx.scanRoot || key == ctx.scanKey)
        return SpaceMapRule::volumeRoot;
    const QString volumes = QStringLiteral("/volumes/");
    const bool onVolumes = key.startsWith(volumes) && key.size() > volumes.size();
    if (onVolumes && !key.mid(volumes.size()).contains(QLatin1Char('/')))
        return SpaceMapRule::volumeRoot;
    // The host's drive folders hold its removable drives as "/Volumes" does.
    const QString exact = hostKey(path, ctx.folds);
    if (ctx.removableFolders.contains(key))
        return SpaceMapRule::directoryRoot;
    const std::optional<QString> drive = removableVolumeOf(key, ctx);
    if (drive && key == *drive)
        return SpaceMapRule::volumeRoot;
    if (const auto rule = unmappedDataRule(path, ctx.layout))
        return rule;
    const std::optional<QString> mount = knownMount ? knownMount : mountContaining(path);
    if (!mount)
        return SpaceMapRule::systemLocation;
    if (isMountPoint(path, *mount))
        return SpaceMapRule::volumeRoot;
    const QString rel = relativeToMount(key, *mount);
    // The item's own flags and device matter only where the system marks
    // items as its own, or where the caller gave the root's device.
#ifdef Q_OS_MACOS
    const std::optional<struct stat> st = lstatOf(path);
#else
    const std::optional<struct stat> st = ctx.rootDevice ? lstatOf(path) : std::nullopt;
#endif
    if (ctx.restricted || (st && hasRestrictedFlag(*st)) || isVolumeMetadata(rel))
        return SpaceMapRule::systemLocation;
    if (isSystem(rel, ctx.layout) && !fixtureChild(path))
        return SpaceMapRule::systemLocation;
    if (isDirectoryRoot(rel, ctx.layout))
        return SpaceMapRule::directoryRoot;
    if (isPlatformTrashRecord(key) || isInsideTrash(exact, ctx))
        return SpaceMapRule::systemLocation;
    if (isHomeFolder(rel, ctx.homeKey, exact, ctx) || isPlatformTrash(key) || ctx.personalFolders.contains(exact))
        return SpaceMapRule::homeFolder;
    if (isCloudRoot(rel, ctx.homeKey))
        return SpaceMapRule::cloudRoot;
    if (isOtherUser(rel, key, exact, ctx))
        return SpaceMapRule::otherUserHome;
    if (const auto rule = StartupDiskRoot::rule(key, *mount, ctx.layout))
        return rule;
    if (onVolumes && !isInside(key, ctx.scanKey))
        return SpaceMapRule::otherVolume;
    if (drive && !isInside(exact, ctx.scanExact))
        return SpaceMapRule::otherVolume;
    if (ctx.rootDevice && st && path != ctx.scanRoot && static_cast<std::int32_t>(st->st_dev) != *ctx.rootDevice)
        return SpaceMapRule::otherVolume;
    if (isOwnApp(path, ctx.homeKey))
        return SpaceMapRule::ownApp;
    if (isInsideRunningApp(path, ctx.runningBundlePaths))
        return SpaceMapRule::runningAppPackage;
    return std::nullopt;
}

bool protectedTree(const QString& path, const HostLayout& layout)
{
    const QString key = withoutDataPrefix(path);
    if (equalsOrBelow(key, QStringLiteral("/dev")))
        return true;
    const std::optional<QString> mount = mountContaining(path);
    if (!mount)
        return true;
    const QString rel = relativeToMount(key, *mount);
    if (isVolumeMetadata(rel) || (isSystem(rel, layout) && !fixtureChild(path)))
        return true;
    return equalsOrBelow(rel, QStringLiteral("/library"));
}

QString homeKeyOf(const QString& home)
{
    const QString key = withoutDataPrefix(lexical(home));
    return key == QLatin1String("/") ? QString() : key;
}

} // namespace

PreparedRefusal::PreparedRefusal(const QString& scanRoot, const QString& home, std::optional<std::int32_t> rootDevice,
                                 const QStringList& runningBundlePaths, bool restricted)
{
    auto ctx = std::make_shared<RuleContext>();
    ctx->layout = HostLayout::current();
    ctx->scanRoot = resolve(scanRoot);
    ctx->scanKey = withoutDataPrefix(ctx->scanRoot);
    ctx->homeKey = homeKeyOf(home);
    ctx->rootDevice = rootDevice;
    ctx->runningBundlePaths = runningBundlePaths;
    ctx->restricted = restricted;
    ctx->folds = ctx->layout.foldsNames;
    ctx->scanExact = hostKey(ctx->scanRoot, ctx->folds);
    ctx->homeExact = hostKey(home, ctx->folds);
    if (ctx->homeExact == QLatin1String("/"))
        ctx->homeExact.clear();
    for (const QString& folder : ctx->layout.removableMountFolders) {
        const QString key = withoutDataPrefix(folder);
        if (key != QLatin1String("/"))
            ctx->removableFolders << key;
    }
    ctx->trashFolders = trashFoldersOf(ctx->folds);
    if (ctx->layout.personalFolders && !ctx->homeExact.isEmpty()) {
        for (const QString& folder : ctx->layout.personalFolders(lexical(home)))
            ctx->personalFolders << hostKey(folder, ctx->folds);
    }
    m_context = std::move(ctx);
}

std::optional<SpaceMapRule> PreparedRefusal::refusal(const QString& path, const QString& resolved,
                                                     const std::optional<QString>& mount) const
{
    const RuleContext& ctx = *m_context;
    const QString written = lexical(path);
    const std::optional<SpaceMapRule> first = ruleFor(written, ctx, mount);
    std::optional<SpaceMapRule> answer = first;
    if (folded(written) != folded(resolved)) {
        const std::optional<SpaceMapRule> second = ruleFor(resolved, ctx, mount);
        if (second == SpaceMapRule::volumeRoot)
            return second;
        answer = first ? first : second;
    }
    if (answer)
        return answer;
    // A view (a bind mount of a folder) shows a place under another name:
    // the place is judged too.
    if (const std::optional<QString> place = MountTable::pathBeyondView(resolved))
        return ruleFor(*place, ctx);
    return std::nullopt;
}

std::optional<SpaceMapRule> refusal(const QString& path, const QString& scanRoot, const QString& home,
                                    std::optional<std::int32_t> rootDevice,
                                    const QStringList& runningBundlePaths,
                                    const std::optional<QString>& syntheticName, bool restricted)
{
    if (syntheticName && syntheticNames().contains(*syntheticName))
        return SpaceMapRule::syntheticNode;
    return PreparedRefusal(scanRoot, home, rootDevice, runningBundlePaths, restricted).refusal(path, resolve(path));
}

std::optional<QString> cloudContentWarning(const QString& path, const QString& home)
{
    const QString key = withoutDataPrefix(resolve(path));
    const QString homeKey = homeKeyOf(home);
    if (homeKey.isEmpty() || isCloudRoot(key, homeKey))
        return std::nullopt;
    if (key.startsWith(homeKey + QStringLiteral("/library/mobile documents/"))
        || key.startsWith(homeKey + QStringLiteral("/library/cloudstorage/")))
        return QStringLiteral("Stored in iCloud: removing it removes it from all your devices.");
    return std::nullopt;
}

bool refusesProtectedTree(const QString& path)
{
    const HostLayout layout = HostLayout::current();
    const QString written = lexical(path);
    if (protectedTree(written, layout))
        return true;
    const QString resolved = resolve(path);
    if (folded(resolved) == folded(written))
        return false;
    return protectedTree(resolved, layout);
}

} // namespace SpaceMapProtection

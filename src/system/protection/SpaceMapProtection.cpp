// The protection rules of SpaceMapProtection.
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/StartupDiskRoot.h"

#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/PlatformTrash.h"
#include "system/probes/PropertyList.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <climits>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace SpaceMapProtection {

namespace {

const QString kDataPrefix = QStringLiteral("/system/volumes/data");

bool equalsOrBelow(const QString& key, const QString& root)
{
    return key.startsWith(root)
        && (key.size() == root.size() || (key.at(root.size()) == QLatin1Char('/') && root.size() > 1));
}

bool strictlyBelow(const QString& key, const QString& root)
{
    return key.size() > root.size() + 1 && key.startsWith(root) && key.at(root.size()) == QLatin1Char('/');
}

QString lastComponent(const QString& key)
{
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringView firstComponent(const QString& rel)
{
    const QStringView rest = QStringView(rel).mid(1);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash < 0 ? rest : rest.left(slash);
}

// A folded path without the data-volume prefix.
QString stripDataPrefix(const QString& foldedPath)
{
    if (!foldedPath.startsWith(kDataPrefix))
        return foldedPath;
    if (foldedPath.size() == kDataPrefix.size())
        return QStringLiteral("/");
    if (foldedPath.at(kDataPrefix.size()) == QLatin1Char('/'))
        return foldedPath.mid(kDataPrefix.size());
    return foldedPath;
}

// The key in the host's own form: the key itself where names fold, else the
// lexical path, unfolded, with the data-volume prefix removed.
QString exactOf(const QString& lexicalPath, const QString& foldedPath, const QString& key, bool folds)
{
    if (folds)
        return key;
    const QString& l = lexicalPath;
    const qsizetype n = kDataPrefix.size();
    if (foldedPath.startsWith(kDataPrefix) && l.size() >= n && folded(l.left(n)) == kDataPrefix) {
        if (l.size() == n)
            return QStringLiteral("/");
        if (l.at(n) == QLatin1Char('/'))
            return l.mid(n);
    }
    return l;
}

QString hostKey(const QString& path, bool folds)
{
    const QString l = lexical(path);
    const QString f = folded(l);
    return exactOf(l, f, stripDataPrefix(f), folds);
}

} // namespace

// One path in every form the rules compare, worked out once and shared by
// every rule of one check.
struct PathForm {
    QString path;   // lexical
    QString folded; // composed and case-folded, data-volume prefix kept
    QString key;    // the folded form without the data-volume prefix
    QString exact;  // the key in the host's own form

    PathForm(const QString& given, bool folds)
        : path(lexical(given)), folded(path.normalized(QString::NormalizationForm_C).toCaseFolded()),
          key(stripDataPrefix(folded)), exact(exactOf(path, folded, key, folds))
    {
    }
};

// What one evaluation knows besides the path, worked out once per set of
// arguments: every name the rules compare against is already in key form.
struct RuleContext {
    std::shared_ptr<const HostLayout> layout;
    QString scanRoot;  // R, resolved
    QString scanKey;   // RK
    QString homeKey;   // HK, empty for "/"
    std::optional<std::int32_t> rootDevice;
    bool restricted = false;
    // Where the host's names do not fold, identities (the home, its owner,
    // the scan root) are compared on exact keys; fixed names stay folded.
    bool folds = true;
    QString homeExact;          // exact key of the home, empty for "/"
    QString scanExact;          // exact key of the scan root
    QStringList homeForms;      // exact keys of the home as written and resolved
    QStringList scanForms;      // exact keys of the scan root as written and resolved
    // The home lies in one of the host's system folders (an image-based
    // system keeps its homes below "/var"): the home is still the user's.
    bool homeInSystemFolder = false;
    QString dataVolumeKey;
    bool homeAutomounts = false;
    QStringList systemKeys;       // the system folders, folded
    QString usersKey;             // the homes folder, folded
    QString usersExactPrefix;     // the homes folder in the host's form, with "/"
    QStringList separateHomes;    // exact keys of homes outside the homes folder
    QSet<QString> homeFolderKeys; // the home and its named folders, folded
    QStringList cloudKeys;        // the home's cloud folders, folded
    QStringList removableFolders; // keys of the host's drive folders
    QStringList personalFolders;  // exact keys of the user's personal folders
    QStringList trashFolders;     // exact keys of the folders that hold trashed items
    QString trashFolderKey;       // the platform Trash's items folder
    QString trashRootKey;         // the platform Trash
    QStringList trashRecordKeys;  // the Trash's records and bookkeeping
    QString ownSupportKey;        // the program's own folders in the home
    QString ownCachesKey;
    QSet<QString> runningBundles;  // keys of the running programs' bundles
    QSet<QString> runningHolders;  // keys of every folder holding a running program
    // The mount table as it stood when the rules were prepared, when it
    // shows any view (most hosts have none, and then nothing is looked up).
    QList<MountTable::Entry> viewMounts;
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

const QSet<QString>& volumeMetadata()
{
    static const QSet<QString> names{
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

std::optional<SpaceMapRule> unmappedDataRule(const PathForm& form, const RuleContext& ctx)
{
    const QString& f = form.folded;
    if (ctx.homeAutomounts && equalsOrBelow(f, QStringLiteral("/home")))
        return SpaceMapRule::otherVolume;
    if (!f.startsWith(kDataPrefix + QLatin1Char('/')))
        return std::nullopt;
    const QStringList parts = f.mid(kDataPrefix.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || firmlinkNames().contains(parts.first()))
        return std::nullopt;
    if (parts.first() == QLatin1String("home"))
        return SpaceMapRule::otherVolume;
    return SpaceMapRule::systemLocation;
}

// A drive's own Trash folder as this host keeps it: ".Trash" (shared, with
// a folder per user) or ".Trash-<uid>".
bool isDriveTrashName(QStringView name)
{
    if (name == QLatin1String(".trash"))
        return true;
    const QLatin1String prefix(".trash-");
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (name.at(i).unicode() < '0' || name.at(i).unicode() > '9')
            return false;
    return true;
}

bool isVolumeMetadata(const QString& rel)
{
    const QStringView first = firstComponent(rel);
    return volumeMetadata().contains(first.toString()) || isDriveTrashName(first);
}

bool isSystemKey(const QString& key, const QStringList& systemKeys)
{
    return std::any_of(systemKeys.cbegin(), systemKeys.cend(),
                       [&key](const QString& root) { return equalsOrBelow(key, root); });
}

// A system folder, judged both where it lies in its volume and by its
// absolute path: "/srv" on a partition of its own is still "/srv". A drive
// folder's volumes ("/run/media/ann/USB") are judged within the drive only.
bool isSystem(const PathForm& form, const QString& rel, bool onDrive, const RuleContext& ctx)
{
    return isSystemKey(rel, ctx.systemKeys) || (!onDrive && isSystemKey(form.key, ctx.systemKeys));
}

// The user's own place: at or below the home (as written or resolved) and
// within the scope, compared in the host's own form, so another person's
// "/var/home/Ann" is never taken for "/var/home/ann".
bool isUsersPlace(const PathForm& form, const RuleContext& ctx)
{
    if (!ctx.homeInSystemFolder)
        return false;
    const auto at = [&form](const QString& root) { return equalsOrBelow(form.exact, root); };
    if (std::none_of(ctx.homeForms.cbegin(), ctx.homeForms.cend(), at))
        return false;
    return ctx.scanExact == QLatin1String("/") || std::any_of(ctx.scanForms.cbegin(), ctx.scanForms.cend(), at);
}

bool isDirectoryRoot(const QString& rel, const RuleContext& ctx)
{
    return directoryRoots().contains(rel) || rel == ctx.usersKey;
}

// The Trash's records and its bookkeeping (the restore records, what is
// being deleted and the size cache), and the items in it: moving any of them
// would orphan Trash items or corrupt an emptying in progress.
bool isTrashContent(const PathForm& form, const RuleContext& ctx)
{
    for (const QString& record : ctx.trashRecordKeys)
        if (equalsOrBelow(form.key, record))
            return true;
    return std::any_of(ctx.trashFolders.cbegin(), ctx.trashFolders.cend(),
                       [&form](const QString& folder) { return strictlyBelow(form.exact, folder); });
}

// The removable drive a key lies on: the direct child of the deepest drive
// folder of the host ("/media/ann/USB" for "/media/ann/USB/x"), none when the
// key is not strictly inside one.
std::optional<QString> removableVolumeOf(const QString& key, const RuleContext& ctx)
{
    const QString* deepest = nullptr;
    for (const QString& folder : ctx.removableFolders)
        if (strictlyBelow(key, folder) && (!deepest || folder.size() > deepest->size()))
            deepest = &folder;
    if (!deepest)
        return std::nullopt;
    const qsizetype from = deepest->size() + 1;
    const qsizetype slash = key.indexOf(QLatin1Char('/'), from);
    return slash < 0 ? key : key.left(slash);
}

bool isHomeFolder(const PathForm& form, const QString& rel, const RuleContext& ctx)
{
    if (ctx.homeKey.isEmpty())
        return false;
    // A home that differs only in case or spelling is another person's.
    if (!ctx.folds && !equalsOrBelow(form.exact, ctx.homeExact))
        return false;
    return ctx.homeFolderKeys.contains(rel);
}

bool isCloudRoot(const QString& rel, const QStringList& cloudKeys)
{
    for (const QString& root : cloudKeys) {
        if (rel == root)
            return true;
        if (strictlyBelow(rel, root) && rel.indexOf(QLatin1Char('/'), root.size() + 1) < 0)
            return true;
    }
    return false;
}

QStringList cloudKeysOf(const QString& homeKey)
{
    if (homeKey.isEmpty())
        return {};
    return {homeKey + QStringLiteral("/library/mobile documents"), homeKey + QStringLiteral("/library/cloudstorage")};
}

// `key` in a home below the homes folder `usersKey` (a folded key) other than
// the one `homeKey` ends with. Keys in the host's own form: where names do
// not fold, "Ann" is not "ann".
bool isOtherUserUnder(const QString& key, const QString& usersKey, const QString& homeKey, bool sharedAllowed)
{
    if (key.size() <= usersKey.size() + 1 || key.at(usersKey.size()) != QLatin1Char('/')
        || folded(key.left(usersKey.size())) != usersKey)
        return false;
    const qsizetype from = usersKey.size() + 1;
    const qsizetype slash = key.indexOf(QLatin1Char('/'), from);
    const QString owner = key.mid(from, slash < 0 ? -1 : slash - from);
    if (sharedAllowed && owner.normalized(QString::NormalizationForm_C).toCaseFolded() == QLatin1String("shared"))
        return false;
    return owner != lastComponent(homeKey);
}

bool isOtherUser(const PathForm& form, const QString& rel, const RuleContext& ctx)
{
    const QString& homeKey = ctx.folds ? ctx.homeKey : ctx.homeExact;
    if (isOtherUserUnder(ctx.folds ? rel : form.exact, QStringLiteral("/users"), homeKey, true))
        return true;
    // The host's own homes folder ("/home" on Linux), judged on the whole key
    // because that folder is often a volume of its own.
    // The owner is compared with the home's own folder there; a home outside
    // that folder owns none of its homes.
    if (!ctx.usersExactPrefix.isEmpty()) {
        const QString& prefix = ctx.usersExactPrefix;
        const QString ownHome = homeKey.startsWith(prefix) ? prefix + homeKey.mid(prefix.size()).section(QLatin1Char('/'), 0, 0)
                                                           : QString();
        if (isOtherUserUnder(ctx.folds ? form.key : form.exact, ctx.usersKey, ownHome, false))
            return true;
    }
    // Homes outside the homes folder (the administrator's).
    for (const QString& home : ctx.separateHomes)
        if (equalsOrBelow(form.exact, home) && !equalsOrBelow(homeKey, home))
            return true;
    return false;
}

QString runningProgramKey()
{
    static const QString key = [] {
        noteRead(QStringLiteral("/proc/self/exe"));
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
    const QString file = bundlePath + QStringLiteral("/Contents/Info.plist");
    noteRead(file);
    const QVariant info = PropertyList::readFile(file);
    const QVariant identifier = info.toMap().value(QStringLiteral("CFBundleIdentifier"));
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return identifier.toString();
}

// The deepest folder of a path (itself included) named "<something>.app".
std::optional<QString> nearestBundle(const QString& path)
{
    for (qsizetype end = path.size(); end > 1;) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
        const QStringView name = QStringView(path).mid(slash + 1, end - slash - 1);
        if (name.size() > 4 && name.endsWith(QLatin1String(".app")))
            return path.left(end);
        end = slash;
    }
    return std::nullopt;
}

bool isOwnApp(const PathForm& form, const RuleContext& ctx)
{
    const QString& own = runningProgramKey();
    if (!own.isEmpty() && own != QLatin1String("/") && equalsOrBelow(form.key, own))
        return true;
    if (!ctx.ownSupportKey.isEmpty()
        && (equalsOrBelow(form.key, ctx.ownSupportKey) || equalsOrBelow(form.key, ctx.ownCachesKey)))
        return true;
    if (const std::optional<QString> bundle = nearestBundle(form.path)) {
        const std::optional<QString> bundleID = bundleIdentifierOf(*bundle);
        return bundleID && bundleID->compare(QString::fromLatin1(kOwnBundleID), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// The bundle a running path belongs to: the nearest ".app" folder holding
// it, else the path itself. A running application here is known by its
// program's path, which lies inside its bundle where it has one.
QString bundleOfRunning(const QString& key)
{
    return nearestBundle(key).value_or(key);
}

// The path lies in a running application's bundle (or is its program, when
// the program lies in no bundle), or holds a running program: either way
// moving it pulls files from under a live process.
bool isInsideRunningApp(const PathForm& form, const RuleContext& ctx)
{
    if (ctx.runningBundles.isEmpty())
        return false;
    if (ctx.runningHolders.contains(form.key))
        return true;
    for (qsizetype end = form.key.size(); end > 1; end = form.key.lastIndexOf(QLatin1Char('/'), end - 1)) {
        if (ctx.runningBundles.contains(end == form.key.size() ? form.key : form.key.left(end)))
            return true;
    }
    return false;
}

std::optional<struct stat> lstatOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    noteRead(path);
    if (::lstat(native.constData(), &st) != 0)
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

// The key relative to the mount point (folded, as the host names it),
// beginning with "/". Keys on the data volume stay whole, so they share one
// name space with the root's.
QString relativeTo(const QString& key, const QString& mountFolded, const RuleContext& ctx)
{
    if (mountFolded == QLatin1String("/"))
        return key.isEmpty() ? QStringLiteral("/") : key;
    if (mountFolded == ctx.dataVolumeKey)
        return key;
    if (key == mountFolded)
        return QStringLiteral("/");
    if (strictlyBelow(key, mountFolded))
        return key.mid(mountFolded.size());
    return key;
}

// The folded form of a mount point: a walk asks for the same few many times.
QString foldedMount(const QString& mount)
{
    thread_local QString lastMount;
    thread_local QString lastFolded;
    if (lastFolded.isEmpty() || mount != lastMount) {
        lastFolded = folded(mount);
        lastMount = mount;
    }
    return lastFolded;
}

#ifndef Q_OS_MACOS
struct stat statOf(const EntryStat& entry)
{
    struct stat st {};
    st.st_dev = dev_t(entry.device);
    st.st_ino = ino_t(entry.fileID);
    st.st_mode = mode_t(entry.mode);
    return st;
}
#endif

// `knownMount`: the caller already knows which mount holds the path;
// `entry`: what lstat told of it. Rules are asked in order; the first that
// answers decides.
std::optional<SpaceMapRule> ruleFor(const PathForm& form, const RuleContext& ctx,
                                    const std::optional<QString>& knownMount = std::nullopt,
                                    const std::optional<EntryStat>& entry = std::nullopt)
{
    const QString& key = form.key;
    const QString& path = form.path;
    if (equalsOrBelow(key, QStringLiteral("/dev")))
        return SpaceMapRule::systemLocation;
    if (key == QLatin1String("/") || path == QLatin1String("/") || path == QLatin1String("/System/Volumes/Data")
        || path == ctx.scanRoot || key == ctx.scanKey)
        return SpaceMapRule::volumeRoot;
    const QString volumes = QStringLiteral("/volumes/");
    const bool onVolumes = key.startsWith(volumes) && key.size() > volumes.size();
    if (onVolumes && key.indexOf(QLatin1Char('/'), volumes.size()) < 0)
        return SpaceMapRule::volumeRoot;
    // The host's drive folders hold its removable drives as "/Volumes" does.
    if (ctx.removableFolders.contains(key))
        return SpaceMapRule::directoryRoot;
    const std::optional<QString> drive = removableVolumeOf(key, ctx);
    if (drive && key == *drive)
        return SpaceMapRule::volumeRoot;
    if (const auto rule = unmappedDataRule(form, ctx))
        return rule;
    const std::optional<QString> mount = knownMount ? knownMount
                                         : entry    ? mountContaining(path, *entry)
                                                    : mountContaining(path);
    if (!mount)
        return SpaceMapRule::systemLocation;
    const QString mountFolded = foldedMount(*mount);
    if (key.isEmpty() || key == stripDataPrefix(mountFolded))
        return SpaceMapRule::volumeRoot;
    const QString rel = relativeTo(key, mountFolded, ctx);
    // The item's own flags and device matter only where the system marks
    // items as its own, or where the caller gave the root's device.
#ifdef Q_OS_MACOS
    // The flags are no part of what a walk hands in.
    const std::optional<struct stat> st = lstatOf(path);
#else
    std::optional<struct stat> st;
    if (ctx.rootDevice && entry)
        st = statOf(*entry);
    else if (ctx.rootDevice)
        st = lstatOf(path);
#endif
    if (ctx.restricted || (st && hasRestrictedFlag(*st)) || isVolumeMetadata(rel))
        return SpaceMapRule::systemLocation;
    // The Trash's own rule comes before the home's exception below: nothing
    // lifts it.
    if (isTrashContent(form, ctx))
        return SpaceMapRule::systemLocation;
    if (isSystem(form, rel, drive.has_value(), ctx) && !isUsersPlace(form, ctx) && !fixtureChild(path))
        return SpaceMapRule::systemLocation;
    if (isDirectoryRoot(rel, ctx))
        return SpaceMapRule::directoryRoot;
    if (isHomeFolder(form, rel, ctx) || key == ctx.trashFolderKey || key == ctx.trashRootKey
        || ctx.personalFolders.contains(form.exact))
        return SpaceMapRule::homeFolder;
    if (isCloudRoot(rel, ctx.cloudKeys))
        return SpaceMapRule::cloudRoot;
    if (isOtherUser(form, rel, ctx))
        return SpaceMapRule::otherUserHome;
    if (const auto rule = StartupDiskRoot::rule(key, *mount, *ctx.layout))
        return rule;
    if (onVolumes && !isInside(key, ctx.scanKey))
        return SpaceMapRule::otherVolume;
    if (drive && !isInside(form.exact, ctx.scanExact))
        return SpaceMapRule::otherVolume;
    if (ctx.rootDevice && st && path != ctx.scanRoot && static_cast<std::int32_t>(st->st_dev) != *ctx.rootDevice)
        return SpaceMapRule::otherVolume;
    if (isOwnApp(form, ctx))
        return SpaceMapRule::ownApp;
    if (isInsideRunningApp(form, ctx))
        return SpaceMapRule::runningAppPackage;
    return std::nullopt;
}

QString homeKeyOf(const QString& home)
{
    const QString key = withoutDataPrefix(lexical(home));
    return key == QLatin1String("/") ? QString() : key;
}

// Exact keys of a path as written and as resolved, "/" left out.
QStringList formsOf(const QString& path, bool folds)
{
    QStringList keys;
    for (const QString& form : {lexical(path), resolve(path)})
        if (const QString key = hostKey(form, folds); key != QLatin1String("/") && !keys.contains(key))
            keys << key;
    return keys;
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
        for (const QString& key : formsOf(folder, folds))
            if (!keys.contains(key))
                keys << key;
    return keys;
}

QStringList systemKeysOf(const HostLayout& layout)
{
    QStringList keys = systemRoots();
    for (const QString& folder : layout.systemFolders)
        if (const QString key = folded(folder); key != QLatin1String("/") && !keys.contains(key))
            keys << key;
    return keys;
}

std::shared_ptr<const RuleContext> makeContext(const QString& scanRoot, const QString& home,
                                               std::optional<std::int32_t> rootDevice,
                                               const QStringList& runningBundlePaths, bool restricted)
{
    auto ctx = std::make_shared<RuleContext>();
    ctx->layout = HostLayout::current();
    const HostLayout& layout = *ctx->layout;
    ctx->scanRoot = resolve(scanRoot);
    ctx->scanKey = withoutDataPrefix(ctx->scanRoot);
    ctx->homeKey = homeKeyOf(home);
    ctx->rootDevice = rootDevice;
    ctx->restricted = restricted;
    ctx->folds = layout.foldsNames;
    ctx->scanExact = hostKey(ctx->scanRoot, ctx->folds);
    ctx->homeExact = hostKey(home, ctx->folds);
    if (ctx->homeExact == QLatin1String("/"))
        ctx->homeExact.clear();
    ctx->dataVolumeKey = folded(layout.dataVolume);
    ctx->homeAutomounts = layout.automountTriggers.contains(QStringLiteral("/home"));
    ctx->systemKeys = systemKeysOf(layout);
    ctx->usersKey = folded(layout.usersFolder);
    if (ctx->usersKey != QLatin1String("/users") && ctx->usersKey != QLatin1String("/"))
        ctx->usersExactPrefix = hostKey(layout.usersFolder, ctx->folds) + QLatin1Char('/');
    for (const QString& separate : layout.separateHomes)
        if (const QString key = hostKey(separate, ctx->folds); key != QLatin1String("/"))
            ctx->separateHomes << key;
    for (const QString& folder : layout.removableMountFolders) {
        const QString key = withoutDataPrefix(folder);
        if (key != QLatin1String("/"))
            ctx->removableFolders << key;
    }
    if (!ctx->homeKey.isEmpty()) {
        ctx->homeFolderKeys.insert(ctx->homeKey);
        for (const QString& name : homeFolders())
            ctx->homeFolderKeys.insert(ctx->homeKey + QLatin1Char('/') + name);
        ctx->cloudKeys = cloudKeysOf(ctx->homeKey);
        const QString id = QString::fromLatin1(kOwnBundleID);
        ctx->ownSupportKey = withoutDataPrefix(ctx->homeKey + QStringLiteral("/Library/Application Support/") + id);
        ctx->ownCachesKey = withoutDataPrefix(ctx->homeKey + QStringLiteral("/Library/Caches/") + id);
    }
    ctx->trashFolders = trashFoldersOf(ctx->folds);
    ctx->trashFolderKey = withoutDataPrefix(PlatformTrash::trashFolder());
    ctx->trashRootKey = withoutDataPrefix(PlatformTrash::trashRoot());
    if (ctx->trashRootKey != QLatin1String("/"))
        ctx->trashRecordKeys = {ctx->trashRootKey + QStringLiteral("/info"), ctx->trashRootKey + QStringLiteral("/expunged"),
                                ctx->trashRootKey + QStringLiteral("/directorysizes")};
    if (layout.personalFolders && !ctx->homeExact.isEmpty()) {
        noteRead(lexical(home) + QStringLiteral("/.config/user-dirs.dirs"));
        for (const QString& folder : layout.personalFolders(lexical(home)))
            ctx->personalFolders << hostKey(folder, ctx->folds);
    }
    for (const QString& entry : runningBundlePaths) {
        const QString program = resolvedKey(entry);
        if (program.isEmpty() || program == QLatin1String("/"))
            continue;
        ctx->runningBundles.insert(bundleOfRunning(program));
        for (qsizetype end = program.size(); end > 0; end = program.lastIndexOf(QLatin1Char('/'), end - 1))
            ctx->runningHolders.insert(program.left(end));
    }
    noteRead(QStringLiteral("/proc/self/mountinfo"));
    const QList<MountTable::Entry> mounts = MountTable::current();
    if (std::any_of(mounts.cbegin(), mounts.cend(), [](const MountTable::Entry& entry) { return entry.isView(); }))
        ctx->viewMounts = mounts;
    // Whether the home lies in a system folder, where it lies in its volume
    // or by its absolute path, as written or resolved.
    if (!ctx->homeExact.isEmpty()) {
        for (const QString& form : {lexical(home), resolve(home)}) {
            const PathForm homeForm(form, ctx->folds);
            const std::optional<QString> mount = mountContaining(form);
            const QString rel = mount ? relativeTo(homeForm.key, folded(*mount), *ctx) : homeForm.key;
            if (isSystemKey(rel, ctx->systemKeys) || isSystemKey(homeForm.key, ctx->systemKeys))
                ctx->homeInSystemFolder = true;
        }
        ctx->homeForms = formsOf(home, ctx->folds);
        ctx->scanForms = formsOf(scanRoot, ctx->folds);
    }
    return ctx;
}

bool protectedTree(const QString& path, const RuleContext& ctx)
{
    const PathForm form(path, ctx.folds);
    if (equalsOrBelow(form.key, QStringLiteral("/dev")))
        return true;
    const std::optional<QString> mount = mountContaining(form.path);
    if (!mount)
        return true;
    const QString rel = relativeTo(form.key, folded(*mount), ctx);
    if (isVolumeMetadata(rel))
        return true;
    // A folder is judged where it lies in its volume: a volume of its own
    // may be looked at whole.
    if (isSystemKey(rel, ctx.systemKeys) && !isUsersPlace(form, ctx) && !fixtureChild(form.path))
        return true;
    return equalsOrBelow(rel, QStringLiteral("/library"));
}

} // namespace

PreparedRefusal::PreparedRefusal(const QString& scanRoot, const QString& home, std::optional<std::int32_t> rootDevice,
                                 const QStringList& runningBundlePaths, bool restricted)
    : m_context(makeContext(scanRoot, home, rootDevice, runningBundlePaths, restricted))
{
}

std::optional<SpaceMapRule> PreparedRefusal::refusal(const QString& path, const QString& resolved,
                                                     const std::optional<QString>& mount,
                                                     const std::optional<EntryStat>& entry) const
{
    const RuleContext& ctx = *m_context;
    const PathForm written(path, ctx.folds);
    const std::optional<SpaceMapRule> first = ruleFor(written, ctx, mount, entry);
    std::optional<SpaceMapRule> answer = first;
    // Most paths lead where they are written: one form serves both.
    const QString placePath = lexical(resolved);
    if (placePath != written.path) {
        const PathForm place(placePath, ctx.folds);
        if (written.folded != place.folded) {
            // An entry that is no link is the same entry at its place (only
            // its folders led elsewhere); a link's place is its target.
            const std::optional<EntryStat> atPlace =
                entry && !S_ISLNK(entry->mode) ? entry : std::nullopt;
            const std::optional<SpaceMapRule> second = ruleFor(place, ctx, mount, atPlace);
            if (second == SpaceMapRule::volumeRoot)
                return second;
            answer = first ? first : second;
        }
    }
    if (answer)
        return answer;
    // A view (a bind mount of a folder) shows a place under another name:
    // the place is judged too.
    if (ctx.viewMounts.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> beyond = MountTable::pathBeyondView(placePath, ctx.viewMounts))
        return ruleFor(PathForm(*beyond, ctx.folds), ctx);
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
    if (homeKey.isEmpty() || isCloudRoot(key, cloudKeysOf(homeKey)))
        return std::nullopt;
    if (key.startsWith(homeKey + QStringLiteral("/library/mobile documents/"))
        || key.startsWith(homeKey + QStringLiteral("/library/cloudstorage/")))
        return QStringLiteral("Stored in iCloud: removing it removes it from all your devices.");
    return std::nullopt;
}

bool refusesProtectedTree(const QString& path, const QString& home)
{
    const std::shared_ptr<const RuleContext> ctx = makeContext(QStringLiteral("/"), home, std::nullopt, {}, false);
    const QString written = lexical(path);
    if (protectedTree(written, *ctx))
        return true;
    const QString resolved = resolve(path);
    if (folded(resolved) == folded(written))
        return false;
    return protectedTree(resolved, *ctx);
}

bool refusesProtectedTree(const QString& path)
{
    return refusesProtectedTree(path, QDir::homePath());
}

} // namespace SpaceMapProtection

// The path vocabulary of SpaceMapProtection: keys, link resolution and mounts.
#include "system/protection/SpaceMapProtection.h"
#include "platform/LexicalPath.h"

#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace SpaceMapProtection {

struct ScopedPathMemo::Memo {
    QHash<QString, QString> resolved; // lexical path -> resolved
    QHash<QString, MountRead> mounts; // path as asked -> its mount
    QHash<QString, std::optional<QString>> containing; // lexical path -> mount holding it
    QHash<QString, QString> resolvedKeys; // path as given -> key of its resolved form
    std::optional<QSet<QString>> mountPoints; // of the kernel's table, read at first need
};

namespace {

thread_local ScopedPathMemo::Memo* t_memo = nullptr;

const QString kDataVolumeKey = QStringLiteral("/system/volumes/data");

using ReadHook = std::function<void(const QString&)>;

// Set only by tests: a walk's many reads pay one relaxed load without it.
std::atomic_bool readHookSet{false};

QMutex& readHookLock()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<const ReadHook>& readHook() // guarded by readHookLock()
{
    static std::shared_ptr<const ReadHook> hook;
    return hook;
}

// The bytes of a path for a system call; false when the text cannot name a
// file (an embedded NUL would silently shorten it).
bool nativePath(const QString& path, QByteArray* out)
{
    *out = QFile::encodeName(path);
    return !out->isEmpty() && !out->contains('\0');
}

QString parentOf(const QString& lexicalPath)
{
    if (lexicalPath == QLatin1String("/"))
        return lexicalPath;
    return lexical(lexicalPath.left(lexicalPath.lastIndexOf(QLatin1Char('/'))));
}

} // namespace

void setReadHook(std::function<void(const QString& what)> hook)
{
    auto shared = hook ? std::make_shared<const ReadHook>(std::move(hook)) : nullptr;
    QMutexLocker locker(&readHookLock());
    readHookSet.store(shared != nullptr, std::memory_order_release);
    readHook() = std::move(shared);
}

void noteRead(const QString& what)
{
    if (!readHookSet.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const ReadHook> hook;
    {
        QMutexLocker locker(&readHookLock());
        hook = readHook();
    }
    if (hook)
        (*hook)(what);
}

QString lexical(const QString& path)
{
    return LexicalPath::resolved(path);
}

QString folded(const QString& path)
{
    return lexical(path).normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString withoutDataPrefix(const QString& path)
{
    const QString f = folded(path);
    if (f == kDataVolumeKey)
        return QStringLiteral("/");
    if (f.startsWith(kDataVolumeKey + QLatin1Char('/')))
        return f.mid(kDataVolumeKey.size());
    return f;
}

bool isAutomountTrigger(const QString& path)
{
    const std::shared_ptr<const HostLayout> layout = HostLayout::current();
    if (layout->automountTriggers.isEmpty())
        return false;
    const QString f = folded(path);
    for (const QString& trigger : layout->automountTriggers)
        if (f == folded(trigger))
            return true;
    return false;
}

namespace {

QString resolveNow(const QString& l)
{
    QByteArray native;
    if (!nativePath(l, &native))
        return l;
    noteRead(l);
    char buffer[PATH_MAX];
    if (!::realpath(native.constData(), buffer) || buffer[0] == '\0')
        return l;
    return lexical(QFile::decodeName(buffer));
}

EntryStat entryStatOf(const struct stat& st)
{
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint32_t(st.st_mode)};
}

std::optional<EntryStat> lstatLexical(const QString& l)
{
    QByteArray native;
    struct stat st {};
    if (!nativePath(l, &native))
        return std::nullopt;
    noteRead(l);
    if (::lstat(native.constData(), &st) != 0)
        return std::nullopt;
    return entryStatOf(st);
}

// An entry that is not a link leads where its folder leads, plus its name.
// `entry`: what lstat told of it (none: it could not be read).
QString resolveThroughFolder(const QString& l, const std::optional<EntryStat>& entry)
{
    const qsizetype slash = l.lastIndexOf(QLatin1Char('/'));
    if (l == QLatin1String("/") || slash < 0 || !entry || S_ISLNK(entry->mode))
        return resolveNow(l);
    const QString folder = resolve(parentOf(l));
    return lexical(folder + QLatin1Char('/') + l.mid(slash + 1));
}

// resolve() of the lexical path; `entry` is read only where it is needed.
template <typename ReadEntry>
QString resolveLexical(const QString& l, ReadEntry readEntry)
{
    if (t_memo) {
        const auto found = t_memo->resolved.constFind(l);
        if (found != t_memo->resolved.cend())
            return *found;
    }
    if (isAutomountTrigger(l))
        return l;
    if (!t_memo)
        return resolveNow(l);
    const QString resolved = resolveThroughFolder(l, readEntry());
    t_memo->resolved.insert(l, resolved);
    return resolved;
}

} // namespace

ScopedPathMemo::ScopedPathMemo() : m_memo(std::make_unique<Memo>()), m_previous(t_memo)
{
    t_memo = m_memo.get();
}

ScopedPathMemo::~ScopedPathMemo()
{
    t_memo = m_previous;
}

QString resolve(const QString& path)
{
    const QString l = lexical(path);
    return resolveLexical(l, [&l] { return lstatLexical(l); });
}

QString resolve(const QString& path, const EntryStat& entry)
{
    const QString l = lexical(path);
    if (t_memo)
        return resolveLexical(l, [&entry] { return std::optional<EntryStat>(entry); });
    // The entry as read, even when it has been replaced since: what is
    // judged is what the caller's walk saw.
    if (isAutomountTrigger(l))
        return l;
    return resolveThroughFolder(l, entry);
}

std::optional<EntryStat> entryStat(const QString& path)
{
    return lstatLexical(lexical(path));
}

MountRead readMount(const QString& path)
{
    if (t_memo) {
        const auto found = t_memo->mounts.constFind(path);
        if (found != t_memo->mounts.cend())
            return *found;
        ScopedPathMemo::Memo* memo = std::exchange(t_memo, nullptr);
        const MountRead read = readMount(path);
        t_memo = memo;
        memo->mounts.insert(path, read);
        return read;
    }
    QByteArray native;
    if (!nativePath(path, &native))
        return {};
    const std::shared_ptr<const HostLayout> layout = HostLayout::current();
    noteRead(path);
    MountRead read = layout->mountOf ? layout->mountOf(path) : MountRead{};
    if (read.kind == MountRead::Kind::Mounted) {
        if (read.mountPoint.isEmpty())
            return {};
        read.mountPoint = lexical(read.mountPoint);
    }
    return read;
}

QString resolvedKey(const QString& path)
{
    if (!t_memo)
        return withoutDataPrefix(resolve(path));
    const auto found = t_memo->resolvedKeys.constFind(path);
    if (found != t_memo->resolvedKeys.cend())
        return *found;
    const QString key = withoutDataPrefix(resolve(path));
    t_memo->resolvedKeys.insert(path, key);
    return key;
}

namespace {

// Whether the layout asks the kernel's own table (not a stand-in).
bool kernelMounts(const HostLayout& layout)
{
    using MountOf = MountTable::Lookup (*)(const QString&);
    const MountOf* target = layout.mountOf.target<MountOf>();
    return target && *target == &MountTable::mountOf;
}

// Under a memo, the mount of an existing entry that is no link, from its
// folder's: the entry's own place (its folder's place plus its name) when
// that is a mount point, else the folder's mount. A folder's mount is read
// once for all its entries. Nothing when it cannot be worked out so.
std::optional<MountRead> mountFromFolder(const QString& c)
{
    if (!t_memo || c == QLatin1String("/") || !kernelMounts(*HostLayout::current()))
        return std::nullopt;
    const QString folder = parentOf(c);
    const MountRead above = readMount(folder);
    if (above.kind != MountRead::Kind::Mounted)
        return std::nullopt;
    if (!t_memo->mountPoints) {
        noteRead(QStringLiteral("/proc/self/mountinfo"));
        QSet<QString> points;
        for (const MountTable::Entry& entry : MountTable::current())
            points.insert(entry.mountPoint);
        t_memo->mountPoints = std::move(points);
    }
    const QString place = lexical(resolve(folder) + QLatin1Char('/') + c.mid(c.lastIndexOf(QLatin1Char('/')) + 1));
    if (t_memo->mountPoints->contains(place))
        return MountRead{MountRead::Kind::Mounted, place};
    return above;
}

// `known`: what lstat told of the path itself, when the caller read it.
std::optional<QString> mountContainingNow(const QString& lexicalPath, std::optional<EntryStat> known = std::nullopt)
{
    QString c = lexicalPath;
    for (;;) {
        const std::optional<EntryStat> st = known ? std::exchange(known, std::nullopt) : lstatLexical(c);
        const bool exists = st.has_value();
        if (exists && !S_ISLNK(st->mode)) {
            if (const std::optional<MountRead> read = mountFromFolder(c))
                return read->mountPoint;
        }
        if (exists && S_ISLNK(st->mode)) {
            const MountRead read = readMount(parentOf(c));
            if (read.kind == MountRead::Kind::Mounted)
                return read.mountPoint;
            return std::nullopt;
        }
        const MountRead read = readMount(c);
        if (read.kind == MountRead::Kind::Mounted)
            return read.mountPoint;
        if (read.kind == MountRead::Kind::Failed || c == QLatin1String("/"))
            return std::nullopt;
        const QString p = parentOf(c);
        if (p == c)
            return std::nullopt;
        c = p;
    }
}

} // namespace

namespace {

std::optional<QString> mountContainingLexical(const QString& l, const std::optional<EntryStat>& entry)
{
    if (!t_memo)
        return mountContainingNow(l, entry);
    const auto found = t_memo->containing.constFind(l);
    if (found != t_memo->containing.cend())
        return *found;
    const std::optional<QString> mount = mountContainingNow(l, entry);
    t_memo->containing.insert(l, mount);
    return mount;
}

} // namespace

std::optional<QString> mountContaining(const QString& path)
{
    return mountContainingLexical(lexical(path), std::nullopt);
}

std::optional<QString> mountContaining(const QString& path, const EntryStat& entry)
{
    return mountContainingLexical(lexical(path), entry);
}


bool isMountPoint(const QString& path, const QString& mount)
{
    const QString a = withoutDataPrefix(path);
    if (a.isEmpty() || a == QLatin1String("/"))
        return true;
    return a == withoutDataPrefix(mount);
}

QString relativeToMount(const QString& key, const QString& mount)
{
    const QString a = folded(key);
    const QString m = folded(mount);
    if (m == QLatin1String("/"))
        return a.isEmpty() ? QStringLiteral("/") : a;
    // The host's data volume holds the homes: its paths keep their whole
    // key, as the Mac's data volume paths do once the prefix is gone.
    if (m == folded(HostLayout::current()->dataVolume))
        return a;
    if (a == m)
        return QStringLiteral("/");
    if (a.startsWith(m + QLatin1Char('/')))
        return QLatin1Char('/') + a.mid(m.size() + 1);
    return a;
}

bool isInside(const QString& key, const QString& root)
{
    if (root.isEmpty() || root == QLatin1String("/"))
        return false;
    return key == root || key.startsWith(root + QLatin1Char('/'));
}

bool fixtureChild(const QString& path)
{
    const std::optional<QString> home = LarkspanRuntime::fixtureHome();
    if (!home)
        return false;
    // Where the host's names do not fold, "/tmp/F" is another folder than
    // the fixture "/tmp/f", and must not share its exemptions.
    const bool folds = HostLayout::current()->foldsNames;
    const auto form = [folds](const QString& text) { return folds ? folded(text) : lexical(text); };
    const QString f = form(*home);
    QStringList roots{f};
    if (f.startsWith(QLatin1String("/tmp/")))
        roots << QStringLiteral("/private") + f;
    if (f.startsWith(QLatin1String("/private/tmp/")))
        roots << f.mid(8);
    const QString p = form(path);
    for (const QString& root : roots)
        if (p.startsWith(root + QLatin1Char('/')))
            return true;
    return false;
}

QSet<QString> firmlinkNamesFrom(const std::optional<QByteArray>& firmlinksText)
{
    QSet<QString> names{QStringLiteral("appleinternal"), QStringLiteral("applications"), QStringLiteral("library"),
                        QStringLiteral("system"),        QStringLiteral("users"),        QStringLiteral("volumes"),
                        QStringLiteral("cores"),         QStringLiteral("opt"),          QStringLiteral("private"),
                        QStringLiteral("usr")};
    if (!firmlinksText)
        return names;
    const QString text = QString::fromUtf8(*firmlinksText);
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    for (const QString& line : text.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        const QStringList parts = fields.last().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        names.insert(parts.first().normalized(QString::NormalizationForm_C).toCaseFolded());
    }
    return names;
}

const QSet<QString>& firmlinkNames()
{
    static const QSet<QString> names = [] {
        noteRead(QStringLiteral("/usr/share/firmlinks"));
        QFile file(QStringLiteral("/usr/share/firmlinks"));
        if (!file.open(QIODevice::ReadOnly))
            return firmlinkNamesFrom(std::nullopt);
        return firmlinkNamesFrom(file.readAll());
    }();
    return names;
}

} // namespace SpaceMapProtection

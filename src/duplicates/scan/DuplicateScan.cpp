#include "duplicates/scan/DuplicateScan.h"

#include "bigforgotten/rules/Guard.h"
#include "duplicates/rules/DuplicateRules.h"
#include "platform/DirectoryLister.h"
#include "platform/FileNameText.h"
#include "platform/FileStorageTraits.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/ProcessMemory.h"
#include "platform/Sha256.h"
#include "platform/VolumeInfo.h"
#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace DuplicateScan {

namespace {

namespace SMP = SpaceMapProtection;

constexpr std::int64_t kQuickThreshold = 131072;
constexpr std::int64_t kQuickBlock = 65536;
constexpr std::size_t kReadBuffer = 1048576;
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
// Folders listed at once, as the disk scanner reads them.
constexpr int kWalkers = 4;

// ---- Test hooks ------------------------------------------------------------

std::mutex& hookLock()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<const std::function<void(const QByteArray&, bool)>>& beforeReadHook()
{
    static std::shared_ptr<const std::function<void(const QByteArray&, bool)>> hook;
    return hook;
}
std::atomic<bool> g_haveHook{false};
std::atomic<int> g_open{0};
std::atomic<int> g_peak{0};

void beforeRead(const QByteArray& path, bool quick)
{
    if (!g_haveHook.load(std::memory_order_relaxed))
        return;
    std::shared_ptr<const std::function<void(const QByteArray&, bool)>> hook;
    {
        std::lock_guard guard(hookLock());
        hook = beforeReadHook();
    }
    if (hook && *hook)
        (*hook)(path, quick);
}

// An open digest's descriptor, counted while open and closed on every way out.
class OpenFile {
public:
    explicit OpenFile(const QByteArray& path) : m_fd(::open(path.constData(), kOpenFlags))
    {
        if (m_fd < 0)
            return;
        const int now = g_open.fetch_add(1) + 1;
        for (int peak = g_peak.load(); now > peak && !g_peak.compare_exchange_weak(peak, now);) {
        }
    }
    ~OpenFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            g_open.fetch_sub(1);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// ---- Paths -----------------------------------------------------------------

QString folded(const QString& path)
{
    return SMP::folded(path);
}

bool equalsOrBelow(const QString& key, const QString& root)
{
    return key == root || (key.size() > root.size() && key.startsWith(root) && key.at(root.size()) == QLatin1Char('/'));
}

bool validUtf8(const std::string& bytes, QString& text)
{
    text = FileNameText::shown(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const QByteArray back = text.toUtf8();
    return back.size() == qsizetype(bytes.size()) && std::equal(bytes.begin(), bytes.end(), back.constBegin());
}

Listed listedOf(const struct stat& st)
{
    Listed listed;
    const unsigned type = st.st_mode & S_IFMT;
    listed.folder = type == S_IFDIR;
    listed.regular = type == S_IFREG;
    listed.symlink = type == S_IFLNK;
    listed.links = std::uint64_t(st.st_nlink);
    listed.device = std::uint64_t(st.st_dev);
    listed.inode = std::uint64_t(st.st_ino);
    listed.size = std::int64_t(st.st_size);
    listed.modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    return listed;
}

std::optional<Listed> statusOf(const QByteArray& native, const FileStorageTraits::Probe& traits, const QString& path)
{
    struct stat st {};
    if (native.isEmpty() || DirectoryLister::statNoFollow(std::string(native.constData(), size_t(native.size())), &st) != 0)
        return std::nullopt;
    Listed listed = listedOf(st);
    listed.dataless = traits.dataless(path);
    return listed;
}

// ---- The walk --------------------------------------------------------------

const QSet<QString>& packageExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("app"), QStringLiteral("photoslibrary"),
                                          QStringLiteral("musiclibrary"), QStringLiteral("fcpbundle"),
                                          QStringLiteral("logicx")};
    return extensions;
}

// What the walk needs of one entry besides its path: what the listing of its
// folder said of it (the root is read on its own).
struct Pending {
    QString path;
    QByteArray native;
    QString resolved; // links resolved: the parent's resolved form plus the name
    std::optional<Listed> listed;
    bool otherMount = false;
};

struct ScanState {
    std::unordered_set<Inode, InodeHash> takenFiles;   // every regular file taken (and every linked one met)
    std::unordered_set<Inode, InodeHash> seenFolders;  // a folder reached twice is walked once
    std::vector<Candidate> candidates;
    QList<DuplicateSkip> skips;
};

struct Folder;

// One entry judged on its own, without the walk's memory of what it took:
// that part is settled afterwards, in the order of a single depth-first walk,
// so that parallel listing never changes which link is taken or the order of
// the skips.
struct Judged {
    QByteArray native; // the path's bytes, which a candidate keeps; empty for the root
    std::optional<DuplicateSkipReason> early; // before the walk's memory is asked
    std::optional<DuplicateSkipReason> late;  // after it
    bool folder = false;
    bool regular = false;
    bool linked = false; // a regular file with further links
    bool large = false;  // at least the minimum
    std::int64_t size = 0;
    double modified = 0;
    Inode identity;
    std::unique_ptr<Folder> listing; // a folder to walk, listed
};

// A folder's listing as the walk met it: the names that cannot be walked
// (skipped at once, in listing order), then every entry that matters.
struct Folder {
    QString path;
    QByteArray native;
    QString resolved;
    bool unreadable = false;
    std::vector<QString> unnamed; // paths skipped as unreadable while listing
    std::vector<Judged> entries;  // in listing order
};

class Walk {
public:
    Walk(const QString& root, const QString& home, const std::optional<QString>& fixture, std::int64_t minimum,
         ScanState& state, std::stop_token stop)
        : m_root(root), m_home(home), m_fixture(fixture), m_minimum(minimum), m_state(state), m_stop(stop),
          m_traits(FileStorageTraits::current()), m_owned(ownedRoots(home)),
          m_rules(root, home, std::nullopt, {}, false), m_homeRoots(SafetyPolicy::homeRoots(home))
    {
    }

    // False when stopped.
    bool run()
    {
        Pending root{m_root, m_root.toUtf8(), SMP::resolve(m_root), std::nullopt, false};
        root.listed = root.native.size() >= PATH_MAX ? std::nullopt : statusOf(root.native, m_traits, root.path);
        if (root.listed) {
            m_rootDevice = root.listed->device;
            m_rootMount = SMP::mountContaining(root.path);
        }
        Judged top = judge(root, true);
        if (top.listing)
            listAll(top.listing.get());
        // Stopped, what was listed so far is still settled: the answer holds
        // what the walk had met.
        settle(top, root.path, root.native);
        return !m_stop.stop_requested();
    }

private:
    void skip(const QString& path, DuplicateSkipReason reason) { m_state.skips.append({path, reason}); }

    // Everything the walk decides of one entry from the entry alone. Any
    // thread.
    Judged judge(Pending& entry, bool isRoot) const
    {
        Judged judged;
        if (!entry.listed) {
            judged.early = DuplicateSkipReason::unreadable;
            return judged;
        }
        entry.listed->dataless = m_traits.dataless(entry.path);
        const Listed& st = *entry.listed;
        const bool otherVolume = !isRoot && (st.device != m_rootDevice || entry.otherMount);
        judged.folder = st.folder;
        judged.regular = st.regular;
        judged.linked = st.regular && st.links >= 2;
        judged.large = st.size >= m_minimum;
        judged.size = st.size;
        judged.modified = st.modified;
        judged.identity = {st.device, st.inode};

        if (!judged.linked && st.symlink)
            judged.early = DuplicateSkipReason::symlink;
        else if (st.dataless)
            judged.early = DuplicateSkipReason::dataless;
        else if (otherVolume)
            judged.early = DuplicateSkipReason::otherVolume;
        if (judged.early)
            return judged;

        const bool insideFixture = m_fixture && contains(entry.path, *m_fixture);
        if (isSystemRoot(entry.path, insideFixture)) {
            judged.late = DuplicateSkipReason::systemRoot;
            return judged;
        }
        if (st.folder && isPackage(entry.path)) {
            judged.late = DuplicateSkipReason::package;
            return judged;
        }
        if (owns(entry.path, m_owned)) {
            judged.late = DuplicateSkipReason::protected_;
            return judged;
        }
        if (const std::optional<SpaceMapRule> verdict = protection(entry.path, entry.resolved)) {
            const bool keepsOnlyItself = *verdict == SpaceMapRule::directoryRoot
                                         || *verdict == SpaceMapRule::homeFolder || *verdict == SpaceMapRule::cloudRoot
                                         || (*verdict == SpaceMapRule::volumeRoot && entry.path == m_root);
            if (!st.folder || !keepsOnlyItself) {
                judged.late = DuplicateSkipReason::protected_;
                return judged;
            }
        } else if (protectedByPolicy(entry.resolved)) {
            judged.late = DuplicateSkipReason::protected_;
            return judged;
        }
        if (st.folder) {
            judged.listing = std::make_unique<Folder>();
            judged.listing->path = std::move(entry.path);
            judged.listing->native = std::move(entry.native);
            judged.listing->resolved = std::move(entry.resolved);
        } else if (st.regular && m_traits.notDownloaded(entry.path)) {
            judged.late = DuplicateSkipReason::dataless;
        }
        return judged;
    }

    // Applies what the walk remembers, in the order a single depth-first
    // walk meets the entries: children are taken from the last listed.
    void settle(Judged& entry, const QString& path, QByteArray& native)
    {
        if (entry.early)
            return skip(path, *entry.early);
        if (entry.linked) {
            if (m_state.takenFiles.contains(entry.identity))
                return skip(path, DuplicateSkipReason::hardLink);
        } else {
            // The same file under another spelling (overlapping roots, a
            // linked parent, a view of a folder): it was counted already.
            if (entry.regular && m_state.takenFiles.contains(entry.identity))
                return;
            if (entry.folder && m_state.seenFolders.contains(entry.identity))
                return;
        }
        if (entry.late)
            return skip(path, *entry.late);
        if (entry.folder) {
            m_state.seenFolders.insert(entry.identity);
            std::unique_ptr<Folder> folder = std::move(entry.listing);
            if (!folder)
                return;
            if (folder->unreadable)
                return skip(folder->path, DuplicateSkipReason::unreadable);
            for (QString& unnamed : folder->unnamed)
                skip(unnamed, DuplicateSkipReason::unreadable);
            const QString prefix = folder->path == QLatin1String("/") ? QString() : folder->path;
            const QByteArray nativePrefix = folder->native == "/" ? QByteArray() : folder->native;
            for (auto child = folder->entries.rbegin(); child != folder->entries.rend(); ++child) {
                const QByteArrayView name = QByteArrayView(child->native).sliced(nativePrefix.size() + 1);
                settle(*child, prefix + QLatin1Char('/') + FileNameText::shown(name), child->native);
            }
            return;
        }
        if (!entry.regular)
            return; // pipes, sockets, devices
        if (entry.linked)
            m_state.takenFiles.insert(entry.identity);
        if (!entry.large)
            return;
        if (!entry.linked)
            m_state.takenFiles.insert(entry.identity);
        m_state.candidates.push_back(
            {std::move(native), entry.size, entry.modified, entry.identity.device, entry.identity.file});
    }

    // Lists the folder and every folder below it that is to be walked, on a
    // few threads: a folder is taken by whichever is free.
    void listAll(Folder* top)
    {
        std::mutex lock;
        std::condition_variable wake;
        std::vector<Folder*> queue{top};
        int busy = 0;
        const auto worker = [&] {
            std::vector<BulkEntry> entries;
            std::vector<unsigned char> buffer(DirectoryLister::kBufferBytes);
            std::vector<Folder*> found;
            std::unique_lock guard(lock);
            for (;;) {
                wake.wait(guard, [&] { return !queue.empty() || busy == 0 || m_stop.stop_requested(); });
                if (queue.empty() || m_stop.stop_requested()) {
                    wake.notify_all();
                    return;
                }
                Folder* folder = queue.back();
                queue.pop_back();
                ++busy;
                guard.unlock();
                found.clear();
                list(*folder, entries, buffer, found);
                guard.lock();
                --busy;
                queue.insert(queue.end(), found.begin(), found.end());
                wake.notify_all();
            }
        };
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kWalkers));
        std::vector<std::thread> pool;
        for (unsigned i = 1; i < threads; ++i)
            pool.emplace_back(worker);
        worker();
        for (std::thread& thread : pool)
            thread.join();
    }

    // Any thread; the folder is this thread's alone.
    void list(Folder& folder, std::vector<BulkEntry>& entries, std::vector<unsigned char>& buffer,
              std::vector<Folder*>& found) const
    {
        DirectoryLister lister;
        if (lister.open(std::string(folder.native.constData(), size_t(folder.native.size()))) != 0) {
            folder.unreadable = true;
            return;
        }
        entries.clear();
        for (;;) {
            const DirectoryLister::Batch batch = lister.readBatch(buffer.data(), entries);
            if (batch.outcome == DirectoryLister::Outcome::failed) {
                entries.clear();
                folder.unreadable = true;
                return;
            }
            if (batch.outcome == DirectoryLister::Outcome::end)
                break;
        }
        lister.close();
        const QString prefix = folder.path == QLatin1String("/") ? QString() : folder.path;
        const QByteArray nativePrefix = folder.native == "/" ? QByteArray() : folder.native;
        const QString resolvedPrefix = folder.resolved == QLatin1String("/") ? QString() : folder.resolved;
        folder.entries.reserve(entries.size());
        for (BulkEntry& child : entries) {
            if (m_stop.stop_requested())
                break;
            QString name;
            const bool named = validUtf8(child.name, name);
            Pending pending;
            pending.path = prefix + QLatin1Char('/') + name;
            if (!named || child.errored || nativePrefix.size() + 1 + qsizetype(child.name.size()) >= PATH_MAX) {
                folder.unnamed.push_back(std::move(pending.path));
                continue;
            }
            pending.native = nativePrefix + '/' + QByteArrayView(child.name.data(), qsizetype(child.name.size()));
            pending.resolved = resolvedPrefix + QLatin1Char('/') + name;
            Listed listed;
            listed.folder = child.kind == BulkKind::directory;
            listed.regular = child.kind == BulkKind::file;
            listed.symlink = child.kind == BulkKind::symlink;
            listed.links = child.linkCount;
            listed.device = child.device;
            listed.inode = child.fileID;
            listed.size = child.dataLength;
            listed.modified = child.modified;
            pending.listed = listed;
            pending.otherMount = child.mountPoint;
            Judged judged = judge(pending, false);
            // A small file with a single link, a pipe or a device that is not
            // skipped is never a candidate nor remembered: nothing to keep.
            if (!judged.early && !judged.late && !judged.folder && (!judged.regular || (!judged.linked && !judged.large)))
                continue;
            judged.native = judged.listing ? judged.listing->native : std::move(pending.native);
            if (judged.listing)
                found.push_back(judged.listing.get());
            folder.entries.push_back(std::move(judged));
        }
        entries.clear();
    }

    bool isPackage(const QString& path) const
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot > slash + 1 && packageExtensions().contains(path.mid(dot + 1).toLower()))
            return true;
        return m_traits.package && m_traits.package(path);
    }

    // The shared path rules (a home in a system folder is the user's place
    // there, as for every feature).
    std::optional<SpaceMapRule> protection(const QString& path, const QString& resolved) const
    {
        // Every entry the walk judges lies on its root's mount (another mount
        // is skipped before), so the mount is looked up once.
        return m_rules.refusal(path, resolved, m_rootMount);
    }

    bool protectedByPolicy(const QString& resolved) const
    {
        if (SafetyPolicy::canSelectResolved(resolved, m_homeRoots))
            return true;
        const auto rule = BigForgotten::Guard::featureRuleForRoots(resolved, m_homeRoots, {});
        return rule && rule->isProtected();
    }

    QString m_root;
    QString m_home;
    std::optional<QString> m_fixture;
    std::int64_t m_minimum = 0;
    ScanState& m_state;
    std::stop_token m_stop;
    FileStorageTraits::Probe m_traits;
    QStringList m_owned;
    SMP::PreparedRefusal m_rules;
    QStringList m_homeRoots;
    std::uint64_t m_rootDevice = 0;
    std::optional<QString> m_rootMount;
};

// ---- Hashing ---------------------------------------------------------------

// Runs `work(index, buffer)` for every index below `count` on at most
// `limit` threads of its own, each with its own reused buffer; indexes are
// taken in order. Stops handing out indexes once `stop` asks.
void forEachLimited(std::size_t count, int limit, std::stop_token stop,
                    const std::function<void(std::size_t, unsigned char*)>& work)
{
    if (count == 0)
        return;
    const std::size_t threads = std::min<std::size_t>(std::size_t(std::max(limit, 1)), count);
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kReadBuffer);
        for (;;) {
            if (stop.stop_requested())
                return;
            const std::size_t index = next.fetch_add(1);
            if (index >= count)
                return;
            work(index, buffer.get());
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
}

// Ascending by the scalar values of the composed forms.
QByteArray orderKey(const QByteArray& path)
{
    return QString::fromUtf8(path).normalized(QString::NormalizationForm_C).toUtf8();
}

struct Slot {
    enum class State { empty, ready, unreadable };
    State state = State::empty;
    Sha256::Digest digest{};
};

} // namespace

// ---- Public: paths and the gate ---------------------------------------------

QStringList baseSpellings(const QString& path)
{
    const QString f = folded(path);
    QStringList spellings{f};
    if (f.startsWith(QLatin1String("/tmp/")))
        spellings << QStringLiteral("/private") + f;
    if (f.startsWith(QLatin1String("/private/tmp/")))
        spellings << f.mid(8);
    return spellings;
}

bool contains(const QString& path, const QString& folder)
{
    const QString key = folded(path);
    for (const QString& base : baseSpellings(folder))
        if (equalsOrBelow(key, base))
            return true;
    return false;
}

Expected<Done, Failure> enforce(const Gate& gate, const QStringList& paths)
{
    if (gate.isProduction()) {
        if (LarkspanRuntime::isRunningUnitTests())
            return unexpected(Failure{Failure::Kind::refusedInTests, {}});
        return Done{};
    }
    for (const QString& path : paths)
        if (!contains(path, *gate.fixtureRoot))
            return unexpected(Failure{Failure::Kind::rootOutsideFixture, path});
    return Done{};
}

bool isSystemRoot(const QString& path, bool insideFixture)
{
    if (insideFixture)
        return false;
    static const QStringList prefixes{QStringLiteral("/usr"), QStringLiteral("/private"), QStringLiteral("/opt"),
                                      QStringLiteral("/system"), QStringLiteral("/library")};
    const QString key = SMP::withoutDataPrefix(path);
    for (const QString& prefix : prefixes)
        if (equalsOrBelow(key, prefix))
            return true;
    return false;
}

bool package(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1 && packageExtensions().contains(path.mid(dot + 1).toLower()))
        return true;
    return FileStorageTraits::current().package(path);
}

QStringList ownedRoots(const QString& home)
{
    QString base = SMP::withoutDataPrefix(SMP::lexical(home));
    if (base == QLatin1String("/"))
        base.clear();
    const QString id = QString::fromLatin1(SMP::kOwnBundleID);
    return {folded(base + QStringLiteral("/Library/Application Support/") + id),
            folded(base + QStringLiteral("/Library/Caches/") + id)};
}

bool owns(const QString& path, const QStringList& roots)
{
    const QString key = folded(path);
    for (const QString& root : roots)
        if (equalsOrBelow(key, root))
            return true;
    return false;
}

std::optional<DuplicateSkipReason> cloudSkip(const QString& path)
{
    if (FileStorageTraits::current().notDownloaded(path))
        return DuplicateSkipReason::dataless;
    return std::nullopt;
}

bool mountedLocal(const QString& path)
{
    const QByteArray native = path.toUtf8();
    if (native.isEmpty() || native.contains('\0'))
        return true;
    struct statfs fs {};
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    if (VolumeInfo::isNetworkFileSystem(QString::fromStdString(DirectoryLister::fileSystemTypeName(long(fs.f_type)))))
        return false;
    // The mount table names network file systems the magic numbers lump
    // together (a network file system in user space).
    struct statx sx {};
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
        for (const MountTable::Entry& entry : MountTable::current())
            if (entry.mountId == sx.stx_mnt_id)
                return !VolumeInfo::isNetworkFileSystem(entry.fileSystem);
    }
    return true;
}

// ---- Public: the scan --------------------------------------------------------

Expected<Report, Failure> scan(const Request& request, std::stop_token stop)
{
    if (auto gated = enforce(request.gate, request.roots); !gated)
        return unexpected(gated.error());
    Report report;
    if (stop.stop_requested()) {
        report.partial = true;
        return report;
    }
    for (const QString& root : request.roots)
        if (!request.volumes.isLocal || !request.volumes.isLocal(root))
            return unexpected(Failure{Failure::Kind::networkVolume, root});

    const std::optional<QString> fixture = request.gate.fixtureRoot;
    const std::int64_t minimum = request.minimumBytesOverride.value_or(minimumBytes(request.minimum));
    ScanState state;
    for (const QString& root : request.roots) {
        if (!(fixture && contains(root, *fixture)) && isSystemRoot(root, false)) {
            state.skips.append({root, DuplicateSkipReason::systemRoot});
            continue;
        }
        Walk walk(root, request.home, fixture, minimum, state, stop);
        if (!walk.run()) {
            report.skips = std::move(state.skips);
            report.partial = true;
            report.listed = qint64(state.candidates.size());
            return report;
        }
    }
    report.listed = qint64(state.candidates.size());
    state.takenFiles = {};
    state.seenFolders = {};
    // The listings were held on the walk's threads, whose heaps keep what they
    // freed: given back before the grouping builds the report on this one.
    ProcessMemory::releaseFreeHeap();
    HashedGroups hashed = group(std::move(state.candidates), request.concurrency, request.fullHashLimit,
                                *request.clones, state.skips, stop);
    report.groups = std::move(hashed.groups);
    report.partial = hashed.partial;
    report.skips = std::move(state.skips);
    return report;
}

// ---- Public: digests and grouping -------------------------------------------

namespace {

std::optional<Sha256::Digest> digestBytes(const QByteArray& path, std::int64_t size, bool quick,
                                          std::stop_token stop, unsigned char* buffer, bool* stopped,
                                          std::optional<Inode> expected)
{
    if (stopped)
        *stopped = false;
    OpenFile file(path);
    if (file.fd() < 0)
        return std::nullopt;
    // Opened without blocking, read only as a regular file: a pipe put in the
    // file's place is never read.
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (expected && (std::uint64_t(st.st_dev) != expected->device || std::uint64_t(st.st_ino) != expected->file))
        return std::nullopt;
    // A file read whole in one block gains nothing from read-ahead advice.
    if (size > std::int64_t(kReadBuffer))
        ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256 sha;
    // Reads up to `wanted` bytes (all when negative) into the digest; false
    // on a failed read or a stop.
    const auto feed = [&](std::int64_t wanted, std::size_t chunk) -> std::optional<bool> {
        std::int64_t done = 0;
        while (wanted < 0 || done < wanted) {
            beforeRead(path, quick);
            if (stop.stop_requested())
                return std::nullopt;
            const std::size_t ask = wanted < 0 ? chunk : std::size_t(std::min<std::int64_t>(wanted - done, std::int64_t(chunk)));
            const ssize_t n = ::read(file.fd(), buffer, ask);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (n == 0)
                break;
            sha.update(buffer, std::size_t(n));
            done += n;
            // A short read of a local regular file, past its listed size, is
            // its end: the read that would answer nothing is saved.
            if (wanted < 0 && std::size_t(n) < ask && done >= size)
                break;
        }
        return true;
    };
    std::optional<bool> read;
    if (quick && size > kQuickThreshold) {
        read = feed(kQuickBlock, std::size_t(kQuickBlock));
        if (read == true) {
            if (::lseek(file.fd(), off_t(size - kQuickBlock), SEEK_SET) < 0)
                return std::nullopt;
            read = feed(kQuickBlock, std::size_t(kQuickBlock));
        }
    } else {
        read = feed(-1, kReadBuffer);
    }
    if (!read) {
        if (stopped)
            *stopped = true;
        return std::nullopt;
    }
    if (!*read)
        return std::nullopt;
    return sha.finish();
}

} // namespace

std::optional<QString> digest(const QByteArray& path, std::int64_t size, bool quick, std::stop_token stop,
                              std::vector<unsigned char>& buffer, bool* stopped, std::optional<Inode> expected)
{
    if (buffer.size() < kReadBuffer)
        buffer.resize(kReadBuffer);
    const std::optional<Sha256::Digest> bytes = digestBytes(path, size, quick, stop, buffer.data(), stopped, expected);
    if (!bytes)
        return std::nullopt;
    return Sha256::hex(*bytes);
}

HashedGroups group(std::vector<Candidate> candidates, int concurrency, std::optional<int> fullHashLimit,
                   const DuplicateCloneProbe& clones, QList<DuplicateSkip>& skips, std::stop_token stop)
{
    Q_UNUSED(clones);
    HashedGroups answer;
    // Size buckets: only files that share their size are ever opened.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.byteSize < b.byteSize; });
    std::vector<std::size_t> sized;
    for (std::size_t i = 0; i < candidates.size();) {
        std::size_t end = i + 1;
        while (end < candidates.size() && candidates[end].byteSize == candidates[i].byteSize)
            ++end;
        if (end - i >= 2)
            for (std::size_t k = i; k < end; ++k)
                sized.push_back(k);
        i = end;
    }

    // Quick stage.
    std::vector<std::optional<Sha256::Digest>> quick(sized.size());
    std::atomic<bool> quickStopped{false};
    forEachLimited(sized.size(), concurrency, stop, [&](std::size_t i, unsigned char* buffer) {
        const Candidate& c = candidates[sized[i]];
        bool stopped = false;
        quick[i] = digestBytes(c.path, c.byteSize, true, stop, buffer, &stopped, std::nullopt);
        if (stopped)
            quickStopped = true;
    });
    if (quickStopped || stop.stop_requested()) {
        answer.partial = true;
        return answer;
    }

    struct Bucket {
        std::vector<std::size_t> members; // candidate indexes, ascending by path
        QByteArray smallest;
    };
    std::vector<Bucket> buckets;
    {
        // Quick buckets by size and quick digest (files of other sizes never
        // meet), found by sorting rather than by a table of keys.
        std::vector<std::size_t> ready;
        ready.reserve(sized.size());
        for (std::size_t i = 0; i < sized.size(); ++i) {
            if (quick[i])
                ready.push_back(i);
            else
                skips.append({QString::fromUtf8(candidates[sized[i]].path), DuplicateSkipReason::unreadable});
        }
        std::stable_sort(ready.begin(), ready.end(), [&](std::size_t a, std::size_t b) {
            const std::int64_t sa = candidates[sized[a]].byteSize;
            const std::int64_t sb = candidates[sized[b]].byteSize;
            return sa != sb ? sa < sb : *quick[a] < *quick[b];
        });
        for (std::size_t i = 0; i < ready.size();) {
            std::size_t end = i + 1;
            while (end < ready.size() && candidates[sized[ready[end]]].byteSize == candidates[sized[ready[i]]].byteSize
                   && *quick[ready[end]] == *quick[ready[i]])
                ++end;
            if (end - i >= 2) {
                Bucket bucket;
                for (std::size_t k = i; k < end; ++k)
                    bucket.members.push_back(sized[ready[k]]);
                buckets.push_back(std::move(bucket));
            }
            i = end;
        }
    }
    std::erase_if(buckets, [](const Bucket& b) { return b.members.size() < 2; });
    for (Bucket& bucket : buckets) {
        std::vector<std::pair<QByteArray, std::size_t>> keyed;
        for (std::size_t member : bucket.members)
            keyed.emplace_back(orderKey(candidates[member].path), member);
        std::sort(keyed.begin(), keyed.end());
        bucket.members.clear();
        for (const auto& [key, member] : keyed)
            bucket.members.push_back(member);
        bucket.smallest = keyed.front().first;
    }
    std::sort(buckets.begin(), buckets.end(), [](const Bucket& a, const Bucket& b) { return a.smallest < b.smallest; });

    // Selection for full hashing.
    std::size_t selected = 0;
    std::int64_t count = 0;
    while (selected < buckets.size()) {
        if (stop.stop_requested() || (fullHashLimit && count >= *fullHashLimit))
            break;
        count += std::int64_t(buckets[selected].members.size());
        ++selected;
    }
    std::vector<std::size_t> order;
    for (std::size_t b = 0; b < selected; ++b)
        order.insert(order.end(), buckets[b].members.begin(), buckets[b].members.end());

    // Full stage: each result at its candidate's place; empty when stopped.
    // A file of at most the quick threshold was read whole already: its quick
    // digest is its full one.
    std::vector<Slot> slots(order.size());
    forEachLimited(order.size(), concurrency, stop, [&](std::size_t i, unsigned char* buffer) {
        const Candidate& c = candidates[order[i]];
        if (c.byteSize <= kQuickThreshold) {
            const auto at = std::lower_bound(sized.begin(), sized.end(), order[i]);
            slots[i].state = Slot::State::ready;
            slots[i].digest = *quick[std::size_t(at - sized.begin())];
            return;
        }
        bool stopped = false;
        const std::optional<Sha256::Digest> full = digestBytes(c.path, c.byteSize, false, stop, buffer, &stopped, std::nullopt);
        if (stopped)
            return;
        slots[i].state = full ? Slot::State::ready : Slot::State::unreadable;
        if (full)
            slots[i].digest = *full;
    });

    // What only the stages needed goes before the groups are built beside
    // the candidates: a large tree's groups are the scan's largest part.
    std::vector<std::optional<Sha256::Digest>>().swap(quick);
    std::vector<std::size_t>().swap(sized);

    std::size_t at = 0;
    bool cut = false;
    for (std::size_t b = 0; b < selected && !cut; ++b) {
        const Bucket& bucket = buckets[b];
        const std::size_t begin = at;
        at += bucket.members.size();
        for (std::size_t i = begin; i < at; ++i)
            if (slots[i].state == Slot::State::empty)
                cut = true;
        if (cut)
            break;
        std::vector<std::pair<Sha256::Digest, std::vector<std::size_t>>> full;
        for (std::size_t i = begin; i < at; ++i) {
            const Candidate& c = candidates[order[i]];
            if (slots[i].state == Slot::State::unreadable) {
                skips.append({QString::fromUtf8(c.path), DuplicateSkipReason::unreadable});
                continue;
            }
            auto found = std::find_if(full.begin(), full.end(), [&](const auto& f) { return f.first == slots[i].digest; });
            if (found == full.end())
                full.push_back({slots[i].digest, {order[i]}});
            else
                found->second.push_back(order[i]);
        }
        for (const auto& [digestBytes, members] : full) {
            if (members.size() < 2)
                continue;
            DuplicateGroup g;
            g.id = Sha256::hex(digestBytes);
            g.byteSize = candidates[members.front()].byteSize;
            for (std::size_t member : members) {
                Candidate& c = candidates[member];
                g.members.append({QString::fromUtf8(c.path), c.byteSize, c.modified, c.device, c.inode, g.id});
                c.path = QByteArray(); // a large tree's paths are held once, not twice
            }
            answer.groups.append(std::move(g));
        }
    }
    answer.partial = cut || selected < buckets.size();
    std::stable_sort(answer.groups.begin(), answer.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        const std::int64_t ra = reclaimableBytes(a);
        const std::int64_t rb = reclaimableBytes(b);
        if (ra != rb)
            return ra > rb;
        return a.id < b.id;
    });
    return answer;
}

// ---- Public: re-verification ------------------------------------------------

std::optional<Listed> status(const QString& path)
{
    return statusOf(path.toUtf8(), FileStorageTraits::current(), path);
}

Expected<DuplicateReverify, Failure> reverify(const DuplicateFile& recorded, const Gate& gate, std::stop_token stop)
{
    if (stop.stop_requested())
        return unexpected(Failure{Failure::Kind::cancelled, recorded.path});
    if (auto gated = enforce(gate, {recorded.path}); !gated)
        return unexpected(gated.error());
    const std::optional<Listed> now = status(recorded.path);
    if (!now)
        return DuplicateReverify::changed(DuplicateSkipReason::unreadable);
    if (now->symlink)
        return DuplicateReverify::changed(DuplicateSkipReason::symlink);
    if (now->dataless)
        return DuplicateReverify::changed(DuplicateSkipReason::dataless);
    if (const auto reason = cloudSkip(recorded.path))
        return DuplicateReverify::changed(*reason);
    DuplicateFile current{recorded.path, now->size, now->modified, now->device, now->inode, recorded.contentHash};
    if (const DuplicateReverify first = DuplicateRules::reverify(recorded, current); !first.isUnchanged())
        return first;
    std::vector<unsigned char> buffer;
    bool stopped = false;
    const std::optional<QString> full = digest(recorded.path.toUtf8(), now->size, false, stop, buffer, &stopped,
                                               Inode{now->device, now->inode});
    if (stopped)
        return unexpected(Failure{Failure::Kind::cancelled, recorded.path});
    if (!full)
        return DuplicateReverify::changed(DuplicateSkipReason::unreadable);
    current.contentHash = *full;
    return DuplicateRules::reverify(recorded, current);
}

VolumePresence volumePresence(const DuplicateFile& file)
{
    QString path = file.path;
    for (;;) {
        struct stat st {};
        const QByteArray native = path.toUtf8();
        if (DirectoryLister::statNoFollow(std::string(native.constData(), size_t(native.size())), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return std::uint64_t(st.st_dev) != file.device ? VolumePresence::otherDevice
                                                                : VolumePresence::sameDevice;
        } else if ((errno != ENOENT && errno != ENOTDIR) || path == QLatin1String("/")) {
            return VolumePresence::undetermined;
        }
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash <= 0 ? (slash == 0 && path.size() > 1 ? QStringLiteral("/") : QString())
                                          : path.left(slash);
        if (parent.isEmpty() || parent == path)
            return VolumePresence::undetermined;
        path = parent;
    }
}

// ---- Tests ------------------------------------------------------------------

namespace Testing {

void setBeforeRead(std::function<void(const QByteArray&, bool)> hook)
{
    std::lock_guard guard(hookLock());
    beforeReadHook() = hook ? std::make_shared<const std::function<void(const QByteArray&, bool)>>(std::move(hook))
                            : nullptr;
    g_haveHook = beforeReadHook() != nullptr;
}

int peakOpen()
{
    return g_peak.load();
}

int openNow()
{
    return g_open.load();
}

void resetOpenCount()
{
    g_peak = g_open.load();
}

} // namespace Testing

} // namespace DuplicateScan

DuplicateVolumeProbe DuplicateVolumeProbe::mounted()
{
    return {[](const QString& path) { return DuplicateScan::mountedLocal(path); }};
}

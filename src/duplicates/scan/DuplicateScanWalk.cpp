// The walk of the roots: folders listed on a few threads, every entry judged
// against the skip rules, then settled in the order of one depth-first walk.

#include "duplicates/scan/DuplicateScan.h"

#include "bigforgotten/rules/Guard.h"
#include "duplicates/rules/DuplicateRules.h"
#include "duplicates/scan/DuplicateScanSupport.h"
#include "platform/DirectoryLister.h"
#include "platform/FileNameText.h"
#include "platform/FileStorageTraits.h"
#include "platform/ProcessMemory.h"
#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using DuplicateScanSupport::packageExtensions;
using DuplicateScanSupport::statusOf;

namespace DuplicateScan {

namespace {

namespace SMP = SpaceMapProtection;

// Folders listed at once, as the disk scanner reads them.
constexpr int kWalkers = 4;

bool validUtf8(std::string_view bytes, QString& text)
{
    text = FileNameText::shown(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const QByteArray back = text.toUtf8();
    return back.size() == qsizetype(bytes.size()) && std::equal(bytes.begin(), bytes.end(), back.constBegin());
}

// ---- The walk --------------------------------------------------------------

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
    // The candidates' folders and names, held once for all of them.
    std::shared_ptr<DuplicatePath::Table> paths = std::make_shared<DuplicatePath::Table>();
    std::vector<Candidate> candidates;
    QList<DuplicateSkip> skips;
};

struct Folder;

// One entry judged on its own, without the walk's memory of what it took:
// that part is settled afterwards, in the order of a single depth-first walk,
// so that parallel listing never changes which link is taken or the order of
// the skips.
struct Judged {
    std::uint32_t name = 0; // where its name starts in its folder's block; not for the root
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
    Inode identity;
    bool unreadable = false;
    std::vector<QString> unnamed; // paths skipped as unreadable while listing
    QByteArray names;             // the entries' names, as the path table holds them
    std::vector<Judged> entries;  // in listing order
    int table = -1;               // its place in the path table, once a candidate lies in it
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
        const QByteArray rootNative = root.native;
        Judged top = judge(root, true);
        if (top.listing)
            listAll(top.listing.get());
        m_state.candidates.reserve(m_state.candidates.size() + m_large.load());
        // Stopped, what was listed so far is still settled: the answer holds
        // what the walk had met.
        settle(top, nullptr, rootNative);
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
            judged.listing->identity = judged.identity;
        } else if (st.regular && m_traits.notDownloaded(entry.path)) {
            judged.late = DuplicateSkipReason::dataless;
        }
        return judged;
    }

    // An entry's path as text: its folder's and its name; the root's own.
    QString pathOf(const Judged& entry, const Folder* parent) const
    {
        if (!parent)
            return m_root;
        const QString prefix = parent->path == QLatin1String("/") ? QString() : parent->path;
        return prefix + QLatin1Char('/') + FileNameText::shown(DuplicatePath::Table::nameAt(parent->names, entry.name));
    }

    // Applies what the walk remembers, in the order a single depth-first
    // walk meets the entries: children are taken from the last listed.
    // `parent` is the entry's folder, none for the root (whose bytes are
    // `rootNative`).
    void settle(Judged& entry, Folder* parent, const QByteArray& rootNative)
    {
        if (entry.early)
            return skip(pathOf(entry, parent), *entry.early);
        if (entry.linked) {
            if (m_state.takenFiles.contains(entry.identity))
                return skip(pathOf(entry, parent), DuplicateSkipReason::hardLink);
        } else {
            // The same file under another spelling (overlapping roots, a
            // linked parent, a view of a folder): it was counted already.
            if (entry.regular && m_state.takenFiles.contains(entry.identity))
                return;
            if (entry.folder && m_state.seenFolders.contains(entry.identity))
                return;
        }
        if (entry.late)
            return skip(pathOf(entry, parent), *entry.late);
        if (entry.folder) {
            m_state.seenFolders.insert(entry.identity);
            std::unique_ptr<Folder> folder = std::move(entry.listing);
            if (!folder)
                return;
            if (folder->unreadable)
                return skip(folder->path, DuplicateSkipReason::unreadable);
            for (QString& unnamed : folder->unnamed)
                skip(unnamed, DuplicateSkipReason::unreadable);
            for (auto child = folder->entries.rbegin(); child != folder->entries.rend(); ++child)
                settle(*child, folder.get(), rootNative);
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
            {pathIn(parent, entry, rootNative), entry.size, entry.modified, entry.identity.device, entry.identity.file});
    }

    // A candidate's path: its name in its folder's block, which the table
    // takes on with the folder's first candidate.
    DuplicatePath pathIn(Folder* parent, const Judged& entry, const QByteArray& rootNative)
    {
        if (!parent)
            return DuplicatePath::fromNative(rootNative);
        DuplicatePath::Table& table = *m_state.paths;
        if (parent->table < 0) {
            parent->table = int(table.folders.size());
            table.folders.push_back({parent->native == "/" ? parent->native : parent->native + '/', parent->names,
                                     parent->identity.device, parent->identity.file});
        }
        return DuplicatePath(m_state.paths, std::uint32_t(parent->table), entry.name);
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
            NameArena names;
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
                list(*folder, entries, names, buffer, found);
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
    void list(Folder& folder, std::vector<BulkEntry>& entries, NameArena& names, std::vector<unsigned char>& buffer,
              std::vector<Folder*>& found) const
    {
        DirectoryLister lister;
        if (lister.open(std::string(folder.native.constData(), size_t(folder.native.size()))) != 0) {
            folder.unreadable = true;
            return;
        }
        entries.clear();
        names.clear();
        for (;;) {
            const DirectoryLister::Batch batch = lister.readBatch(buffer.data(), entries, names);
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
            const QByteArrayView nameBytes(child.name.data(), qsizetype(child.name.size()));
            // Only a folder to walk keeps its path's bytes; a file keeps its
            // name in the folder's block.
            if (child.kind == BulkKind::directory)
                pending.native = nativePrefix + '/' + nameBytes;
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
            judged.name = DuplicatePath::Table::append(folder.names, nameBytes);
            if (judged.listing)
                found.push_back(judged.listing.get());
            else if (judged.regular && judged.large && !judged.early && !judged.late)
                m_large.fetch_add(1, std::memory_order_relaxed);
            folder.entries.push_back(std::move(judged));
        }
        entries.clear();
        // Blocks of the folders that hold candidates outlive the walk.
        folder.names.squeeze();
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
    mutable std::atomic<std::size_t> m_large{0}; // the most candidates the listings may give
};

} // namespace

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

} // namespace DuplicateScan

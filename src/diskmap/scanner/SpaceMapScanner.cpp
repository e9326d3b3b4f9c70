#include "diskmap/scanner/SpaceMapScanner.h"

#include "platform/DirectoryLister.h"
#include "platform/ProcessMemory.h"
#include "system/SpaceMapProtection.h"

#include <QCollator>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SpaceMapScanner {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex& stuckLock()
{
    static std::mutex lock;
    return lock;
}
int stuckCount = 0;

// How many folders may be submitted and not yet taken.
constexpr qint64 kAhead = 32;
constexpr double kProgressInterval = 0.1;

// File systems whose reported allocation is taken as it is, even when 0.
bool reportsAllocation(const std::string& typeName)
{
    return typeName == "apfs" || typeName == "hfs";
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A folder waiting to be read, with its path (held only until it is read).
struct Pending {
    quint32 folder = 0;
    std::string path;
};

QCollator& naturalCollator()
{
    // One per thread: a collator is not safe to share.
    thread_local QCollator collator = [] {
        // The C locale has no collation of its own (it would compare code
        // points and ignore numbers): the language-neutral English one stands in.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English);
        QCollator made(locale);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

// The children of one folder, larger first; equal sizes in natural name
// order; names that compare equal keep their listing order.
void orderFolder(const ScanTable::View& view, quint32 folderNumber, ScanTable::Order& order, std::mutex& largeLock)
{
    const ScanTable::FolderState& folder = view.folder(folderNumber);
    const quint32 count = folder.childCount;
    if (count < 2)
        return;
    std::vector<quint32> places(count);
    std::iota(places.begin(), places.end(), 0u);
    std::vector<qint64> sizes(count);
    for (quint32 i = 0; i < count; ++i)
        sizes[i] = view.allocatedBytes(folder.firstChild + i);
    std::stable_sort(places.begin(), places.end(), [&](quint32 a, quint32 b) { return sizes[a] > sizes[b]; });

    // Names are consulted only among equal sizes.
    QCollator& collator = naturalCollator();
    std::vector<QString> names;
    std::vector<QCollatorSortKey> keys;
    for (quint32 start = 0; start < count;) {
        quint32 end = start + 1;
        while (end < count && sizes[places[end]] == sizes[places[start]])
            ++end;
        const quint32 run = end - start;
        if (run >= 2) {
            names.clear();
            names.reserve(run);
            for (quint32 i = start; i < end; ++i) {
                const std::string_view bytes = view.name(folder.firstChild + places[i]);
                names.push_back(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
            }
            std::vector<quint32> within(run);
            std::iota(within.begin(), within.end(), 0u);
            if (run <= 8) {
                std::stable_sort(within.begin(), within.end(),
                                 [&](quint32 a, quint32 b) { return collator.compare(names[a], names[b]) < 0; });
            } else {
                keys.clear();
                keys.reserve(run);
                for (const QString& name : names)
                    keys.push_back(collator.sortKey(name));
                std::stable_sort(within.begin(), within.end(),
                                 [&](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
            }
            std::vector<quint32> sorted(run);
            for (quint32 i = 0; i < run; ++i)
                sorted[i] = places[start + within[i]];
            std::copy(sorted.begin(), sorted.end(), places.begin() + start);
        }
        start = end;
    }

    if (count <= std::numeric_limits<quint16>::max()) {
        for (quint32 i = 0; i < count; ++i)
            order.local[folder.firstChild + i] = quint16(places[i]);
    } else {
        std::lock_guard lock(largeLock);
        order.large[folderNumber] = std::move(places);
    }
}

class Walk {
public:
    Walk(const QString& rootPath, const std::atomic_bool* cancelled)
        : m_rootPath(rootPath)
        , m_rootName(rootName(rootPath))
        , m_rootBytes(QFile::encodeName(rootPath).toStdString())
        , m_cancelled(cancelled)
    {
    }

    const std::string& rootBytes() const { return m_rootBytes; }
    bool partial() const { return m_partial || m_table->folder(0).partial; }
    bool cancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }
    ScanTable& table() { return *m_table; }

    // Opens the root (following a link there, unlike every listing) to learn
    // its volume, device and identity.
    bool prepareRoot()
    {
        const int fd = ::open(m_rootBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            m_rootErrno = errno ? errno : EIO;
            m_partial = true;
            return false;
        }
        if (const std::optional<DirectoryLister::Volume> volume = DirectoryLister::volumeOf(fd)) {
            m_estimatesAllocation = !reportsAllocation(volume->typeName);
            if (volume->blockSize != 0)
                m_allocationBlock = volume->blockSize;
        }
        quint64 fileID = 0;
        double modified = 0;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            m_rootDevice = quint64(st.st_dev);
            m_haveRootDevice = true;
            // An entry's file system is its device here.
            m_rootFS = FileSystemID::fromDevice(m_rootDevice);
            fileID = quint64(st.st_ino);
            modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        }
        ::close(fd);
        const QByteArray name = m_rootName.toUtf8();
        m_table = std::make_unique<ScanTable>(m_rootPath, m_rootDevice, std::string_view(name.constData(), name.size()),
                                              fileID, modified);
        return true;
    }

    // The single snapshot of a root that cannot be opened.
    SpaceMapSnapshot unopenedRoot(double elapsed) const
    {
        SpaceMapNode::Fields root;
        root.path = m_rootPath;
        root.name = m_rootName;
        root.isDirectory = true;
        root.isPartial = true;
        root.readErrno = m_rootErrno;
        SpaceMapSnapshot snapshot;
        snapshot.root = SpaceMapNode(root);
        snapshot.finished = true;
        snapshot.partial = true;
        snapshot.elapsed = elapsed;
        snapshot.unreadablePaths = {m_rootPath};
        snapshot.unreadableCount = 1;
        return snapshot;
    }

    // The root with its current totals and no children.
    SpaceMapNode rootTotals() const
    {
        const ScanTable::FolderState& state = m_table->folder(0);
        const std::shared_ptr<const ScanTable::View> view = m_table->view();
        SpaceMapNode::Fields root = SpaceMapNode(view, 0).fields();
        root.allocatedBytes = state.bytes;
        return SpaceMapNode(root);
    }

    // Adds a folder's listing to the tree and returns the subfolders to read.
    std::vector<Pending> add(const Listing& listing, const Pending& folder)
    {
        std::vector<Pending> subfolders;
        const quint32 number = folder.folder;
        if (listing.timedOut || !listing.opened) {
            fail(number, folder.path, listing.timedOut ? ETIMEDOUT : listing.openErrno);
            m_table->mutableFolder(number).partial = true;
            m_partial = true;
            return subfolders;
        }
        if (listing.malformed) {
            m_table->mutableFolder(number).partial = true;
            m_partial = true;
        }
        if (listing.readFailed) {
            m_table->mutableFolder(number).partial = true;
            fail(number, folder.path, listing.readErrno);
            m_partial = true;
        }

        const quint32 firstChild = m_table->recordCount();
        const std::string_view prefix = folder.path == "/" ? std::string_view() : std::string_view(folder.path);
        qint64 bytes = 0;
        qint64 files = 0;
        quint32 added = 0;
        std::string childPath;
        for (const BulkEntry& entry : listing.entries) {
            if (cancelled())
                break;
            ScanTable::Input input;
            input.name = entry.name;
            input.fileID = entry.fileID;
            input.device = entry.device != 0 ? entry.device : (m_haveRootDevice ? m_rootDevice : 0);
            input.modified = entry.modified;
            const bool isFolder = entry.kind == BulkKind::directory;
            if (isFolder)
                input.flags |= ScanTable::directory;
            if (entry.kind == BulkKind::symlink)
                input.flags |= ScanTable::symlink;
            if (entry.dataless)
                input.flags |= ScanTable::dataless;

            bool readIt = false;
            if (!(entry.fsid == m_rootFS) || entry.errored) {
                input.flags |= ScanTable::partial;
                m_partial = true;
            } else if (entry.dataless || entry.kind == BulkKind::symlink) {
                // Counted as nothing and never read.
            } else if (isFolder) {
                if (entry.fileID != 0 && !m_seenDirectories.insert(entry.fileID).second) {
                    // Met before (a folder mounted inside itself): not read again.
                } else if (entry.mountPoint) {
                    input.flags |= ScanTable::partial;
                    m_partial = true;
                } else {
                    childPath.assign(prefix).append(1, '/').append(entry.name);
                    readIt = stillOnRootDevice(childPath);
                    if (readIt) {
                        input.allocatedBytes = entry.allocated;
                        bytes += entry.allocated;
                    } else {
                        input.flags |= ScanTable::partial;
                        m_partial = true;
                    }
                }
            } else {
                bool duplicate = false;
                if (entry.kind == BulkKind::file && entry.linkCount >= 2 && !m_seenFiles.insert(entry.fileID).second) {
                    input.flags |= ScanTable::duplicateHardLink;
                    duplicate = true;
                }
                if (!duplicate) {
                    input.allocatedBytes = sizeOf(entry);
                    bytes += input.allocatedBytes;
                    if (entry.kind == BulkKind::file) {
                        input.flags |= ScanTable::countedFile;
                        ++files;
                    }
                }
            }
            const quint32 record = m_table->append(input, number);
            ++added;
            if (readIt)
                subfolders.push_back({m_table->folderNumberOf(record), childPath});
        }
        m_table->setChildren(number, firstChild, added);
        if (bytes != 0 || files != 0) {
            for (quint32 current = number;;) {
                ScanTable::FolderState& state = m_table->mutableFolder(current);
                state.bytes += bytes;
                state.files += files;
                if (current == 0)
                    break;
                current = state.parent;
            }
        }
        return subfolders;
    }

    const QStringList& unreadableFound() const { return m_unreadableFound; }
    qint64 unreadableTotal() const { return m_unreadableTotal; }

    // Every folder that failed, in pre-order of the tree in listing order.
    void collectUnreadable(const ScanTable::View& view, QStringList& paths, qint64& count) const
    {
        paths.clear();
        count = 0;
        if (m_unreadableTotal == 0)
            return;
        std::vector<quint32> stack{0};
        while (!stack.empty()) {
            const quint32 record = stack.back();
            stack.pop_back();
            const ScanTable::FolderState& state = view.folderOf(record);
            if (state.readErrno != 0) {
                ++count;
                if (paths.size() < 20)
                    paths.append(view.path(record));
            }
            for (quint32 i = state.childCount; i-- > 0;) {
                const quint32 child = state.firstChild + i;
                if (view.flags(child) & ScanTable::directory)
                    stack.push_back(child);
            }
        }
    }

private:
    void fail(quint32 number, const std::string& path, qint32 error)
    {
        ScanTable::FolderState& state = m_table->mutableFolder(number);
        if (state.readErrno == 0 && error != 0) {
            ++m_unreadableTotal;
            if (m_unreadableFound.size() < 20)
                m_unreadableFound.append(QString::fromStdString(path));
        }
        state.readErrno = error;
    }

    // The folder is still a folder of the root's device (not replaced by a
    // link or a mount since it was listed).
    bool stillOnRootDevice(const std::string& path) const
    {
        if (!m_haveRootDevice)
            return true;
        struct stat st {};
        if (DirectoryLister::statNoFollow(path, &st) != 0)
            return false;
        return !S_ISLNK(st.st_mode) && quint64(st.st_dev) == m_rootDevice;
    }

    qint64 sizeOf(const BulkEntry& entry) const
    {
        if (entry.allocated != 0 || entry.dataLength <= 0 || entry.kind != BulkKind::file || !m_estimatesAllocation)
            return entry.allocated;
        // A file system that reports no allocation for a file with content:
        // whole blocks of the length.
        const qint64 block = m_allocationBlock < 2 ? 1 : m_allocationBlock;
        const qint64 blocks = entry.dataLength / block + (entry.dataLength % block ? 1 : 0);
        if (blocks > std::numeric_limits<qint64>::max() / block)
            return entry.dataLength;
        return blocks * block;
    }

    QString m_rootPath;
    QString m_rootName;
    std::string m_rootBytes;
    const std::atomic_bool* m_cancelled = nullptr;
    std::unique_ptr<ScanTable> m_table;
    QStringList m_unreadableFound;
    qint64 m_unreadableTotal = 0;
    FileSystemID m_rootFS;
    bool m_estimatesAllocation = false;
    qint64 m_allocationBlock = 4096;
    quint64 m_rootDevice = 0;
    bool m_haveRootDevice = false;
    qint32 m_rootErrno = 0;
    std::unordered_set<quint64> m_seenFiles;
    std::unordered_set<quint64> m_seenDirectories;
    bool m_partial = false;
};

std::shared_ptr<const ScanTable::Order> naturalOrder(const ScanTable& table)
{
    auto order = std::make_shared<ScanTable::Order>();
    order->local.assign(table.recordCount(), 0);
    const std::shared_ptr<const ScanTable::View> view = table.view();
    const std::vector<quint32> folders = table.foldersWithChildren();
    std::mutex largeLock;
    std::atomic_size_t next{0};
    const auto work = [&] {
        for (size_t i = next++; i < folders.size(); i = next++)
            orderFolder(*view, folders[i], *order, largeLock);
    };
    // Threads of our own: the work is short and must not wait behind (or
    // occupy) the shared pool that the caller may be running on.
    const size_t helpers = std::min<size_t>({std::max(std::thread::hardware_concurrency(), 1u) - 1, 7,
                                             folders.size() / 64});
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer helpers; this thread does the rest
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    return order;
}

} // namespace

QString rootName(const QString& lexicalRoot)
{
    if (lexicalRoot == QLatin1String("/") || lexicalRoot == QLatin1String("/System/Volumes/Data"))
        return QStringLiteral("Data");
    return lexicalRoot.section(QLatin1Char('/'), -1);
}

int stuckReaders()
{
    std::lock_guard lock(stuckLock());
    return stuckCount;
}

void changeStuckReaders(int delta)
{
    std::lock_guard lock(stuckLock());
    stuckCount = std::max(stuckCount + delta, 0);
}

void scan(const QString& root, ProgressDetail detail, const Progress& progress, const std::atomic_bool* cancelled,
          const Options& options)
{
    const auto deliver = [&](const SpaceMapSnapshot& snapshot) {
        if (progress)
            progress(snapshot);
    };
    // For the life of the process, nothing read downloads cloud-only content.
    DirectoryLister::disableDatalessMaterialization();
    const Clock::time_point start = Clock::now();
    Walk walk(SpaceMapProtection::lexical(root), cancelled);
    if (!walk.prepareRoot()) {
        deliver(walk.unopenedRoot(secondsSince(start)));
        return;
    }

    const std::shared_ptr<ReadPool> pool = ReadPool::create(options.openTimeout, options.hook);
    // Folders in breadth-first order; the job number of a folder is its
    // position in this list, of which only what is not yet read is kept.
    std::deque<Pending> list;
    list.push_back({0, walk.rootBytes()});
    qint64 base = 0;
    qint64 takePosition = 0;
    qint64 submitPosition = 0;
    bool deliveredOnce = false;
    Clock::time_point lastDelivery = start;

    while (takePosition < base + qint64(list.size()) && !walk.cancelled()) {
        while (submitPosition < base + qint64(list.size()) && submitPosition - takePosition < kAhead) {
            pool->submit(submitPosition, list[size_t(submitPosition - base)].path);
            ++submitPosition;
        }
        const std::optional<Listing> listing = pool->take(takePosition, cancelled);
        if (!listing)
            break;
        const Pending folder = std::move(list.front());
        list.pop_front();
        ++base;
        ++takePosition;
        for (Pending& subfolder : walk.add(*listing, folder))
            list.push_back(std::move(subfolder));

        const bool remaining = takePosition < base + qint64(list.size());
        if (deliveredOnce && remaining && secondsSince(lastDelivery) < kProgressInterval)
            continue;
        SpaceMapSnapshot snapshot;
        snapshot.elapsed = secondsSince(start);
        snapshot.root = detail == ProgressDetail::rootTotals ? walk.rootTotals()
                                                              : SpaceMapNode(walk.table().view(), 0);
        snapshot.partial = walk.partial();
        snapshot.unreadablePaths = walk.unreadableFound();
        snapshot.unreadableCount = walk.unreadableTotal();
        deliver(snapshot);
        deliveredOnce = true;
        lastDelivery = Clock::now();
    }

    const bool wasCancelled = walk.cancelled();
    SpaceMapSnapshot last;
    last.elapsed = secondsSince(start);
    const std::shared_ptr<const ScanTable::View> view =
        walk.table().view(wasCancelled ? nullptr : naturalOrder(walk.table()));
    walk.collectUnreadable(*view, last.unreadablePaths, last.unreadableCount);
    last.root = SpaceMapNode(view, 0);
    last.finished = !wasCancelled;
    last.partial = walk.partial();
    deliver(last);
    pool->shutdown();
    // The listings and the ordering's working set are gone; the heap they
    // grew need not stay resident beside the tree.
    ProcessMemory::releaseFreeHeap();
}

} // namespace SpaceMapScanner

/*
 * Walks a folder tree breadth-first: reader threads list folders ahead of need, while the calling
 * thread adds each listing to one table and sends snapshots from it. Listings are taken by job
 * number, not in the order readers finish, so record numbers and the choice of which hard link
 * counts follow the tree alone. Walk holds the table and the scan's running state, and its root
 * must be prepared before anything is added. Files are put in order in the background during the
 * walk; naturalOrder settles the remaining folders once that work has finished, and the last
 * snapshot carries the result. The count of stuck readers is shared by the whole process and lives
 * behind its own lock.
 */
#include "diskmap/scanner/SpaceMapScanner.h"

#include "diskmap/scanner/FileOrdering.h"
#include "platform/DirectoryLister.h"
#include "platform/FileStorageTraits.h"
#include "platform/FileNameText.h"
#include "platform/ProcessMemory.h"
#include "system/protection/SpaceMapProtection.h"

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
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SpaceMapScanner {

namespace {

using Clock = std::chrono::steady_clock;

// Guards stuckCount. A function-local static is built on first use, even when several threads
// arrive at once, so the order of static initialisation does not matter.
std::mutex& stuckLock()
{
    static std::mutex lock;
    return lock;
}
// Read and written only while holding stuckLock().
int stuckCount = 0;

// How many folders may be submitted and not yet taken.
constexpr qint64 kAhead = 32;
// Seconds between progress snapshots while folders remain; the first snapshot and the one after
// the last folder do not wait for it.
constexpr double kProgressInterval = 0.1;

// Uses the steady clock, so setting the system's time during a scan cannot make an interval
// negative or hold back progress.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A folder waiting to be read, with its path (held only until it is read).
struct Pending {
    // A folder number, which is not a record number: add() gets it from folderNumberOf() once the
    // record exists. The root is 0 in both.
    quint32 folder = 0;
    std::string path;
};

// The children of one folder that holds folders, larger first; equal sizes
// in natural name order; names that compare equal keep their listing order.
// `fileRanks`, when there, is the order of the files among themselves, which
// settles every run of equal sizes without a folder in it.
void orderFolder(const ScanTable::View& view, quint32 folderNumber, const quint32* fileRanks,
                 ScanTable::Order& order, std::mutex& largeLock)
{
    const ScanTable::FolderState& folder = view.folder(folderNumber);
    const quint32 count = folder.childCount;
    if (count < 2)
        return;
    // Places are offsets from firstChild, and only they are sorted; the records stay put. The
    // result {2, 0, 1} shows the record at firstChild + 2 first.
    std::vector<quint32> places(count);
    std::iota(places.begin(), places.end(), 0u);
    std::vector<qint64> sizes(count);
    for (quint32 i = 0; i < count; ++i)
        sizes[i] = view.allocatedBytes(folder.firstChild + i);
    // Names matter only within a run of equal sizes. With sizes 10, 30, 10, place 1 comes first
    // and only places 0 and 2 are compared further.
    sortBySize(
        places, [&](quint32 place) { return sizes[place]; },
        [&](quint32* begin, quint32* end) {
            // Ranks order files against files and say nothing of a folder, so one folder in the
            // run means the whole run is compared by name.
            const bool onlyFiles = fileRanks && std::none_of(begin, end, [&](quint32 place) {
                return (view.flags(folder.firstChild + place) & ScanTable::directory) != 0;
            });
            if (onlyFiles)
                std::sort(begin, end, [&](quint32 a, quint32 b) { return fileRanks[a] < fileRanks[b]; });
            else
                collateRun(begin, end, [&](quint32 place) { return view.name(folder.firstChild + place); });
        });
    // With at most 65535 children the highest place is 65534, which fits 16 bits. Each folder
    // writes only its own range of `local`, so threads ordering different folders need no lock
    // here.
    if (count <= std::numeric_limits<quint16>::max()) {
        for (quint32 i = 0; i < count; ++i)
            order.local[folder.firstChild + i] = quint16(places[i]);
    } else {
        // `large` is one map for all folders, and inserting may rearrange it, so threads take
        // turns.
        std::lock_guard lock(largeLock);
        order.large[folderNumber] = std::move(places);
    }
}

// The state of one scan, changed only by the thread that runs it. prepareRoot() must have returned
// true before table(), rootTotals() or add() is called, since it creates the table they use; after
// a failure only unopenedRoot() has something to give.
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
    // Relaxed is enough because the flag stands alone: no other data is published through it. A
    // null pointer means the scan cannot be cancelled.
    bool cancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }
    ScanTable& table() { return *m_table; }

    // Opens the root (following a link there, unlike every listing) to learn
    // its volume, device and identity.
    bool prepareRoot()
    {
        const int fd = ::open(m_rootBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // The fallback keeps the error non-zero, as 0 would read as no error at all.
            m_rootErrno = errno ? errno : EIO;
            m_partial = true;
            return false;
        }
        // Asked while the descriptor is open; sizeOf() later applies the answer to every file.
        m_counting = FileStorageTraits::countingOf(fd);
        quint64 fileID = 0;
        double modified = 0;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            m_rootDevice = quint64(st.st_dev);
            m_haveRootDevice = true;
            // An entry's file system is its device here.
            m_rootFS = FileSystemID::fromDevice(m_rootDevice);
            fileID = quint64(st.st_ino);
            // 5 s and 500000000 ns become 5.5.
            modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        }
        ::close(fd);
        // A named variable, because the string_view passed to the table points into its bytes and
        // they must last through the call.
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
        root.nativePath = QByteArray::fromStdString(m_rootBytes);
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
        // Takes the running total kept in the folder state. The node is then built from plain
        // fields, so it has no children and does not refer to the table.
        root.allocatedBytes = state.bytes;
        return SpaceMapNode(root);
    }

    // Adds a folder's listing to the tree and returns the subfolders to read;
    // `sizes` gets each added child's size (OrderJob::kFolder for folders).
    std::vector<Pending> add(const Listing& listing, const Pending& folder, std::vector<qint64>& sizes)
    {
        std::vector<Pending> subfolders;
        sizes.clear();
        const quint32 number = folder.folder;
        // Nothing was listed, so no children are set and `sizes` stays empty. What the folder
        // itself occupies was counted when its parent was added, and remains.
        if (listing.timedOut || !listing.opened) {
            fail(number, folder.path, listing.timedOut ? ETIMEDOUT : listing.openErrno);
            m_table->mutableFolder(number).partial = true;
            m_partial = true;
            return subfolders;
        }
        // The entries that did arrive are still added below; the folder is only marked as partly
        // measured. The same holds for a read that failed midway.
        if (listing.malformed) {
            m_table->mutableFolder(number).partial = true;
            m_partial = true;
        }
        if (listing.readFailed) {
            m_table->mutableFolder(number).partial = true;
            fail(number, folder.path, listing.readErrno);
            m_partial = true;
        }

        // A folder's children are one unbroken run of records, so nothing else may be appended
        // until the loop ends. With 10 records and three entries, the children are 10, 11 and 12.
        const quint32 firstChild = m_table->recordCount();
        sizes.reserve(listing.entries.size());
        // An empty prefix for the root "/" makes a child "/a" rather than "//a".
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
            // The order of these cases matters: an entry of another file system or with an error
            // is dismissed first, before its inode number can enter the sets of seen items. It
            // still gets a record, with 0 bytes.
            if (!(entry.fsid == m_rootFS) || entry.errored) {
                input.flags |= ScanTable::partial;
                m_partial = true;
            } else if (entry.dataless || entry.kind == BulkKind::symlink) {
                // Counted as nothing and never read.
            } else if (isFolder) {
                // An inode number of 0 means not reported and is not looked up; otherwise the
                // second such folder would pass for a repeat of the first.
                if (entry.fileID != 0 && !m_seenDirectories.insert(entry.fileID).second) {
                    // Met before (a folder mounted inside itself): not read again.
                } else if (entry.mountPoint) {
                    input.flags |= ScanTable::partial;
                    m_partial = true;
                } else {
                    childPath.assign(prefix).append(1, '/').append(entry.name);
                    // The listing may be out of date by now, so the folder is checked again just
                    // before it is counted and queued.
                    readIt = stillOnRootDevice(childPath);
                    if (readIt) {
                        // The folder's own allocation goes into its record, and through `bytes`
                        // into the folder being added and its ancestors.
                        input.allocatedBytes = entry.allocated;
                        bytes += entry.allocated;
                    } else {
                        input.flags |= ScanTable::partial;
                        m_partial = true;
                    }
                }
            } else {
                bool duplicate = false;
                // The first link met carries the size. Of three links to one file in the tree, the
                // other two are flagged and count 0 bytes and no file. Files with a single link
                // are not remembered, which keeps the set small.
                if (entry.kind == BulkKind::file && entry.linkCount >= 2 && !m_seenFiles.insert(entry.fileID).second) {
                    input.flags |= ScanTable::duplicateHardLink;
                    duplicate = true;
                }
                if (!duplicate) {
                    input.allocatedBytes = sizeOf(entry);
                    bytes += input.allocatedBytes;
                    // Other kinds of entry that get here add their bytes but do not raise the file
                    // count.
                    if (entry.kind == BulkKind::file) {
                        input.flags |= ScanTable::countedFile;
                        ++files;
                    }
                }
            }
            const quint32 record = m_table->append(input, number);
            // One element for each record, in the same order, so index i belongs to firstChild +
            // i.
            sizes.push_back(isFolder ? OrderJob::kFolder : input.allocatedBytes);
            ++added;
            if (readIt)
                subfolders.push_back({m_table->folderNumberOf(record), childPath});
        }
        m_table->setChildren(number, firstChild, added);
        if (bytes != 0 || files != 0) {
            // Carries the listing's sums up to the root, one step for each level rather than for
            // each entry. For folder 5 inside 2 inside 0, all three gain the same bytes and files.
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

    // Failures in the order they were met, for progress snapshots; the final list comes from
    // collectUnreadable().
    const QStringList& unreadableFound() const { return m_unreadableFound; }
    qint64 unreadableTotal() const { return m_unreadableTotal; }

    // Every folder that failed, in pre-order of the tree in listing order.
    void collectUnreadable(const ScanTable::View& view, QStringList& paths, qint64& count) const
    {
        paths.clear();
        count = 0;
        if (m_unreadableTotal == 0)
            return;
        // An explicit stack, so a very deep tree cannot exhaust the thread's call stack.
        std::vector<quint32> stack{0};
        while (!stack.empty()) {
            const quint32 record = stack.back();
            stack.pop_back();
            const ScanTable::FolderState& state = view.folderOf(record);
            if (state.readErrno != 0) {
                ++count;
                // Only the list stops at 20 paths; the count goes on.
                if (paths.size() < 20)
                    paths.append(view.path(record));
            }
            // Pushed last to first, so the first child is popped first and its whole subtree is
            // visited before its sibling: 4, 5, 6 are pushed as 6, 5, 4.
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
        // Counts a folder once, when its error first becomes non-zero; a later error replaces the
        // number without adding to the total.
        if (state.readErrno == 0 && error != 0) {
            ++m_unreadableTotal;
            if (m_unreadableFound.size() < 20)
                m_unreadableFound.append(FileNameText::shown(path));
        }
        state.readErrno = error;
    }

    // The folder is still a folder of the root's device (not replaced by a
    // link or a mount since it was listed).
    bool stillOnRootDevice(const std::string& path) const
    {
        // Without the root's device there is nothing to compare with, so the folder is let
        // through.
        if (!m_haveRootDevice)
            return true;
        struct stat st {};
        if (DirectoryLister::statNoFollow(path, &st) != 0)
            return false;
        return !S_ISLNK(st.st_mode) && quint64(st.st_dev) == m_rootDevice;
    }

    // Regular files are measured by the rule found for the root's volume, from both allocation and
    // data length; anything else counts as allocated.
    qint64 sizeOf(const BulkEntry& entry) const
    {
        if (entry.kind != BulkKind::file)
            return entry.allocated;
        return m_counting.bytes(entry.allocated, entry.dataLength);
    }

    QString m_rootPath;
    QString m_rootName;
    std::string m_rootBytes;
    const std::atomic_bool* m_cancelled = nullptr;
    // Null until prepareRoot() has succeeded.
    std::unique_ptr<ScanTable> m_table;
    QStringList m_unreadableFound;
    qint64 m_unreadableTotal = 0;
    FileSystemID m_rootFS;
    FileStorageTraits::Counting m_counting;
    // Means something only when m_haveRootDevice is true.
    quint64 m_rootDevice = 0;
    bool m_haveRootDevice = false;
    qint32 m_rootErrno = 0;
    // Inode numbers alone are enough as keys, because add() dismisses entries of other file
    // systems before it looks here.
    std::unordered_set<quint64> m_seenFiles;
    std::unordered_set<quint64> m_seenDirectories;
    // Holds for the whole scan and is not reset once set.
    bool m_partial = false;
};

// The order of a finished walk: the folders of files only were ordered
// while it went on; the others are ordered now, on this thread and, for
// many children, a few threads of our own (the work is short and must not
// wait behind, or occupy, the shared pool that the caller may be running on).
std::shared_ptr<const ScanTable::Order> naturalOrder(const ScanTable& table, FileOrdering& files)
{
    auto order = std::make_shared<ScanTable::Order>();
    order->local = files.takeLocal();
    // One slot for each record, sized before any thread starts: the threads write by record
    // number, and the vector must not move under them.
    order->local.resize(table.recordCount(), 0);
    std::unordered_map<quint32, std::vector<quint32>> large = files.takeLarge();
    const std::shared_ptr<const ScanTable::View> view = table.view();
    std::vector<quint32> folders;
    size_t children = 0;
    for (const quint32 folder : table.foldersWithChildren()) {
        const FileOrdering::Settled settled = files.settled(folder);
        if (settled == FileOrdering::Settled::final) {
            // A final order needs no more work. One too long for 16-bit places is moved over; a
            // shorter one is already in `local`.
            if (const auto found = large.find(folder); found != large.end())
                order->large[folder] = std::move(found->second);
            continue;
        }
        folders.push_back(folder);
        children += view->folder(folder).childCount;
    }
    std::mutex largeLock;
    // Each thread claims the next index with one atomic step, so every folder is ordered by
    // exactly one of them.
    std::atomic_size_t next{0};
    const auto work = [&] {
        std::vector<quint32> ranks;
        for (size_t i = next++; i < folders.size(); i = next++) {
            const quint32 folder = folders[i];
            const ScanTable::FolderState& state = view->folder(folder);
            const quint32* fileRanks = nullptr;
            if (files.settled(folder) == FileOrdering::Settled::ranks) {
                if (state.childCount > std::numeric_limits<quint16>::max()) {
                    const auto found = large.find(folder);
                    fileRanks = found != large.end() ? found->second.data() : nullptr;
                } else {
                    // Copied because the ranks sit in the very slots that orderFolder() is about
                    // to overwrite with places. Ranks of larger folders are in `large`, apart from
                    // the result, and can be used where they are.
                    ranks.assign(order->local.begin() + state.firstChild,
                                 order->local.begin() + state.firstChild + state.childCount);
                    fileRanks = ranks.data();
                }
            }
            orderFolder(*view, folder, fileRanks, *order, largeLock);
        }
    };
    // Mostly sorting numbers now: a helper pays only for many children.
    const size_t helpers = std::min<size_t>({std::max(std::thread::hardware_concurrency(), 1u) - 1, 7,
                                             folders.size() / 64, children / 65536});
    // With 8 hardware threads, 640 folders and 200000 children, the limits are 7, 7, 10 and 3, so
    // 3 helpers start. Fewer than 64 folders or 65536 children give none.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer helpers; this thread does the rest
        }
    }
    work();
    // The helpers use this function's local variables by reference, so all must have ended before
    // it returns.
    for (std::thread& thread : threads)
        thread.join();
    return order;
}

} // namespace

QString rootName(const QString& lexicalRoot)
{
    if (lexicalRoot == QLatin1String("/") || lexicalRoot == QLatin1String("/System/Volumes/Data"))
        return QStringLiteral("Data");
    // Expects no slash at the end: "/Users/a" gives "a", but "/Users/a/" would give an empty name.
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
    // Change and limit happen under one lock; a count of 1 changed by -3 becomes 0.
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
    // This comes before the pool is created, so returning here leaves no readers to stop.
    if (!walk.prepareRoot()) {
        deliver(walk.unopenedRoot(secondsSince(start)));
        return;
    }

    const std::shared_ptr<ReadPool> pool = ReadPool::create(options.openTimeout, options.hook);
    // Folders in breadth-first order; the job number of a folder is its
    // position in this list, of which only what is not yet read is kept.
    std::deque<Pending> list;
    list.push_back({0, walk.rootBytes()});
    // The job number of the front of `list`: with base 5 and three folders waiting, jobs 5 to 7
    // are known. It rises with each folder removed, in step with takePosition.
    qint64 base = 0;
    qint64 takePosition = 0;
    qint64 submitPosition = 0;
    bool deliveredOnce = false;
    Clock::time_point lastDelivery = start;
    FileOrdering ordering(pool);
    std::vector<qint64> sizes;

    while (takePosition < base + qint64(list.size()) && !walk.cancelled()) {
        // Keeps readers busy while limiting how many listings can pile up untaken. Listings taken
        // below may add folders, so this runs again on every round.
        while (submitPosition < base + qint64(list.size()) && submitPosition - takePosition < kAhead) {
            pool->submit(submitPosition, list[size_t(submitPosition - base)].path);
            ++submitPosition;
        }
        // Asks for this job number in particular, even if a later folder has been read already.
        std::optional<Listing> listing = pool->take(takePosition, cancelled);
        if (!listing)
            break;
        const Pending folder = std::move(list.front());
        list.pop_front();
        ++base;
        ++takePosition;
        for (Pending& subfolder : walk.add(*listing, folder, sizes))
            list.push_back(std::move(subfolder));
        const ScanTable::FolderState& added = walk.table().folder(folder.folder);
        const auto files = size_t(std::count_if(sizes.begin(), sizes.end(),
                                                [](qint64 size) { return size != OrderJob::kFolder; }));
        // Background ordering is for folders with at least two files and one size for each child.
        // Other folders with children are left to naturalOrder().
        if (!walk.cancelled() && sizes.size() == added.childCount && files >= 2) {
            OrderJob job;
            job.folder = folder.folder;
            job.firstChild = added.firstChild;
            // The listing and the sizes now belong to the job, so `sizes` needs new storage before
            // the next round. A listing that makes no job goes back to the pool instead.
            job.listing = std::move(*listing);
            job.sizes = std::move(sizes);
            ordering.add(std::move(job));
            sizes = ordering.sizeStorage();
        } else {
            pool->recycle(std::move(*listing));
        }

        const bool remaining = takePosition < base + qint64(list.size());
        // The first snapshot goes out as soon as the root has been read, and the one after the
        // last folder is not held back either.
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

    // Read once, so the choice of ordering and the `finished` flag agree even if the flag is set
    // in between.
    const bool wasCancelled = walk.cancelled();
    SpaceMapSnapshot last;
    last.elapsed = secondsSince(start);
    std::shared_ptr<const ScanTable::Order> order;
    if (wasCancelled) {
        ordering.stop();
    } else {
        // Must come before naturalOrder(), which takes over the results of the background work.
        ordering.finish();
        order = naturalOrder(walk.table(), ordering);
    }
    ordering.clear();
    // After a cancelled walk the order is null, and children stay in listing order.
    const std::shared_ptr<const ScanTable::View> view = walk.table().view(std::move(order));
    // Replaces the order of discovery seen in progress snapshots with the order of the tree.
    walk.collectUnreadable(*view, last.unreadablePaths, last.unreadableCount);
    last.root = SpaceMapNode(view, 0);
    last.finished = !wasCancelled;
    last.partial = walk.partial();
    deliver(last);
    // The result has been delivered by now, so ending the readers cannot delay it.
    pool->shutdown();
    // The listings and the ordering's working set are gone; the heap they
    // grew need not stay resident beside the tree.
    ProcessMemory::releaseFreeHeap();
}

} // namespace SpaceMapScanner

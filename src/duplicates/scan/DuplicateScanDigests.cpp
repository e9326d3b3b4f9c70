// Grouping by size and digest: the quick digest of a file's ends, then the
// full one, read on a bounded number of threads.

#include "duplicates/scan/DuplicateScan.h"

#include "duplicates/rules/DuplicateRules.h"
#include "platform/DirectoryLister.h"
#include "platform/FileStorageTraits.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DuplicateScan {

namespace {

constexpr std::int64_t kQuickThreshold = 131072;
constexpr std::int64_t kQuickBlock = 65536;
constexpr std::size_t kReadBuffer = 1048576;
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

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
    explicit OpenFile(const QByteArray& path) : m_fd(::open(path.constData(), kOpenFlags)) { count(); }
    // A name in a folder open already.
    OpenFile(int folder, const char* name) : m_fd(::openat(folder, name, kOpenFlags)) { count(); }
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
    void count()
    {
        if (m_fd < 0)
            return;
        const int now = g_open.fetch_add(1) + 1;
        for (int peak = g_peak.load(); now > peak && !g_peak.compare_exchange_weak(peak, now);) {
        }
    }

    int m_fd = -1;
};

// What one hashing thread keeps between files: its read buffer, and the
// folder it last opened a file in. Files are opened by their name in their
// folder, so that the path up to it is looked up once per folder rather
// than once per file.
class Reader {
public:
    Reader() : m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kReadBuffer)) {}
    ~Reader() { forget(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    unsigned char* buffer() const { return m_buffer.get(); }

    // Opens a candidate's file without following a link. A folder that is no
    // longer the one the walk met (renamed, replaced by a link) opens nothing.
    int open(const DuplicatePath& path, std::optional<OpenFile>& file)
    {
        const DuplicatePath::Table::Folder* folder = path.folder();
        const QByteArrayView name = path.namePart();
        if (!folder || folder->prefix.isEmpty() || name.isEmpty() || name.size() > NAME_MAX) {
            file.emplace(path.native());
            return file->fd();
        }
        if (folder != m_folder) {
            forget();
            m_folder = folder;
            m_fd = ::open(folder->prefix.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct stat st {};
            if (m_fd >= 0 && (folder->device != 0 || folder->inode != 0)
                && (::fstat(m_fd, &st) != 0 || std::uint64_t(st.st_dev) != folder->device
                    || std::uint64_t(st.st_ino) != folder->inode)) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
        if (m_fd < 0)
            return -1;
        char terminated[NAME_MAX + 1];
        std::memcpy(terminated, name.data(), std::size_t(name.size()));
        terminated[name.size()] = '\0';
        file.emplace(m_fd, terminated);
        return file->fd();
    }

private:
    void forget()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_folder = nullptr;
    }

    std::unique_ptr<unsigned char[]> m_buffer;
    const DuplicatePath::Table::Folder* m_folder = nullptr;
    int m_fd = -1;
};

// ---- Hashing ---------------------------------------------------------------

// Runs `work(index, reader)` for every index below `count` on at most
// `limit` threads of its own, each with its own reader; indexes are taken in
// order. Stops handing out indexes once `stop` asks.
void forEachLimited(std::size_t count, int limit, std::stop_token stop,
                    const std::function<void(std::size_t, Reader&)>& work)
{
    if (count == 0)
        return;
    const std::size_t threads = std::min<std::size_t>(std::size_t(std::max(limit, 1)), count);
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        Reader reader;
        for (;;) {
            if (stop.stop_requested())
                return;
            const std::size_t index = next.fetch_add(1);
            if (index >= count)
                return;
            work(index, reader);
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

// Ascending by the scalar values of the composed forms. ASCII is its own
// composed form, and UTF-8 bytes order as their scalar values.
QByteArray orderKey(const QByteArray& path)
{
    if (std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return path;
    return QString::fromUtf8(path).normalized(QString::NormalizationForm_C).toUtf8();
}

} // namespace
// ---- Public: digests and grouping -------------------------------------------

namespace {

// The digest of a file open (or not) already; `path` is what the test hook is
// told.
std::optional<Sha256::Digest> digestOpen(const OpenFile& file, const QByteArray& path, std::int64_t size, bool quick,
                                         std::stop_token stop, unsigned char* buffer, bool* stopped,
                                         std::optional<Inode> expected)
{
    if (stopped)
        *stopped = false;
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

std::optional<Sha256::Digest> digestBytes(const QByteArray& path, std::int64_t size, bool quick,
                                          std::stop_token stop, unsigned char* buffer, bool* stopped,
                                          std::optional<Inode> expected)
{
    const OpenFile file(path);
    return digestOpen(file, path, size, quick, stop, buffer, stopped, expected);
}

// A candidate's digest, read only while the file is still the one the walk
// took.
std::optional<Sha256::Digest> candidateDigest(const Candidate& c, bool quick, std::stop_token stop, Reader& reader,
                                              bool* stopped)
{
    std::optional<OpenFile> file;
    reader.open(c.path, file);
    if (!file) {
        if (stopped)
            *stopped = false;
        return std::nullopt;
    }
    return digestOpen(*file, g_haveHook.load(std::memory_order_relaxed) ? c.path.native() : QByteArray(), c.byteSize,
                      quick, stop, reader.buffer(), stopped, Inode{c.device, c.inode});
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
    // `sized` holds their candidate indexes by size, in the walk's order
    // within one size.
    std::vector<std::size_t> sized(candidates.size());
    for (std::size_t i = 0; i < sized.size(); ++i)
        sized[i] = i;
    std::stable_sort(sized.begin(), sized.end(),
                     [&](std::size_t a, std::size_t b) { return candidates[a].byteSize < candidates[b].byteSize; });
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < sized.size();) {
            std::size_t end = i + 1;
            while (end < sized.size() && candidates[sized[end]].byteSize == candidates[sized[i]].byteSize)
                ++end;
            if (end - i >= 2)
                for (std::size_t k = i; k < end; ++k)
                    sized[kept++] = sized[k];
            i = end;
        }
        sized.resize(kept);
        sized.shrink_to_fit();
    }

    // Quick stage, then the full one over the same places: a quick digest
    // that put its file in a bucket is needed no more once the file's full
    // digest is known.
    enum class Read : std::uint8_t { none, quick, full, unreadable };
    std::vector<Sha256::Digest> digests(sized.size());
    std::vector<Read> read(sized.size(), Read::none);
    // Read in the walk's order, folder by folder: each thread opens a folder
    // once for all its files it reads.
    std::vector<std::size_t> walkOrder(sized.size());
    for (std::size_t i = 0; i < walkOrder.size(); ++i)
        walkOrder[i] = i;
    std::sort(walkOrder.begin(), walkOrder.end(), [&](std::size_t a, std::size_t b) { return sized[a] < sized[b]; });
    std::atomic<bool> quickStopped{false};
    forEachLimited(walkOrder.size(), concurrency, stop, [&](std::size_t next, Reader& reader) {
        const std::size_t i = walkOrder[next];
        const Candidate& c = candidates[sized[i]];
        bool stopped = false;
        const std::optional<Sha256::Digest> quick = candidateDigest(c, true, stop, reader, &stopped);
        if (stopped)
            quickStopped = true;
        else if (quick)
            digests[i] = *quick;
        read[i] = stopped ? Read::none : quick ? Read::quick : Read::unreadable;
    });
    std::vector<std::size_t>().swap(walkOrder);
    if (quickStopped || stop.stop_requested()) {
        answer.partial = true;
        return answer;
    }

    struct Bucket {
        std::vector<std::size_t> members; // places in `sized`, ascending by path
        QByteArray smallest;
    };
    std::vector<Bucket> buckets;
    {
        // Quick buckets by size and quick digest (files of other sizes never
        // meet), found by sorting rather than by a table of keys.
        std::vector<std::size_t> ready;
        ready.reserve(sized.size());
        for (std::size_t i = 0; i < sized.size(); ++i) {
            if (read[i] == Read::quick)
                ready.push_back(i);
            else
                skips.append({candidates[sized[i]].path.text(), DuplicateSkipReason::unreadable});
        }
        std::stable_sort(ready.begin(), ready.end(), [&](std::size_t a, std::size_t b) {
            const std::int64_t sa = candidates[sized[a]].byteSize;
            const std::int64_t sb = candidates[sized[b]].byteSize;
            return sa != sb ? sa < sb : digests[a] < digests[b];
        });
        for (std::size_t i = 0; i < ready.size();) {
            std::size_t end = i + 1;
            while (end < ready.size() && candidates[sized[ready[end]]].byteSize == candidates[sized[ready[i]]].byteSize
                   && digests[ready[end]] == digests[ready[i]])
                ++end;
            if (end - i >= 2) {
                Bucket bucket;
                bucket.members.assign(ready.begin() + std::ptrdiff_t(i), ready.begin() + std::ptrdiff_t(end));
                buckets.push_back(std::move(bucket));
            }
            i = end;
        }
    }
    for (Bucket& bucket : buckets) {
        std::vector<std::pair<QByteArray, std::size_t>> keyed;
        keyed.reserve(bucket.members.size());
        for (std::size_t member : bucket.members)
            keyed.emplace_back(orderKey(candidates[sized[member]].path.native()), member);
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
    order.reserve(std::size_t(count));
    for (std::size_t b = 0; b < selected; ++b)
        order.insert(order.end(), buckets[b].members.begin(), buckets[b].members.end());

    // Full stage: each result in its file's place; left quick when stopped.
    // A file of at most the quick threshold was read whole already: its quick
    // digest is its full one.
    forEachLimited(order.size(), concurrency, stop, [&](std::size_t i, Reader& reader) {
        const std::size_t at = order[i];
        const Candidate& c = candidates[sized[at]];
        if (c.byteSize <= kQuickThreshold) {
            read[at] = Read::full;
            return;
        }
        bool stopped = false;
        const std::optional<Sha256::Digest> full = candidateDigest(c, false, stop, reader, &stopped);
        if (stopped)
            return;
        if (full)
            digests[at] = *full;
        read[at] = full ? Read::full : Read::unreadable;
    });
    std::vector<std::size_t>().swap(order);

    // The groups as places among the candidates first: what only the stages
    // needed goes before the groups are built beside the candidates, a large
    // tree's groups being the scan's largest part.
    struct Found {
        Sha256::Digest digest;
        std::vector<std::size_t> members; // candidate indexes
    };
    std::vector<Found> found;
    bool cut = false;
    for (std::size_t b = 0; b < selected && !cut; ++b) {
        const Bucket& bucket = buckets[b];
        for (std::size_t at : bucket.members)
            if (read[at] != Read::full && read[at] != Read::unreadable)
                cut = true;
        if (cut)
            break;
        const std::size_t first = found.size();
        for (std::size_t at : bucket.members) {
            if (read[at] == Read::unreadable) {
                skips.append({candidates[sized[at]].path.text(), DuplicateSkipReason::unreadable});
                continue;
            }
            const auto same = std::find_if(found.begin() + std::ptrdiff_t(first), found.end(),
                                           [&](const Found& f) { return f.digest == digests[at]; });
            if (same == found.end())
                found.push_back({digests[at], {sized[at]}});
            else
                same->members.push_back(sized[at]);
        }
        found.erase(std::remove_if(found.begin() + std::ptrdiff_t(first), found.end(),
                                   [](const Found& f) { return f.members.size() < 2; }),
                    found.end());
    }
    const bool allSelected = selected == buckets.size();
    std::vector<Bucket>().swap(buckets);
    std::vector<Sha256::Digest>().swap(digests);
    std::vector<Read>().swap(read);
    std::vector<std::size_t>().swap(sized);

    answer.groups.reserve(qsizetype(found.size()));
    for (Found& f : found) {
        DuplicateGroup g;
        g.id = Sha256::hex(f.digest);
        g.byteSize = candidates[f.members.front()].byteSize;
        g.members.reserve(qsizetype(f.members.size()));
        for (std::size_t member : f.members) {
            const Candidate& c = candidates[member];
            g.members.append({c.path, c.byteSize, c.modified, c.device, c.inode, g.id});
        }
        std::vector<std::size_t>().swap(f.members);
        answer.groups.append(std::move(g));
    }
    answer.partial = cut || !allSelected;
    std::stable_sort(answer.groups.begin(), answer.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        const std::int64_t ra = reclaimableBytes(a);
        const std::int64_t rb = reclaimableBytes(b);
        if (ra != rb)
            return ra > rb;
        return a.id < b.id;
    });
    return answer;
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

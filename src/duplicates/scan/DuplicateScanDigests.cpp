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
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

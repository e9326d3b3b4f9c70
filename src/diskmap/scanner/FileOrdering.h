#pragma once

#include "diskmap/scanner/Listing.h"
#include "diskmap/scanner/ReadPool.h"

#include <QCollator>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

// The scanner's order of a folder's children: larger first, equal sizes in
// natural name order. Files are ordered per listing while the walk goes on
// (FileOrdering); the folders that hold folders are ordered at the end with
// the same rules.
namespace SpaceMapScanner {

// This thread's collator for natural name order (numbers by value, letter
// case ignored).
QCollator& naturalCollator();

// Puts one run of equal sizes (positions in a folder's run of children) in
// natural name order; names that compare equal keep their order in the run.
template <typename NameOf>
void collateRun(quint32* begin, quint32* end, const NameOf& nameOf)
{
    const size_t run = size_t(end - begin);
    QCollator& collator = naturalCollator();
    std::vector<QString> names;
    names.reserve(run);
    for (const quint32* place = begin; place != end; ++place) {
        const std::string_view bytes = nameOf(*place);
        names.push_back(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    }
    std::vector<quint32> within(run);
    std::iota(within.begin(), within.end(), 0u);
    if (run <= 8) {
        std::stable_sort(within.begin(), within.end(),
                         [&](quint32 a, quint32 b) { return collator.compare(names[a], names[b]) < 0; });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(run);
        for (const QString& name : names)
            keys.push_back(collator.sortKey(name));
        std::stable_sort(within.begin(), within.end(),
                         [&](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
    }
    std::vector<quint32> sorted(run);
    for (size_t i = 0; i < run; ++i)
        sorted[i] = begin[within[i]];
    std::copy(sorted.begin(), sorted.end(), begin);
}

// Sorts `places` larger first and each run of equal sizes with `orderRun`
// (names are consulted only among equal sizes); the sort is stable.
template <typename SizeOf, typename OrderRun>
void sortBySize(std::vector<quint32>& places, const SizeOf& sizeOf, const OrderRun& orderRun)
{
    std::stable_sort(places.begin(), places.end(), [&](quint32 a, quint32 b) { return sizeOf(a) > sizeOf(b); });
    for (size_t start = 0; start < places.size();) {
        size_t end = start + 1;
        while (end < places.size() && sizeOf(places[end]) == sizeOf(places[start]))
            ++end;
        if (end - start >= 2)
            orderRun(places.data() + start, places.data() + end);
        start = end;
    }
}

// One listing's files to order: their sizes are final once listed, so their
// order among themselves is settled while the walk goes on.
struct OrderJob {
    static constexpr qint64 kFolder = -1; // a folder's size is known only at the end

    quint32 folder = 0;
    quint32 firstChild = 0;
    Listing listing;                // the folder's, for the names
    std::vector<qint64> sizes;      // per child, or kFolder
};

// Orders the files of each listing on a thread of its own while the walk
// goes on, so that only the folders that hold folders are left to order
// when it ends. What it settles is written straight into the array that
// becomes the final order, grown as the walk goes on: the end neither
// touches a large new block of memory nor copies one.
class FileOrdering {
public:
    enum class Settled : quint8 {
        nothing,
        ranks, // each file's place in the order of the files alone (folders: 0)
        final, // no folder among the children: their order
    };

    // Starts the ordering thread at once: it readies its collator while the
    // first folders are read, instead of when the first listing is waiting.
    explicit FileOrdering(std::shared_ptr<ReadPool> pool);
    ~FileOrdering() { stop(); }

    // Storage for the next job's sizes (reused from earlier jobs).
    std::vector<qint64> sizeStorage();

    // Called by the scanning thread after each listing has been added.
    void add(OrderJob job);

    // Orders what is still waiting, on this thread and, for a long queue, on
    // a few helpers.
    void finish();

    // Drops the work (a cancelled walk keeps the listing order).
    void stop();

    // After `finish`: what was settled for each folder (by folder number;
    // folders past the end: nothing).
    Settled settled(quint32 folder) const { return folder < m_settled.size() ? m_settled[folder] : Settled::nothing; }
    // After `finish`: the settled orders and ranks of folders of up to
    // 65,535 children, indexed like records (0 elsewhere), and the others.
    std::vector<quint16> takeLocal() { return std::move(m_local); }
    std::unordered_map<quint32, std::vector<quint32>> takeLarge() { return std::move(m_large); }

    // Frees what is left.
    void clear();

private:
    // Listings waiting to be ordered before the walk orders one itself.
    static constexpr size_t kMostWaiting = 16;

    void work();
    // Orders one job and writes what it settled; `lock` (held) is let go
    // while ordering.
    void settle(OrderJob job, std::unique_lock<std::mutex>& lock);

    // The files of the listing, larger first, equal sizes by name.
    std::vector<quint32> order(const OrderJob& job) const;

    const std::shared_ptr<ReadPool> m_pool;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<OrderJob> m_pending;
    std::vector<std::vector<qint64>> m_spareSizes;
    std::vector<Settled> m_settled;
    std::vector<quint16> m_local;
    std::unordered_map<quint32, std::vector<quint32>> m_large;
    bool m_closed = false;
    std::atomic_bool m_stopped{false};
    std::thread m_thread;
};

} // namespace SpaceMapScanner

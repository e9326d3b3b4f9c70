#include "diskmap/scanner/FileOrdering.h"

#include "diskmap/scanner/ScanTable.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <limits>
#include <system_error>
#include <thread>

namespace SpaceMapScanner {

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

namespace {

void warmNaturalCollator()
{
    // The collator loads its tables at its first comparison (a few
    // milliseconds, the first time in the process): done here, that happens
    // beside the first listings rather than in the first ordering.
    naturalCollator().sortKey(QStringLiteral("0"));
}

} // namespace

FileOrdering::FileOrdering(std::shared_ptr<ReadPool> pool)
    : m_pool(std::move(pool))
{
    try {
        m_thread = std::thread([this] {
            warmNaturalCollator();
            work();
        });
    } catch (const std::system_error&) {
        // No thread to be had: everything is ordered at the end.
    }
}

std::vector<qint64> FileOrdering::sizeStorage()
{
    std::lock_guard lock(m_lock);
    if (m_spareSizes.empty())
        return {};
    std::vector<qint64> sizes = std::move(m_spareSizes.back());
    m_spareSizes.pop_back();
    return sizes;
}

void FileOrdering::add(OrderJob job)
{
    std::unique_lock lock(m_lock);
    m_pending.push_back(std::move(job));
    m_wake.notify_one();
    // On a tree of many small folders the walk outruns the ordering: past a
    // few waiting listings the walk orders the oldest itself, so what waits
    // (every entry and its name) stays bounded instead of growing with the tree.
    while (m_pending.size() > kMostWaiting && m_thread.joinable()) {
        OrderJob oldest = std::move(m_pending.front());
        m_pending.pop_front();
        settle(std::move(oldest), lock);
    }
}

void FileOrdering::finish()
{
    size_t waiting = 0;
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        waiting = m_pending.size();
        m_wake.notify_all();
    }
    std::vector<std::thread> helpers;
    const size_t wanted =
        std::min<size_t>({std::max(std::thread::hardware_concurrency(), 1u) - 1, 6, waiting / 16});
    for (size_t i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (m_thread.joinable())
        m_thread.join();
}

void FileOrdering::stop()
{
    m_stopped = true;
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        m_pending.clear();
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void FileOrdering::clear()
{
    std::vector<Settled>().swap(m_settled);
    std::vector<quint16>().swap(m_local);
    m_large.clear();
    std::vector<std::vector<qint64>>().swap(m_spareSizes);
}

void FileOrdering::work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        while (m_pending.empty() && !m_closed)
            m_wake.wait(lock);
        if (m_pending.empty())
            return;
        OrderJob job = std::move(m_pending.front());
        m_pending.pop_front();
        settle(std::move(job), lock);
    }
}

void FileOrdering::settle(OrderJob job, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    std::vector<quint32> places = order(job);
    const auto count = quint32(job.sizes.size());
    const bool final = places.size() == count;
    m_pool->recycle(std::move(job.listing));
    lock.lock();
    if (m_settled.size() <= job.folder)
        m_settled.resize(std::max<size_t>(job.folder + 1, m_settled.size() * 2), Settled::nothing);
    m_settled[job.folder] = final ? Settled::final : Settled::ranks;
    std::vector<quint32> ranks;
    if (!final) {
        ranks.assign(count, 0);
        for (quint32 i = 0; i < places.size(); ++i)
            ranks[places[i]] = i;
        places.swap(ranks);
    }
    if (count > std::numeric_limits<quint16>::max()) {
        m_large[job.folder] = std::move(places);
    } else {
        const size_t end = size_t(job.firstChild) + count;
        if (m_local.size() < end) {
            if (m_local.capacity() < end)
                m_local.reserve(std::max(end, m_local.capacity() * 2));
            m_local.resize(end, 0);
        }
        for (quint32 i = 0; i < count; ++i)
            m_local[job.firstChild + i] = quint16(places[i]);
    }
    job.sizes.clear();
    if (m_spareSizes.size() < 8)
        m_spareSizes.push_back(std::move(job.sizes));
}

std::vector<quint32> FileOrdering::order(const OrderJob& job) const
{
    const std::vector<qint64>& sizes = job.sizes;
    std::vector<quint32> places;
    places.reserve(sizes.size());
    for (quint32 i = 0; i < sizes.size(); ++i)
        if (sizes[i] != OrderJob::kFolder)
            places.push_back(i);
    const auto nameOf = [&](quint32 place) {
        return job.listing.entries[place].name.substr(0, ScanTable::kLongestName);
    };
    sortBySize(
        places, [&](quint32 place) { return sizes[place]; },
        [&](quint32* begin, quint32* end) {
            if (!m_stopped.load(std::memory_order_relaxed))
                collateRun(begin, end, nameOf);
        });
    return places;
}

} // namespace SpaceMapScanner

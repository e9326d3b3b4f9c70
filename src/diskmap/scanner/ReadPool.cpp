/*
 * Lists folders on detached reader threads and hands each result to the caller by job id. submit()
 * files a job under its id and queues the id; a reader pops it, opens and reads the folder with
 * m_lock released, then puts the listing in the job, where take() collects it and erases the job.
 * One mutex guards the jobs, queue, spares and counters. No timer runs: overdue opens are noticed
 * only by a thread inside take() or shutdown().
 */
#include "diskmap/scanner/ReadPool.h"

#include "diskmap/scanner/SpaceMapScanner.h"
#include "platform/DirectoryLister.h"

#include <string>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace {

// Nothing signals m_changed when the caller's cancel flag turns true, so take() sets its wake-up
// no later than this and looks again.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

void nameThisThread()
{
    // The kernel keeps 15 bytes of a thread's name.
    const std::string name = std::string(ReadPool::kThreadName).substr(0, 15);
    ::pthread_setname_np(::pthread_self(), name.c_str());
}

} // namespace

std::shared_ptr<ReadPool> ReadPool::create(double timeoutSeconds, Hook hook)
{
    return std::shared_ptr<ReadPool>(new ReadPool(timeoutSeconds, std::move(hook)));
}

ReadPool::ReadPool(double timeoutSeconds, Hook hook)
    : m_timeout(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds)))
    , m_hook(std::move(hook))
{
    // Read once, so readers that get stuck later do not change it. One stuck reader leaves 3
    // allowed; five give max(4 - 5, 0) = 0, and queued folders are then given up in take().
    m_allowed = std::min(std::max(kMostReaders - SpaceMapScanner::stuckReaders(), 0), kMostReaders);
}

ReadPool::~ReadPool() = default;

int ReadPool::started() const
{
    std::lock_guard lock(m_lock);
    return m_started;
}

void ReadPool::submit(qint64 id, std::string path)
{
    std::lock_guard lock(m_lock);
    auto job = std::make_shared<Job>();
    job->path = std::move(path);
    m_jobs[id] = std::move(job);
    m_queue.push_back(id);
    startReaderIfUseful();
    m_queued.notify_one();
}

void ReadPool::recycle(Listing&& listing)
{
    // Declared before the lock, so a listing that is not kept frees its memory after the lock is
    // released.
    Listing kept = std::move(listing);
    if (kept.entries.capacity() == 0 || kept.entries.capacity() > kLargestSpare)
        return;
    std::lock_guard lock(m_lock);
    if (!m_stopped && m_spare.size() < kSpareListings)
        m_spare.push_back(std::move(kept));
}

void ReadPool::startReaderIfUseful()
{
    // One idle reader per queued folder is enough; with 1 idle and 2 queued another starts.
    // m_started never goes down, so a written-off reader or a failed start uses up its place in
    // m_allowed for good.
    if (m_idle >= qsizetype(m_queue.size()) || m_started >= m_allowed)
        return;
    ++m_started;
    ++m_live;
    try {
        std::thread(&ReadPool::work, shared_from_this()).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the pool goes on with the readers it has, and
        // with none at all its folders time out.
        --m_live;
    }
}

void ReadPool::writeOff(Job& job)
{
    // Needs m_lock held. The listing set here releases the taker, and m_live drops now because the
    // reader, on finding its job abandoned, returns without lowering it.
    job.abandoned = true;
    job.countedAsStuck = true;
    job.listing = Listing::givenUp();
    job.stage = Stage::done;
    --m_live;
    SpaceMapScanner::changeStuckReaders(+1);
}

std::optional<Listing> ReadPool::take(qint64 id, const std::atomic_bool* cancelled)
{
    std::unique_lock lock(m_lock);
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end())
        return Listing::givenUp();
    const std::shared_ptr<Job> job = found->second;
    while (!job->listing) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return std::nullopt;
        const Clock::time_point now = Clock::now();
        Clock::time_point deadline = now + kWaitSlice;
        // Every open is checked, not just the awaited one, because a reader stuck elsewhere may be
        // what keeps the awaited folder in the queue. An open 20 ms short of its timeout also
        // shortens this wait from 50 ms to 20. Folders already being read have no time limit.
        for (auto& [other, candidate] : m_jobs) {
            if (candidate->stage != Stage::opening)
                continue;
            const Clock::time_point givenUpAt = candidate->openStarted + m_timeout;
            if (givenUpAt <= now)
                writeOff(*candidate);
            else if (givenUpAt < deadline)
                deadline = givenUpAt;
        }
        startReaderIfUseful();
        if (m_live == 0) {
            // No reader is left to serve the queue.
            for (const qint64 queued : m_queue) {
                const auto waiting = m_jobs.find(queued);
                if (waiting == m_jobs.end())
                    continue;
                waiting->second->listing = Listing::givenUp();
                waiting->second->stage = Stage::done;
            }
            m_queue.clear();
        }
        if (!job->listing) {
            // The lock is held from the check above until the wait begins, so a reader cannot
            // finish unnoticed in between. Only one id fits here, so one thread at a time may
            // take.
            m_awaited = id;
            m_changed.wait_until(lock, deadline);
            m_awaited = -1;
        }
    }
    Listing listing = std::move(*job->listing);
    m_jobs.erase(id);
    return listing;
}

void ReadPool::shutdown()
{
    std::vector<Listing> spare;
    std::lock_guard lock(m_lock);
    m_stopped = true;
    spare.swap(m_spare);
    const Clock::time_point now = Clock::now();
    for (auto& [id, job] : m_jobs) {
        if (job->stage != Stage::opening)
            continue;
        // Every open in progress is abandoned, but only an overdue one counts as stuck: 2 s into a
        // 10 s timeout, the reader just ends when its open returns.
        job->abandoned = true;
        if (!job->countedAsStuck && job->openStarted + m_timeout <= now) {
            job->countedAsStuck = true;
            --m_live;
            SpaceMapScanner::changeStuckReaders(+1);
        }
    }
    m_jobs.clear();
    m_queue.clear();
    m_changed.notify_all();
    m_queued.notify_all();
}

void ReadPool::work(std::shared_ptr<ReadPool> pool)
{
    nameThisThread();
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(DirectoryLister::kBufferBytes);
    std::unique_lock lock(pool->m_lock);
    for (;;) {
        while (pool->m_queue.empty()) {
            if (pool->m_stopped)
                break;
            ++pool->m_idle;
            pool->m_queued.wait(lock);
            --pool->m_idle;
        }
        if (pool->m_stopped) {
            --pool->m_live;
            return;
        }
        const qint64 id = pool->m_queue.front();
        pool->m_queue.pop_front();
        const auto found = pool->m_jobs.find(id);
        if (found == pool->m_jobs.end())
            continue;
        const std::shared_ptr<Job> job = found->second;
        job->stage = Stage::opening;
        job->openStarted = Clock::now();
        Listing listing;
        if (!pool->m_spare.empty()) {
            listing = std::move(pool->m_spare.back());
            pool->m_spare.pop_back();
        }
        // The hook and the open may block, so they run unlocked; openStarted is already set, so
        // the hook's time counts towards the timeout.
        lock.unlock();

        if (pool->m_hook)
            pool->m_hook(job->path);
        DirectoryLister lister;
        const int openError = lister.open(job->path);

        lock.lock();
        if (job->abandoned) {
            const bool stuck = job->countedAsStuck;
            lock.unlock();
            lister.close();
            if (stuck)
                SpaceMapScanner::changeStuckReaders(-1);
            return;
        }
        job->stage = Stage::reading;
        const bool stopped = pool->m_stopped;
        lock.unlock();

        listing.reset();
        if (openError != 0) {
            listing.openErrno = openError;
        } else {
            listing.opened = true;
            while (!stopped) {
                const DirectoryLister::Batch batch = lister.readBatch(buffer.get(), listing.entries, listing.names);
                if (batch.malformed)
                    listing.malformed = true;
                if (batch.outcome == DirectoryLister::Outcome::failed) {
                    listing.readFailed = true;
                    listing.readErrno = batch.error;
                }
                if (batch.outcome != DirectoryLister::Outcome::more)
                    break;
                lock.lock();
                const bool stopNow = pool->m_stopped;
                lock.unlock();
                if (stopNow)
                    break;
            }
            lister.close();
        }

        lock.lock();
        job->listing = std::move(listing);
        job->stage = Stage::done;
        // Any other job's listing just waits in its job until take() asks for it and finds it
        // without sleeping.
        if (pool->m_awaited == id)
            pool->m_changed.notify_all();
    }
}

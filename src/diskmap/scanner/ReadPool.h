#pragma once

#include "diskmap/scanner/Listing.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <deque>
#include <vector>

// Lists folders for one scan on up to four reader threads. The scanner
// submits folders and takes their listings back in its own order. An open
// that has not returned after the pool's timeout is given up: its folder is
// reported as timed out and the thread stuck in it is written off, counted
// process-wide (SpaceMapScanner::stuckReaders) until its open returns, so
// later pools start fewer readers.
//
// Reader threads are detached and share ownership of the pool: one written
// off inside an open keeps the pool alive until it returns; nothing ever
// joins it.
class ReadPool : public std::enable_shared_from_this<ReadPool> {
public:
    using Hook = std::function<void(const std::string& path)>;
    using Clock = std::chrono::steady_clock;

    static constexpr int kMostReaders = 4;
    static constexpr const char* kThreadName = "larkspan.spacemap.reader";

    // `hook` runs with a folder's path just before each open (tests stall
    // opens with it).
    static std::shared_ptr<ReadPool> create(double timeoutSeconds, Hook hook = {});
    ~ReadPool();

    void submit(qint64 id, std::string path);
    // Blocks until the job's listing is there and removes the job; nothing
    // when `cancelled` turns true while waiting (noticed within 0.05 s).
    // An unknown job answers as timed out.
    std::optional<Listing> take(qint64 id, const std::atomic_bool* cancelled = nullptr);
    // Stops the pool: idle readers end, a reader in a folder ends after its
    // current batch.
    void shutdown();
    // Hands back a listing that has been used, so that a reader fills the
    // same storage (its entries and its names' arena) again instead of
    // allocating it anew for every folder (and the caller's thread does not
    // give back large blocks of a reader's heap, which the allocator answers
    // by trimming it).
    void recycle(Listing&& listing);

    int allowed() const { return m_allowed; }
    // Reader threads started so far (for tests).
    int started() const;

private:
    enum class Stage { queued, opening, reading, done };
    struct Job {
        std::string path;
        Stage stage = Stage::queued;
        Clock::time_point openStarted = Clock::time_point::min();
        bool abandoned = false;
        bool countedAsStuck = false;
        std::optional<Listing> listing;
    };

    ReadPool(double timeoutSeconds, Hook hook);
    void startReaderIfUseful();
    static void work(std::shared_ptr<ReadPool> pool);
    void writeOff(Job& job);

    // Listings kept for reuse, and the most entries one may hold.
    static constexpr size_t kSpareListings = 16;
    static constexpr size_t kLargestSpare = 8192;

    mutable std::mutex m_lock;
    // The taker waits on `m_changed` for the job it awaits, readers on
    // `m_queued` for work: a finished job wakes no idle reader, and a new
    // job wakes one reader, not all.
    std::condition_variable m_changed;
    std::condition_variable m_queued;
    const Clock::duration m_timeout;
    const Hook m_hook;
    int m_allowed = 0;
    std::unordered_map<qint64, std::shared_ptr<Job>> m_jobs;
    std::deque<qint64> m_queue;
    qint64 m_awaited = -1;
    std::vector<Listing> m_spare;
    int m_started = 0;
    int m_live = 0;
    int m_idle = 0;
    bool m_stopped = false;
};

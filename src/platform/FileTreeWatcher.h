#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Reports changes below one folder, file by file, in coalesced batches.
//
// Linux has no recursive, file-level change stream, so this builds one on
// inotify: every folder of the tree gets a watch of its own (symbolic links
// are never followed), folders that appear later are watched as they appear
// and their contents reported, and the events of a burst are gathered for a
// short latency before one batch is delivered. The first change after a quiet
// period is delivered at once.
//
// Everything runs on one thread of the watcher's own, named "larkspan.watch":
// the first walk of the tree, the reading and the deliveries, one batch at a
// time. stop() (also from the destructor) waits until a delivery in progress
// has returned; no delivery starts afterwards. It waits only briefly for the
// thread itself: one caught in a call the kernel does not answer is left to
// end by itself. Only the root's own file system is watched: the mount
// points below it (read from the mount table on the watcher's thread) are
// neither watched nor entered.
//
// The kernel limits the number of watches per user (fs.inotify.max_user_watches)
// and of inotify instances. Reaching either limit never fails the watch: the
// folders that could not be watched are counted, limitReached() turns true
// and one warning goes to standard error.
class FileTreeWatcher {
public:
    enum Flag : std::uint32_t {
        Created = 0x1,
        Modified = 0x2,
        Removed = 0x4,       // deleted, or moved out of the watched tree
        Renamed = 0x8,       // either side of a move inside the tree
        AttributesChanged = 0x10,
        IsFolder = 0x20,
        MustRescan = 0x40,   // events were lost; path is the root
    };

    struct Change {
        QByteArray path; // as the file system spells it: bytes, not always UTF-8
        std::uint32_t flags = 0;
        bool operator==(const Change&) const = default;
    };

    using Deliver = std::function<void(const std::vector<Change>& batch)>;

    // The kernel calls, replaceable by tests (failures as -1 with errno set).
    struct System {
        std::function<int()> init;
        std::function<int(int fd, const char* path, std::uint32_t mask)> addWatch;
        static System real();
    };

    struct Options {
        std::chrono::milliseconds latency{150};
        System system = System::real();
    };

    FileTreeWatcher();
    ~FileTreeWatcher();
    FileTreeWatcher(const FileTreeWatcher&) = delete;
    FileTreeWatcher& operator=(const FileTreeWatcher&) = delete;

    // Stops any earlier watch, then watches the folder and everything below
    // it from now on. False, leaving the watcher idle, when the path is not a
    // folder or no inotify instance can be had.
    bool start(const QString& root, Deliver deliver, Options options);
    bool start(const QString& root, Deliver deliver);

    // Ends the watch; an idle watcher ignores it. Called from inside a
    // delivery it cannot wait for that delivery: the watch then ends as soon
    // as the delivery returns.
    void stop();

    bool isWatching() const { return m_worker != nullptr; }

    // Waits until every folder that existed at start is watched (true), or
    // until the time is up or the watcher is idle (false). The first walk
    // runs on the watcher's thread so that start() never blocks on a large
    // tree; callers that must not miss a change made right after start wait
    // here first.
    bool waitUntilWatching(std::chrono::milliseconds timeout) const;

    // Since the last start: whether a kernel limit left folders unwatched,
    // and how many.
    bool limitReached() const;
    int unwatchedFolders() const;

private:
    struct Worker;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
    bool m_lastLimitReached = false;
    int m_lastUnwatched = 0;
};

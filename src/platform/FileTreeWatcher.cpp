#include "platform/FileTreeWatcher.h"

#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;
// Folders below the root are never reached through a symbolic link, so a
// link cannot pull a foreign tree (or a loop) into the watch.
constexpr std::uint32_t kChildMask = kChangeMask | IN_DONT_FOLLOW;

constexpr size_t kReadBuffer = 64 * 1024;

// How long stop() waits for the watcher's thread to end before leaving it to
// end on its own: a thread caught in a call the kernel does not answer (a
// folder on a file system that stopped responding) must not hold its owner.
constexpr std::chrono::milliseconds kStopPatience{250};

QByteArray joined(const QByteArray& folder, const char* name)
{
    QByteArray path = folder;
    if (path != "/")
        path += '/';
    return path + name;
}

bool isInside(const QByteArray& path, const QByteArray& folder)
{
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// One batch being gathered. Repeated changes of one path merge into its
// latest entry while they agree on removal; a removal followed by a creation
// (or the reverse) stays two entries in order, so that a file replaced within
// one batch is not reported as gone.
class Batch {
public:
    void add(const QByteArray& path, std::uint32_t flags)
    {
        const auto found = m_latest.constFind(path);
        if (found != m_latest.cend()) {
            FileTreeWatcher::Change& latest = m_changes[size_t(*found)];
            if ((latest.flags & FileTreeWatcher::Removed) == (flags & FileTreeWatcher::Removed)) {
                latest.flags |= flags;
                return;
            }
        }
        m_latest.insert(path, qsizetype(m_changes.size()));
        m_changes.push_back({path, flags});
    }
    bool empty() const { return m_changes.empty(); }
    std::vector<FileTreeWatcher::Change> take()
    {
        m_latest.clear();
        return std::exchange(m_changes, {});
    }

private:
    std::vector<FileTreeWatcher::Change> m_changes;
    QHash<QByteArray, qsizetype> m_latest;
};

struct RawEvent {
    int wd = -1;
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    QByteArray name;
};

} // namespace

FileTreeWatcher::System FileTreeWatcher::System::real()
{
    return {
        [] { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); },
        [](int fd, const char* path, std::uint32_t mask) { return ::inotify_add_watch(fd, path, mask); },
    };
}

// The watch's state. It belongs to the watcher's thread; the owner touches
// only the atomics and the ready flag. Shared so that a thread told to stop
// from inside its own delivery can finish with it after the owner let go.
struct FileTreeWatcher::Worker {
    QByteArray root;
    Deliver deliver;
    Options options;
    int inotifyFd = -1;
    int wakeFd = -1;

    std::atomic_bool stopRequested{false};
    std::atomic_bool limitReached{false};
    std::atomic_int unwatched{0};
    bool warned = false;

    // Held through each delivery: stop() takes it once to know that no
    // delivery runs or follows.
    std::mutex deliveryMutex;

    // The mount points below the root, as paths below it: other file
    // systems (the kernel's own, other disks, network shares) are never
    // entered, so a share that stopped answering cannot hold the watch.
    std::set<QByteArray> otherMounts;

    std::mutex readyMutex;
    std::condition_variable readyChanged;
    bool ready = false;
    bool finished = false;

    int rootWatch = -1;
    std::unordered_map<int, QByteArray> pathByWatch;
    std::map<QByteArray, int> watchByPath;

    ~Worker()
    {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void run();
    void findOtherMounts();
    bool isOtherMount(const QByteArray& folder) const { return otherMounts.count(folder) > 0; }
    void markReady(bool isFinished);
    bool addWatch(const QByteArray& folder, std::uint32_t mask);
    void watchTree(const QByteArray& folder, Batch* report);
    void unwatchTree(const QByteArray& folder);
    void renameTree(const QByteArray& from, const QByteArray& to);
    bool readEvents(std::vector<RawEvent>& events);
    void handle(const std::vector<RawEvent>& events, Batch& batch);
    void noteLimit();
    void warnOnce();
};

void FileTreeWatcher::Worker::noteLimit()
{
    limitReached = true;
    ++unwatched;
}

void FileTreeWatcher::Worker::warnOnce()
{
    if (warned || !limitReached)
        return;
    warned = true;
    qWarning("Larkspan could not watch every folder below %s: the system's limit of watched "
             "folders was reached (%d left unwatched; raise fs.inotify.max_user_watches). Changes "
             "there show after the next scan.",
             root.constData(), unwatched.load());
}

bool FileTreeWatcher::Worker::addWatch(const QByteArray& folder, std::uint32_t mask)
{
    const int wd = options.system.addWatch(inotifyFd, folder.constData(), mask);
    if (wd < 0) {
        // ENOSPC: the per-user watch limit; ENOMEM: the kernel's memory for
        // watches. Anything else (gone, unreadable) just leaves it unwatched.
        if (errno == ENOSPC || errno == ENOMEM)
            noteLimit();
        return false;
    }
    // The kernel hands out one watch per folder: a folder reached again under
    // a new name keeps its watch, which now answers to the new name.
    const auto previous = pathByWatch.find(wd);
    if (previous != pathByWatch.end() && previous->second != folder)
        watchByPath.erase(previous->second);
    pathByWatch[wd] = folder;
    watchByPath[folder] = wd;
    return true;
}

void FileTreeWatcher::Worker::watchTree(const QByteArray& folder, Batch* report)
{
    std::vector<QByteArray> pending{folder};
    while (!pending.empty() && !stopRequested) {
        const QByteArray current = std::move(pending.back());
        pending.pop_back();
        // Watch before listing: whatever appears after the listing is seen
        // by the watch, whatever came before by the listing.
        const bool isRoot = current == root && rootWatch < 0;
        if (!isRoot && isOtherMount(current))
            continue;
        if (!addWatch(current, isRoot ? kChangeMask : kChildMask))
            continue;
        if (isRoot)
            rootWatch = watchByPath[current];
        DIR* dir = ::opendir(current.constData());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const QByteArray child = joined(current, entry->d_name);
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN && isOtherMount(child)) {
                isFolder = true; // a mount point is a folder; it is not examined
            } else if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                isFolder = ::lstat(child.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            if (report)
                report->add(child, Created | (isFolder ? IsFolder : 0u));
            if (isFolder)
                pending.push_back(child);
        }
        ::closedir(dir);
    }
}

void FileTreeWatcher::Worker::unwatchTree(const QByteArray& folder)
{
    for (auto it = watchByPath.lower_bound(folder); it != watchByPath.end() && it->first.startsWith(folder);) {
        if (!isInside(it->first, folder)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(inotifyFd, it->second);
        pathByWatch.erase(it->second);
        it = watchByPath.erase(it);
    }
}

void FileTreeWatcher::Worker::renameTree(const QByteArray& from, const QByteArray& to)
{
    std::vector<std::pair<QByteArray, int>> moved;
    for (auto it = watchByPath.lower_bound(from); it != watchByPath.end() && it->first.startsWith(from);) {
        if (!isInside(it->first, from)) {
            ++it;
            continue;
        }
        moved.emplace_back(to + it->first.mid(from.size()), it->second);
        it = watchByPath.erase(it);
    }
    for (const auto& [path, wd] : moved) {
        watchByPath[path] = wd;
        pathByWatch[wd] = path;
    }
}

// Reads everything the kernel has queued. False when the descriptor broke.
bool FileTreeWatcher::Worker::readEvents(std::vector<RawEvent>& events)
{
    alignas(inotify_event) char buffer[kReadBuffer];
    for (;;) {
        const ssize_t count = ::read(inotifyFd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (count == 0)
            return true;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= count;) {
            inotify_event header {};
            std::memcpy(&header, buffer + offset, sizeof header);
            const char* name = buffer + offset + sizeof header;
            RawEvent event;
            event.wd = header.wd;
            event.mask = header.mask;
            event.cookie = header.cookie;
            if (header.len > 0)
                event.name = QByteArray(name, qsizetype(::strnlen(name, header.len)));
            events.push_back(std::move(event));
            offset += ssize_t(sizeof header + header.len);
        }
    }
}

void FileTreeWatcher::Worker::handle(const std::vector<RawEvent>& events, Batch& batch)
{
    // The two halves of a move inside the tree carry one cookie; a half
    // without its partner is a move across the tree's edge.
    QSet<std::uint32_t> fromCookies;
    QSet<std::uint32_t> toCookies;
    for (const RawEvent& event : events) {
        if (event.mask & IN_MOVED_FROM)
            fromCookies.insert(event.cookie);
        if (event.mask & IN_MOVED_TO)
            toCookies.insert(event.cookie);
    }
    QHash<std::uint32_t, QByteArray> movedFrom;

    for (const RawEvent& event : events) {
        if (event.mask & IN_Q_OVERFLOW) {
            batch.add(root, MustRescan);
            continue;
        }
        const auto watched = pathByWatch.find(event.wd);
        if (watched == pathByWatch.end())
            continue; // a watch already given up
        const QByteArray folder = watched->second;
        if (event.mask & IN_IGNORED) {
            const auto current = watchByPath.find(folder);
            if (current != watchByPath.end() && current->second == event.wd)
                watchByPath.erase(current);
            pathByWatch.erase(watched);
            if (event.wd == rootWatch)
                rootWatch = -1;
            continue;
        }
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            // Folders below the root are reported by their parent's watch.
            if (event.wd == rootWatch) {
                batch.add(root, Removed | IsFolder);
                if (event.mask & IN_MOVE_SELF)
                    unwatchTree(root);
            }
            continue;
        }
        const QByteArray path = event.name.isEmpty() ? folder : joined(folder, event.name.constData());
        const std::uint32_t kind = (event.mask & IN_ISDIR) ? IsFolder : 0u;
        const bool isFolder = kind != 0;

        if (event.mask & IN_CREATE) {
            batch.add(path, Created | kind);
            if (isFolder)
                watchTree(path, &batch);
        }
        if (event.mask & IN_MODIFY)
            batch.add(path, Modified | kind);
        if (event.mask & IN_ATTRIB)
            batch.add(path, AttributesChanged | kind);
        if (event.mask & IN_DELETE)
            batch.add(path, Removed | kind);
        if (event.mask & IN_MOVED_FROM) {
            if (toCookies.contains(event.cookie)) {
                batch.add(path, Renamed | kind);
                movedFrom.insert(event.cookie, path);
            } else {
                batch.add(path, Removed | kind);
                if (isFolder)
                    unwatchTree(path);
            }
        }
        if (event.mask & IN_MOVED_TO) {
            batch.add(path, Renamed | kind);
            const auto source = movedFrom.constFind(event.cookie);
            if (isFolder && fromCookies.contains(event.cookie) && source != movedFrom.cend())
                renameTree(*source, path);
            else if (isFolder)
                watchTree(path, &batch);
        }
    }
    warnOnce();
}

void FileTreeWatcher::Worker::markReady(bool isFinished)
{
    {
        std::lock_guard lock(readyMutex);
        ready = true;
        finished = finished || isFinished;
    }
    readyChanged.notify_all();
}

void FileTreeWatcher::Worker::findOtherMounts()
{
    // The table names mount points by their real paths; the root may be
    // reached through a link.
    QByteArray realRoot = root;
    if (char* resolved = ::realpath(root.constData(), nullptr)) {
        realRoot = resolved;
        ::free(resolved);
    }
    const QByteArray prefix = realRoot == "/" ? realRoot : realRoot + '/';
    for (const MountTable::Entry& mount : MountTable::readNow()) {
        const QByteArray& point = mount.nativeMountPoint;
        if (point.size() > prefix.size() && point.startsWith(prefix))
            otherMounts.insert(joined(root, point.mid(prefix.size()).constData()));
    }
}

void FileTreeWatcher::Worker::run()
{
    // Linux thread names are at most 15 bytes.
    ::pthread_setname_np(::pthread_self(), "larkspan.watch");

    findOtherMounts();
    watchTree(root, nullptr);
    warnOnce();
    markReady(false);

    Batch batch;
    std::optional<Clock::time_point> lastDelivery;
    std::optional<Clock::time_point> due;
    std::vector<RawEvent> events;
    while (!stopRequested) {
        int timeout = -1;
        if (due) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (stopRequested)
            break;
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL)))
            break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            events.clear();
            const bool healthy = readEvents(events);
            handle(events, batch);
            if (!healthy)
                break;
        }
        const auto now = Clock::now();
        if (!batch.empty() && !due) {
            // The first change after a quiet period goes out at once; later
            // ones wait for the latency so that a burst becomes one batch.
            const bool quiet = !lastDelivery || now - *lastDelivery >= options.latency;
            due = quiet ? now : *lastDelivery + options.latency;
        }
        if (due && now >= *due) {
            due.reset();
            lastDelivery = now;
            const std::vector<Change> changes = batch.take();
            std::lock_guard delivering(deliveryMutex);
            if (!changes.empty() && !stopRequested)
                deliver(changes);
        }
    }
    markReady(true);
}

FileTreeWatcher::FileTreeWatcher() = default;

FileTreeWatcher::~FileTreeWatcher()
{
    stop();
}

bool FileTreeWatcher::start(const QString& root, Deliver deliver, Options options)
{
    stop();
    m_lastLimitReached = false;
    m_lastUnwatched = 0;

    if (root.isEmpty())
        return false;
    const QByteArray rootBytes = QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(root)));
    struct stat info {};
    if (::stat(rootBytes.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;

    auto worker = std::make_shared<Worker>();
    worker->root = rootBytes;
    worker->deliver = std::move(deliver);
    worker->options = std::move(options);
    worker->inotifyFd = worker->options.system.init();
    if (worker->inotifyFd < 0) {
        // EMFILE: the per-user limit of inotify instances.
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
            m_lastLimitReached = true;
            m_lastUnwatched = 1;
            qWarning("Larkspan could not watch %s: the system's limit of folder watchers was "
                     "reached (raise fs.inotify.max_user_instances).",
                     rootBytes.constData());
        }
        return false;
    }
    ::fcntl(worker->inotifyFd, F_SETFL, ::fcntl(worker->inotifyFd, F_GETFL) | O_NONBLOCK);
    worker->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (worker->wakeFd < 0)
        return false;

    m_worker = worker;
    m_thread = std::thread([worker] { worker->run(); });
    return true;
}

bool FileTreeWatcher::start(const QString& root, Deliver deliver)
{
    return start(root, std::move(deliver), Options{});
}

void FileTreeWatcher::stop()
{
    if (!m_worker)
        return;
    const std::shared_ptr<Worker> worker = std::exchange(m_worker, nullptr);
    m_lastLimitReached = worker->limitReached;
    m_lastUnwatched = worker->unwatched;
    worker->stopRequested = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(worker->wakeFd, &one, sizeof one);
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach(); // inside a delivery: the thread ends when it returns
        return;
    }
    // A delivery under way finishes; none starts after this.
    { std::lock_guard delivering(worker->deliveryMutex); }
    bool ended = false;
    {
        std::unique_lock lock(worker->readyMutex);
        ended = worker->readyChanged.wait_for(lock, kStopPatience, [&] { return worker->finished; });
    }
    if (ended && m_thread.joinable())
        m_thread.join();
    else if (m_thread.joinable())
        m_thread.detach(); // stuck in the kernel: it ends, and frees the watch, when the call returns
}

bool FileTreeWatcher::waitUntilWatching(std::chrono::milliseconds timeout) const
{
    const std::shared_ptr<Worker> worker = m_worker;
    if (!worker)
        return false;
    std::unique_lock lock(worker->readyMutex);
    worker->readyChanged.wait_for(lock, timeout, [&] { return worker->ready; });
    return worker->ready && !worker->finished;
}

bool FileTreeWatcher::limitReached() const
{
    return m_worker ? m_worker->limitReached.load() : m_lastLimitReached;
}

int FileTreeWatcher::unwatchedFolders() const
{
    return m_worker ? m_worker->unwatched.load() : m_lastUnwatched;
}

#pragma once

#include "platform/FileTreeWatcher.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Reports changes below one folder as batches of file-level events. The
// owner keeps one Stream for its whole life, starts it on a folder while the
// changes matter to it and stops it when they no longer do.
namespace DirectoryWatch {

// One change: the full path of the changed item, and whether the item was
// removed (deleted, or moved out of the watched folder). Created, modified
// and renamed items arrive with removed false: whoever needs to know looks.
// A name that is not UTF-8 is still a file: `native` holds the path's own
// bytes, which every look at the item goes by; `path` only shows them.
struct Event {
    QString path;
    bool removed = false;
    QByteArray native; // empty: the encoding of `path`
    bool operator==(const Event&) const = default;

    QByteArray bytes() const;
};

using Handler = std::function<void(const QList<Event>& batch)>;

// Holds the handler that the stream's deliveries call. A new box holds a
// handler that does nothing.
class Box {
public:
    void setHandler(Handler handler);
    void call(const QList<Event>& batch) const;

private:
    mutable std::mutex m_mutex;
    Handler m_handler = [](const QList<Event>&) {};
};

// The events of one delivery, in order: every path with its bytes (shown as
// text where it is not UTF-8), and of the file system's flags only removal.
QList<Event> events(const std::vector<FileTreeWatcher::Change>& changes);

class Stream {
public:
    static constexpr std::chrono::milliseconds kLatency{150};

    Stream();
    // For tests: the kernel calls of the watcher.
    explicit Stream(FileTreeWatcher::System system);
    ~Stream(); // stops
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Watches one folder from now on, replacing whatever the stream did
    // before; the old handler receives nothing after this returns. The
    // handler runs on the stream's own thread, never on the owner's, once per
    // batch, with the events in the order the file system gave them. Because
    // stopping waits for a delivery in progress, the handler must hand its
    // work to the owner asynchronously and never wait for it. A folder that
    // cannot be watched leaves the stream idle, without an error.
    void start(const QString& path, Handler handler);

    // Ends watching; an idle stream ignores it.
    void stop();

    bool isWatching() const { return m_watcher != nullptr; }

    // Whether the system's limit of watched folders left part of the folder
    // unwatched (since the last start).
    bool limitReached() const;

    // Waits until every folder present at start is watched; false when idle
    // or the time is up.
    bool waitUntilWatching(std::chrono::milliseconds timeout) const;

private:
    FileTreeWatcher::System m_system;
    std::shared_ptr<Box> m_box;
    std::unique_ptr<FileTreeWatcher> m_watcher; // absent while idle
    bool m_lastLimitReached = false;
};

} // namespace DirectoryWatch

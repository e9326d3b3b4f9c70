/*
 * Turns raw file tree changes into batches of events and passes them to a replaceable handler. A
 * Stream owns the watcher and shares a Box with the watcher's callback; each delivery goes through
 * events() and then Box::call(). start() begins with stop(), so one stream has at most one watch.
 */
#include "system/runtime/DirectoryWatch.h"

#include "platform/FileNameText.h"

#include <QFile>

namespace DirectoryWatch {

void Box::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void Box::call(const QList<Event>& batch) const
{
    Handler handler;
    {
        // The lock covers only the copy. The handler runs outside it, so it can take its time or
        // set a new handler without deadlock.
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler)
        handler(batch);
}

QByteArray Event::bytes() const
{
    return native.isEmpty() ? QFile::encodeName(path) : native;
}

QList<Event> events(const std::vector<FileTreeWatcher::Change>& changes)
{
    QList<Event> batch;
    batch.reserve(qsizetype(changes.size()));
    for (const FileTreeWatcher::Change& change : changes) {
        if (change.path.isEmpty())
            continue;
        const QString shown = FileNameText::shown(change.path);
        // Where the text names other bytes, the bytes are kept beside it.
        const QByteArray native = QFile::encodeName(shown) == change.path ? QByteArray() : change.path;
        batch.append({shown, (change.flags & FileTreeWatcher::Removed) != 0, native});
    }
    return batch;
}

Stream::Stream() : Stream(FileTreeWatcher::System::real()) {}

Stream::Stream(FileTreeWatcher::System system)
    : m_system(std::move(system)), m_box(std::make_shared<Box>())
{
}

Stream::~Stream()
{
    stop();
}

void Stream::start(const QString& path, Handler handler)
{
    stop();
    // The old watch has ended: no delivery runs or follows, so the old
    // handler can no longer receive anything once it is replaced.
    m_box->setHandler(std::move(handler));

    auto watcher = std::make_unique<FileTreeWatcher>();
    FileTreeWatcher::Options options;
    options.latency = kLatency;
    options.system = m_system;
    // The callback holds the box and not the stream, so it never touches the Stream's own members.
    const std::shared_ptr<Box> box = m_box;
    const bool started = watcher->start(
        path, [box](const std::vector<FileTreeWatcher::Change>& changes) { box->call(events(changes)); },
        options);
    // Taken even when the start failed: the local watcher is then dropped, and limitReached()
    // answers from this copy.
    m_lastLimitReached = watcher->limitReached();
    if (started)
        m_watcher = std::move(watcher);
}

void Stream::stop()
{
    if (!m_watcher)
        return;
    m_watcher->stop();
    // Must be read before the reset, which destroys the watcher that knows it.
    m_lastLimitReached = m_watcher->limitReached();
    m_watcher.reset();
}

bool Stream::limitReached() const
{
    return m_watcher ? m_watcher->limitReached() : m_lastLimitReached;
}

bool Stream::waitUntilWatching(std::chrono::milliseconds timeout) const
{
    return m_watcher && m_watcher->waitUntilWatching(timeout);
}

} // namespace DirectoryWatch

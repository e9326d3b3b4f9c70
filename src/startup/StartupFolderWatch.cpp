#include "startup/StartupFolderWatch.h"

#include <QFileInfo>
#include <QMetaObject>

StartupFolderWatch::StartupFolderWatch(std::function<void()> onChange, QObject* parent)
    : QObject(parent), m_onChange(std::move(onChange))
{
}

StartupFolderWatch::~StartupFolderWatch()
{
    // Stopping waits for a delivery in progress, so none can post to this
    // object once it is gone; what was posted already dies with it.
    stop();
}

void StartupFolderWatch::start(const QStringList& paths)
{
    stop();
    const quint64 generation = m_generation;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir())
            continue;
        auto stream = std::make_unique<DirectoryWatch::Stream>();
        // Runs on the stream's thread: hand over to the GUI thread, where
        // the generation tells whether this watch still runs.
        stream->start(path, [this, generation](const QList<DirectoryWatch::Event>&) {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_generation && isWatching() && m_onChange)
                        m_onChange();
                },
                Qt::QueuedConnection);
        });
        if (stream->isWatching())
            m_streams.push_back(std::move(stream));
    }
}

void StartupFolderWatch::stop()
{
    m_streams.clear(); // each stream stops as it is released
    ++m_generation;
}

bool StartupFolderWatch::isWatching() const
{
    return !m_streams.empty();
}

bool StartupFolderWatch::waitUntilWatching(std::chrono::milliseconds timeout) const
{
    if (m_streams.empty())
        return false;
    for (const auto& stream : m_streams) {
        if (!stream->waitUntilWatching(timeout))
            return false;
    }
    return true;
}

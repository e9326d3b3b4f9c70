#pragma once

#include "system/runtime/DirectoryWatch.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Watches the LaunchAgents folders (and, in a fixture home, the folders
// standing in for the machine-wide ones) and calls its action after any
// change in or below them. Made, started, stopped and released on the GUI
// thread; the action runs there too, once per batch of changes, and only
// while the watch that saw the change still runs.
class StartupFolderWatch : public QObject {
    Q_OBJECT

public:
    explicit StartupFolderWatch(std::function<void()> onChange, QObject* parent = nullptr);
    ~StartupFolderWatch() override;

    // Stops what runs, then watches those of the folders that exist, in
    // order. None existing leaves the watch idle; starting again after a
    // folder appears begins watching it.
    void start(const QStringList& paths);

    // Ends watching; changes already seen are dropped.
    void stop();

    // Whether some folder is watched.
    bool isWatching() const;

    // Waits until every folder present at the start is watched (tests that
    // must not miss a change made right after starting); false when idle.
    bool waitUntilWatching(std::chrono::milliseconds timeout) const;

private:
    const std::function<void()> m_onChange;
    std::vector<std::unique_ptr<DirectoryWatch::Stream>> m_streams;
    quint64 m_generation = 0; // GUI thread only: which start a delivery belongs to
};

#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QSocketNotifier;
class QTimer;

// Calls `onMount` when a volume worth showing (VolumeInfo::volumeMounts)
// appears and `onUnmount` when one goes, on the GUI thread, until destroyed.
// The kernel flags the mount table whenever it changes; the watch compares
// the volumes before and after, so other mounts coming and going are not
// reported.
class MountWatch : public QObject {
    Q_OBJECT
public:
    MountWatch(std::function<void()> onMount, std::function<void()> onUnmount, QObject* parent = nullptr);
    ~MountWatch() override;

    // What a change between two lists of volume mounts reports.
    struct Change {
        bool mounted = false;
        bool unmounted = false;
        bool operator==(const Change&) const = default;
    };
    static Change compare(const QStringList& before, const QStringList& after);

private:
    void tableChanged();

    std::function<void()> m_onMount;
    std::function<void()> m_onUnmount;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QStringList m_volumes;
};

// Calls `onWake` on the GUI thread after the computer has slept, until
// destroyed: the boot clock counts the sleep and the monotonic clock does
// not, so a gap between them that grew by more than 2 seconds is a sleep.
class WakeWatch : public QObject {
    Q_OBJECT
public:
    explicit WakeWatch(std::function<void()> onWake, QObject* parent = nullptr);

    // Boot clock minus monotonic clock, in nanoseconds.
    static qint64 sleptSoFar();
    static bool woke(qint64 before, qint64 after) { return after - before > 2'000'000'000; }

private:
    std::function<void()> m_onWake;
    QTimer* m_timer = nullptr;
    qint64 m_slept = 0;
};

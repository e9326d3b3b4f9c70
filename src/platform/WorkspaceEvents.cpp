/*
 * Turns two kernel facts, the mount table and the gap between two clocks, into plain callbacks.
 * Each watch keeps the last state it saw, compares it with a fresh reading and stores the new one
 * before calling out. MountWatch is woken by the kernel through a socket notifier, while WakeWatch
 * polls with a timer every five seconds.
 */
#include "platform/WorkspaceEvents.h"

#include "platform/MountTable.h"
#include "platform/VolumeInfo.h"

#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

MountWatch::MountWatch(std::function<void()> onMount, std::function<void()> onUnmount, QObject* parent)
    : QObject(parent), m_onMount(std::move(onMount)), m_onUnmount(std::move(onUnmount))
{
    // The baseline: volumes already mounted at the start are not reported as new.
    m_volumes = VolumeInfo::volumeMounts(MountTable::readNow());
    m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // The kernel raises POLLPRI on the table after each change; Qt watches
    // for it as an exception condition.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { tableChanged(); });
}

MountWatch::~MountWatch()
{
    // The notifier goes before the descriptor is closed, so Qt does not watch a closed or reused
    // number.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
}

MountWatch::Change MountWatch::compare(const QStringList& before, const QStringList& after)
{
    const QSet<QString> old(before.begin(), before.end());
    const QSet<QString> now(after.begin(), after.end());
    // Compared as sets, so order does not matter; one volume replaced by another reports both.
    return {!(now - old).isEmpty(), !(old - now).isEmpty()};
}

void MountWatch::tableChanged()
{
    // Reading the table through this descriptor clears the kernel's flag.
    char buffer[4096];
    ::lseek(m_fd, 0, SEEK_SET);
    while (::read(m_fd, buffer, sizeof buffer) > 0) {
    }
    const QStringList volumes = VolumeInfo::volumeMounts(MountTable::readNow());
    const Change change = compare(m_volumes, volumes);
    m_volumes = volumes;
    if (change.mounted && m_onMount)
        m_onMount();
    if (change.unmounted && m_onUnmount)
        m_onUnmount();
}

WakeWatch::WakeWatch(std::function<void()> onWake, QObject* parent)
    : QObject(parent), m_onWake(std::move(onWake)), m_slept(sleptSoFar())
{
    m_timer = new QTimer(this);
    m_timer->setInterval(5'000);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        const qint64 slept = sleptSoFar();
        const bool wake = woke(m_slept, slept);
        // The baseline moves on at each tick, so one sleep is reported once and small drifts do
        // not add up.
        m_slept = slept;
        if (wake && m_onWake)
            m_onWake();
    });
    m_timer->start();
}

qint64 WakeWatch::sleptSoFar()
{
    timespec boot{};
    timespec monotonic{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    // The nanosecond part may be negative: 10.1 s against 7.9 s gives 3,000,000,000 - 800,000,000
    // = 2,200,000,000.
    return (qint64(boot.tv_sec) - qint64(monotonic.tv_sec)) * 1'000'000'000 + (boot.tv_nsec - monotonic.tv_nsec);
}

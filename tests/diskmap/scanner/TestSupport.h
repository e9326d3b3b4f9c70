#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// A door that stalls reader opens until the test opens it.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(m_lock);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    bool waitForArrivals(int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, TestEnvironment::patience(), [&] { return m_arrived >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_open = false;
};

// Waits until no reader of this process is stuck (their opens returned).
bool waitUntilNoReaderIsStuck();

// Runs `work` in a forked child (which may change its mount namespace or drop
// its capabilities without touching this process) and returns the text it
// produced; nothing when the child could not set itself up.
std::optional<QByteArray> inChild(const std::function<bool()>& setUp, const std::function<QByteArray()>& work);

// Root reads every folder whatever its mode; without capabilities it cannot.
bool dropCapabilities();
// A mount namespace of the child's own, where `source` is bound onto `target`.
bool bindInOwnNamespace(const QByteArray& source, const QByteArray& target);

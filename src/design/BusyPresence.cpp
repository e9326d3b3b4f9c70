/*
 * Turns a busy flag into a steadier shown flag with two single-shot timers: one delays the
 * appearance, the other keeps the panel up for a minimum time. Each timeout checks the busy flag
 * again before acting.
 */
#include "design/BusyPresence.h"

BusyPresence::BusyPresence(QObject* parent) : QObject(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(defaultShowDelay);
    m_hold.setSingleShot(true);
    m_hold.setInterval(defaultMinimumShown);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        if (m_busy)
            show();
    });
    connect(&m_hold, &QTimer::timeout, this, [this] {
        if (!m_busy)
            setShown(false);
    });
}

void BusyPresence::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    // While QML is still creating the object only the flag is recorded; componentComplete() then
    // shows the panel without the delay.
    if (m_completing)
        return;
    if (busy) {
        // If work resumes while the panel is still held, it just stays up, and the hold's timeout
        // leaves it alone because busy is true again.
        if (!m_shown)
            m_delay.start();
    } else {
        m_delay.stop();
        // Up for its minimum time first; the hold's end takes it down.
        if (m_shown && !m_hold.isActive())
            setShown(false);
    }
}

void BusyPresence::setShowDelay(int milliseconds)
{
    if (milliseconds == m_delay.interval())
        return;
    m_delay.setInterval(milliseconds);
    Q_EMIT timingChanged();
}

void BusyPresence::setMinimumShown(int milliseconds)
{
    if (milliseconds == m_hold.interval())
        return;
    m_hold.setInterval(milliseconds);
    Q_EMIT timingChanged();
}

void BusyPresence::componentComplete()
{
    m_completing = false;
    if (m_busy)
        show();
}

void BusyPresence::show()
{
    m_hold.start();
    setShown(true);
}

void BusyPresence::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

/*
 * Keeps the start time and the current frame of the busy panel and recomputes the frame on each
 * tick. A timer, a new phase and restart() all lead to tick(), which reads the clock, asks
 * DiagnosticBusyFrame for a frame and signals what changed.
 */
#include "design/DiagnosticBusyState.h"

#include <QElapsedTimer>

namespace {

qint64 monotonicMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Lists every field of the frame; a new field must be added here, or a change in it alone would
// never reach the panel.
bool sameFrame(const DiagnosticBusyFrame& a, const DiagnosticBusyFrame& b)
{
    return a.script == b.script && a.activeIndex == b.activeIndex && a.showsProgress == b.showsProgress
        && a.fraction == b.fraction && a.percentText == b.percentText && a.verbLine == b.verbLine
        && a.accessibleLabel == b.accessibleLabel;
}

} // namespace

DiagnosticBusyState::DiagnosticBusyState(QObject* parent) : QObject(parent), m_clock(monotonicMilliseconds)
{
    m_startedAt = m_clock();
    m_frame = DiagnosticBusyFrame::at(m_phase, 0);
    m_timer.setInterval(tickInterval());
    connect(&m_timer, &QTimer::timeout, this, &DiagnosticBusyState::tick);
}

void DiagnosticBusyState::setPhase(const LoadPhase& phase)
{
    if (m_hasPhase && phase == m_phase)
        return;
    // The first phase is the one the panel was created for; only a later
    // change of message starts the clock again.
    const bool messageChanged = m_hasPhase && phase.message() != m_phase.message();
    m_phase = phase;
    m_hasPhase = true;
    // Reset before tick() below, so the new message's first frame starts near 0.
    if (messageChanged)
        m_startedAt = m_clock();
    Q_EMIT phaseChanged();
    tick();
}

void DiagnosticBusyState::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    m_timer.setInterval(tickInterval());
    Q_EMIT reduceMotionChanged();
    // probeElapsed shares this signal and switches between 0 and the elapsed time here.
    Q_EMIT elapsedChanged();
}

void DiagnosticBusyState::setRunning(bool on)
{
    if (on == running())
        return;
    // Stopping halts only the ticks, not the clock: stopped at 2 seconds and resumed 8 seconds
    // later, the next tick shows about 10.
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    Q_EMIT runningChanged();
}

QVariantList DiagnosticBusyState::steps() const
{
    QVariantList list;
    for (int i = 0; i < m_frame.script.steps.size(); ++i) {
        const DiagnosticScript::Step& step = m_frame.script.steps[i];
        list.append(QVariantMap{{QStringLiteral("title"), step.title},
                                {QStringLiteral("detail"), step.detail},
                                {QStringLiteral("state"), toString(m_frame.stateOf(i))}});
    }
    return list;
}

void DiagnosticBusyState::setClock(Clock clock)
{
    m_clock = std::move(clock);
    restart();
}

void DiagnosticBusyState::restart()
{
    m_startedAt = m_clock();
    tick();
}

void DiagnosticBusyState::tick()
{
    m_elapsed = double(m_clock() - m_startedAt) / 1000.0;
    DiagnosticBusyFrame frame = DiagnosticBusyFrame::at(m_phase, m_elapsed);
    // Sent on every tick to move the probe, while frameChanged waits for a real difference, so
    // texts and steps are not rebuilt every 50 milliseconds.
    Q_EMIT elapsedChanged();
    if (!sameFrame(frame, m_frame)) {
        m_frame = std::move(frame);
        Q_EMIT frameChanged();
    }
}

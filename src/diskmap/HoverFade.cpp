/*
 * Keeps a level for each item that is fading or hovered and moves it on a timer, calling the
 * repaint function after each step. setHovered sets new start and end points, tick turns elapsed
 * time into eased progress, and step applies it. Without animation the timer is skipped and
 * step(1.0) goes straight to the end.
 */
#include "diskmap/HoverFade.h"

#include <QEasingCurve>

#include <algorithm>

HoverFade::HoverFade(std::function<void()> repaint, QObject* parent) : QObject(parent), m_repaint(std::move(repaint))
{
    // About one step a frame.
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &HoverFade::tick);
}

void HoverFade::setAnimates(bool animates)
{
    if (animates == m_animates)
        return;
    m_animates = animates;
    // Switching animation off during a fade finishes it at once, so no item is left half lit.
    if (!m_animates && m_timer.isActive()) {
        m_timer.stop();
        step(1.0);
    }
}

void HoverFade::setHovered(const QString& id)
{
    if (id == m_hovered)
        return;
    m_hovered = id;
    // Every item fades from where it is now towards its new end.
    QHash<QString, Fade> next;
    // An item left at 0.6 fades from 0.6 to 0. One still at 0 that is not the new target is
    // dropped.
    for (auto it = m_fades.cbegin(); it != m_fades.cend(); ++it)
        if (it.value().now > 0 || it.key() == id)
            next.insert(it.key(), Fade{it.value().now, it.key() == id ? 1.0 : 0.0, it.value().now});
    if (!id.isEmpty() && !next.contains(id))
        next.insert(id, Fade{0, 1, 0});
    m_fades = std::move(next);
    m_timer.stop();
    if (m_animates) {
        m_clock.start();
        m_timer.start();
    } else {
        step(1.0);
    }
}

void HoverFade::tick()
{
    // Progress comes from the clock, not from counting ticks, so late ticks do not lengthen the
    // fade. At 75 ms it is 0.5, which eases to 0.875.
    const double progress = std::min(1.0, double(m_clock.elapsed()) / kMilliseconds);
    if (progress >= 1.0)
        m_timer.stop();
    step(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress));
}

void HoverFade::step(double eased)
{
    for (auto it = m_fades.begin(); it != m_fades.end();) {
        Fade& fade = it.value();
        fade.now = fade.from + (fade.to - fade.from) * eased;
        if (eased >= 1.0 && fade.to == 0)
            it = m_fades.erase(it);
        else
            ++it;
    }
    if (m_repaint)
        m_repaint();
}

double HoverFade::level(const QString& id) const
{
    if (id.isEmpty())
        return 0;
    const auto it = m_fades.constFind(id);
    return it == m_fades.cend() ? 0.0 : it.value().now;
}

bool HoverFade::isRunning() const
{
    return m_timer.isActive();
}

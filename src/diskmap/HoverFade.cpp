#include "diskmap/HoverFade.h"

#include <QEasingCurve>
#include <QVariantAnimation>

HoverFade::HoverFade(std::function<void()> repaint, QObject* parent)
    : QObject(parent), m_repaint(std::move(repaint)), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { step(value.toDouble()); });
}

void HoverFade::setAnimates(bool animates)
{
    if (animates == m_animates)
        return;
    m_animates = animates;
    if (!m_animates && m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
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
    for (auto it = m_fades.cbegin(); it != m_fades.cend(); ++it)
        if (it.value().now > 0 || it.key() == id)
            next.insert(it.key(), Fade{it.value().now, it.key() == id ? 1.0 : 0.0, it.value().now});
    if (!id.isEmpty() && !next.contains(id))
        next.insert(id, Fade{0, 1, 0});
    m_fades = std::move(next);
    m_animation->stop();
    if (m_animates) {
        m_animation->start();
    } else {
        step(1.0);
    }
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
    return m_animation->state() == QAbstractAnimation::Running;
}

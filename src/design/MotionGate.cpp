#include "design/MotionGate.h"

#include "design/AppearanceSource.h"

MotionGate::MotionGate(QObject* parent)
    : QObject(parent), m_reduceMotion(AppearanceSource::instance().reduceMotion()), m_lastWish(m_reduceMotion)
{
    // Follows the wish while the program runs; other changes of the source
    // (the appearance) leave the gate as it is.
    connect(&AppearanceSource::instance(), &AppearanceSource::changed, this, [this] {
        const bool wish = AppearanceSource::instance().reduceMotion();
        if (wish != m_lastWish) {
            m_lastWish = wish;
            setReduceMotion(wish);
        }
    });
}

void MotionGate::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    Q_EMIT changed();
}

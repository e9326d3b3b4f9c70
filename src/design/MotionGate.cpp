#include "design/MotionGate.h"

#include "platform/AccessibilityPreferences.h"

MotionGate::MotionGate(QObject* parent)
    : QObject(parent), m_reduceMotion(AccessibilityPreferences::reduceMotion())
{
}

void MotionGate::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    Q_EMIT changed();
}

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The one switch every animation passes through: with Reduce Motion on,
// values change at once. Components gate their Behaviors on
// `D.MotionGate.animates`.
class MotionGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(bool animates READ animates NOTIFY changed)

public:
    explicit MotionGate(QObject* parent = nullptr);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    bool animates() const { return !m_reduceMotion; }

    // The duration to animate with: `milliseconds`, or 0 with Reduce Motion on.
    Q_INVOKABLE int duration(int milliseconds) const { return m_reduceMotion ? 0 : milliseconds; }

Q_SIGNALS:
    void changed();

private:
    bool m_reduceMotion = false;
    bool m_lastWish = false; // the source's last answer
};

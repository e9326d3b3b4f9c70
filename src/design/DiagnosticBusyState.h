#pragma once

#include "app/phase/LoadPhase.h"
#include "design/DiagnosticBusyFrame.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The busy panel's clock and its current frame. The panel creates one, hands
// it the phase and Reduce Motion, and binds to the frame's texts and steps.
// The start time resets when the panel appears and whenever the message
// changes; a change of the fraction alone keeps it.
class DiagnosticBusyState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(LoadPhase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    // The probe's clock: the elapsed time, or 0 (a still mark) with Reduce Motion.
    Q_PROPERTY(double probeElapsed READ probeElapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QString verb READ verb NOTIFY frameChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY frameChanged)
    Q_PROPERTY(QString verbLine READ verbLine NOTIFY frameChanged)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY frameChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY frameChanged)
    Q_PROPERTY(QString activeDetail READ activeDetail NOTIFY frameChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY frameChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY frameChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY frameChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY frameChanged)

public:
    using Clock = std::function<qint64()>; // monotonic milliseconds

    explicit DiagnosticBusyState(QObject* parent = nullptr);

    LoadPhase phase() const { return m_phase; }
    void setPhase(const LoadPhase& phase);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    bool running() const { return m_timer.isActive(); }
    void setRunning(bool on);

    double elapsed() const { return m_elapsed; }
    double probeElapsed() const { return m_reduceMotion ? 0 : m_elapsed; }
    QString verb() const { return m_frame.script.verb; }
    QString headline() const { return m_frame.script.headline; }
    QString verbLine() const { return m_frame.verbLine; }
    QVariantList steps() const;
    int activeIndex() const { return m_frame.activeIndex; }
    QString activeDetail() const { return m_frame.activeDetail(); }
    bool showsProgress() const { return m_frame.showsProgress; }
    double fraction() const { return m_frame.fraction; }
    QString percentText() const { return m_frame.percentText; }
    QString accessibleLabel() const { return m_frame.accessibleLabel; }
    const DiagnosticBusyFrame& frame() const { return m_frame; }

    // Tests replace the clock; the start time is taken again from it.
    void setClock(Clock clock);

    // Starts the elapsed time from now (the panel calls it when it appears).
    Q_INVOKABLE void restart();
    // Reads the clock and recomputes the frame.
    Q_INVOKABLE void tick();

    // Milliseconds between ticks: 50, or 1000 with Reduce Motion.
    int tickInterval() const { return m_reduceMotion ? 1000 : 50; }

Q_SIGNALS:
    void phaseChanged();
    void reduceMotionChanged();
    void runningChanged();
    void elapsedChanged();
    void frameChanged();

private:
    Clock m_clock;
    QTimer m_timer;
    LoadPhase m_phase;
    bool m_hasPhase = false;
    bool m_reduceMotion = false;
    qint64 m_startedAt = 0;
    double m_elapsed = 0;
    DiagnosticBusyFrame m_frame;
};

#pragma once

#include "app/phase/LoadPhase.h"
#include "junk/SystemJunkPlan.h"

#include <QFuture>
#include <QObject>

#include <functional>

// The System Junk store. This is its least form: the empty plan and the idle
// phase; scanning and cleaning come with the System Junk screen.
class CleanStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(LoadPhase phase READ phase NOTIFY phaseChanged)

public:
    explicit CleanStore(QObject* parent = nullptr);

    const SystemJunkPlan& plan() const { return m_plan; }
    LoadPhase phase() const { return m_phase; }

    // Rebuilds the plan. Nothing to scan with yet: finishes at once.
    QFuture<void> scan();

    // Awaited after each clean; the application state sets it.
    std::function<QFuture<void>()> onDidClean;

Q_SIGNALS:
    void planChanged();
    void phaseChanged();

private:
    SystemJunkPlan m_plan;
    LoadPhase m_phase;
};

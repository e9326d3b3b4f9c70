/*
 * Answers in place of the system behind an OptimizeStore, so tests can steer inspections and runs
 * without real maintenance work. A test fills in the answers, builds a store from system(), and
 * later reads back the recorded calls. The handlers keep a pointer to the fake, so it must outlive
 * the store. They copy the gates when system() is called, so a gate set afterwards has no effect;
 * found and outcome are read at each call and may change between runs.
 */
#pragma once

#include "maintenance/OptimizeStore.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSemaphore>
#include <QStringList>

#include <memory>
#include <mutex>

namespace OptimizeFakes {

using Status = OptimizeTask::Status;

// The tasks' answers as a test sets them: what inspection finds and what each
// task's run answers, and every call, in order.
struct FakeTasks {
    QHash<QString, Status> found;   // by key; others healthy
    QHash<QString, Status> outcome; // by key; others applied
    std::mutex mutex;
    QStringList calls;
    std::shared_ptr<QSemaphore> runGate;     // while held, a run waits
    std::shared_ptr<QSemaphore> inspectGate; // while held, an inspection waits
    QStringList revealed;

    OptimizeStore::System system()
    {
        OptimizeStore::System s;
        s.inspect = [this, gate = inspectGate](const QString&, const QDateTime&) {
            if (gate) {
                // Giving the permit straight back leaves the gate open, so one release() by the
                // test also serves later inspections.
                gate->acquire();
                gate->release();
            }
            {
                std::lock_guard lock(mutex);
                calls.append(QStringLiteral("inspect"));
            }
            OptimizePlan plan;
            plan.tasks = OptimizePlan::catalog();
            for (OptimizeTask& task : plan.tasks) {
                task.status = found.value(task.key, Status::healthy);
                task.isSelected = !task.optIn && task.status == Status::needsAttention;
            }
            plan.didScan = true;
            plan.isDryRun = true;
            return plan;
        };
        s.apply = [this, gate = runGate](const OptimizePlan& plan, const QString&, const QDateTime&, const QSet<QString>&) {
            if (gate) {
                gate->acquire();
                gate->release();
            }
            {
                std::lock_guard lock(mutex);
                calls.append(QStringLiteral("run"));
            }
            OptimizePlan ran = plan;
            for (OptimizeTask& task : ran.tasks) {
                // A task left unticked keeps the status it came with, so a failure from an earlier
                // run survives a later one.
                if (task.isSelected && task.runnable) {
                    task.status = outcome.value(task.key, Status::applied);
                    task.isSelected = false;
                }
            }
            ran.isDryRun = false;
            return ran;
        };
        s.runningApps = [] { return RunningAppSnapshot{}; };
        s.reveal = [this](const QStringList& paths) { revealed += paths; };
        return s;
    }
    QStringList callsSoFar()
    {
        // Handlers append from another thread while a test polls, so the list is copied under the
        // lock.
        std::lock_guard lock(mutex);
        return calls;
    }
};

inline const OptimizeTask& taskIn(const OptimizeStore& store, const char* key)
{
    for (const OptimizeTask& task : store.plan().tasks) {
        if (task.key == QLatin1String(key))
            return task;
    }
    // ADD_FAILURE does not stop the test, so a reference must still be returned; this relies on a
    // plan with at least one task.
    ADD_FAILURE() << "no task " << key;
    return store.plan().tasks.first();
}

} // namespace OptimizeFakes

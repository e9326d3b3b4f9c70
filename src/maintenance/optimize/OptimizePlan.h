#pragma once

#include "maintenance/optimize/OptimizeTask.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// The maintenance plan: the catalogue's tasks with what inspection or the
// last run found, as inspection makes it, a run updates it and the Optimize
// screen shows it. Plain data and pure functions.
struct OptimizePlan {
    QList<OptimizeTask> tasks; // catalogue order, each key once
    QString transcript;        // carried along; inspection empties it
    bool didScan = false;      // false only before the first inspection or run
    bool isDryRun = true;      // inspection sets it, a run clears it

    bool operator==(const OptimizePlan&) const = default;

    // The nine tasks, in order, none inspected.
    static const QList<OptimizeTask>& catalog();
    // The cleanup engine's own optimize keys that are never offered.
    static const QSet<QString>& removedKeys();
    // The DNS flush's two commands, executable first, in order.
    static const QList<QStringList>& dnsArguments();
    // (bundle identifier, name) of the applications whose databases are
    // compacted, in the order the prompt names them.
    static const QList<QPair<QString, QString>>& databaseApps();

    // Tasks by status, in plan order (none for whitelisted or unknown).
    QList<OptimizeTask> needingAttention() const;
    QList<OptimizeTask> applied() const;
    QList<OptimizeTask> healthy() const;
    QList<OptimizeTask> skipped() const;
    QList<OptimizeTask> failed() const;
    QList<OptimizeTask> unavailable() const;

    // Ticked and runnable, in plan order.
    QList<OptimizeTask> selectedTasks() const;
    // The selected tasks that need an administrator session.
    QList<OptimizeTask> privilegedTasks() const;

    // The run prompt's body for these running applications.
    QString confirmationText(const QSet<QString>& runningBundleIDs) const;
    // A selected offered task both deletes and is opt-in (never, with this
    // catalogue).
    bool confirmsDestructiveRun() const;

private:
    QList<OptimizeTask> withStatus(OptimizeTask::Status status) const;
};

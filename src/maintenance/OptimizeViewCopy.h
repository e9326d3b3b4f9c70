#pragma once

#include "design/ConfirmPrompt.h"
#include "design/PillTone.h"
#include "maintenance/optimize/OptimizePlan.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Every text and display decision of the Optimize screen, as pure functions
// of the plan. The screen's QML only lays them out.
namespace OptimizeViewCopy {

QString checkingMessage(); // "Checking system maintenance state…"
QString runningMessage();  // "Running optimization…"
QString cleanOutcome();    // "Optimization pass complete."
QString failedOutcome();   // "Some selected tasks failed."

// The summary card.
QString headline(const OptimizePlan& plan);
QString summaryLine(const OptimizePlan& plan);
// The share of tasks that need attention, 0 to 1.
double gaugeValue(const OptimizePlan& plan);
QString gaugeLabel(const OptimizePlan& plan);
// A colour token name: "orange" while a task needs attention, else "green".
QString gaugeColor(const OptimizePlan& plan);
QString exclusionsTitle(); // "Exclusions…"
QString recheckTitle();    // "Recheck"
QString runTitle();        // "Run Optimization"

// The task list: failed first, then needing attention, skipped, not checked,
// applied, healthy, whitelisted and unavailable, each in plan order.
QList<OptimizeTask> sortedTasks(const OptimizePlan& plan);
PillTone tone(OptimizeTask::Status status);
// The note, or the detail while there is no note.
QString taskLine(const OptimizeTask& task);
// Named in the full text colour: needs attention or failed.
bool emphasised(OptimizeTask::Status status);
QString adminPill(); // "admin"

// The side cards.
QString explanationTitle();
QString explanationText();
QString privilegesTitle();
// The names of the selected tasks that will ask for a password.
QStringList privilegedNames(const OptimizePlan& plan);
QString nothingPrivileged();
QString fingerprintHint();

// The prompt before a run, naming what each selected task will do.
ConfirmPrompt::Request runConfirmation(const OptimizePlan& plan, const QSet<QString>& runningBundleIDs);

} // namespace OptimizeViewCopy

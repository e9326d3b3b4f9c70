/*
 * Turns an OptimizePlan into the words, numbers, colours and row order of the Optimize screen. The
 * functions keep no state and work from their arguments alone. OptimizeStore takes the phase
 * messages and outcome lines from here, OptimizeTaskModel the row order and row details, and
 * OptimizeScreenModel the card texts and the prompt.
 */
#include "maintenance/OptimizeViewCopy.h"

#include <algorithm>

namespace OptimizeViewCopy {

namespace {

using Status = OptimizeTask::Status;

// A lower rank is shown higher in the list. The switch has no default, so a compiler that checks
// enum switches can point out a status added later.
int rank(Status status)
{
    switch (status) {
    case Status::failed: return 0;
    case Status::needsAttention: return 1;
    case Status::skipped: return 2;
    case Status::unknown: return 3;
    case Status::applied: return 4;
    case Status::healthy: return 5;
    case Status::whitelisted: return 6;
    case Status::unavailable: return 7;
    }
    // Reached only by a value outside the cases above, which then sorts last.
    return 8;
}

QString number(qsizetype n)
{
    return QString::number(n);
}

} // namespace

QString checkingMessage() { return QStringLiteral("Checking system maintenance state\u2026"); }
QString runningMessage() { return QStringLiteral("Running optimization\u2026"); }
QString cleanOutcome() { return QStringLiteral("Optimization pass complete."); }
QString failedOutcome() { return QStringLiteral("Some selected tasks failed."); }

QString headline(const OptimizePlan& plan)
{
    const qsizetype total = plan.tasks.size();
    // The first case that fits wins, and the counts are used only once a scan has filled in the
    // statuses. A scanned plan of 12 with 2 failed and 3 needing attention reads "2 tasks failed";
    // the 3 are left to the gauge.
    if (!plan.didScan)
        return QStringLiteral("Checking ") + number(total) + QStringLiteral(" maintenance tasks\u2026");
    if (const qsizetype failed = plan.failed().size(); failed > 0)
        return number(failed) + QStringLiteral(" task") + (failed == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" failed");
    if (const qsizetype attention = plan.needingAttention().size(); attention > 0)
        return number(attention) + QStringLiteral(" of ") + number(total) + QStringLiteral(" maintenance tasks need attention");
    if (plan.isDryRun)
        return QStringLiteral("Everything the cleanup engine checks is already healthy");
    return QStringLiteral("Optimization pass finished");
}

QString summaryLine(const OptimizePlan& plan)
{
    // These four counts appear even at zero, while the unavailable part is added only when there
    // is something to count, as in "5 healthy · 0 applied · 1 skipped · 0 failed · 2 unavailable
    // on this Mac". Tasks needing attention are not counted in this line.
    QStringList parts{number(plan.healthy().size()) + QStringLiteral(" healthy"),
                      number(plan.applied().size()) + QStringLiteral(" applied"),
                      number(plan.skipped().size()) + QStringLiteral(" skipped"),
                      number(plan.failed().size()) + QStringLiteral(" failed")};
    if (const qsizetype unavailable = plan.unavailable().size(); unavailable > 0)
        parts.append(number(unavailable) + QStringLiteral(" unavailable on this Mac"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

double gaugeValue(const OptimizePlan& plan)
{
    // Both sides become double first, as integer division would drop the fraction: 3 of 12 gives
    // 0.25. The divisor is at least 1, so a plan without tasks gives 0 and not a division by zero.
    return double(plan.needingAttention().size()) / double(std::max<qsizetype>(plan.tasks.size(), 1));
}

QString gaugeLabel(const OptimizePlan& plan)
{
    // The label is the count, not the share: 3 of 12 reads "3" beside a gauge at 0.25.
    return number(plan.needingAttention().size());
}

QString gaugeColor(const OptimizePlan& plan)
{
    return plan.needingAttention().isEmpty() ? QStringLiteral("green") : QStringLiteral("orange");
}

QString exclusionsTitle() { return QStringLiteral("Exclusions\u2026"); }
QString recheckTitle() { return QStringLiteral("Recheck"); }
QString runTitle() { return QStringLiteral("Run Optimization"); }

QList<OptimizeTask> sortedTasks(const OptimizePlan& plan)
{
    QList<OptimizeTask> tasks = plan.tasks;
    // The sort must be stable to keep plan order within one rank: healthy A, failed B, healthy C
    // becomes B, A, C.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const OptimizeTask& a, const OptimizeTask& b) { return rank(a.status) < rank(b.status); });
    return tasks;
}

PillTone tone(OptimizeTask::Status status)
{
    // As in rank, a new status needs its own case here, or it falls through to the muted tone at
    // the end.
    switch (status) {
    case Status::needsAttention: return PillTone::warn;
    case Status::applied:
    case Status::healthy: return PillTone::ok;
    case Status::failed: return PillTone::bad;
    case Status::skipped:
    case Status::whitelisted:
    case Status::unavailable:
    case Status::unknown: return PillTone::muted;
    }
    return PillTone::muted;
}

QString taskLine(const OptimizeTask& task)
{
    return task.note.isEmpty() ? task.detail : task.note;
}

bool emphasised(OptimizeTask::Status status)
{
    // The same two statuses that rank puts first, so the emphasised rows stand together at the top
    // of the list.
    return status == Status::needsAttention || status == Status::failed;
}

QString adminPill() { return QStringLiteral("admin"); }

QString explanationTitle() { return QStringLiteral("What this does"); }

QString explanationText()
{
    // Fixed wording with no tie to the task catalog: if the tasks come to move or ask for
    // something else, this text has to be changed by hand.
    return QStringLiteral("Selected tasks run. Unticked tasks do not. Caches, saved states, corrupt preferences, and "
                          "corrupt shared lists move to the Trash. DNS flush asks for an admin password and deletes "
                          "nothing. Disk verification stays off because it can freeze the Mac.");
}

QString privilegesTitle() { return QStringLiteral("Will ask for your password"); }

QStringList privilegedNames(const OptimizePlan& plan)
{
    QStringList names;
    for (const OptimizeTask& task : plan.privilegedTasks())
        names.append(task.name);
    return names;
}

QString nothingPrivileged() { return QStringLiteral("Nothing selected needs an admin password."); }
QString fingerprintHint() { return QStringLiteral("Enable Touch ID to approve these with your fingerprint."); }

ConfirmPrompt::Request runConfirmation(const OptimizePlan& plan, const QSet<QString>& runningBundleIDs)
{
    // Filled by position, so the values must follow the field order of ConfirmPrompt::Request. The
    // style is a warning for every plan; only the tint depends on what the selected tasks do.
    return ConfirmPrompt::Request{
        QStringLiteral("Run system optimization?"),
        plan.confirmationText(runningBundleIDs),
        runTitle(),
        ConfirmPrompt::Style::warning,
        plan.confirmsDestructiveRun() ? ConfirmPrompt::Tint::destructive : ConfirmPrompt::Tint::standard,
    };
}

} // namespace OptimizeViewCopy

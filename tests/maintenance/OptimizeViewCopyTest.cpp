/*
 * Checks the headline, counts, gauge, order, tones and prompts that OptimizeViewCopy derives from
 * an OptimizePlan. The functions are called directly on plans built by hand, with no store and no
 * window. planWith lays statuses over the catalogue, so a case names as many leading tasks as it
 * needs. The expected texts are written out in full, so a change of wording has to be made here
 * too.
 */
#include "maintenance/OptimizeViewCopy.h"

#include <gtest/gtest.h>

namespace {

using Status = OptimizeTask::Status;

// The catalogue with the given statuses, in catalogue order.
OptimizePlan planWith(const QList<Status>& statuses, bool didScan = true, bool isDryRun = true)
{
    OptimizePlan plan;
    plan.tasks = OptimizePlan::catalog();
    // Extra statuses are ignored, and tasks beyond the end of a short list keep the status that
    // catalog() gave them.
    for (qsizetype i = 0; i < statuses.size() && i < plan.tasks.size(); ++i)
        plan.tasks[i].status = statuses[i];
    plan.didScan = didScan;
    plan.isDryRun = isDryRun;
    return plan;
}

TEST(OptimizeViewCopyTest, TheHeadlineTheCountsAndTheGauge)
{
    using S = Status;
    const QList<S> healthy(9, S::healthy);
    struct Case {
        OptimizePlan plan;
        const char* headline;
        const char* summary;
        // The share of tasks that need attention, so one in nine gives 1.0 / 9. Failures do not
        // count towards it: two of them beside that one task leave the value the same.
        double gauge;
        // Follows the gauge in these cases, not the failures: orange above zero and green at zero,
        // even where a task has failed.
        const char* colour;
    };
    // Failures take the headline ahead of tasks needing attention, and a finished run changes the
    // wording for a healthy plan. In the fourth case eight statuses are given: one needing
    // attention, three healthy, two unknown, one unavailable and one skipped. The unknown ones
    // appear in no count, and the unavailable part is added to the line because there is such a
    // task.
    const QList<Case> cases{
        {planWith({}, false), "Checking 9 maintenance tasks\u2026", "0 healthy \u00b7 0 applied \u00b7 0 skipped \u00b7 0 failed", 0, "green"},
        {planWith({S::failed, S::failed, S::needsAttention}), "2 tasks failed", "0 healthy \u00b7 0 applied \u00b7 0 skipped \u00b7 2 failed", 1.0 / 9, "orange"},
        {planWith({S::failed, S::applied}, true, false), "1 task failed", "0 healthy \u00b7 1 applied \u00b7 0 skipped \u00b7 1 failed", 0, "green"},
        {planWith({S::needsAttention, S::healthy, S::healthy, S::unknown, S::unavailable, S::unknown, S::healthy, S::skipped}),
         "1 of 9 maintenance tasks need attention",
         "3 healthy \u00b7 0 applied \u00b7 1 skipped \u00b7 0 failed \u00b7 1 unavailable on this Mac", 1.0 / 9, "orange"},
        {planWith(healthy), "Everything the cleanup engine checks is already healthy",
         "9 healthy \u00b7 0 applied \u00b7 0 skipped \u00b7 0 failed", 0, "green"},
        {planWith(healthy, true, false), "Optimization pass finished", "9 healthy \u00b7 0 applied \u00b7 0 skipped \u00b7 0 failed", 0, "green"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its expected headline, which differs from case to case.
        SCOPED_TRACE(c.headline);
        EXPECT_EQ(OptimizeViewCopy::headline(c.plan), QString::fromUtf8(c.headline));
        EXPECT_EQ(OptimizeViewCopy::summaryLine(c.plan), QString::fromUtf8(c.summary));
        EXPECT_DOUBLE_EQ(OptimizeViewCopy::gaugeValue(c.plan), c.gauge);
        EXPECT_EQ(OptimizeViewCopy::gaugeColor(c.plan), QString::fromUtf8(c.colour));
    }
    // A plan without tasks must give zero, not the result of dividing by no tasks.
    EXPECT_EQ(OptimizeViewCopy::gaugeValue(OptimizePlan{}), 0);
    EXPECT_EQ(OptimizeViewCopy::headline(OptimizePlan{{}, {}, false, true}), QStringLiteral("Checking 0 maintenance tasks\u2026"));
}

TEST(OptimizeViewCopyTest, TasksShowFailedFirstWithTheirTones)
{
    using S = Status;
    // Eight different statuses over nine tasks. needsAttention appears twice, so the expected list
    // also fixes the order of two tasks with equal rank.
    const OptimizePlan plan = planWith({S::healthy, S::needsAttention, S::unavailable, S::failed, S::whitelisted, S::unknown,
                                        S::applied, S::skipped, S::needsAttention});
    QStringList order;
    for (const OptimizeTask& task : OptimizeViewCopy::sortedTasks(plan))
        order.append(task.key);
    EXPECT_EQ(order, (QStringList{"network_optimization", "saved_state_cleanup", "launch_agents_cleanup", "disk_verify",
                                  "prevent_network_dsstore", "shared_file_list_repair", "cache_refresh", "sqlite_vacuum",
                                  "fix_broken_configs"}));
    const QList<std::pair<Status, PillTone>> tones{
        {S::needsAttention, PillTone::warn}, {S::applied, PillTone::ok},    {S::healthy, PillTone::ok},
        {S::skipped, PillTone::muted},       {S::failed, PillTone::bad},    {S::whitelisted, PillTone::muted},
        {S::unavailable, PillTone::muted},   {S::unknown, PillTone::muted},
    };
    for (const auto& [status, tone] : tones) {
        EXPECT_EQ(OptimizeViewCopy::tone(status), tone);
        // The emphasis matches the tones warn and bad in the table above; ok and muted statuses
        // stay plain.
        EXPECT_EQ(OptimizeViewCopy::emphasised(status), status == S::needsAttention || status == S::failed);
    }
    OptimizeTask task = OptimizePlan::catalog().first();
    EXPECT_EQ(OptimizeViewCopy::taskLine(task), task.detail);
    // A note, once present, takes the place of the task's general detail.
    task.note = QStringLiteral("Moved 2 caches.");
    EXPECT_EQ(OptimizeViewCopy::taskLine(task), task.note);
}

TEST(OptimizeViewCopyTest, ThePromptAndThePasswordCard)
{
    OptimizePlan plan = planWith({});
    for (OptimizeTask& task : plan.tasks)
        task.isSelected = task.key == u"network_optimization" || task.key == u"sqlite_vacuum";
    // Both tasks are ticked, but only the flush is expected here: a tick alone does not put a task
    // on the password card.
    EXPECT_EQ(OptimizeViewCopy::privilegedNames(plan), QStringList{QStringLiteral("DNS Flush")});
    const ConfirmPrompt::Request request = OptimizeViewCopy::runConfirmation(plan, {QStringLiteral("com.apple.Safari")});
    EXPECT_EQ(request.title, QStringLiteral("Run system optimization?"));
    EXPECT_EQ(request.proceed, QStringLiteral("Run Optimization"));
    // The prompt must pass on the plan's own text unchanged, so the running apps have to reach
    // confirmationText as given.
    EXPECT_EQ(request.message, plan.confirmationText({QStringLiteral("com.apple.Safari")}));
    EXPECT_EQ(request.tint, ConfirmPrompt::Tint::standard);
    EXPECT_TRUE(request.message.endsWith(QStringLiteral("Safari is running, so its database will be left alone.")));

    // A copy of a catalogue task, given its own key, made opt-in and ticked. Adding it must turn
    // the prompt destructive, where the flush and the vacuum left it standard.
    OptimizeTask deleting = plan.tasks[1];
    deleting.key = QStringLiteral("custom");
    deleting.optIn = true;
    deleting.isSelected = true;
    plan.tasks.append(deleting);
    EXPECT_EQ(OptimizeViewCopy::runConfirmation(plan, {}).tint, ConfirmPrompt::Tint::destructive);

    for (OptimizeTask& task : plan.tasks)
        task.isSelected = false;
    // The card follows the ticks, so clearing them empties it although the tasks are still in the
    // plan.
    EXPECT_TRUE(OptimizeViewCopy::privilegedNames(plan).isEmpty());
}

} // namespace

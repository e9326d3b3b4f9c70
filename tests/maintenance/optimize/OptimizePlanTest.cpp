/*
 * Checks the optimizer's plan as plain data: no task is run here. The tests start from the
 * built-in catalogue, set ticks, statuses or keys on a plan of their own, then compare the lists
 * and prompt texts derived from it. One idea runs through them: a tick alone is not enough, since
 * a task must also be runnable and carry a key that is still offered before it counts. Expected
 * wording and order are compared exactly, so changing a task's name, text or place in the
 * catalogue means changing the tables below.
 */
#include "maintenance/optimize/OptimizePlan.h"

#include <gtest/gtest.h>

namespace {

using Status = OptimizeTask::Status;

// Assigning the catalogue to the plan's own list gives the caller a copy, so a test may edit tasks
// without changing what catalog() hands to the next one.
OptimizePlan catalogPlan()
{
    OptimizePlan plan;
    plan.tasks = OptimizePlan::catalog();
    return plan;
}

// Returns a reference into the plan's list, so assignments through it edit the plan. Appending to
// the list may move its elements, so take the reference afresh afterwards.
OptimizeTask& taskOf(OptimizePlan& plan, const char* key)
{
    for (OptimizeTask& task : plan.tasks) {
        if (task.key == QLatin1String(key))
            return task;
    }
    // An unknown key fails the test but does not stop it; the first task is handed back so that
    // there is something to refer to. The list must therefore not be empty.
    ADD_FAILURE() << "no task " << key;
    return plan.tasks.first();
}

TEST(OptimizePlanTest, TheCatalogueByTable)
{
    struct Row {
        const char* key;
        const char* name;
        // One letter per position, with a dash for false: privileged, selected, deletes, opt-in,
        // runnable. "P--OR" is a task that needs admin rights, starts unticked, deletes nothing,
        // is opt-in and can run.
        const char* flags; // P S D O R
    };
    const QList<Row> rows{
        {"cache_refresh", "Finder Cache Refresh", "-S--R"},
        {"saved_state_cleanup", "App State Cleanup", "-SD-R"},
        {"fix_broken_configs", "Broken Config Repair", "-S--R"},
        {"network_optimization", "DNS Flush", "P--OR"},
        {"sqlite_vacuum", "Database Optimization", "-S--R"},
        {"prevent_network_dsstore", "Prevent .DS_Store", "---OR"},
        {"shared_file_list_repair", "Shared File Lists", "-S--R"},
        {"disk_verify", "Disk Health", "-----"},
        {"launch_agents_cleanup", "Launch Agents", "-S--R"},
    };
    const QList<OptimizeTask>& catalog = OptimizePlan::catalog();
    // Fatal on purpose: the loop indexes both lists by the same i, and a shorter catalogue would
    // be read past its end.
    ASSERT_EQ(catalog.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const OptimizeTask& task = catalog[i];
        const QByteArray flags(rows[i].flags);
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(task.key, QLatin1String(rows[i].key));
        EXPECT_EQ(task.name, QLatin1String(rows[i].name));
        EXPECT_EQ(task.requiresPrivileges, flags[0] == 'P');
        EXPECT_EQ(task.isSelected, flags[1] == 'S');
        EXPECT_EQ(task.deletes, flags[2] == 'D');
        EXPECT_EQ(task.optIn, flags[3] == 'O');
        EXPECT_EQ(task.runnable, flags[4] == 'R');
        EXPECT_EQ(task.status, Status::unknown);
        EXPECT_TRUE(task.note.isEmpty());
        EXPECT_FALSE(task.detail.isEmpty());
        EXPECT_FALSE(task.confirmation.isEmpty());
        // A key cannot be both in the catalogue and removed, or the task would be listed and yet
        // refused.
        EXPECT_FALSE(OptimizePlan::removedKeys().contains(task.key));
    }
    // Index 0 is cache_refresh, whose prompt text is the same as its detail; index 7 is
    // disk_verify, which has a prompt text of its own because it is not runnable.
    EXPECT_EQ(catalog[0].confirmation, catalog[0].detail);
    EXPECT_EQ(catalog[7].confirmation, QStringLiteral("Does not run."));
    EXPECT_EQ(OptimizePlan::removedKeys().size(), 12);
    // Each command is a list with the full program path first, not a line for a shell to split.
    EXPECT_EQ(OptimizePlan::dnsArguments(),
              (QList<QStringList>{{"/usr/bin/dscacheutil", "-flushcache"}, {"/usr/bin/killall", "-HUP", "mDNSResponder"}}));
}

TEST(OptimizePlanTest, ChoosingAndBadgesByStatus)
{
    // The rows give the rule for choosing: a task that is not runnable is refused whatever its
    // status; of the others, needsAttention and whitelisted can be chosen, and opt-in opens
    // healthy and unknown as well.
    struct Case {
        Status status;
        bool optIn;
        bool runnable;
        // Changes the label of an unavailable task: a note that mentions macOS, in whatever letter
        // case, gives "Not on this macOS" in place of "Unavailable".
        const char* note;
        bool canChoose;
        const char* label;
    };
    const QList<Case> cases{
        {Status::needsAttention, false, true, "", true, "Needs attention"},
        {Status::whitelisted, false, true, "", true, "Whitelisted"},
        {Status::healthy, false, true, "", false, "Healthy"},
        {Status::applied, false, true, "", false, "Applied"},
        {Status::skipped, false, true, "", false, "Skipped"},
        {Status::failed, false, true, "", false, "Failed"},
        {Status::unavailable, false, true, "Not offered.", false, "Unavailable"},
        {Status::unavailable, false, true, "Needs a newer MACOS release.", false, "Not on this macOS"},
        {Status::unknown, false, true, "", false, "Not checked"},
        {Status::unknown, true, true, "", true, "Optional"},
        {Status::healthy, true, true, "", true, "Healthy"},
        {Status::needsAttention, false, false, "", false, "Needs attention"},
        {Status::unknown, true, false, "", false, "Optional"},
    };
    for (const Case& c : cases) {
        OptimizeTask task;
        task.status = c.status;
        task.optIn = c.optIn;
        task.runnable = c.runnable;
        task.note = QString::fromUtf8(c.note);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(task.canChoose(), c.canChoose);
        EXPECT_EQ(task.statusLabel(), QString::fromUtf8(c.label));
    }
}

TEST(OptimizePlanTest, StatusesGoByTheirCaseNamesExactly)
{
    // Goes from status to text and back. The parser returns an optional, so a name it failed to
    // know would compare unequal here and not pass as some default status.
    for (const Status status : {Status::needsAttention, Status::applied, Status::healthy, Status::skipped, Status::failed,
                                Status::whitelisted, Status::unavailable, Status::unknown})
        EXPECT_EQ(optimizeTaskStatusFromString(toString(status)), status);
    EXPECT_EQ(optimizeTaskStatusFromString(QStringLiteral("applied")), Status::applied);
    EXPECT_EQ(optimizeTaskStatusFromString(QStringLiteral("Applied")), std::nullopt);
    EXPECT_EQ(optimizeTaskStatusFromString(QStringLiteral("needs_attention")), std::nullopt);
}

TEST(OptimizePlanTest, GroupingsAndTheSelectionKeepPlanOrder)
{
    OptimizePlan plan = catalogPlan();
    // Set in the reverse of catalogue order, so the expected list of failed tasks shows that
    // grouping follows the plan and not the order of the changes. Both stay in selectedTasks()
    // below, as a failed status does not untick a task.
    taskOf(plan, "sqlite_vacuum").status = Status::failed;
    taskOf(plan, "cache_refresh").status = Status::failed;
    taskOf(plan, "launch_agents_cleanup").status = Status::needsAttention;
    taskOf(plan, "disk_verify").status = Status::skipped;
    taskOf(plan, "disk_verify").isSelected = true;
    taskOf(plan, "network_optimization").isSelected = true;
    // The catalogue ticks six tasks; dropping this one and adding network_optimization leaves six
    // in the expected selection.
    taskOf(plan, "fix_broken_configs").isSelected = false;

    auto keys = [](const QList<OptimizeTask>& tasks) {
        QStringList result;
        for (const OptimizeTask& t : tasks)
            result.append(t.key);
        return result;
    };
    EXPECT_EQ(keys(plan.failed()), (QStringList{"cache_refresh", "sqlite_vacuum"}));
    EXPECT_EQ(keys(plan.needingAttention()), QStringList{"launch_agents_cleanup"});
    EXPECT_EQ(keys(plan.skipped()), QStringList{"disk_verify"});
    EXPECT_TRUE(plan.healthy().isEmpty());
    // The disk check is ticked but can never run: no list derived from the
    // selection holds it.
    EXPECT_EQ(keys(plan.selectedTasks()), (QStringList{"cache_refresh", "saved_state_cleanup", "network_optimization",
                                                       "sqlite_vacuum", "shared_file_list_repair", "launch_agents_cleanup"}));
    EXPECT_EQ(keys(plan.privilegedTasks()), QStringList{"network_optimization"});
    EXPECT_FALSE(plan.confirmationText({}).contains(QStringLiteral("Disk Health")));
}

TEST(OptimizePlanTest, TheRunPromptNamesEachTaskAndTheRunningApps)
{
    OptimizePlan plan = catalogPlan();
    for (OptimizeTask& t : plan.tasks)
        t.isSelected = false;
    EXPECT_EQ(plan.confirmationText({}), QStringLiteral("Nothing is selected."));

    // Selected tasks carrying the engine's removed keys are never offered.
    OptimizeTask removed = plan.tasks.first();
    // The copy is runnable and ticked, so the key is the one thing that keeps it out of the
    // prompt.
    removed.key = QStringLiteral("quarantine_cleanup");
    removed.isSelected = true;
    plan.tasks.append(removed);
    EXPECT_EQ(plan.confirmationText({}), QStringLiteral("Nothing is selected."));

    taskOf(plan, "network_optimization").isSelected = true;
    taskOf(plan, "sqlite_vacuum").isSelected = true;
    // A set has no order of its own, so "Mail, Messages" in the prompt must get its order
    // elsewhere. The unrelated org.other must not be named.
    const QSet<QString> mailAndMessages{"com.apple.MobileSMS", "com.apple.mail", "org.other"};
    EXPECT_EQ(plan.confirmationText(mailAndMessages),
              QStringLiteral("This run will:\n"
                             "\u2022 DNS Flush. Runs /usr/bin/dscacheutil -flushcache and /usr/bin/killall -HUP "
                             "mDNSResponder as admin, then drops the admin timestamp. It deletes nothing.\n"
                             "\u2022 Database Optimization. Compacts Mail, Safari, and Messages databases. Skips a "
                             "database while that app is running.\n"
                             "Mail, Messages are running, so those databases will be left alone."));
    // One running app takes the singular wording, "is" and "its database", where two take the
    // plural.
    EXPECT_TRUE(plan.confirmationText({"com.apple.Safari"})
                    .endsWith(QStringLiteral("\nSafari is running, so its database will be left alone.")));
    EXPECT_TRUE(plan.confirmationText({}).endsWith(QStringLiteral("Skips a database while that app is running.")));

    // The warning belongs to the database task: with that unticked, the same running apps are no
    // longer mentioned.
    taskOf(plan, "sqlite_vacuum").isSelected = false;
    EXPECT_FALSE(plan.confirmationText(mailAndMessages).contains(QStringLiteral("running, so")));
}

TEST(OptimizePlanTest, OnlyAnOfferedOptInTaskThatDeletesMakesTheRunDestructive)
{
    OptimizePlan plan = catalogPlan();
    for (OptimizeTask& t : plan.tasks)
        t.isSelected = true;
    // With every task ticked there is one that deletes but is not opt-in, and some that are opt-in
    // but delete nothing. Neither half is enough by itself.
    EXPECT_FALSE(plan.confirmsDestructiveRun());

    // Held by value, not by reference, so its key and opt-in flag can change without touching the
    // original, and the append cannot invalidate it.
    OptimizeTask deleting = taskOf(plan, "saved_state_cleanup");
    deleting.key = QStringLiteral("custom");
    deleting.optIn = true;
    plan.tasks.append(deleting);
    EXPECT_TRUE(plan.confirmsDestructiveRun());
    plan.tasks.last().key = QStringLiteral("system_maintenance");
    EXPECT_FALSE(plan.confirmsDestructiveRun());
    // Puts the offered key back first, so that the missing tick alone explains the last answer.
    plan.tasks.last().key = QStringLiteral("custom");
    plan.tasks.last().isSelected = false;
    EXPECT_FALSE(plan.confirmsDestructiveRun());
}

} // namespace

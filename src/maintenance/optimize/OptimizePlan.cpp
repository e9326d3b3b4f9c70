/*
 * Holds the fixed tables of the Optimize feature and answers questions about a plan's tasks. The
 * catalogue is built once from short flag strings, and a plan carries tasks of that shape with
 * their own status and tick. The selection queries build on each other: selectedTasks() filters by
 * tick and runnability, and the privileged list, the prompt text and the destructive check all
 * start from its result. The command and application tables are shared with the runner, so a
 * change here alters both what the prompt says and what a run does.
 */
#include "maintenance/optimize/OptimizePlan.h"

namespace {

// Each letter in `flags` switches on one property, in any order: P needs admin rights, S starts
// ticked, D deletes, O is opt-in, R can run. "POR" is thus a runnable, opt-in admin task that
// starts unticked. A letter left out means false, and an unknown letter is ignored.
OptimizeTask task(const char* key, const char* name, const char* flags, const char* detail,
                  const char* confirmation = nullptr)
{
    OptimizeTask t;
    t.key = QString::fromUtf8(key);
    t.name = QString::fromUtf8(name);
    t.detail = QString::fromUtf8(detail);
    // Without a text of its own the prompt reuses the detail, as the cache refresh entry does.
    t.confirmation = confirmation ? QString::fromUtf8(confirmation) : t.detail;
    const QString f = QString::fromLatin1(flags);
    t.requiresPrivileges = f.contains(QLatin1Char('P'));
    t.isSelected = f.contains(QLatin1Char('S'));
    t.deletes = f.contains(QLatin1Char('D'));
    t.optIn = f.contains(QLatin1Char('O'));
    t.runnable = f.contains(QLatin1Char('R'));
    return t;
}

} // namespace

const QList<OptimizeTask>& OptimizePlan::catalog()
{
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid. The keys are matched as text by the runner's perform() and by confirmationText();
    // renaming one here alone would leave its task answered with "Not offered.". The disk check
    // has no flags, so even when ticked it is not selected for a run.
    static const QList<OptimizeTask> tasks{
        task("cache_refresh", "Finder Cache Refresh", "SR",
             "Moves the old thumbnail cache folder, com.apple.iconservices, and com.apple.iconservices.store to the "
             "Trash and doesn't reset the system thumbnail cache."),
        task("saved_state_cleanup", "App State Cleanup", "SDR",
             "Move saved application states older than 30\u00a0days to the Trash",
             "Moves saved application states older than 30\u00a0days to the Trash."),
        task("fix_broken_configs", "Broken Config Repair", "SR", "Move corrupt third-party preference files to the Trash",
             "Moves corrupt third-party preference files to the Trash. Skips preferences of running apps."),
        task("network_optimization", "DNS Flush", "POR", "Flush the DNS cache with absolute admin commands. Opt in.",
             "Runs /usr/bin/dscacheutil -flushcache and /usr/bin/killall -HUP mDNSResponder as admin, then drops the "
             "admin timestamp. It deletes nothing."),
        task("sqlite_vacuum", "Database Optimization", "SR",
             "Compact Mail, Safari, and Messages databases when those apps are not running",
             "Compacts Mail, Safari, and Messages databases. Skips a database while that app is running."),
        task("prevent_network_dsstore", "Prevent .DS_Store", "OR",
             "Opt in to stop Finder writing .DS_Store on network and USB volumes. This does not delete files.",
             "Sets Finder preferences so network and USB volumes do not get .DS_Store files. It does not delete "
             "files."),
        task("shared_file_list_repair", "Shared File Lists", "SR", "Move corrupt shared file lists to the Trash",
             "Moves corrupt shared file lists to the Trash."),
        task("disk_verify", "Disk Health", "",
             "Left off. diskutil verifyVolume cannot be interrupted and can freeze the Mac.", "Does not run."),
        task("launch_agents_cleanup", "Launch Agents", "SR",
             "Report Launch Agents whose programs are missing. Does not remove them.",
             "Reports agents whose programs are missing. It does not remove them."),
    };
    return tasks;
}

const QSet<QString>& OptimizePlan::removedKeys()
{
    // No catalogue task has one of these keys. They matter for a plan that carries such a task
    // anyway: the prompt leaves it out and the runner skips it before looking at any other key.
    static const QSet<QString> keys{
        QStringLiteral("system_maintenance"),     QStringLiteral("launch_services_rebuild"),
        QStringLiteral("network_stack_optimize"), QStringLiteral("disk_permissions_repair"),
        QStringLiteral("spotlight_index_optimize"), QStringLiteral("periodic_maintenance"),
        QStringLiteral("login_items_audit"),      QStringLiteral("quarantine_cleanup"),
        QStringLiteral("notification_cleanup"),   QStringLiteral("coreduet_cleanup"),
        QStringLiteral("legacy_overrides_audit"), QStringLiteral("spotlight_orphan_rules_cleanup"),
    };
    return keys;
}

const QList<QStringList>& OptimizePlan::dnsArguments()
{
    // The runner passes each list to sudo as it stands, so the first element must stay an absolute
    // executable path and each argument its own element.
    static const QList<QStringList> commands{
        {QStringLiteral("/usr/bin/dscacheutil"), QStringLiteral("-flushcache")},
        {QStringLiteral("/usr/bin/killall"), QStringLiteral("-HUP"), QStringLiteral("mDNSResponder")},
    };
    return commands;
}

const QList<QPair<QString, QString>>& OptimizePlan::databaseApps()
{
    // The identifiers are compared with those of the running applications, so they must match
    // exactly, including case.
    static const QList<QPair<QString, QString>> apps{
        {QStringLiteral("com.apple.mail"), QStringLiteral("Mail")},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
        {QStringLiteral("com.apple.MobileSMS"), QStringLiteral("Messages")},
    };
    return apps;
}

QList<OptimizeTask> OptimizePlan::withStatus(OptimizeTask::Status status) const
{
    // Returns copies: changing a task in the result does not change the plan.
    QList<OptimizeTask> result;
    for (const OptimizeTask& t : tasks) {
        if (t.status == status)
            result.append(t);
    }
    return result;
}

QList<OptimizeTask> OptimizePlan::needingAttention() const { return withStatus(OptimizeTask::Status::needsAttention); }
QList<OptimizeTask> OptimizePlan::applied() const { return withStatus(OptimizeTask::Status::applied); }
QList<OptimizeTask> OptimizePlan::healthy() const { return withStatus(OptimizeTask::Status::healthy); }
QList<OptimizeTask> OptimizePlan::skipped() const { return withStatus(OptimizeTask::Status::skipped); }
QList<OptimizeTask> OptimizePlan::failed() const { return withStatus(OptimizeTask::Status::failed); }
QList<OptimizeTask> OptimizePlan::unavailable() const { return withStatus(OptimizeTask::Status::unavailable); }

QList<OptimizeTask> OptimizePlan::selectedTasks() const
{
    QList<OptimizeTask> result;
    for (const OptimizeTask& t : tasks) {
        // Both are needed: a tick on a task that cannot run counts for nothing, here and in the
        // runner.
        if (t.isSelected && t.runnable)
            result.append(t);
    }
    return result;
}

QList<OptimizeTask> OptimizePlan::privilegedTasks() const
{
    QList<OptimizeTask> result;
    for (const OptimizeTask& t : selectedTasks()) {
        if (t.requiresPrivileges)
            result.append(t);
    }
    return result;
}

QString OptimizePlan::confirmationText(const QSet<QString>& runningBundleIDs) const
{
    // Removed keys are dropped before the emptiness test, so a plan with only such tasks ticked
    // reads "Nothing is selected." rather than showing a heading with no lines under it.
    QList<OptimizeTask> offered;
    for (const OptimizeTask& t : selectedTasks()) {
        if (!removedKeys().contains(t.key))
            offered.append(t);
    }
    if (offered.isEmpty())
        return QStringLiteral("Nothing is selected.");
    QStringList lines{QStringLiteral("This run will:")};
    bool compacts = false;
    for (const OptimizeTask& t : offered) {
        lines.append(QStringLiteral("\u2022 ") + t.name + QStringLiteral(". ") + t.confirmation);
        compacts = compacts || t.key == u"sqlite_vacuum";
    }
    if (compacts) {
        // Running applications are mentioned only when compaction is among the offered tasks. The
        // names follow the table's order, not the set's: with Mail and Messages open the line
        // reads "Mail, Messages are running, so those databases will be left alone."; with none
        // open no line is added.
        QStringList running;
        for (const auto& [bundleID, name] : databaseApps()) {
            if (runningBundleIDs.contains(bundleID))
                running.append(name);
        }
        if (running.size() == 1)
            lines.append(running.first() + QStringLiteral(" is running, so its database will be left alone."));
        else if (running.size() > 1)
            lines.append(running.join(QStringLiteral(", ")) + QStringLiteral(" are running, so those databases will be left alone."));
    }
    return lines.join(QLatin1Char('\n'));
}

bool OptimizePlan::confirmsDestructiveRun() const
{
    for (const OptimizeTask& t : selectedTasks()) {
        // One task must have both properties. Saved state cleanup deletes but is not opt-in, and
        // the DNS flush is opt-in but does not delete, so ticking both still gives false.
        if (!removedKeys().contains(t.key) && t.deletes && t.optIn)
            return true;
    }
    return false;
}

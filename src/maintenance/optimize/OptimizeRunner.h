#pragma once

#include "maintenance/optimize/OptimizePlan.h"
#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The Optimize tasks carried out on the home: inspection (what each task
// would do) and the run (doing the ticked ones). Every path a probe reads and
// every file a task moves, compacts or writes passes OptimizeProtection first.
// Everything here blocks while it reads the disk or waits on a child process:
// run it off the GUI thread. `home` is the home folder's path (the fixture
// home in fixture mode).
namespace OptimizeRunner {

// What inspecting or running one task found.
struct Finding {
    OptimizeTask::Status status = OptimizeTask::Status::unknown;
    QString note;
    bool operator==(const Finding&) const = default;
};

// One database the compaction task works on.
struct NamedDatabase {
    QString path;
    QString bundleID; // the application that owns it
    QString name;     // that application's name
    // The file as listed (not following a link): only that file is ever
    // opened.
    std::optional<FileIdentity> listed;
    bool operator==(const NamedDatabase&) const = default;
};

// What compacting one database came to.
enum class Compaction {
    compacted,
    gone,    // no longer the listed file (removed, or another in its place): never opened
    notDone, // refused by the guard, failed its integrity check, or the tool failed
};

// ---- Inspection ----------------------------------------------------------

OptimizePlan inspect(const QString& home, const QDateTime& now);
Finding finding(const QString& key, const QString& home, const QDateTime& now);

// The task keys in the cleanup engine's Optimize exclusions file
// (~/.config/zive/whitelist_optimize); none when it is missing or unreadable.
QSet<QString> whitelistKeys(const QString& home);
QString whitelistPath(const QString& home);

// ---- Probes --------------------------------------------------------------

// The folder's entries (hidden ones too), not recursive; none when it cannot
// be listed.
QStringList children(const QString& folder);
// The three cache folders, whether they exist or not.
QStringList cachePaths(const QString& home);
// Seconds from the item's modification date to `now`; 0 when unreadable.
double age(const QString& path, const QDateTime& now);
// Saved application states older than 30 days.
QStringList oldSavedStates(const QString& home, const QDateTime& now);
// Whether the file counts as a valid property list: only a readable regular
// file that fails to parse does not.
bool isPropertyList(const QString& path);
// Third-party preference files that do not parse.
QStringList corruptPreferences(const QString& home, const QSet<QString>& runningBundleIDs);
// The Mail, Messages and Safari databases that exist.
QList<NamedDatabase> namedDatabases(const QString& home);
QStringList databasePaths(const QString& home);
// Shared file lists that do not parse.
QStringList corruptSharedLists(const QString& home);
// The program a launch agent's property list names.
std::optional<QString> launchProgram(const QString& plistPath);
// File names of the user's launch agents whose programs are missing.
QStringList missingLaunchAgents(const QString& home);

// ---- The run ---------------------------------------------------------------

// What the run asks of the system for the DNS flush outside fixture mode.
// The defaults use SudoAuth and look for the DNS commands on this computer;
// tests hand in a stand-in sudo.
struct Administrator {
    // Whether the flush's programs exist here; asked before any password.
    std::function<bool()> dnsCommandsPresent;
    // An administrator session, asking for the password when needed.
    std::function<bool(const QString& reason)> ensureSession;
    // sudo with these arguments; its exit status.
    std::function<int(const QStringList& arguments)> runSudo;
};
Administrator realAdministrator();

// Runs the ticked runnable tasks, the DNS flush first, and answers the plan
// with their results (each run task unticked).
OptimizePlan apply(const OptimizePlan& plan, const QString& home, const QDateTime& now,
                   const QSet<QString>& runningBundleIDs, const Administrator& administrator = realAdministrator());

// Runs one task.
Finding perform(const OptimizeTask& task, const QString& home, const QDateTime& now,
                const QSet<QString>& runningBundleIDs, bool adminGranted,
                const Administrator& administrator = realAdministrator());

// Moves the paths that exist and that the guard allows to the Trash (the
// fixture's in fixture mode); the number moved.
int trash(const QStringList& paths, const QString& home);
// Checks the database's integrity and compacts it, opening it read-write
// without ever creating it, and only while it is the `listed` file.
Compaction vacuum(const QString& path, const std::optional<FileIdentity>& listed);
// The compaction task over listed databases: those of running applications
// are left alone, vanished ones skipped and named.
Finding compactDatabases(const QList<NamedDatabase>& databases, const QSet<QString>& runningBundleIDs);
// Sets a Finder-style preference key to true.
void setBool(const QString& key, const QString& domain, const QString& home);
QString domainFile(const QString& domain, const QString& home);
// Writes the dictionary as an XML property list in place (fixture mode).
void writeDictionary(const QVariantMap& dictionary, const QString& path, const QString& home);

// Runs a system program (absolute path first, no shell) and answers its
// standard output, or nothing when it cannot run, fails or outlives its time
// limit (600 seconds for sqlite3, 30 for the others, unless `limit` is
// given). In fixture mode the command is recorded, and run only when
// `runInFixture`.
std::optional<QString> hostOutput(const QStringList& command, bool runInFixture,
                                  std::optional<std::chrono::milliseconds> limit = std::nullopt);

} // namespace OptimizeRunner

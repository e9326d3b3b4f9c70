/*
 * Carries out the ticked tasks of a plan and returns a copy with their results. apply() asks for
 * admin access first if a ticked task needs it, runs the DNS flush, ends the admin session, and
 * only then hands the other tasks to perform(), which picks the work by key. Those tasks reach the
 * disk through a few shared helpers: trash() for moves, vacuum() for databases, writeDictionary()
 * for preference files and hostOutput() for programs run as the user. When the runtime supplies
 * doubles, commands are recorded, and a fixture home redirects moves and preference writes.
 */
#include "maintenance/optimize/OptimizeRunner.h"

#include "maintenance/optimize/OptimizeProtection.h"
#include "platform/ChildProcess.h"
#include "platform/FileDescriptor.h"
#include "platform/GuiThread.h"
#include "system/trash/FixtureTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"
#include "system/runtime/SudoAuth.h"
#include "system/trash/TrashService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OptimizeRunner {

namespace {

using Status = OptimizeTask::Status;

// Defaults used by hostOutput() when the caller sets no limit. Databases get far longer because
// VACUUM rebuilds the whole file.
constexpr std::chrono::seconds kDatabaseLimit{600};
constexpr std::chrono::seconds kToolLimit{30};

// Adds a plain "s" for every count but 1, so 0 gives "Moved 0 caches to the Trash". There is no
// closing full stop, because callers continue the sentence or end it themselves.
QString movedNote(int n, const QString& noun)
{
    return QStringLiteral("Moved ") + QString::number(n) + QLatin1Char(' ') + noun
        + (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to the Trash");
}

bool existsHere(const QString& path)
{
    struct stat st {};
    // Uses lstat, so a link counts as present even when its target is gone.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool doublesActive()
{
    return LarkspanRuntime::currentDoubles().has_value();
}

// Outside fixture mode a system program that this computer lacks is said
// plainly, never reported as done.
bool missingHere(const QString& program)
{
    return !doublesActive() && !ChildProcess::isExecutableFile(program);
}

Finding flushDNS(bool adminGranted, const OptimizeRunner::Administrator& administrator)
{
    // A refusal is the user's choice, so it is reported as skipped, not failed.
    if (!adminGranted)
        return {Status::skipped, QStringLiteral("Admin access was cancelled, so DNS was not flushed.")};
    const bool doubles = doublesActive();
    bool failed = false;
    for (const QStringList& command : OptimizePlan::dnsArguments()) {
        if (!OptimizePlan::dnsArguments().contains(command)) {
            failed = true;
            continue;
        }
        // Starts after the executable: the programs themselves lie in /usr/bin, so testing the
        // first element too would refuse both commands.
        const bool systemArgument = std::any_of(command.cbegin() + 1, command.cend(), [](const QString& argument) {
            return OptimizeProtection::isSystemLocation(argument);
        });
        if (systemArgument) {
            failed = true;
            continue;
        }
        if (doubles) {
            failed = !LarkspanRuntime::recordAdminCommand(command) || failed;
        } else {
            // The call stands before "|| failed" so that it still runs after an earlier failure;
            // the other way round, a failed dscacheutil would keep killall from being tried. The
            // "--" ends sudo's own options, so "-flushcache" and "-HUP" cannot be read as such.
            failed = administrator.runSudo(QStringList{QStringLiteral("--")} + command) != 0 || failed;
        }
    }
    return failed ? Finding{Status::failed, QStringLiteral("DNS flush did not finish.")}
                  : Finding{Status::applied, QStringLiteral("Flushed the DNS cache.")};
}

// Whether the path still names the listed file, not following a link.
bool stillListed(const QString& path, const std::optional<FileIdentity>& listed)
{
    // A file with no recorded identity cannot be recognised, so it is treated as gone and left
    // alone.
    if (!listed)
        return false;
    const std::optional<FileIdentity> now = FileIdentities::atPath(QFile::encodeName(path));
    return now && S_ISREG(now->mode) && now->sameItem(*listed);
}

// The tool's name for the file opened read-write and never created: a
// database that vanished is an error, not a new empty one.
QString readWriteOnly(const QString& path)
{
    // Everything but the slashes and plain characters is percent-encoded, since a "?" or "#" in
    // the path would otherwise end the file part of the URI and change what is opened. "/u/a
    // b?.db" becomes "file:/u/a%20b%3F.db?mode=rw".
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
        + QStringLiteral("?mode=rw");
}

} // namespace

// Counts databases but names applications, each once, since one application may have several
// databases. A database that could not be compacted only fails to raise the count. With one done,
// Mail open and Safari's missing, the note is "Compacted 1 database. Left Mail alone because the
// app is running. Skipped Safari because its database was gone."
Finding compactDatabases(const QList<NamedDatabase>& databases, const QSet<QString>& runningBundleIDs)
{
    int compacted = 0;
    QStringList leftAlone;
    QStringList gone;
    const auto addOnce = [](QStringList& names, const QString& name) {
        if (!names.contains(name))
            names.append(name);
    };
    for (const NamedDatabase& database : databases) {
        if (runningBundleIDs.contains(database.bundleID)) {
            addOnce(leftAlone, database.name);
            continue;
        }
        switch (vacuum(database.path, database.listed)) {
        case Compaction::compacted:
            ++compacted;
            break;
        case Compaction::gone:
            addOnce(gone, database.name);
            break;
        case Compaction::notDone:
            break;
        }
    }
    QString note = QStringLiteral("Compacted ") + QString::number(compacted)
        + (compacted == 1 ? QStringLiteral(" database.") : QStringLiteral(" databases."));
    if (!leftAlone.isEmpty())
        note += QStringLiteral(" Left ") + leftAlone.join(QStringLiteral(", ")) + QStringLiteral(" alone because the app is running.");
    if (!gone.isEmpty())
        note += QStringLiteral(" Skipped ") + gone.join(QStringLiteral(", "))
            + (gone.size() == 1 ? QStringLiteral(" because its database was gone.")
                                : QStringLiteral(" because their databases were gone."));
    return {Status::applied, note};
}

// Binds the administrator steps to the real sudo session. Callers pass the result in, so apply()
// itself never names SudoAuth. The lambdas capture nothing and can be kept after this returns.
// Both DNS programs must be executable, as half a flush is reported as failed.
Administrator realAdministrator()
{
    Administrator administrator;
    administrator.dnsCommandsPresent = [] {
        for (const QStringList& command : OptimizePlan::dnsArguments()) {
            if (!ChildProcess::isExecutableFile(command.first()))
                return false;
        }
        return true;
    };
    administrator.ensureSession = [](const QString& reason) { return SudoAuth::ensureSession(reason); };
    administrator.runSudo = [](const QStringList& arguments) { return SudoAuth::runSudo(arguments); };
    return administrator;
}

// Works on a copy, so the caller's plan stays as it was and tasks that were not ticked keep their
// earlier status and note.
OptimizePlan apply(const OptimizePlan& plan, const QString& home, const QDateTime& now,
                   const QSet<QString>& runningBundleIDs, const Administrator& administrator)
{
    OptimizePlan result = plan;
    const bool doubles = doublesActive();
    bool asked = false;
    bool adminGranted = false;
    // This computer may have no DNS commands to flush with: then no password
    // is asked for a run that could not happen.
    bool dnsMissing = false;
    const QList<OptimizeTask> privileged = plan.privilegedTasks();
    if (!privileged.isEmpty()) {
        if (!doubles && !administrator.dnsCommandsPresent()) {
            dnsMissing = true;
        } else {
            // Set even when access is then refused, so the session is dropped below after every
            // request, whatever its answer.
            asked = true;
            adminGranted = administrator.ensureSession(QStringLiteral("DNS flush requires admin access."));
        }
    }

    qsizetype dnsIndex = -1;
    for (qsizetype i = 0; i < result.tasks.size(); ++i) {
        if (result.tasks[i].key == u"network_optimization") {
            dnsIndex = i;
            break;
        }
    }
    // The DNS flush goes first, wherever it stands in the plan, so that the admin session can be
    // closed before any other task runs.
    if (dnsIndex >= 0) {
        OptimizeTask& dns = result.tasks[dnsIndex];
        if (dns.isSelected && dns.runnable) {
            // With the commands missing, perform() is not called: it would report a cancelled
            // password prompt that was never shown.
            const Finding found = dnsMissing
                ? Finding{Status::failed, QStringLiteral("DNS flush did not finish. This computer has no "
                                                         "dscacheutil or mDNSResponder to flush.")}
                : perform(dns, home, now, runningBundleIDs, adminGranted, administrator);
            dns.status = found.status;
            dns.note = found.note;
            // A finished task loses its tick, so running the returned plan again does not repeat
            // it.
            dns.isSelected = false;
        }
    }
    if (asked) {
        // "sudo -k" drops the cached credentials, so the tasks that follow cannot use sudo without
        // a new password.
        if (doubles)
            LarkspanRuntime::recordSudoK();
        else
            administrator.runSudo({QStringLiteral("-k")});
    }
    for (qsizetype i = 0; i < result.tasks.size(); ++i) {
        OptimizeTask& task = result.tasks[i];
        if (i == dnsIndex || !task.isSelected || !task.runnable)
            continue;
        const Finding found = perform(task, home, now, runningBundleIDs, adminGranted, administrator);
        task.status = found.status;
        task.note = found.note;
        task.isSelected = false;
    }
    result.didScan = true;
    result.isDryRun = false;
    // Comes last so that the commands recorded by all the tasks above are included.
    if (doubles)
        LarkspanRuntime::persistDoubledCommands();
    return result;
}

// Does one task and reports its outcome. It does not look at the tick or at runnability; apply()
// has tested both. A removed key is refused before any branch, and a key with no branch, such as
// the disk check's, ends at the bottom as skipped.
Finding perform(const OptimizeTask& task, const QString& home, const QDateTime& now,
                const QSet<QString>& runningBundleIDs, bool adminGranted, const Administrator& administrator)
{
    const QString& key = task.key;
    if (OptimizePlan::removedKeys().contains(key))
        return {Status::skipped, QStringLiteral("Not offered.")};
    if (key == u"cache_refresh") {
        QStringList existing;
        for (const QString& path : cachePaths(home)) {
            if (existsHere(path))
                existing.append(path);
        }
        const int n = trash(existing, home);
        const QStringList reload{QStringLiteral("/usr/bin/qlmanage"), QStringLiteral("-r")};
        // The false means that under a fixture home the reload is at most recorded, not run.
        hostOutput(reload, false);
        if (missingHere(reload.first()))
            return {Status::applied, movedNote(n, QStringLiteral("cache"))
                                         + QStringLiteral(". Quick Look is not on this computer, so nothing was reloaded.")};
        return {Status::applied, movedNote(n, QStringLiteral("cache")) + QStringLiteral(" and reloaded Quick Look.")};
    }
    if (key == u"saved_state_cleanup") {
        QStringList states;
        for (const QString& path : oldSavedStates(home, now)) {
            QString name = QFileInfo(path).fileName();
            // The folder is named after its application's bundle identifier:
            // "com.apple.TextEdit.savedState" loses its last 11 characters and leaves
            // "com.apple.TextEdit". That is what the running set holds, so the state of an open
            // application stays. This relies on every listed path having that suffix.
            name.chop(int(qstrlen(".savedState")));
            if (!runningBundleIDs.contains(name))
                states.append(path);
        }
        return {Status::applied, movedNote(trash(states, home), QStringLiteral("saved state")) + QLatin1Char('.')};
    }
    if (key == u"fix_broken_configs") {
        const int n = trash(corruptPreferences(home, runningBundleIDs), home);
        return {Status::applied, movedNote(n, QStringLiteral("corrupt preference file")) + QLatin1Char('.')};
    }
    if (key == u"network_optimization")
        return flushDNS(adminGranted, administrator);
    if (key == u"sqlite_vacuum")
        return compactDatabases(namedDatabases(home), runningBundleIDs);
    if (key == u"prevent_network_dsstore") {
        const QString domain = QStringLiteral("com.apple.desktopservices");
        if (missingHere(QStringLiteral("/usr/bin/defaults")))
            return {Status::unavailable,
                    QStringLiteral("Finder preferences are not on this computer, so nothing was changed.")};
        setBool(QStringLiteral("DSDontWriteNetworkStores"), domain, home);
        setBool(QStringLiteral("DSDontWriteUSBStores"), domain, home);
        return {Status::applied,
                QStringLiteral("Finder will not write .DS_Store on network and USB volumes. No files were deleted.")};
    }
    if (key == u"shared_file_list_repair") {
        const int n = trash(corruptSharedLists(home), home);
        return {Status::applied, movedNote(n, QStringLiteral("shared file list")) + QLatin1Char('.')};
    }
    if (key == u"launch_agents_cleanup") {
        // Only reports: the missing programs are named in the note and no agent file goes to
        // trash().
        const QStringList missing = missingLaunchAgents(home);
        if (missing.isEmpty())
            return {Status::applied, QStringLiteral("Every Launch Agent program is still there.")};
        return {Status::applied,
                QStringLiteral("Missing programs: ") + missing.join(QStringLiteral(", ")) + QStringLiteral(". Nothing was removed.")};
    }
    return {Status::skipped, QStringLiteral("Not offered.")};
}

// Returns how many items really moved, which can be fewer than were passed: missing paths, paths
// the guard blocks and failed moves are passed over without stopping the rest. Under a fixture
// home the items go to the fixture's Trash instead of the user's.
int trash(const QStringList& paths, const QString& home)
{
    const std::optional<QString> fixture = LarkspanRuntime::fixtureHome();
    int moved = 0;
    for (const QString& path : paths) {
        if (!existsHere(path) || OptimizeProtection::blocks(path, home))
            continue;
        const bool landed = fixture ? bool(FixtureTrash::move(path, *fixture)) : bool(TrashService::move(path));
        if (landed)
            ++moved;
    }
    return moved;
}

// Compacts one database, but only while the path still names the file that was listed. The
// identity is compared before the integrity check and again before VACUUM, because the check can
// take long enough for the file to be replaced. After a failed tool run it is compared once more,
// to tell a vanished file from one that could not be compacted.
Compaction vacuum(const QString& path, const std::optional<FileIdentity>& listed)
{
    if (OptimizeProtection::blocks(path, LarkspanRuntime::homeURL()))
        return Compaction::notDone;
    // Looked at again before each run of the tool: what is gone stays gone.
    const auto outcome = [&](bool done) {
        if (!stillListed(path, listed))
            return Compaction::gone;
        return done ? Compaction::compacted : Compaction::notDone;
    };
    if (!stillListed(path, listed))
        return Compaction::gone;
    const QString sqlite = QStringLiteral("/usr/bin/sqlite3");
    const QString database = readWriteOnly(path);
    const std::optional<QString> check = hostOutput({sqlite, database, QStringLiteral("PRAGMA integrity_check;")}, true);
    // SQLite prints the single word "ok" for a sound database and a list of problems otherwise; a
    // damaged one is not rewritten.
    if (!check || check->trimmed() != u"ok")
        return outcome(false);
    if (!stillListed(path, listed))
        return Compaction::gone;
    // VACUUM prints nothing on success, so the test is whether there is a result at all, not
    // whether it has text.
    if (hostOutput({sqlite, database, QStringLiteral("VACUUM;")}, true))
        return Compaction::compacted;
    return outcome(false);
}

void setBool(const QString& key, const QString& domain, const QString& home)
{
    // With a fixture home the value is written straight into the domain's file, and the command
    // below is then at most recorded, because it is passed false. Without one, the defaults tool
    // makes the change.
    if (LarkspanRuntime::fixtureHome()) {
        const QString file = domainFile(domain, home);
        QVariantMap dictionary;
        const QVariant current = PropertyList::readFile(file);
        // Existing keys are kept by starting from the file's dictionary; anything else read from
        // it is replaced by a new dictionary.
        if (current.typeId() == QMetaType::QVariantMap)
            dictionary = current.toMap();
        dictionary.insert(key, true);
        writeDictionary(dictionary, file, home);
    }
    hostOutput({QStringLiteral("/usr/bin/defaults"), QStringLiteral("write"), domain, key, QStringLiteral("-bool"),
                QStringLiteral("true")},
               false);
}

QString domainFile(const QString& domain, const QString& home)
{
    // The global domain is kept under a file name of its own. Any other domain is its own file
    // name, so "com.apple.desktopservices" under "/Users/u" gives
    // "/Users/u/Library/Preferences/com.apple.desktopservices.plist".
    const QString name = domain == u"NSGlobalDomain" ? QStringLiteral(".GlobalPreferences.plist")
                                                      : domain + QStringLiteral(".plist");
    return QDir::cleanPath(home + QStringLiteral("/Library/Preferences/") + name);
}

void writeDictionary(const QVariantMap& dictionary, const QString& path, const QString& home)
{
    if (OptimizeProtection::blocks(path, home))
        return;
    // Converted before the file is opened, so a dictionary that yields no text leaves the old
    // content untouched.
    const QByteArray xml = PropertyList::toXml(dictionary);
    if (xml.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // In place, as the preference system writes it, but never through a link
    // at the file and never into a pipe or device standing there.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!fd.valid())
        return;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // Emptied only now, not with O_TRUNC at the open, so nothing is cut before the descriptor is
    // known to be a regular file.
    if (::ftruncate(fd.get(), 0) != 0)
        return;
    writeAllTo(fd.get(), xml);
}

// Runs a program as the user and returns its output. No value means it was not run, or it failed;
// an empty text is a success that printed nothing, so callers must test for a value and not for
// text.
std::optional<QString> hostOutput(const QStringList& command, bool runInFixture,
                                  std::optional<std::chrono::milliseconds> limit)
{
    if (command.isEmpty() || !command.first().startsWith(QLatin1Char('/')))
        return std::nullopt;
    const bool doubles = doublesActive();
    // Recorded before the checks below, so the record also holds commands that a fixture home
    // keeps from running.
    if (doubles)
        LarkspanRuntime::recordUserCommand(command);
    if (LarkspanRuntime::fixtureHome() && !runInFixture)
        return std::nullopt;
    // Unit tests without a fixture home change nothing on this computer.
    if (!doubles && LarkspanRuntime::isRunningUnitTests())
        return std::nullopt;
    const QString program = ChildProcess::locateTool({command.first()});
    if (program.isEmpty())
        return std::nullopt;
    if (GuiThread::refusesBlockingWait("OptimizeRunner::hostOutput"))
        return std::nullopt;
    ChildProcess::Request request;
    request.program = program;
    request.arguments = command.mid(1);
    // Decided by the program's file name, so the longer limit covers both the integrity check and
    // VACUUM.
    const bool database = QFileInfo(program).fileName() == u"sqlite3";
    request.timeout = limit ? *limit : std::chrono::milliseconds(database ? kDatabaseLimit : kToolLimit);
    const ChildProcess::Result result = ChildProcess::run(request);
    // Output from a run that was cut short or ended with an error is dropped, so a partial answer
    // is not taken for a full one.
    if (!result.launched || result.timedOut || result.cancelled || result.crashed || result.exitStatus != 0)
        return std::nullopt;
    return QString::fromUtf8(result.standardOutput);
}

} // namespace OptimizeRunner

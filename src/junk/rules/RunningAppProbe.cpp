/*
 * Answers which applications are running, as a snapshot or as program paths alone. Both questions
 * first ask the installed fixture source, and read the current user's processes under "/proc" only
 * when it gives no answer. In a process snapshot each program is listed by its executable path and
 * by the identifiers derived from it. The source is the one piece of shared state: it is copied
 * under a mutex and called after the mutex is released, so it may be replaced at any time.
 */
#include "junk/rules/RunningAppProbe.h"

#include "platform/RunningProcesses.h"

#include <QFileInfo>

#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>

namespace RunningAppProbe {

namespace {

std::mutex sourceMutex; // guards installedSource only
std::shared_ptr<const FixtureSource> installedSource;

// The installed source's answer, when one is installed and simulates.
std::optional<RunningAppSnapshot> simulated()
{
    // The copy shares ownership, so a source removed by setFixtureSource() during the call lives
    // until the call returns.
    std::shared_ptr<const FixtureSource> source;
    {
        std::lock_guard lock(sourceMutex);
        source = installedSource;
    }
    // The source takes the switchboard's lock itself; ours is released by now.
    if (source && *source)
        return (*source)();
    return std::nullopt;
}

} // namespace

RunningAppSnapshot current()
{
    if (std::optional<RunningAppSnapshot> snapshot = simulated())
        return *std::move(snapshot);
    return fromProcessTable(QStringLiteral("/proc"));
}

QStringList programPaths()
{
    if (std::optional<RunningAppSnapshot> snapshot = simulated())
        return snapshot->bundlePaths;
    return RunningProcesses::programsOf(::getuid(), QStringLiteral("/proc"));
}

void setFixtureSource(FixtureSource source)
{
    // An empty function is stored as a null pointer, which simulated() reads as no source.
    auto shared = source ? std::make_shared<const FixtureSource>(std::move(source)) : nullptr;
    std::lock_guard lock(sourceMutex);
    installedSource = std::move(shared);
}

QStringList identifiers(const RunningProcess& process)
{
    QStringList found;
    for (const QString& candidate :
         {process.flatpakId, process.snapName, process.desktopFileId, QFileInfo(process.executablePath).fileName()}) {
        if (!candidate.isEmpty() && !found.contains(candidate, Qt::CaseInsensitive))
            found.append(candidate);
    }
    return found;
}

RunningAppSnapshot fromProcessTable(const QString& root)
{
    return fromProcesses(RunningProcesses::ownedBy(::getuid(), root));
}

RunningAppSnapshot fromProcesses(const std::vector<RunningProcess>& processes)
{
    RunningAppSnapshot snapshot;
    for (const RunningProcess& process : processes) {
        for (const QString& identifier : identifiers(process)) {
            // Repeats across processes are kept in the lists, while in the maps a later process
            // with the same key replaces the name.
            snapshot.bundleIDs.append(identifier);
            if (!process.name.isEmpty())
                snapshot.namesByBundleID.insert(identifier, process.name);
        }
        snapshot.bundlePaths.append(process.executablePath);
        if (!process.name.isEmpty())
            snapshot.namesByPath.insert(process.executablePath, process.name);
    }
    return snapshot;
}

} // namespace RunningAppProbe

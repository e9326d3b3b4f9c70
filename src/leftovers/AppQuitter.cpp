#include "leftovers/AppQuitter.h"

#include "junk/rules/RunningAppProbe.h"
#include "leftovers/AppIdentity.h"
#include "leftovers/LeftoverFiles.h"
#include "platform/LexicalPath.h"
#include "platform/ProcessSignal.h"
#include "platform/ProgramIdentity.h"
#include "platform/RunningProcesses.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace AppQuitter {

namespace {

using LexicalPath::standardized;

bool isInsideOrEqual(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool identifierIsProtected(const QString& bundleID)
{
    const QString identifier = bundleID.trimmed();
    if (identifier.isEmpty())
        return false;
    if (identifier.compare(larkSpanBundleID(), Qt::CaseInsensitive) == 0)
        return true;
    const QString own = ProgramIdentity::bundleIdentifier();
    if (!own.isEmpty() && identifier.compare(own, Qt::CaseInsensitive) == 0)
        return true;
    return AppLeftovers::isAppleBundleID(identifier);
}

QThreadPool& quitPool()
{
    // Waiting quits sleep between looks: they get threads of their own so
    // they never hold up the shared pool's scanners.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(4);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

// Whether the process still runs a program: an ended process (reaped or
// not) has no executable to read. Cheap, unlike a look at the whole table;
// a reused identifier reads as running, which only makes a wait longer, and
// one that cannot be read leaves the answer to the whole table.
bool stillRuns(qint32 pid)
{
    return !ProcessSignal::executableOf(pid_t(pid)).isEmpty();
}

// Looks until no target runs, or the deadline has passed. A look at the whole
// process table is slow on a busy machine (a second or more in a sanitized
// build), so while a signalled process still runs only it is looked at; the
// whole table is read to confirm once they have all gone. Only that read
// answers "gone".
bool waitUntilGone(const QStringList& bundleIDs, const QStringList& paths, const QList<qint32>& signalled,
                   bool force, const Timing& timing)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool signalledRun = std::any_of(signalled.cbegin(), signalled.cend(), stillRuns);
        if (!signalledRun && !isRunning(bundleIDs, paths))
            return true;
        if (clock.elapsed() >= timing.deadline.count())
            return false;
        if (!force && timing.refused && timing.refused(bundleIDs, paths))
            return false;
        QThread::msleep(static_cast<unsigned long>(timing.pause.count()));
    }
}

bool quitNow(const QStringList& requestedIDs, const QStringList& requestedPaths, bool force, const Timing& timing)
{
    QStringList bundleIDs;
    QStringList paths;
    bool dropped = false;
    for (const QString& id : requestedIDs) {
        if (id.isEmpty())
            continue;
        if (isProtected(id, QString()))
            dropped = true;
        else
            bundleIDs.append(id);
    }
    for (const QString& path : requestedPaths) {
        if (path.isEmpty())
            continue;
        // A path target comes from outside: only an application bundle is
        // one, never a folder that would stand for everything inside it.
        if (isProtected(QString(), path) || !standardized(path).endsWith(QLatin1String(".app")))
            dropped = true;
        else
            paths.append(path);
    }
    if (dropped && bundleIDs.isEmpty() && paths.isEmpty())
        return false;

    bool doubles = false;
    {
        QMutexLocker locker(&LarkspanRuntime::lock());
        doubles = LarkspanRuntime::prepareDoublesLocked();
    }
    if (doubles) {
        if (!isRunning(bundleIDs, paths))
            return true;
        bool allAccepted = true;
        const QString firstPath = paths.isEmpty() ? QString() : paths.first();
        for (const QString& id : bundleIDs)
            allAccepted = LarkspanRuntime::recordAppQuit(id, firstPath, force) && allAccepted;
        if (allAccepted && !isRunning(bundleIDs, paths))
            return true;
        if (force)
            return !isRunning(bundleIDs, paths);
        return waitUntilGone(bundleIDs, paths, {}, force, timing);
    }

    // One look at the table answers both whether a target runs and which
    // processes to signal.
    const std::vector<RunningProcess> processes = RunningProcesses::ownedBy(::getuid());
    const RunningAppSnapshot snapshot = RunningAppProbe::fromProcesses(processes);
    QList<RunningApplicationRecord> records;
    for (const RunningProcess& process : processes)
        records.append({qint32(process.pid), std::nullopt, process.executablePath});
    if (!isRunning(snapshot, bundleIDs, paths))
        return true;
    const QList<RunningApplicationRecord> matched =
        matchingApplications(records, qint32(::getpid()), bundleIDs, paths);
    if (matched.isEmpty())
        return !isRunning(bundleIDs, paths);
    QList<qint32> signalled;
    for (const RunningApplicationRecord& record : matched) {
        // Pinned: only while the same process still runs the same program.
        if (ProcessSignal::send(pid_t(record.processIdentifier), record.bundlePath.value_or(QString()),
                                force ? SIGKILL : SIGTERM)
            == ProcessSignal::Outcome::sent)
            signalled.append(record.processIdentifier);
    }
    return waitUntilGone(bundleIDs, paths, signalled, force, timing);
}

} // namespace

QString larkSpanBundleID()
{
    return ProgramIdentity::bundleIdentifier();
}

QString ownBundlePath()
{
    const QString executable = standardized(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                                         : QString());
    QString folder = executable;
    while (folder.size() > 1) {
        folder = folder.left(folder.lastIndexOf(QLatin1Char('/')));
        if (folder.endsWith(QLatin1String(".app")))
            return folder;
        if (folder.isEmpty())
            break;
    }
    return {};
}

bool isProtected(const QString& bundleID, const QString& path)
{
    if (identifierIsProtected(bundleID))
        return true;
    if (path.isEmpty())
        return false;
    const QString p = standardized(path);
    if (isInsideOrEqual(p, QStringLiteral("/System")))
        return true;
    const QString own = ownBundlePath();
    if (!own.isEmpty() && isInsideOrEqual(p, own))
        return true;
    // The path itself, then every bundle that holds it, nearest first: a
    // running record's path here is its program inside the bundle, and a
    // helper nested in a protected bundle is that bundle's.
    for (QString bundle = p; bundle.size() > 1; bundle = bundle.left(bundle.lastIndexOf(QLatin1Char('/')))) {
        if (bundle != p && !bundle.endsWith(QLatin1String(".app")))
            continue;
        const std::optional<QVariantMap> info =
            LeftoverFiles::readDictionary(bundle + QStringLiteral("/Contents/Info.plist"));
        if (!info)
            continue;
        const QVariant identifier = info->value(QStringLiteral("CFBundleIdentifier"));
        if (identifier.typeId() == QMetaType::QString && identifierIsProtected(identifier.toString()))
            return true;
    }
    return false;
}

QSet<QString> protectedPaths(const QStringList& runningPaths)
{
    QSet<QString> asked;
    QSet<QString> found;
    for (const QString& path : runningPaths) {
        // Many processes run one program: its bundles are read once.
        if (path.isEmpty() || asked.contains(path))
            continue;
        asked.insert(path);
        if (isProtected(QString(), path))
            found.insert(path);
    }
    return found;
}

bool isRunning(const QStringList& bundleIDs, const QStringList& paths)
{
    return isRunning(RunningAppProbe::current(), bundleIDs, paths);
}

bool isRunning(const RunningAppSnapshot& snapshot, const QStringList& bundleIDs, const QStringList& paths)
{
    for (const QString& id : bundleIDs) {
        if (!id.isEmpty() && snapshot.bundleIDs.contains(id))
            return true;
    }
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QString target = standardized(path);
        for (const QString& running : snapshot.bundlePaths) {
            const QString r = standardized(running);
            if (r.isEmpty())
                continue;
            if (target == r || target.startsWith(r + QLatin1Char('/')) || r.startsWith(target + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

bool isRunning(const QString& bundleID, const QString& path)
{
    return isRunning(bundleID.isEmpty() ? QStringList() : QStringList{bundleID},
                     path.isEmpty() ? QStringList() : QStringList{path});
}

QList<RunningApplicationRecord> matchingApplications(const QList<RunningApplicationRecord>& records,
                                                     qint32 ownProcessID, const QStringList& bundleIDs,
                                                     const QStringList& paths)
{
    QStringList targets;
    for (const QString& path : paths) {
        if (!path.isEmpty())
            targets.append(standardized(path));
    }
    QList<RunningApplicationRecord> selected;
    for (const RunningApplicationRecord& record : records) {
        if (record.processIdentifier == ownProcessID)
            continue;
        if (record.bundleIdentifier && isProtected(*record.bundleIdentifier, QString()))
            continue;
        if (record.bundlePath && isProtected(QString(), *record.bundlePath))
            continue;
        if (record.bundleIdentifier && bundleIDs.contains(*record.bundleIdentifier)) {
            selected.append(record);
            continue;
        }
        if (!record.bundlePath)
            continue;
        const QString p = standardized(*record.bundlePath);
        for (const QString& target : targets) {
            if (isInsideOrEqual(p, target)) {
                selected.append(record);
                break;
            }
        }
    }
    return selected;
}

QFuture<bool> quit(const QStringList& bundleIDs, const QStringList& paths, bool force, Timing timing)
{
    return QtConcurrent::run(&quitPool(), [bundleIDs, paths, force, timing] {
        return quitNow(bundleIDs, paths, force, timing);
    });
}

QFuture<bool> quit(const QString& bundleID, const QString& path, bool force, Timing timing)
{
    return quit(QStringList{bundleID}, QStringList{path}, force, timing);
}

} // namespace AppQuitter

/*
 * Moves the ticked items of the current plan to the Trash through a chain of small steps that
 * alternate between the GUI thread and pool threads. clean() copies what it needs into a shared
 * CleanRun, disposeNext() handles one path at a time, deleteNextRuntime() follows once the paths
 * are through, and finishClean() records the history, publishes the outcome and starts the closing
 * scan. Workers get copies, so the run's cursors and report change on the GUI thread alone.
 * m_cleaning stays set until the outcome is published and keeps a second clean or a scan out.
 */
#include "junk/CleanStore.h"

#include "platform/ProcessWaitPool.h"

#include "platform/Afterwards.h"
#include "platform/FileIdentity.h"

#include "engine/BrandCopy.h"
#include "junk/rules/SystemJunkClassifier.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SystemJunkDeletionGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>

#include <algorithm>

namespace {

// What is at the path, the path itself (a dangling link is something), if
// anything.
std::optional<FileIdentity> presence(const QString& path)
{
    return FileIdentities::atPath(QFile::encodeName(path));
}

SystemJunkCleanReport::Row row(const QString& path, double bytes, const QString& mode, const QString& status)
{
    return {path, bytes, mode, status};
}

} // namespace

// ---- Cleaning ----------------------------------------------------------------------------------

struct CleanStore::CleanRun {
    SystemJunkCleanRequest request;
    QHash<QString, double> previewBytes;
    QHash<QString, double> runtimeBytes;
    QString planHome;
    QString message;
    QString startedAt;
    SystemJunkCleanReport report;
    qsizetype next = 0;
    qsizetype nextRuntime = 0;
    // Finished by finishClean() once the closing scan's future is done, not when the last item has
    // moved.
    QPromise<void> finished;
};

QString CleanStore::landedForm(const QString& path)
{
    if (path.isEmpty())
        return path;
    // The parent is resolved on its own because canonicalFilePath() returns an empty string for a
    // path that does not exist. On macOS, where /tmp links to /private/tmp, "/tmp/x/../a" is first
    // cleaned to "/tmp/a" and then becomes "/private/tmp/a".
    const QFileInfo info(QDir::cleanPath(path));
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    if (parent.isEmpty())
        return QDir::cleanPath(path);
    return QDir::cleanPath(parent + QLatin1Char('/') + info.fileName());
}

CleanStore::Disposal CleanStore::dispose(const QString& path, double previewBytes, const QString& planHome,
                                         const System& system)
{
    const QString home = planHome.isEmpty() ? LarkspanRuntime::homeURL() : planHome;
    // The protection rules and the guard compare one form of the path.
    const ComparablePath at(path, ComparableHome(home));
    if (SystemJunkClassifier::isProtectedRoot(at))
        return {row(path, 0, CleanRowText::kProtected, CleanRowText::kFailed), {}};

    // The path itself, not what a link there points to: a dangling link is
    // still something to move.
    const std::optional<FileIdentity> before = presence(path);
    if (!before)
        return {row(path, 0, CleanRowText::kVanished, CleanRowText::kVanished), {}};

    // Measured before the move, while the item is still at this path; afterwards there would be
    // nothing here to measure.
    const double measured = system.allocatedSize(path);

    const RunningAppSnapshot running = system.runningApps();
    if (!SystemJunkClassifier::pathsBlockedByRunningApps({path}, running.bundleIDs, running.bundlePaths, planHome)
             .isEmpty())
        return {row(path, 0, CleanRowText::kLeft, CleanRowText::kRunning), {}};

    const std::optional<FixtureDeletionError> refusal =
        SystemJunkDeletionGuard::refusal(at, LarkspanRuntime::fixtureHome());
    // An unset refusal equals no enumerator, so this branch is taken for outsideFixture alone. It
    // reports a failed move; other refusals fall to the next test and are reported as protected.
    if (refusal == FixtureDeletionError::outsideFixture)
        return {row(path, 0, CleanRowText::kTrashed, CleanRowText::kFailed), {}};
    if (refusal || !SystemJunkClassifier::isDeletableLocation(at))
        return {row(path, 0, CleanRowText::kProtected, CleanRowText::kFailed), {}};

    const Expected<QString, TrashMoveError> moved = system.moveToTrash(path);
    if (!moved)
        return {row(path, 0, CleanRowText::kTrashed, CleanRowText::kFailed), {}};

    // Still there only when the same file is: an application may re-create
    // its cache folder at once, which is a new file, and the move succeeded.
    const std::optional<FileIdentity> after = presence(path);
    if (after && after->sameItem(*before))
        return {row(path, 0, CleanRowText::kTrashed, CleanRowText::kFailed), {}};

    double bytes = 0;
    // An item already in the Trash earns 0 bytes here. Otherwise the fresh measurement wins and
    // the plan's figure is the fallback: measured 0 with a preview of 4096 credits 4096, and
    // measured 0 with a preview of -1 credits 0.
    if (!SystemJunkClassifier::isInsideTrash(path, planHome))
        bytes = measured > 0 ? measured : (previewBytes >= 0 ? previewBytes : 0);
    return {row(path, bytes, CleanRowText::kTrashed, CleanRowText::kOk), *moved};
}

QFuture<void> CleanStore::clean(bool runtimeDeletionConfirmed)
{
    // One clean at a time, and none while the Trash is emptied.
    if (m_emptyingTrash || m_cleaning || !m_plan.didScan)
        return QtFuture::makeReadyFuture();
    SystemJunkCleanRequest request = m_plan.cleanRequest();
    // Without confirmation the runtimes are dropped but the ticked paths still go; a request of
    // runtimes alone then becomes empty and returns below.
    if (!runtimeDeletionConfirmed)
        request.runtimeIdentifiers.clear();
    if (request.paths.isEmpty() && request.runtimeIdentifiers.isEmpty())
        return QtFuture::makeReadyFuture();

    // Only the landed paths are cleared; the previous result stays on show until this clean has
    // its own.
    setOutcome(m_lastResult, m_cleanCompleted, m_reclaimedBytes, {});

    if (m_dryRun) {
        return afterwards(this, scan(), [this] {
            setOutcome(QStringLiteral("Dry run complete \u2014 nothing was removed."), false, 0, {});
        });
    }

    // A cancel left over from an earlier run would otherwise stop this one before its first item.
    setCancelRequested(false);
    auto run = std::make_shared<CleanRun>();
    run->finished.start();
    run->request = std::move(request);
    run->planHome = m_plan.home;
    run->startedAt = SystemJunkHistoryEntry::timestamp(m_system.now());
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories)) {
        for (const SystemJunkPlan::Item& item : category.items) {
            run->previewBytes.insert(item.path, item.bytes);
            if (const QString* identifier = item.removal.simulatorIdentifier())
                run->runtimeBytes.insert(*identifier, std::max(0.0, item.bytes));
        }
    }
    const qsizetype n = run->request.paths.size();
    run->message = QStringLiteral("Moving ") + QString::number(n) + QStringLiteral(" items to the Trash\u2026");
    m_cleaning = true;
    if (n > 0)
        setPhase(LoadPhase::working(run->message, 0.15));
    QFuture<void> future = run->finished.future();
    disposeNext(run);
    return future;
}

void CleanStore::disposeNext(std::shared_ptr<CleanRun> run)
{
    const qsizetype n = run->request.paths.size();
    if (run->next >= n) {
        deleteNextRuntime(run);
        return;
    }
    if (m_cancelRequested) {
        run->report.cancelled = true;
        finishClean(run);
        return;
    }
    const QString path = run->request.paths.at(run->next);
    const double preview = run->previewBytes.value(path, 0);
    // The worker gets copies, so it never reads the store's members from a pool thread.
    const System system = m_system;
    const QString planHome = run->planHome;
    afterwards(this,
               QtConcurrent::run([path, preview, planHome, system] { return dispose(path, preview, planHome, system); }),
               [this, run, n](const Disposal& disposal) {
            run->report.rows.append(disposal.row);
            if (disposal.row.status == CleanRowText::kOk && !disposal.landedPath.isEmpty())
                run->report.landedPaths.append(disposal.landedPath);
            ++run->next;
            // The moves fill 0.15 to 0.5 of the progress: after 2 of 4 items it is 2 / 4 * 0.35 +
            // 0.15 = 0.325. n is above 0 here, as an empty list has already left through the first
            // branch.
            setPhase(LoadPhase::working(run->message, double(run->next) / double(n) * 0.35 + 0.15));
            // Through the event loop, so the screen redraws and a Cancel can
            // arrive before the next item.
            QMetaObject::invokeMethod(this, [this, run] { disposeNext(run); }, Qt::QueuedConnection);
        });
}

void CleanStore::deleteNextRuntime(std::shared_ptr<CleanRun> run)
{
    const QStringList& runtimes = run->request.runtimeIdentifiers;
    // Also the way out of a clean with no runtimes ticked. A cancel is tested between runtimes, so
    // one already being deleted runs to its end.
    if (runtimes.isEmpty() || m_cancelRequested || run->nextRuntime >= runtimes.size()) {
        run->report.cancelled = m_cancelRequested;
        finishClean(run);
        return;
    }
    if (run->nextRuntime == 0)
        setPhase(LoadPhase::working(QStringLiteral("Deleting unavailable simulator runtimes\u2026"), 0.9));
    const QString identifier = runtimes.at(run->nextRuntime);
    const System system = m_system;
    // The simulator tool may take minutes: a wait on a child process.
    afterwards(this, QtConcurrent::run(ProcessWaitPool::pool(), [identifier, system] { return system.deleteRuntimes({identifier}); }),
               [this, run, identifier](const SimulatorRuntimeProbe::DeleteOutcome& outcome) {
            if (outcome.removed.contains(identifier))
                run->report.rows.append(row(identifier, run->runtimeBytes.value(identifier, 0),
                                            CleanRowText::kRemoved, CleanRowText::kOk));
            else
                run->report.rows.append(row(identifier, 0, CleanRowText::kRemoved, CleanRowText::kFailed));
            ++run->nextRuntime;
            QMetaObject::invokeMethod(this, [this, run] { deleteNextRuntime(run); }, Qt::QueuedConnection);
        });
}

void CleanStore::finishClean(std::shared_ptr<CleanRun> run)
{
    const SystemJunkCleanReport& report = run->report;
    // The captured pointer keeps the report alive. The outer report reference is not captured, as
    // this lambda can run after finishClean() has returned.
    const auto conclude = [this, run] {
        const SystemJunkCleanReport& report = run->report;
        QString summary = report.summary();
        if (BrandCopy::mentionsEngine(summary))
            summary = QStringLiteral("Cleanup finished.");
        const bool completed = !report.cancelled && report.failed() == 0 && report.trashed() > 0;
        QStringList landed;
        if (completed) {
            for (const QString& path : report.landedPaths)
                if (!path.isEmpty())
                    landed.append(path);
        }
        // The figure is taken from the plan that was cleaned, so it has to be read before the scan
        // below replaces that plan.
        setOutcome(summary, completed, completed ? m_plan.successFigureBytes(report) : 0, landed);
        // Cleared before scan(), which returns at once without scanning while this is set.
        m_cleaning = false;
        afterwards(this, scan(), [run] { run->finished.finish(); });
    };
    // An empty report has nothing to record, so it skips the history write and onDidClean.
    if (report.rows.isEmpty()) {
        conclude();
        return;
    }

    SystemJunkHistoryEntry entry;
    entry.startedAt = run->startedAt;
    entry.bytes = report.bytesReclaimed();
    entry.trashed = report.trashed();
    entry.removed = report.removed();
    entry.failed = report.failed();
    // Only the row list is cut, at kHistoryRows: of 700 rows the entry keeps the first 500, while
    // the counters above still come from the whole report and the landed paths stay complete.
    for (const SystemJunkCleanReport::Row& each : report.rows.first(std::min<qsizetype>(report.rows.size(), kHistoryRows)))
        entry.deletions.append({each.path, each.bytes, each.mode, each.status});
    const QStringList landedPaths = report.landedPaths;
    afterwards(this, QtConcurrent::run([entry, landedPaths]() mutable {
        // landedForm() resolves links on disk, which is why this runs on the pool.
        for (const QString& path : landedPaths)
            entry.landed.append(landedForm(path));
        // A history that cannot be written does not undo the clean.
        (void)SystemJunkHistory::append(entry, SystemJunkHistory::fileURL(), SystemJunkHistory::kLimit);
    }), [this, conclude] {
        if (onDidClean)
            onDidClean();
        conclude();
    });
}

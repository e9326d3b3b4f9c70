/*
 * Builds a new plan off the GUI thread and publishes it if it is still wanted. scan() numbers each
 * request, and its worker gathers candidates from the engine, the native scan, the simulator
 * runtimes, project artifacts and installers before the classifier assembles them into one plan.
 * The artifact and installer walks overlap with the engine's preview, while the native scan waits
 * for it because one of its settings depends on the engine's answer. Back on the GUI thread, only
 * the newest generation may replace the plan, set the phase and reload the Trash.
 */
#include "junk/CleanStore.h"

#include "platform/ProcessWaitPool.h"

#include "platform/Afterwards.h"

#include "junk/JunkWhitelist.h"
#include "junk/SystemJunkNativeScanner.h"
#include "junk/SystemJunkClassification.h"
#include "junk/rules/SystemJunkClassifier.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QTimeZone>
#include <QtConcurrent>

#include <algorithm>

namespace {

const QString kScanning = QStringLiteral("Scanning system junk\u2026");

} // namespace

// ---- Scanning ----------------------------------------------------------------------------

struct CleanStore::ScanResult {
    SystemJunkPlan plan;
    // Set when the engine failed; the plan can still hold what the other scanners found, so both
    // are carried.
    std::optional<LoadPhase> failure;
};

LoadPhase CleanStore::failurePhase(const ZiveCLIError& error)
{
    switch (error.kind) {
    case ZiveCLIError::Kind::launchFailed:
        return LoadPhase::failed(QStringLiteral("Couldn\u2019t start the cleanup engine."));
    case ZiveCLIError::Kind::timedOut:
        return LoadPhase::failed(QStringLiteral("The scan took too long and was stopped."));
    case ZiveCLIError::Kind::commandFailed:
        return LoadPhase::failed(QStringLiteral("The scan failed (exit ") + QString::number(error.result.status)
                                     + QStringLiteral(")."),
                                 FailureDetails::customer(error.result.standardError));
    case ZiveCLIError::Kind::decodingFailed:
        return LoadPhase::failed(QStringLiteral("Couldn\u2019t read the scan results."));
    case ZiveCLIError::Kind::notInstalled:
        return LoadPhase::failed(QStringLiteral("The cleanup engine isn\u2019t installed."));
    // Handled by the general message below. With no default label, a compiler can warn when a new
    // kind is added.
    case ZiveCLIError::Kind::refusedOnGuiThread:
        break;
    }
    return LoadPhase::failed(QStringLiteral("The scan failed."), FailureDetails::customer(error.description()));
}

QList<SystemJunkCandidate> CleanStore::artifactCandidates(const QList<ArtifactMeasurement>& measurements,
                                                          const QDateTime& now)
{
    QStringList projects;
    // The newest date found anywhere in a project; no value means none of its measurements had a
    // date.
    QHash<QString, std::optional<QDateTime>> newest;
    for (const ArtifactMeasurement& measurement : measurements) {
        if (!newest.contains(measurement.projectPath)) {
            projects.append(measurement.projectPath);
            newest.insert(measurement.projectPath, std::nullopt);
        }
        std::optional<QDateTime>& date = newest[measurement.projectPath];
        if (measurement.lastModified && (!date || *measurement.lastModified > *date))
            date = measurement.lastModified;
    }
    QList<SystemJunkCandidate> candidates;
    for (const QString& project : std::as_const(projects)) {
        // Age is judged per project: with folders last modified 30 and 2 days ago, the newest
        // gives 172,800,000 ms, under the limit of 604,800,000, so both get the override below. A
        // project with no date is not recent.
        const std::optional<QDateTime>& date = newest.value(project);
        // Less than seven days, strictly; a date in the future counts as recent.
        const bool recent = date && date->msecsTo(now) < qint64(604'800) * 1000;
        for (const ArtifactMeasurement& measurement : measurements) {
            if (measurement.projectPath != project)
                continue;
            SystemJunkCandidate candidate;
            candidate.path = measurement.path;
            candidate.bytes = measurement.bytes;
            candidate.sizeKnown = true;
            candidate.count = 1;
            candidate.lastUsed = measurement.lastModified;
            candidate.sectionName = QStringLiteral("Developer Junk");
            candidate.source = SystemJunkSource::artifact;
            candidate.countsInTotal = true;
            // The override is only ever set to false here, and otherwise keeps its default. A
            // .venv folder gets it at any age.
            if (recent || measurement.kind == u".venv")
                candidate.selectionOverride = false;
            candidates.append(candidate);
        }
    }
    return candidates;
}

SystemJunkCandidate CleanStore::installerCandidate(const InstallerFile& file)
{
    SystemJunkCandidate candidate;
    candidate.path = file.path;
    candidate.bytes = file.bytes;
    candidate.sizeKnown = true;
    candidate.count = 1;
    candidate.lastUsed = file.modified;
    candidate.sectionName = QStringLiteral("Installers");
    candidate.source = SystemJunkSource::installer;
    candidate.name = file.name;
    // Set for each installer whatever its age, unlike artifacts, where a recent project decides.
    candidate.selectionOverride = false;
    candidate.countsInTotal = true;
    return candidate;
}

QList<SystemJunkCandidate> CleanStore::stampLastUsed(QList<SystemJunkCandidate> candidates)
{
    for (SystemJunkCandidate& candidate : candidates) {
        // Dates the scanners already supplied are kept; only the gaps cost a lookup by path.
        if (!candidate.lastUsed)
            candidate.lastUsed = SystemJunkNativeScanner::lastUsed(candidate.path);
    }
    return candidates;
}

QFuture<void> CleanStore::scan()
{
    // A scan while the Trash is emptied or a clean runs would publish a plan
    // from the middle of that work (and, during a clean, re-tick items the
    // clean is about to take): refused, the phase left as it is.
    if (m_emptyingTrash || m_cleaning)
        return QtFuture::makeReadyFuture();
    setPhase(LoadPhase::scanning(kScanning));

    // Raised before the work starts, so results of scans already running no longer match.
    const quint64 generation = ++m_scanGeneration;
    const QString home = LarkspanRuntime::homeURL();
    const bool confines = LarkspanRuntime::confinesDeletes();
    const System system = m_system;

    // The engine's preview waits on a child process: it runs among those waits,
    // so a hung engine never starves the measuring it starts on the shared pool.
    // As the application ends that pool is drained: a scan it finds running
    // stops after the engine's step, since no one will see its plan.
    QFuture<ScanResult> work = QtConcurrent::run(ProcessWaitPool::pool(), [system, home, confines] {
        const RunningAppSnapshot running = system.runningApps();
        const QStringList rules = JunkWhitelist::rules(JunkWhitelist::fileURL(home), home);

        QFuture<QList<ArtifactMeasurement>> artifacts = QtConcurrent::run(system.artifactScan);
        QFuture<QList<InstallerFile>> installers = QtConcurrent::run(system.installerScan);

        ScanResult result;
        CleanPlan engine;
        // Under confinement the engine is skipped and its plan stays empty; no failure is recorded
        // for that.
        if (!confines) {
            Expected<CleanPlan, ZiveCLIError> preview = system.enginePreview();
            if (preview)
                engine = std::move(*preview);
            else
                result.failure = failurePhase(preview.error());
        }
        if (ProcessWaitPool::isClosed())
            return result;
        // The preview has to be over by now. all_of is true for no categories, so a skipped,
        // failed or empty engine run asks the native scan for deep caches, and a single engine
        // item turns that off.
        const bool deepCaches = std::all_of(engine.categories.cbegin(), engine.categories.cend(),
                                            [](const CleanPlan::Category& c) { return c.items.isEmpty(); });

        QList<SystemJunkCandidate> candidates = system.nativeScan(home, !confines, deepCaches);
        // Both walks were started before the engine, so these waits cover only what is left of
        // them.
        const QList<ArtifactMeasurement> measured = artifacts.result();
        const QList<InstallerFile> installerFiles = installers.result();
        candidates += system.unavailableRuntimes();
        candidates += artifactCandidates(measured, system.now());
        for (const InstallerFile& file : installerFiles)
            candidates.append(installerCandidate(file));
        candidates = stampLastUsed(std::move(candidates));

        result.plan = SystemJunkClassifier::assemble(
            engine, candidates, rules, running.bundleIDs, running.bundlePaths, running.namesByBundleID, home,
            std::nullopt, engine.transcript, system.fullDiskAccess(), QTimeZone::systemTimeZone());
        return result;
    });

    return afterwards(this, work, [this, generation](ScanResult result) {
        // A later scan supersedes this one; its result is dropped unseen.
        if (generation != m_scanGeneration || m_cleaning)
            return;
        // Checked before the move below hands the plan's contents away.
        const bool found = !result.plan.items().isEmpty();
        publishPlan(std::move(result.plan));
        // An engine failure is shown only when the other sources found nothing either; with even
        // one item the scan counts as ready and the failure is dropped.
        if (found || !result.failure) {
            setPhase(LoadPhase::ready());
            (void)reloadTrash();
        } else {
            setPhase(*result.failure);
        }
    });
}

#include "junk/CleanStore.h"

#include "platform/ProcessWaitPool.h"

#include "platform/Afterwards.h"

#include "engine/BrandCopy.h"
#include "junk/CleanViewCopy.h"
#include "junk/DirectorySize.h"
#include "junk/JunkPlanModels.h"
#include "junk/JunkWhitelist.h"
#include "junk/SystemJunkClassification.h"
#include "junk/SystemJunkNativeScanner.h"
#include "junk/rules/RunningAppProbe.h"
#include "junk/rules/SystemJunkClassifier.h"
#include "platform/HostLayout.h"
#include "platform/PlatformTrash.h"
#include "system/LarkspanRuntime.h"
#include "system/SystemAccess.h"
#include "system/SystemJunkDeletionGuard.h"
#include "system/TrashEmptyCopy.h"
#include "design/formats/ByteFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTimeZone>
#include <QtConcurrent>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

const QString kScanning = QStringLiteral("Scanning system junk\u2026");
const QString kSkipListFailed = QStringLiteral("Couldn\u2019t update the skip list.");
const QString kTrashPermission = QStringLiteral("Larkspan needs permission to empty the Trash.");

QFuture<void> done()
{
    return QtFuture::makeReadyFuture();
}

// Whether something is at the path, the path itself (a dangling link is
// something), and which file it is.
struct Presence {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Presence presence(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

SystemJunkCleanReport::Row row(const QString& path, double bytes, const QString& mode, const QString& status)
{
    return {path, bytes, mode, status};
}

bool isTrashItem(const SystemJunkPlan::Category& category, const SystemJunkPlan::Item& item)
{
    return category.kind == JunkCategory::trash || item.category == JunkCategory::trash;
}

// The item would take part in a clean (SystemJunkPlan::cleanRequest's rule).
bool isCleanable(const SystemJunkPlan::Category& category, const SystemJunkPlan::Item& item)
{
    if (!item.isSelected || item.protection)
        return false;
    return item.removal.simulatorIdentifier() != nullptr || !isTrashItem(category, item);
}

double countedSelected(const SystemJunkPlan::Category& category, const SystemJunkPlan::Item& item)
{
    if (!item.isSelected || isTrashItem(category, item) || !item.sizeKnown || !item.countsInTotal)
        return 0;
    return item.bytes;
}

} // namespace

// ---- Construction ----------------------------------------------------------------

CleanStore::System CleanStore::realSystem()
{
    System system;
    system.enginePreview = [] { return CleanPlan::scan(); };
    system.nativeScan = [](const QString& home, bool includeSystem, bool deep) {
        return SystemJunkNativeScanner::scan(home, includeSystem, deep);
    };
    system.artifactScan = [] { return ArtifactScanner::measurements(3, DirectorySize::folderSizes); };
    system.installerScan = [] { return QList<InstallerFile>{}; };
    system.unavailableRuntimes = [] { return SimulatorRuntimeProbe::unavailable(); };
    system.deleteRuntimes = [](const QStringList& identifiers) {
        return SimulatorRuntimeProbe::deleteRuntimes(identifiers);
    };
    system.runningApps = [] { return RunningAppProbe::current(); };
    system.fullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    system.moveToTrash = [](const QString& path) { return TrashService::move(path); };
    system.allocatedSize = [](const QString& path) { return SystemJunkNativeScanner::allocatedSize(path); };
    system.askEmptyTrash = [](std::int64_t count, std::int64_t bytes, bool moved,
                              std::function<void(TrashEmptyChoice)> completion) {
        TrashEmptyAlert::ask(count, bytes, moved, std::move(completion));
    };
    system.reveal = [](const QStringList& paths) { TrashService::reveal(paths); };
    system.now = [] { return QDateTime::currentDateTimeUtc(); };
    return system;
}

CleanStore::CleanStore(QObject* parent) : CleanStore(realSystem(), parent) {}

CleanStore::CleanStore(System system, QObject* parent)
    : QObject(parent), m_system(std::move(system)), m_categories(new JunkCategoryModel(&m_plan, this))
{
    makeDeleter = [](const QString& root) -> std::unique_ptr<TrashDeleting> {
        return std::make_unique<ProductionTrashDeleter>(root);
    };
    readsFullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    readVolume = [] {
        const QStorageInfo volume(HostLayout::current().dataVolume);
        return volume.isValid() ? double(volume.bytesAvailable()) : -1.0;
    };
}

CleanStore::~CleanStore() = default;

// ---- Simple state ------------------------------------------------------------------

bool CleanStore::offersShowInTrash() const
{
    return m_cleanCompleted
        && std::any_of(m_landedTrashPaths.cbegin(), m_landedTrashPaths.cend(),
                       [](const QString& path) { return !path.isEmpty(); });
}

void CleanStore::setShowTranscript(bool shown)
{
    if (m_showTranscript == shown)
        return;
    m_showTranscript = shown;
    Q_EMIT showTranscriptChanged();
}

void CleanStore::setDryRun(bool on)
{
    if (m_dryRun == on)
        return;
    m_dryRun = on;
    Q_EMIT dryRunChanged();
}

void CleanStore::setCancelRequested(bool requested)
{
    if (m_cancelRequested == requested)
        return;
    m_cancelRequested = requested;
    Q_EMIT cancelRequestedChanged();
}

QStringList CleanStore::emptyLeftLines() const
{
    QStringList lines;
    for (const TrashLeft& left : m_emptyLeft)
        lines.append(CleanViewCopy::leftLine(left));
    return lines;
}

void CleanStore::setPhase(const LoadPhase& phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void CleanStore::setOutcome(std::optional<QString> result, bool completed, double reclaimed, QStringList landed)
{
    m_lastResult = std::move(result);
    m_cleanCompleted = completed;
    m_reclaimedBytes = reclaimed;
    m_landedTrashPaths = std::move(landed);
    Q_EMIT outcomeChanged();
}

QString CleanStore::resolvedHomeURL() const
{
    return m_plan.home.isEmpty() ? LarkspanRuntime::homeURL() : m_plan.home;
}

// ---- The plan and its selection --------------------------------------------------------

void CleanStore::publishPlan(SystemJunkPlan plan)
{
    m_plan = std::move(plan);
    m_index.clear();
    m_itemCount = 0;
    qsizetype total = 0;
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories))
        total += category.items.size();
    m_index.reserve(total);
    for (qsizetype c = 0; c < m_plan.categories.size(); ++c) {
        const QList<SystemJunkPlan::Item>& items = m_plan.categories.at(c).items;
        m_itemCount += int(items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            m_index.insert(items.at(i).path, {c, i});
    }
    m_categories->reset();
    refreshSelection();
    Q_EMIT planChanged();
}

void CleanStore::refreshSelection()
{
    double selected = 0;
    bool cleanable = false;
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories)) {
        for (const SystemJunkPlan::Item& item : category.items) {
            selected += countedSelected(category, item);
            cleanable = cleanable || isCleanable(category, item);
        }
    }
    m_selectedBytes = selected;
    m_hasCleanRequest = cleanable;
    m_reviewBytes = m_plan.reviewBytes();
    m_protectedCount = m_plan.protectedCount();
    Q_EMIT selectionChanged();
}

void CleanStore::toggleItem(const QString& path)
{
    const auto found = m_index.constFind(path);
    if (found == m_index.cend())
        return;
    const auto [c, i] = *found;
    const SystemJunkPlan::Category& category = m_plan.categories.at(c);
    const bool wasCleanable = isCleanable(category, category.items.at(i));
    const double before = countedSelected(category, category.items.at(i));
    const bool wasSelected = category.items.at(i).isSelected;
    m_plan.toggleItemAt(c, i);
    const SystemJunkPlan::Item& item = m_plan.categories.at(c).items.at(i);
    if (item.isSelected == wasSelected)
        return;
    m_selectedBytes += countedSelected(category, item) - before;
    if (isCleanable(category, item) != wasCleanable) {
        if (isCleanable(category, item)) {
            m_hasCleanRequest = true;
        } else {
            // Only a full look tells whether anything else is still ticked.
            m_hasCleanRequest = false;
            for (const SystemJunkPlan::Category& each : std::as_const(m_plan.categories)) {
                for (const SystemJunkPlan::Item& other : each.items) {
                    if (isCleanable(each, other)) {
                        m_hasCleanRequest = true;
                        break;
                    }
                }
                if (m_hasCleanRequest)
                    break;
            }
        }
    }
    if (JunkItemModel* items = m_categories->items(c))
        items->rowsChanged(i, i);
    m_categories->selectionChanged(c);
    Q_EMIT selectionChanged();
}

void CleanStore::toggleCategory(const QString& kindText)
{
    const std::optional<JunkCategory> kind = junkCategoryFromString(kindText);
    if (!kind)
        return;
    for (qsizetype c = 0; c < m_plan.categories.size(); ++c) {
        if (m_plan.categories.at(c).kind != *kind)
            continue;
        QList<bool> before;
        for (const SystemJunkPlan::Item& item : m_plan.categories.at(c).items)
            before.append(item.isSelected);
        m_plan.toggleCategory(*kind);
        qsizetype first = -1;
        qsizetype last = -1;
        const QList<SystemJunkPlan::Item>& items = m_plan.categories.at(c).items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).isSelected != before.at(i)) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        if (first < 0)
            return;
        if (JunkItemModel* model = m_categories->items(c))
            model->rowsChanged(first, last);
        m_categories->selectionChanged(c);
        refreshSelection();
        return;
    }
}

void CleanStore::reapplyRules(const QStringList& rules)
{
    using Protection = SystemJunkPlan::Item::Protection;
    QList<QList<std::pair<std::optional<Protection>, bool>>> before;
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories)) {
        QList<std::pair<std::optional<Protection>, bool>> states;
        for (const SystemJunkPlan::Item& item : category.items)
            states.append({item.protection, item.isSelected});
        before.append(states);
    }
    m_plan.reapplyWhitelist(rules);
    for (qsizetype c = 0; c < m_plan.categories.size(); ++c) {
        const QList<SystemJunkPlan::Item>& items = m_plan.categories.at(c).items;
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const auto& [protection, selected] = before.at(c).at(i);
            if (items.at(i).protection != protection || items.at(i).isSelected != selected) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        if (first < 0)
            continue;
        if (JunkItemModel* model = m_categories->items(c))
            model->rowsChanged(first, last);
        m_categories->selectionChanged(c);
    }
    refreshSelection();
}

// ---- Scanning ----------------------------------------------------------------------------

struct CleanStore::ScanResult {
    SystemJunkPlan plan;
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
    case ZiveCLIError::Kind::refusedOnGuiThread:
        break;
    }
    return LoadPhase::failed(QStringLiteral("The scan failed."), FailureDetails::customer(error.description()));
}

QList<SystemJunkCandidate> CleanStore::artifactCandidates(const QList<ArtifactMeasurement>& measurements,
                                                          const QDateTime& now)
{
    QStringList projects;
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
    candidate.selectionOverride = false;
    candidate.countsInTotal = true;
    return candidate;
}

QList<SystemJunkCandidate> CleanStore::stampLastUsed(QList<SystemJunkCandidate> candidates)
{
    for (SystemJunkCandidate& candidate : candidates) {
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
        return done();
    setPhase(LoadPhase::scanning(kScanning));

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
        if (!confines) {
            Expected<CleanPlan, ZiveCLIError> preview = system.enginePreview();
            if (preview)
                engine = std::move(*preview);
            else
                result.failure = failurePhase(preview.error());
        }
        if (ProcessWaitPool::isClosed())
            return result;
        const bool deepCaches = std::all_of(engine.categories.cbegin(), engine.categories.cend(),
                                            [](const CleanPlan::Category& c) { return c.items.isEmpty(); });

        QList<SystemJunkCandidate> candidates = system.nativeScan(home, !confines, deepCaches);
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
        const bool found = !result.plan.items().isEmpty();
        publishPlan(std::move(result.plan));
        if (found || !result.failure) {
            setPhase(LoadPhase::ready());
            (void)reloadTrash();
        } else {
            setPhase(*result.failure);
        }
    });
}

// ---- The skip list ---------------------------------------------------------------------------

void CleanStore::failSkipListEdit()
{
    setOutcome(kSkipListFailed, false, 0, {});
}

void CleanStore::protect(const QString& path)
{
    const QString home = resolvedHomeURL();
    const QString url = JunkWhitelist::fileURL(home);
    // A file that exists but cannot be read is someone's data: never replaced.
    const Expected<QString, JunkWhitelistError> text = JunkWhitelist::read(url);
    if (!text) {
        failSkipListEdit();
        return;
    }
    const Expected<QString, JunkWhitelistError> added = JunkWhitelist::adding(path, *text, home);
    if (!added || !JunkWhitelist::write(*added, url)) {
        failSkipListEdit();
        return;
    }
    reapplyRules(JunkWhitelist::rules(url, home));
}

void CleanStore::unprotect(const QString& path)
{
    const QString home = resolvedHomeURL();
    const QString url = JunkWhitelist::fileURL(home);
    const QString rule = JunkWhitelist::matchingRule(path, JunkWhitelist::rules(url, home));
    if (rule.isEmpty())
        return;
    const Expected<QString, JunkWhitelistError> text = JunkWhitelist::read(url);
    if (!text || !JunkWhitelist::write(JunkWhitelist::removing(rule, *text, home), url)) {
        failSkipListEdit();
        return;
    }
    reapplyRules(JunkWhitelist::rules(url, home));
}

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
    QPromise<void> finished;
};

QString CleanStore::landedForm(const QString& path)
{
    if (path.isEmpty())
        return path;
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
    if (SystemJunkClassifier::isProtectedRoot(path, home))
        return {row(path, 0, CleanRowText::kProtected, CleanRowText::kFailed), {}};

    // The path itself, not what a link there points to: a dangling link is
    // still something to move.
    const Presence before = presence(path);
    if (!before.exists)
        return {row(path, 0, CleanRowText::kVanished, CleanRowText::kVanished), {}};

    const double measured = system.allocatedSize(path);

    const RunningAppSnapshot running = system.runningApps();
    if (!SystemJunkClassifier::pathsBlockedByRunningApps({path}, running.bundleIDs, running.bundlePaths, planHome)
             .isEmpty())
        return {row(path, 0, CleanRowText::kLeft, CleanRowText::kRunning), {}};

    const std::optional<FixtureDeletionError> refusal =
        SystemJunkDeletionGuard::refusal(path, home, LarkspanRuntime::fixtureHome());
    if (refusal == FixtureDeletionError::outsideFixture)
        return {row(path, 0, CleanRowText::kTrashed, CleanRowText::kFailed), {}};
    if (refusal || !SystemJunkClassifier::isDeletableLocation(path, home))
        return {row(path, 0, CleanRowText::kProtected, CleanRowText::kFailed), {}};

    const Expected<QString, TrashMoveError> moved = system.moveToTrash(path);
    if (!moved)
        return {row(path, 0, CleanRowText::kTrashed, CleanRowText::kFailed), {}};

    // Still there only when the same file is: an application may re-create
    // its cache folder at once, which is a new file, and the move succeeded.
    const Presence after = presence(path);
    if (after.exists && after.device == before.device && after.inode == before.inode)
        return {row(path, 0, CleanRowText::kTrashed, CleanRowText::kFailed), {}};

    double bytes = 0;
    if (!SystemJunkClassifier::isInsideTrash(path, planHome))
        bytes = measured > 0 ? measured : (previewBytes >= 0 ? previewBytes : 0);
    return {row(path, bytes, CleanRowText::kTrashed, CleanRowText::kOk), *moved};
}

QFuture<void> CleanStore::clean(bool runtimeDeletionConfirmed)
{
    // One clean at a time, and none while the Trash is emptied.
    if (m_emptyingTrash || m_cleaning || !m_plan.didScan)
        return done();
    SystemJunkCleanRequest request = m_plan.cleanRequest();
    if (!runtimeDeletionConfirmed)
        request.runtimeIdentifiers.clear();
    if (request.paths.isEmpty() && request.runtimeIdentifiers.isEmpty())
        return done();

    setOutcome(m_lastResult, m_cleanCompleted, m_reclaimedBytes, {});

    if (m_dryRun) {
        return afterwards(this, scan(), [this] {
            setOutcome(QStringLiteral("Dry run complete \u2014 nothing was removed."), false, 0, {});
        });
    }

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
    const System system = m_system;
    const QString planHome = run->planHome;
    afterwards(this,
               QtConcurrent::run([path, preview, planHome, system] { return dispose(path, preview, planHome, system); }),
               [this, run, n](const Disposal& disposal) {
            run->report.rows.append(disposal.row);
            if (disposal.row.status == CleanRowText::kOk && !disposal.landedPath.isEmpty())
                run->report.landedPaths.append(disposal.landedPath);
            ++run->next;
            setPhase(LoadPhase::working(run->message, double(run->next) / double(n) * 0.35 + 0.15));
            // Through the event loop, so the screen redraws and a Cancel can
            // arrive before the next item.
            QMetaObject::invokeMethod(this, [this, run] { disposeNext(run); }, Qt::QueuedConnection);
        });
}

void CleanStore::deleteNextRuntime(std::shared_ptr<CleanRun> run)
{
    const QStringList& runtimes = run->request.runtimeIdentifiers;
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
        setOutcome(summary, completed, completed ? m_plan.successFigureBytes(report) : 0, landed);
        m_cleaning = false;
        afterwards(this, scan(), [run] { run->finished.finish(); });
    };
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
    for (const SystemJunkCleanReport::Row& each : report.rows.first(std::min<qsizetype>(report.rows.size(), kHistoryRows)))
        entry.deletions.append({each.path, each.bytes, each.mode, each.status});
    const QStringList landedPaths = report.landedPaths;
    afterwards(this, QtConcurrent::run([entry, landedPaths]() mutable {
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

// ---- The Trash ------------------------------------------------------------------------------------

QString CleanStore::reasonText(TrashLeaveReason reason)
{
    return toString(reason);
}

QString CleanStore::trashRoot() const
{
    if (LarkspanRuntime::confinesDeletes())
        return QDir::cleanPath(resolvedHomeURL() + QStringLiteral("/.Trash"));
    return QDir::cleanPath(PlatformTrash::trashFolder());
}

void CleanStore::showTrashPermission()
{
    m_trashPermission = kTrashPermission;
    m_trashCount = 0;
    m_trashBytes = 0;
    m_trashBlocked = false;
    Q_EMIT trashChanged();
}

void CleanStore::applyInventory(const std::optional<TrashInventory>& inventory)
{
    if (!inventory)
        return;
    m_trashPermission.reset();
    m_trashCount = int(inventory->items.size() + inventory->left.size());
    m_trashBytes = double(inventory->listedBytes());
    m_trashBlocked = inventory->refusedAll;
    Q_EMIT trashChanged();
}

QFuture<std::optional<TrashInventory>> CleanStore::reloadTrash()
{
    if (readsFullDiskAccess && !readsFullDiskAccess()) {
        showTrashPermission();
        return QtFuture::makeReadyFuture(std::optional<TrashInventory>{});
    }
    const QString root = trashRoot();
    const quint64 generation = ++m_trashGeneration;
    QFuture<TrashInventory> reading = QtConcurrent::run([root] {
        if (!TrashEmptier::allowsRead(root))
            return TrashInventory{root, {}, {}, false, false};
        return TrashEmptier::inventory(root);
    });
    return afterwards(this, reading, [this, generation](const TrashInventory& inventory) -> std::optional<TrashInventory> {
            if (inventory.unreadable) {
                if (generation == m_trashGeneration)
                    showTrashPermission();
                return std::nullopt;
            }
            if (generation == m_trashGeneration)
                applyInventory(inventory);
            return inventory;
        });
}

QFuture<void> CleanStore::beginEmpty()
{
    // Emptying while a clean runs would delete for good what it just moved.
    if (m_emptyingTrash || m_cleaning)
        return done();
    const auto fallback = [this] {
        return afterwards(this, reloadTrash(), [this](const std::optional<TrashInventory>& inventory) {
            if (inventory && inventory->refusedAll) {
                m_emptyLeft = inventory->left;
                Q_EMIT emptyNoticeChanged();
            }
        });
    };
    if (readsFullDiskAccess && !readsFullDiskAccess()) {
        m_trashPermission = kTrashPermission;
        Q_EMIT trashChanged();
        return fallback();
    }
    m_trashPermission.reset();
    Q_EMIT trashChanged();

    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    QFuture<void> future = finished->future();
    afterwards(this, reloadTrash(), [this, finished, fallback](const std::optional<TrashInventory>& inventory) {
        if (!inventory || inventory->refusedAll) {
            afterwards(this, fallback(), [finished] { finished->finish(); });
            return;
        }
        if (inventory->items.isEmpty() || m_emptyingTrash || m_cleaning) {
            finished->finish();
            return;
        }
        std::int64_t bytes = 0;
        for (const TrashItem& item : inventory->items)
            bytes += item.bytes;
        const TrashInventory confirmed = *inventory;
        m_system.askEmptyTrash(inventory->items.size(), bytes, LarkspanRuntime::movedToTrash(),
                               [this, finished, confirmed](TrashEmptyChoice choice) {
                                   if (choice != TrashEmptyChoice::empty || m_emptyingTrash || m_cleaning) {
                                       finished->finish();
                                       return;
                                   }
                                   afterwards(this, commit(TrashEmptyPermit(confirmed)), [finished] {
                                       finished->finish();
                                   });
                               });
    });
    return future;
}

SystemJunkHistoryEntry CleanStore::emptyEntry(const TrashEmptyResult& result,
                                              const QList<SystemJunkHistoryEntry>& history,
                                              const QString& startedAt)
{
    SystemJunkHistoryEntry entry;
    entry.startedAt = startedAt;
    QList<SystemJunkHistoryEntry::Row> rows;
    for (const TrashFreed& freed : result.freed)
        rows.append({freed.path, double(freed.bytes), CleanRowText::kRemoved, CleanRowText::kOk});
    for (const TrashLeft& left : result.left)
        rows.append({left.path, double(left.bytes), CleanRowText::kLeft, reasonText(left.reason)});
    entry.deletions = rows.first(std::min<qsizetype>(rows.size(), kHistoryRows));

    // Bytes a clean already counted when it moved them here. Only cleans
    // since the last emptying: an earlier emptying already settled the rest,
    // and a name used again in the Trash must not be credited twice.
    qsizetype since = 0;
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        if (history.at(i).kind == u"empty-trash") {
            since = i + 1;
            break;
        }
    }
    QSet<QString> credited;
    for (qsizetype i = since; i < history.size(); ++i) {
        for (const QString& landed : history.at(i).landed)
            credited.insert(landedForm(landed));
        for (const SystemJunkHistoryEntry::Row& each : history.at(i).deletions)
            if (each.mode == CleanRowText::kLanded)
                credited.insert(landedForm(each.path));
    }
    std::int64_t already = 0;
    for (const TrashFreed& freed : result.freed)
        if (credited.contains(landedForm(freed.path)))
            already += freed.bytes;

    entry.bytes = double(std::max<std::int64_t>(0, result.bytesFreed - already));
    entry.trashed = 0;
    entry.removed = result.deleted;
    entry.failed = result.left.size();
    entry.groups = 0;
    entry.kind = QStringLiteral("empty-trash");
    entry.left = result.left.size();
    entry.bytesListed = double(result.bytesListed);
    return entry;
}

QFuture<void> CleanStore::commit(TrashEmptyPermit permit)
{
    if (m_emptyingTrash || m_cleaning)
        return done();
    m_emptyingTrash = true;
    Q_EMIT trashChanged();

    struct Emptied {
        TrashEmptyResult result;
        QStringList landedKept;
        QStringList planEntriesGone; // the plan's Trash entries this emptying deleted
        double available = -1;
    };
    auto work = std::make_shared<TrashEmptyWork>(std::move(permit));
    const TrashDeleterFactory deleter = makeDeleter;
    const std::function<double()> volume = readVolume;
    const QString startedAt = SystemJunkHistoryEntry::timestamp(m_system.now());
    const QStringList landed = m_landedTrashPaths;
    QStringList planEntries;
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories))
        if (category.kind == JunkCategory::trash)
            for (const SystemJunkPlan::Item& item : category.items)
                planEntries.append(item.path);

    QFuture<Emptied> emptying = QtConcurrent::run([work, deleter, volume, startedAt, landed, planEntries] {
               Emptied out;
               out.result = TrashEmptier::perform(std::move(*work), deleter);
               QSet<QString> deleted;
               for (const QString& path : out.result.deletedPaths())
                   deleted.insert(landedForm(path));
               for (const QString& path : landed)
                   if (!deleted.contains(landedForm(path)))
                       out.landedKept.append(path);
               for (const QString& path : planEntries)
                   if (deleted.contains(landedForm(path)))
                       out.planEntriesGone.append(path);

               const QString url = SystemJunkHistory::fileURL();
               const auto history = SystemJunkHistory::read(url);
               const SystemJunkHistoryEntry entry =
                   emptyEntry(out.result, history ? *history : QList<SystemJunkHistoryEntry>{}, startedAt);
               // A history that cannot be written does not undo the emptying.
               (void)SystemJunkHistory::append(entry, url, SystemJunkHistory::kLimit);
               out.available = volume ? volume() : -1;
               return out;
           });
    return afterwards(this, emptying, [this](const Emptied& out) {
            m_emptyingTrash = false;
            Q_EMIT trashChanged();

            if (out.landedKept.size() < m_landedTrashPaths.size()) {
                // The figure of the last clean goes once its items left the Trash.
                setOutcome(std::nullopt, out.landedKept.isEmpty() ? false : m_cleanCompleted, 0, out.landedKept);
            }

            // The Trash card and the plan's counts follow the Trash.
            SystemJunkPlan plan = m_plan;
            if (plan.dropTrashEntries(out.planEntriesGone))
                publishPlan(std::move(plan));

            const TrashEmptyResult& result = out.result;
            m_emptyLeft = result.left;
            if (!result.left.isEmpty()) {
                const std::int64_t left = result.left.size();
                m_emptyNoticeTitle = TrashEmptyCopy::partialTitle(result.deleted, result.deleted + left, left);
                QStringList lines;
                for (const TrashLeft& each : result.left)
                    lines.append(CleanViewCopy::leftLine(each));
                m_emptyNoticeDetail = lines.join(QLatin1Char('\n'));
            } else {
                m_emptyNoticeTitle = QStringLiteral("Emptied the Trash. ")
                    + ByteFormat::string(double(result.bytesFreed)) + QStringLiteral(" freed.");
                m_emptyNoticeDetail = TrashEmptyCopy::doneDetail(result.deleted);
            }
            Q_EMIT emptyNoticeChanged();

            m_measuredAvailable = out.available;
            Q_EMIT measuredAvailableChanged();
            Q_EMIT remeasureVolume();
            (void)reloadTrash();
        });
}

void CleanStore::showEmptyLeftovers()
{
    QStringList paths;
    for (const TrashLeft& left : std::as_const(m_emptyLeft))
        if (!left.path.isEmpty())
            paths.append(left.path);
    if (paths.isEmpty())
        paths.append(trashRoot());
    if (m_system.reveal)
        m_system.reveal(paths);
}

#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/BigForgottenHistory.h"
#include "bigforgotten/rules/Extract.h"
#include "bigforgotten/rules/Guard.h"
#include "diskmap/SpaceMapStore.h"
#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/PlatformTrash.h"
#include "platform/ProcessWaitPool.h"
#include "platform/VolumeInfo.h"
#include "system/probes/DownloadSource.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/probes/SpotlightIndex.h"
#include "system/quicklook/QuickLookPanel.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>

using namespace BigForgotten;

namespace {

constexpr std::chrono::milliseconds kQuickListTimeout{800};
constexpr std::chrono::milliseconds kDatesTimeout{30'000};
// The bulk date query's size floor, whatever the list's threshold.
constexpr qint64 kIndexedFloor = 10'000'000;

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A file's content modification and creation times (birth, else the
// modification time), following links; none when it cannot be read.
std::optional<std::pair<double, double>> fileDates(const QByteArray& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT, STATX_MTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    const auto seconds = [](const struct statx_timestamp& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; };
    const double modified = seconds(info.stx_mtime);
    const double created = (info.stx_mask & STATX_BTIME) ? seconds(info.stx_btime) : modified;
    return std::pair{modified, created};
}

std::optional<double> secondsOf(const std::optional<QDateTime>& time)
{
    if (!time || !time->isValid())
        return std::nullopt;
    return double(time->toMSecsSinceEpoch()) / 1000.0;
}

QString lastComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The folder part of a path as text: "/a/b/c" gives "/a/b", "/x" gives "/",
// "x" gives "".
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

std::optional<bool> mountIsLocal(const QString& path)
{
    const MountTable::Lookup lookup = HostLayout::current()->mountOf(path);
    if (lookup.kind != MountTable::Lookup::Kind::Mounted)
        return std::nullopt;
    std::optional<bool> local;
    for (const MountTable::Entry& entry : MountTable::current()) {
        if (entry.mountPoint == lookup.mountPoint)
            local = !VolumeInfo::isNetworkFileSystem(entry.fileSystem); // the last mount there wins
    }
    return local;
}

} // namespace

// The newest snapshot of a running walk, handed from the scanner's thread to
// the GUI thread. One queued call is posted per empty-to-full change, so a
// fast scanner never floods the event loop.
class BigForgottenStore::LatestSnapshot {
public:
    // Scanner thread.
    void deliver(const SpaceMapSnapshot& snapshot, QPointer<BigForgottenStore> store, int generation)
    {
        bool post = false;
        {
            QMutexLocker lock(&m_lock);
            m_stored = std::make_shared<const SpaceMapSnapshot>(snapshot);
            post = !m_posted;
            m_posted = true;
        }
        if (!post || !store)
            return;
        QMetaObject::invokeMethod(
            store.data(),
            [this, store, generation, keep = m_self.lock()] {
                qint64 files = 0;
                {
                    QMutexLocker lock(&m_lock);
                    m_posted = false;
                    files = m_stored ? m_stored->root.fileCount() : 0;
                }
                if (!store || store->isStale(generation) || store->m_scannedFiles == files)
                    return;
                store->m_scannedFiles = files;
                Q_EMIT store->stateChanged();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<const SpaceMapSnapshot> stored() const
    {
        QMutexLocker lock(&m_lock);
        return m_stored;
    }

    static std::shared_ptr<LatestSnapshot> make()
    {
        auto made = std::make_shared<LatestSnapshot>();
        made->m_self = made;
        return made;
    }

private:
    mutable QMutex m_lock;
    std::shared_ptr<const SpaceMapSnapshot> m_stored; // guarded by m_lock
    bool m_posted = false;                            // guarded by m_lock
    std::weak_ptr<LatestSnapshot> m_self;
};

// One view's rows for one revision of the candidates, one query and one
// minute of the clock.
struct BigForgottenStore::Projection {
    quint64 revision = 0;
    Query query;
    qint64 minute = 0;
    QList<qsizetype> indices;
    ViewSummary summary;
};

BigForgottenStore::Environment BigForgottenStore::Environment::live(const QString& home)
{
    Environment env;
    env.now = &nowSeconds;
    env.calendar = [] { return QTimeZone::systemTimeZone(); };
    env.scanRunner = [](const QString& path, const SpaceMapScanner::Progress& progress,
                        const std::atomic_bool* cancelled) {
        SpaceMapScanner::scan(path, SpaceMapScanner::ProgressDetail::rootTotals, progress, cancelled);
    };
    env.fileIndex = LarkspanRuntime::fixtureHome() ? FileIndex::fixtureReader(fixtureIndexFile(home), home)
                                                   : FileIndex::systemReader();
    env.activityReader = [index = env.fileIndex](const Candidate& row) { return readActivity(row, index); };
    env.runningBundles = &BigForgottenStore::openAppBundles;
    env.readsFullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    env.volumeSource = [] { return SpaceMapVolume::mountedVolumes(); };
    env.destinationReader = [] { return TimeMachineDestinations::destinations(); };
    env.volumeIsLocal = &mountIsLocal;
    env.identityReader = [](const QByteArray& path) { return SpaceMapIdentity::readNative(path); };
    const Removal::Operations removal = Removal::Operations::system();
    env.trasher = removal.trash;
    env.fileUse = removal.fileUse;
    env.restorer = [](const QByteArray& trashed, const QByteArray& original) {
        return SpaceMapTrash::restoreNative(trashed, original);
    };
    env.historian = [url = BigForgottenHistory::fileURL(home)](const QList<MovedPath>& moved,
                                                               const QList<Candidate>& rows, double now) {
        (void)BigForgottenHistory::record(moved, rows, now, url);
    };
    env.confirm = [](const QString& title, const QString& message, const QString& proceed, bool destructive,
                     ConfirmPrompt::Completion completion) {
        ConfirmPrompt::present(title, message, proceed, destructive, nullptr, std::move(completion));
    };
    env.previewer = [](const QString& path) { QuickLookPanel::show(path); };
    env.revealer = [](const QStringList& paths) { TrashService::reveal(paths); };
    return env;
}

BigForgottenStore::BigForgottenStore(QString home, QObject* parent)
    : BigForgottenStore(home, Environment::live(home), parent)
{
}

BigForgottenStore::BigForgottenStore(QString home, Environment environment, QObject* parent)
    : QObject(parent)
    , cachedSnapshot([] { return std::shared_ptr<const SpaceMapSnapshot>(); })
    , m_env(std::move(environment))
    , m_home(std::move(home))
    , m_scope{m_home, QStringLiteral("Home folder"), true}
    , m_scopeChoices{m_scope}
{
}

BigForgottenStore::~BigForgottenStore()
{
    // No delivery of the watch may reach the store once it is going.
    m_diskWatch.stop();
    if (m_scanCancelled)
        m_scanCancelled->store(true);
}

QString BigForgottenStore::fixtureIndexFile(const QString& home)
{
    return QDir::cleanPath(home) +
           QStringLiteral("/Library/Application Support/Larkspan/file-index-fixtures/index.json");
}

// ---- Derived values --------------------------------------------------------

const BigForgottenStore::Projection& BigForgottenStore::projection(const Query& query) const
{
    const double now = m_env.now();
    const qint64 minute = qint64(std::floor(now / 60.0));
    if (!m_projections.isEmpty() &&
        (m_projections.first()->revision != m_revision || m_projections.first()->minute != minute))
        m_projections.clear();
    for (const auto& cached : std::as_const(m_projections)) {
        if (cached->query == query)
            return *cached;
    }
    auto made = std::make_shared<Projection>();
    made->revision = m_revision;
    made->query = query;
    made->minute = minute;
    made->indices = Rules::projectIndices(m_candidates, query, now, m_env.calendar(), m_home);
    made->summary.count = int(made->indices.size());
    for (qsizetype index : std::as_const(made->indices))
        made->summary.bytes += m_candidates[index].storage.bytes();
    // The list, the three tiles and a name being typed: a few queries at most.
    if (m_projections.size() >= 8)
        m_projections.removeFirst();
    m_projections.append(made);
    return *made;
}

const QList<qsizetype>& BigForgottenStore::rowIndices() const
{
    return projection(m_query).indices;
}

QList<Candidate> BigForgottenStore::rows() const
{
    QList<Candidate> shown;
    const QList<qsizetype>& indices = rowIndices();
    shown.reserve(indices.size());
    for (qsizetype index : indices)
        shown.append(m_candidates[index]);
    return shown;
}

ViewSummary BigForgottenStore::summary(ViewMode view) const
{
    Query query = m_query;
    query.view = view;
    return projection(query).summary;
}

QHash<ViewMode, int> BigForgottenStore::cardCounts() const
{
    QHash<ViewMode, int> counts;
    for (ViewMode view : allViewModes())
        counts.insert(view, summary(view).count);
    return counts;
}

QList<Candidate> BigForgottenStore::selectedRows() const
{
    QList<Candidate> selected;
    if (m_selection.isEmpty())
        return selected;
    for (const Candidate& row : m_candidates) {
        if (m_selection.contains(row.id))
            selected.append(row);
    }
    return selected;
}

qint64 BigForgottenStore::selectedBytes() const
{
    qint64 bytes = 0;
    for (const Candidate& row : selectedRows())
        bytes += row.storage.bytes();
    return bytes;
}

qint64 BigForgottenStore::reclaimBytes() const
{
    QList<SelectedItem> items;
    for (const Candidate& row : selectedRows())
        items.append({row, QStringList{row.primaryPath} + row.otherLinks});
    return Rules::reclaim(items);
}

bool BigForgottenStore::lastOpenedUnavailable() const
{
    if (m_candidates.isEmpty())
        return false;
    return std::none_of(m_candidates.cbegin(), m_candidates.cend(),
                        [](const Candidate& row) { return row.activity && row.activity->indexed; });
}

// ---- Scopes ----------------------------------------------------------------

void BigForgottenStore::open()
{
    m_isShown = true;
    reloadScopes();
    m_hasFullDiskAccess = m_env.readsFullDiskAccess();
    Q_EMIT stateChanged();
    if (m_phase.kind == ScanPhase::Kind::idle && matchingCachedSnapshot())
        scan(false);
    if (m_env.watchesDisk && m_finishedAt)
        startWatch();
}

void BigForgottenStore::leave()
{
    m_isShown = false;
    stopWatch();
    Q_EMIT stateChanged();
}

void BigForgottenStore::reloadScopes()
{
    const QList<SpaceMapMountedVolume> mounted = m_env.volumeSource();
    listScopes(mounted);
    // A newer reload supersedes an older read, which then publishes nothing.
    const int generation = ++m_destinationGeneration;
    m_destinationRead = QtConcurrent::run(ProcessWaitPool::pool(), m_env.destinationReader);
    afterwards(this, m_destinationRead,
               [this, generation, mounted](const QList<TimeMachineDestinations::Place>& places) {
                   if (generation != m_destinationGeneration)
                       return;
                   m_backupMounts.clear();
                   for (const TimeMachineDestinations::Place& place : places)
                       m_backupMounts.append(place.mountPoint);
                   listScopes(mounted);
               });
}

void BigForgottenStore::listScopes(const QList<SpaceMapMountedVolume>& mounted)
{
    const QString dataRoot = HostLayout::current()->dataVolume;
    QList<ScopeChoice> choices{{m_home, QStringLiteral("Home folder"), true}};
    for (const SpaceMapVolumeChoice& volume : SpaceMapVolume::choices(dataRoot, mounted, m_backupMounts))
        choices.append({volume.path, volume.path == dataRoot ? QStringLiteral("Startup disk") : volume.name, true});
    for (const SpaceMapMountedVolume& volume : mounted) {
        if (volume.isLocal)
            continue;
        QString name = volume.name;
        if (name.isEmpty())
            name = (volume.path == QLatin1String("/") || volume.path == QLatin1String("/System/Volumes/Data"))
                       ? QStringLiteral("Data")
                       : lastComponent(volume.path);
        choices.append({volume.path, name + QStringLiteral(" (network)"), false});
    }
    const bool listed = std::any_of(choices.cbegin(), choices.cend(),
                                    [this](const ScopeChoice& choice) { return choice.path == m_scope.path; });
    if (!listed)
        choices.append(m_scope);
    if (choices == m_scopeChoices)
        return;
    m_scopeChoices = std::move(choices);
    Q_EMIT stateChanged();
}

void BigForgottenStore::choose(const QString& path)
{
    const auto found = std::find_if(m_scopeChoices.cbegin(), m_scopeChoices.cend(),
                                    [&path](const ScopeChoice& choice) { return choice.path == path; });
    if (found == m_scopeChoices.cend() || !found->isAvailable || found->path == m_scope.path)
        return;
    switchScope(*found);
}

void BigForgottenStore::chooseFolder(const QString& path)
{
    const QString p = SpaceMapVolume::normalize(path);
    const QString again = SpaceMapVolume::normalize(p);
    if (!again.startsWith(QLatin1Char('/')))
        return;
    if (SpaceMapProtection::refusesProtectedTree(again, m_home))
        return;
    if (m_env.volumeIsLocal(p) == std::optional<bool>(false))
        return;
    if (p == m_scope.path)
        return;
    const auto found = std::find_if(m_scopeChoices.cbegin(), m_scopeChoices.cend(),
                                    [&p](const ScopeChoice& choice) { return choice.path == p; });
    const ScopeChoice choice = found != m_scopeChoices.cend() ? *found : ScopeChoice{p, lastComponent(p), true};
    if (!m_scopeChoices.contains(choice))
        m_scopeChoices.append(choice);
    switchScope(choice);
}

void BigForgottenStore::switchScope(const ScopeChoice& choice)
{
    m_scopeMemory.saved.insert(m_scope.path, m_query);
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    stopWatch();
    ++m_generation;
    m_query = m_scopeMemory.restored(choice.path);
    m_scope = choice;
    setCandidates({});
    m_selection.clear();
    m_review.reset();
    m_notice.reset();
    m_phase = ScanPhase::idle();
    Q_EMIT stateChanged();
    scan(false);
}

void BigForgottenStore::setQuery(const Query& query)
{
    if (query == m_query)
        return;
    if (query.view != m_query.view && m_phase.kind == ScanPhase::Kind::scanning)
        m_viewPickedDuringScan = query.view;
    m_query = query;
    Q_EMIT stateChanged();
}

void BigForgottenStore::pickView(ViewMode view)
{
    if (m_phase.kind == ScanPhase::Kind::scanning && m_viewPickedDuringScan != view) {
        m_viewPickedDuringScan = view;
        Q_EMIT stateChanged();
    }
    Query query = m_query;
    query.view = view;
    setQuery(query);
}

GuardContext BigForgottenStore::guardBasis() const
{
    GuardContext context;
    context.scopeRoot = m_scope.path;
    context.home = m_home;
    context.backupDestinations = m_backupMounts;
    return context;
}

GuardContext BigForgottenStore::completed(GuardContext context, const std::function<QStringList()>& runningBundles)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(context.scopeRoot).constData(), &info) == 0)
        context.rootDevice = std::int32_t(info.st_dev);
    context.runningBundlePaths = runningBundles();
    return context;
}

QStringList BigForgottenStore::openAppBundles()
{
    return RunningAppProbe::current().bundlePaths;
}

// ---- Scanning --------------------------------------------------------------

std::shared_ptr<const SpaceMapSnapshot> BigForgottenStore::matchingCachedSnapshot() const
{
    std::shared_ptr<const SpaceMapSnapshot> snapshot = cachedSnapshot ? cachedSnapshot() : nullptr;
    if (!snapshot || !snapshot->finished)
        return nullptr;
    if (SpaceMapVolume::menuIdentity(snapshot->root.path()) != SpaceMapVolume::menuIdentity(m_scope.path))
        return nullptr;
    return snapshot;
}

void BigForgottenStore::scan(bool refresh)
{
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    runScan(!refresh);
}

void BigForgottenStore::stop()
{
    if (m_phase.kind == ScanPhase::Kind::scanning && m_scanCancelled)
        m_scanCancelled->store(true);
}

void BigForgottenStore::runScan(bool useCache)
{
    // 1. Reset; the previous rows stay until new ones replace them.
    const int generation = ++m_generation;
    m_selection.clear();
    m_review.reset();
    m_notice.reset();
    m_finishedAt.reset();
    m_scannedFiles = 0;
    m_hasFullDiskAccess = m_env.readsFullDiskAccess();
    m_viewPickedDuringScan.reset();
    m_phase = ScanPhase::scanning();
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_scanCancelled = cancelled;
    Q_EMIT stateChanged();

    // 2–3. The quick list from the index, judged off the GUI thread (the
    // process table and the scope's device are read there too).
    const QFuture<QList<MetadataProbe::Hit>> hits =
        SpotlightIndex::hits(m_scope.path, m_query.thresholds.bytes, kQuickListTimeout, m_env.fileIndex);
    const double now = m_env.now();
    const QFuture<QList<Candidate>> quick =
        QtConcurrent::run([hits, basis = guardBasis(), running = m_env.runningBundles, now]() mutable {
        const GuardContext context = completed(basis, running);
        QList<Candidate> rows;
        const SpaceMapProtection::ScopedPathMemo memo;
        const Guard::Checker checker(context);
        for (const MetadataProbe::Hit& hit : hits.result()) {
            Candidate row;
            row.id = ItemID{0, quint64(qHash(hit.path, 0x5bd1e995))};
            row.primaryPath = hit.path;
            row.storage = Storage::allocated(hit.logicalBytes);
            row.modified = now;
            row.verdict = checker.canSelect(hit.path);
            row.indexing = true;
            rows.append(row);
        }
        return rows;
    });
    afterwards(this, quick, [this, generation, useCache, cancelled](const QList<Candidate>& rows) {
        if (isStale(generation))
            return;
        if (!rows.isEmpty())
            setCandidates(rows);
        walk(generation, useCache, cancelled);
    });
}

void BigForgottenStore::walk(int generation, bool useCache, const std::shared_ptr<std::atomic_bool>& cancelled)
{
    // 4. The tree: the Disk Map's finished scan of the same volume, or a walk.
    if (useCache) {
        if (std::shared_ptr<const SpaceMapSnapshot> cached = matchingCachedSnapshot()) {
            afterWalk(generation, std::move(cached), cancelled->load());
            return;
        }
    }
    const std::shared_ptr<LatestSnapshot> mailbox = LatestSnapshot::make();
    const QPointer<BigForgottenStore> self(this);
    // The scanner blocks its caller for the whole walk: one pool thread,
    // which it leaves when the walk ends or is stopped.
    const QFuture<void> walked = QtConcurrent::run(
        [runner = m_env.scanRunner, path = m_scope.path, mailbox, self, generation, cancelled] {
            runner(path,
                   [&](const SpaceMapSnapshot& snapshot) { mailbox->deliver(snapshot, self, generation); },
                   cancelled.get());
        });
    afterwards(this, walked, [this, generation, mailbox, cancelled] {
        // 5. Cancellation is read once, here.
        afterWalk(generation, mailbox->stored(), cancelled->load());
    });
}

void BigForgottenStore::afterWalk(int generation, std::shared_ptr<const SpaceMapSnapshot> tree, bool cancelled)
{
    if (isStale(generation))
        return;
    // 6. The final verdicts know the backup destinations once a read began.
    if (m_destinationRead.isValid() && !m_destinationRead.isFinished()) {
        afterwards(this, m_destinationRead, [this, generation, tree, cancelled](const auto&) {
            if (!isStale(generation))
                extractAndPublish(generation, tree, cancelled);
        });
        return;
    }
    extractAndPublish(generation, std::move(tree), cancelled);
}

void BigForgottenStore::extractAndPublish(int generation, std::shared_ptr<const SpaceMapSnapshot> tree,
                                          bool cancelled)
{
    // 7. Extraction over the snapshot's shared tree, off the GUI thread.
    const QFuture<QList<Candidate>> extracted =
        QtConcurrent::run([tree, home = m_home, basis = guardBasis(), running = m_env.runningBundles,
                           bulk = m_env.enrichesWithSpotlight, reader = m_env.activityReader, index = m_env.fileIndex] {
            return extract(tree.get(), home, completed(basis, running), bulk, reader, index);
        });
    afterwards(this, extracted, [this, generation, tree, cancelled](const QList<Candidate>& rows) {
        // 8. Publish.
        if (isStale(generation))
            return;
        QList<Candidate> published = rows;
        for (Candidate& row : published)
            row.indexing = false;
        setCandidates(std::move(published));
        m_selection.clear();
        m_query.view = Rules::viewAfterScan(cardCounts(), m_viewPickedDuringScan);
        m_finishedAt = m_env.now();
        if (m_env.watchesDisk && m_isShown)
            startWatch();
        if (cancelled)
            m_phase = ScanPhase::stopped();
        else if (tree && tree->finished)
            m_phase = ScanPhase::finished(tree->partial);
        else
            m_phase = ScanPhase::stopped();
        Q_EMIT stateChanged();
    });
}

void BigForgottenStore::setCandidates(QList<Candidate> rows)
{
    m_candidates = std::move(rows);
    ++m_revision;
    m_projections.clear();
    Q_EMIT candidatesChanged();
}

QList<Candidate> BigForgottenStore::extract(const SpaceMapSnapshot* tree, const QString& home,
                                            const GuardContext& context, bool enrichesWithSpotlight,
                                            const std::function<LastActivity(const Candidate&)>& activityReader,
                                            const FileIndex::Reader& index)
{
    if (!tree)
        return {};
    QList<Candidate> rows = Extract::candidates(tree->root, home);
    // Rows share their folders: each folder's links and mount are read once.
    const SpaceMapProtection::ScopedPathMemo memo;
    const Guard::Checker checker(context);
    for (Candidate& row : rows) {
        if (!row.verdict.isProtected())
            row.verdict = checker.canSelect(row.primaryPath);
    }
    if (enrichesWithSpotlight) {
        QList<ItemPath> paths;
        QList<qsizetype> positions;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].storage.isCloudOnly()) {
                rows[i].activity = Rules::lastActivity(std::nullopt, rows[i].modified, rows[i].modified);
                continue;
            }
            paths.append({rows[i].primaryPath, rows[i].primaryNative});
            positions.append(i);
        }
        const QList<LastActivity> dates = enrich(paths, index);
        for (qsizetype i = 0; i < positions.size(); ++i)
            rows[positions[i]].activity = dates[i];
    } else {
        for (Candidate& row : rows)
            row.activity = activityReader(row);
    }
    QStringList hostPaths;
    for (const Candidate& row : std::as_const(rows)) {
        if (!row.storage.isCloudOnly())
            hostPaths.append(row.primaryPath);
    }
    const QHash<QString, QString> hosts = DownloadSource::hosts(hostPaths);
    if (!hosts.isEmpty()) {
        for (Candidate& row : rows) {
            if (row.storage.isCloudOnly())
                continue;
            const auto found = hosts.constFind(row.primaryPath);
            if (found != hosts.cend())
                row.sourceHost = *found;
        }
    }
    return rows;
}

// ---- Dates -----------------------------------------------------------------

QList<LastActivity> BigForgottenStore::enrich(const QList<ItemPath>& paths, const FileIndex::Reader& index)
{
    QStringList shown;
    shown.reserve(paths.size());
    for (const ItemPath& path : paths)
        shown.append(path.path);
    const QHash<QString, SpotlightRecord> records = spotlightRecords(shown, index);
    QList<LastActivity> activities;
    activities.reserve(paths.size());
    for (const ItemPath& path : paths) {
        double modified = nowSeconds();
        double created = modified;
        if (const auto dates = fileDates(path.bytes())) {
            modified = dates->first;
            created = dates->second;
        }
        const auto record = records.constFind(path.path);
        activities.append(Rules::lastActivity(record == records.cend() ? std::nullopt
                                                                       : std::optional<SpotlightRecord>(*record),
                                              modified, created));
    }
    return activities;
}

QHash<QString, SpotlightRecord> BigForgottenStore::spotlightRecords(const QStringList& paths,
                                                                    const FileIndex::Reader& index)
{
    const std::optional<QString> folder = commonDirectory(paths);
    if (!folder)
        return {};
    const QHash<QString, SpotlightIndex::IndexedDates> dates =
        SpotlightIndex::dates(*folder, kIndexedFloor, kDatesTimeout, index);
    QHash<QString, SpotlightRecord> records;
    for (const QString& path : paths) {
        const auto found = dates.constFind(path);
        if (found == dates.cend() || (!found->lastOpened && !found->dateAdded))
            continue;
        records.insert(path, SpotlightRecord{secondsOf(found->lastOpened), secondsOf(found->dateAdded)});
    }
    return records;
}

std::optional<QString> BigForgottenStore::commonDirectory(const QStringList& paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    QString dir = folderOf(paths.first());
    if (dir.isEmpty())
        return std::nullopt;
    for (qsizetype i = 1; i < paths.size(); ++i) {
        const QString& path = paths[i];
        for (;;) {
            if (dir == QLatin1String("/"))
                break;
            if (path == dir || path.startsWith(dir + QLatin1Char('/')))
                break;
            const QString parent = folderOf(dir);
            if (parent == dir || parent.isEmpty())
                return std::nullopt;
            dir = parent;
        }
    }
    return dir;
}

LastActivity BigForgottenStore::readActivity(const Candidate& row, const FileIndex::Reader& index)
{
    double created = row.modified;
    const QByteArray native = row.primaryNative.isEmpty() ? QFile::encodeName(row.primaryPath) : row.primaryNative;
    if (const auto dates = fileDates(native))
        created = dates->second;
    std::optional<SpotlightRecord> record;
    std::unique_ptr<FileIndex::Query> query =
        index ? index({row.primaryPath, 0, {FileIndex::kPath, FileIndex::kLastUsed, FileIndex::kDateAdded}})
              : nullptr;
    QVariant whereFroms;
    if (query) {
        query->stop();
        for (const QVariant& result : query->results()) {
            const QVariantMap item = result.toMap();
            if (item.value(FileIndex::kPath).toString() != row.primaryPath)
                continue;
            const auto dateOf = [&item](const QString& key) -> std::optional<double> {
                const QVariant value = item.value(key);
                if (value.typeId() != QMetaType::QDateTime)
                    return std::nullopt;
                return secondsOf(value.toDateTime());
            };
            const SpotlightRecord found{dateOf(FileIndex::kLastUsed), dateOf(FileIndex::kDateAdded)};
            if (found.lastOpened || found.dateAdded)
                record = found;
            whereFroms = item.value(QStringLiteral("whereFroms"));
            break;
        }
    }
    DownloadSource::noteSpotlight(whereFroms, row.primaryPath);
    return Rules::lastActivity(record, row.modified, created);
}

// ---- Ticking, review, moves and undo ---------------------------------------

namespace {

// The smallest new file the watch lists, as the scan does.
constexpr qint64 kWatchedFloor = 10'000'000;

bool holdsPath(const Candidate& row, const QByteArray& bytes)
{
    const QList<ItemPath> paths = row.paths();
    return std::any_of(paths.cbegin(), paths.cend(), [&bytes](const ItemPath& path) { return path.bytes() == bytes; });
}

bool exists(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

// Where moved items arrive: the home's own Trash folder (the fixture's, and
// the Mac's) and the platform's.
bool insideTrash(const QString& path, const QString& home)
{
    return Guard::staysInside(path, home + QStringLiteral("/.Trash"))
        || Guard::staysInside(path, PlatformTrash::trashRoot());
}

enum class UndoStep { placeTaken, notInTrash, failed, back };

} // namespace

void BigForgottenStore::toggle(const ItemID& id)
{
    if (ticksWait())
        return;
    const auto found = std::find_if(m_candidates.cbegin(), m_candidates.cend(),
                                    [&id](const Candidate& row) { return row.id == id; });
    if (found == m_candidates.cend())
        return;
    if (!m_selection.remove(id)) {
        if (found->storage.isCloudOnly() || found->verdict.isProtected())
            return;
        m_selection.insert(id);
    }
    if (m_review)
        rebuildReview();
    Q_EMIT stateChanged();
}

void BigForgottenStore::selectAllInView()
{
    if (ticksWait())
        return;
    const SelectAll answer = Rules::selectAll(rows());
    const auto* ready = std::get_if<SelectAll::Ready>(&answer.value);
    if (!ready)
        return;
    m_selection.unite(ready->ids);
    if (m_review)
        rebuildReview();
    Q_EMIT stateChanged();
}

void BigForgottenStore::openReview()
{
    if (ticksWait())
        return;
    rebuildReview();
    Q_EMIT stateChanged();
}

void BigForgottenStore::clearSelection()
{
    if (m_busy)
        return;
    m_selection.clear();
    m_review.reset();
    Q_EMIT stateChanged();
}

void BigForgottenStore::closeReview()
{
    if (!m_review)
        return;
    m_review.reset();
    Q_EMIT stateChanged();
}

void BigForgottenStore::rebuildReview()
{
    const QList<Candidate> ticked = selectedRows();
    if (ticked.isEmpty()) {
        m_review.reset();
        return;
    }
    Review review;
    for (const Candidate& row : ticked) {
        ReviewItem item{row, {}};
        for (const ItemPath& path : row.paths()) {
            if (const std::optional<SpaceMapIdentity> identity = m_env.identityReader(path.bytes()))
                item.paths.append({path.path, path.native, *identity});
        }
        review.items.append(std::move(item));
    }
    m_review = std::move(review);
}

std::optional<ConfirmedPlan> BigForgottenStore::confirmedPlan() const
{
    if (!m_review)
        return std::nullopt;
    QList<ReviewItem> items = m_review->trashable();
    if (items.isEmpty())
        return std::nullopt;
    return ConfirmedPlan{std::move(items)};
}

void BigForgottenStore::ask(const QString& title, const QString& message, const QString& proceed, bool destructive,
                            const std::function<void(ConfirmPrompt::Choice)>& handler)
{
    m_isConfirming = true;
    Q_EMIT stateChanged();
    const QPointer<BigForgottenStore> self(this);
    m_env.confirm(title, message, proceed, destructive, [self, handler](ConfirmPrompt::Choice choice) {
        if (!self)
            return;
        self->m_isConfirming = false;
        Q_EMIT self->stateChanged();
        handler(choice);
    });
}

void BigForgottenStore::requestTrash()
{
    if (m_busy || m_isConfirming)
        return;
    const std::optional<ConfirmedPlan> plan = confirmedPlan();
    if (!plan)
        return;
    QStringList names;
    qint64 bytes = 0;
    for (const ReviewItem& item : plan->items) {
        names.append(lastComponent(item.item.primaryPath));
        bytes += item.item.storage.bytes();
    }
    const QPointer<BigForgottenStore> self(this);
    ask(SpaceMapStore::trashConfirmation(names, bytes), QStringLiteral("Space is freed when you empty the Trash."),
        QStringLiteral("Move to Trash"), true, [self, plan = *plan](ConfirmPrompt::Choice choice) {
            if (choice == ConfirmPrompt::Choice::proceed && self)
                self->execute(plan);
        });
}

void BigForgottenStore::execute(const ConfirmedPlan& plan)
{
    if (m_busy)
        return;
    m_busy = true;
    Q_EMIT stateChanged();
    // Each path is checked and moved on a pool thread: the open-file check
    // alone reads every process's descriptors.
    Removal::Operations operations;
    operations.identity = m_env.identityReader;
    operations.trash = m_env.trasher;
    operations.fileUse = m_env.fileUse;
    const QFuture<TrashReport> done =
        QtConcurrent::run([plan, basis = guardBasis(), running = m_env.runningBundles, operations] {
            return Removal::execute(plan, completed(basis, running), operations);
        });
    afterwards(this, done, [this, plan](const TrashReport& report) { applyReport(plan, report); });
}

void BigForgottenStore::applyReport(const ConfirmedPlan& plan, const TrashReport& report)
{
    m_busy = false;
    // Each moved path with the row it came from: the listed row, or, when a
    // live update has dropped it meanwhile, the row the user reviewed.
    QList<MovedPath> noted;
    QList<Candidate> notedRows;
    QSet<QByteArray> movedPaths;
    for (const MovedPath& move : report.moves) {
        movedPaths.insert(move.originalNative);
        std::optional<Candidate> row;
        for (const Candidate& candidate : std::as_const(m_candidates)) {
            if (holdsPath(candidate, move.originalNative)) {
                row = candidate;
                break;
            }
        }
        for (qsizetype i = 0; !row && i < plan.items.size(); ++i) {
            const QList<ReviewedPath>& reviewed = plan.items[i].paths;
            if (std::any_of(reviewed.cbegin(), reviewed.cend(),
                            [&move](const ReviewedPath& path) { return path.bytes() == move.originalNative; }))
                row = plan.items[i].item;
        }
        if (!row)
            continue;
        m_moved.append(move);
        m_undoRows.append(*row);
        noted.append(move);
        notedRows.append(*row);
    }
    if (!noted.isEmpty())
        m_env.historian(noted, notedRows, m_env.now());

    if (!movedPaths.isEmpty()) {
        QList<Candidate> kept;
        kept.reserve(m_candidates.size());
        for (const Candidate& row : std::as_const(m_candidates)) {
            const QList<ItemPath> paths = row.paths();
            QList<ItemPath> left;
            for (const ItemPath& path : paths) {
                if (!movedPaths.contains(path.bytes()))
                    left.append(path);
            }
            if (left.isEmpty())
                continue;
            if (left.size() == paths.size()) {
                kept.append(row);
                continue;
            }
            Candidate rest = row;
            rest.primaryPath = left.first().path;
            rest.primaryNative = left.first().native;
            rest.otherLinks.clear();
            rest.otherLinksNative.clear();
            for (qsizetype i = 1; i < left.size(); ++i) {
                rest.otherLinks.append(left[i].path);
                rest.otherLinksNative.append(left[i].native);
            }
            kept.append(std::move(rest));
        }
        setCandidates(std::move(kept));
    }
    untickMissing();
    m_review.reset();

    // Skipped names in the plan's order, each path once.
    QStringList skipped;
    int unmoved = 0;
    QSet<QByteArray> counted;
    for (const ReviewItem& item : plan.items) {
        for (const ReviewedPath& path : item.paths) {
            const QByteArray bytes = path.bytes();
            const auto outcome = report.outcomes.constFind(bytes);
            if (outcome == report.outcomes.cend() || counted.contains(bytes))
                continue;
            counted.insert(bytes);
            if (std::holds_alternative<PathOutcome::Skipped>(outcome->value))
                skipped.append(lastComponent(path.path));
            else if (!std::holds_alternative<PathOutcome::Moved>(outcome->value))
                ++unmoved;
        }
    }
    const qsizetype movedCount = report.moves.size();
    QString notice = QStringLiteral("Moved ") + QString::number(movedCount) + QStringLiteral(" item")
        + (movedCount == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" to the Trash. Space is freed when you empty the Trash.");
    if (!skipped.isEmpty())
        notice += QStringLiteral(" Skipped ") + skipped.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (report.mayBeInUse)
        notice += QStringLiteral(" Some files may be in use.");
    if (unmoved > 0)
        notice += QLatin1Char(' ') + QString::number(unmoved) + QStringLiteral(" couldn't be moved.");
    m_notice = notice;
    Q_EMIT stateChanged();
}

void BigForgottenStore::untickMissing()
{
    QSet<ItemID> listed;
    for (const Candidate& row : std::as_const(m_candidates))
        listed.insert(row.id);
    m_selection.intersect(listed);
}

void BigForgottenStore::dropUntickedFromReview()
{
    // The review shows only what is ticked: an item whose row left the list
    // could not be unticked from it any more. The identities of the items
    // that stay are the ones the user reviewed; nothing is read again.
    if (!m_review)
        return;
    m_review->items.removeIf([this](const ReviewItem& item) { return !m_selection.contains(item.item.id); });
    if (m_review->items.isEmpty())
        m_review.reset();
}

void BigForgottenStore::undo()
{
    if (m_busy || m_moved.isEmpty())
        return;
    const MovedPath move = m_moved.takeLast();
    if (m_undoRows.isEmpty()) {
        Q_EMIT stateChanged();
        return;
    }
    const Candidate row = m_undoRows.takeLast();
    m_busy = true;
    Q_EMIT stateChanged();
    const QFuture<UndoStep> attempt =
        QtConcurrent::run([move, id = row.id, identity = m_env.identityReader, restorer = m_env.restorer] {
            if (exists(move.originalNative))
                return UndoStep::placeTaken;
            const std::optional<SpaceMapIdentity> trashed = identity(move.trashedNative);
            if (!trashed || trashed->device != id.device || trashed->fileID != id.fileID)
                return UndoStep::notInTrash;
            if (!restorer(move.trashedNative, move.originalNative))
                return UndoStep::failed;
            return UndoStep::back;
        });
    afterwards(this, attempt, [this, move, row](UndoStep step) {
        m_busy = false;
        switch (step) {
        case UndoStep::placeTaken:
            m_notice = QStringLiteral("The original place is taken. The file is still in the Trash.");
            break;
        case UndoStep::notInTrash:
            m_notice = QStringLiteral("The Trash no longer has the item that was moved.");
            break;
        case UndoStep::failed:
            m_notice = QStringLiteral("Couldn't put the file back.");
            break;
        case UndoStep::back: {
            const bool listed = std::any_of(m_candidates.cbegin(), m_candidates.cend(),
                                            [&row](const Candidate& candidate) { return candidate.id == row.id; });
            if (!listed)
                setCandidates(m_candidates + QList<Candidate>{row});
            m_trashRevealPath.reset();
            m_notice = QStringLiteral("Put ") + lastComponent(move.original) + QStringLiteral(" back.");
            Q_EMIT stateChanged();
            return;
        }
        }
        // Left in the Trash: the entry stays on top, so the next undo tries it again.
        putBack(move, row);
        m_trashRevealPath = move.trashed;
        Q_EMIT stateChanged();
    });
}

void BigForgottenStore::putBack(const MovedPath& move, const Candidate& row)
{
    m_moved.append(move);
    m_undoRows.append(row);
}

void BigForgottenStore::revealSelection()
{
    const QList<Candidate> ticked = selectedRows();
    if (!ticked.isEmpty())
        m_env.revealer({ticked.first().primaryPath});
}

void BigForgottenStore::preview(const Candidate& row)
{
    if (m_isConfirming)
        return;
    if (!row.storage.isCloudOnly()) {
        m_env.previewer(row.primaryPath);
        return;
    }
    const QPointer<BigForgottenStore> self(this);
    ask(QStringLiteral("Download this file to preview it?"),
        QStringLiteral("It is stored in iCloud. Previewing downloads it to this Mac."),
        QStringLiteral("Download and Preview"), false, [self, path = row.primaryPath](ConfirmPrompt::Choice choice) {
            if (choice == ConfirmPrompt::Choice::proceed && self)
                self->m_env.previewer(path);
        });
}

// ---- Live updates ----------------------------------------------------------

void BigForgottenStore::startWatch()
{
    stopWatch();
    const int session = m_watchSession;
    // The stream delivers on its own thread and is stopped before the store
    // goes, so the store can take each batch through its own event queue.
    m_diskWatch.start(m_scope.path, [this, session](const QList<DirectoryWatch::Event>& batch) {
        QMetaObject::invokeMethod(
            this, [this, batch, session] { queueWatch(batch, session); }, Qt::QueuedConnection);
    });
}

void BigForgottenStore::stopWatch()
{
    m_diskWatch.stop();
    ++m_watchSession;
    // A batch being checked finishes, but is not applied.
    m_watchQueue.clear();
}

void BigForgottenStore::queueWatch(const QList<DirectoryWatch::Event>& batch, int session)
{
    if (batch.isEmpty() || session != m_watchSession)
        return;
    m_watchQueue.append({batch, session, guardBasis()});
    runNextWatchBatch();
}

void BigForgottenStore::runNextWatchBatch()
{
    // Batches are checked one at a time, each after the one before it has
    // been applied, so they land in the order they arrived.
    if (m_watchChecking || m_watchQueue.isEmpty())
        return;
    const WatchBatch next = m_watchQueue.takeFirst();
    m_watchChecking = true;
    // The running programs are read with the batch, off the GUI thread: a
    // look at the process table can take a while on a busy machine.
    const QFuture<QList<WatchChange>> checked =
        QtConcurrent::run([events = next.events, basis = next.basis, running = m_env.runningBundles] {
            return watchChanges(events, completed(basis, running));
        });
    afterwards(this, checked, [this, session = next.session](const QList<WatchChange>& changes) {
        m_watchChecking = false;
        if (session == m_watchSession)
            applyWatch(changes);
        runNextWatchBatch();
    });
}

QList<WatchChange> BigForgottenStore::watchChanges(const QList<DirectoryWatch::Event>& batch,
                                                   const GuardContext& context)
{
    QList<WatchChange> changes;
    const SpaceMapProtection::ScopedPathMemo memo;
    for (const DirectoryWatch::Event& event : batch) {
        const ItemPath path{event.path, event.native};
        if (event.removed || !exists(path.bytes())) {
            changes.append(WatchGone{path});
            continue;
        }
        if (std::optional<Candidate> found = watchedCandidate(path, context))
            changes.append(WatchFound{std::move(*found)});
    }
    return changes;
}

std::optional<Candidate> BigForgottenStore::watchedCandidate(const ItemPath& path, const GuardContext& context)
{
    if (Extract::isInsidePackage(path.path, context.scopeRoot))
        return std::nullopt;
    struct stat info {};
    if (::lstat(path.bytes().constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const qint64 allocated = qint64(info.st_blocks) * 512;
    if (allocated < kWatchedFloor)
        return std::nullopt;
    // A file arriving in the Trash is a move to it, not a new file.
    if (insideTrash(path.path, context.home))
        return std::nullopt;
    Candidate row;
    row.id = ItemID{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
    row.shape = ItemShape::file;
    row.primaryPath = path.path;
    row.primaryNative = path.native;
    row.storage = Storage::allocated(allocated);
    row.modified = double(info.st_mtim.tv_sec);
    row.verdict = Guard::canSelect(path.path, context);
    return row;
}

void BigForgottenStore::applyWatch(const QList<WatchChange>& changes)
{
    ++m_watchTick;
    QList<Candidate> rows = m_candidates;
    bool altered = false;
    for (const WatchChange& change : changes) {
        if (const auto* found = std::get_if<WatchFound>(&change)) {
            const Candidate& row = found->candidate;
            const QByteArray bytes = ItemPath{row.primaryPath, row.primaryNative}.bytes();
            // A listed path, or a new link of a listed item, adds nothing.
            const bool listed = std::any_of(rows.cbegin(), rows.cend(), [&](const Candidate& candidate) {
                return candidate.id == row.id || ItemPath{candidate.primaryPath, candidate.primaryNative}.bytes() == bytes;
            });
            if (!listed) {
                rows.append(row);
                altered = true;
            }
            continue;
        }
        const QByteArray gone = std::get<WatchGone>(change).path.bytes();
        const qsizetype before = rows.size();
        rows.removeIf([&gone](const Candidate& candidate) {
            const QList<ItemPath> paths = candidate.paths();
            return std::any_of(paths.cbegin(), paths.cend(), [&gone](const ItemPath& path) {
                const QByteArray bytes = path.bytes();
                // The path itself, something below a gone folder, or a package
                // whose content changed.
                return bytes == gone || bytes.startsWith(QByteArray(gone + '/')) || gone.startsWith(QByteArray(bytes + '/'));
            });
        });
        altered = altered || rows.size() != before;
    }
    if (!altered)
        return;
    setCandidates(std::move(rows));
    untickMissing();
    dropUntickedFromReview();
    m_finishedAt = m_env.now();
    Q_EMIT stateChanged();
}

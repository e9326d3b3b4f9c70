#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/rules/Extract.h"
#include "bigforgotten/rules/Guard.h"
#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/ProcessWaitPool.h"
#include "platform/VolumeInfo.h"
#include "system/probes/DownloadSource.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/probes/SpotlightIndex.h"
#include "system/runtime/SystemAccess.h"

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
    const MountTable::Lookup lookup = HostLayout::current().mountOf(path);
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
}

void BigForgottenStore::leave()
{
    m_isShown = false;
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
    const QString dataRoot = HostLayout::current().dataVolume;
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
    if (SpaceMapProtection::refusesProtectedTree(again))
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
    ++m_generation;
    m_query = m_scopeMemory.restored(choice.path);
    m_scope = choice;
    setCandidates({});
    m_selection.clear();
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

GuardContext BigForgottenStore::guardContext() const
{
    GuardContext context;
    context.scopeRoot = m_scope.path;
    context.home = m_home;
    struct stat info {};
    if (::lstat(QFile::encodeName(m_scope.path).constData(), &info) == 0)
        context.rootDevice = std::int32_t(info.st_dev);
    context.runningBundlePaths = m_env.runningBundles();
    context.backupDestinations = m_backupMounts;
    context.homeIsSystemLocation =
        SpaceMapProtection::refusal(m_home, HostLayout::current().dataVolume, m_home, std::nullopt, {}, std::nullopt,
                                    false) == std::optional<SpaceMapRule>(SpaceMapRule::systemLocation);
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
    m_notice.reset();
    m_finishedAt.reset();
    m_scannedFiles = 0;
    m_hasFullDiskAccess = m_env.readsFullDiskAccess();
    m_viewPickedDuringScan.reset();
    m_phase = ScanPhase::scanning();
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_scanCancelled = cancelled;
    Q_EMIT stateChanged();

    // 2–3. The quick list from the index, judged off the GUI thread.
    const GuardContext context = guardContext();
    const QFuture<QList<MetadataProbe::Hit>> hits =
        SpotlightIndex::hits(m_scope.path, m_query.thresholds.bytes, kQuickListTimeout, m_env.fileIndex);
    const double now = m_env.now();
    const QFuture<QList<Candidate>> quick = QtConcurrent::run([hits, context, now]() mutable {
        QList<Candidate> rows;
        const SpaceMapProtection::ScopedPathMemo memo;
        for (const MetadataProbe::Hit& hit : hits.result()) {
            Candidate row;
            row.id = ItemID{0, quint64(qHash(hit.path, 0x5bd1e995))};
            row.primaryPath = hit.path;
            row.storage = Storage::allocated(hit.logicalBytes);
            row.modified = now;
            row.verdict = Guard::canSelect(hit.path, context);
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
    const GuardContext context = guardContext();
    const QFuture<QList<Candidate>> extracted =
        QtConcurrent::run([tree, home = m_home, context, bulk = m_env.enrichesWithSpotlight,
                           reader = m_env.activityReader, index = m_env.fileIndex] {
            return extract(tree.get(), home, context, bulk, reader, index);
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
    for (Candidate& row : rows) {
        if (!row.verdict.isProtected())
            row.verdict = Guard::canSelect(row.primaryPath, context);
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

// Scanning: the quick list from the index, the walk of the scope (or the
// Disk Map's finished scan of it), the extraction of the rows, and their dates.

#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/BigForgottenStoreSupport.h"
#include "bigforgotten/rules/Extract.h"
#include "bigforgotten/rules/Guard.h"
#include "platform/Afterwards.h"
#include "platform/FileStorageTraits.h"
#include "system/probes/DownloadSource.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/probes/SpotlightIndex.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent>

#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace BigForgotten;
using BigForgottenStoreSupport::nowSeconds;

namespace {

constexpr std::chrono::milliseconds kQuickListTimeout{800};
constexpr std::chrono::milliseconds kDatesTimeout{30'000};
// The bulk date query's size floor, whatever the list's threshold.
constexpr qint64 kIndexedFloor = 10'000'000;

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
    endReview();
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
    const qint64 minimumBytes = m_query.thresholds.bytes;
    const QFuture<QList<Candidate>> quick =
        QtConcurrent::run([hits, basis = guardBasis(), running = m_env.runningBundles, now, minimumBytes]() mutable {
        const GuardContext context = completed(basis, running);
        QList<Candidate> rows;
        const SpaceMapProtection::ScopedPathMemo memo;
        const Guard::Checker checker(context);
        for (const MetadataProbe::Hit& hit : hits.result()) {
            // The room the file takes, as the walk will count it, not the
            // length the index keeps: a file no longer there as a regular
            // file has none to show, and the walk will not list it either.
            // The index picks by length; a row is kept only when the figure
            // it shows is big too, so a sparse file long enough for the
            // index but taking little room never stands in for old rows.
            const std::optional<FileStorageTraits::CountedFile> file =
                FileStorageTraits::countedFile(QFile::encodeName(hit.path));
            if (!file || file->bytes < minimumBytes)
                continue;
            Candidate row;
            row.id = ItemID{0, quint64(qHash(hit.path, 0x5bd1e995))};
            row.primaryPath = hit.path;
            row.storage = Storage::allocated(file->bytes);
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
    // The walk read each entry: its stat serves every rule that asks of it.
    for (Candidate& row : rows) {
        if (row.verdict.isProtected())
            continue;
        if (row.id.device == 0 || row.id.fileID == 0) {
            row.verdict = checker.canSelect(row.primaryPath);
            continue;
        }
        const std::uint32_t type = row.shape == ItemShape::package ? S_IFDIR : S_IFREG;
        row.verdict = checker.canSelect(row.primaryPath, {row.id.device, row.id.fileID, type});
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
    // Each row's own bytes: a name that is no valid text is read as it is.
    for (Candidate& row : rows) {
        if (row.storage.isCloudOnly())
            continue;
        if (std::optional<QString> host = DownloadSource::nativeHost(ItemPath{row.primaryPath, row.primaryNative}.bytes()))
            row.sourceHost = std::move(host);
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
        // The clock is read only for a file whose dates cannot be.
        const auto dates = fileDates(path.bytes());
        const double modified = dates ? dates->first : nowSeconds();
        const double created = dates ? dates->second : modified;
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

/*
 * Keeps the scope, filter and derived lists of the big-files screen, and wires the store to the
 * real system through a replaceable set of functions. Slow reads of mounts, volumes and backup
 * destinations run on pool threads; their answers come back through afterwards() and are dropped
 * when a counter taken at the start no longer matches. Every change of scope goes through
 * switchScope(), which saves the old filter, cancels the running walk, empties the list and starts
 * a new scan. Lists, totals and tile counts are computed on demand from the candidates and cached
 * until the candidates or the minute change.
 */
#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/BigForgottenHistory.h"
#include "bigforgotten/BigForgottenStoreSupport.h"
#include "bigforgotten/rules/Extract.h"
#include "bigforgotten/rules/Guard.h"
#include "diskmap/SpaceMapStore.h"
#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/ProcessWaitPool.h"
#include "platform/VolumeInfo.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/quicklook/QuickLookPanel.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashService.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>

#include <sys/stat.h>

using namespace BigForgotten;
using BigForgottenStoreSupport::lastComponent;
using BigForgottenStoreSupport::nowSeconds;

namespace {

// Gives none when the path cannot be tied to a mount, or when the table has no entry at that mount
// point. chooseFolder() relies on the difference between none and false: it refuses a folder only
// on a definite false.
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

// The scopes the volumes offer, the home folder first; backup destinations
// left out, network volumes listed as unavailable. Reads the disk.
QList<ScopeChoice> volumeScopes(const QString& home, const QList<SpaceMapMountedVolume>& mounted,
                                const QStringList& backupMounts)
{
    const QString dataRoot = HostLayout::current()->dataVolume;
    QList<ScopeChoice> choices{{home, QStringLiteral("Home folder"), true}};
    for (const SpaceMapVolumeChoice& volume : SpaceMapVolume::choices(dataRoot, mounted, backupMounts))
        choices.append({volume.path, volume.path == dataRoot ? QStringLiteral("Startup disk") : volume.name, true});
    // A second pass over the same mounts adds the network volumes, marked unavailable so that
    // choose() ignores them. An unnamed one at "/" is shown as "Data (network)".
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
    return choices;
}

} // namespace

// One view's rows for one revision of the candidates, one query and one
// minute of the clock.
struct BigForgottenStore::Projection {
    // The indices are positions in m_candidates, so they mean something only while the store's
    // revision equals this one.
    quint64 revision = 0;
    Query query;
    qint64 minute = 0;
    QList<qsizetype> indices;
    ViewSummary summary;
};

BigForgottenStore::Environment BigForgottenStore::Environment::live(const QString& home)
{
    // The functions capture copies of what they need, so they stay usable on pool threads without
    // touching the store.
    Environment env;
    env.now = &nowSeconds;
    env.calendar = [] { return QTimeZone::systemTimeZone(); };
    env.scanRunner = [](const QString& path, const SpaceMapScanner::Progress& progress,
                        const std::atomic_bool* cancelled) {
        SpaceMapScanner::scan(path, SpaceMapScanner::ProgressDetail::rootTotals, progress, cancelled);
    };
    env.fileIndex = LarkspanRuntime::fixtureHome() ? FileIndex::fixtureReader(fixtureIndexFile(home), home)
                                                   : FileIndex::systemReader();
    // Captures a copy of the reader, so env.fileIndex has to be set before this line, and
    // replacing env.fileIndex later leaves this function on the old reader.
    env.activityReader = [index = env.fileIndex](const Candidate& row) { return readActivity(row, index); };
    env.runningBundles = &BigForgottenStore::openAppBundles;
    // Any answer but Denied counts as access, so an undetermined state does not read as a refusal.
    env.readsFullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    env.volumeSource = [] { return SpaceMapVolume::mountedVolumes(); };
    env.destinationReader = [] { return TimeMachineDestinations::destinations(); };
    env.volumeIsLocal = &mountIsLocal;
    env.identityReader = [](const QByteArray& path) { return SpaceMapIdentity::readNative(path); };
    const Removal::Operations removal = Removal::Operations::system();
    env.trasher = removal.trash;
    env.fileUse = removal.fileUse;
    env.restorer = [](const QByteArray& trashed, const QByteArray& original, const SpaceMapIdentity& moved) {
        return SpaceMapTrash::restoreNative(trashed, original, moved);
    };
    // The history location is worked out once, here, and not at each move. The result of the
    // recording is dropped, so a failure to record does not reach the move that caused it.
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

// The home is copied rather than moved: Environment::live(home) reads it in the same argument
// list, and the order in which arguments are evaluated is not fixed.
BigForgottenStore::BigForgottenStore(QString home, QObject* parent)
    : BigForgottenStore(home, Environment::live(home), parent)
{
}

// The scope is built from m_home, not from the parameter, which has been moved from by then; this
// holds because m_home is declared before m_scope, and m_scope before m_scopeChoices. The default
// cachedSnapshot returns a null pointer, so it can be called before the application state sets its
// own.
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
    // Only asks the walk to end and does not wait for it. The flag is held by a shared pointer, so
    // a walk with its own reference can still read it after the store is gone.
    if (m_scanCancelled)
        m_scanCancelled->store(true);
}

QString BigForgottenStore::fixtureIndexFile(const QString& home)
{
    // Cleaning the path drops a trailing slash, so "/tmp/h/" and "/tmp/h" lead to the same file.
    return QDir::cleanPath(home) +
           QStringLiteral("/Library/Application Support/Larkspan/file-index-fixtures/index.json");
}

// ---- Derived values --------------------------------------------------------

const BigForgottenStore::Projection& BigForgottenStore::projection(const Query& query) const
{
    // One reading of the clock gives both the cache key and the time the rows are judged by, so
    // the two cannot fall in different minutes.
    const double now = m_env.now();
    // Ages move with the clock, so a cached list lasts for one clock minute at most: 119.9 seconds
    // falls in minute 1 and 120 in minute 2.
    const qint64 minute = qint64(std::floor(now / 60.0));
    // All cached entries share one revision and one minute, because any mismatch empties the whole
    // cache before a new entry is added. Checking the first is therefore enough.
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
    // Room is made before appending, so the cache holds at most eight entries. A hit does not move
    // an entry, so the one dropped is the oldest made, not the least recently used.
    m_projections.append(made);
    return *made;
}

// The reference points into the projection cache. A later query can drop that entry, after a
// change of candidates, a new minute or enough other queries, so copy the list if it must outlive
// such a call.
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

// Swaps only the view and keeps the rest of the current filter, so the figures of a tile follow
// the same filter as the list.
ViewSummary BigForgottenStore::summary(ViewMode view) const
{
    Query query = m_query;
    query.view = view;
    return projection(query).summary;
}

// Makes or reuses one projection per view, which fills the cache with an entry for each.
QHash<ViewMode, int> BigForgottenStore::cardCounts() const
{
    QHash<ViewMode, int> counts;
    for (ViewMode view : allViewModes())
        counts.insert(view, summary(view).count);
    return counts;
}

// Walks the candidates rather than the set of ticks, so a ticked id that has no row any more adds
// nothing to the rows or to the sums built on them.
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

// Unlike selectedBytes(), which adds up the rows' sizes, this hands over each row with all its
// known paths: a primary path A with other links B and C becomes one item holding A, B and C.
qint64 BigForgottenStore::reclaimBytes() const
{
    QList<SelectedItem> items;
    for (const Candidate& row : selectedRows())
        items.append({row, QStringList{row.primaryPath} + row.otherLinks});
    return Rules::reclaim(items);
}

bool BigForgottenStore::lastOpenedUnavailable() const
{
    // An empty list has to be answered first, since none_of is true for no rows and would report
    // the dates as unavailable before anything was scanned.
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
    // Opening the screen starts a scan by itself only when the Disk Map's result can be reused;
    // otherwise an idle scope stays idle.
    if (m_phase.kind == ScanPhase::Kind::idle && matchingCachedSnapshot())
        scan(false);
    // The watch follows an existing list, so it waits until a scan has recorded its finish time.
    if (m_env.watchesDisk && m_finishedAt)
        startWatch();
}

// A running scan is left alone: neither its cancel flag nor the generation is touched, so its
// result still lands while the screen is away.
void BigForgottenStore::leave()
{
    m_isShown = false;
    stopWatch();
    Q_EMIT stateChanged();
}

void BigForgottenStore::reloadScopes()
{
    // A newer reload supersedes an older read, which then publishes nothing.
    const int generation = ++m_scopeReload;
    // The mount table and each volume's own figures: read off the GUI thread.
    afterwards(this, QtConcurrent::run(m_env.volumeSource),
               [this, generation](const QList<SpaceMapMountedVolume>& mounted) {
                   if (generation != m_scopeReload)
                       return;
                   m_mounted = mounted;
                   listScopes();
               });
    // This read blocks on a tool, so it runs on the pool kept for such waits and does not hold a
    // thread of the general one. It may finish before or after the volumes; each answer relists
    // the scopes with whatever the other has delivered so far.
    m_destinationRead = QtConcurrent::run(ProcessWaitPool::pool(), m_env.destinationReader);
    afterwards(this, m_destinationRead,
               [this, generation](const QList<TimeMachineDestinations::Place>& places) {
                   if (generation != m_scopeReload)
                       return;
                   // Rebuilt from scratch so that a removed destination disappears. guardBasis()
                   // passes the same list to the guard.
                   m_backupMounts.clear();
                   for (const TimeMachineDestinations::Place& place : places)
                       m_backupMounts.append(place.mountPoint);
                   listScopes();
               });
}

void BigForgottenStore::listScopes()
{
    // Volumes are told apart by where their paths lead: resolved off the GUI
    // thread too. The newest listing asked is the one shown.
    const int generation = ++m_scopeListing;
    // The inputs are captured by value, because the members may be replaced on the GUI thread
    // while the listing runs.
    afterwards(this,
               QtConcurrent::run([home = m_home, mounted = m_mounted, backups = m_backupMounts] {
                   return volumeScopes(home, mounted, backups);
               }),
               [this, generation](QList<ScopeChoice> choices) {
                   if (generation != m_scopeListing)
                       return;
                   const bool listed = std::any_of(choices.cbegin(), choices.cend(), [this](const ScopeChoice& choice) {
                       return choice.path == m_scope.path;
                   });
                   // A folder the user picked, or a volume since unmounted, is not among the
                   // volumes' scopes; adding it keeps the current scope visible in the picker.
                   if (!listed)
                       choices.append(m_scope);
                   if (choices == m_scopeChoices)
                       return;
                   m_scopeChoices = std::move(choices);
                   Q_EMIT stateChanged();
               });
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
    // Where the folder leads and the volume that holds it are read off the
    // GUI thread; a later pick or scope withdraws this one.
    const int generation = ++m_folderPick;
    afterwards(this,
               QtConcurrent::run([again, p, home = m_home, isLocal = m_env.volumeIsLocal] {
                   // Only a volume known to be a network one is refused. When the locality is
                   // unknown, none differs from false and the folder is allowed.
                   return !SpaceMapProtection::refusesProtectedTree(again, home)
                          && isLocal(p) != std::optional<bool>(false);
               }),
               [this, generation, p](bool allowed) {
                   if (generation != m_folderPick || !allowed || p == m_scope.path)
                       return;
                   const auto found = std::find_if(m_scopeChoices.cbegin(), m_scopeChoices.cend(),
                                                   [&p](const ScopeChoice& choice) { return choice.path == p; });
                   // A path already listed keeps its entry and name, so picking the startup disk
                   // as a folder does not add it twice under another name.
                   const ScopeChoice choice =
                       found != m_scopeChoices.cend() ? *found : ScopeChoice{p, lastComponent(p), true};
                   if (!m_scopeChoices.contains(choice))
                       m_scopeChoices.append(choice);
                   switchScope(choice);
               });
}

void BigForgottenStore::switchScope(const ScopeChoice& choice)
{
    // Withdraws a folder pick still being checked, so its late answer cannot override this newer
    // choice.
    ++m_folderPick;
    // The filter has to be saved under the old path before m_query and m_scope are replaced below,
    // or it would be lost or filed under the wrong scope.
    m_scopeMemory.saved.insert(m_scope.path, m_query);
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    stopWatch();
    // Cancelling only asks the old walk to end; the new generation makes whatever it still
    // delivers stale, so rows of the old scope cannot appear under the new one.
    ++m_generation;
    m_query = m_scopeMemory.restored(choice.path);
    m_scope = choice;
    setCandidates({});
    m_selection.clear();
    endReview();
    m_notice.reset();
    m_phase = ScanPhase::idle();
    Q_EMIT stateChanged();
    scan(false);
}

void BigForgottenStore::setQuery(const Query& query)
{
    if (query == m_query)
        return;
    // Compared before m_query is overwritten, since afterwards the two views would be equal and
    // the pick would go unnoticed.
    if (query.view != m_query.view && m_phase.kind == ScanPhase::Kind::scanning)
        m_viewPickedDuringScan = query.view;
    m_query = query;
    Q_EMIT stateChanged();
}

void BigForgottenStore::pickView(ViewMode view)
{
    // Handles a click on the view already shown, which setQuery() would ignore as no change. For a
    // different view setQuery() then notes the same pick again, which changes nothing.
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
    // Copies members only and reads nothing from the system, so it is cheap on the GUI thread; the
    // copy can then go to a pool thread for completed().
    GuardContext context;
    context.scopeRoot = m_scope.path;
    context.home = m_home;
    context.backupDestinations = m_backupMounts;
    return context;
}

GuardContext BigForgottenStore::completed(GuardContext context, const std::function<QStringList()>& runningBundles)
{
    struct stat info {};
    // lstat does not follow a link at the scope's own path, so the device is that of the link
    // itself. When the call fails, rootDevice keeps its default and the rest is still filled in.
    if (::lstat(QFile::encodeName(context.scopeRoot).constData(), &info) == 0)
        context.rootDevice = std::int32_t(info.st_dev);
    context.runningBundlePaths = runningBundles();
    return context;
}

QStringList BigForgottenStore::openAppBundles()
{
    return RunningAppProbe::current().bundlePaths;
}

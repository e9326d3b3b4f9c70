/*
 * Holds the state of the whole-disk map and runs the scans that fill it. scan() starts a walk on a
 * pool thread, which first posts what it read of the disk and then delivers snapshots through a
 * mailbox; applyDiskReading() and apply() take them in on the store's own thread and signal the
 * change. Stopping is a shared flag, while generation counters make the store ignore answers to
 * requests that a newer one has replaced. Worker threads get copies and shared pointers, not the
 * store's members, so they can outlive it. The later methods derive from this state which message,
 * status, tile and move offer to show.
 */
#include "diskmap/SpaceMapStore.h"

#include "design/formats/ByteFormat.h"
#include "diskmap/services/SpaceMapTree.h"
#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/ProcessWaitPool.h"
#include "platform/VolumeInfo.h"
#include "platform/WorkspaceEvents.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/SystemAccess.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>
#include <utility>

#include <sys/stat.h>

namespace {

const QString kMeasuring = QStringLiteral("Measuring the disk\u2026");

// The node at `path` (as shown) in the tree below `node`, trying every child
// that leads there.
std::optional<SpaceMapNode> find(const QString& path, const SpaceMapNode& node)
{
    // Paths are compared exactly as the tree writes them, so a path with a trailing slash would
    // not be found.
    if (node.path() == path)
        return node;
    const qsizetype count = node.childCount();
    for (qsizetype i = 0; i < count; ++i) {
        const SpaceMapNode child = node.child(i);
        // Skips branches that can't hold the target: looking for "/a/b/c" under "/a" enters "/a/b"
        // and passes over "/a/x". A miss inside a matching child does not end the search, as a
        // later sibling may lead there too.
        if (SpaceMapTree::atOrBelow(path, child.path())) {
            if (std::optional<SpaceMapNode> hit = find(path, child))
                return hit;
        }
    }
    return std::nullopt;
}

// Whether the volume that holds `root` is local and read-only, from the
// mount table and the volume's own flags; a network mount is never asked.
std::pair<std::optional<bool>, std::optional<bool>> mountFlags(const QString& root)
{
    // The pair is (is local, is read-only), and an empty value means unknown. A root whose mount
    // can't be found gives two unknowns, which probedDisk() lets through as ready.
    const MountTable::Lookup lookup = MountTable::mountOf(root);
    if (lookup.kind != MountTable::Lookup::Kind::Mounted)
        return {};
    const QList<MountTable::Entry> table = MountTable::current();
    const MountTable::Entry* entry = nullptr;
    for (const MountTable::Entry& candidate : table)
        if (candidate.mountPoint == lookup.mountPoint)
            entry = &candidate; // later mounts cover earlier ones
    if (!entry)
        return {};
    // The file system's type settles this from the mount table alone, so VolumeInfo::values() is
    // not called for a network volume, whose server might not answer.
    if (VolumeInfo::isNetworkFileSystem(entry->fileSystem))
        return {false, std::nullopt};
    const std::optional<VolumeInfo::Values> values = VolumeInfo::values(lookup.mountPoint, table);
    return {true, values ? values->isReadOnly : std::nullopt};
}

} // namespace

// The one-slot mailbox between the scanning thread and the GUI thread: only
// the newest snapshot is kept, and one queued call is posted per
// empty-to-full change, so a fast scan never floods the event queue.
class SpaceMapStore::ScanSink : public std::enable_shared_from_this<ScanSink> {
public:
    explicit ScanSink(SpaceMapStore* receiver) : m_receiver(receiver) {}

    // Any thread.
    void deliver(const SpaceMapSnapshot& snapshot, int generation)
    {
        QMutexLocker lock(&m_mutex);
        // A full slot means a call is already queued and will take whatever is newest when it
        // runs. If three snapshots arrive before the GUI thread gets to it, one call is made and
        // it applies the third.
        const bool wasEmpty = !m_waiting.has_value();
        m_waiting.emplace(snapshot, generation);
        if (!wasEmpty || !m_receiver)
            return;
        SpaceMapStore* store = m_receiver;
        // Posted with the lock still held, so detach() can't clear the receiver between the test
        // above and this call. The queued call belongs to the store, and Qt drops it if the store
        // is destroyed first. The lambda shares ownership of the sink, so the mailbox is there
        // when it runs.
        QMetaObject::invokeMethod(
            store,
            [sink = shared_from_this(), store] {
                // take() has released the lock by the time apply() runs, so the scanning thread
                // can deliver the next snapshot meanwhile.
                std::optional<std::pair<SpaceMapSnapshot, int>> taken = sink->take();
                if (taken)
                    store->apply(std::move(taken->first), taken->second);
            },
            Qt::QueuedConnection);
    }

    // Any thread: `call` runs on the store's thread, after every snapshot
    // delivered before it, while the store is there.
    void post(std::function<void(SpaceMapStore&)> call)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_receiver)
            return;
        // Uses the same receiver and the same kind of queued call as deliver(), and Qt runs those
        // in the order they were posted. The order of disk reading first, snapshots after, rests
        // on this.
        QMetaObject::invokeMethod(
            m_receiver, [store = m_receiver, call = std::move(call)] { call(*store); }, Qt::QueuedConnection);
    }

    // The store is going: nothing more is posted to it.
    void detach()
    {
        // Waits for a deliver() or post() that is under way, so once this returns no thread still
        // uses the raw store pointer to post.
        QMutexLocker lock(&m_mutex);
        m_receiver = nullptr;
        m_waiting.reset();
    }

private:
    std::optional<std::pair<SpaceMapSnapshot, int>> take()
    {
        QMutexLocker lock(&m_mutex);
        // Emptying the slot is what makes the next deliver() post a new call; leaving the old
        // value in place would stop the updates.
        return std::exchange(m_waiting, std::nullopt);
    }

    QMutex m_mutex;
    SpaceMapStore* m_receiver = nullptr;                       // guarded by m_mutex
    std::optional<std::pair<SpaceMapSnapshot, int>> m_waiting; // guarded by m_mutex
};

// What a scan's thread reads of the disk before it walks: whether the root
// can be scanned, and, when it can, Full Disk Access and the headline's read
// (on the process-wait pool, as it may run a tool).
struct SpaceMapStore::DiskReading {
    SpaceMapDisk disk = SpaceMapDisk::ready;
    bool fullDiskAccess = true;
    // Stays a default future when the disk is not ready, and applyDiskReading() returns before
    // using it in that case.
    QFuture<std::optional<SpaceMapHeadline>> headline;
};

// An answer counts only if its number still equals the counter. Signed overflow is undefined, and
// a counter that started over could match an old answer, so the program ends instead.
void SpaceMapStore::raise(int& generation)
{
    if (generation == INT_MAX)
        qFatal("SpaceMapStore: a generation counter overflowed");
    ++generation;
}

// Gathers the calls that reach the system into replaceable functions. Some of them run on pool
// threads from a copy of the Environment, so they must not depend on the store.
SpaceMapStore::Environment SpaceMapStore::Environment::live()
{
    Environment env;
    env.volumeProbe = [](const QString& path) {
        SpaceMapHeadline headline = SpaceMapVolume::readCapacity(path);
        headline.snapshotCount = SpaceMapVolume::localSnapshotCount();
        return headline;
    };
    // Just a definite Denied counts as missing access; any other answer leaves the banner off.
    env.readsFullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    // The user picked the item and trashSelected() has just applied the
    // Disk Map's protection rules to it: a file in a personal folder goes.
    env.trasher = [](const QByteArray& path, const SpaceMapIdentity& checked) {
        return SpaceMapTrash::moveNative(path, checked, TrashRoute::userChosen);
    };
    env.restorer = [](const QByteArray& trashed, const QByteArray& original, const SpaceMapIdentity& moved) {
        return SpaceMapTrash::restoreNative(trashed, original, moved);
    };
    env.volumeSource = [] { return SpaceMapVolume::mountedVolumes(); };
    // A root must be an absolute path after normalizing and lie outside the trees that the
    // protection rules refuse. chooseVolume() starts no scan for a root that fails this.
    env.scanRootAllower = [](const QString& root) {
        const QString path = SpaceMapVolume::normalize(root);
        return path.startsWith(QLatin1Char('/')) && !SpaceMapProtection::refusesProtectedTree(path);
    };
    env.scanRunner = [](const QString& root, const SpaceMapScanner::Progress& progress,
                        const std::atomic_bool* cancelled) {
        SpaceMapScanner::scan(root, SpaceMapScanner::ProgressDetail::fullTree, progress, cancelled);
    };
    env.volumeFlags = &mountFlags;
    env.runningBundles = [] { return RunningAppProbe::current().bundlePaths; };
    return env;
}

SpaceMapStore::SpaceMapStore(QString scanRoot, QString home, QObject* parent)
    : SpaceMapStore(std::move(scanRoot), std::move(home), Environment::live(), parent)
{
}

// m_displayedPath is copied from the member m_scanRoot, since the parameter of that name has been
// moved from by then. This needs m_scanRoot to be declared before m_displayedPath in the class,
// because members are initialized in declaration order.
SpaceMapStore::SpaceMapStore(QString scanRoot, QString home, Environment environment, QObject* parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_sink(std::make_shared<ScanSink>(this))
    , m_scanRoot(std::move(scanRoot))
    , m_home(std::move(home))
    , m_displayedPath(m_scanRoot)
    , m_toastTimer(new QTimer(this))
{
    // One shot per start: when it fires, the toast is cleared and the pane is told.
    m_toastTimer->setSingleShot(true);
    connect(m_toastTimer, &QTimer::timeout, this, [this] {
        m_toast.reset();
        Q_EMIT stateChanged();
    });
    // A first entry for the menu until refreshVolumes() brings the real list.
    m_volumeChoices = {SpaceMapVolumeChoice{HostLayout::current()->dataVolume, QStringLiteral("Data")}};
}

SpaceMapStore::~SpaceMapStore()
{
    // Detaching comes first, so the walk can no longer post to the store. The flag then asks the
    // walk to end; it is not waited for, and it keeps its own references to the sink and the flag
    // until it is done.
    m_sink->detach();
    if (m_scanCancelled)
        m_scanCancelled->store(true);
}

std::unique_ptr<SpaceMapStore> SpaceMapStore::forLaunch()
{
    // A fixture home is mapped on its own; otherwise the data volume.
    const QString home = LarkspanRuntime::homeURL();
    const QString root = LarkspanRuntime::fixtureHome() ? home : HostLayout::current()->dataVolume;
    return std::make_unique<SpaceMapStore>(root, home);
}

// Builds the question from at most three quoted names. Five names a to e give “a”, “b”, “c” and 2
// more, followed by the total size in brackets.
QString SpaceMapStore::trashConfirmation(const QStringList& names, qint64 bytes)
{
    QStringList quoted;
    // The cases below index into this list by the number of names, so the limit of 3 has to match
    // the last numbered case and the subtraction in the default one.
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), 3); ++i)
        quoted << QStringLiteral("\u201C") + names[i] + QStringLiteral("\u201D");
    QString named;
    switch (names.size()) {
    case 0:
        named = QStringLiteral("this item");
        break;
    case 1:
        named = quoted[0];
        break;
    case 2:
        named = quoted[0] + QStringLiteral(" and ") + quoted[1];
        break;
    case 3:
        named = quoted[0] + QStringLiteral(", ") + quoted[1] + QStringLiteral(" and ") + quoted[2];
        break;
    default:
        named = quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + QString::number(names.size() - 3)
            + QStringLiteral(" more");
        break;
    }
    return QStringLiteral("Move ") + named + QStringLiteral(" (") + ByteFormat::string(double(bytes))
        + QStringLiteral(") to the Trash?");
}

// ---- Scanning and volumes ---------------------------------------------------

void SpaceMapStore::scan()
{
    // A new scan wipes the mark of an earlier Stop; otherwise isScanning() would go on answering
    // false.
    m_scanStopped = false;
    refreshVolumes();
    // Raised before the new walk starts, so snapshots of the old walk that are still queued no
    // longer match and are dropped, even if that walk has not yet noticed its flag.
    raise(m_scanGeneration);
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    // Each scan gets a flag of its own. Setting the old one back to false would let the previous
    // walk carry on if it had not looked yet.
    m_scanCancelled = std::make_shared<std::atomic_bool>(false);
    runScan(m_scanGeneration);
}

void SpaceMapStore::runScan(int generation)
{
    // The new walk reads the disk as it is now, so paths hidden from earlier results need not stay
    // hidden.
    m_suppressed.clear();
    // The disk is read on the scan's own thread: until it answers the pane
    // reads as measuring, so a Stop before anything was counted ends it.
    m_probing = true;
    // With a snapshot at hand the phase is left alone, and the earlier map stays on show during a
    // rescan.
    if (!m_snapshot)
        m_phase = LoadPhase::scanning(kMeasuring);
    Q_EMIT stateChanged();

    // Root and flag are copied here because the lambda below runs on another thread, where reading
    // the store's members would race with the GUI thread.
    const QString root = m_scanRoot;
    const std::shared_ptr<std::atomic_bool> cancelled = m_scanCancelled;
    // The scanner blocks its caller for the whole walk: one thread of the
    // pool, which it leaves when the walk ends or is stopped. What it reads
    // of the disk first reaches the store before any snapshot does.
    const QFuture<bool> walk = QtConcurrent::run([env = m_env, override = diskOverride, root, sink = m_sink,
                                                  cancelled, generation] {
        DiskReading reading;
        // Comes before the access check, the headline and the walk: a disk that is gone, remote or
        // read-only gets none of the three.
        reading.disk = probedDisk(root, override, env);
        if (reading.disk == SpaceMapDisk::ready) {
            reading.fullDiskAccess = env.readsFullDiskAccess();
            // The headline waits on a tool, so it runs where child waits run.
            reading.headline = QtConcurrent::run(ProcessWaitPool::pool(), [probe = env.volumeProbe, root] {
                return std::optional<SpaceMapHeadline>(probe(root));
            });
        }
        // Must be posted before scanRunner() starts. applyDiskReading() resets the folder on show
        // and ends the probing state, which has to happen before the first snapshot is applied.
        sink->post([reading, generation](SpaceMapStore& store) { store.applyDiskReading(reading, generation); });
        // False tells the step after the walk that nothing was scanned, so it does not wait for a
        // headline that was never asked for.
        if (reading.disk != SpaceMapDisk::ready)
            return false;
        env.scanRunner(root, [&sink, generation](const SpaceMapSnapshot& snapshot) { sink->deliver(snapshot, generation); },
                       cancelled.get());
        return true;
    });
    // Runs when the walk is over, then waits for the headline as a second step. The last check
    // makes sure that m_headlineProbe belongs to this scan, since applyDiskReading() sets it
    // together with its generation.
    afterwards(this, walk, [this, generation, cancelled](bool walked) {
        if (!walked || generation != m_scanGeneration || cancelled->load() || m_headlineGeneration != generation)
            return;
        afterwards(this, m_headlineProbe, [this, generation, cancelled](const std::optional<SpaceMapHeadline>& read) {
            // Checked again because the headline may take a while, and a new scan or a Stop can
            // come in between.
            if (!read || generation != m_scanGeneration || cancelled->load())
                return;
            // Copied field by field, as userBytes and systemBytes in the same struct were worked
            // out by apply() and would be lost if the whole headline were assigned.
            m_headline.capacity = read->capacity;
            m_headline.available = read->available;
            m_headline.purgeable = read->purgeable;
            m_headline.snapshotCount = read->snapshotCount;
            // apply() ends the busy phase at the first snapshot; this ends it for a walk that
            // delivered none.
            if (m_phase.isBusy())
                m_phase = LoadPhase::ready();
            Q_EMIT stateChanged();
        });
    });
}

void SpaceMapStore::applyDiskReading(const DiskReading& reading, int generation)
{
    // A reading of an earlier scan may describe another root, so it is dropped whole.
    if (generation != m_scanGeneration)
        return;
    m_probing = false;
    m_disk = reading.disk;
    // The busy phase has to end here, because no snapshot will follow to end it. primaryScreen()
    // then reports the disk's state.
    if (m_disk != SpaceMapDisk::ready) {
        m_phase = LoadPhase::ready();
        Q_EMIT stateChanged();
        return;
    }
    // Reads the flag and clears it in one step: a folder marked as shown before the scan is kept
    // this once, and otherwise the view goes back to the root.
    if (!std::exchange(m_shownBeforeScan, false))
        m_displayedPath = m_scanRoot;
    m_scanStarted = true;
    m_hasFullDiskAccess = reading.fullDiskAccess;
    m_headlineProbe = reading.headline;
    // Records which scan the stored future belongs to; the step after the walk compares it before
    // waiting.
    m_headlineGeneration = generation;
    // The selection is judged again on this root's device and the running
    // programs as they are now.
    refreshVerdict();
    Q_EMIT stateChanged();
}

// Takes in one snapshot on the store's thread: hides suppressed paths, splits the total between
// the user and the rest, swaps the snapshot in and then signals. The new snapshot is finished
// before the swap, as readers share it through a pointer to const.
void SpaceMapStore::apply(SpaceMapSnapshot snapshot, int generation)
{
    if (generation != m_scanGeneration)
        return;
    auto next = std::make_shared<SpaceMapSnapshot>(std::move(snapshot));
    // Paths suppressed since this scan started may still be in what the walk counted, so they are
    // hidden in each new snapshot, before the totals below are read.
    if (!m_suppressed.isEmpty())
        next->root = hiding(next->root);

    // A root in the user's home or in the homes folder is the user's whole;
    // on a whole disk the user share is the root's child named like the
    // homes folder.
    const QString usersFolder = QDir::cleanPath(HostLayout::current()->usersFolder);
    // Both sides of the comparisons are cleaned, so a trailing slash or a doubled one does not
    // make a root look like another folder. The empty checks keep an unknown folder out of the
    // comparison.
    const QString root = QDir::cleanPath(m_scanRoot);
    const bool rootIsUsers = (!usersFolder.isEmpty() && SpaceMapTree::atOrBelow(root, usersFolder))
                             || (!m_home.isEmpty() && SpaceMapTree::atOrBelow(root, QDir::cleanPath(m_home)));
    qint64 userBytes = 0;
    if (rootIsUsers) {
        userBytes = next->root.allocatedBytes();
    } else {
        // Takes the last part of the homes folder, so "/Users" gives "Users". If the root has no
        // child of that name, userBytes stays 0 and the whole total counts as the rest of the
        // disk.
        const QString usersName = usersFolder.section(QLatin1Char('/'), -1);
        const qsizetype count = next->root.childCount();
        for (qsizetype i = 0; i < count; ++i) {
            const SpaceMapNode child = next->root.child(i);
            if (child.name() == usersName) {
                userBytes = child.allocatedBytes();
                break;
            }
        }
    }
    m_headline.userBytes = userBytes;
    // The rest is what remains of the total: 500 GB with 300 GB of user files gives 200 GB. The
    // floor of 0 keeps a negative size out of the headline.
    m_headline.systemBytes = std::max<qint64>(next->root.allocatedBytes() - userBytes, 0);
    // The snapshot replaced may hold the last reference to a large part of
    // a scan's table: it is let go on the pool, not on the GUI thread.
    if (std::shared_ptr<const SpaceMapSnapshot> replaced = std::exchange(m_snapshot, std::move(next)))
        QThreadPool::globalInstance()->start([replaced = std::move(replaced)]() mutable { replaced.reset(); });
    const LoadPhase::Kind kind = m_phase.kind();
    // A failed phase is not in this list and stays as it is; the arrival of a snapshot does not
    // hide a failure.
    if (kind == LoadPhase::Kind::scanning || kind == LoadPhase::Kind::working || kind == LoadPhase::Kind::idle)
        m_phase = LoadPhase::ready();
    Q_EMIT snapshotChanged();
    Q_EMIT stateChanged();
}

// Asks the walk to stop but does not raise the generation, so a snapshot already on its way is
// still applied and what was counted is kept.
void SpaceMapStore::cancel()
{
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    if (m_snapshot) {
        // A map that was already complete is not marked as stopped, so Stop does not turn it into
        // a partial one.
        m_scanStopped = !m_snapshot->finished;
        m_phase = LoadPhase::ready();
    } else if (m_phase.isBusy()) {
        // Stopped before anything was counted: the scan reads as stopped and
        // the busy panel goes.
        m_scanStopped = true;
        m_phase = LoadPhase::ready();
    }
    Q_EMIT stateChanged();
}

// Runs on the scan's thread, so it is given what it needs as arguments. An override answers at
// once, without touching the disk.
SpaceMapDisk SpaceMapStore::probedDisk(const QString& root, const std::optional<SpaceMapDisk>& override,
                                      const Environment& env)
{
    if (override)
        return *override;
    struct stat st {};
    const QByteArray native = QFile::encodeName(root);
    // A zero byte inside the name would end the C string early and make stat() look at a different
    // path. Any failure of stat() counts as disconnected.
    if (native.isEmpty() || native.contains('\0') || ::stat(native.constData(), &st) != 0)
        return SpaceMapDisk::disconnected;
    const auto [isLocal, isReadOnly] = env.volumeFlags(root);
    // Network is tested before read-only, as mountFlags() leaves the second flag unknown for a
    // network mount. Unknown flags hold nothing back.
    if (isLocal && !*isLocal)
        return SpaceMapDisk::network;
    if (isReadOnly && *isReadOnly)
        return SpaceMapDisk::readOnly;
    return SpaceMapDisk::ready;
}

void SpaceMapStore::chooseVolume(const QString& path)
{
    // The last choice wins. If the user picks A and then B before A is judged, A's answer carries
    // the older number and is ignored.
    raise(m_choiceGeneration);
    const int generation = m_choiceGeneration;
    const QString root = SpaceMapVolume::normalize(path);
    afterwards(this, QtConcurrent::run([allow = m_env.scanRootAllower, root] { return allow(root); }),
               [this, generation, root](bool allowed) {
                   // Choosing the root that is already shown changes nothing, so its map is kept
                   // and no new scan starts.
                   if (generation != m_choiceGeneration || !allowed || root == m_scanRoot)
                       return;
                   if (m_scanCancelled)
                       m_scanCancelled->store(true);
                   // The map, selection, verdict and trash prompt name items under the old root
                   // and must go before the new one is set. With no snapshot left, runScan() also
                   // puts up the busy phase.
                   m_snapshot.reset();
                   m_selectedPath.reset();
                   forgetVerdict();
                   m_trashPrompt.reset();
                   m_scanStopped = false;
                   m_scanRoot = root;
                   m_displayedPath = root;
                   m_shownBeforeScan = false;
                   m_headline = SpaceMapHeadline{};
                   Q_EMIT snapshotChanged();
                   // scan() raises the scan generation, so snapshots of the old root that are
                   // still queued can't land in the new map.
                   scan();
               });
}

void SpaceMapStore::startVolumeWatch()
{
    if (m_volumeWatch)
        return;
    // The same callback serves both kinds of mount event, because the list is read anew each time,
    // not patched.
    const auto refresh = [this] { refreshVolumes(); };
    m_volumeWatch = new MountWatch(refresh, refresh, this);
    // Reads the list once now, so the menu does not wait for the first mount event.
    refreshVolumes();
}

void SpaceMapStore::refreshVolumes()
{
    // Mount events can come close together and their reads may finish in any order; just the
    // answer to the latest request replaces the list.
    raise(m_volumeGeneration);
    const int generation = m_volumeGeneration;
    const QString dataRoot = HostLayout::current()->dataVolume;
    afterwards(this,
               QtConcurrent::run([source = m_env.volumeSource, dataRoot] {
                   return SpaceMapVolume::choices(dataRoot, source(), {});
               }),
               [this, generation](const QList<SpaceMapVolumeChoice>& choices) {
                   if (generation != m_volumeGeneration)
                       return;
                   m_volumeChoices = choices;
                   Q_EMIT stateChanged();
               });
}

// ---- Derived state ------------------------------------------------------------

std::optional<SpaceMapNode> SpaceMapStore::displayed() const
{
    if (!m_snapshot)
        return std::nullopt;
    // The folder on show may not be in the tree yet, as early in a scan. The root stands in for
    // it, but m_displayedPath is kept, so the folder appears once a snapshot holds it.
    if (std::optional<SpaceMapNode> node = find(m_displayedPath, m_snapshot->root))
        return node;
    return m_snapshot->root;
}

std::optional<SpaceMapNode> SpaceMapStore::selectedNode() const
{
    if (!m_selectedPath || !m_snapshot)
        return std::nullopt;
    return find(*m_selectedPath, m_snapshot->root);
}

std::optional<SpaceMapNode> SpaceMapStore::selectedTile() const
{
    if (!m_selectedPath)
        return std::nullopt;
    // The unreadable group has a made-up path, so it is looked up among the displayed children of
    // the folder on show, where the pane gets its tiles. Seen from a folder without that group,
    // the selection has no tile.
    if (SpaceMapTree::isUnreadableGroup(*m_selectedPath)) {
        const std::optional<SpaceMapNode> folder = displayed();
        if (!folder)
            return std::nullopt;
        const QList<SpaceMapNode> children = SpaceMapTree::displayedChildren(*folder);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            if (it->path() == *m_selectedPath)
                return *it;
        return std::nullopt;
    }
    const std::optional<SpaceMapNode> node = selectedNode();
    if (!node)
        return std::nullopt;
    return SpaceMapTree::displayed(*node);
}

bool SpaceMapStore::isScanning() const
{
    // Stop is tested first, because the walk may need a moment to notice its flag while its last
    // snapshot is still unfinished. After that the snapshot decides, and the phase counts just
    // while there is none.
    if (m_scanStopped)
        return false;
    if (m_snapshot)
        return !m_snapshot->finished;
    return m_phase.isBusy();
}

std::optional<SpaceMapScreen> SpaceMapStore::statusScreen() const
{
    if (isScanning())
        return SpaceMapScreen::measuring;
    // A stopped scan is named before unread folders: a rescan measures the rest, while
    // "unreadable" describes a scan that left folders out.
    if (m_scanStopped && (!m_snapshot || !m_snapshot->finished))
        return SpaceMapScreen::partial;
    if (m_snapshot && m_snapshot->partial)
        return SpaceMapScreen::unreadable;
    return std::nullopt;
}

std::optional<SpaceMapScreen> SpaceMapStore::primaryScreen() const
{
    // The disk's state goes before the map, so a disk that is gone shows its message even if an
    // earlier snapshot is still held.
    switch (m_disk) {
    case SpaceMapDisk::disconnected:
        return SpaceMapScreen::disconnected;
    case SpaceMapDisk::readOnly:
        return SpaceMapScreen::readOnly;
    case SpaceMapDisk::network:
        return SpaceMapScreen::network;
    case SpaceMapDisk::ready:
        break;
    }
    // A busy scan without a snapshot gives no message here, as overlayPhase() shows the progress.
    // When nothing is running the user is asked to choose a volume.
    if (!m_snapshot)
        return m_phase.isBusy() ? std::nullopt : std::optional(SpaceMapScreen::chooseVolume);
    const std::optional<SpaceMapNode> folder = displayed();
    if (!folder || folder->childCount() > 0)
        return std::nullopt;
    // While the scan runs, a folder without children may still fill up, so it is called empty only
    // once the count is complete.
    if (m_snapshot->finished && !isScanning())
        return SpaceMapScreen::emptyFolder;
    return std::nullopt;
}

LoadPhase SpaceMapStore::overlayPhase() const
{
    // Failure comes first and shows even over a map. Otherwise a snapshot means ready, so a rescan
    // does not cover the map, and an idle store without one is also ready, which leaves room for
    // the choose-a-volume message.
    if (m_phase.isFailed())
        return m_phase;
    if (m_snapshot)
        return LoadPhase::ready();
    return m_phase.isBusy() ? m_phase : LoadPhase::ready();
}

bool SpaceMapStore::movable() const
{
    // The unreadable group stands for several folders and is not an item on the disk, so it can't
    // be moved.
    if (!m_selectedPath || m_disk != SpaceMapDisk::ready || SpaceMapTree::isUnreadableGroup(*m_selectedPath))
        return false;
    const std::optional<SpaceMapNode> node = selectedNode();
    // A folder that could not be read is not offered. A selected path that the tree does not hold
    // has no read error to go by and passes this test.
    return !node || node->readErrno() == 0;
}

// This and awaitsVerdict() share movable() and differ in judging(), so they are not true together:
// the move is first shown as being checked and then offered, unless the rules refused it.
bool SpaceMapStore::offersTrash() const
{
    return !judging() && !m_refusal && movable();
}

bool SpaceMapStore::awaitsVerdict() const
{
    return judging() && movable();
}

std::optional<QString> SpaceMapStore::cloudWarning() const
{
    // While the verdict is open or the move is refused there is nothing to warn about, so the text
    // waits until a move could really be made.
    if (!m_selectedPath || judging() || m_refusal)
        return std::nullopt;
    const std::optional<SpaceMapNode> node = selectedNode();
    // The tree already knows that a dataless item has its content in the cloud, and this takes
    // precedence over the stored m_cloudWarning.
    if (node && node->isDataless())
        return QStringLiteral("Stored in iCloud: removing it removes it from all your devices.");
    return m_cloudWarning;
}

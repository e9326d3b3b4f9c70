#include "diskmap/SpaceMapStore.h"

#include "design/formats/ByteFormat.h"
#include "diskmap/services/SpaceMapTree.h"
#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "platform/FileNameText.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/ProcessWaitPool.h"
#include "platform/VolumeInfo.h"
#include "platform/WorkspaceEvents.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/SystemAccess.h"

#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>

#include <sys/stat.h>

namespace {

const QString kMeasuring = QStringLiteral("Measuring the disk\u2026");

// The folder above a path as its URL would give it: "/a" for "/a/b", "/"
// for "/a", empty for a path without a "/".
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// `path` is `folder` or lies below it ("/" holds every absolute path).
bool atOrBelow(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

bool atOrBelow(const QByteArray& path, const QByteArray& folder)
{
    if (path == folder)
        return true;
    if (folder == "/")
        return path.startsWith('/');
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == '/';
}

// The node at `path` (as shown) in the tree below `node`, trying every child
// that leads there.
std::optional<SpaceMapNode> find(const QString& path, const SpaceMapNode& node)
{
    if (node.path() == path)
        return node;
    const qsizetype count = node.childCount();
    for (qsizetype i = 0; i < count; ++i) {
        const SpaceMapNode child = node.child(i);
        if (atOrBelow(path, child.path())) {
            if (std::optional<SpaceMapNode> hit = find(path, child))
                return hit;
        }
    }
    return std::nullopt;
}

// The tree with `node` put back into the folder at `parent` (by bytes), in
// size order, its size and files added to every folder on the way; none
// when no folder of the tree leads there.
std::optional<SpaceMapNode> inserted(const SpaceMapNode& current, const SpaceMapNode& node, const QByteArray& parent)
{
    const auto grown = [&](QList<SpaceMapNode> children) {
        SpaceMapNode::Fields fields = current.fields();
        fields.allocatedBytes += node.allocatedBytes();
        fields.fileCount += node.fileCount();
        return SpaceMapNode(std::move(fields), std::move(children));
    };
    if (current.nativePath() == parent) {
        QList<SpaceMapNode> children = current.children();
        SpaceMapTree::insertInOrder(children, node);
        return grown(std::move(children));
    }
    const qsizetype count = current.childCount();
    for (qsizetype i = 0; i < count; ++i) {
        const SpaceMapNode child = current.child(i);
        if (!atOrBelow(parent, child.nativePath()))
            continue;
        if (std::optional<SpaceMapNode> replaced = inserted(child, node, parent)) {
            QList<SpaceMapNode> children = current.children();
            children[i] = *replaced;
            return grown(std::move(children));
        }
    }
    return std::nullopt;
}

void raise(int& generation)
{
    if (generation == INT_MAX)
        qFatal("SpaceMapStore: a generation counter overflowed");
    ++generation;
}

// Whether the volume that holds `root` is local and read-only, from the
// mount table and the volume's own flags; a network mount is never asked.
std::pair<std::optional<bool>, std::optional<bool>> mountFlags(const QString& root)
{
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
        const bool wasEmpty = !m_waiting.has_value();
        m_waiting.emplace(snapshot, generation);
        if (!wasEmpty || !m_receiver)
            return;
        SpaceMapStore* store = m_receiver;
        QMetaObject::invokeMethod(
            store,
            [sink = shared_from_this(), store] {
                std::optional<std::pair<SpaceMapSnapshot, int>> taken = sink->take();
                if (taken)
                    store->apply(std::move(taken->first), taken->second);
            },
            Qt::QueuedConnection);
    }

    // The store is going: nothing more is posted to it.
    void detach()
    {
        QMutexLocker lock(&m_mutex);
        m_receiver = nullptr;
        m_waiting.reset();
    }

private:
    std::optional<std::pair<SpaceMapSnapshot, int>> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_waiting, std::nullopt);
    }

    QMutex m_mutex;
    SpaceMapStore* m_receiver = nullptr;                       // guarded by m_mutex
    std::optional<std::pair<SpaceMapSnapshot, int>> m_waiting; // guarded by m_mutex
};

SpaceMapStore::Environment SpaceMapStore::Environment::live()
{
    Environment env;
    env.volumeProbe = [](const QString& path) {
        SpaceMapHeadline headline = SpaceMapVolume::readCapacity(path);
        headline.snapshotCount = SpaceMapVolume::localSnapshotCount();
        return headline;
    };
    env.readsFullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    env.trasher = [](const QByteArray& path, const SpaceMapIdentity& checked) {
        return SpaceMapTrash::moveNative(path, checked);
    };
    env.restorer = [](const QByteArray& trashed, const QByteArray& original) {
        return SpaceMapTrash::restoreNative(trashed, original);
    };
    env.volumeSource = [] { return SpaceMapVolume::mountedVolumes(); };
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

SpaceMapStore::SpaceMapStore(QString scanRoot, QString home, Environment environment, QObject* parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_sink(std::make_shared<ScanSink>(this))
    , m_scanRoot(std::move(scanRoot))
    , m_home(std::move(home))
    , m_displayedPath(m_scanRoot)
    , m_toastTimer(new QTimer(this))
{
    m_toastTimer->setSingleShot(true);
    connect(m_toastTimer, &QTimer::timeout, this, [this] {
        m_toast.reset();
        Q_EMIT stateChanged();
    });
    m_volumeChoices = {SpaceMapVolumeChoice{HostLayout::current().dataVolume, QStringLiteral("Data")}};
}

SpaceMapStore::~SpaceMapStore()
{
    m_sink->detach();
    if (m_scanCancelled)
        m_scanCancelled->store(true);
}

std::unique_ptr<SpaceMapStore> SpaceMapStore::forLaunch()
{
    // A fixture home is mapped on its own; otherwise the data volume.
    const QString home = LarkspanRuntime::homeURL();
    const QString root = LarkspanRuntime::fixtureHome() ? home : HostLayout::current().dataVolume;
    return std::make_unique<SpaceMapStore>(root, home);
}

QString SpaceMapStore::trashConfirmation(const QStringList& names, qint64 bytes)
{
    QStringList quoted;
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
    m_scanStopped = false;
    refreshVolumes();
    raise(m_scanGeneration);
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    m_scanCancelled = std::make_shared<std::atomic_bool>(false);
    runScan(m_scanGeneration);
}

void SpaceMapStore::runScan(int generation)
{
    m_suppressed.clear();
    m_disk = probedDisk(m_scanRoot);
    if (m_disk != SpaceMapDisk::ready) {
        m_phase = LoadPhase::ready();
        Q_EMIT stateChanged();
        return;
    }
    m_displayedPath = m_scanRoot;
    if (!m_snapshot)
        m_phase = LoadPhase::scanning(kMeasuring);
    m_hasFullDiskAccess = m_env.readsFullDiskAccess();
    Q_EMIT stateChanged();

    const QString root = m_scanRoot;
    // The headline waits on a tool, so it runs where child waits run.
    const QFuture<std::optional<SpaceMapHeadline>> probe =
        QtConcurrent::run(ProcessWaitPool::pool(), [probe = m_env.volumeProbe, root] {
            return std::optional<SpaceMapHeadline>(probe(root));
        });
    const std::shared_ptr<std::atomic_bool> cancelled = m_scanCancelled;
    // The scanner blocks its caller for the whole walk: one thread of the
    // pool, which it leaves when the walk ends or is stopped.
    const QFuture<void> walk =
        QtConcurrent::run([runner = m_env.scanRunner, root, sink = m_sink, cancelled, generation] {
            runner(root, [&sink, generation](const SpaceMapSnapshot& snapshot) { sink->deliver(snapshot, generation); },
                   cancelled.get());
        });
    afterwards(this, walk, [this, generation, cancelled, probe] {
        if (generation != m_scanGeneration || cancelled->load())
            return;
        afterwards(this, probe, [this, generation, cancelled](const std::optional<SpaceMapHeadline>& read) {
            if (!read || generation != m_scanGeneration || cancelled->load())
                return;
            m_headline.capacity = read->capacity;
            m_headline.available = read->available;
            m_headline.purgeable = read->purgeable;
            m_headline.snapshotCount = read->snapshotCount;
            if (m_phase.isBusy())
                m_phase = LoadPhase::ready();
            Q_EMIT stateChanged();
        });
    });
}

void SpaceMapStore::apply(SpaceMapSnapshot snapshot, int generation)
{
    if (generation != m_scanGeneration)
        return;
    auto next = std::make_shared<SpaceMapSnapshot>(std::move(snapshot));
    if (!m_suppressed.isEmpty())
        next->root = hiding(next->root);

    // A root in the user's home or in the homes folder is the user's whole;
    // on a whole disk the user share is the root's child named like the
    // homes folder.
    const QString usersFolder = QDir::cleanPath(HostLayout::current().usersFolder);
    const QString root = QDir::cleanPath(m_scanRoot);
    const bool rootIsUsers = (!usersFolder.isEmpty() && atOrBelow(root, usersFolder))
                             || (!m_home.isEmpty() && atOrBelow(root, QDir::cleanPath(m_home)));
    qint64 userBytes = rootIsUsers ? next->root.allocatedBytes() : 0;
    const QString usersName = lastComponent(usersFolder);
    const qsizetype count = rootIsUsers ? 0 : next->root.childCount();
    for (qsizetype i = 0; i < count; ++i) {
        const SpaceMapNode child = next->root.child(i);
        if (child.name() == usersName) {
            userBytes = child.allocatedBytes();
            break;
        }
    }
    m_headline.userBytes = userBytes;
    m_headline.systemBytes = std::max<qint64>(next->root.allocatedBytes() - userBytes, 0);
    m_snapshot = std::move(next);
    const LoadPhase::Kind kind = m_phase.kind();
    if (kind == LoadPhase::Kind::scanning || kind == LoadPhase::Kind::working || kind == LoadPhase::Kind::idle)
        m_phase = LoadPhase::ready();
    Q_EMIT snapshotChanged();
    Q_EMIT stateChanged();
}

void SpaceMapStore::cancel()
{
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    if (m_snapshot) {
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

SpaceMapDisk SpaceMapStore::probedDisk(const QString& root) const
{
    if (diskOverride)
        return *diskOverride;
    struct stat st {};
    const QByteArray native = QFile::encodeName(root);
    if (native.isEmpty() || native.contains('\0') || ::stat(native.constData(), &st) != 0)
        return SpaceMapDisk::disconnected;
    const auto [isLocal, isReadOnly] = m_env.volumeFlags(root);
    if (isLocal && !*isLocal)
        return SpaceMapDisk::network;
    if (isReadOnly && *isReadOnly)
        return SpaceMapDisk::readOnly;
    return SpaceMapDisk::ready;
}

void SpaceMapStore::chooseVolume(const QString& path)
{
    raise(m_choiceGeneration);
    const int generation = m_choiceGeneration;
    const QString root = SpaceMapVolume::normalize(path);
    afterwards(this, QtConcurrent::run([allow = m_env.scanRootAllower, root] { return allow(root); }),
               [this, generation, root](bool allowed) {
                   if (generation != m_choiceGeneration || !allowed || root == m_scanRoot)
                       return;
                   if (m_scanCancelled)
                       m_scanCancelled->store(true);
                   m_snapshot.reset();
                   m_selectedPath.reset();
                   m_refusal.reset();
                   m_trashPrompt.reset();
                   m_scanStopped = false;
                   m_scanRoot = root;
                   m_displayedPath = root;
                   m_headline = SpaceMapHeadline{};
                   Q_EMIT snapshotChanged();
                   scan();
               });
}

void SpaceMapStore::startVolumeWatch()
{
    if (m_volumeWatch)
        return;
    const auto refresh = [this] { refreshVolumes(); };
    m_volumeWatch = new MountWatch(refresh, refresh, this);
    refreshVolumes();
}

void SpaceMapStore::refreshVolumes()
{
    raise(m_volumeGeneration);
    const int generation = m_volumeGeneration;
    const QString dataRoot = HostLayout::current().dataVolume;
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

// ---- Selection, moves and undo ------------------------------------------------

void SpaceMapStore::refreshRunningBundles()
{
    if (runningBundlesOverridden)
        return;
    m_runningBundles = m_env.runningBundles();
}

void SpaceMapStore::evaluateRefusal()
{
    if (!m_selectedPath) {
        m_refusal.reset();
        return;
    }
    std::optional<std::int32_t> rootDevice;
    struct stat st {};
    const QByteArray root = QFile::encodeName(m_scanRoot);
    if (!root.contains('\0') && ::lstat(root.constData(), &st) == 0)
        rootDevice = static_cast<std::int32_t>(st.st_dev);
    const std::optional<QString> synthetic = SpaceMapTree::isUnreadableGroup(*m_selectedPath)
        ? std::optional<QString>(QString::fromLatin1(SpaceMapTree::kUnreadableGroupName))
        : std::nullopt;
    m_refusal = SpaceMapProtection::refusal(*m_selectedPath, m_scanRoot, m_home, rootDevice, m_runningBundles,
                                            synthetic, false);
}

void SpaceMapStore::select(const QString& path)
{
    if (m_disk != SpaceMapDisk::ready)
        return;
    m_trashFailure.reset();
    m_selectedPath = path;
    refreshRunningBundles();
    evaluateRefusal();
    Q_EMIT stateChanged();
}

void SpaceMapStore::show(const QString& path)
{
    raise(m_revealGeneration);
    Q_EMIT revealed();
    QString target;
    if (atOrBelow(path, m_scanRoot)) {
        target = path;
    } else {
        // A path written without the data volume's prefix finds its place
        // below the data volume.
        const bool dataRoot = SpaceMapProtection::withoutDataPrefix(m_scanRoot) == QLatin1String("/")
            || SpaceMapProtection::lexical(m_scanRoot) == SpaceMapProtection::lexical(HostLayout::current().dataVolume);
        if (m_scanRoot == QLatin1String("/") || !path.startsWith(QLatin1Char('/')) || !dataRoot) {
            Q_EMIT stateChanged();
            return;
        }
        target = m_scanRoot + path;
    }
    m_displayedPath = parentOf(target);
    Q_EMIT stateChanged();
    select(target);
}

void SpaceMapStore::goUp()
{
    if (m_displayedPath == m_scanRoot)
        return;
    const QString parent = parentOf(m_displayedPath);
    m_displayedPath = parent.isEmpty() ? m_scanRoot : parent;
    m_selectedPath.reset();
    m_refusal.reset();
    Q_EMIT stateChanged();
}

void SpaceMapStore::setDisplayedPath(const QString& path)
{
    m_displayedPath = path;
    m_selectedPath.reset();
    m_refusal.reset();
    Q_EMIT stateChanged();
}

void SpaceMapStore::clearSelection()
{
    m_selectedPath.reset();
    m_refusal.reset();
    Q_EMIT stateChanged();
}

void SpaceMapStore::requestTrash()
{
    if (!m_selectedPath || m_disk != SpaceMapDisk::ready)
        return;
    refreshRunningBundles();
    evaluateRefusal();
    if (offersTrash()) {
        const std::optional<SpaceMapNode> node = selectedNode();
        const QString name = node ? node->name() : lastComponent(*m_selectedPath);
        const qint64 bytes = !node || node->isDataless() ? 0 : node->allocatedBytes();
        m_trashPrompt = trashConfirmation({name}, bytes);
    } else {
        m_trashPrompt.reset();
    }
    Q_EMIT stateChanged();
}

void SpaceMapStore::declineTrash()
{
    m_trashPrompt.reset();
    Q_EMIT stateChanged();
}

void SpaceMapStore::confirmTrash()
{
    if (!m_trashPrompt)
        return;
    m_trashPrompt.reset();
    Q_EMIT stateChanged();
    trashSelected();
}

void SpaceMapStore::trashSelected()
{
    if (!m_selectedPath || m_disk != SpaceMapDisk::ready)
        return;
    m_hasFullDiskAccess = m_env.readsFullDiskAccess();
    refreshRunningBundles();
    evaluateRefusal();
    if (!offersTrash()) {
        m_toast.reset();
        m_toastOffersUndo = false;
        m_trashFailure.reset();
        Q_EMIT stateChanged();
        return;
    }

    const std::optional<SpaceMapNode> node = selectedNode();
    SpaceMapUndo entry;
    entry.originalPath = *m_selectedPath;
    entry.originalNative = node ? node->nativePath() : QFile::encodeName(*m_selectedPath);
    entry.name = node ? node->name() : lastComponent(*m_selectedPath);
    entry.allocatedBytes = node ? node->allocatedBytes() : 0;
    entry.isDirectory = node && node->isDirectory();
    entry.fileID = node ? node->fileID() : 0;
    entry.device = node ? node->device() : 0;
    entry.node = node;
    const double modified = node ? node->modified() : 0;

    // The checks are made again at the moment of the move, off the GUI
    // thread, and the identity just read goes with the move.
    const QFuture<Expected<QByteArray, SpaceMapTrashError>> moved =
        QtConcurrent::run([trasher = m_env.trasher, entry, modified]() -> Expected<QByteArray, SpaceMapTrashError> {
            if (entry.fileID == 0)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::missingIdentity, {}});
            const std::optional<SpaceMapIdentity> current = SpaceMapIdentity::readNative(entry.originalNative);
            if (!current || current->device != entry.device || current->fileID != entry.fileID)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::changedSinceScan, {}});
            // A change within one second of the scanned time is tolerated.
            if (modified > 0 && current->modified > modified + 1.0)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::changedSinceScan, {}});
            return trasher(entry.originalNative, *current);
        });
    afterwards(this, moved, [this, entry](const Expected<QByteArray, SpaceMapTrashError>& result) mutable {
        if (!result) {
            const QString text = QStringLiteral("Couldn't move \u201C") + entry.name + QStringLiteral("\u201D to the Trash. ")
                + result.error().description();
            m_trashFailure = text;
            showNotice(text, false);
            return;
        }
        entry.trashedNative = *result;
        entry.trashedPath = FileNameText::shown(*result);
        m_undoStack.append(entry);
        m_suppressed.insert(entry.originalNative);
        if (m_snapshot) {
            auto next = std::make_shared<SpaceMapSnapshot>(*m_snapshot);
            next->root = hiding(next->root);
            m_snapshot = std::move(next);
            Q_EMIT snapshotChanged();
        }
        if (atOrBelow(m_displayedPath, entry.originalPath))
            m_displayedPath = parentOf(entry.originalPath);
        m_selectedPath.reset();
        m_refusal.reset();
        m_trashFailure.reset();
        m_revealInTrashPath.reset();
        m_lastTrashedPath = entry.trashedPath;
        showNotice(QStringLiteral("Moved \u201C") + entry.name + QStringLiteral("\u201D to the Trash."), true);
    });
}

void SpaceMapStore::undo()
{
    if (m_undoStack.isEmpty())
        return;
    const SpaceMapUndo entry = m_undoStack.takeLast();
    Q_EMIT stateChanged();
    const QFuture<Expected<Done, SpaceMapTrashError>> restored =
        QtConcurrent::run([restorer = m_env.restorer, entry]() -> Expected<Done, SpaceMapTrashError> {
            if (entry.fileID == 0)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::missingIdentity, {}});
            const QByteArray trashed =
                entry.trashedNative.isEmpty() ? QFile::encodeName(entry.trashedPath) : entry.trashedNative;
            const std::optional<SpaceMapIdentity> inTrash = SpaceMapIdentity::readNative(trashed);
            if (!inTrash || inTrash->device != entry.device || inTrash->fileID != entry.fileID)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::differentItem, {}});
            const QByteArray original =
                entry.originalNative.isEmpty() ? QFile::encodeName(entry.originalPath) : entry.originalNative;
            return restorer(trashed, original);
        });
    afterwards(this, restored, [this, entry](const Expected<Done, SpaceMapTrashError>& result) {
        const QByteArray original =
            entry.originalNative.isEmpty() ? QFile::encodeName(entry.originalPath) : entry.originalNative;
        m_suppressed.remove(original);
        if (!result) {
            m_revealInTrashPath = entry.trashedPath;
            showNotice(QStringLiteral("Couldn\u2019t put \u201C") + entry.name + QStringLiteral("\u201D back. ")
                           + result.error().description(),
                       false);
            return;
        }
        if (m_snapshot) {
            SpaceMapNode node;
            if (entry.node) {
                node = *entry.node;
            } else {
                SpaceMapNode::Fields fields;
                fields.path = entry.originalPath;
                fields.nativePath = entry.originalNative;
                fields.name = entry.name;
                fields.allocatedBytes = entry.allocatedBytes;
                fields.isDirectory = entry.isDirectory;
                fields.fileCount = entry.isDirectory ? 0 : 1;
                fields.fileID = entry.fileID;
                fields.device = entry.device;
                node = SpaceMapNode(std::move(fields));
            }
            // A parent no longer in the tree leaves the tree as it is: the
            // next scan shows the item.
            if (std::optional<SpaceMapNode> root = inserted(m_snapshot->root, node, parentOf(original))) {
                auto next = std::make_shared<SpaceMapSnapshot>(*m_snapshot);
                next->root = std::move(*root);
                m_snapshot = std::move(next);
                Q_EMIT snapshotChanged();
            }
        }
        showNotice(QStringLiteral("Put \u201C") + entry.name + QStringLiteral("\u201D back."), false);
    });
}

void SpaceMapStore::showNotice(const QString& text, bool offersUndo)
{
    m_toastOffersUndo = offersUndo;
    m_toast = text;
    scheduleToastDismiss();
    Q_EMIT stateChanged();
}

void SpaceMapStore::scheduleToastDismiss()
{
    m_toastTimer->start(int(std::max(0.0, toastDuration) * 1000.0));
}

SpaceMapNode SpaceMapStore::hiding(const SpaceMapNode& node) const
{
    QList<SpaceMapNode> kept;
    qint64 removedBytes = 0;
    qint64 removedFiles = 0;
    const qsizetype count = node.childCount();
    kept.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const SpaceMapNode child = node.child(i);
        const QByteArray path = child.nativePath();
        if (m_suppressed.contains(path)) {
            removedBytes += child.allocatedBytes();
            removedFiles += child.fileCount();
        } else if (child.childCount() > 0 && holdsSuppressed(path)) {
            const SpaceMapNode hidden = hiding(child);
            removedBytes += child.allocatedBytes() - hidden.allocatedBytes();
            removedFiles += child.fileCount() - hidden.fileCount();
            kept.append(hidden);
        } else {
            kept.append(child);
        }
    }
    SpaceMapNode::Fields fields = node.fields();
    fields.allocatedBytes = std::max<qint64>(fields.allocatedBytes - removedBytes, 0);
    fields.fileCount = std::max<qint64>(fields.fileCount - removedFiles, 0);
    return SpaceMapNode(std::move(fields), std::move(kept));
}

bool SpaceMapStore::holdsSuppressed(const QByteArray& nativePath) const
{
    const QByteArray prefix = nativePath == "/" ? nativePath : nativePath + '/';
    for (const QByteArray& path : m_suppressed)
        if (path.startsWith(prefix))
            return true;
    return false;
}

// ---- Derived state ------------------------------------------------------------

std::optional<SpaceMapNode> SpaceMapStore::displayed() const
{
    if (!m_snapshot)
        return std::nullopt;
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
    if (m_scanStopped && (!m_snapshot || !m_snapshot->finished))
        return SpaceMapScreen::partial;
    if (m_snapshot && m_snapshot->partial)
        return SpaceMapScreen::unreadable;
    return std::nullopt;
}

std::optional<SpaceMapScreen> SpaceMapStore::primaryScreen() const
{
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
    if (!m_snapshot)
        return m_phase.isBusy() ? std::nullopt : std::optional(SpaceMapScreen::chooseVolume);
    const std::optional<SpaceMapNode> folder = displayed();
    if (!folder || folder->childCount() > 0)
        return std::nullopt;
    if (m_snapshot->finished && !isScanning())
        return SpaceMapScreen::emptyFolder;
    return std::nullopt;
}

LoadPhase SpaceMapStore::overlayPhase() const
{
    if (m_phase.isFailed())
        return m_phase;
    if (m_snapshot)
        return LoadPhase::ready();
    return m_phase.isBusy() ? m_phase : LoadPhase::ready();
}

bool SpaceMapStore::offersTrash() const
{
    if (!m_selectedPath || m_disk != SpaceMapDisk::ready || m_refusal
        || SpaceMapTree::isUnreadableGroup(*m_selectedPath))
        return false;
    const std::optional<SpaceMapNode> node = selectedNode();
    return !node || node->readErrno() == 0;
}

std::optional<QString> SpaceMapStore::cloudWarning() const
{
    if (!m_selectedPath || m_refusal)
        return std::nullopt;
    const std::optional<SpaceMapNode> node = selectedNode();
    if (node && node->isDataless())
        return QStringLiteral("Stored in iCloud: removing it removes it from all your devices.");
    return SpaceMapProtection::cloudContentWarning(*m_selectedPath, m_home);
}

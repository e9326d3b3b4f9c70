// The whole-disk store's selection, its moves to the Trash and their undo.
#include "diskmap/SpaceMapStore.h"

#include "diskmap/services/SpaceMapTree.h"
#include "platform/Afterwards.h"
#include "platform/FileNameText.h"
#include "platform/HostLayout.h"
#include "platform/LexicalPath.h"
#include "system/protection/SpaceMapProtection.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <utility>

namespace {

// What the pool read and judged for the selection.
struct JudgedSelection {
    RefusalFacts facts;
    RefusalVerdict verdict;
    std::optional<SpaceMapIdentity> identity; // the item as read there
};

// What the pool read and judged for a confirmed move.
struct JudgedMove {
    bool fullDiskAccess = true;
    RefusalFacts facts;
    RefusalVerdict verdict;
};

// The unreadable group is judged by its name alone.
std::optional<QString> syntheticNameOf(const QString& path)
{
    if (!SpaceMapTree::isUnreadableGroup(path))
        return std::nullopt;
    return QString::fromLatin1(SpaceMapTree::kUnreadableGroupName);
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
        if (!SpaceMapTree::atOrBelow(parent, child.nativePath()))
            continue;
        if (std::optional<SpaceMapNode> replaced = inserted(child, node, parent)) {
            QList<SpaceMapNode> children = current.children();
            children[i] = *replaced;
            return grown(std::move(children));
        }
    }
    return std::nullopt;
}

// What the scan recorded of the item: its device and inode, and its type
// where the scan tells it (a folder, a link, a regular file it counted or
// found again through another hard link); no birth time.
SpaceMapIdentity scannedIdentity(const SpaceMapUndo& entry)
{
    SpaceMapIdentity scanned{entry.device, entry.fileID};
    if (entry.isDirectory)
        scanned.type = S_IFDIR;
    else if (entry.node && entry.node->isSymlink())
        scanned.type = S_IFLNK;
    else if (entry.node && (entry.node->fileCount() == 1 || entry.node->isDuplicateHardLink()))
        scanned.type = S_IFREG;
    return scanned;
}

} // namespace

void SpaceMapStore::refreshVerdict()
{
    raise(m_factsGeneration);
    if (!m_selectedPath)
        return; // nothing to judge: the process table is not read for nothing
    const int generation = m_factsGeneration;
    const std::function<QStringList()> reader =
        runningBundlesOverridden ? std::function<QStringList()>() : m_env.runningBundles;
    const std::optional<QStringList> given =
        runningBundlesOverridden ? std::optional<QStringList>(m_runningBundles) : std::nullopt;
    const QString path = *m_selectedPath;
    const std::optional<SpaceMapNode> node = selectedNode();
    const QByteArray native = node ? node->nativePath() : QFile::encodeName(path);
    afterwards(this,
               QtConcurrent::run([root = m_scanRoot, home = m_home, reader, given, path, native] {
                   JudgedSelection judged;
                   judged.facts = RefusalFacts::read(root, reader);
                   if (given)
                       judged.facts.runningBundles = *given;
                   judged.verdict = RefusalVerdict::judge(path, root, home, judged.facts, syntheticNameOf(path));
                   if (!syntheticNameOf(path))
                       judged.identity = SpaceMapIdentity::readNative(native);
                   return judged;
               }),
               [this, generation](const JudgedSelection& judged) {
                   if (generation != m_factsGeneration)
                       return; // a newer read is on its way
                   if (judged.facts.root == m_scanRoot) {
                       applyVerdict(judged.verdict);
                       // The first reading since the click stands for the item.
                       if (m_judgedPath == judged.verdict.path && !m_selectedIdentity)
                           m_selectedIdentity = judged.identity;
                   }
                   Q_EMIT stateChanged();
               });
}

void SpaceMapStore::applyVerdict(const RefusalVerdict& verdict)
{
    if (m_selectedPath != verdict.path)
        return; // of an item no longer selected
    m_refusal = verdict.refusal;
    m_cloudWarning = verdict.cloudWarning;
    m_judgedPath = verdict.path;
    if (std::exchange(m_askWhenJudged, false))
        ask();
    else if (m_trashPrompt && !offersTrash())
        m_trashPrompt.reset(); // the move checks again in any case
}

void SpaceMapStore::forgetVerdict()
{
    m_selectedIdentity.reset();
    m_refusal.reset();
    m_cloudWarning.reset();
    m_judgedPath.reset();
    m_askWhenJudged = false;
}

void SpaceMapStore::ask()
{
    if (!offersTrash()) {
        m_trashPrompt.reset();
        return;
    }
    const std::optional<SpaceMapNode> node = selectedNode();
    const QString name = node ? node->name() : LexicalPath::lastComponent(*m_selectedPath);
    const qint64 bytes = !node || node->isDataless() ? 0 : node->allocatedBytes();
    m_trashPrompt = trashConfirmation({name}, bytes);
}

void SpaceMapStore::select(const QString& path)
{
    if (m_disk != SpaceMapDisk::ready)
        return;
    m_trashFailure.reset();
    // A question about the item selected before is withdrawn: its answer
    // moves the selection, and must not move this one.
    if (m_selectedPath != path) {
        m_trashPrompt.reset();
        m_askWhenJudged = false;
    }
    m_selectedIdentity.reset(); // the verdict on this click reads the item
    m_selectedPath = path;
    if (m_judgedPath != path) {
        m_refusal.reset();
        m_cloudWarning.reset();
        m_judgedPath.reset();
        // A summary node reads nothing: its verdict is known at once.
        if (const std::optional<QString> synthetic = syntheticNameOf(path))
            applyVerdict(RefusalVerdict::judge(path, m_scanRoot, m_home, {}, synthetic));
    }
    refreshVerdict();
    Q_EMIT stateChanged();
}

void SpaceMapStore::show(const QString& path)
{
    raise(m_revealGeneration);
    Q_EMIT revealed();
    QString target;
    if (SpaceMapTree::atOrBelow(path, m_scanRoot)) {
        target = path;
    } else {
        // A path written without the data volume's prefix finds its place
        // below the data volume.
        const bool dataRoot = SpaceMapProtection::withoutDataPrefix(m_scanRoot) == QLatin1String("/")
            || SpaceMapProtection::lexical(m_scanRoot) == SpaceMapProtection::lexical(HostLayout::current()->dataVolume);
        if (m_scanRoot == QLatin1String("/") || !path.startsWith(QLatin1Char('/')) || !dataRoot) {
            Q_EMIT stateChanged();
            return;
        }
        target = m_scanRoot + path;
    }
    m_displayedPath = LexicalPath::parentOf(target);
    // A scan whose disk is still being read keeps this folder too.
    m_shownBeforeScan = !m_scanStarted || m_probing;
    Q_EMIT stateChanged();
    select(target);
}

void SpaceMapStore::goUp()
{
    if (m_displayedPath == m_scanRoot)
        return;
    const QString parent = LexicalPath::parentOf(m_displayedPath);
    m_displayedPath = parent.isEmpty() ? m_scanRoot : parent;
    m_selectedPath.reset();
    forgetVerdict();
    Q_EMIT stateChanged();
}

void SpaceMapStore::setDisplayedPath(const QString& path)
{
    m_displayedPath = path;
    m_selectedPath.reset();
    forgetVerdict();
    Q_EMIT stateChanged();
}

void SpaceMapStore::clearSelection()
{
    m_selectedPath.reset();
    forgetVerdict();
    Q_EMIT stateChanged();
}

void SpaceMapStore::requestTrash()
{
    if (!m_selectedPath || m_disk != SpaceMapDisk::ready)
        return;
    // Asked on the verdict held; the fresh one withdraws a question it
    // refuses, so that a program started since the click is noticed.
    if (judging())
        m_askWhenJudged = true;
    else
        ask();
    refreshVerdict();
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
    if (!judging() && !offersTrash()) {
        clearMoveNotices();
        return;
    }
    // Full Disk Access, the running programs and the root's device are read
    // again off the GUI thread, and the rules applied there to that fresh
    // answer, before anything moves.
    const QString path = *m_selectedPath;
    raise(m_factsGeneration); // a selection's verdict still on its way is older than this one
    const std::function<QStringList()> reader =
        runningBundlesOverridden ? std::function<QStringList()>() : m_env.runningBundles;
    const std::optional<QStringList> given =
        runningBundlesOverridden ? std::optional<QStringList>(m_runningBundles) : std::nullopt;
    afterwards(this,
               QtConcurrent::run([root = m_scanRoot, home = m_home, access = m_env.readsFullDiskAccess, reader, given,
                                  path] {
                   JudgedMove judged;
                   judged.fullDiskAccess = access();
                   judged.facts = RefusalFacts::read(root, reader);
                   if (given)
                       judged.facts.runningBundles = *given;
                   judged.verdict = RefusalVerdict::judge(path, root, home, judged.facts, syntheticNameOf(path));
                   return judged;
               }),
               [this, path](const JudgedMove& judged) {
                   m_hasFullDiskAccess = judged.fullDiskAccess;
                   if (m_selectedPath != path || m_disk != SpaceMapDisk::ready || judged.facts.root != m_scanRoot) {
                       Q_EMIT stateChanged();
                       return; // the selection changed meanwhile: nothing moves
                   }
                   m_refusal = judged.verdict.refusal;
                   m_cloudWarning = judged.verdict.cloudWarning;
                   m_judgedPath = judged.verdict.path;
                   m_askWhenJudged = false;
                   if (!offersTrash()) {
                       clearMoveNotices();
                       return;
                   }
                   Q_EMIT stateChanged();
                   moveSelected();
               });
}

void SpaceMapStore::clearMoveNotices()
{
    m_toast.reset();
    m_toastOffersUndo = false;
    m_trashFailure.reset();
    Q_EMIT stateChanged();
}

void SpaceMapStore::moveSelected()
{
    const std::optional<SpaceMapNode> node = selectedNode();
    SpaceMapUndo entry;
    entry.originalPath = *m_selectedPath;
    entry.originalNative = node ? node->nativePath() : QFile::encodeName(*m_selectedPath);
    entry.name = node ? node->name() : LexicalPath::lastComponent(*m_selectedPath);
    entry.allocatedBytes = node ? node->allocatedBytes() : 0;
    entry.isDirectory = node && node->isDirectory();
    entry.fileID = node ? node->fileID() : 0;
    entry.device = node ? node->device() : 0;
    entry.node = node;
    const double modified = node ? node->modified() : 0;

    // The checks are made again at the moment of the move, off the GUI
    // thread, and the identity just read goes with the move. The scan keeps
    // no birth time: the item must also be the one the verdict on the click
    // read, so a newcomer made on its freed inode number since stays.
    using Landed = std::pair<QByteArray, SpaceMapIdentity>; // where it went, and what went
    const QFuture<Expected<Landed, SpaceMapTrashError>> moved = QtConcurrent::run(
        [trasher = m_env.trasher, entry, modified,
         clicked = m_selectedIdentity]() -> Expected<Landed, SpaceMapTrashError> {
            if (entry.fileID == 0)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::missingIdentity, {}});
            const std::optional<SpaceMapIdentity> current = SpaceMapIdentity::readNative(entry.originalNative);
            if (!current || !current->sameItem(scannedIdentity(entry)) || (clicked && !current->sameItem(*clicked)))
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::changedSinceScan, {}});
            // A change within one second of the scanned time is tolerated.
            if (modified > 0 && current->modified > modified + 1.0)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::changedSinceScan, {}});
            auto landed = trasher(entry.originalNative, *current);
            if (!landed)
                return unexpected(landed.error());
            return Landed{*landed, *current};
        });
    afterwards(this, moved, [this, entry](const Expected<Landed, SpaceMapTrashError>& result) mutable {
        if (!result) {
            const QString text = QStringLiteral("Couldn't move \u201C") + entry.name + QStringLiteral("\u201D to the Trash. ")
                + result.error().description();
            m_trashFailure = text;
            showNotice(text, false);
            return;
        }
        entry.trashedNative = result->first;
        entry.trashedPath = FileNameText::shown(result->first);
        entry.moved = result->second;
        m_undoStack.append(entry);
        m_suppressed.insert(entry.originalNative);
        if (m_snapshot) {
            auto next = std::make_shared<SpaceMapSnapshot>(*m_snapshot);
            next->root = hiding(next->root);
            m_snapshot = std::move(next);
            Q_EMIT snapshotChanged();
        }
        if (SpaceMapTree::atOrBelow(m_displayedPath, entry.originalPath))
            m_displayedPath = LexicalPath::parentOf(entry.originalPath);
        m_selectedPath.reset();
        forgetVerdict();
        m_trashFailure.reset();
        // The item can be shown where it now lies, from the notice and,
        // once the notice has gone, from the strip.
        m_revealInTrashPath = entry.trashedPath;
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
            const SpaceMapIdentity moved = entry.moved.value_or(scannedIdentity(entry));
            const std::optional<SpaceMapIdentity> inTrash = SpaceMapIdentity::readNative(trashed);
            if (!inTrash || !inTrash->sameItem(moved))
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::differentItem, {}});
            const QByteArray original =
                entry.originalNative.isEmpty() ? QFile::encodeName(entry.originalPath) : entry.originalNative;
            return restorer(trashed, original, moved);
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
        // Put back: the reveal moves on to the newest move still in the Trash.
        if (m_revealInTrashPath == entry.trashedPath)
            m_revealInTrashPath = m_undoStack.isEmpty() ? std::nullopt
                                                        : std::optional<QString>(m_undoStack.last().trashedPath);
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
            if (std::optional<SpaceMapNode> root = inserted(m_snapshot->root, node, LexicalPath::parentOf(original))) {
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

// Live updates: the folder watch of the scope, its batches judged off the
// GUI thread and folded into the rows.

#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/BigForgottenStoreSupport.h"
#include "bigforgotten/rules/Extract.h"
#include "bigforgotten/rules/Guard.h"
#include "platform/Afterwards.h"
#include "platform/FileStorageTraits.h"
#include "platform/PlatformTrash.h"
#include "system/protection/SpaceMapProtection.h"

#include <QtConcurrent>

#include <cstdint>
#include <optional>

#include <sys/stat.h>

using namespace BigForgotten;
using BigForgottenStoreSupport::exists;

namespace {

// The smallest new file the watch lists, as the scan does.
constexpr qint64 kWatchedFloor = 10'000'000;

// Where moved items arrive: the home's own Trash folder (the fixture's, and
// the Mac's) and the platform's.
bool insideTrash(const QString& path, const QString& home)
{
    return Guard::staysInside(path, home + QStringLiteral("/.Trash"))
        || Guard::staysInside(path, PlatformTrash::trashRoot());
}

} // namespace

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
    // The room the file takes, by the rule the scan's rows count with.
    const std::optional<FileStorageTraits::CountedFile> file = FileStorageTraits::countedFile(path.bytes());
    if (!file || file->bytes < kWatchedFloor)
        return std::nullopt;
    const struct stat& info = file->status;
    // A file arriving in the Trash is a move to it, not a new file.
    if (insideTrash(path.path, context.home))
        return std::nullopt;
    Candidate row;
    row.id = ItemID{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
    row.shape = ItemShape::file;
    row.primaryPath = path.path;
    row.primaryNative = path.native;
    row.storage = Storage::allocated(file->bytes);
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

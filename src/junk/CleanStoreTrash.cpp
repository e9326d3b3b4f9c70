/*
 * Empties the Trash and keeps the store's Trash figures, plan and closing notice in step with what
 * is left there. An emptying runs as a chain: beginEmpty lists the Trash through reloadTrash, asks
 * for confirmation, then hands the confirmed inventory to commit, which deletes on a worker thread
 * and updates the store in a continuation. The busy flags m_emptyingTrash and m_cleaning are
 * tested again after a wait, because either may have changed while a reading or the question was
 * open. Workers get copies of the values they need, and a generation number keeps an older reading
 * from overwriting a newer one.
 */
#include "junk/CleanStore.h"

#include "platform/Afterwards.h"

#include "junk/CleanViewCopy.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/trash/TrashEmptyCopy.h"
#include "design/formats/ByteFormat.h"

#include <QDir>
#include <QPromise>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>

namespace {

const QString kTrashPermission = QStringLiteral("Larkspan needs permission to empty the Trash.");

} // namespace

// ---- The Trash ------------------------------------------------------------------------------------

QString CleanStore::reasonText(TrashLeaveReason reason)
{
    return toString(reason);
}

QString CleanStore::trashRoot() const
{
    // With deletes confined, the root follows the resolved home: "/tmp/h" gives "/tmp/h/.Trash".
    // The inventory and trashPlace both start from this answer, so the listing and its label speak
    // of the same folder.
    if (LarkspanRuntime::confinesDeletes())
        return QDir::cleanPath(resolvedHomeURL() + QStringLiteral("/.Trash"));
    return QDir::cleanPath(PlatformTrash::trashFolder());
}

QString CleanStore::trashPlace() const
{
    // The fixture's Trash is the folder itself, inside the home it stands in
    // for; the platform's is named by its top folder.
    if (LarkspanRuntime::confinesDeletes())
        return TrashEmptyCopy::place(trashRoot(), resolvedHomeURL());
    return TrashEmptyCopy::place();
}

// The figures are cleared along with setting the message, since a count from an earlier reading
// can't be vouched for without access.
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
    // Without an inventory the row keeps what it shows, and no signal goes out.
    if (!inventory)
        return;
    m_trashPermission.reset();
    // Items that can't be emptied count too: 3 in items and 2 in left show as 5. The count can
    // therefore be above zero while nothing can be deleted, which is why m_trashBlocked is kept
    // separately.
    m_trashCount = int(inventory->items.size() + inventory->left.size());
    m_trashBytes = double(inventory->listedBytes());
    m_trashBlocked = inventory->refusedAll;
    Q_EMIT trashChanged();
}

QFuture<std::optional<TrashInventory>> CleanStore::reloadTrash()
{
    // An unset readsFullDiskAccess counts as having access; the reading itself then tells whether
    // the folder can be listed.
    if (readsFullDiskAccess && !readsFullDiskAccess()) {
        showTrashPermission();
        return QtFuture::makeReadyFuture(std::optional<TrashInventory>{});
    }
    const QString root = trashRoot();
    // Two calls in a row might take 4 and 5. When reading 4 ends, its number no longer matches, so
    // it leaves the row alone, yet its own caller still receives the inventory it asked for.
    const quint64 generation = ++m_trashGeneration;
    QFuture<TrashInventory> reading = QtConcurrent::run([root] {
        // An inventory with empty lists stands in for a root that allowsRead turns down, so
        // TrashEmptier::inventory is not run on it.
        if (!TrashEmptier::allowsRead(root))
            return TrashInventory{root, {}, {}, false, false};
        return TrashEmptier::inventory(root);
    });
    return afterwards(this, reading, [this, generation](const TrashInventory& inventory) -> std::optional<TrashInventory> {
            if (inventory.unreadable) {
                // Only the newest reading may change the row, but an outdated one still returns
                // nothing, so its caller doesn't go on to empty a folder that couldn't be read.
                if (generation == m_trashGeneration)
                    showTrashPermission();
                return std::nullopt;
            }
            if (generation == m_trashGeneration)
                applyInventory(inventory);
            return inventory;
        });
}

// The returned future finishes when the whole course is over, including the question and the
// deletion, and also when the course stops early.
QFuture<void> CleanStore::beginEmpty()
{
    // Emptying while a clean runs would delete for good what it just moved.
    if (m_emptyingTrash || m_cleaning)
        return QtFuture::makeReadyFuture();
    // Reads the Trash again and, when everything in it is refused, records those items in
    // m_emptyLeft, from which showEmptyLeftovers takes its paths.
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
    // Takes down an old message while the reading runs; reloadTrash puts it back if the folder
    // still can't be read.
    m_trashPermission.reset();
    Q_EMIT trashChanged();

    // QPromise can't be copied and several lambdas may have to finish it, so they share one. Each
    // branch below has to lead to finish(), as callers wait on this future.
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    QFuture<void> future = finished->future();
    afterwards(this, reloadTrash(), [this, finished, fallback](const std::optional<TrashInventory>& inventory) {
        if (!inventory || inventory->refusedAll) {
            afterwards(this, fallback(), [finished] { finished->finish(); });
            return;
        }
        // A clean or another emptying may have begun during the reading. An empty Trash ends here
        // without a question.
        if (inventory->items.isEmpty() || m_emptyingTrash || m_cleaning) {
            finished->finish();
            return;
        }
        std::int64_t bytes = 0;
        for (const TrashItem& item : inventory->items)
            bytes += item.bytes;
        // The permit is made from the very inventory whose count and bytes the question states,
        // not from a later listing. The copy is needed because the answer comes after this
        // reference may be gone.
        const TrashInventory confirmed = *inventory;
        m_system.askEmptyTrash(inventory->items.size(), bytes, LarkspanRuntime::movedToTrash(),
                               [this, finished, confirmed](TrashEmptyChoice choice) {
                                   // The question can stay open for any length of time, so the
                                   // busy flags are tested once more along with the answer.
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

// Builds the history entry of one emptying. Its bytes leave out what earlier cleans already
// counted: with 500 freed, 200 of them credited to a clean, the entry says 300.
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
    // Freed rows come first, so the cut at kHistoryRows drops left rows before freed ones. The
    // counts below still cover the full result.
    entry.deletions = rows.first(std::min<qsizetype>(rows.size(), kHistoryRows));

    // Bytes a clean already counted when it moved them here. Only cleans
    // since the last emptying: an earlier emptying already settled the rest,
    // and a name used again in the Trash must not be credited twice.
    qsizetype since = 0;
    // Searches from the newest entry back. With six entries and the last emptying at index 3,
    // since becomes 4 and only entries 4 and 5 are credited; with no emptying it stays 0 and the
    // whole history counts.
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        if (history.at(i).kind == u"empty-trash") {
            since = i + 1;
            break;
        }
    }
    // Both sides of the comparison go through landedForm. Being a set, it credits a path once even
    // when an entry names it in both landed and deletions.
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

    // Held at zero, so that a credit larger than the bytes freed can't make the entry negative.
    entry.bytes = double(std::max<std::int64_t>(0, result.bytesFreed - already));
    entry.trashed = 0;
    entry.removed = result.deleted;
    entry.failed = result.left.size();
    entry.groups = 0;
    // The backward search above looks for this same text, so the two must change together.
    entry.kind = QStringLiteral("empty-trash");
    entry.left = result.left.size();
    entry.bytesListed = double(result.bytesListed);
    return entry;
}

QFuture<void> CleanStore::commit(TrashEmptyPermit permit)
{
    if (m_emptyingTrash || m_cleaning)
        return QtFuture::makeReadyFuture();
    // Raised before the worker starts and lowered in the continuation; meanwhile beginEmpty and
    // commit both return at once.
    m_emptyingTrash = true;
    Q_EMIT trashChanged();

    // What the worker hands back to the continuation. An available of -1 means that no volume
    // reader was set.
    struct Emptied {
        TrashEmptyResult result;
        QStringList landedKept;
        QStringList planEntriesGone; // the plan's Trash entries this emptying deleted
        double available = -1;
    };
    // Captures are const inside the lambda; the shared pointer lets the worker still move the
    // permit's work out.
    auto work = std::make_shared<TrashEmptyWork>(std::move(permit));
    // These values are copied before the worker starts, so it doesn't read members that the store
    // may change meanwhile.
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
               // The history is read before the new entry is appended, so the credit search can't
               // stop at this emptying itself.
               const SystemJunkHistoryEntry entry =
                   emptyEntry(out.result, history ? *history : QList<SystemJunkHistoryEntry>{}, startedAt);
               // A history that cannot be written does not undo the emptying.
               (void)SystemJunkHistory::append(entry, url, SystemJunkHistory::kLimit);
               // Measured after the deletion, so the figure includes the space it gave back.
               out.available = volume ? volume() : -1;
               return out;
           });
    return afterwards(this, emptying, [this](const Emptied& out) {
            m_emptyingTrash = false;
            Q_EMIT trashChanged();

            // A shorter list means this emptying deleted something a clean had moved here; with
            // equal sizes the last outcome stands.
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
                // The total is rebuilt from both parts: 8 deleted and 2 left are reported out of
                // 10.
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

// Reveals the items the last emptying left. Entries without a path are skipped, and if none
// remains the Trash folder itself is revealed. Nothing happens when no reveal function is set.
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

// Moving the confirmed items to the Trash, and putting them back.

#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/BigForgottenStoreSupport.h"
#include "platform/Afterwards.h"

#include <QtConcurrent>

using namespace BigForgotten;
using BigForgottenStoreSupport::exists;
using BigForgottenStoreSupport::lastComponent;

namespace {

// Carries a confirmed plan to the Trash and takes moves back one at a time, newest first. The file
// work runs on a pool thread, and its result returns through afterwards to change the store's
// lists and notice. The busy flag is raised before either job starts and lowered when its result
// is handled, so a trash run and an undo never overlap. Moves and their rows sit in two parallel
// lists, m_moved and m_undoRows, which have to grow and shrink together for undo to pair them
// rightly.
bool holdsPath(const Candidate& row, const QByteArray& bytes)
{
    const QList<ItemPath> paths = row.paths();
    return std::any_of(paths.cbegin(), paths.cend(), [&bytes](const ItemPath& path) { return path.bytes() == bytes; });
}

// How an undo attempt ended. Only back means the file was restored; after the other three the
// entry returns to the undo lists.
enum class UndoStep { placeTaken, notInTrash, failed, back };

} // namespace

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
    // The plan is copied into the job, and guardBasis() is evaluated here, before the job starts.
    // completed() then fills in the rest of the guard context on the pool thread.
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
        // A listed row wins over the reviewed one, and the search looks at all its paths, since
        // the moved path may be one of the row's other links.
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
        // A move that matches no row gets no history or undo entry, though it still counts in the
        // notice and its path still leaves the list.
        if (!row)
            continue;
        m_moved.append(move);
        m_undoRows.append(*row);
        noted.append(move);
        notedRows.append(*row);
    }
    // The historian gets the whole batch in one call, with noted[i] belonging to notedRows[i].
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
            // Some of the row's paths remain, so the row stays with the same id and the first path
            // left becomes the primary. With paths A, B and C, moving A gives primary B and other
            // link C. The text and native lists are refilled in step so their indexes match.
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
    // This has to follow setCandidates, because it compares the ticks with the new list. A row
    // that lost only some of its paths keeps its id and so its tick.
    untickMissing();
    endReview();

    // Skipped names in the plan's order, each path once.
    QStringList skipped;
    int unmoved = 0;
    QSet<QByteArray> counted;
    for (const ReviewItem& item : plan.items) {
        for (const ReviewedPath& path : item.paths) {
            const QByteArray bytes = path.bytes();
            const auto outcome = report.outcomes.constFind(bytes);
            // A path without an outcome is passed over, and one that appears in two items is
            // reported once.
            if (outcome == report.outcomes.cend() || counted.contains(bytes))
                continue;
            counted.insert(bytes);
            if (std::holds_alternative<PathOutcome::Skipped>(outcome->value))
                skipped.append(lastComponent(path.path));
            else if (!std::holds_alternative<PathOutcome::Moved>(outcome->value))
                ++unmoved;
        }
    }
    // This counts paths, not rows: one row with three moved links reads as "Moved 3 items".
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

// Meant to follow a change of ticks. If none is left, rebuildReview closes the review.
void BigForgottenStore::dropUntickedFromReview()
{
    // The review shows only what is ticked: an item whose row left the list
    // could not be unticked from it any more. The identities of the items
    // that stay are the ones the user reviewed; nothing is read again.
    if (m_reviewOpen)
        rebuildReview();
}

void BigForgottenStore::undo()
{
    if (m_busy || m_moved.isEmpty())
        return;
    // The newest move leaves the list while the attempt runs; putBack returns it if the file is
    // not restored.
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
            // Without an identity recorded at the move, the row's device and file ID stand in for
            // it.
            const SpaceMapIdentity moved = move.identity.value_or(SpaceMapIdentity{id.device, id.fileID});
            const std::optional<SpaceMapIdentity> trashed = identity(move.trashedNative);
            // Another item may now sit at that path in the Trash, so its identity must match
            // before anything is restored.
            if (!trashed || !trashed->sameItem(moved))
                return UndoStep::notInTrash;
            const auto back = restorer(move.trashedNative, move.originalNative, moved);
            // The restorer is given the identity too, and its own mismatch counts as the same
            // outcome as the check above.
            if (!back && back.error().kind == SpaceMapTrashError::Kind::differentItem)
                return UndoStep::notInTrash;
            if (!back)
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
            // A row with this id can still be listed, for instance when only one of its links was
            // moved. Appending then would list the same id twice.
            const bool listed = std::any_of(m_candidates.cbegin(), m_candidates.cend(),
                                            [&row](const Candidate& candidate) { return candidate.id == row.id; });
            if (!listed)
                setCandidates(m_candidates + QList<Candidate>{row});
            // Clears a path left by an earlier failed undo. The return below keeps this finished
            // entry from reaching putBack.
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

// Appends to both lists at once so their last entries still belong together.
void BigForgottenStore::putBack(const MovedPath& move, const Candidate& row)
{
    m_moved.append(move);
    m_undoRows.append(row);
}

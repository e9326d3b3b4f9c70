// Ticking rows, the review of what is ticked, and the prompts the screen asks
// through.

#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/BigForgottenStoreSupport.h"
#include "diskmap/SpaceMapStore.h"

#include <QPointer>

using namespace BigForgotten;
using BigForgottenStoreSupport::lastComponent;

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

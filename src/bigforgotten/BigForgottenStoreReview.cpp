// Ticking rows, the review of what is ticked, and the prompts the screen asks
// through.

#include "bigforgotten/BigForgottenStore.h"

#include "bigforgotten/BigForgottenStoreSupport.h"
#include "diskmap/SpaceMapStore.h"
#include "platform/Afterwards.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent>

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
    if (m_reviewOpen)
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
    if (m_reviewOpen)
        rebuildReview();
    Q_EMIT stateChanged();
}

void BigForgottenStore::openReview()
{
    if (ticksWait())
        return;
    m_reviewOpen = true;
    rebuildReview();
    Q_EMIT stateChanged();
}

void BigForgottenStore::clearSelection()
{
    if (m_busy)
        return;
    m_selection.clear();
    endReview();
    Q_EMIT stateChanged();
}

void BigForgottenStore::closeReview()
{
    if (!m_reviewOpen)
        return;
    endReview();
    Q_EMIT stateChanged();
}

void BigForgottenStore::endReview()
{
    // A read still on its way finds nothing asked and lands nowhere.
    m_reviewOpen = false;
    m_review.reset();
    m_reviewIdentities.clear();
    m_reviewAsked.clear();
}

void BigForgottenStore::rebuildReview()
{
    // Reads nothing here: a ticked row's paths are read on the pool once,
    // when it enters the review (all of them as it opens), and the review
    // is built again when they land. A select-all of hundreds of rows or
    // many ticks one by one never read the disk on the GUI thread.
    const QList<Candidate> ticked = selectedRows();
    if (ticked.isEmpty()) {
        endReview();
        return;
    }
    Review review;
    QSet<QByteArray> wanted;
    QList<QByteArray> unread;
    for (const Candidate& row : ticked) {
        ReviewItem item{row, {}};
        bool read = true;
        for (const ItemPath& path : row.paths()) {
            const QByteArray bytes = path.bytes();
            wanted.insert(bytes);
            const auto identity = m_reviewIdentities.constFind(bytes);
            if (identity == m_reviewIdentities.cend()) {
                read = false;
                if (!m_reviewAsked.contains(bytes) && !unread.contains(bytes))
                    unread.append(bytes);
            } else if (*identity) {
                // A path whose identity could not be read is left out.
                item.paths.append({path.path, path.native, **identity});
            }
        }
        if (read)
            review.items.append(std::move(item));
    }
    // What an unticked row had read is forgotten: ticked again, it is read
    // again, at that moment.
    for (auto it = m_reviewIdentities.begin(); it != m_reviewIdentities.end();)
        it = wanted.contains(it.key()) ? std::next(it) : m_reviewIdentities.erase(it);
    for (auto it = m_reviewAsked.begin(); it != m_reviewAsked.end();)
        it = wanted.contains(it.key()) ? std::next(it) : m_reviewAsked.erase(it);
    if (!unread.isEmpty())
        readForReview(unread);
    // A review just opened shows once every ticked row has been read; an
    // open one at once, a row just ticked joining it when read.
    if (m_review || m_reviewAsked.isEmpty())
        m_review = std::move(review);
}

void BigForgottenStore::readForReview(const QList<QByteArray>& paths)
{
    const quint64 read = ++m_reviewReads;
    for (const QByteArray& path : paths)
        m_reviewAsked.insert(path, read);
    const QFuture<QList<std::optional<SpaceMapIdentity>>> identities =
        QtConcurrent::run([paths, reader = m_env.identityReader] {
            QList<std::optional<SpaceMapIdentity>> found;
            found.reserve(paths.size());
            for (const QByteArray& path : paths)
                found.append(reader(path));
            return found;
        });
    afterwards(this, identities, [this, paths, read](const QList<std::optional<SpaceMapIdentity>>& found) {
        // Only the newest read asked of a path still ticked lands.
        bool landed = false;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const auto asked = m_reviewAsked.constFind(paths[i]);
            if (asked == m_reviewAsked.cend() || *asked != read)
                continue;
            m_reviewAsked.erase(asked);
            m_reviewIdentities.insert(paths[i], found.value(i));
            landed = true;
        }
        if (!landed || !m_reviewOpen)
            return;
        rebuildReview();
        Q_EMIT stateChanged();
    });
}

std::optional<ConfirmedPlan> BigForgottenStore::confirmedPlan() const
{
    if (!m_review || !m_reviewAsked.isEmpty())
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

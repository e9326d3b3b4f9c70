/*
 * Derives the texts and enabled states of the Dev Artifacts screen from a PurgeStore and passes
 * the screen's actions on to it. Changes of phase, artifacts or selection in the store become one
 * textsChanged signal, after which bindings read the getters again. Without a store the texts fall
 * back to empty or zero values and the actions do nothing. Moving folders to the Trash also waits
 * for the user's confirmation.
 */
#include "maintenance/PurgeScreenModel.h"

#include "maintenance/artifacts/ArtifactScanner.h"
#include "platform/SignalRelay.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>

PurgeScreenModel::PurgeScreenModel(QObject* parent) : QObject(parent) {}

void PurgeScreenModel::setStore(PurgeStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    relaySignals(m_connections, store,
                 {&PurgeStore::phaseChanged, &PurgeStore::artifactsChanged, &PurgeStore::selectionChanged}, this,
                 &PurgeScreenModel::textsChanged);
    Q_EMIT storeChanged();
    Q_EMIT textsChanged();
}

QString PurgeScreenModel::subtitle() const
{
    return m_store ? PurgeViewCopy::subtitle(m_store->selectedCount(), m_store->count()) : QString();
}

QString PurgeScreenModel::scanRootsLine() const
{
    // Shortened against the account's own home, not a fixture's.
    return PurgeViewCopy::displayedScanRoots(m_store ? m_store->scanRoots() : QStringList(), QDir::homePath());
}

QString PurgeScreenModel::trashTitle() const
{
    return PurgeViewCopy::trashTitle(m_store ? m_store->selectedBytes() : 0);
}

bool PurgeScreenModel::trashEnabled() const
{
    // requestTrash relies on this check as well, including for a store that is not null.
    return m_store && m_store->selectedCount() > 0 && !m_store->phase().isBusy();
}

bool PurgeScreenModel::showsEmptyState() const
{
    // The count is also zero before a scan has finished, so the empty state waits for the ready
    // phase.
    return m_store && m_store->count() == 0 && m_store->phase().kind() == LoadPhase::Kind::ready;
}

QString PurgeScreenModel::emptyDetail() const
{
    return PurgeViewCopy::emptyDetail(m_store ? int(m_store->scanRoots().size()) : 0);
}

void PurgeScreenModel::appeared()
{
    if (m_store)
        (void)m_store->load();
}

void PurgeScreenModel::rescan()
{
    if (m_store)
        (void)m_store->rescan();
}

void PurgeScreenModel::requestTrash()
{
    if (!trashEnabled())
        return;
    // The store may be destroyed while the prompt is open, so the callback checks it again before
    // the move.
    QPointer<PurgeStore> store = m_store;
    // The amount is read as the prompt opens; the move takes what is ticked
    // when it starts.
    ConfirmPrompt::present(PurgeViewCopy::trashConfirmation(store->selectedBytes()), nullptr,
                           [store](ConfirmPrompt::Choice choice) {
                               if (choice == ConfirmPrompt::Choice::proceed && store)
                                   (void)store->trashSelected();
                           });
}

void PurgeScreenModel::toggle(const QString& key)
{
    // Ticks stay as they are while the store is busy.
    if (m_store && !m_store->phase().isBusy())
        m_store->toggle(key);
}

void PurgeScreenModel::openScanPaths()
{
    // The file is located under the runtime's home, whereas scanRootsLine shortens its paths
    // against the account's home.
    if (m_store)
        m_store->reveal({ArtifactScanner::scanPathsFile(LarkspanRuntime::homeURL())});
}

void PurgeScreenModel::revealProject(const QString& key)
{
    if (!m_store)
        return;
    // The key is looked up among the current rows; one that a rescan has since removed matches
    // nothing and reveals nothing.
    for (const ProjectArtifact& row : m_store->artifacts()) {
        if (row.id() == key) {
            m_store->reveal({row.projectPath});
            return;
        }
    }
}

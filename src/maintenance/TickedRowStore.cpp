/*
 * Announces only real phase changes, and joins a move and the scan after it into one future.
 */
#include "maintenance/TickedRowStore.h"

#include <QPromise>

#include <memory>

void TickedRowStore::setPhase(const LoadPhase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

QFuture<void> TickedRowStore::keepSummaryThenRescan(const QFuture<TrashOutcome>& moved,
                                                    std::function<QFuture<void>()> rescan)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    afterwards(this, moved, [this, promise, rescan = std::move(rescan)](const TrashOutcome& outcome) {
        m_lastResult = outcome.summary();
        Q_EMIT lastResultChanged();
        // The promise finishes only after the rescan's future, so whoever waits on the move waits
        // for both.
        afterwards(this, rescan(), [promise] { promise->finish(); });
    });
    return promise->future();
}

/*
 * Turns the store's latest readings into finished values for the QML screen. Signals from the
 * store go through scheduleRebuild(), which queues one rebuild(); that computes a full set from
 * sample() and puts it in m_values, which the getters hand out without further work. Picking
 * another metric skips the queue and replaces only the process rows. Polling starts once a store
 * is set and componentComplete() has run, in either order.
 */
#include "overview/StatusScreenModel.h"

#include "platform/SignalRelay.h"
#include "platform/SystemMonitor.h"
#include "system/runtime/LarkspanRuntime.h"

StatusScreenModel::StatusScreenModel(QObject* parent) : QObject(parent)
{
    // No store is set yet, so this fills the getters from the empty sample.
    rebuild();
}

void StatusScreenModel::setStore(StatusStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    // Every publication of the store, the poll flag included, redraws: the
    // update line has no clock of its own and ages with each poll.
    relaySignals(m_connections, store,
                 {&StatusStore::statusChanged, &StatusStore::lastUpdateChanged, &StatusStore::errorMessageChanged,
                  &StatusStore::isRefreshingChanged, &StatusStore::cpuHistoryChanged,
                  &StatusStore::memoryHistoryChanged, &StatusStore::readHistoryChanged,
                  &StatusStore::writeHistoryChanged},
                 this, &StatusScreenModel::scheduleRebuild);
    // While the component is still incomplete, the start is left to componentComplete(). A store
    // that already polls is unaffected, as start() acts only once.
    if (store && m_complete)
        store->start();
    Q_EMIT storeChanged();
    // Called directly rather than queued, so the getters match the new store when this returns.
    rebuild();
}

void StatusScreenModel::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Queued because the store emits in the middle of landing a poll: at statusChanged its time
    // and histories are still those of the previous sample. By the time the event loop runs this,
    // they all belong together.
    QMetaObject::invokeMethod(this, &StatusScreenModel::rebuild, Qt::QueuedConnection);
}

void StatusScreenModel::rebuild()
{
    // Cleared first, so a store signal raised by a handler of changed() can queue another rebuild.
    m_rebuildPending = false;
    // Refers into the store without a copy, so don't use it after changed() is emitted: a handler
    // may refresh the store.
    const ZiveStatus& status = sample();
    const QList<double> none;
    // Matches what networkHistory() returns when it has nothing to draw, so the network card gets
    // 16 zeros with or without a store.
    const QList<double> zeros(StatusStore::emptyNetworkHistoryLength, 0.0);
    Values values;
    // The failure card only while no sample was ever stored; a sample with a
    // failed poll after it still shows the content.
    if (m_store && !m_store->status() && m_store->errorMessage())
        values.phase = LoadPhase::failed(*m_store->errorMessage());
    values.updateLine = m_store ? StatusCards::updateLine(m_store->lastUpdate(), m_now()) : QString();
    values.alerts = StatusCards::alertBanners(status);
    values.cpu = StatusCards::cpuCard(status, m_store ? m_store->cpuHistory() : none);
    values.memory = StatusCards::memoryCard(status, m_store ? m_store->memoryHistory() : none);
    values.storage = StatusCards::storageCard(status);
    values.network = StatusCards::networkCard(
        status, m_store ? m_store->networkHistory(StatusStore::NetworkDirection::received) : zeros,
        m_store ? m_store->networkHistory(StatusStore::NetworkDirection::sent) : zeros);
    values.power = StatusCards::powerCard(status);
    values.processRows = StatusCards::processRows(status, m_metric);
    // Replaced as a whole before the signal, so handlers never see cards from two samples.
    m_values = std::move(values);
    Q_EMIT changed();
}

void StatusScreenModel::componentComplete()
{
    m_complete = true;
    if (m_store)
        m_store->start();
}

const ZiveStatus& StatusScreenModel::sample() const
{
    // Before the first sample the cards read the empty one: every number 0,
    // every list and text empty, the pressure "unknown".
    static const ZiveStatus empty;
    // Both branches are lvalues, so the returned reference points at the store's sample or the
    // static one, never at a temporary.
    return m_store && m_store->status() ? *m_store->status() : empty;
}

LoadPhase StatusScreenModel::phase() const { return m_values.phase; }
QString StatusScreenModel::updateLine() const { return m_values.updateLine; }
QVariantList StatusScreenModel::alerts() const { return m_values.alerts; }
QVariantMap StatusScreenModel::cpuCard() const { return m_values.cpu; }
QVariantMap StatusScreenModel::memoryCard() const { return m_values.memory; }
QVariantMap StatusScreenModel::storageCard() const { return m_values.storage; }
QVariantMap StatusScreenModel::networkCard() const { return m_values.network; }
QVariantMap StatusScreenModel::powerCard() const { return m_values.power; }
QVariantList StatusScreenModel::processRows() const { return m_values.processRows; }

void StatusScreenModel::setProcessMetric(StatusCards::ProcessMetric metric)
{
    if (m_metric == metric)
        return;
    m_metric = metric;
    // Re-sorted and re-coloured at once, without a poll.
    m_values.processRows = StatusCards::processRows(sample(), m_metric);
    Q_EMIT changed();
}

void StatusScreenModel::setProcessMetricIndex(int index)
{
    // Any index but 1 means CPU, so -1 or 7 from QML can't become an invalid enum value.
    setProcessMetric(index == 1 ? StatusCards::ProcessMetric::memory : StatusCards::ProcessMetric::cpu);
}

QVariantMap StatusScreenModel::text() const
{
    // The property is CONSTANT, so bindings aren't told of changes: these words must stay the same
    // while the program runs.
    return {
        {QStringLiteral("refreshHelp"), QStringLiteral("Refresh system status")},
        {QStringLiteral("reveal"), QStringLiteral("Reveal in Activity Monitor")},
        {QStringLiteral("cpuTitle"), QStringLiteral("CPU")},
        {QStringLiteral("memoryTitle"), QStringLiteral("Memory")},
        {QStringLiteral("storageTitle"), QStringLiteral("Storage & I/O")},
        {QStringLiteral("networkTitle"), QStringLiteral("Network")},
        {QStringLiteral("powerTitle"), QStringLiteral("Power & Thermals")},
        {QStringLiteral("processTitle"), QStringLiteral("Top Processes")},
        {QStringLiteral("read"), QStringLiteral("Read")},
        {QStringLiteral("write"), QStringLiteral("Write")},
        {QStringLiteral("down"), QStringLiteral("Down")},
        {QStringLiteral("up"), QStringLiteral("Up")},
        {QStringLiteral("cpuTemperature"), QStringLiteral("CPU temperature")},
        {QStringLiteral("fans"), QStringLiteral("Fans")},
    };
}

void StatusScreenModel::refresh()
{
    // The returned future is dropped; the outcome arrives through the store's signals.
    if (m_store)
        m_store->refresh();
}

void StatusScreenModel::revealActivityMonitor()
{
    // Opens the monitor only; it does not pick the process, and a failure
    // to open it is not reported.
    SystemMonitor::open(LarkspanRuntime::isRunningUnitTests() ? SystemMonitor::Launch::recordOnly
                                                              : SystemMonitor::Launch::start);
}

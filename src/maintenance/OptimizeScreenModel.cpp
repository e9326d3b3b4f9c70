/*
 * Sits between the Optimize screen's QML and an OptimizeStore. The getters work out their values
 * from the store's current plan on each read, so nothing is cached here. Changes in the store
 * arrive as one textsChanged signal, which makes bindings read again, and actions go the other way
 * into the store. Without a store the getters give empty or neutral values and the actions do
 * nothing.
 */
#include "maintenance/OptimizeScreenModel.h"

#include "design/ConfirmPrompt.h"
#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "platform/SignalRelay.h"

#include <QtConcurrent/QtConcurrentRun>

OptimizeScreenModel::OptimizeScreenModel(QObject* parent) : QObject(parent) {}

void OptimizeScreenModel::setStore(OptimizeStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    // The phase is relayed along with the plan because runEnabled depends on isBusy as well as on
    // the ticks.
    relaySignals(m_connections, store,
                 {&OptimizeStore::phaseChanged, &OptimizeStore::planChanged, &OptimizeStore::selectionChanged}, this,
                 &OptimizeScreenModel::textsChanged);
    Q_EMIT storeChanged();
    Q_EMIT textsChanged();
}

QString OptimizeScreenModel::headline() const
{
    return m_store ? OptimizeViewCopy::headline(m_store->plan()) : QString();
}

QString OptimizeScreenModel::summaryLine() const
{
    return m_store ? OptimizeViewCopy::summaryLine(m_store->plan()) : QString();
}

double OptimizeScreenModel::gaugeValue() const
{
    return m_store ? OptimizeViewCopy::gaugeValue(m_store->plan()) : 0;
}

QString OptimizeScreenModel::gaugeLabel() const
{
    return m_store ? OptimizeViewCopy::gaugeLabel(m_store->plan()) : QString();
}

QString OptimizeScreenModel::gaugeColor() const
{
    return m_store ? OptimizeViewCopy::gaugeColor(m_store->plan()) : QStringLiteral("green");
}

bool OptimizeScreenModel::runEnabled() const
{
    return m_store && !m_store->phase().isBusy() && !m_store->plan().selectedTasks().isEmpty();
}

QStringList OptimizeScreenModel::privilegedNames() const
{
    return m_store ? OptimizeViewCopy::privilegedNames(m_store->plan()) : QStringList();
}

void OptimizeScreenModel::appeared()
{
    // Coming back to the screen keeps the scanned plan, since a rescan would also replace the
    // user's ticks.
    if (m_store && !m_store->plan().didScan)
        (void)m_store->rescan();
}

void OptimizeScreenModel::recheck()
{
    if (m_store)
        (void)m_store->rescan();
}

void OptimizeScreenModel::openExclusions()
{
    if (m_store)
        m_store->openWhitelist();
}

void OptimizeScreenModel::toggle(const QString& key)
{
    // The store's own toggle does not look at the phase. A tick flipped during work would be lost
    // when the finished plan replaces this one.
    if (m_store && !m_store->phase().isBusy())
        m_store->toggle(key);
}

void OptimizeScreenModel::requestRun()
{
    if (!runEnabled() || m_asking)
        return;
    m_asking = true;
    // The probe and the prompt both answer later, when either object may be gone, so the callbacks
    // hold guarded pointers.
    QPointer<OptimizeStore> store = m_store;
    QPointer<OptimizeScreenModel> self = this;
    afterwards(this, QtConcurrent::run([] { return RunningAppProbe::current(); }),
               [store, self](const RunningAppSnapshot& running) {
                   if (!store) {
                       self->m_asking = false;
                       return;
                   }
                   // These ids only shape the prompt's text; the run probes the running
                   // applications again.
                   const QSet<QString> ids(running.bundleIDs.cbegin(), running.bundleIDs.cend());
                   ConfirmPrompt::present(OptimizeViewCopy::runConfirmation(store->plan(), ids), nullptr,
                                          [store, self](ConfirmPrompt::Choice choice) {
                                              if (self)
                                                  self->m_asking = false;
                                              // Any answer ends the asking state, so cancelling
                                              // lets the user ask again, but only proceed starts a
                                              // run.
                                              if (choice == ConfirmPrompt::Choice::proceed && store)
                                                  (void)store->run();
                                          });
               });
}

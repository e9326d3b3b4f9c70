/*
 * Turns the current status sample and the bytes selected in the clean plan into one set of
 * ready-to-show values that the panel reads through properties. Store signals pass through
 * scheduleRebuild, which folds a burst of them into one queued rebuild, while swapping a store
 * rebuilds at once. Each rebuild replaces the whole set and then emits changed. Navigating,
 * opening the window and quitting leave as signals for others to act on.
 */
#include "overview/MenuBarHUDModel.h"

#include "app/shell/Feature.h"
#include "design/formats/ByteFormat.h"
#include "junk/CleanStore.h"
#include "overview/DashboardCards.h"
#include "overview/StatusStore.h"

#include <QUrl>

MenuBarHUDModel::MenuBarHUDModel(QObject* parent) : QObject(parent)
{
    // Fills the values from the empty sample, so the properties are readable before a store is
    // set.
    rebuild();
}

void MenuBarHUDModel::setStatus(StatusStore* store)
{
    if (m_status == store)
        return;
    // Without this, a replaced store would keep scheduling rebuilds of values it no longer
    // supplies.
    for (const QMetaObject::Connection& connection : std::as_const(m_statusConnections))
        disconnect(connection);
    m_statusConnections.clear();
    m_status = store;
    if (store)
        m_statusConnections << connect(store, &StatusStore::statusChanged, this, &MenuBarHUDModel::scheduleRebuild);
    Q_EMIT storesChanged();
    rebuild();
}

void MenuBarHUDModel::setClean(CleanStore* store)
{
    if (m_clean == store)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_cleanConnections))
        disconnect(connection);
    m_cleanConnections.clear();
    m_clean = store;
    if (store) {
        for (auto signal : {&CleanStore::planChanged, &CleanStore::selectionChanged})
            m_cleanConnections << connect(store, signal, this, &MenuBarHUDModel::scheduleRebuild);
    }
    Q_EMIT storesChanged();
    rebuild();
}

void MenuBarHUDModel::scheduleRebuild()
{
    // Ten signals in one turn of the event loop queue a single rebuild.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &MenuBarHUDModel::rebuild, Qt::QueuedConnection);
}

void MenuBarHUDModel::rebuild()
{
    // Cleared first, so a store signal raised while rebuilding can queue the next one.
    m_rebuildPending = false;
    static const ZiveStatus empty;
    // A missing store, or one without a sample, falls back to the empty sample.
    const ZiveStatus& sample = m_status && m_status->status() ? *m_status->status() : empty;
    const double selected = m_clean ? m_clean->plan().selectedBytes() : 0;

    Values values;
    values.ringScore = DashboardCards::panelRingScore(sample);
    values.gradeText = DashboardCards::panelGrade(sample);
    values.statusLine = DashboardCards::panelStatusLine(sample);
    values.meters = DashboardCards::toList(DashboardCards::panelMeters(sample));
    values.showsReclaimable = selected > 0;
    values.reclaimable = values.showsReclaimable ? ByteFormat::string(selected) : QString();
    m_values = std::move(values);
    Q_EMIT changed();
}

QVariantMap MenuBarHUDModel::text() const
{
    return {
        {QStringLiteral("reclaimable"), QStringLiteral("Reclaimable")},
        {QStringLiteral("reviewSystemJunk"), QStringLiteral("Review System Junk")},
        {QStringLiteral("openLarkspan"), QStringLiteral("Open Larkspan")},
        {QStringLiteral("quit"), QStringLiteral("Quit Larkspan")},
    };
}

void MenuBarHUDModel::reviewSystemJunk()
{
    // Selects the screen only; no scan starts from here.
    Q_EMIT navigate(toString(Feature::clean));
    Q_EMIT openMainWindow();
}

void MenuBarHUDModel::openLarkspan() { Q_EMIT openMainWindow(); }

void MenuBarHUDModel::quitLarkspan() { Q_EMIT quitRequested(); }

QObject* MenuBarHUDModel::cleanObject() const { return m_clean; }

// An object of another type casts to null, which clears the store.
void MenuBarHUDModel::setCleanObject(QObject* store) { setClean(qobject_cast<CleanStore*>(store)); }

QVariantMap MenuBarHUDModel::embeds()
{
    return {
        {QStringLiteral("storageSection"), QUrl(QStringLiteral("qrc:/Larkspan/Health/StorageHealthHUDSection.qml"))},
    };
}

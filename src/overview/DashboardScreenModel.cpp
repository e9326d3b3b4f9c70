/*
 * Turns the three stores into one snapshot of display values for QML. A store's signals go through
 * scheduleRebuild, which folds a burst into one queued rebuild, while swapping a store or the
 * clock rebuilds at once. Each rebuild replaces the snapshot whole and then emits changed, so most
 * getters only read what the last one left. The scan needs three things, a completed QML object, a
 * shown screen and a store; each path that can supply the last of them ends in scanIfNeverScanned.
 */
#include "overview/DashboardScreenModel.h"

#include "design/formats/ByteFormat.h"
#include "junk/CleanStore.h"
#include "overview/DashboardCards.h"
#include "overview/HistoryStore.h"
#include "overview/StatusStore.h"

#include <QUrl>

DashboardScreenModel::DashboardScreenModel(QObject* parent) : QObject(parent)
{
    // Fills the snapshot with the no-store texts, so bindings read before a store is set don't
    // find empty defaults.
    rebuild();
}

DashboardScreenModel::~DashboardScreenModel() = default;

// Disconnecting a handle that Qt has already dropped, as when its sender was destroyed, does
// nothing, so stale entries do no harm here.
void DashboardScreenModel::disconnectAll(QList<QMetaObject::Connection>& connections)
{
    for (const QMetaObject::Connection& connection : connections)
        disconnect(connection);
    connections.clear();
}

void DashboardScreenModel::setStatus(StatusStore* store)
{
    if (m_status == store)
        return;
    // Without this the replaced store would go on triggering rebuilds. A null store stops after
    // this step and the display falls back to its no-sample state.
    disconnectAll(m_statusConnections);
    m_status = store;
    if (store) {
        // The sample and its time: the update pill has no clock of its own
        // and ages with each poll.
        for (auto signal : {&StatusStore::statusChanged, &StatusStore::lastUpdateChanged,
                            &StatusStore::isRefreshingChanged})
            m_statusConnections << connect(store, signal, this, &DashboardScreenModel::scheduleRebuild);
    }
    Q_EMIT storesChanged();
    rebuild();
}

void DashboardScreenModel::setClean(CleanStore* store)
{
    if (m_clean == store)
        return;
    disconnectAll(m_cleanConnections);
    m_clean = store;
    if (store) {
        // The selection counts as well as the plan, because the large figure is the selected
        // bytes.
        for (auto signal : {&CleanStore::planChanged, &CleanStore::selectionChanged, &CleanStore::phaseChanged})
            m_cleanConnections << connect(store, signal, this, &DashboardScreenModel::scheduleRebuild);
    }
    Q_EMIT storesChanged();
    rebuild();
    // Last, so the connections are in place and whatever the scan publishes reaches
    // scheduleRebuild.
    scanIfNeverScanned();
}

void DashboardScreenModel::setHistory(HistoryStore* store)
{
    if (m_history == store)
        return;
    disconnectAll(m_historyConnections);
    m_history = store;
    if (store)
        m_historyConnections << connect(store, &HistoryStore::historyChanged, this,
                                        &DashboardScreenModel::scheduleRebuild);
    Q_EMIT storesChanged();
    rebuild();
}

void DashboardScreenModel::setShown(bool shown)
{
    // The screen counts as shown from the start, so setting true on a fresh model changes nothing
    // and the first scan is left to componentComplete or setClean.
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    scanIfNeverScanned();
}

// The function must be callable: rebuild calls it at once, and an empty std::function throws.
void DashboardScreenModel::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    rebuild();
}

void DashboardScreenModel::componentComplete()
{
    // QML has assigned the initial properties by now, so an initial "shown: false" is known before
    // a scan is considered. Without this gate, setClean could start one while m_shown still held
    // its default of true.
    m_complete = true;
    scanIfNeverScanned();
}

void DashboardScreenModel::scanIfNeverScanned()
{
    // Only a store that never scanned: a scan started elsewhere, or one that
    // ended in a plan or a failure, is left alone and never retried here.
    if (!m_complete || !m_shown || !m_clean)
        return;
    // The result is dropped because the outcome arrives through the store's signals.
    if (m_clean->phase() == LoadPhase::idle())
        (void)m_clean->scan();
}

void DashboardScreenModel::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Queued, so the stores are read after the emitting code has returned to the event loop: plan,
    // selection and phase signals sent in one go cost one rebuild, not three. Qt discards the call
    // if this object is destroyed first.
    QMetaObject::invokeMethod(this, &DashboardScreenModel::rebuild, Qt::QueuedConnection);
}

void DashboardScreenModel::rebuild()
{
    // Cleared before any work, so a store signal raised during the rebuild, for instance by a
    // handler of changed, queues another one and isn't lost.
    m_rebuildPending = false;
    // Read once, so the pill, the last clean, the scan note and the recent rows are measured from
    // the same moment.
    const QDateTime now = m_now();
    // Static because the references below may bind to these; a missing store then reads as no
    // sample, an empty plan or an empty history.
    static const std::optional<ZiveStatus> none;
    static const SystemJunkPlan noPlan;
    static const ZiveHistory noHistory;
    const std::optional<ZiveStatus>& status = m_status ? m_status->status() : none;
    const SystemJunkPlan& plan = m_clean ? m_clean->plan() : noPlan;
    const ZiveHistory& history = m_history ? m_history->history() : noHistory;

    Values values;
    values.ringScore = DashboardCards::ringScore(status);
    const DashboardCards::Grade grade = DashboardCards::grade(status);
    values.gradeText = grade.text;
    values.gradeTone = toString(grade.tone);
    values.updatePill = DashboardCards::updatePill(m_status ? m_status->lastUpdate() : std::nullopt, now);
    values.headline = DashboardCards::headline(status);
    values.summary = DashboardCards::summarySentence(status, plan);
    values.hasSample = status.has_value();
    values.uptimeValue = status ? DashboardCards::uptimeValue(*status) : QString();
    values.systemValue = status ? DashboardCards::systemValue(*status) : QString();
    values.lastClean = DashboardCards::lastCleanDescription(history, now);
    values.scanNote = DashboardCards::scanNote(plan, now);
    const ByteFormat::Parts figure = ByteFormat::parts(plan.selectedBytes());
    values.figureValue = figure.value;
    values.figureUnit = figure.unit;
    values.segments = DashboardCards::toList(DashboardCards::segments(plan));
    // Depends on the total, not the selection: with 5 GB found and nothing selected the button
    // still works, so items can be chosen on the next screen.
    values.reviewEnabled = plan.totalBytes() > 0;
    values.tiles = DashboardCards::toList(DashboardCards::tiles(status));
    values.recentRows = DashboardCards::toList(DashboardCards::recentRows(history, now));
    // Stored before the signal, since handlers read the getters straight away.
    m_values = std::move(values);
    Q_EMIT changed();
}

QVariantList DashboardScreenModel::quickItems() const
{
    return DashboardCards::toList(DashboardCards::quickItems());
}

// QML looks these up by key, so a renamed key reads as undefined there, with no build error.
QVariantMap DashboardScreenModel::text() const
{
    return {
        {QStringLiteral("healthCaption"), QStringLiteral("HEALTH")},
        {QStringLiteral("uptime"), QStringLiteral("Uptime")},
        {QStringLiteral("system"), QStringLiteral("macOS")},
        {QStringLiteral("lastClean"), QStringLiteral("Last clean")},
        {QStringLiteral("reclaimTitle"), QStringLiteral("Reclaimable Space")},
        {QStringLiteral("noSegments"), QStringLiteral("Run a scan to see where your space has gone.")},
        {QStringLiteral("reviewAndClean"), QStringLiteral("Review & Clean")},
        {QStringLiteral("openDiskMap"), QStringLiteral("Open Disk Map")},
        {QStringLiteral("quickTitle"), QStringLiteral("Quick Actions")},
        {QStringLiteral("recentTitle"), QStringLiteral("Recent Activity")},
        {QStringLiteral("all"), QStringLiteral("All")},
        {QStringLiteral("noActivityTitle"), QStringLiteral("No activity yet")},
        {QStringLiteral("noActivityDetail"), QStringLiteral("Once you run a cleanup, it shows up here.")},
    };
}

void DashboardScreenModel::reviewAndClean()
{
    // Only opens the System Junk screen; the clean is asked for there.
    if (!m_values.reviewEnabled)
        return;
    Q_EMIT navigate(toString(Feature::clean));
}

void DashboardScreenModel::openDiskMap() { Q_EMIT navigate(toString(Feature::analyze)); }

void DashboardScreenModel::openQuickAction(const QString& feature)
{
    // Only the five listed screens.
    for (const DashboardCards::QuickItem& item : DashboardCards::quickItems())
        if (toString(item.feature) == feature)
            Q_EMIT navigate(feature);
}

void DashboardScreenModel::showAllHistory() { Q_EMIT navigate(toString(Feature::history)); }

QObject* DashboardScreenModel::cleanObject() const { return m_clean; }

// An object of another type casts to null, which unsets the current store.
void DashboardScreenModel::setCleanObject(QObject* store) { setClean(qobject_cast<CleanStore*>(store)); }

QVariantMap DashboardScreenModel::embeds()
{
    return {
        {QStringLiteral("permissionsCallout"), QUrl(QStringLiteral("qrc:/Larkspan/App/PermissionsCallout.qml"))},
        {QStringLiteral("storageCard"), QUrl(QStringLiteral("qrc:/Larkspan/Health/DashboardStorageCard.qml"))},
    };
}

/*
 * Turns one store's history into ready-made lists and texts that a QML screen binds to. Content
 * changes pass through rebuild(), which recomputes the tiles, chart values, session rows and
 * deletion rows from the store and the clock, then emits contentChanged once. A new store, a new
 * clock and the store's own signals all lead there. User actions run the other way: they are
 * forwarded to the store, whose signals bring the result back. Without a store the lists come from
 * an empty history and the actions do nothing.
 */
#include "overview/HistoryScreenModel.h"

#include "overview/OverviewTints.h"
#include "overview/HistoryViewCopy.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace Copy = HistoryViewCopy;

HistoryScreenModel::HistoryScreenModel(QObject* parent)
    : QObject(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
    // Runs without a store, so the tiles already hold the figures of an empty history. It calls
    // m_clock, which the initializer list has to fill first.
    rebuild();
}

void HistoryScreenModel::setStore(HistoryStore* store)
{
    if (store == m_store)
        return;
    // Without this the old store's later changes would still trigger rebuilds here.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &HistoryStore::historyChanged, this, &HistoryScreenModel::rebuild);
        // A filter change leaves the history as it is, so the store emits no historyChanged for
        // it. The rows are rebuilt before the signal goes on, so a listener reads the new
        // selection.
        connect(m_store, &HistoryStore::filterChanged, this, [this] {
            rebuild();
            Q_EMIT filterChanged();
        });
    }
    rebuild();
    Q_EMIT storeChanged();
    // filterIndex() reads the store, and the new store may hold another filter than the old one.
    Q_EMIT filterChanged();
}

void HistoryScreenModel::setClock(std::function<QDateTime()> clock)
{
    // The function must be callable: rebuild() calls it at once, and an empty std::function
    // throws.
    m_clock = std::move(clock);
    rebuild();
}

void HistoryScreenModel::rebuild()
{
    // A named local, so that the reference below stays valid to the end of the method when there
    // is no store.
    const ZiveHistory empty;
    const ZiveHistory& history = m_store ? m_store->history() : empty;
    // Read once, so that tiles, chart and row times agree even when midnight passes during the
    // rebuild.
    const QDateTime now = m_clock();

    m_tiles.clear();
    for (const Copy::Tile& tile : Copy::tiles(history, now)) {
        m_tiles.append(QVariantMap{{QStringLiteral("title"), tile.title},
                                   {QStringLiteral("value"), tile.value},
                                   {QStringLiteral("unit"), tile.unit},
                                   {QStringLiteral("tint"), tile.tint},
                                   {QStringLiteral("caption"), tile.caption}});
    }
    m_freedPerDay = history.freedPerDay(Copy::kChartDays, now);

    m_sessionRows.clear();
    // Only these rows follow the filter; tiles, chart and deletions use the whole history.
    const QList<ZiveHistory::Session> sessions = m_store ? m_store->sessions() : QList<ZiveHistory::Session>();
    for (qsizetype i = 0; i < sessions.size() && i < Copy::kMaxSessionRows; ++i) {
        const ZiveHistory::Session& session = sessions.at(i);
        m_sessionRows.append(QVariantMap{
            {QStringLiteral("key"), Copy::rowKey(session.id(), i)},
            {QStringLiteral("symbol"), OverviewTints::symbol(session)},
            {QStringLiteral("tint"), toString(OverviewTints::tint(session))},
            {QStringLiteral("title"), Copy::sessionTitle(session)},
            {QStringLiteral("detail"), Copy::sessionDetail(session)},
            {QStringLiteral("status"), Copy::statusText(session)},
            {QStringLiteral("statusTone"), toString(Copy::statusTone(session))},
            {QStringLiteral("size"), Copy::sizeText(session)},
            {QStringLiteral("time"), Copy::timeText(session, now)},
        });
    }

    m_deletionRows.clear();
    for (qsizetype i = 0; i < history.deletions.size() && i < Copy::kMaxDeletionRows; ++i) {
        const ZiveHistory::Deletion& deletion = history.deletions.at(i);
        // At most one of the two is set: the notice needs the status "OK", the kept line a status
        // that begins with "kept: ".
        const std::optional<QString> notice = Copy::permanentNotice(deletion.mode, deletion.status);
        const std::optional<QString> kept = Copy::keptLine(deletion);
        // A row with a second line is spoken as one label.
        const std::optional<QString> second = notice ? notice : kept;
        m_deletionRows.append(QVariantMap{
            {QStringLiteral("key"), Copy::rowKey(deletion.id(), i)},
            {QStringLiteral("pill"), Copy::deletionPill(deletion)},
            {QStringLiteral("tone"), toString(OverviewTints::tone(deletion))},
            {QStringLiteral("path"), Copy::deletionPath(deletion)},
            {QStringLiteral("size"), Copy::deletionSize(deletion)},
            {QStringLiteral("notice"), notice.value_or(QString())},
            {QStringLiteral("hasNotice"), notice.has_value()},
            {QStringLiteral("kept"), kept.value_or(QString())},
            {QStringLiteral("hasKept"), kept.has_value()},
            {QStringLiteral("spoken"), second.has_value()},
            // The pill was logged once above already.
            {QStringLiteral("spokenLabel"),
             second ? Copy::deletionAccessibilityLabel(deletion, *second, [](const QString&) {}) : QString()},
            {QStringLiteral("toolTip"), Copy::deletionToolTip(deletion)},
        });
    }
    Q_EMIT contentChanged();
}

QStringList HistoryScreenModel::filterLabels() const
{
    // The same order as in filterIndex() and chooseFilter(), so a label's position is the index
    // both work with.
    QStringList labels;
    for (const HistoryStore::Filter filter : HistoryStore::allFilters())
        labels.append(toString(filter));
    return labels;
}

int HistoryScreenModel::filterIndex() const
{
    return m_store ? int(HistoryStore::allFilters().indexOf(m_store->filter())) : 0;
}

void HistoryScreenModel::chooseFilter(int index)
{
    const QList<HistoryStore::Filter> filters = HistoryStore::allFilters();
    // An index outside the list is ignored, such as the -1 of an empty selection.
    if (m_store && index >= 0 && index < filters.size())
        m_store->setFilter(filters.at(index));
}

void HistoryScreenModel::appeared()
{
    // Asks the unfiltered history, so a filter that hides every session does not cause another
    // load.
    if (m_store && m_store->history().sessions.isEmpty())
        m_store->load();
}

void HistoryScreenModel::retry()
{
    // Loads whatever the history holds; a load still running is overtaken by this one.
    if (m_store)
        m_store->load();
}

void HistoryScreenModel::revealLog()
{
    if (m_store)
        m_store->revealLog();
}

QString HistoryScreenModel::tileSymbol() const { return Copy::tileSymbol(); }
QString HistoryScreenModel::sessionsTitle() const { return Copy::sessionsTitle(); }
QString HistoryScreenModel::deletionsTitle() const { return Copy::deletionsTitle(); }
QString HistoryScreenModel::chartTitle() const { return Copy::chartTitle(); }
QString HistoryScreenModel::chartCaption() const { return Copy::chartCaption(); }
QString HistoryScreenModel::revealLogTitle() const { return Copy::revealLogTitle(); }
QString HistoryScreenModel::noSessionsTitle() const { return Copy::noSessionsTitle(); }
QString HistoryScreenModel::noSessionsDetail() const { return Copy::noSessionsDetail(); }
QString HistoryScreenModel::noDeletionsTitle() const { return Copy::noDeletionsTitle(); }

/*
 * Turns the store's state into values QML can bind to, and turns clicks back into store calls. The
 * getters keep no copies: they compute their answer from the store, or from the row model, each
 * time they are read. A control does not update the screen itself. It changes the store, the store
 * signals, and follow() then refreshes the rows and emits changed(), on which the bindings read
 * again. A store must be set before actions have any effect on it; without one the getters fall
 * back to neutral values.
 */
#include "bigforgotten/BigForgottenScreenModel.h"

#include "bigforgotten/BigForgottenViewCopy.h"
#include "design/formats/ByteFormat.h"
#include "diskmap/DiskMapScreenModel.h"
#include "platform/SystemSettings.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashService.h"

#include <QDateTime>
#include <QVariantMap>

using namespace BigForgotten;
namespace Copy = BigForgottenViewCopy;

namespace {

// Finds a value's place in an option list for a combo box or segmented control. A value that is
// not in the list gives -1, so a threshold outside the offered entries shows as no entry chosen.
template <typename T>
int positionOf(const QList<T>& all, const T& value)
{
    return int(all.indexOf(value));
}

QString bytesText(qint64 bytes)
{
    return ByteFormat::string(double(bytes));
}

} // namespace

// The row model is a child of this object, so Qt deletes it along with the screen model. It is
// created once and kept when the store changes, which the CONSTANT rows property relies on.
BigForgottenScreenModel::BigForgottenScreenModel(QObject* parent)
    : QObject(parent), m_rows(new BigForgottenRowModel(this))
{
}

// Swaps the store. An object of another type casts to null and so detaches the current store, the
// same as passing null.
void BigForgottenScreenModel::setStore(QObject* object)
{
    auto* store = qobject_cast<BigForgottenStore*>(object);
    // Setting the same store again must not connect twice, or follow() would run twice for each
    // signal.
    if (store == m_store)
        return;
    // The old store's connections go first, otherwise it would keep driving follow() after it was
    // replaced. as_const keeps the loop from detaching the shared list.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    // The row model gets the new store before any signal goes out, so both models read from the
    // same one when bindings run again.
    m_rows->setStore(store);
    if (store) {
        m_connections.append(connect(store, &BigForgottenStore::stateChanged, this, &BigForgottenScreenModel::follow));
        m_connections.append(
            connect(store, &BigForgottenStore::candidatesChanged, this, &BigForgottenScreenModel::follow));
    }
    Q_EMIT storeChanged();
    // The new store may already hold results and has no reason to signal now, so the first refresh
    // is made by hand.
    follow();
}

void BigForgottenScreenModel::follow()
{
    // The rows are refreshed before changed() is emitted, because showsEmptyState reads the row
    // count and would otherwise answer for the previous rows.
    m_rows->refresh(m_store && m_store->isConfirming());
    Q_EMIT changed();
}

// The one way the filter controls write a query. It emits nothing itself: the screen hears of the
// new query only through the store's signals.
void BigForgottenScreenModel::setQuery(const Query& query)
{
    if (m_store)
        m_store->setQuery(query);
}

// ---- Header row and banners ----

QString BigForgottenScreenModel::nameContains() const
{
    return m_store ? m_store->query().nameContains : QString();
}

QString BigForgottenScreenModel::primaryTitle() const
{
    return Copy::primaryTitle(m_store ? m_store->phase() : ScanPhase::idle());
}

bool BigForgottenScreenModel::primaryIsStop() const
{
    return m_store && Copy::primaryIsStop(m_store->phase());
}

QStringList BigForgottenScreenModel::viewTitles() const
{
    QStringList titles;
    for (ViewMode view : allViewModes())
        titles.append(title(view));
    return titles;
}

int BigForgottenScreenModel::viewIndex() const
{
    // Without a store the third view is marked, which is Both in the order Big, Forgotten, Both.
    return m_store ? positionOf(allViewModes(), m_store->query().view) : 2;
}

bool BigForgottenScreenModel::showsAccessBanner() const
{
    // Needs a store that reports the access as absent; with no store there is nothing to report
    // and the banner stays hidden.
    return m_store && !m_store->hasFullDiskAccess();
}

bool BigForgottenScreenModel::showsOpenPrivacySettings() const
{
    return SystemSettings::available();
}

bool BigForgottenScreenModel::showsLastOpenedBanner() const
{
    return m_store && m_store->lastOpenedUnavailable();
}

QString BigForgottenScreenModel::notice() const
{
    return m_store && m_store->notice() ? *m_store->notice() : QString();
}

// ---- Filter card ----

QString BigForgottenScreenModel::scopeTitle() const
{
    return m_store ? m_store->scope().name : QString();
}

// One map per choice, in the store's order. chooseScope takes an index into that same order, so
// the entries must not be sorted or filtered here.
QVariantList BigForgottenScreenModel::scopes() const
{
    QVariantList out;
    if (!m_store)
        return out;
    for (const ScopeChoice& choice : m_store->scopeChoices())
        out.append(QVariantMap{{QStringLiteral("name"), choice.name},
                               {QStringLiteral("path"), choice.path},
                               {QStringLiteral("enabled"), choice.isAvailable},
                               {QStringLiteral("current"), choice.path == m_store->scope().path}});
    return out;
}

// True only in the scanning phase. The results line, the review button and the move button also
// depend on it, so a new phase that still counts files has to be added here.
bool BigForgottenScreenModel::counting() const
{
    return m_store && m_store->phase().kind == ScanPhase::Kind::scanning;
}

QString BigForgottenScreenModel::countingText() const
{
    return Copy::filesCounted(m_store ? m_store->scannedFiles() : 0);
}

bool BigForgottenScreenModel::showsPartial() const
{
    return m_store && m_store->phase().kind == ScanPhase::Kind::stopped;
}

bool BigForgottenScreenModel::showsUnreadable() const
{
    // Compares the whole phase, not just its kind: a finished scan carrying false does not match.
    return m_store && m_store->phase() == ScanPhase::finished(true);
}

QString BigForgottenScreenModel::resultsLine() const
{
    // A finish time alone is not enough: while a scan runs the line stays empty, even if an
    // earlier finish time is still known.
    if (!m_store || !m_store->finishedAt() || counting())
        return {};
    return Copy::resultsFrom(Copy::finishedClock(*m_store->finishedAt()));
}

// The entries follow the order of Copy::sizeThresholds(). sizeIndex and pickSize use the same
// list, so position 1 here is position 1 there; the age, kind and location controls work the same
// way.
QStringList BigForgottenScreenModel::sizeEntries() const
{
    QStringList out;
    for (qint64 bytes : Copy::sizeThresholds())
        out.append(bytesText(bytes));
    return out;
}

int BigForgottenScreenModel::sizeIndex() const
{
    return m_store ? positionOf(Copy::sizeThresholds(), m_store->query().thresholds.bytes) : -1;
}

QStringList BigForgottenScreenModel::ageEntries() const
{
    QStringList out;
    for (int months : Copy::ageMonths())
        out.append(Copy::monthsEntry(months));
    return out;
}

int BigForgottenScreenModel::ageIndex() const
{
    return m_store ? positionOf(Copy::ageMonths(), m_store->query().thresholds.months) : -1;
}

bool BigForgottenScreenModel::showCloudOnly() const
{
    return m_store && m_store->query().showCloudOnly;
}

QStringList BigForgottenScreenModel::kindEntries() const
{
    QStringList out;
    for (Kind kind : allKinds())
        out.append(Copy::kindEntry(kind));
    return out;
}

int BigForgottenScreenModel::kindIndex() const
{
    // Falls back to the first kind without a store, unlike the size and age controls, which then
    // show no entry.
    return m_store ? positionOf(allKinds(), m_store->query().kind) : 0;
}

QStringList BigForgottenScreenModel::locationEntries() const
{
    QStringList out;
    for (LocationBucket bucket : allLocationBuckets())
        out.append(Copy::locationEntry(bucket));
    return out;
}

int BigForgottenScreenModel::locationIndex() const
{
    return m_store ? positionOf(allLocationBuckets(), m_store->query().location) : 0;
}

bool BigForgottenScreenModel::hideUnindexed() const
{
    return m_store && m_store->query().hideUnindexed;
}

bool BigForgottenScreenModel::showsClearFilters() const
{
    return m_store && m_store->query().narrows();
}

// ---- Tiles ----

QVariantList BigForgottenScreenModel::tiles() const
{
    QVariantList out;
    for (ViewMode view : allViewModes()) {
        const ViewSummary summary = m_store ? m_store->summary(view) : ViewSummary{};
        out.append(QVariantMap{{QStringLiteral("title"), title(view)},
                               {QStringLiteral("bytes"), bytesText(summary.bytes)},
                               {QStringLiteral("count"), Copy::fileCount(summary.count)},
                               {QStringLiteral("spoken"), Copy::tileSpoken(view, summary.count, summary.bytes)},
                               {QStringLiteral("selected"), m_store && m_store->query().view == view}});
    }
    return out;
}

// ---- List header ----

QString BigForgottenScreenModel::selectedText() const
{
    return Copy::selectedCount(m_store ? int(m_store->selection().size()) : 0);
}

QString BigForgottenScreenModel::selectedBytes() const
{
    return bytesText(m_store ? m_store->selectedBytes() : 0);
}

QString BigForgottenScreenModel::selectAllState() const
{
    // The box has no "on" state: a single ticked row and a full selection both give "mixed", and a
    // click then clears.
    return m_store && !m_store->selection().isEmpty() ? QStringLiteral("mixed") : QStringLiteral("off");
}

// Decides whether the whole view may be ticked. Callers must check m_store first, since it is used
// here unchecked.
SelectAll BigForgottenScreenModel::selectAllAnswer() const
{
    // A long view is refused by its count alone: its rows are not copied.
    const qsizetype shown = m_store->rowIndices().size();
    // The limit itself is still allowed: a view of exactly kSelectAllRows rows goes on to the
    // rule, one row more is refused with its count.
    if (shown > Rules::kSelectAllRows)
        return {SelectAllBlock{SelectAllBlock::TooManyRows{int(shown)}}};
    return Rules::selectAll(m_store->rows());
}

bool BigForgottenScreenModel::selectAllEnabled() const
{
    if (!m_store)
        return false;
    // With a selection the box stays enabled, because a click then clears it and no limit applies.
    // Testing that first also saves copying the rows.
    return !m_store->selection().isEmpty() || std::holds_alternative<SelectAll::Ready>(selectAllAnswer().value);
}

QString BigForgottenScreenModel::selectAllTip() const
{
    if (!m_store)
        return {};
    const SelectAll all = selectAllAnswer();
    // The answer holds either a block, whose reason becomes the tooltip, or the ready state. The
    // tip describes ticking even while a selection exists.
    if (const auto* block = std::get_if<SelectAllBlock>(&all.value))
        return Copy::reason(*block);
    return Copy::selectAllReadyTip();
}

bool BigForgottenScreenModel::revealEnabled() const
{
    return m_store && !m_store->selection().isEmpty();
}

bool BigForgottenScreenModel::showsRevealInTrash() const
{
    return m_store && m_store->trashRevealPath().has_value();
}

bool BigForgottenScreenModel::undoEnabled() const
{
    return m_store && !m_store->moved().isEmpty();
}

bool BigForgottenScreenModel::reviewEnabled() const
{
    // Review waits for the scan to end, so a selection made during one cannot be opened yet.
    return m_store && !m_store->selection().isEmpty() && !counting();
}

bool BigForgottenScreenModel::moveEnabled() const
{
    // Needs a confirmed plan from the store, not merely a selection. move() asks this same
    // question again before acting.
    return m_store && m_store->confirmedPlan().has_value() && !counting();
}

// ---- Empty state ----

bool BigForgottenScreenModel::showsEmptyState() const
{
    // Counts the rows the model lists, not the files found, so filters that hide everything also
    // bring up the empty state.
    return m_rows->rowCount() == 0;
}

QString BigForgottenScreenModel::emptySymbol() const
{
    // The four empty-state getters pass the same phase, query and card counts, so symbol, title,
    // detail and button describe one state. emptyAction() uses these inputs too; change them
    // together.
    return m_store ? Copy::emptyState(m_store->phase(), m_store->query(), m_store->cardCounts()).symbol : QString();
}

QString BigForgottenScreenModel::emptyTitle() const
{
    return m_store ? Copy::emptyState(m_store->phase(), m_store->query(), m_store->cardCounts()).title : QString();
}

QString BigForgottenScreenModel::emptyDetail() const
{
    return m_store ? Copy::emptyState(m_store->phase(), m_store->query(), m_store->cardCounts()).detail : QString();
}

QString BigForgottenScreenModel::emptyActionTitle() const
{
    return m_store ? Copy::emptyState(m_store->phase(), m_store->query(), m_store->cardCounts()).actionTitle
                   : QString();
}

// ---- Review panel ----

bool BigForgottenScreenModel::showsReview() const
{
    return m_store && m_store->review().has_value();
}

// Lists the files under review, or nothing while no review is open.
QVariantList BigForgottenScreenModel::reviewItems() const
{
    QVariantList out;
    if (!m_store || !m_store->review())
        return out;
    // Seconds since the epoch, read once so that all items are measured against the same moment:
    // 1500 ms becomes 1.5.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    for (const ReviewItem& item : m_store->review()->items) {
        // Names and paths pass through oneLine before display, while the key is built from the
        // file's id and is unaffected by that change.
        const QString name = DiskMapScreenModel::oneLine(Copy::fileName(item.item.primaryPath));
        // The primary path comes first, then the other hard links: a file with two further links
        // shows three paths.
        QStringList paths{DiskMapScreenModel::oneLine(item.item.primaryPath)};
        for (const QString& link : item.item.otherLinks)
            paths.append(DiskMapScreenModel::oneLine(link));
        out.append(QVariantMap{{QStringLiteral("key"), BigForgottenRowModel::key(item.item.id)},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("paths"), paths},
                               {QStringLiteral("detail"), Copy::reviewDetail(item.item, now)},
                               {QStringLiteral("removeLabel"), Copy::removeFromReview(name)}});
    }
    return out;
}

QString BigForgottenScreenModel::reviewTotal() const
{
    return Copy::reviewTotal(m_store ? m_store->selectedBytes() : 0);
}

QString BigForgottenScreenModel::reviewReclaim() const
{
    return Copy::reviewReclaim(m_store ? m_store->reclaimBytes() : 0);
}

// Fixed labels keyed by name for QML. The property is CONSTANT, so a binding does not read it
// again; a text that varies with the store needs its own property and changed().
QVariantMap BigForgottenScreenModel::text() const
{
    return {
        {QStringLiteral("searchPrompt"), Copy::searchPrompt()},
        {QStringLiteral("accessBanner"), Copy::fullDiskAccessBanner(SystemSettings::available())},
        {QStringLiteral("openPrivacySettings"), Copy::openPrivacySettingsTitle()},
        {QStringLiteral("scanAgain"), Copy::scanAgainTitle()},
        {QStringLiteral("lastOpenedBanner"), Copy::lastOpenedBanner()},
        {QStringLiteral("scope"), Copy::scopeLabel()},
        {QStringLiteral("chooseFolder"), Copy::chooseFolderTitle()},
        {QStringLiteral("partial"), Copy::partialPill()},
        {QStringLiteral("unreadable"), Copy::unreadablePill()},
        {QStringLiteral("size"), Copy::sizeLabel()},
        {QStringLiteral("age"), Copy::ageLabel()},
        {QStringLiteral("cloudOnly"), Copy::cloudOnlyToggle()},
        {QStringLiteral("kind"), Copy::kindLabel()},
        {QStringLiteral("location"), Copy::locationLabel()},
        {QStringLiteral("hideUnindexed"), Copy::hideUnindexedToggle()},
        {QStringLiteral("clearFilters"), Copy::clearFiltersTitle()},
        {QStringLiteral("selectAll"), Copy::selectAllTitle()},
        {QStringLiteral("reveal"), Copy::revealTitle()},
        {QStringLiteral("revealInTrash"), Copy::revealInTrashTitle()},
        {QStringLiteral("undo"), Copy::undoTitle()},
        {QStringLiteral("review"), Copy::reviewTitle()},
        {QStringLiteral("move"), Copy::moveTitle()},
        {QStringLiteral("reviewHeading"), Copy::reviewHeading()},
        {QStringLiteral("close"), Copy::closeTitle()},
        {QStringLiteral("quitHint"), Copy::reviewQuitHint()},
    };
}

// ---- Actions ----

void BigForgottenScreenModel::appeared()
{
    if (m_store)
        m_store->open();
}

void BigForgottenScreenModel::left()
{
    if (m_store)
        m_store->leave();
}

void BigForgottenScreenModel::scan()
{
    if (m_store)
        m_store->scan(true);
}

void BigForgottenScreenModel::stop()
{
    if (m_store)
        m_store->stop(); // does nothing unless a scan runs
}

// Copies the query, changes one field and writes the whole back, so the other filters survive. The
// size, age, kind, location and toggle controls do the same.
void BigForgottenScreenModel::search(const QString& text)
{
    if (!m_store)
        return;
    Query query = m_store->query();
    query.nameContains = text;
    setQuery(query);
}

// An index outside the views is ignored, including the -1 a control may send when nothing is
// chosen.
void BigForgottenScreenModel::pickView(int index)
{
    const QList<ViewMode> views = allViewModes();
    if (!m_store || index < 0 || index >= views.size())
        return;
    // Goes through the store's own pickView, not through setQuery like the filters.
    m_store->pickView(views.at(index));
}

void BigForgottenScreenModel::chooseScope(int index)
{
    if (!m_store || index < 0 || index >= m_store->scopeChoices().size())
        return;
    // Taken as a copy, so the path passed on does not depend on the store's list staying unchanged
    // during the call.
    const ScopeChoice choice = m_store->scopeChoices().at(index);
    // An unavailable scope is listed but cannot be chosen, even if the control lets the click
    // through.
    if (choice.isAvailable)
        m_store->choose(choice.path);
}

void BigForgottenScreenModel::chooseFolder(const QString& path)
{
    if (m_store && !path.isEmpty())
        m_store->chooseFolder(path);
}

void BigForgottenScreenModel::chooseFolderAt(const QUrl& folder)
{
    // A URL that is not a local file has no path to scan and is dropped.
    if (folder.isLocalFile())
        chooseFolder(folder.toLocalFile());
}

QUrl BigForgottenScreenModel::homeUrl() const
{
    return m_store ? QUrl::fromLocalFile(m_store->home()) : QUrl();
}

void BigForgottenScreenModel::openPrivacySettings()
{
    SystemAccess::openPrivacySettings();
}

void BigForgottenScreenModel::scanAgain()
{
    scan();
}

void BigForgottenScreenModel::pickSize(int index)
{
    // The list is fetched before the check, so the bounds and the lookup use the same entries.
    const QList<qint64> sizes = Copy::sizeThresholds();
    if (!m_store || index < 0 || index >= sizes.size())
        return;
    Query query = m_store->query();
    query.thresholds.bytes = sizes.at(index);
    setQuery(query);
}

void BigForgottenScreenModel::pickAge(int index)
{
    const QList<int> months = Copy::ageMonths();
    if (!m_store || index < 0 || index >= months.size())
        return;
    Query query = m_store->query();
    query.thresholds.months = months.at(index);
    setQuery(query);
}

void BigForgottenScreenModel::setShowCloudOnly(bool on)
{
    if (!m_store)
        return;
    Query query = m_store->query();
    query.showCloudOnly = on;
    setQuery(query);
}

void BigForgottenScreenModel::pickKind(int index)
{
    const QList<Kind> kinds = allKinds();
    if (!m_store || index < 0 || index >= kinds.size())
        return;
    Query query = m_store->query();
    query.kind = kinds.at(index);
    setQuery(query);
}

void BigForgottenScreenModel::pickLocation(int index)
{
    const QList<LocationBucket> buckets = allLocationBuckets();
    if (!m_store || index < 0 || index >= buckets.size())
        return;
    Query query = m_store->query();
    query.location = buckets.at(index);
    setQuery(query);
}

void BigForgottenScreenModel::setHideUnindexed(bool on)
{
    if (!m_store)
        return;
    Query query = m_store->query();
    query.hideUnindexed = on;
    setQuery(query);
}

void BigForgottenScreenModel::clearFilters()
{
    if (m_store)
        setQuery(Copy::cleared(m_store->query()));
}

// Runs the button of the empty state. The state is worked out afresh, so the action follows the
// store as it is at the click.
void BigForgottenScreenModel::emptyAction()
{
    if (!m_store)
        return;
    const Copy::EmptyState state = Copy::emptyState(m_store->phase(), m_store->query(), m_store->cardCounts());
    switch (state.action) {
    case Copy::EmptyAction::scan: m_store->scan(true); break;
    case Copy::EmptyAction::clearFilters: clearFilters(); break;
    case Copy::EmptyAction::switchView:
        // The target view is optional; without one nothing happens. It is turned into an index
        // because pickView takes a position.
        if (state.view)
            pickView(int(allViewModes().indexOf(*state.view)));
        break;
    case Copy::EmptyAction::none: break;
    }
}

void BigForgottenScreenModel::toggle(const QString& key)
{
    // The key from QML is turned back into a file id; a key that yields none is ignored.
    if (const std::optional<ItemID> id = BigForgottenRowModel::idOf(key); id && m_store)
        m_store->toggle(*id);
}

void BigForgottenScreenModel::selectAll()
{
    if (!m_store)
        return;
    // The same test as in selectAllState: "off" means tick, "mixed" means clear.
    if (m_store->selection().isEmpty())
        m_store->selectAllInView();
    else
        m_store->clearSelection();
}

void BigForgottenScreenModel::reveal()
{
    if (m_store)
        m_store->revealSelection();
}

void BigForgottenScreenModel::revealInTrash()
{
    // The path is optional, so it is tested before it is dereferenced.
    if (m_store && m_store->trashRevealPath())
        TrashService::reveal({*m_store->trashRevealPath()});
}

void BigForgottenScreenModel::undo()
{
    if (m_store)
        m_store->undo();
}

void BigForgottenScreenModel::review()
{
    if (m_store)
        m_store->openReview();
}

void BigForgottenScreenModel::closeReview()
{
    if (m_store)
        m_store->closeReview();
}

void BigForgottenScreenModel::move()
{
    // Asked again here because the call can arrive by a route other than the button, or after the
    // state has changed.
    if (moveEnabled())
        m_store->requestTrash();
}

void BigForgottenScreenModel::rowAction(const QString& key, const QString& action)
{
    if (!m_store)
        return;
    // The key is looked up among the rows listed now, so a menu left open over a row that has
    // since gone does nothing. An unknown action also falls through without effect.
    const std::optional<Candidate> row = m_rows->candidate(key);
    if (!row)
        return;
    if (action == u"reveal") {
        TrashService::reveal({row->primaryPath});
    } else if (action == u"quickLook") {
        m_store->preview(*row);
    } else if (action == u"showInDiskMap") {
        // The callback is set from outside and may be empty. It receives the folder holding the
        // file, not the file itself.
        if (m_store->showInDiskMap)
            m_store->showInDiskMap(Copy::folder(row->primaryPath));
    } else if (action == u"uninstallInstead") {
        // The offer is checked again for this row, so the action cannot run for a file whose menu
        // should not have it.
        if (Copy::offersUninstall(*row) && m_store->uninstallInstead)
            m_store->uninstallInstead(row->primaryPath);
    }
}

void BigForgottenScreenModel::previewFirstTicked()
{
    if (!m_store)
        return;
    // First means first in the order selectedRows() returns; with nothing ticked the key press
    // does nothing.
    const QList<Candidate> ticked = m_store->selectedRows();
    if (!ticked.isEmpty())
        m_store->preview(ticked.first());
}

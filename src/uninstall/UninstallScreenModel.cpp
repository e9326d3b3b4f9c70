#include "uninstall/UninstallScreenModel.h"

#include "design/AppIcon.h"
#include "design/ConfirmPrompt.h"
#include "design/formats/ByteFormat.h"
#include "junk/CleanCopy.h"
#include "junk/rules/RunningAppProbe.h"
#include "leftovers/AppUsage.h"
#include "leftovers/LeftoverFiles.h"
#include "leftovers/PrivacyResetHistory.h"
#include "platform/Afterwards.h"
#include "platform/DefaultApplication.h"
#include "platform/SystemSettings.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashService.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// ---- Rows -------------------------------------------------------------------------------------------------

int UninstallAppRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant UninstallAppRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case KeyRole: return row.key;
    case NameRole: return row.name;
    case BundleIdRole: return row.bundleId;
    case LastUsedRole: return row.lastUsed;
    case LastUsedKindRole: return row.lastUsedKind;
    case SourceRole: return row.source;
    case SourceToneRole: return row.sourceTone;
    case SizeRole: return row.size;
    case CheckStateRole: return row.checkState;
    case FocusedRole: return row.focused;
    case MonogramRole: return row.monogram;
    case TintRole: return row.tint;
    default: return {};
    }
}

QHash<int, QByteArray> UninstallAppRows::roleNames() const
{
    return {{KeyRole, "key"},
            {NameRole, "name"},
            {BundleIdRole, "bundleId"},
            {LastUsedRole, "lastUsed"},
            {LastUsedKindRole, "lastUsedKind"},
            {SourceRole, "source"},
            {SourceToneRole, "sourceTone"},
            {SizeRole, "size"},
            {CheckStateRole, "checkState"},
            {FocusedRole, "focused"},
            {MonogramRole, "monogram"},
            {TintRole, "tint"}};
}

void UninstallAppRows::show(QList<Row> rows)
{
    const bool sameKeys = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                      [](const Row& a, const Row& b) { return a.key == b.key; });
    if (!sameKeys) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    // Only what changed is drawn again: the rows on screen re-read their roles.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) != m_rows.at(i)) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    m_rows = std::move(rows);
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first)), index(int(last)));
}

// ---- The model ---------------------------------------------------------------------------------------------

UninstallScreenModel::Desktop UninstallScreenModel::realDesktop()
{
    Desktop system;
    system.running = [] { return RunningAppProbe::current(); };
    system.reveal = [](const QStringList& paths) { TrashService::reveal(paths); };
    system.open = [](const QString& folder) {
        // Unit tests open nothing on the developer's desktop.
        if (!LarkspanRuntime::isRunningUnitTests())
            (void)DefaultApplication::open(folder);
    };
    system.openPrivacySettings = [] { (void)SystemAccess::openPrivacySettings(); };
    system.home = [] { return LarkspanRuntime::homeURL(); };
    return system;
}

UninstallScreenModel::UninstallScreenModel(QObject* parent) : UninstallScreenModel(realDesktop(), parent) {}

UninstallScreenModel::UninstallScreenModel(Desktop desktop, QObject* parent)
    : QObject(parent), m_desktop(std::move(desktop)), m_rows(new UninstallAppRows(this))
{
    m_refresh.setInterval(m_desktop.refreshMilliseconds);
    connect(&m_refresh, &QTimer::timeout, this, &UninstallScreenModel::refreshRunning);
}

void UninstallScreenModel::setStore(UninstallStore* store)
{
    if (store == m_store)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (m_store) {
        const auto schedule = [this] {
            // Several of the store's changes arrive together: one rebuild.
            if (m_rebuildQueued)
                return;
            m_rebuildQueued = true;
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        };
        for (auto signal : {&UninstallStore::appsChanged, &UninstallStore::selectionChanged,
                            &UninstallStore::focusedChanged, &UninstallStore::previewChanged,
                            &UninstallStore::searchTextChanged, &UninstallStore::filterChanged,
                            &UninstallStore::modeChanged, &UninstallStore::phaseChanged,
                            &UninstallStore::statusNoteChanged, &UninstallStore::lastResultChanged,
                            &UninstallStore::privacyResetChanged, &UninstallStore::forceEligibleChanged,
                            &UninstallStore::administratorHoldsChanged, &UninstallStore::passRunningChanged})
            m_connections << connect(m_store, signal, this, schedule);
        // What runs is looked at again after every quit attempt, and when
        // the list or the focus changes.
        for (auto signal : {&UninstallStore::runningRevisionChanged, &UninstallStore::appsChanged,
                            &UninstallStore::focusedChanged})
            m_connections << connect(m_store, signal, this, &UninstallScreenModel::refreshRunning);
        m_connections << connect(m_store, &UninstallStore::forceQuitPromptChanged, this, [this] {
            if (m_store && m_store->forceQuitPrompt() > 0)
                presentConsent();
        });
        // The store outlives the screen: an answer that changed while no
        // screen was up reaches it now.
        m_store->setFullDiskAccessDenied(m_fullDiskAccessDenied);
    }
    Q_EMIT storeChanged();
    rebuild();
}

void UninstallScreenModel::setFullDiskAccessDenied(bool denied)
{
    if (denied == m_fullDiskAccessDenied)
        return;
    m_fullDiskAccessDenied = denied;
    // The rows and the consent's counts follow the answer the pane shows.
    if (m_store)
        m_store->setFullDiskAccessDenied(denied);
    Q_EMIT changed();
}

void UninstallScreenModel::refreshRunning()
{
    withFreshRunning({});
}

void UninstallScreenModel::withFreshRunning(std::function<void()> then)
{
    const quint64 generation = ++m_runningGeneration;
    // Which running programs a protected bundle holds is read with them:
    // the texts of a force quit are worked out from both on this thread.
    QFuture<UninstallStore::RunningFacts> look =
        QtConcurrent::run([running = m_desktop.running] { return UninstallStore::runningFacts(running()); });
    afterwards(this, look, [this, generation, then](const UninstallStore::RunningFacts& facts) {
        // An older look that ends after a newer one is not shown.
        if (generation == m_runningGeneration) {
            m_running = facts;
            rebuild();
        }
        if (then)
            then();
    });
}

void UninstallScreenModel::rebuild()
{
    m_rebuildQueued = false;
    // The offer follows the last answer read for the bundle at once, and a
    // fresh read of its Info.plist (only in Reset mode) when it lands.
    const std::optional<ZiveApp> candidate = m_store ? m_store->privacyResetCandidate() : std::nullopt;
    m_showsPrivacyReset = candidate && m_privacyResettable.value(candidate->path, false);
    if (candidate)
        checkPrivacyReset(*candidate);
    rebuildRows();
    Q_EMIT changed();
}

void UninstallScreenModel::checkPrivacyReset(const ZiveApp& app)
{
    afterwards(this, QtConcurrent::run([app] { return UninstallStore::mayResetPrivacy(app); }),
               [this, path = app.path](bool resettable) {
                   m_privacyResettable.insert(path, resettable);
                   const std::optional<ZiveApp> candidate =
                       m_store ? m_store->privacyResetCandidate() : std::nullopt;
                   const bool shows = (candidate && candidate->path == path) ? resettable : m_showsPrivacyReset;
                   if (shows == m_showsPrivacyReset)
                       return;
                   m_showsPrivacyReset = shows;
                   Q_EMIT changed();
               });
}

void UninstallScreenModel::rebuildRows()
{
    QList<UninstallAppRows::Row> rows;
    if (m_store) {
        const QString focusedKey = m_store->focused() ? m_store->focused()->id() : QString();
        const QDateTime cutoff = AppUsage::unusedCutoff();
        for (const ZiveApp& app : m_store->filtered()) {
            UninstallAppRows::Row row;
            row.key = app.id();
            row.name = UninstallViewCopy::oneLine(app.name);
            row.bundleId = app.bundleId;
            if (isRunning(app)) {
                row.lastUsed = UninstallViewCopy::running();
                row.lastUsedKind = QStringLiteral("running");
            } else {
                const bool unused = app.lastUsedDate && *app.lastUsedDate < cutoff;
                row.lastUsed = UninstallViewCopy::lastUsedColumn(app.lastUsedLabel(), unused);
                row.lastUsedKind = unused ? QStringLiteral("unused") : QStringLiteral("plain");
            }
            row.source = UninstallViewCopy::sourcePill(app.source);
            row.sourceTone = UninstallViewCopy::sourceTone(app.source);
            row.size = app.size;
            row.checkState = m_store->selection().contains(row.key) ? QStringLiteral("on") : QStringLiteral("off");
            row.focused = row.key == focusedKey;
            row.monogram = app.monogram();
            row.tint = AppIcon::tintIndex(app.bundleId);
            rows.append(row);
        }
    }
    m_rows->show(std::move(rows));
}

std::optional<ZiveApp> UninstallScreenModel::app(const QString& key) const
{
    if (!m_store)
        return std::nullopt;
    for (const ZiveApp& app : m_store->apps()) {
        if (app.id() == key)
            return app;
    }
    return std::nullopt;
}

UninstallViewCopy::Mode UninstallScreenModel::mode() const
{
    if (!m_store)
        return UninstallViewCopy::Mode::uninstall;
    switch (m_store->mode()) {
    case UninstallStore::Mode::uninstall: return UninstallViewCopy::Mode::uninstall;
    case UninstallStore::Mode::reset: return UninstallViewCopy::Mode::reset;
    case UninstallStore::Mode::leftovers: return UninstallViewCopy::Mode::leftovers;
    }
    return UninstallViewCopy::Mode::uninstall;
}

bool UninstallScreenModel::isRunning(const ZiveApp& app) const
{
    const UninstallStore::QuitTargets targets = m_store->quitTargets(app);
    return AppQuitter::isRunning(m_running.snapshot, targets.ids, targets.paths);
}

bool UninstallScreenModel::forceWaiting() const
{
    return m_store && !UninstallStore::appsToForceQuit(m_store->selectedApps(), m_store->forceEligible()).isEmpty();
}

bool UninstallScreenModel::selectionRuns() const
{
    if (!m_store)
        return false;
    for (const ZiveApp& app : m_store->selectedApps()) {
        if (isRunning(app))
            return true;
    }
    return false;
}

// ---- Actions ------------------------------------------------------------------------------------------------------

void UninstallScreenModel::appeared()
{
    if (!m_store)
        return;
    (void)m_store->load();
    refreshRunning();
    m_refresh.start();
}

void UninstallScreenModel::rescan()
{
    if (m_store)
        (void)m_store->reload();
}

void UninstallScreenModel::pickMode(int index)
{
    if (!m_store || index < 0 || index > 2 || index == modeIndex())
        return;
    m_termsChanged = false;
    m_store->setMode(UninstallStore::Mode(index));
    (void)m_store->reload();
}

void UninstallScreenModel::pickFilter(int index)
{
    if (m_store && index >= 0 && index <= 2)
        m_store->setFilter(UninstallStore::Filter(index));
}

void UninstallScreenModel::search(const QString& text)
{
    if (m_store)
        m_store->setSearchText(text);
}

void UninstallScreenModel::toggle(const QString& key)
{
    if (m_presentingConsent)
        return;
    if (const std::optional<ZiveApp> found = app(key))
        m_store->toggle(*found);
}

void UninstallScreenModel::focus(const QString& key)
{
    if (const std::optional<ZiveApp> found = app(key))
        (void)m_store->focus(*found);
}

int UninstallScreenModel::step(int delta)
{
    const QList<UninstallAppRows::Row>& rows = m_rows->rows();
    if (!m_store || rows.isEmpty() || delta == 0)
        return -1;
    const int at = focusedRow();
    // With no focused row in the list, Down starts at the top and Up at the end.
    const int from = at >= 0 ? at : (delta > 0 ? -1 : int(rows.size()));
    const int to = std::clamp(from + delta, 0, int(rows.size()) - 1);
    if (to != at)
        focus(rows.at(to).key);
    return to;
}

void UninstallScreenModel::toggleFocused()
{
    const int at = focusedRow();
    if (at >= 0 && checkboxesEnabled())
        toggle(m_rows->rows().at(at).key);
}

void UninstallScreenModel::reveal(const QString& key)
{
    const std::optional<ZiveApp> found = app(key);
    if (found && !found->path.isEmpty())
        m_desktop.reveal({found->path});
}

void UninstallScreenModel::open(const QString& key)
{
    // Only a bundle folder is handed over, never a file that could run (nor
    // a link); what is at the path is read on the pool.
    const std::optional<ZiveApp> found = app(key);
    if (!found || found->path.isEmpty())
        return;
    const QString path = found->path;
    QFuture<bool> folder = QtConcurrent::run([path] {
        const std::optional<LeftoverFiles::Facts> facts = LeftoverFiles::facts(path);
        return facts && facts->isDirectory && !facts->isLink;
    });
    afterwards(this, folder, [this, path](bool isFolder) {
        if (isFolder)
            m_desktop.open(path);
    });
}

void UninstallScreenModel::toggleLeftover(const QString& path)
{
    if (m_store && !m_presentingConsent)
        m_store->toggleLeftover(path);
}

void UninstallScreenModel::presentConsent()
{
    if (!m_store || m_presentingConsent)
        return;
    m_presentingConsent = true;
    m_termsChanged = false;
    Q_EMIT changed();
    // The prompt names what runs now, not what ran at the last look.
    withFreshRunning([this] {
        const UninstallViewCopy::Proceed proceed = proceedAction();
        QPointer<UninstallScreenModel> self(this);
        // What the prompt names, taken as it is built: a pass starts only
        // while every term still holds.
        const Agreed agreed = agreedNow();
        ConfirmPrompt::present(confirmTitle(), confirmMessage(), proceed.title, proceed.destructive, nullptr,
                               [self, agreed](ConfirmPrompt::Choice choice) {
                                   if (!self)
                                       return;
                                   self->m_presentingConsent = false;
                                   Q_EMIT self->changed();
                                   if (!self->m_store)
                                       return;
                                   if (choice == ConfirmPrompt::Choice::cancel) {
                                       if (self->forceWaiting())
                                           self->m_store->cancelForceQuit();
                                       return;
                                   }
                                   // The prompt has closed before the work begins.
                                   QMetaObject::invokeMethod(
                                       self,
                                       [self, agreed] {
                                           if (self && self->m_store)
                                               self->startAgreedPass(agreed);
                                       },
                                       Qt::QueuedConnection);
                               });
    });
}

UninstallScreenModel::Agreed UninstallScreenModel::agreedNow() const
{
    Agreed agreed{m_store->currentTerms(), situation(), {}};
    agreed.consent.accessDenied = agreed.terms.accessDenied;
    for (const ZiveApp& app : std::as_const(agreed.terms.apps)) {
        if (isRunning(app))
            agreed.consent.running.insert(app.id());
    }
    if (agreed.situation == UninstallViewCopy::Situation::force)
        agreed.consent.closing = m_store->namesToForceQuit(
            UninstallStore::appsToForceQuit(agreed.terms.apps, m_store->forceEligible()), m_running);
    return agreed;
}

void UninstallScreenModel::startAgreedPass(const Agreed& agreed)
{
    // A mode picked, a selection, a tick or a review changed since the
    // prompt was built is not what the user agreed to: nothing starts, and
    // the list says so, so that they look again before they confirm again.
    // Asking again at once would put a prompt over the change they are
    // still making.
    // Full Disk Access granted or withdrawn meanwhile is no change of the
    // user's: the pass goes by what the prompt counted (and still leaves
    // what is denied now).
    UninstallStore::PassTerms now = m_store->currentTerms();
    now.accessDenied = agreed.terms.accessDenied;
    if (now != agreed.terms) {
        m_termsChanged = true;
        Q_EMIT changed();
        return;
    }
    // The pass is the one the prompt named, never one chosen again from
    // what runs now: a plain removal refuses a selection that runs, and a
    // quit pass asks to quit, or forces, only what the prompt named, so an
    // application started since is neither quit nor removed, and the store
    // says so. One that quit by itself meanwhile is simply removed.
    switch (agreed.situation) {
    case UninstallViewCopy::Situation::force:
        (void)m_store->quitThenRemove(true, agreed.consent);
        break;
    case UninstallViewCopy::Situation::quit:
        (void)m_store->quitThenRemove(false, agreed.consent);
        break;
    case UninstallViewCopy::Situation::plain:
        (void)m_store->removeSelected(agreed.consent);
        break;
    }
}

void UninstallScreenModel::presentPrivacyReset()
{
    if (!m_store || m_presentingConsent)
        return;
    // Offered only on an answer read for the bundle (the button shows on it).
    const std::optional<ZiveApp> target = m_store->privacyResetCandidate();
    if (!target || !m_privacyResettable.value(target->path, false))
        return;
    m_presentingConsent = true;
    Q_EMIT changed();
    QPointer<UninstallScreenModel> self(this);
    const ZiveApp app = *target;
    ConfirmPrompt::present(UninstallViewCopy::privacyResetTitle(), UninstallViewCopy::privacyResetMessage(app.name),
                           UninstallViewCopy::privacyResetAction(), false, nullptr,
                           [self, app](ConfirmPrompt::Choice choice) {
                               if (!self)
                                   return;
                               self->m_presentingConsent = false;
                               Q_EMIT self->changed();
                               if (choice != ConfirmPrompt::Choice::proceed || !self->m_store)
                                   return;
                               (void)self->m_store->resetPrivacyPermissions(
                                   app, PrivacyResetHistory::fileURL(self->m_desktop.home()));
                           });
}

void UninstallScreenModel::quitFocused()
{
    if (m_store)
        (void)m_store->quitFocused(false);
}

void UninstallScreenModel::forceQuitFocused()
{
    if (m_store)
        (void)m_store->quitFocused(true);
}

void UninstallScreenModel::cancelForceQuit()
{
    if (m_store)
        m_store->cancelForceQuit();
}

void UninstallScreenModel::showFocusedInFinder()
{
    if (m_store && m_store->focused() && !m_store->focused()->path.isEmpty())
        m_desktop.reveal({m_store->focused()->path});
}

bool UninstallScreenModel::opensSystemSettings()
{
    return SystemSettings::available();
}

void UninstallScreenModel::openPrivacySettings()
{
    m_desktop.openPrivacySettings();
}

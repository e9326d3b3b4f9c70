#include "uninstall/UninstallStore.h"

#include "design/formats/ByteFormat.h"
#include "engine/UninstallList.h"
#include "engine/ZiveCLI.h"
#include "leftovers/AppQuitter.h"
#include "leftovers/AppUsage.h"
#include "leftovers/LeftoverPathGuard.h"
#include "leftovers/LeftoverText.h"
#include "leftovers/OrphanLeftovers.h"
#include "platform/Afterwards.h"
#include "platform/LexicalPath.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/SystemAccess.h"
#include "uninstall/AppListAnnotation.h"
#include "uninstall/UninstallCopy.h"
#include "uninstall/UninstallSupport.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

using AppLeftovers::AppIdentity;
using AppLeftovers::LeftoverItem;
using UninstallSupport::finished;
using UninstallSupport::isSystemPath;
using UninstallSupport::readyValue;
using UninstallSupport::standardized;

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kListTimeLimit = 240s;
constexpr std::chrono::milliseconds kDryRunTimeLimit = 180s;

// Largest first by the given byte counts; equal sizes keep their order.
void sortBySize(QList<ZiveApp>& apps, const std::function<double(const ZiveApp&)>& bytes)
{
    std::stable_sort(apps.begin(), apps.end(),
                     [&](const ZiveApp& a, const ZiveApp& b) { return bytes(a) > bytes(b); });
}

double parsedBytes(const ZiveApp& app)
{
    return ByteFormat::parse(app.size).value_or(0);
}

// A row of the program's own list, completed from its bundle.
ZiveApp listedApp(const AppIdentity& identity, double bytes)
{
    ZiveApp app;
    app.name = identity.name;
    app.bundleId = identity.bundleID;
    app.path = identity.path;
    app.version = identity.version;
    app.source = QStringLiteral("App");
    app.size = ByteFormat::string(bytes);
    return AppListAnnotation::annotate(app, identity);
}

// Contains, ignoring case, both texts composed alike.
bool containsText(const QString& text, const QString& part)
{
    return LeftoverText::composed(text).contains(LeftoverText::composed(part), Qt::CaseInsensitive);
}

} // namespace

// What one reload found, made off the GUI thread.
struct UninstallStore::ListedRows {
    QList<ZiveApp> apps; // in list order
    QHash<QString, double> bytes;
    QHash<QString, AppIdentity> identities;
    QHash<QString, QList<LeftoverItem>> cachedItems;
    QList<AppIdentity> installed;
    bool partial = false;
    bool leftovers = false;
};

// ---- Construction and plain state ------------------------------------------------------

bool UninstallStore::administratorOwnedByDefault(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(standardized(path)).constData(), &st) != 0)
        return false;
    return st.st_uid == 0 && ::geteuid() != 0;
}

UninstallStore::SystemActions UninstallStore::realActions()
{
    SystemActions system;
    system.unloadAgent = [](const QString& plistPath, const QString& home) {
        return UserAgentUnload::bootout(plistPath, home);
    };
    system.finderMove = [](const QString& path) { return FinderTrashRunner::move(path); };
    system.privacyTool = PrivacyReset::systemRunner();
    return system;
}

UninstallStore::UninstallStore(AdministratorOwned administratorOwned, QObject* parent)
    : UninstallStore(std::move(administratorOwned), realActions(), parent)
{
}

UninstallStore::UninstallStore(AdministratorOwned administratorOwned, SystemActions actions, QObject* parent)
    : QObject(parent), m_administratorOwned(std::move(administratorOwned)), m_actions(std::move(actions))
{
    if (!m_administratorOwned)
        m_administratorOwned = administratorOwnedByDefault;
    const SystemActions real = realActions();
    if (!m_actions.unloadAgent)
        m_actions.unloadAgent = real.unloadAgent;
    if (!m_actions.finderMove)
        m_actions.finderMove = real.finderMove;
    if (!m_actions.privacyTool)
        m_actions.privacyTool = real.privacyTool;
}

UninstallStore::~UninstallStore() = default;

void UninstallStore::setApps(QList<ZiveApp> apps)
{
    m_apps = std::move(apps);
    Q_EMIT appsChanged();
}

void UninstallStore::clearPrivacyReset()
{
    const bool changed = m_privacyResetMessage.has_value() || m_privacyResetFailed;
    m_privacyResetMessage.reset();
    m_privacyResetFailed = false;
    if (changed)
        Q_EMIT privacyResetChanged();
}

void UninstallStore::setSelection(QSet<QString> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    setForceEligible({});
    clearPrivacyReset();
    Q_EMIT selectionChanged();
}

void UninstallStore::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void UninstallStore::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
}

void UninstallStore::setMode(Mode mode)
{
    if (m_passRunning) {
        m_modeAfterPass = mode;
        return;
    }
    if (mode == m_mode)
        return;
    m_mode = mode;
    setForceEligible({});
    clearPrivacyReset();
    Q_EMIT modeChanged();
}

void UninstallStore::setPhase(const LoadPhase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void UninstallStore::setStatusNote(const std::optional<QString>& note)
{
    if (note == m_statusNote)
        return;
    m_statusNote = note;
    Q_EMIT statusNoteChanged();
}

void UninstallStore::setLastResult(const std::optional<QString>& result)
{
    if (result == m_lastResult)
        return;
    m_lastResult = result;
    Q_EMIT lastResultChanged();
}

void UninstallStore::setPrivacyReset(const QString& message, bool failed)
{
    m_privacyResetMessage = message;
    m_privacyResetFailed = failed;
    Q_EMIT privacyResetChanged();
}

void UninstallStore::setForceEligible(QSet<QString> eligible)
{
    if (eligible == m_forceEligible)
        return;
    m_forceEligible = std::move(eligible);
    Q_EMIT forceEligibleChanged();
}

void UninstallStore::setPreview(std::optional<UninstallPreview> preview)
{
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    Q_EMIT previewChanged();
}

void UninstallStore::setFocused(std::optional<ZiveApp> focused)
{
    if (focused == m_focused)
        return;
    m_focused = std::move(focused);
    Q_EMIT focusedChanged();
}

void UninstallStore::toggle(const ZiveApp& app)
{
    if (isBusy() || m_passRunning)
        return;
    QSet<QString> selection = m_selection;
    if (!selection.remove(app.id()))
        selection.insert(app.id());
    setSelection(std::move(selection));
}

// ---- Derived values ---------------------------------------------------------------------

QList<ZiveApp> UninstallStore::selectedApps() const
{
    QList<ZiveApp> selected;
    for (const ZiveApp& app : m_apps) {
        if (m_selection.contains(app.id()))
            selected.append(app);
    }
    return selected;
}

bool UninstallStore::isHomebrewSource(const QString& source)
{
    return source.contains(QLatin1String("homebrew"), Qt::CaseInsensitive)
        || source.contains(QLatin1String("cask"), Qt::CaseInsensitive)
        || source.compare(QLatin1String("Brew"), Qt::CaseInsensitive) == 0;
}

QList<ZiveApp> UninstallStore::filtered() const
{
    return filtered(QDateTime::currentDateTime());
}

QList<ZiveApp> UninstallStore::filtered(const QDateTime& now) const
{
    const Filter filter = m_mode == Mode::leftovers ? Filter::all : m_filter;
    const QDateTime cutoff = AppUsage::unusedCutoff(now);
    QList<ZiveApp> shown;
    for (const ZiveApp& app : m_apps) {
        if (filter == Filter::homebrew && !isHomebrewSource(app.source))
            continue;
        if (filter == Filter::unused && !(app.lastUsedDate && *app.lastUsedDate < cutoff))
            continue;
        if (!m_searchText.isEmpty() && !containsText(app.name, m_searchText)
            && !containsText(app.bundleId, m_searchText))
            continue;
        shown.append(app);
    }
    return shown;
}

double UninstallStore::rowBytes(const ZiveApp& app) const
{
    const auto it = m_rowBytes.constFind(app.id());
    return it != m_rowBytes.cend() ? it.value() : parsedBytes(app);
}

double UninstallStore::selectedBytes() const
{
    double total = 0;
    for (const ZiveApp& app : selectedApps())
        total += rowBytes(app);
    return total;
}

double UninstallStore::totalBytes() const
{
    double total = 0;
    for (const ZiveApp& app : m_apps)
        total += rowBytes(app);
    return total;
}

// ---- Loading the list ------------------------------------------------------------------------

QFuture<void> UninstallStore::load()
{
    if (!m_apps.isEmpty() || m_phase.kind() != LoadPhase::Kind::idle)
        return finished();
    return reload();
}

QFuture<void> UninstallStore::reload()
{
    // A reload in the middle of a pass would publish a ready list under it
    // (ticks and the Trash button live again) and empty the caches it reads.
    if (m_passRunning) {
        if (!m_reloadAfterPass) {
            m_reloadAfterPass = std::make_shared<QPromise<void>>();
            m_reloadAfterPass->start();
        }
        return m_reloadAfterPass->future();
    }
    return reloadNow();
}

QFuture<void> UninstallStore::reloadNow()
{
    const quint64 generation = ++m_reloadGeneration;
    setPhase(LoadPhase::scanning(m_mode == Mode::leftovers ? UninstallCopy::scanningLeftovers()
                                                            : UninstallCopy::scanningApplications()));
    setStatusNote(std::nullopt);
    m_cachedItems.clear();
    m_identityCache.clear();
    AppLeftovers::clearEscapeAnswers();
    m_reviewedAppIDs.clear();
    setForceEligible({});
    const bool usesEngineList = !LarkspanRuntime::fixtureHome() && m_mode != Mode::leftovers;
    return usesEngineList ? reloadFromEngine(generation) : reloadNative(generation);
}

QFuture<void> UninstallStore::reloadFromEngine(quint64 generation)
{
    using Run = std::optional<Expected<CommandResult, ZiveCLIError>>;
    // A run the closing pool never started answers nothing: cancelled.
    QFuture<Run> run = QtConcurrent::run(ProcessWaitPool::pool(), [] {
        return Run(ZiveCLI::shared().run({QStringLiteral("uninstall"), QStringLiteral("--list")}, std::nullopt,
                                         kListTimeLimit));
    });
    return afterwards(this, run, [this, generation](const Run& result) -> QFuture<void> {
               if (generation != m_reloadGeneration)
                   return finished();
               const auto cancelled = [this] {
                   setPhase(m_apps.isEmpty() ? LoadPhase::idle() : LoadPhase::ready());
                   return finished();
               };
               const auto fail = [this](const QString& text) {
                   if (m_apps.isEmpty()) {
                       setFocused(std::nullopt);
                       setPreview(std::nullopt);
                   }
                   setStatusNote(text);
                   setPhase(LoadPhase::failed(text));
                   return finished();
               };
               if (!result)
                   return cancelled();
               if (!*result)
                   return fail(UninstallCopy::listFailure(result->error()));
               const CommandResult& output = result->value();
               const UninstallList::Outcome outcome =
                   UninstallList::parse(output.standardOutput, output.standardError, output.status);
               if (const auto* notice = std::get_if<UninstallList::Notice>(&outcome)) {
                   setApps({});
                   m_rowBytes.clear();
                   setSelection({});
                   setFocused(std::nullopt);
                   setPreview(std::nullopt);
                   setStatusNote(notice->text);
                   setPhase(LoadPhase::ready());
                   return finished();
               }
               if (const auto* failure = std::get_if<UninstallList::Failure>(&outcome))
                   return fail(failure->text);

               const UninstallList::Rows rows = std::get<UninstallList::Rows>(outcome);
               const AdministratorOwned owned = m_administratorOwned;
               const QString home = LarkspanRuntime::homeURL();
               // Reading bundles may ask the brew tool once: a wait on a child.
               QFuture<std::optional<ListedRows>> prepared =
                   QtConcurrent::run(ProcessWaitPool::pool(), [rows, owned, home] {
                       ListedRows listed;
                       listed.partial = rows.partial;
                       for (const AppListAnnotation::Prepared& each : AppListAnnotation::prepareAll(rows.apps)) {
                           ZiveApp app = each.app;
                           if (AppLeftovers::isAppleBundleID(app.bundleId) || isSystemPath(app.path)
                               || AppQuitter::isProtected(app.bundleId, app.path))
                               continue;
                           if (each.identity)
                               listed.identities.insert(app.id(), *each.identity);
                           app.ownedByAdministrator = owned(app.path);
                           listed.apps.append(app);
                       }
                       sortBySize(listed.apps, parsedBytes);
                       listed.installed = AppLeftovers::installedIdentities(home);
                       return std::optional<ListedRows>(std::move(listed));
                   });
               return afterwards(this, prepared,
                                 [this, generation, cancelled](const std::optional<ListedRows>& listed) {
                                     if (generation != m_reloadGeneration)
                                         return finished();
                                     if (!listed)
                                         return cancelled();
                                     return publishRows(*listed, false);
                                 })
                   .unwrap();
           })
        .unwrap();
}

QFuture<void> UninstallStore::reloadNative(quint64 generation)
{
    const QString home = LarkspanRuntime::homeURL();
    const bool leftovers = m_mode == Mode::leftovers;
    const AdministratorOwned owned = m_administratorOwned;
    QFuture<ListedRows> scan = QtConcurrent::run([home, leftovers, owned] {
        ListedRows listed;
        listed.leftovers = leftovers;
        // Every installed application, protected ones included: none of
        // them may ever be taken for another's leftovers or an orphan.
        listed.installed = AppLeftovers::installedIdentities(home);
        QList<AppIdentity> kept;
        for (const AppIdentity& identity : std::as_const(listed.installed)) {
            if (!AppQuitter::isProtected(identity.bundleID, identity.path))
                kept.append(identity);
        }
        if (leftovers) {
            // One row per identifier of an application that is gone, in
            // code-point order; each row's items keep the finder's order.
            QHash<QString, QList<LeftoverItem>> groups;
            QStringList identifiers;
            for (const LeftoverItem& item : AppLeftovers::orphanItems(home, listed.installed)) {
                if (!groups.contains(item.bundleID))
                    identifiers.append(item.bundleID);
                groups[item.bundleID].append(item);
            }
            LeftoverText::sortByScalar(identifiers);
            for (const QString& identifier : std::as_const(identifiers)) {
                double bytes = 0;
                for (const LeftoverItem& item : groups.value(identifier))
                    bytes += item.bytes;
                ZiveApp app;
                app.name = identifier;
                app.bundleId = identifier;
                app.source = QStringLiteral("Leftover");
                app.size = ByteFormat::string(bytes);
                app.ownedByAdministrator = owned(app.path);
                listed.bytes.insert(app.id(), bytes);
                listed.cachedItems.insert(app.id(), groups.value(identifier));
                listed.apps.append(app);
            }
            return listed;
        }
        for (const AppIdentity& identity : std::as_const(kept)) {
            double bytes = 0;
            for (const LeftoverItem& item : AppLeftovers::relatedItems(identity, home, true, listed.installed)) {
                if (item.isApplication) {
                    bytes = item.bytes;
                    break;
                }
            }
            ZiveApp app = listedApp(identity, bytes);
            app.ownedByAdministrator = owned(app.path);
            listed.identities.insert(app.id(), identity);
            listed.bytes.insert(app.id(), bytes);
            listed.apps.append(app);
        }
        sortBySize(listed.apps, [&](const ZiveApp& app) { return listed.bytes.value(app.id()); });
        return listed;
    });
    return afterwards(this, scan, [this, generation](const ListedRows& listed) {
               if (generation != m_reloadGeneration)
                   return finished();
               return publishRows(listed, true);
           })
        .unwrap();
}

QFuture<void> UninstallStore::publishRows(ListedRows rows, bool native)
{
    m_rowBytes = std::move(rows.bytes);
    for (auto it = rows.identities.cbegin(); it != rows.identities.cend(); ++it)
        m_identityCache.insert(it.key(), it.value());
    for (auto it = rows.cachedItems.cbegin(); it != rows.cachedItems.cend(); ++it)
        m_cachedItems.insert(it.key(), it.value());
    m_installed = std::move(rows.installed);
    setApps(std::move(rows.apps));

    if (native) {
        QSet<QString> kept;
        for (const ZiveApp& app : std::as_const(m_apps)) {
            if (m_selection.contains(app.id()))
                kept.insert(app.id());
        }
        setSelection(std::move(kept));
    }
    restoreFocus();
    if (native) {
        setPreview(std::nullopt);
        if (m_apps.isEmpty())
            setStatusNote(m_mode == Mode::leftovers ? UninstallCopy::noLeftovers() : UninstallCopy::noApplications());
    } else {
        setStatusNote(rows.partial ? std::optional<QString>(UninstallCopy::partialList()) : std::nullopt);
    }
    setPhase(LoadPhase::ready());
    return loadFocusedPreview();
}

void UninstallStore::restoreFocus()
{
    if (m_focused) {
        const QString key = m_focused->id();
        for (const ZiveApp& app : std::as_const(m_apps)) {
            if (app.id() == key) {
                setFocused(app);
                return;
            }
        }
    }
    setFocused(m_apps.isEmpty() ? std::nullopt : std::optional<ZiveApp>(m_apps.first()));
}

QFuture<void> UninstallStore::loadFocusedPreview()
{
    return m_focused ? loadPreview(*m_focused) : finished();
}

QList<AppIdentity> UninstallStore::installedIdentities() const
{
    QList<AppIdentity> installed = m_installed;
    for (const AppIdentity& identity : m_identityCache)
        installed.append(identity);
    return installed;
}

// ---- Passes ---------------------------------------------------------------------------------------

UninstallStore::PassTerms UninstallStore::currentTerms() const
{
    return PassTerms{selectedApps(), m_mode, m_leftoverSelection, m_reviewedAppIDs};
}

bool UninstallStore::beginPass()
{
    if (m_passRunning)
        return false;
    m_passRunning = true;
    Q_EMIT passRunningChanged();
    return true;
}

void UninstallStore::applyModeAfterPass()
{
    if (const std::optional<Mode> mode = std::exchange(m_modeAfterPass, std::nullopt)) {
        const bool running = std::exchange(m_passRunning, false);
        setMode(*mode);
        m_passRunning = running;
    }
}

QFuture<void> UninstallStore::closingReload()
{
    const std::shared_ptr<QPromise<void>> waiting = std::exchange(m_reloadAfterPass, nullptr);
    return afterwards(this, reloadNow(), [waiting] {
        if (waiting)
            waiting->finish();
    });
}

void UninstallStore::endPass()
{
    applyModeAfterPass();
    m_passRunning = false;
    Q_EMIT passRunningChanged();
    if (m_reloadAfterPass)
        (void)closingReload();
}

// ---- The leftover preview ---------------------------------------------------------------------

bool UninstallStore::scansLibrary()
{
    return LarkspanRuntime::fixtureHome().has_value() || !LarkspanRuntime::isRunningUnitTests();
}

QFuture<void> UninstallStore::focus(const ZiveApp& app)
{
    setForceEligible({});
    setFocused(app);
    setPreview(std::nullopt);
    return loadPreview(app);
}

QFuture<AppIdentity> UninstallStore::refreshedIdentity(const ZiveApp& app)
{
    const QString key = app.id();
    std::optional<AppIdentity> cached;
    if (const auto it = m_identityCache.constFind(key); it != m_identityCache.cend())
        cached = it.value();
    QList<AppIdentity> others;
    for (const AppIdentity& identity : std::as_const(m_identityCache)) {
        if (identity.path != app.path && (!cached || identity.path != cached->path))
            others.append(identity);
    }
    QFuture<AppIdentity> work = QtConcurrent::run([app, cached, others] {
        const QString stamp = AppLeftovers::bundleStamp(app.path);
        if (cached && !stamp.isEmpty() && cached->bundleStamp == stamp)
            return *cached;
        std::optional<AppIdentity> read;
        if (!app.path.isEmpty())
            read = AppLeftovers::readIdentity(app.path);
        AppIdentity identity;
        if (read) {
            identity = *read;
        } else {
            identity.name = app.name;
            identity.bundleID = app.bundleId;
            identity.version = app.version;
            identity.path = app.path;
        }
        if (identity.bundleStamp.isEmpty())
            identity.bundleStamp = stamp;
        QList<AppIdentity> all{identity};
        all.append(others);
        const QString own = standardized(app.path);
        for (const AppIdentity& reconciled : AppLeftovers::reconcileSharedHelpers(all)) {
            if (reconciled.path == own || reconciled.path == identity.path)
                return reconciled;
        }
        return identity;
    });
    return afterwards(this, work, [this, key](const AppIdentity& identity) {
        m_identityCache.insert(key, identity);
        return identity;
    });
}

QFuture<void> UninstallStore::loadPreview(const ZiveApp& app)
{
    const QString home = LarkspanRuntime::homeURL();
    const auto publish = [this, app](const QList<LeftoverItem>& items) {
        // Written even when a reload emptied the caches meanwhile: the
        // finished search lands in the fresh ones.
        m_cachedItems.insert(app.id(), items);
        if (m_focused && m_focused->id() == app.id()) {
            m_reviewedAppIDs.insert(app.id());
            setPreview(makePreview(app, items));
        }
    };
    return afterwards(this, refreshedIdentity(app), [this, app, home, publish](const AppIdentity& identity) {
               QFuture<QList<LeftoverItem>> found;
               const QList<LeftoverItem> cached = m_cachedItems.value(app.id());
               if (!cached.isEmpty()) {
                   found = readyValue(cached);
               } else if (scansLibrary() && m_mode != Mode::leftovers
                          && !AppLeftovers::isAppleBundleID(identity.bundleID) && !isSystemPath(identity.path)) {
                   const bool includeApplication = m_mode == Mode::uninstall;
                   const QList<AppIdentity> installed = installedIdentities();
                   found = QtConcurrent::run([identity, home, includeApplication, installed] {
                       return AppLeftovers::relatedItems(identity, home, includeApplication, installed);
                   });
               } else {
                   found = readyValue(QList<LeftoverItem>());
               }
               return afterwards(this, found,
                                 [this, app, identity, home, publish](const QList<LeftoverItem>& items) -> QFuture<void> {
                                     if (LarkspanRuntime::fixtureHome() || m_mode == Mode::leftovers) {
                                         publish(items);
                                         return finished();
                                     }
                                     using Merged = std::optional<QList<LeftoverItem>>;
                                     const bool includeApplication = m_mode == Mode::uninstall;
                                     const QList<AppIdentity> installed = installedIdentities();
                                     QFuture<Merged> merged = QtConcurrent::run(
                                         ProcessWaitPool::pool(),
                                         [items, app, identity, home, includeApplication, installed] {
                                             return Merged(mergeDryRun(items, app, identity, home,
                                                                       includeApplication, installed));
                                         });
                                     return afterwards(this, merged, [items, publish](const Merged& result) {
                                         publish(result.value_or(items));
                                     });
                                 })
                   .unwrap();
           })
        .unwrap();
}

QList<LeftoverItem> UninstallStore::mergeDryRun(const QList<LeftoverItem>& items, const ZiveApp& app,
                                                const AppIdentity& identity, const QString& home,
                                                bool includeApplication, const QList<AppIdentity>& installed)
{
    const QString name = app.uninstallName.isEmpty() ? app.name : app.uninstallName;
    // A name the runner refuses (one read as an option, say) leaves the
    // native items as they are, as every failed run does.
    const Expected<CommandResult, ZiveCLIError> run = ZiveCLI::shared().run(
        {QStringLiteral("uninstall"), QStringLiteral("--dry-run"), name}, QStringLiteral("y\n"), kDryRunTimeLimit);
    if (!run)
        return items;
    QString transcript = run->standardOutput;
    if (!run->standardError.isEmpty())
        transcript += QLatin1Char('\n') + run->standardError;

    QList<LeftoverItem> merged = items;
    QSet<QString> seen;
    for (const LeftoverItem& item : items)
        seen.insert(item.path);
    for (const UninstallPreview::Leftover& reported : parsePreview(transcript, app.path).leftovers) {
        const std::optional<LeftoverItem> adopted =
            AppLeftovers::adopting(reported.path, identity, home, includeApplication, installed);
        if (!adopted || seen.contains(adopted->path))
            continue;
        seen.insert(adopted->path);
        merged.append(*adopted);
    }
    return merged;
}

namespace {

// One item's preview row, given whether Full Disk Access is denied.
UninstallPreview::Leftover presented(const LeftoverItem& item, bool accessDenied, const QString& home,
                                     const QHash<QString, bool>& ticks)
{
    UninstallPreview::Leftover leftover;
    leftover.path = item.path;
    leftover.bytes = item.bytes;
    leftover.category = item.category;
    leftover.confidence = item.confidence;
    leftover.isPersonal = item.isPersonal;
    leftover.isApplication = item.isApplication;
    leftover.bundleID = item.bundleID;

    AppLeftovers::GuardFacts facts;
    facts.missingFullDiskAccess = item.needsFullDiskAccess && accessDenied;
    const std::optional<AppLeftovers::LeftoverRefusal> refusal = AppLeftovers::pathRefusal(item.path, home, true, facts);
    if (refusal || item.needsAdministrator) {
        leftover.isLocked = true;
        leftover.lockReason =
            item.needsAdministrator ? UninstallCopy::needsAdministrator() : UninstallCopy::refusalText(*refusal);
        return leftover;
    }
    leftover.isSelected = UninstallStore::isTicked(item, ticks);
    return leftover;
}

bool accessDenied()
{
    return SystemAccess::fullDiskAccess() == FullDiskAccess::Denied;
}

} // namespace

UninstallPreview::Leftover UninstallStore::present(const LeftoverItem& item) const
{
    return presented(item, accessDenied(), LarkspanRuntime::homeURL(), m_leftoverSelection);
}

UninstallPreview::Leftover UninstallStore::present(const LeftoverItem& item, bool accessDenied) const
{
    return presented(item, accessDenied, LarkspanRuntime::homeURL(), m_leftoverSelection);
}

UninstallPreview::Leftover UninstallStore::present(const LeftoverItem& item, bool accessDenied,
                                                   const QHash<QString, bool>& ticks) const
{
    return presented(item, accessDenied, LarkspanRuntime::homeURL(), ticks);
}

bool UninstallStore::isTicked(const LeftoverItem& item, const QHash<QString, bool>& ticks)
{
    const auto tick = ticks.constFind(item.path);
    if (tick != ticks.cend())
        return tick.value();
    return !item.suppressDefaultSelection && item.confidence == AppLeftovers::LeftoverConfidence::high
        && !item.isPersonal;
}

UninstallPreview UninstallStore::makePreview(const ZiveApp& app, const QList<LeftoverItem>& items) const
{
    UninstallPreview preview;
    preview.appPath = app.path;
    // Full Disk Access is asked once for the whole list.
    const bool denied = accessDenied();
    const QString home = LarkspanRuntime::homeURL();
    for (const LeftoverItem& item : items)
        preview.leftovers.append(presented(item, denied, home, m_leftoverSelection));
    return preview;
}

void UninstallStore::toggleLeftover(const QString& path)
{
    if (isBusy() || m_passRunning || !m_preview)
        return;
    const auto it = std::find_if(m_preview->leftovers.cbegin(), m_preview->leftovers.cend(),
                                 [&](const UninstallPreview::Leftover& leftover) { return leftover.path == path; });
    if (it == m_preview->leftovers.cend() || it->isLocked)
        return;
    m_leftoverSelection.insert(path, !it->isSelected);
    if (m_focused)
        setPreview(makePreview(*m_focused, m_cachedItems.value(m_focused->id())));
}

UninstallStore::QuitTargets UninstallStore::quitTargets(const ZiveApp& app) const
{
    QuitTargets targets;
    if (const auto it = m_identityCache.constFind(app.id()); it != m_identityCache.cend())
        targets.ids = it->matchIDs();
    if (targets.ids.isEmpty() && !app.bundleId.isEmpty())
        targets.ids = {app.bundleId};
    if (!app.path.isEmpty())
        targets.paths = {app.path};
    return targets;
}

int UninstallStore::removableCount(const ZiveApp& app) const
{
    const bool denied = accessDenied();
    const QString home = LarkspanRuntime::homeURL();
    int count = 0;
    for (const LeftoverItem& item : m_cachedItems.value(app.id())) {
        if (item.needsAdministrator || (m_mode == Mode::reset && item.isApplication))
            continue;
        const UninstallPreview::Leftover row = presented(item, denied, home, m_leftoverSelection);
        if (row.isSelected && !row.isLocked)
            ++count;
    }
    return count;
}

QString UninstallStore::reviewSummary() const
{
    QStringList lines;
    for (const ZiveApp& app : selectedApps()) {
        if (m_reviewedAppIDs.contains(app.id()))
            lines.append(UninstallCopy::reviewedLine(app.name, removableCount(app)));
        else
            lines.append(UninstallCopy::unreviewedLine(app.name, m_mode == Mode::uninstall));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- Privacy reset -------------------------------------------------------------------------------------

std::optional<ZiveApp> UninstallStore::privacyResetApp() const
{
    if (m_mode != Mode::reset)
        return std::nullopt;
    std::optional<ZiveApp> candidate;
    if (m_selection.size() == 1) {
        for (const ZiveApp& app : m_apps) {
            if (m_selection.contains(app.id())) {
                candidate = app;
                break;
            }
        }
    } else if (m_selection.isEmpty()) {
        candidate = m_focused;
    }
    if (!candidate)
        return std::nullopt;
    const std::optional<QString> identifier = PrivacyReset::bundleIdentifier(candidate->path);
    if (!identifier || PrivacyReset::refusal(*identifier))
        return std::nullopt;
    return candidate;
}

QFuture<PrivacyReset::Outcome> UninstallStore::resetPrivacyPermissions(const ZiveApp& app, const QString& historyURL)
{
    const PrivacyReset::Runner tool = m_actions.privacyTool;
    // The tool is a child process: its wait goes with the others'.
    using Answer = std::optional<PrivacyReset::Outcome>;
    QFuture<Answer> reset = QtConcurrent::run(ProcessWaitPool::pool(), [app, historyURL, tool] {
        const QString identifier = PrivacyReset::bundleIdentifier(app.path).value_or(QString());
        return Answer(PrivacyReset::reset(app.name, identifier, QDateTime::currentDateTimeUtc(), historyURL, tool));
    });
    return afterwards(this, reset, [this](const Answer& outcome) {
        // A reset the ending application never ran reports nothing.
        if (!outcome)
            return PrivacyReset::Outcome{PrivacyReset::Outcome::Unavailable{}};
        setPrivacyReset(outcome->userText(), !outcome->succeeded());
        return *outcome;
    });
}

// Listing the applications of the mode: the engine's list completed from
// the bundles, or the program's own scan of the applications folders (and
// of what removed applications left), published under a generation.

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
using UninstallSupport::parsedBytes;
using UninstallSupport::readyValue;
using UninstallSupport::standardized;

namespace {

using namespace std::chrono_literals;

// Limit for the engine's whole list run, four minutes. A run that exceeds it can only reach the
// store as an error or as output to parse, never as rows published late under a newer generation.
constexpr std::chrono::milliseconds kListTimeLimit = 240s;

// Largest first by the given byte counts; equal sizes keep their order.
void sortBySize(QList<ZiveApp>& apps, const std::function<double(const ZiveApp&)>& bytes)
{
    // The comparison must stay strictly greater: with >= two equal sizes would each sort before
    // the other, which std::stable_sort does not allow. Sizes 5, 9, 5 become 9, 5, 5 with the two
    // fives in their first order. The callback runs twice per comparison, so it should be cheap.
    std::stable_sort(apps.begin(), apps.end(),
                     [&](const ZiveApp& a, const ZiveApp& b) { return bytes(a) > bytes(b); });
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
    // The row carries its size as text only. The number itself is kept by the caller in
    // ListedRows::bytes.
    app.size = ByteFormat::string(bytes);
    return AppListAnnotation::annotate(app, identity);
}

} // namespace

// What one reload found, made off the GUI thread.
struct UninstallStore::ListedRows {
    QList<ZiveApp> apps; // in list order
    // Keyed by ZiveApp::id(), as the two hashes below are. Only the native scan fills it; the
    // engine's rows leave it empty.
    QHash<QString, double> bytes;
    QHash<QString, AppIdentity> identities;
    // Filled only in leftovers mode, where the scan that makes the rows has already found their
    // items.
    QHash<QString, QList<LeftoverItem>> cachedItems;
    // Includes applications that get no row, because the leftover finder needs to know every owner
    // a file could have.
    QList<AppIdentity> installed;
    // Set only from the engine's answer; it becomes the partial-list note in publishRows.
    bool partial = false;
    bool leftovers = false;
};

// ---- Loading the list ------------------------------------------------------------------------

QFuture<void> UninstallStore::load()
{
    // Loads only from the idle phase with no rows, so repeated calls are harmless. After a failure
    // the phase is no longer idle, and only reload() tries again.
    if (!m_apps.isEmpty() || m_phase.kind() != LoadPhase::Kind::idle)
        return finished();
    return reload();
}

QFuture<void> UninstallStore::reload()
{
    // A reload in the middle of a pass would publish a ready list under it
    // (ticks and the Trash button live again) and empty the caches it reads.
    if (m_passRunning) {
        // Requests made during one pass share a single promise: three calls give three futures of
        // the same promise, and one later reload can answer them all. The futures stay pending
        // until that promise is finished or destroyed.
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
    // Each reload takes a new number, and its continuations compare it with the current one before
    // they publish. If reload 4 starts while 3 is still scanning, 3 finds 4 in the member and
    // drops its result.
    const quint64 generation = ++m_reloadGeneration;
    setPhase(LoadPhase::scanning(m_mode == Mode::leftovers ? UninstallCopy::scanningLeftovers()
                                                            : UninstallCopy::scanningApplications()));
    setStatusNote(std::nullopt);
    // Everything derived from the previous listing goes together: a reviewed mark without its
    // cached items and path answers would describe rows that can no longer be drawn. m_apps and
    // m_installed stay until new rows are published, so a cancelled or failed reload still has the
    // old list.
    m_cachedItems.clear();
    m_pathRefusals.clear();
    m_identityCache.clear();
    AppLeftovers::clearEscapeAnswers();
    m_reviewedAppIDs.clear();
    setForceEligible({});
    // Leftovers mode lists applications that are gone, which the program finds itself. A fixture
    // home also takes the native scan, so the engine is not run for it.
    const bool usesEngineList = !LarkspanRuntime::fixtureHome() && m_mode != Mode::leftovers;
    return usesEngineList ? reloadFromEngine(generation) : reloadNative(generation);
}

// The answer is unpacked in layers: an empty optional means the task never ran, an error inside it
// means the command failed, and only a command result reaches the parser. The parser in turn gives
// a notice, a failure or rows.
QFuture<void> UninstallStore::reloadFromEngine(quint64 generation)
{
    using Run = std::optional<Expected<CommandResult, ZiveCLIError>>;
    // A run the closing pool never started answers nothing: cancelled.
    QFuture<Run> run = QtConcurrent::run(ProcessWaitPool::pool(), [] {
        return Run(ZiveCLI::shared().run({QStringLiteral("uninstall"), QStringLiteral("--list")}, std::nullopt,
                                         kListTimeLimit));
    });
    return afterwards(this, run, [this, generation](const Run& result) -> QFuture<void> {
               // A superseded run leaves the phase and the note alone, since they now belong to
               // the newer reload.
               if (generation != m_reloadGeneration)
                   return finished();
               const auto cancelled = [this] {
                   // With rows left from an earlier load the list counts as ready again. With none
                   // the phase returns to idle, which lets load() start anew.
                   setPhase(m_apps.isEmpty() ? LoadPhase::idle() : LoadPhase::ready());
                   return finished();
               };
               const auto fail = [this](const QString& text) {
                   // Old rows survive a failure together with their focus and preview. Only when
                   // there are no rows are focus and preview dropped, as nothing could stand
                   // behind them.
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
               // A notice is a valid answer without rows, so the list is emptied and the phase
               // becomes ready, not failed, with the text as the status note.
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
               // The task below gets copies and does not capture the store, so it touches no
               // member from the pool's thread.
               const AdministratorOwned owned = m_administratorOwned;
               const QString home = LarkspanRuntime::homeURL();
               // Reading bundles may ask the brew tool once: a wait on a child.
               QFuture<std::optional<ListedRows>> prepared =
                   QtConcurrent::run(ProcessWaitPool::pool(), [rows, owned, home] {
                       ListedRows listed;
                       listed.partial = rows.partial;
                       for (const AppListAnnotation::Prepared& each : AppListAnnotation::prepareAll(rows.apps)) {
                           ZiveApp app = each.app;
                           // Apple's own, system and protected applications get no row at all.
                           // They still count as owners through the installed list read below.
                           if (AppLeftovers::isAppleBundleID(app.bundleId) || isSystemPath(app.path)
                               || AppQuitter::isProtected(app.bundleId, app.path))
                               continue;
                           // A bundle without a readable identity keeps its row;
                           // refreshedIdentity() tries again when the row is previewed.
                           if (each.identity)
                               listed.identities.insert(app.id(), *each.identity);
                           app.ownedByAdministrator = owned(app.path);
                           listed.apps.append(app);
                       }
                       // There are no separate byte counts on this path, so the order comes from
                       // what parsedBytes reads from each row.
                       sortBySize(listed.apps, parsedBytes);
                       listed.installed = AppLeftovers::installedIdentities(home);
                       return std::optional<ListedRows>(std::move(listed));
                   });
               return afterwards(this, prepared,
                                 [this, generation, cancelled](const std::optional<ListedRows>& listed) {
                                     // Checked a second time because another reload may have begun
                                     // while the bundles were being read.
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
        // Protected applications are left out of the rows only. The finder below is still given
        // the full installed list.
        QList<AppIdentity> kept;
        for (const AppIdentity& identity : std::as_const(listed.installed)) {
            if (!AppQuitter::isProtected(identity.bundleID, identity.path))
                kept.append(identity);
        }
        if (leftovers) {
            // One row per identifier of an application that is gone, in
            // code-point order; each row's items keep the finder's order.
            QHash<QString, QList<LeftoverItem>> groups;
            // A QHash has no dependable order, so the identifiers are collected apart. Items of b,
            // a, b give the list b, a and two groups, and sorting then puts a first.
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
                // No bundle is left to read, so the identifier serves as the name and the path
                // stays empty. Later code takes an empty path as the sign that there is nothing to
                // read or quit by path.
                ZiveApp app;
                app.name = identifier;
                app.bundleId = identifier;
                app.source = QStringLiteral("Leftover");
                app.size = ByteFormat::string(bytes);
                app.ownedByAdministrator = owned(app.path);
                listed.bytes.insert(app.id(), bytes);
                // Kept so that loadPreview() finds the items ready and needs no second search.
                listed.cachedItems.insert(app.id(), groups.value(identifier));
                listed.apps.append(app);
            }
            // Leftover rows return here in identifier order; the sort by size below applies to
            // applications only.
            return listed;
        }
        for (const AppIdentity& identity : std::as_const(kept)) {
            double bytes = 0;
            // The row's size is that of the application item alone. With a bundle of 300 MB and
            // caches of 20 MB the row shows 300 MB, and it shows zero if the finder returns no
            // application item.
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
        // Sorts by the exact counts recorded above, so two applications whose sizes read alike as
        // text are still put in their true order.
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
    // Replaced as a whole, so after an engine listing no byte counts of an earlier native scan
    // remain.
    m_rowBytes = std::move(rows.bytes);
    // Merged into the cache that reloadNow() emptied. An identity stored by a preview that ended
    // meanwhile survives unless the new listing has the same key. These caches must be filled
    // before loadFocusedPreview() below, which starts from them.
    for (auto it = rows.identities.cbegin(); it != rows.identities.cend(); ++it)
        m_identityCache.insert(it.key(), it.value());
    for (auto it = rows.cachedItems.cbegin(); it != rows.cachedItems.cend(); ++it)
        m_cachedItems.insert(it.key(), it.value());
    m_installed = std::move(rows.installed);
    setApps(std::move(rows.apps));

    if (native) {
        // Ticks survive only for rows still listed: with A and B selected and a new list of A and
        // C, A alone stays selected.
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
        // The flag is still valid here, as only the containers were moved out of rows.
        setStatusNote(rows.partial ? std::optional<QString>(UninstallCopy::partialList()) : std::nullopt);
    }
    // The list is usable before the preview is. The returned future finishes only once the focused
    // row's preview has loaded.
    setPhase(LoadPhase::ready());
    return loadFocusedPreview();
}

void UninstallStore::restoreFocus()
{
    // Matches by id but stores the new row, so the focus takes up a changed size or version. If
    // the row is gone the first one is focused, and an empty list clears the focus.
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
    // Joins the last scan with identities read since. An application known to both appears twice,
    // so callers get a list to search and not a count of applications.
    QList<AppIdentity> installed = m_installed;
    for (const AppIdentity& identity : m_identityCache)
        installed.append(identity);
    return installed;
}

// One application's leftover preview: its identity as it is now, the
// leftover finder's items and the engine's dry run, each row presented with
// its lock and tick.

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

// Limit for one application's dry run, three minutes. It is waited for before the preview appears,
// so it bounds how long the native items can be held back.
constexpr std::chrono::milliseconds kDryRunTimeLimit = 180s;

} // namespace

// ---- The leftover preview ---------------------------------------------------------------------

bool UninstallStore::scansLibrary()
{
    // True in normal use, and under unit tests only with a fixture home. A test without one
    // therefore never searches the real library folders.
    return LarkspanRuntime::fixtureHome().has_value() || !LarkspanRuntime::isRunningUnitTests();
}

QFuture<void> UninstallStore::focus(const ZiveApp& app)
{
    // The focus changes before the search starts, because loadPreview() publishes only for the
    // application in focus. Clearing the preview at once keeps the former application's rows from
    // standing under the new one.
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
    // The application's own entry is left out by its current and its cached path. Otherwise a
    // moved bundle would take part in the reconciling below twice, once as its old self.
    QList<AppIdentity> others;
    for (const AppIdentity& identity : std::as_const(m_identityCache)) {
        if (identity.path != app.path && (!cached || identity.path != cached->path))
            others.append(identity);
    }
    QFuture<AppIdentity> work = QtConcurrent::run([app, cached, others] {
        const QString stamp = AppLeftovers::bundleStamp(app.path);
        // The cached identity is reused only while the bundle's stamp is unchanged. An empty stamp
        // proves nothing, so it leads to a new read.
        if (cached && !stamp.isEmpty() && cached->bundleStamp == stamp)
            return *cached;
        std::optional<AppIdentity> read;
        // Leftover rows have no path and unreadable bundles give no identity; both fall back to
        // what the row itself says.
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
        // Gives the identity the stamp taken before the read. Without one the next call could not
        // recognise it as current and would read the bundle again.
        if (identity.bundleStamp.isEmpty())
            identity.bundleStamp = stamp;
        // The identity is reconciled together with the others, since helpers shared between
        // applications can only be told by comparing them. The result is then picked by path, in
        // standardized form or as read, and the identity stands unreconciled if neither matches.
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
        // Stored under the row's id and not the identity's path, so later lookups by row find it.
        m_identityCache.insert(key, identity);
        return identity;
    });
}

QFuture<void> UninstallStore::loadPreview(const ZiveApp& app)
{
    const QString home = LarkspanRuntime::homeURL();
    // Last step of the preview, shared by the path with a dry run and the one without: read the
    // locks on a pool thread, then store locks and items, then draw.
    const auto publish = [this, app, home](const QList<LeftoverItem>& items) {
        // The items' locks are read here, off the GUI thread, and kept with
        // them: the preview, its ticks and the summary are drawn from those.
        QFuture<ItemLocks> locks = QtConcurrent::run([items, home] { return readLocks(items, home); });
        return afterwards(this, locks, [this, app, items](const ItemLocks& read) {
            // Written even when a reload emptied the caches meanwhile: the
            // finished search lands in the fresh ones.
            keepLocks(read);
            m_cachedItems.insert(app.id(), items);
            // The user may have moved on during the search. The items are cached all the same, but
            // only the application still in focus is drawn and marked as reviewed.
            if (m_focused && m_focused->id() == app.id()) {
                m_reviewedAppIDs.insert(app.id());
                // Relies on the locks kept just above: makePreview() reads nothing from disk and
                // locks each item that has no kept answer.
                setPreview(makePreview(app, items));
            }
        });
    };
    return afterwards(this, refreshedIdentity(app), [this, app, home, publish](const AppIdentity& identity) {
               QFuture<QList<LeftoverItem>> found;
               const QList<LeftoverItem> cached = m_cachedItems.value(app.id());
               // An empty list counts as not cached, so an application for which nothing was found
               // is searched again at its next preview.
               if (!cached.isEmpty()) {
                   found = readyValue(cached);
               } else if (scansLibrary() && m_mode != Mode::leftovers
                          && !AppLeftovers::isAppleBundleID(identity.bundleID) && !isSystemPath(identity.path)) {
                   // Only uninstall mode asks for the application itself among the items.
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
                                     if (LarkspanRuntime::fixtureHome() || m_mode == Mode::leftovers)
                                         return publish(items);
                                     using Merged = std::optional<QList<LeftoverItem>>;
                                     const bool includeApplication = m_mode == Mode::uninstall;
                                     const QList<AppIdentity> installed = installedIdentities();
                                     // The dry run waits on a child process, so it goes to the
                                     // pool kept for such waits and not to the general one.
                                     QFuture<Merged> merged = QtConcurrent::run(
                                         ProcessWaitPool::pool(),
                                         [items, app, identity, home, includeApplication, installed] {
                                             return Merged(mergeDryRun(items, app, identity, home,
                                                                       includeApplication, installed));
                                         });
                                     return afterwards(this, merged,
                                                       [items, publish](const Merged& result) {
                                                           // If the pool never ran the merge, the finder's own
                                                           // items are published as they are.
                                                           return publish(result.value_or(items));
                                                       })
                                         .unwrap();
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
    // The streams are joined with a line break so that the last line of one and the first of the
    // other are not read as one. Any run that returned a result is parsed, whatever its exit
    // status.
    QString transcript = run->standardOutput;
    if (!run->standardError.isEmpty())
        transcript += QLatin1Char('\n') + run->standardError;

    QList<LeftoverItem> merged = items;
    // The finder's items come first and win over the engine's for the same path. With A and B
    // found and B, C, C reported, the result is A, B, C. This also keeps a second preview, which
    // starts from the merged list in the cache, from growing.
    QSet<QString> seen;
    for (const LeftoverItem& item : items)
        seen.insert(item.path);
    for (const UninstallPreview::Leftover& reported : parsePreview(transcript, app.path).leftovers) {
        // A reported path is not taken at its word: it has to pass the finder's own rules to
        // become an item. Duplicates are then compared by the adopted path, which may be spelled
        // differently from the reported one.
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

// What the path rules say of the item before the caller's facts (Full Disk
// Access, what runs), link answers cached. Reads the disk.
std::optional<AppLeftovers::LeftoverRefusal> rulesRefusal(const LeftoverItem& item, const QString& home)
{
    return AppLeftovers::pathRefusal(item.path, home, true);
}

// One item's preview row, given the path rules' answer (none read: null)
// and whether Full Disk Access is denied: the guard's answer with those
// facts, read apart.
UninstallPreview::Leftover presented(const LeftoverItem& item, const std::optional<AppLeftovers::LeftoverRefusal>* judged,
                                     bool accessDenied, const QHash<QString, bool>& ticks)
{
    UninstallPreview::Leftover leftover;
    leftover.path = item.path;
    leftover.bytes = item.bytes;
    leftover.category = item.category;
    leftover.confidence = item.confidence;
    leftover.isPersonal = item.isPersonal;
    leftover.isApplication = item.isApplication;
    leftover.bundleID = item.bundleID;

    // An item whose rules were never read is judged nowhere else: it stays.
    if (!judged) {
        leftover.isLocked = true;
        leftover.lockReason = UninstallCopy::leftInPlace();
        return leftover;
    }
    // A copy, so that the refusal for denied access added below never enters the kept answers. The
    // rows can then be redrawn when the access changes without reading the disk.
    std::optional<AppLeftovers::LeftoverRefusal> refusal = *judged;
    // The guard asks about Full Disk Access after every rule of the path.
    if (!refusal && item.needsFullDiskAccess && accessDenied)
        refusal = AppLeftovers::LeftoverRefusal::needsFullDiskAccess;
    if (refusal || item.needsAdministrator) {
        leftover.isLocked = true;
        // The administrator reason comes first when both apply. The order also matters for the
        // dereference: if the item needs no administrator, this branch was entered because a
        // refusal is set.
        leftover.lockReason =
            item.needsAdministrator ? UninstallCopy::needsAdministrator() : UninstallCopy::refusalText(*refusal);
        return leftover;
    }
    // Reached by unlocked rows only; a locked row returns earlier, whatever tick is stored for its
    // path.
    leftover.isSelected = UninstallStore::isTicked(item, ticks);
    return leftover;
}

bool accessDenied()
{
    // Only a definite denial locks rows. Any other answer leaves them to the path rules.
    return SystemAccess::fullDiskAccess() == FullDiskAccess::Denied;
}

} // namespace

QHash<QString, std::optional<AppLeftovers::LeftoverRefusal>> UninstallStore::readRefusals(const QList<LeftoverItem>& items,
                                                                                          const QString& home)
{
    // Each item gets an entry, also when nothing refuses it. A present entry holding no refusal
    // means allowed, while a missing entry means never read and locks the row.
    QHash<QString, std::optional<AppLeftovers::LeftoverRefusal>> refusals;
    for (const LeftoverItem& item : items)
        refusals.insert(item.path, rulesRefusal(item, home));
    return refusals;
}

UninstallStore::ItemLocks UninstallStore::readLocks(const QList<LeftoverItem>& items, const QString& home)
{
    // Reads the disk and the access state but no member, so it can run on a pool thread.
    // keepLocks() then brings the result into the store.
    ItemLocks locks;
    locks.refusals = readRefusals(items, home);
    locks.accessDenied = accessDenied();
    return locks;
}

void UninstallStore::keepLocks(const ItemLocks& locks)
{
    // Answers are added path by path beside those of other applications, whereas the access state
    // is one value for the whole store and the latest reading wins.
    for (auto it = locks.refusals.cbegin(); it != locks.refusals.cend(); ++it)
        m_pathRefusals.insert(it.key(), it.value());
    m_accessDenied = locks.accessDenied;
}

const std::optional<AppLeftovers::LeftoverRefusal>* UninstallStore::keptRefusal(const LeftoverItem& item) const
{
    // Answers are read on the pool, with the items or before a pass takes
    // them; the caller's thread reads none.
    const auto it = m_pathRefusals.constFind(item.path);
    // The pointer leads into the hash, so it must be used before m_pathRefusals is next changed.
    return it != m_pathRefusals.cend() ? &it.value() : nullptr;
}

UninstallPreview::Leftover UninstallStore::present(const LeftoverItem& item) const
{
    // Judges the item afresh, reading the path rules and the access state on the calling thread.
    // The overload below uses the kept answers instead.
    const std::optional<AppLeftovers::LeftoverRefusal> refusal = rulesRefusal(item, LarkspanRuntime::homeURL());
    return presented(item, &refusal, accessDenied(), m_leftoverSelection);
}

UninstallPreview::Leftover UninstallStore::present(const LeftoverItem& item, bool accessDenied,
                                                   const QHash<QString, bool>& ticks) const
{
    // The access state and the ticks come from the caller, which can so present rows from values
    // it holds fixed while the members change.
    return presented(item, keptRefusal(item), accessDenied, ticks);
}

bool UninstallStore::isTicked(const LeftoverItem& item, const QHash<QString, bool>& ticks)
{
    // A tick set by hand outranks the default in both directions. Without one an item starts
    // ticked only if its confidence is high, it is not personal and its default is not suppressed,
    // so a personal file with high confidence starts unticked.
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
    for (const LeftoverItem& item : items)
        preview.leftovers.append(presented(item, keptRefusal(item), m_accessDenied, m_leftoverSelection));
    return preview;
}

void UninstallStore::toggleLeftover(const QString& path)
{
    // Ticks stay fixed while the store is busy or a pass runs, and a path that is not in the
    // preview or is locked is ignored below.
    if (isBusy() || m_passRunning || !m_preview)
        return;
    const auto it = std::find_if(m_preview->leftovers.cbegin(), m_preview->leftovers.cend(),
                                 [&](const UninstallPreview::Leftover& leftover) { return leftover.path == path; });
    if (it == m_preview->leftovers.cend() || it->isLocked)
        return;
    // Stores the opposite of what the row shows, so a first click on a row ticked by default
    // records false. The tick belongs to the path, not to the application: another application
    // listing the same path shows it too.
    m_leftoverSelection.insert(path, !it->isSelected);
    if (m_focused)
        setPreview(makePreview(*m_focused, m_cachedItems.value(m_focused->id())));
}

void UninstallStore::setFullDiskAccessDenied(bool denied)
{
    // An unchanged answer returns early, so repeated notices do not rebuild the preview.
    if (denied == m_accessDenied)
        return;
    m_accessDenied = denied;
    // A reviewed application's items all had their path answers read with
    // them (a reload empties both): the rows are drawn from those alone.
    if (m_focused && m_preview && m_reviewedAppIDs.contains(m_focused->id()))
        setPreview(makePreview(*m_focused, m_cachedItems.value(m_focused->id())));
}

UninstallStore::QuitTargets UninstallStore::quitTargets(const ZiveApp& app) const
{
    // The identity's ids are preferred as they can cover more than the row's own identifier, which
    // is used only when they are missing. Either list may stay empty, as the paths do for a
    // leftover row.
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
    int count = 0;
    for (const LeftoverItem& item : m_cachedItems.value(app.id())) {
        if (item.needsAdministrator || (m_mode == Mode::reset && item.isApplication))
            continue;
        // Goes through the same function as the preview, so the count agrees with the ticks and
        // locks shown. Of five items with one locked and one unticked, three are counted. In reset
        // mode the application itself is skipped above, since it stays.
        const UninstallPreview::Leftover row =
            presented(item, keptRefusal(item), m_accessDenied, m_leftoverSelection);
        if (row.isSelected && !row.isLocked)
            ++count;
    }
    return count;
}

QString UninstallStore::reviewSummary() const
{
    QStringList lines;
    for (const ZiveApp& app : selectedApps()) {
        // A count is given only for applications whose preview was drawn, as for the others the
        // items and locks may never have been read. The lines follow the order of the selected
        // applications, and an empty selection gives an empty text.
        if (m_reviewedAppIDs.contains(app.id()))
            lines.append(UninstallCopy::reviewedLine(app.name, removableCount(app)));
        else
            lines.append(UninstallCopy::unreviewedLine(app.name, m_mode == Mode::uninstall));
    }
    return lines.join(QLatin1Char('\n'));
}

// The one operation of Uninstall that moves files: the selected applications
// and their ticked leftovers go to the Trash one item at a time, each checked
// again just before it moves. Administrator-owned bundles go through the file
// manager's runner, which never escalates privileges itself.

#include "uninstall/UninstallStore.h"

#include "design/formats/ByteFormat.h"
#include "junk/rules/RunningAppProbe.h"
#include "leftovers/LeftoverText.h"
#include "platform/Afterwards.h"
#include "platform/FileIdentity.h"
#include "platform/ProcessWaitPool.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/FinderTrashRunner.h"
#include "system/trash/TrashService.h"
#include "uninstall/UninstallCopy.h"
#include "uninstall/UninstallSupport.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using AppLeftovers::LeftoverItem;
using AppLeftovers::LeftoverRefusal;
using UninstallSupport::finished;
using UninstallSupport::readyValue;

namespace {

// What is at the path, the path itself (a dangling link is something), as
// the move will compare it; nothing when nothing is there.
std::optional<FileIdentity> itemAt(const QString& path)
{
    return FileIdentities::atPath(QFile::encodeName(path));
}

QString moveFailureText(const TrashMoveError& error)
{
    switch (error.kind) {
    case TrashMoveError::Kind::outsideFixture:
        return UninstallCopy::refusalText(LeftoverRefusal::outsideFixture);
    case TrashMoveError::Kind::protectedItem:
        return UninstallCopy::refusalText(LeftoverRefusal::protectedItem);
    // These kinds share the general text. moveItem handles a changed item before it calls this
    // function, as a check that held the item back and not as a failure.
    case TrashMoveError::Kind::refused:
    case TrashMoveError::Kind::testRefused:
    case TrashMoveError::Kind::fileSystem:
    case TrashMoveError::Kind::changed:
    case TrashMoveError::Kind::originalFolderGone:
        break;
    }
    return UninstallCopy::couldNotMove();
}

// Bundles first, then larger first, then by path; the bundle's fate decides
// whether its leftovers are taken.
void sortForRemoval(QList<LeftoverItem>& items)
{
    // A bundle of 10 bytes comes before a cache of 500, and the cache before a log of 200.
    // nextItem needs the bundle first, because a bundle that stays holds back whatever follows it.
    std::stable_sort(items.begin(), items.end(), [](const LeftoverItem& a, const LeftoverItem& b) {
        if (a.isApplication != b.isApplication)
            return a.isApplication;
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return LeftoverText::scalarLess(a.path, b.path);
    });
}

bool isRunningNow(const UninstallStore::QuitTargets& targets)
{
    return AppQuitter::isRunning(targets.ids, targets.paths);
}

// Judges against a snapshot already taken, so that the running check and the path rules can share
// one look at the process table.
bool isRunningIn(const RunningAppSnapshot& snapshot, const UninstallStore::QuitTargets& targets)
{
    return AppQuitter::isRunning(snapshot, targets.ids, targets.paths);
}

} // namespace

// ---- Outcomes and state of one run ---------------------------------------------------------------

struct UninstallStore::AdministratorMove {
    // nextApplication turns these into the run's books: Moved counts as trashed, Failed goes to
    // the failures, and Refused and Held to the skipped. Held is also remembered by the store, so
    // the row can offer another way.
    struct Moved {
        double bytes = 0;
    };
    struct Failed {
        QString message;
    };
    struct Refused {
        QString reason;
    };
    struct Held {
        AdministratorRemovalHold hold;
    };
    // Starts as a refusal, so a value that was not filled in cannot count as a move.
    std::variant<Moved, Failed, Refused, Held> value = Refused{};
};

// What the disk and the process table say about one item just now.
struct UninstallStore::ItemFacts {
    bool running = false;
    std::optional<LeftoverRefusal> refusal;
    std::optional<FileIdentity> identity; // read before the rules judged the path; none: gone
};

// Everything one removal carries from step to step. The callbacks share it by pointer and change
// it; the worker tasks get copies of the values they need, not the run.
struct UninstallStore::RemovalRun {
    QList<ZiveApp> apps;
    // What the consent named; the store's own may change meanwhile.
    Mode mode = Mode::uninstall;
    QHash<QString, bool> ticks;
    QSet<QString> reviewedIDs;
    // Parallel to apps, filled by the check at the start of the run.
    QList<bool> protectedApps;
    QString home;
    // Full Disk Access as the consent counted it and as read at the start.
    bool access = true;
    qsizetype appIndex = 0;

    QStringList trashed;
    double bytes = 0;
    // Failures are moves that were tried and did not succeed; skipped entries were held back by a
    // rule or a check. The closing text counts the two separately.
    QList<RemovalEntry> failures;
    QList<RemovalEntry> skipped;

    // The application being taken.
    QList<LeftoverItem> items;
    qsizetype itemIndex = 0;
    // Set once the file manager has taken the bundle; nextItem then passes over the application's
    // own entry among the items.
    bool bundleMoved = false;
    bool reviewed = false;
    // Once set, the remaining items of this application stay. Those that would have moved are
    // recorded with restReason.
    bool leaveRest = false;
    QString restReason;

    QPromise<void> done;

    // Valid only while appIndex is below the number of applications, which nextApplication tests
    // first; nextItem does the same for item().
    const ZiveApp& app() const { return apps.at(appIndex); }
    const LeftoverItem& item() const { return items.at(itemIndex); }
    QString label() const { return app().path.isEmpty() ? app().name : app().path; }
    bool isBundleInUninstall() const { return item().isApplication && mode == UninstallStore::Mode::uninstall; }
};

// ---- Guards ------------------------------------------------------------------------------------------

std::optional<LeftoverRefusal> UninstallStore::refusalNow(const LeftoverItem& item, const QString& home, bool access,
                                                          const RunningAppSnapshot& running)
{
    AppLeftovers::GuardFacts facts;
    // Missing access counts only against an item that needs it; other items are judged by the
    // remaining rules.
    facts.missingFullDiskAccess = item.needsFullDiskAccess && !access;
    facts.runningBundleIDs = running.bundleIDs;
    facts.runningAppPaths = running.bundlePaths;
    // No cached link answer: the disk as it is at this moment.
    return AppLeftovers::pathRefusal(item.path, home, false, facts);
}

QFuture<std::optional<LeftoverRefusal>> UninstallStore::freshRefusal(const LeftoverItem& item, const QString& home,
                                                                     bool access, const RunningAppSnapshot& running)
{
    return QtConcurrent::run([item, home, access, running] { return refusalNow(item, home, access, running); });
}

// Protection is decided from the path alone here, as no bundle id is passed. The answer is yes
// only if the protection rules return no refusal.
bool UninstallStore::mayAskAdministratorMove(const QString& path, const QString& home)
{
    if (path.isEmpty() || AppQuitter::isProtected(QString(), path))
        return false;
    return !SpaceMapProtection::refusal(path, QStringLiteral("/"), home, std::nullopt, {}, std::nullopt, false);
}

// The holds are keyed by standardized path. nextApplication stores them in that form, so a lookup
// with the raw path could miss.
bool UninstallStore::showsAdministratorFallback(const ZiveApp& app) const
{
    return m_administratorHolds.contains(UninstallSupport::standardized(app.path));
}

bool UninstallStore::showsFinderAutomationHint(const ZiveApp& app) const
{
    const auto it = m_administratorHolds.constFind(UninstallSupport::standardized(app.path));
    // Narrower than the fallback: a hold after a declined request shows the fallback but not this
    // hint.
    return it != m_administratorHolds.cend() && it.value() == AdministratorRemovalHold::finderAutomationDenied;
}

// Moves one bundle through the file manager in three steps: the checks on a worker, the size and
// phase on the store's thread, then the wait for the answer on a pool of its own. It reports the
// outcome and leaves the run's books to nextApplication.
QFuture<UninstallStore::AdministratorMove> UninstallStore::moveAdministratorOwned(const ZiveApp& app,
                                                                                  const QString& home, bool access)
{
    const QString bundle = UninstallSupport::standardized(app.path);
    const QuitTargets targets = quitTargets(app);
    QFuture<std::optional<QString>> checked = QtConcurrent::run([app, bundle, home, access, targets] {
        std::optional<QString> refusal;
        // The first reason found is the one reported: protection, then the path rules, then a
        // running application. The last two share one snapshot.
        if (!mayAskAdministratorMove(bundle, home)) {
            refusal = UninstallCopy::refusalText(LeftoverRefusal::protectedItem);
        } else {
            LeftoverItem item;
            item.path = bundle;
            const RunningAppSnapshot running = RunningAppProbe::current();
            if (const std::optional<LeftoverRefusal> fresh = refusalNow(item, home, access, running))
                refusal = UninstallCopy::refusalText(*fresh);
            else if (isRunningIn(running, targets))
                refusal = UninstallCopy::runningFilesLeft(app.name);
        }
        return refusal;
    });
    return afterwards(this, checked, [this, app, bundle](const std::optional<QString>& refusal) {
               if (refusal)
                   return readyValue(AdministratorMove{AdministratorMove::Refused{*refusal}});
               // The row's size is the fallback; the size of the application entry among the
               // cached items replaces it when there is one. It is settled before the move and
               // reported with it.
               double bytes = rowBytes(app);
               for (const LeftoverItem& item : m_cachedItems.value(app.id())) {
                   if (item.isApplication) {
                       bytes = item.bytes;
                       break;
                   }
               }
               setPhase(LoadPhase::working(UninstallCopy::movingToTrash(), 0));
               // The runner waits for the file manager and the user's answer there.
               return QtConcurrent::run(ProcessWaitPool::pool(), [bundle, bytes, finderMove = m_actions.finderMove] {
                   const FinderTrashRunner::Result answer = finderMove(bundle);
                   using namespace FinderTrashRunner::Answer;
                   if (std::holds_alternative<Trashed>(answer))
                       return AdministratorMove{AdministratorMove::Moved{bytes}};
                   if (const auto* refused = std::get_if<Refused>(&answer))
                       return AdministratorMove{AdministratorMove::Failed{
                           refused->message.isEmpty() ? UninstallCopy::couldNotMove() : refused->message}};
                   if (std::holds_alternative<AutomationDenied>(answer))
                       return AdministratorMove{AdministratorMove::Held{AdministratorRemovalHold::finderAutomationDenied}};
                   // Any answer not matched above counts as declined: the bundle stays and the
                   // hold is remembered.
                   return AdministratorMove{AdministratorMove::Held{AdministratorRemovalHold::declined}};
               });
           })
        .unwrap();
}

// ---- The run --------------------------------------------------------------------------------------------

QFuture<QList<LeftoverItem>> UninstallStore::items(const ZiveApp& app)
{
    const QList<LeftoverItem> cached = m_cachedItems.value(app.id());
    if (!cached.isEmpty())
        return readyValue(cached);
    return afterwards(this, loadPreview(app), [this, app] { return m_cachedItems.value(app.id()); });
}

// The removal without quits before it. It opens and closes the pass around runRemoval, while
// finishQuitPass calls runRemoval inside the pass it already holds.
QFuture<void> UninstallStore::removeSelected(std::optional<QuitConsent> consent)
{
    // One pass at a time: a second press, or a removal while a quitting
    // pass runs, starts nothing.
    if (!beginPass())
        return finished();
    PassTerms terms = currentTerms();
    if (consent)
        terms.accessDenied = consent->accessDenied;
    return afterwards(this, runRemoval(std::move(terms)), [this] { endPass(); });
}

// Does the removal inside a pass that the caller holds, and does not end that pass. The facts are
// read for all applications before the first move: a running one stops the whole run, a protected
// one is only skipped when its turn comes.
QFuture<void> UninstallStore::runRemoval(PassTerms terms)
{
    auto run = std::make_shared<RemovalRun>();
    run->apps = std::move(terms.apps);
    run->mode = terms.mode;
    run->ticks = std::move(terms.ticks);
    run->reviewedIDs = std::move(terms.reviewed);
    run->access = !terms.accessDenied;
    if (run->apps.isEmpty())
        return finished();
    run->done.start();
    QFuture<void> done = run->done.future();
    afterwards(this, refreshIdentities(run->apps), [this, run] {
        // Collected after the identities were refreshed and before the worker starts, entry i for
        // application i.
        QList<QuitTargets> targets;
        for (const ZiveApp& app : std::as_const(run->apps))
            targets.append(quitTargets(app));
        struct Before {
            // Index of the first running application, or -1 if none runs. Only that one is named
            // in the message, even if several run.
            qsizetype running = -1;
            QList<bool> protectedApps;
            bool access = true;
        };
        const QList<ZiveApp> apps = run->apps;
        QFuture<Before> before = QtConcurrent::run([apps, targets] {
            Before facts;
            const RunningAppSnapshot running = RunningAppProbe::current();
            for (qsizetype i = 0; i < apps.size(); ++i) {
                if (facts.running < 0 && isRunningIn(running, targets.at(i)))
                    facts.running = i;
                facts.protectedApps.append(AppQuitter::isProtected(apps.at(i).bundleId, apps.at(i).path));
            }
            // Unknown counts as access: only a denial locks.
            facts.access = SystemAccess::fullDiskAccess() != FullDiskAccess::Denied;
            return facts;
        });
        afterwards(this, before, [this, run](const Before& facts) {
            // Nothing has moved yet, so the run can end here without a result text; the note and
            // the failed phase carry the reason.
            if (facts.running >= 0) {
                const QString text = UninstallCopy::quitBeforeRemoving(run->apps.at(facts.running).name);
                setStatusNote(text);
                setForceEligible({});
                setPhase(LoadPhase::failed(text));
                run->done.finish();
                return;
            }
            run->protectedApps = facts.protectedApps;
            // Denied now, or when the rows were counted: an item locked
            // either way stays, so the pass takes no more than was named.
            run->access = run->access && facts.access;
            run->home = LarkspanRuntime::homeURL();
            nextApplication(run);
        });
    });
    return done;
}

// Starts the next application or, after the last one, closes the run. Each path below raises
// appIndex once per application, here or after its last item.
void UninstallStore::nextApplication(std::shared_ptr<RemovalRun> run)
{
    if (run->appIndex >= run->apps.size()) {
        finishRemoval(run);
        return;
    }
    const ZiveApp app = run->app();
    const qsizetype n = std::max<qsizetype>(run->apps.size(), 1);
    // The share counts applications already dealt with: the third of four starts at 2/4 = 0.5.
    setPhase(LoadPhase::working(UninstallCopy::checking(app.name), double(run->appIndex) / double(n)));
    // Reset for each application; otherwise the bundle entry of the next one would be passed over
    // as already moved.
    run->bundleMoved = false;
    if (run->protectedApps.value(run->appIndex)) {
        run->skipped.append({run->label(), UninstallCopy::protectedApplication()});
        ++run->appIndex;
        nextApplication(run);
        return;
    }
    // Only an administrator-owned bundle in Uninstall mode goes through the file manager. The rest
    // is taken item by item, and in other modes nextItem leaves the bundle alone.
    if (!app.ownedByAdministrator || run->mode != Mode::uninstall) {
        takeItems(run);
        return;
    }
    afterwards(this, moveAdministratorOwned(app, run->home, run->access), [this, run](const AdministratorMove& move) {
        const QString bundle = UninstallSupport::standardized(run->app().path);
        if (const auto* moved = std::get_if<AdministratorMove::Moved>(&move.value)) {
            run->trashed.append(bundle);
            run->bytes += moved->bytes;
            // A hold from an earlier attempt is settled by this move, so the row stops offering
            // the fallback.
            if (m_administratorHolds.remove(bundle) > 0)
                Q_EMIT administratorHoldsChanged();
            run->bundleMoved = true;
            // The leftovers follow only now that the bundle is gone. The other outcomes below go
            // straight to the next application and leave its leftovers in place.
            takeItems(run);
            return;
        }
        if (const auto* failed = std::get_if<AdministratorMove::Failed>(&move.value))
            run->failures.append({run->label(), failed->message});
        else if (const auto* refused = std::get_if<AdministratorMove::Refused>(&move.value))
            run->skipped.append({run->label(), refused->reason});
        else if (const auto* held = std::get_if<AdministratorMove::Held>(&move.value)) {
            m_administratorHolds.insert(bundle, held->hold);
            Q_EMIT administratorHoldsChanged();
            run->skipped.append({run->label(), UninstallCopy::administratorOwns()});
        }
        ++run->appIndex;
        nextApplication(run);
    });
}

// Prepares one application's items: loads them, looks again whether it runs, completes the path
// answers and sorts. Nothing moves until nextItem.
void UninstallStore::takeItems(std::shared_ptr<RemovalRun> run)
{
    const ZiveApp app = run->app();
    afterwards(this, items(app), [this, run, app](const QList<LeftoverItem>& found) {
        const QuitTargets targets = quitTargets(app);
        // Items listed but never previewed (a leftover group never opened)
        // have no path answers yet: those the loop will present are read
        // here, on the pool, before it presents them on this thread.
        QList<LeftoverItem> unjudged;
        // Outside Uninstall mode an application that was not reviewed is skipped below, so its
        // items need no answers.
        if (run->mode == Mode::uninstall || run->reviewedIDs.contains(app.id())) {
            for (const LeftoverItem& item : found) {
                if (!keptRefusal(item))
                    unjudged.append(item);
            }
        }
        struct Looked {
            bool running = false;
            QHash<QString, std::optional<LeftoverRefusal>> refusals;
        };
        QFuture<Looked> looked = QtConcurrent::run([targets, unjudged, home = run->home] {
            Looked facts;
            // Asked again for each application, as removing the earlier ones takes time and this
            // one may have started since the check in runRemoval.
            facts.running = isRunningNow(targets);
            facts.refusals = readRefusals(unjudged, home);
            return facts;
        });
        afterwards(this, looked, [this, run, app, found](const Looked& facts) {
            // Stored on this thread and before the first nextItem, whose call to present() reads
            // them.
            for (auto it = facts.refusals.cbegin(); it != facts.refusals.cend(); ++it)
                m_pathRefusals.insert(it.key(), it.value());
            const auto nextApp = [this, run] {
                ++run->appIndex;
                nextApplication(run);
            };
            // Skips this application alone; the run goes on with the others.
            if (facts.running) {
                run->skipped.append({run->label(), UninstallCopy::runningFilesLeft(app.name)});
                return nextApp();
            }
            run->reviewed = run->reviewedIDs.contains(app.id());
            // In Uninstall mode an application that was not reviewed goes on, since its bundle may
            // still be taken; nextItem then leaves its leftovers.
            if (!run->reviewed && run->mode != Mode::uninstall) {
                run->skipped.append({app.name, UninstallCopy::openAndReview(app.name)});
                return nextApp();
            }
            // The default reason. It stands when the bundle was already gone or its move failed,
            // as those paths set leaveRest without a text of their own.
            run->restReason = UninstallCopy::restCouldNotMove(app.name);
            run->leaveRest = false;
            run->items = found;
            sortForRemoval(run->items);
            run->itemIndex = 0;
            nextItem(run);
        });
    });
}

// The index moves on at once, while nextItem runs later. After this call run->item() means the
// next item, or none at all, so whatever concerns the current one must be recorded before it.
// Queuing also keeps the stack flat over a long list.
void UninstallStore::itemDone(std::shared_ptr<RemovalRun> run)
{
    ++run->itemIndex;
    // Through the event loop, so the screen redraws between items.
    QMetaObject::invokeMethod(this, [this, run] { nextItem(run); }, Qt::QueuedConnection);
}

// Decides what becomes of one item from its row and the run so far. Only a ticked, unlocked item
// that needs no administrator reaches the checks on a worker and then the move.
void UninstallStore::nextItem(std::shared_ptr<RemovalRun> run)
{
    if (run->itemIndex >= run->items.size()) {
        ++run->appIndex;
        nextApplication(run);
        return;
    }
    const ZiveApp app = run->app();
    const LeftoverItem item = run->item();
    const auto record = [run](const QString& text) { run->skipped.append({run->item().path, text}); };
    const auto leaveRest = [run](const std::optional<QString>& reason) {
        run->leaveRest = true;
        if (reason)
            run->restReason = *reason;
    };

    // Only Uninstall mode ever moves a bundle, whatever the cache holds.
    if ((run->bundleMoved || run->mode != Mode::uninstall) && item.isApplication)
        return itemDone(run);
    // Built from the run's own ticks and access, so a tick changed on screen during the removal
    // has no effect on it.
    const UninstallPreview::Leftover row = present(item, !run->access, run->ticks);
    const bool ready = row.isSelected && !row.isLocked && !item.needsAdministrator;
    // Only an item that would have moved is reported; one that was not ticked stays without a
    // word.
    if (run->leaveRest) {
        if (ready)
            record(run->restReason);
        return itemDone(run);
    }
    // The leftovers of an application nobody reviewed stay even when ticked, while its bundle can
    // still go.
    if (!run->reviewed && run->mode == Mode::uninstall && !item.isApplication) {
        if (ready)
            record(UninstallCopy::openAndReview(app.name));
        return itemDone(run);
    }
    // The row's own lock reason is preferred to the general text. If the item is the bundle
    // itself, the leftovers stay with it.
    if (item.needsAdministrator) {
        record(row.lockReason.value_or(UninstallCopy::needsAdministrator()));
        if (run->isBundleInUninstall())
            leaveRest(UninstallCopy::restNotRemoved(app.name));
        return itemDone(run);
    }
    // The bundle was ticked but its row is locked. It stays in any case; the rules are asked again
    // only to report the reason that holds now, then the lock reason, then a general text. The
    // leftovers stay too.
    if (run->isBundleInUninstall() && isTicked(item, run->ticks) && !ready) {
        afterwards(this, QtConcurrent::run([item, home = run->home, access = run->access] {
                       return refusalNow(item, home, access, RunningAppProbe::current());
                   }),
                   [this, run, row, app](const std::optional<LeftoverRefusal>& refusal) {
                       run->skipped.append({run->item().path, refusal ? UninstallCopy::refusalText(*refusal)
                                                                      : row.lockReason.value_or(UninstallCopy::leftInPlace())});
                       run->leaveRest = true;
                       run->restReason = UninstallCopy::restNotRemoved(app.name);
                       itemDone(run);
                   });
        return;
    }
    // What is left here is a leftover not ticked or locked, or a bundle not ticked. It is passed
    // over without an entry, and the items after it are still considered.
    if (!ready)
        return itemDone(run);

    const QuitTargets targets = quitTargets(app);
    QFuture<ItemFacts> facts = QtConcurrent::run([item, targets, home = run->home, access = run->access] {
        ItemFacts found;
        // First the item, then the rules: what they judge is this one or
        // the move finds it changed.
        found.identity = itemAt(item.path);
        // One snapshot for the running check and the rules, so both speak of the same moment.
        const RunningAppSnapshot running = RunningAppProbe::current();
        found.running = isRunningIn(running, targets);
        found.refusal = refusalNow(item, home, access, running);
        return found;
    });
    afterwards(this, facts, [this, run](const ItemFacts& found) { itemChecked(run, found); });
}

// Judges the worker's findings in a fixed order: running, refused, gone. Only an item that passes
// all three goes on to the move, after an unload if it is a launch agent.
void UninstallStore::itemChecked(std::shared_ptr<RemovalRun> run, const ItemFacts& facts)
{
    const ZiveApp app = run->app();
    const LeftoverItem item = run->item();
    const bool bundle = run->isBundleInUninstall();
    // Counts for leftovers as well as for the bundle: once the application runs again, none of its
    // remaining items is taken.
    if (facts.running) {
        run->skipped.append({item.path, UninstallCopy::startedRunningAgain(app.name)});
        run->leaveRest = true;
        run->restReason = UninstallCopy::restRunning(app.name);
        return itemDone(run);
    }
    if (facts.refusal) {
        run->skipped.append({item.path, UninstallCopy::refusalText(*facts.refusal)});
        // A refused leftover stays alone and the run goes on with the next item. A refused bundle
        // keeps all its leftovers.
        if (bundle) {
            run->leaveRest = true;
            run->restReason = UninstallCopy::restNotRemoved(app.name);
        }
        return itemDone(run);
    }
    if (!facts.identity) {
        run->skipped.append({item.path, UninstallCopy::alreadyGone()});
        // A bundle that has vanished holds its leftovers back too, with the default reason from
        // takeItems.
        run->leaveRest = run->leaveRest || bundle;
        return itemDone(run);
    }
    // Carried through to moveItem, which compares it with what is at the path after the unload.
    const FileIdentity checked = *facts.identity;
    if (item.category != QLatin1String("Launch Agents"))
        return moveItem(run, checked);
    // The unload reads the agent's property list: not on this thread.
    const auto unload = m_actions.unloadAgent;
    QFuture<UserAgentUnload::Outcome> unloaded =
        QtConcurrent::run([unload, path = item.path, home = run->home] { return unload(path, home); }).unwrap();
    afterwards(this, unloaded, [this, run, checked](const UserAgentUnload::Outcome& outcome) {
        // An agent that could not be unloaded keeps its file. Only this item is skipped; the
        // others are still considered.
        if (!outcome.unloaded) {
            run->skipped.append({run->item().path, outcome.message.isEmpty() ? UserAgentUnload::couldNotUnloadMessage()
                                                                             : outcome.message});
            return itemDone(run);
        }
        moveItem(run, checked);
    });
}

// Runs the last checks and the move as one task, then books exactly one outcome for the item and
// hands over to itemDone.
void UninstallStore::moveItem(std::shared_ptr<RemovalRun> run, const FileIdentity& checked)
{
    const ZiveApp app = run->app();
    const LeftoverItem item = run->item();
    const QuitTargets targets = quitTargets(app);
    // The share within this application: the fourth of twelve items shows 3/12 = 0.25.
    const double fraction = std::clamp(double(run->itemIndex) / double(std::max<qsizetype>(run->items.size(), 1)), 0.0, 1.0);
    setPhase(LoadPhase::working(UninstallCopy::movingToTrash(), fraction));

    struct Moved {
        bool running = false;
        bool exists = true;
        bool changed = false;
        std::optional<LeftoverRefusal> refusal;
        // Holds a value only if trashMove was called. After an earlier return it is empty, and the
        // fields above tell why.
        std::optional<Expected<QByteArray, TrashMoveError>> move;
    };
    // The last check and the move are one task: the item is read, what
    // runs and the rules are asked of it, and it moves only while it is
    // still the item read, which must be the one checked before the unload.
    QFuture<Moved> moving = QtConcurrent::run(
        [item, targets, checked, home = run->home, access = run->access, trashMove = m_actions.trashMove] {
            Moved result;
            const std::optional<FileIdentity> now = itemAt(item.path);
            const RunningAppSnapshot running = RunningAppProbe::current();
            result.running = isRunningIn(running, targets);
            // Each early return leaves the file untouched. A running application comes first, so
            // it is reported even if the item has gone as well.
            if (result.running)
                return result;
            result.exists = now.has_value();
            if (!result.exists)
                return result;
            // Compared with the item checked before the unload: a file put at the same path
            // meanwhile is a different item and stays.
            result.changed = !now->sameItem(checked);
            if (result.changed)
                return result;
            result.refusal = refusalNow(item, home, access, running);
            if (result.refusal)
                return result;
            // Passes on the identity just read, so the move can notice a swap that happens after
            // this last look and answer with the kind changed.
            result.move = trashMove(QFile::encodeName(item.path), *now);
            return result;
        });
    afterwards(this, moving, [this, run, app](const Moved& result) {
        // A reference into run->items, which stays as it is until the next application. It and
        // bundle describe the current item, so itemDone has to come last.
        const LeftoverItem& current = run->item();
        const bool bundle = run->isBundleInUninstall();
        // For an item that a check held back: it is recorded as skipped, and if it is the bundle,
        // its leftovers stay too.
        const auto keptByCheck = [&](const QString& text) {
            run->skipped.append({current.path, text});
            if (bundle) {
                run->leaveRest = true;
                run->restReason = UninstallCopy::restNotRemoved(app.name);
            }
        };
        if (result.running) {
            run->skipped.append({current.path, UninstallCopy::startedRunningAgain(app.name)});
            run->leaveRest = true;
            run->restReason = UninstallCopy::restRunning(app.name);
        } else if (!result.exists) {
            run->skipped.append({current.path, UninstallCopy::alreadyGone()});
            run->leaveRest = run->leaveRest || bundle;
        } else if (result.changed) {
            keptByCheck(UninstallCopy::notTheItemChecked());
        } else if (result.refusal) {
            keptByCheck(UninstallCopy::refusalText(*result.refusal));
        } else if (result.move && *result.move) {
            run->trashed.append(current.path);
            // The size comes from the listing; it is not measured again at the move.
            run->bytes += current.bytes;
        } else if (result.move && result.move->error().kind == TrashMoveError::Kind::changed) {
            // Swapped between the last look and the rename: it stays.
            keptByCheck(UninstallCopy::notTheItemChecked());
        } else {
            run->failures.append({current.path, result.move ? moveFailureText(result.move->error())
                                                            : UninstallCopy::couldNotMove()});
            // A failed bundle move keeps the leftovers; a failed leftover does not stop the next
            // one.
            run->leaveRest = run->leaveRest || bundle;
        }
        itemDone(run);
    });
}

// Closes the run: clears the selection, reloads the lists, then publishes the result. The text and
// the ready phase wait for the reload, and the promise is finished last.
void UninstallStore::finishRemoval(std::shared_ptr<RemovalRun> run)
{
    setSelection({});
    // The moves are over: a mode picked meanwhile is listed by this reload.
    applyModeAfterPass();
    afterwards(this, closingReload(), [this, run] {
        if (run->trashed.isEmpty() && run->failures.isEmpty() && run->skipped.isEmpty())
            setLastResult(UninstallCopy::nothingRemoved());
        else
            setLastResult(describeRemoval(int(run->trashed.size()), run->bytes, run->failures, run->skipped));
        // The status note has room for one reason: the first failure, or without failures the
        // first skipped item. If everything moved, the note is left as it was.
        if (!run->failures.isEmpty())
            setStatusNote(run->failures.first().text);
        else if (!run->skipped.isEmpty())
            setStatusNote(run->skipped.first().text);
        setPhase(LoadPhase::ready());
        run->done.finish();
    });
}

QString UninstallStore::describeRemoval(int trashed, double bytes, const QList<RemovalEntry>& failures,
                                        const QList<RemovalEntry>& skipped)
{
    QStringList lines;
    const qsizetype failed = failures.size();
    // Three moved and none failed gives "Moved 3 items to the Trash" with the size reclaimed.
    // Three moved and two failed gives "Moved 3 of 5 items to the Trash. 2 couldn’t be moved.",
    // without a size.
    if (failed == 0)
        lines.append(QStringLiteral("Moved ") + QString::number(trashed)
                     + (trashed == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
                     + QStringLiteral(" to the Trash \u2014 ") + ByteFormat::string(bytes) + QStringLiteral(" reclaimed."));
    else
        lines.append(QStringLiteral("Moved ") + QString::number(trashed) + QStringLiteral(" of ")
                     + QString::number(trashed + failed) + QStringLiteral(" items to the Trash. ")
                     + QString::number(failed) + QStringLiteral(" couldn\u2019t be moved."));
    // Skipped items are not part of the total above, which counts only moves that were tried.
    if (!skipped.isEmpty())
        lines.append(QString::number(skipped.size()) + QStringLiteral(" skipped."));
    QStringList details;
    // Failures come first, so they are the last to be cut by the limit below.
    for (const RemovalEntry& entry : failures + skipped)
        details.append(entry.path + QStringLiteral(": ") + entry.text);
    // At most four reasons are written out: with six entries, four lines follow and then "2 more."
    lines.append(details.mid(0, 4));
    if (details.size() > 4)
        lines.append(QString::number(details.size() - 4) + QStringLiteral(" more."));
    return lines.join(QLatin1Char('\n'));
}

// Quitting applications before they are removed: the focused one alone, or
// every running selected one in turn, with a force quit offered only for
// those that stayed open when asked.

#include "uninstall/UninstallStore.h"

#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "uninstall/UninstallCopy.h"
#include "uninstall/UninstallSupport.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using UninstallSupport::finished;
using UninstallSupport::readyValue;

// One pass over the selection.
struct UninstallStore::QuitPass {
    PassTerms terms;         // what the removal after the quits takes
    QSet<QString> eligible;  // the force-quit offer when the pass began
    bool force = false;
    std::optional<QuitConsent> consent; // what the prompt named as running
    bool asked = false;                 // some application was asked to quit
    // Index into terms.apps of the application to look at next; quitNext moves it on before its
    // first asynchronous step.
    qsizetype next = 0;
    QList<ZiveApp> stillRunning;
    // True once an application stayed open after a plain request; finishQuitPass raises the
    // force-quit prompt only then.
    bool someOnlyAsked = false;
    // Started in quitThenRemove, whose returned future completes when the pass ends: at a
    // protected application, at one the consent did not name, or in finishQuitPass.
    QPromise<void> done;
};

// Called after a quit attempt whether or not the application closed, so that listeners ask again
// what runs.
void UninstallStore::bumpRunningRevision()
{
    ++m_runningRevision;
    Q_EMIT runningRevisionChanged();
}

// An open force-quit offer locks the selection even when nothing is at work, so the offer goes on
// matching what is selected until it is taken or cancelled.
bool UninstallStore::locksSelection() const
{
    return isBusy() || m_passRunning || !appsToForceQuit(selectedApps(), m_forceEligible).isEmpty();
}

bool UninstallStore::selectionNeedsQuit() const
{
    for (const ZiveApp& app : selectedApps()) {
        const QuitTargets targets = quitTargets(app);
        if (AppQuitter::isRunning(targets.ids, targets.paths))
            return true;
    }
    return false;
}

// Keeps the order of apps, which the names in the prompt then follow. An id in eligible that is
// not among apps is ignored.
QList<ZiveApp> UninstallStore::appsToForceQuit(const QList<ZiveApp>& apps, const QSet<QString>& eligible)
{
    QList<ZiveApp> chosen;
    for (const ZiveApp& app : apps) {
        if (eligible.contains(app.id()))
            chosen.append(app);
    }
    return chosen;
}

QString UninstallStore::englishList(const QStringList& names)
{
    if (names.isEmpty())
        return QStringLiteral("the application");
    if (names.size() == 1)
        return names.first();
    if (names.size() == 2)
        return names.at(0) + QStringLiteral(" and ") + names.at(1);
    // Three names or more: A, B, C gives "A, B, and C".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ") + names.last();
}

UninstallStore::RunningFacts UninstallStore::runningFacts(RunningAppSnapshot snapshot)
{
    RunningFacts facts;
    // Read before the move on the next line, which leaves the parameter's content unspecified.
    facts.protectedPaths = AppQuitter::protectedPaths(snapshot.bundlePaths);
    facts.snapshot = std::move(snapshot);
    return facts;
}

// Takes a new look at what runs on the calling thread. The overloads that accept a snapshot or
// facts let a caller put several questions to one look.
QStringList UninstallStore::namesToForceQuit(const QList<ZiveApp>& apps) const
{
    return namesToForceQuit(apps, RunningAppProbe::current());
}

QStringList UninstallStore::namesToForceQuit(const QList<ZiveApp>& apps, const RunningAppSnapshot& running) const
{
    return namesToForceQuit(apps, runningFacts(running));
}

QStringList UninstallStore::namesToForceQuit(const QList<ZiveApp>& apps, const RunningFacts& running) const
{
    // Entry i belongs to application i; the overload called below pairs the two lists by index.
    QList<QuitTargets> targets;
    for (const ZiveApp& app : apps)
        targets.append(quitTargets(app));
    return namesToForceQuit(apps, targets, running);
}

// Names everything a force quit would close: each application itself, running bundle ids among its
// targets besides its own, and programs running from inside its bundle. It uses no store state, so
// checkConsent can call it on a worker with targets collected beforehand.
QStringList UninstallStore::namesToForceQuit(const QList<ZiveApp>& apps, const QList<QuitTargets>& targets,
                                             const RunningFacts& facts)
{
    const RunningAppSnapshot& running = facts.snapshot;
    QStringList names;
    // Names are compared after trimming and with case, so "Notes " and "Notes" give one entry, and
    // a blank name gives none.
    const auto add = [&](const QString& name) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !names.contains(trimmed))
            names.append(trimmed);
    };
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const ZiveApp& app = apps.at(i);
        add(app.name);
        for (const QString& id : targets.value(i).ids) {
            // The application's own id is left out because its name was added above. An id that
            // runs without a known name is listed as the id itself.
            if (!id.isEmpty() && id != app.bundleId && running.bundleIDs.contains(id))
                add(running.namesByBundleID.value(id, id));
        }
        if (app.path.isEmpty())
            continue;
        // What runs from inside the bundle: here its programs' own paths.
        const QString bundle = UninstallSupport::standardized(app.path);
        for (const QString& path : running.bundlePaths) {
            const QString standard = UninstallSupport::standardized(path);
            // The slash keeps "/opt/App2/run" from counting as inside "/opt/App". The protected
            // paths were derived from this snapshot's own spelling, so the path is looked up there
            // as it was read, not in its standardized form.
            if (!standard.startsWith(bundle + QLatin1Char('/')) || facts.protectedPaths.contains(path))
                continue;
            // The name is looked up under the path as read, then under its standardized form.
            // Failing both, the file name without its last suffix serves: "sync.helper.bin" gives
            // "sync.helper".
            if (running.namesByPath.contains(path))
                add(running.namesByPath.value(path));
            else if (running.namesByPath.contains(standard))
                add(running.namesByPath.value(standard));
            else
                add(QFileInfo(standard).completeBaseName());
        }
    }
    return names;
}

QString UninstallStore::forceQuitTitle() const
{
    return forceQuitTitle(runningFacts(RunningAppProbe::current()));
}

// With no selected application on offer the list of names is empty, and the title reads "Force
// quit the application?".
QString UninstallStore::forceQuitTitle(const RunningFacts& running) const
{
    return QStringLiteral("Force quit ")
        + englishList(namesToForceQuit(appsToForceQuit(selectedApps(), m_forceEligible), running)) + QLatin1Char('?');
}

QString UninstallStore::forceQuitMessage(const QStringList& names)
{
    const QString list = englishList(names);
    // An empty list takes the singular branch, matching the "the application" that englishList
    // gives for it.
    const QString lost = names.size() > 1 ? QStringLiteral("Unsaved changes in those applications will be lost.")
                                          : QStringLiteral("Unsaved changes in ") + list + QStringLiteral(" will be lost.");
    return QStringLiteral("Force Quit will close ") + list
        + QStringLiteral(". Removal follows, and the selected applications move to the Trash. ") + lost
        + QStringLiteral(" Cancel leaves every file where it is.");
}

// Refuses the whole request and withdraws any force-quit offer. It does not end the pass:
// quitFocused and quitThenRemove call endPass themselves right after it.
void UninstallStore::stopForProtected()
{
    const QString text = UninstallCopy::protectedApplication();
    setStatusNote(text);
    setForceEligible({});
    setPhase(LoadPhase::failed(text));
}

// Resolves to true when the application is still running, the opposite sense of the answer
// AppQuitter::quit gives. A reported success is checked against what really runs before it is
// believed, and unwrap() flattens the future that the continuation returns.
QFuture<bool> UninstallStore::quitAndCheck(const QuitTargets& targets, bool force)
{
    return afterwards(this, AppQuitter::quit(targets.ids, targets.paths, force, m_actions.quitTiming),
                      [targets](bool quit) {
                          // A quit that reports failure leaves the application running.
                          if (!quit)
                              return readyValue(true);
                          return QtConcurrent::run(
                              [targets] { return AppQuitter::isRunning(targets.ids, targets.paths); });
                      })
        .unwrap();
}

// Works through the list one by one: each step takes the first entry off its own copy and calls
// itself with the rest, so the future completes after the last. The quit and removal passes wait
// for it before they ask quitTargets what to look for.
QFuture<void> UninstallStore::refreshIdentities(QList<ZiveApp> apps)
{
    if (apps.isEmpty())
        return finished();
    const ZiveApp first = apps.takeFirst();
    return afterwards(this, refreshedIdentity(first), [this, apps](const AppLeftovers::AppIdentity&) {
               return refreshIdentities(apps);
           })
        .unwrap();
}

QFuture<void> UninstallStore::quitFocused(bool force)
{
    if (!m_focused || m_passRunning)
        return finished();
    // A copy, as the focus may move to another application while the steps below wait.
    const ZiveApp app = *m_focused;
    // Taken before the first asynchronous step, so a second press during the protection check
    // finds a pass running and starts nothing.
    beginPass();
    // Whether a bundle is protected is read from its Info.plist.
    QFuture<bool> isProtected =
        QtConcurrent::run([app] { return AppQuitter::isProtected(app.bundleId, app.path); });
    return afterwards(this, isProtected, [this, app, force](bool isProtected) -> QFuture<void> {
               if (isProtected) {
                   stopForProtected();
                   endPass();
                   return finished();
               }
               // Force applies only to an application already on offer, that is, one that stayed
               // open before. Otherwise the request falls back to a plain quit.
               const bool forcing = force && m_forceEligible.contains(app.id());
               setPhase(LoadPhase::working(
                   forcing ? UninstallCopy::forceQuitting(app.name) : UninstallCopy::askingToQuit(app.name), 0));
               return afterwards(this, refreshIdentities({app}), [this, app, forcing] {
                          return afterwards(this, quitAndCheck(quitTargets(app), forcing),
                                            [this, app, forcing](bool running) {
                                                bumpRunningRevision();
                                                // Starts from the current offer and changes one
                                                // entry, so what other applications have waiting is
                                                // kept.
                                                QSet<QString> eligible = m_forceEligible;
                                                if (running) {
                                                    const QString text = UninstallCopy::stillRunning(app.name, forcing);
                                                    eligible.insert(app.id());
                                                    setForceEligible(eligible);
                                                    setStatusNote(text);
                                                    setPhase(LoadPhase::failed(text));
                                                } else {
                                                    eligible.remove(app.id());
                                                    setForceEligible(eligible);
                                                    setStatusNote(UninstallCopy::hasQuit(app.name));
                                                    setPhase(LoadPhase::ready());
                                                }
                                                // Last, so the offer, the note and the phase of this
                                                // quit are in place before another pass can begin.
                                                endPass();
                                            });
                      })
                   .unwrap();
           })
        .unwrap();
}

// Quits the selected applications one after another and, if all have closed, removes them. The
// order is protection check, identities, consent, quits, removal; one protected application stops
// everything before any is asked to quit.
QFuture<void> UninstallStore::quitThenRemove(bool force, std::optional<QuitConsent> consent)
{
    if (m_passRunning)
        return finished();
    auto pass = std::make_shared<QuitPass>();
    // Taken once, at the start: a change of selection, mode or ticks during the quits does not
    // alter what the removal takes.
    pass->terms = currentTerms();
    // The removal then treats locked items as the prompt counted them. It has to be read here,
    // before consent is moved into the pass.
    if (consent)
        pass->terms.accessDenied = consent->accessDenied;
    pass->eligible = m_forceEligible;
    pass->force = force;
    pass->consent = std::move(consent);
    // Returns before beginPass, so there is no pass to end.
    if (pass->terms.apps.isEmpty())
        return finished();
    beginPass();
    pass->done.start();
    QFuture<void> done = pass->done.future();
    const QList<ZiveApp> apps = pass->terms.apps;
    QFuture<bool> anyProtected = QtConcurrent::run([apps] {
        return std::any_of(apps.cbegin(), apps.cend(),
                           [](const ZiveApp& app) { return AppQuitter::isProtected(app.bundleId, app.path); });
    });
    afterwards(this, anyProtected, [this, pass](bool anyProtected) {
        if (anyProtected) {
            stopForProtected();
            endPass();
            pass->done.finish();
            return;
        }
        afterwards(this, refreshIdentities(pass->terms.apps), [this, pass] { checkConsent(pass); });
    });
    return done;
}

// Stops the pass if anything would be closed that the prompt did not name. Without a consent there
// is nothing to compare, and the quits start at once.
void UninstallStore::checkConsent(std::shared_ptr<QuitPass> pass)
{
    if (!pass->consent) {
        quitNext(pass);
        return;
    }
    // One look at what runs, before anything is asked to quit: what started
    // since the prompt was built, or would close with a forced application
    // now, was never agreed to. The look and the names it gives read the
    // process table and bundles, so they stay off the GUI thread.
    QList<QuitTargets> targets;
    // The targets come from a member of the store, so they are collected here and the worker
    // receives copies. forced and forcedTargets are filled together and stay paired by index.
    QList<ZiveApp> forced;
    QList<QuitTargets> forcedTargets;
    for (const ZiveApp& app : std::as_const(pass->terms.apps)) {
        targets.append(quitTargets(app));
        if (pass->force && pass->eligible.contains(app.id())) {
            forced.append(app);
            forcedTargets.append(targets.last());
        }
    }
    QFuture<QStringList> unnamed =
        QtConcurrent::run([apps = pass->terms.apps, targets, forced, forcedTargets, consent = *pass->consent] {
            // One snapshot serves both loops, so they judge the same moment.
            const RunningFacts running = runningFacts(RunningAppProbe::current());
            QStringList names;
            for (qsizetype i = 0; i < apps.size(); ++i) {
                const QuitTargets& target = targets.at(i);
                // If the prompt named A as running and B has started since, B is listed and the
                // pass stops. An application that was named and has already quit raises no
                // objection.
                if (!consent.running.contains(apps.at(i).id())
                    && AppQuitter::isRunning(running.snapshot, target.ids, target.paths))
                    names.append(apps.at(i).name);
            }
            // The consent holds these as names, not ids, so they are compared as text, in the
            // trimmed form namesToForceQuit gives.
            for (const QString& name : namesToForceQuit(forced, forcedTargets, running)) {
                if (!consent.closing.contains(name) && !names.contains(name))
                    names.append(name);
            }
            return names;
        });
    afterwards(this, unnamed, [this, pass](const QStringList& names) {
        if (names.isEmpty())
            quitNext(pass);
        else
            stopForUnnamed(pass, names);
    });
}

void UninstallStore::stopForUnnamed(std::shared_ptr<QuitPass> pass, const QStringList& names)
{
    // The force-quit offer stays: pressing again asks with what runs now.
    const QString text = UninstallCopy::startedSinceConsent(englishList(names), int(names.size()), pass->asked);
    setStatusNote(text);
    setPhase(LoadPhase::failed(text));
    endPass();
    pass->done.finish();
}

// One step of the pass: looks at one application, asks it to quit if it runs, then calls itself
// for the next. An application that stays open does not stop the others from being asked;
// finishQuitPass weighs the result.
void UninstallStore::quitNext(std::shared_ptr<QuitPass> pass)
{
    if (pass->next >= pass->terms.apps.size()) {
        finishQuitPass(pass);
        return;
    }
    // The index moves on here, so whichever branch calls quitNext again gets the next application.
    // With two applications the calls see 0 and 1, and the third ends the pass.
    const ZiveApp app = pass->terms.apps.at(pass->next++);
    const QuitTargets targets = quitTargets(app);
    QFuture<bool> running =
        QtConcurrent::run([targets] { return AppQuitter::isRunning(targets.ids, targets.paths); });
    afterwards(this, running, [this, pass, app](bool running) {
        if (!running) {
            quitNext(pass);
            return;
        }
        // Started while the pass quit the others: it is not asked to quit,
        // and nothing moves.
        if (pass->consent && !pass->consent->running.contains(app.id())) {
            stopForUnnamed(pass, {app.name});
            return;
        }
        // Judged by the offer as it stood when the pass began, so an application that was not on
        // it gets a plain request even in a forced pass.
        const bool forcing = pass->force && pass->eligible.contains(app.id());
        setPhase(LoadPhase::working(
            forcing ? UninstallCopy::forceQuitting(app.name) : UninstallCopy::askingToQuit(app.name), 0));
        pass->asked = true;
        afterwards(this, quitAndCheck(quitTargets(app), forcing), [this, pass, app, forcing](bool stillRunning) {
            bumpRunningRevision();
            if (stillRunning) {
                pass->stillRunning.append(app);
                pass->someOnlyAsked = pass->someOnlyAsked || !forcing;
            }
            quitNext(pass);
        });
    });
}

// Removes only when no application stayed open; a single one left running keeps every file where
// it is and becomes the new offer.
void UninstallStore::finishQuitPass(std::shared_ptr<QuitPass> pass)
{
    const auto end = [this, pass] {
        endPass();
        pass->done.finish();
    };
    if (pass->stillRunning.isEmpty()) {
        const bool anyEligible = std::any_of(pass->terms.apps.cbegin(), pass->terms.apps.cend(),
                                             [&](const ZiveApp& app) { return pass->eligible.contains(app.id()); });
        if (pass->force && !anyEligible) {
            // Nothing was waiting for a force quit: nothing is removed either.
            setPhase(LoadPhase::ready());
            end();
            return;
        }
        setForceEligible({});
        // Calls runRemoval and not removeSelected, which would try to begin a second pass. The
        // pass ends only after the moves, so it covers quits and removal together.
        afterwards(this, runRemoval(pass->terms), end);
        return;
    }
    // Built afresh, so the new offer holds just the applications that stayed open in this pass.
    QSet<QString> eligible;
    QStringList names;
    for (const ZiveApp& app : std::as_const(pass->stillRunning)) {
        eligible.insert(app.id());
        names.append(app.name);
    }
    setForceEligible(eligible);
    const QString text =
        UninstallCopy::stillRunning(englishList(names), int(pass->stillRunning.size()), pass->someOnlyAsked);
    setStatusNote(text);
    // If A was forced and B only asked, and both stay open, the prompt appears because of B. If
    // only A is left, the note and the failed phase stand without a prompt.
    if (pass->someOnlyAsked) {
        ++m_forceQuitPrompt;
        Q_EMIT forceQuitPromptChanged();
    }
    setPhase(LoadPhase::failed(text));
    end();
}

void UninstallStore::cancelForceQuit()
{
    // Emptying the offer also releases the selection, as locksSelection counts an open offer as a
    // lock.
    setForceEligible({});
    setStatusNote(UninstallCopy::cancelled());
    setPhase(LoadPhase::ready());
}

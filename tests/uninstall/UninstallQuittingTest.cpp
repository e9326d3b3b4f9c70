/*
 * Follows an uninstall from the request to quit through to the removal. A pass of
 * quitThenRemove(false) asks the running applications to quit and removes the selection if they
 * do; if one refuses, nothing is removed, the selection is locked and a force quit is offered. The
 * offer ends with quitThenRemove(true), a cancel, or a change of focus. Most tests script the
 * running applications through the runtime's doubles, while the last one starts real processes and
 * uses the store's real system actions.
 */
#include "UninstallTestSupport.h"

#include "platform/ProgramIdentity.h"
#include "support/ProgramInBundle.h"

#include <QSignalSpy>
#include <QTimer>

using namespace UninstallTestSupport;

namespace {

// Replaces the whole scripted state on each call, so leaving out the refusals also lifts any set
// before. refuseGraceful names the applications that ignore a polite request; refuseForce holds
// for all of them at once.
void running(const QStringList& ids, const QSet<QString>& refuseGraceful = {}, bool refuseForce = false)
{
    LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) {
        d.runningApps.bundleIDs = ids;
        d.gracefulQuitRefusedIDs = refuseGraceful;
        d.quitRefusesForce = refuseForce;
    });
}

// Keeps the messages of working phases in the order seen and drops ready and failed phases, so a
// test can compare progress alone.
QStringList workingMessages(const QList<LoadPhase>& seen)
{
    QStringList messages;
    for (const LoadPhase& phase : seen)
        if (phase.kind() == LoadPhase::Kind::working)
            messages.append(phase.message());
    return messages;
}

} // namespace

// Covers the wording by number of names: none gives a neutral phrase, two are joined by "and",
// three take commas with one before "and". The warning about unsaved changes names a single
// application but says "those applications" for more.
TEST(UninstallQuitting, ListsAndMessagesByTable)
{
    EXPECT_EQ(UninstallStore::englishList({}), s("the application"));
    EXPECT_EQ(UninstallStore::englishList({s("Alpha")}), s("Alpha"));
    EXPECT_EQ(UninstallStore::englishList({s("Alpha"), s("Beta")}), s("Alpha and Beta"));
    EXPECT_EQ(UninstallStore::englishList({s("Alpha"), s("Beta"), s("Gamma")}), s("Alpha, Beta, and Gamma"));
    EXPECT_EQ(UninstallStore::forceQuitMessage({s("Example")}),
              s("Force Quit will close Example. Removal follows, and the selected applications move to the Trash. "
                "Unsaved changes in Example will be lost. Cancel leaves every file where it is."));
    EXPECT_EQ(UninstallStore::forceQuitMessage({s("A"), s("B")}),
              s("Force Quit will close A and B. Removal follows, and the selected applications move to the Trash. "
                "Unsaved changes in those applications will be lost. Cancel leaves every file where it is."));
    // A new store has nothing eligible for a force quit, so its title uses the phrase for an empty
    // list.
    UninstallStore store;
    EXPECT_EQ(store.forceQuitTitle(), s("Force quit the application?"));
}

// What a force quit closes: the application, helpers of its own that run
// under another identifier, and programs running from inside its bundle.
TEST(UninstallQuitting, NamesToForceQuitFromOneSnapshot)
{
    Home home;
    const QString editor = home.app(s("Editor"), s("com.vendor.editor"));
    // The helper is a bundle nested inside Editor.app with an identifier of its own, so matching
    // on Editor's identifier alone would miss it.
    home.app(s("Editor.app/Contents/Library/LoginItems/Helper"), s("com.vendor.editor.helper"));
    UninstallStore store([](const QString&) { return false; });
    ASSERT_TRUE(await(store.reload()));
    const ZiveApp app = row(store, s("Editor"));
    // The identity is refreshed first because quitTargets() is expected to know the helper's
    // identifier from here on, and the names below are matched against it.
    ASSERT_TRUE(await(store.refreshedIdentity(app)));
    ASSERT_TRUE(store.quitTargets(app).ids.contains(s("com.vendor.editor.helper")));

    RunningAppSnapshot snapshot;
    // The helper is listed before its application, yet Editor must lead the result. org.other
    // belongs to neither and must be left out. The helper's name has stray spaces and a line break
    // that must be trimmed.
    snapshot.bundleIDs = {s("com.vendor.editor.helper"), s("com.vendor.editor"), s("org.other")};
    snapshot.namesByBundleID = {{s("com.vendor.editor.helper"), s("  Editor Helper\n")}};
    // Editor's own program adds no second "Editor". The third path begins with the same characters
    // as the bundle path but continues as "Editor.appPlus.app", so a bare prefix test would
    // wrongly count it as inside. worker.bin has no recorded name and is shown by its file name
    // without the extension.
    snapshot.bundlePaths = {editor + s("/Contents/MacOS/Editor"), editor + s("/Contents/XPCServices/Render.xpc/Render"),
                            editor + s("Plus.app/Contents/MacOS/EditorPlus"), editor + s("/Contents/MacOS/worker.bin")};
    snapshot.namesByPath = {{editor + s("/Contents/MacOS/Editor"), s("Editor")},
                            {editor + s("/Contents/XPCServices/Render.xpc/Render"), s("Renderer")}};
    // The same path written with a "." step counts as inside too.
    snapshot.bundlePaths.append(editor + s("/./Contents/MacOS/cli"));
    EXPECT_EQ(store.namesToForceQuit({app}, snapshot),
              (QStringList{s("Editor"), s("Editor Helper"), s("Renderer"), s("worker"), s("cli")}));
}

// One running application: asked to quit, then removed; when it refuses,
// offered a force quit, which the next pass carries out before removing.
TEST(UninstallQuitting, QuitThenRemoveThroughTheForceQuitOffer)
{
    RemovalScenario f([](const QString&) { return false; }, quickQuits());
    f.load();
    const ZiveApp editor = f.editor();
    f.store.setSelection({editor.id()});

    // Editor runs and ignores a polite request, but the force flag keeps its default, so the
    // forced pass further down can succeed.
    running({s("com.vendor.editor")}, {s("com.vendor.editor")});
    QList<LoadPhase> seen;
    // Phases replace one another during the pass, so they are recorded from the signal; reading
    // phase() afterwards would show only the last.
    QObject::connect(&f.store, &UninstallStore::phaseChanged, [&] { seen.append(f.store.phase()); });
    QSignalSpy prompt(&f.store, &UninstallStore::forceQuitPromptChanged);
    EXPECT_TRUE(f.store.selectionNeedsQuit());
    // The future finishes normally although Editor refused. The refusal shows in the phase, the
    // note and the offer, not in the await.
    ASSERT_TRUE(await(f.store.quitThenRemove(false)));
    const QString stubborn = s("Editor is still running. Force quit it, or cancel and leave it in place.");
    EXPECT_EQ(f.store.statusNote(), stubborn);
    EXPECT_EQ(f.store.phase(), LoadPhase::failed(stubborn));
    EXPECT_EQ(f.store.forceEligible(), QSet<QString>{editor.id()});
    EXPECT_EQ(f.store.forceQuitPrompt(), 1);
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_EQ(f.store.runningRevision(), 1);
    // While the offer is open the selection is locked, so what the user agrees to force quit
    // cannot change underneath the question.
    EXPECT_TRUE(f.store.locksSelection());
    EXPECT_EQ(f.store.forceQuitTitle(), s("Force quit Editor?"));
    EXPECT_TRUE(exists(f.bundle));
    // Asking is the only work reported: the pass stopped before any removal began.
    EXPECT_EQ(workingMessages(seen), QStringList{s("Asking Editor to quit\u2026")});

    // Cleared so that first() below is the forced pass's own opening message, not the earlier
    // request.
    seen.clear();
    ASSERT_TRUE(await(f.store.quitThenRemove(true)));
    EXPECT_EQ(workingMessages(seen).first(), s("Force quitting Editor\u2026"));
    EXPECT_TRUE(f.store.forceEligible().isEmpty());
    EXPECT_FALSE(exists(f.bundle));
    EXPECT_TRUE(f.result().startsWith(s("Moved 3 items"))) << f.result().toStdString();
    EXPECT_EQ(f.store.phase(), LoadPhase::ready());
    EXPECT_FALSE(f.store.locksSelection());
}

// When nobody refuses, a single unforced pass both quits and removes, with no prompt in between.
// It also takes selected applications that were not running at all.
TEST(UninstallQuitting, AGracefulQuitLeadsStraightToTheRemoval)
{
    RemovalScenario f([](const QString&) { return false; }, quickQuits());
    f.load();
    f.store.setSelection({f.editor().id(), row(f.store, s("Viewer")).id()});
    running({s("com.vendor.editor")});
    QList<LoadPhase> seen;
    QObject::connect(&f.store, &UninstallStore::phaseChanged, [&] { seen.append(f.store.phase()); });
    ASSERT_TRUE(await(f.store.quitThenRemove(false)));
    // Viewer, not running, is passed over without a message.
    EXPECT_EQ(seen.first(), LoadPhase::working(s("Asking Editor to quit\u2026"), 0));
    EXPECT_EQ(f.store.forceQuitPrompt(), 0);
    EXPECT_FALSE(exists(f.bundle));
    EXPECT_FALSE(exists(f.viewer));
    EXPECT_EQ(f.store.phase(), LoadPhase::ready());
}

// Each block has its own scenario and sets its own running applications, so an offer left open in
// one does not reach the next.
TEST(UninstallQuitting, CancellingAndForcedPassesThatFail)
{
    {
        SCOPED_TRACE("cancel");
        RemovalScenario f([](const QString&) { return false; }, quickQuits());
        f.load();
        f.store.setSelection({f.editor().id()});
        running({s("com.vendor.editor")}, {s("com.vendor.editor")});
        ASSERT_TRUE(await(f.store.quitThenRemove(false)));
        ASSERT_TRUE(f.store.locksSelection());
        // Cancelling turns the failed phase back to ready and unlocks the selection, with the
        // bundle still in place.
        f.store.cancelForceQuit();
        EXPECT_TRUE(f.store.forceEligible().isEmpty());
        EXPECT_EQ(f.store.statusNote(), s("Cancelled. Nothing was removed."));
        EXPECT_EQ(f.store.phase(), LoadPhase::ready());
        EXPECT_FALSE(f.store.locksSelection());
        EXPECT_TRUE(exists(f.bundle));
        // Forced with nothing eligible and nothing running: nothing is removed.
        running({});
        // An unforced pass would remove an application that is not running. A forced one acts only
        // on an open offer, and the cancel above has withdrawn it.
        ASSERT_TRUE(await(f.store.quitThenRemove(true)));
        EXPECT_EQ(f.store.phase(), LoadPhase::ready());
        EXPECT_TRUE(exists(f.bundle));
    }
    {
        SCOPED_TRACE("two that survive a forced pass");
        RemovalScenario f([](const QString&) { return false; }, quickQuits());
        f.load();
        const ZiveApp editor = f.editor();
        const ZiveApp viewer = row(f.store, s("Viewer"));
        f.store.setSelection({editor.id(), viewer.id()});
        // Both refuse the polite request and the forced one, so each of the two passes below ends
        // without a removal.
        running({s("com.vendor.editor"), s("com.vendor.viewer")}, {s("com.vendor.editor"), s("com.vendor.viewer")}, true);
        ASSERT_TRUE(await(f.store.quitThenRemove(false)));
        EXPECT_EQ(f.store.statusNote(),
                  s("Viewer and Editor are still running. Force quit them, or cancel and leave them in place."));
        // The note now ends in "Nothing was removed" instead of offering a force quit, and the
        // prompt count stays at 1: a forced pass that fails does not ask again.
        ASSERT_TRUE(await(f.store.quitThenRemove(true)));
        EXPECT_EQ(f.store.statusNote(), s("Viewer and Editor are still running. Nothing was removed."));
        EXPECT_EQ(f.store.forceQuitPrompt(), 1);
        EXPECT_TRUE(exists(f.bundle));
        EXPECT_TRUE(exists(f.viewer));
    }
    {
        SCOPED_TRACE("the program itself");
        RemovalScenario f([](const QString&) { return false; }, quickQuits());
        f.load();
        ZiveApp own;
        own.name = s("Larkspan");
        own.bundleId = ProgramIdentity::bundleIdentifier();
        // setApps() is given the current list plus the new row, so that Editor stays available to
        // be selected along with it.
        f.store.setApps(f.store.apps() + QList<ZiveApp>{own});
        f.store.setSelection({f.editor().id(), own.id()});
        // Editor is set to refuse, so if it had been asked there would be an offer and a higher
        // revision. Neither appears: one application that must stay blocks the whole selection
        // before anything is asked to quit.
        running({s("com.vendor.editor")}, {s("com.vendor.editor")});
        ASSERT_TRUE(await(f.store.quitThenRemove(false)));
        const QString text = s("Larkspan leaves itself and system applications in place.");
        EXPECT_EQ(f.store.phase(), LoadPhase::failed(text));
        EXPECT_TRUE(f.store.forceEligible().isEmpty());
        EXPECT_EQ(f.store.runningRevision(), 0); // nothing was asked to quit
    }
}

// No selection is made here: quitFocused() works on the focused application, which the scenario's
// load leaves as Editor.
TEST(UninstallQuitting, QuittingTheFocusedApplicationAlone)
{
    RemovalScenario f([](const QString&) { return false; }, quickQuits());
    f.load();
    running({s("com.vendor.editor")});
    ASSERT_TRUE(await(f.store.quitFocused(false)));
    EXPECT_EQ(f.store.statusNote(), s("Editor has quit."));
    EXPECT_EQ(f.store.phase(), LoadPhase::ready());

    // Refuses both ways, so the polite request leads to an offer and the forced one to a plain
    // failure.
    running({s("com.vendor.editor")}, {s("com.vendor.editor")}, true);
    ASSERT_TRUE(await(f.store.quitFocused(false)));
    EXPECT_EQ(f.store.statusNote(), s("Editor is still running. Force quit it, or cancel and leave it in place."));
    EXPECT_TRUE(f.store.forceEligible().contains(f.editor().id()));
    ASSERT_TRUE(await(f.store.quitFocused(true)));
    EXPECT_EQ(f.store.statusNote(), s("Editor is still running. Nothing was removed."));
    // Lifts both refusals while Editor still runs, so the next forced attempt succeeds and clears
    // its eligibility.
    running({s("com.vendor.editor")});
    ASSERT_TRUE(await(f.store.quitFocused(true)));
    EXPECT_EQ(f.store.statusNote(), s("Editor has quit."));
    EXPECT_TRUE(f.store.forceEligible().isEmpty());
    // Focusing another application withdraws an offer.
    running({s("com.vendor.editor")}, {s("com.vendor.editor")});
    ASSERT_TRUE(await(f.store.quitFocused(false)));
    ASSERT_FALSE(f.store.forceEligible().isEmpty());
    ASSERT_TRUE(await(f.store.focus(row(f.store, s("Viewer")))));
    EXPECT_TRUE(f.store.forceEligible().isEmpty());
    EXPECT_TRUE(exists(f.bundle)); // quitting alone removes nothing
}

// Real programs running from inside two bundles: one quits when asked, the
// other ignores the request until it is forced; then both bundles go.
TEST(UninstallQuitting, RealProcessesQuitAndAreForced)
{
    Home home(Home::Kind::testHome);
    Engine engine;
    // A running program's file name counts as an identifier here, and any
    // program of that name, anywhere, keeps files of that name busy: names of
    // this process's own keep other tests' programs (and other runs of this
    // one) from holding these bundles.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString quietName = s("Quiet") + tag;
    const QString stubbornName = s("Stubborn") + tag;
    const QString quiet = home(s("Applications/%1.app").arg(quietName));
    const QString stubborn = home(s("Applications/%1.app").arg(stubbornName));
    const QString ready = home("stubborn-ready");
    // Stubborn keeps running when asked to quit, and leaves a mark in its
    // bundle that it was asked.
    const QString asked = stubborn + s("/Contents/asked-to-quit");
    // sleep does not handle the termination signal, so a polite request ends it at once. Its 600
    // seconds only have to outlast the test.
    ProgramInBundle quietRun(quiet, s("/bin/sleep"), {s("600")});
    // The trap writes the mark and returns to the loop, so the shell survives a termination
    // signal; a kill signal cannot be trapped. The ready file is written after the trap is set.
    // The shell runs a trap only between commands, so the short sleep keeps the mark prompt.
    ProgramInBundle stubbornRun(
        stubborn, s("/bin/sh"),
        {s("-c"), s("trap \": > '%1'\" TERM; : > '%2'; while :; do sleep 0.05; done").arg(asked, ready)});
    writeBytes(quiet + s("/Contents/Info.plist"), PropertyList::toXml(QVariantMap{{s("CFBundleIdentifier"), s("org.test.quiet")}}));
    writeBytes(stubborn + s("/Contents/Info.plist"),
               PropertyList::toXml(QVariantMap{{s("CFBundleIdentifier"), s("org.test.stubborn")}}));
    ASSERT_TRUE(quietRun.waitUntilListed());
    ASSERT_TRUE(stubbornRun.waitUntilListed());
    // Without this wait the request could arrive before the trap is in place and end Stubborn,
    // leaving nothing to force.
    ASSERT_TRUE(TestEnvironment::pollUntil([&] { return QFileInfo::exists(ready); }));
    // Ended programs are reaped while the store waits for them to go.
    QTimer reaper;
    // A child that has ended keeps its process entry until its parent collects it, and could pass
    // for still running. The test is the parent here, so it has to collect while the store waits.
    QObject::connect(&reaper, &QTimer::timeout, [&] {
        quietRun.alive();
        stubbornRun.alive();
    });
    // Every 5 ms is more often than the 20 ms pause set below, so an ended program is collected
    // without holding up the store for long.
    reaper.start(5);

    // The template hides the row() helper within this test. Its three values are filled in by one
    // arg() call, so a percent sign inside a value is not taken for a place marker.
    const QString row = s(R"({"name": "%1", "bundle_id": "%2", "source": "App", "path": "%3", "size": "1 MB"})");
    engine.answerList("[" + row.arg(quietName, s("org.test.quiet"), quiet).toUtf8() + ",\n"
                      + row.arg(stubbornName, s("org.test.stubborn"), stubborn).toUtf8() + "]\n");
    // One answer serves both applications, so it carries @NAME@ where the bundle name belongs.
    engine.answerDryRun("  ~/Applications/@NAME@.app  1 MB\n");
    UninstallStore::SystemActions system = UninstallStore::realActions();
    // The store waits for Quiet until it has gone, however loaded the
    // machine, and for Stubborn until it has shown that it ignored the
    // request, never for a time of the test's choosing.
    system.quitTiming.deadline = TestEnvironment::patience();
    system.quitTiming.pause = std::chrono::milliseconds(20);
    // Reports a refusal as soon as the mark is found in one of the bundles still waited for. Quiet
    // never writes one, so it is given the full deadline to go.
    system.quitTiming.refused = [](const QStringList&, const QStringList& paths) {
        return std::any_of(paths.cbegin(), paths.cend(),
                           [](const QString& path) { return QFileInfo::exists(path + s("/Contents/asked-to-quit")); });
    };
    UninstallStore store([](const QString&) { return false; }, system);
    ASSERT_TRUE(await(store.reload()));
    ASSERT_EQ(store.apps().size(), 2);
    // A reload leaves only the focused application reviewed, so each is focused in turn to have
    // its files reviewed before the removal.
    for (const ZiveApp& app : store.apps())
        ASSERT_TRUE(await(store.focus(app)));
    // The bundle paths serve as the applications' identifiers here, which is also how
    // forceEligible() reports Stubborn below.
    store.setSelection({quiet, stubborn});
    ASSERT_TRUE(store.selectionNeedsQuit());

    ASSERT_TRUE(await(store.quitThenRemove(false)));
    // One refusal does not undo the other's quit: Quiet has ended, and only Stubborn is left to be
    // offered a force quit.
    EXPECT_FALSE(quietRun.alive());
    EXPECT_TRUE(stubbornRun.alive());
    EXPECT_EQ(store.statusNote(), stubbornName + s(" is still running. Force quit it, or cancel and leave it in place."));
    EXPECT_EQ(store.forceEligible(), QSet<QString>{stubborn});
    // appsToForceQuit() narrows the selection to the eligible applications, so the prompt does not
    // name Quiet, which has already gone.
    EXPECT_EQ(store.namesToForceQuit(UninstallStore::appsToForceQuit(store.selectedApps(), store.forceEligible())),
              QStringList{stubbornName});

    // The forced pass ends Stubborn and then removes the whole selection, including Quiet, which
    // quit in the first pass. That makes two entries in the Trash, one for each bundle.
    ASSERT_TRUE(await(store.quitThenRemove(true)));
    EXPECT_FALSE(stubbornRun.alive());
    EXPECT_FALSE(exists(quiet));
    EXPECT_FALSE(exists(stubborn)) << qPrintable(store.lastResult().value_or(QString()));
    EXPECT_EQ(home.trashEntries().size(), 2);
    EXPECT_TRUE(store.lastResult().value_or(QString()).startsWith(s("Moved 2 items")));
}

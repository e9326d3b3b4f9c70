#include "UninstallTestSupport.h"

#include "design/ConfirmPrompt.h"
#include "platform/GuiThread.h"
#include "platform/ProgramIdentity.h"
#include "uninstall/UninstallScreenModel.h"
#include "junk/rules/RunningAppProbe.h"
#include "system/protection/SpaceMapProtection.h"
#include "uninstall/UninstallCopy.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <functional>

using namespace UninstallTestSupport;
using Mode = UninstallStore::Mode;

namespace {

// Keeps every prompt it is shown; the test answers them.
class PromptLog final : public ConfirmPrompt::Presenter {
public:
    PromptLog() { ConfirmPrompt::installPresenter(this); }
    ~PromptLog() override { ConfirmPrompt::installPresenter(nullptr); }
    void present(const ConfirmPrompt::Request& request, QWindow*, ConfirmPrompt::Completion completion) override
    {
        requests.append(request);
        pending.append(std::move(completion));
        if (whileOpen)
            whileOpen();
    }
    // Answers the oldest open prompt.
    void answer(ConfirmPrompt::Choice choice)
    {
        ASSERT_FALSE(pending.isEmpty());
        ConfirmPrompt::Completion completion = pending.takeFirst();
        completion(choice);
    }
    QList<ConfirmPrompt::Request> requests;
    QList<ConfirmPrompt::Completion> pending;
    // What happens elsewhere while a prompt is on screen.
    std::function<void()> whileOpen;
};

UninstallScreenModel::Desktop quietScreen()
{
    UninstallScreenModel::Desktop system = UninstallScreenModel::realDesktop();
    system.reveal = [](const QStringList&) {};
    system.open = [](const QString&) {};
    system.openPrivacySettings = [] {};
    return system;
}


} // namespace

// The consent prompt by situation, one prompt at a time, and the force-quit
// prompt that follows by itself when a quit leaves the application open.
TEST(UninstallScreenModel, ConsentPromptsOneAtATimeAndTheForceQuitOffer)
{
    RemovalScenario f([](const QString&) { return false; }, quickQuits());
    f.load();
    PromptLog prompts;
    UninstallScreenModel model(quietScreen());
    model.setStore(&f.store);
    f.store.setSelection({f.editor().id()});
    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) {
        d.runningApps.bundleIDs = {s("com.vendor.editor")};
        d.gracefulQuitRefusedIDs = {s("com.vendor.editor")};
    });

    model.presentConsent();
    model.presentConsent();
    model.presentPrivacyReset();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
    EXPECT_TRUE(model.presentingConsent());
    EXPECT_FALSE(model.checkboxesEnabled());
    EXPECT_EQ(prompts.requests[0].title, s("Quit Editor before removing it?"));
    EXPECT_EQ(prompts.requests[0].proceed, s("Quit"));
    EXPECT_EQ(prompts.requests[0].tint, ConfirmPrompt::Tint::standard);
    EXPECT_EQ(model.trashTitle(), s("Quit and Remove"));
    TestEnvironment::waitUntil([] { return false; }, 50);
    EXPECT_EQ(prompts.requests.size(), 1);

    // "Quit" leaves it open: the force-quit prompt follows by itself.
    prompts.answer(ConfirmPrompt::Choice::proceed);
    EXPECT_FALSE(model.presentingConsent());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 2; }));
    EXPECT_EQ(f.store.forceQuitPrompt(), 1);
    EXPECT_EQ(prompts.requests[1].title, s("Force quit Editor?"));
    EXPECT_EQ(prompts.requests[1].proceed, s("Force Quit"));
    EXPECT_EQ(prompts.requests[1].tint, ConfirmPrompt::Tint::destructive);
    EXPECT_TRUE(prompts.requests[1].message.startsWith(UninstallStore::forceQuitMessage({s("Editor")})));
    EXPECT_TRUE(prompts.requests[1].message.endsWith(s("\n\nEditor: 3 reviewed files will be moved.")));
    EXPECT_EQ(model.trashTitle(), s("Force Quit\u2026"));

    // Its Cancel withdraws the offer and nothing is removed.
    prompts.answer(ConfirmPrompt::Choice::cancel);
    EXPECT_TRUE(f.store.forceEligible().isEmpty());
    EXPECT_EQ(f.store.statusNote(), s("Cancelled. Nothing was removed."));
    EXPECT_TRUE(exists(f.bundle));

    // Nothing runs any more: the plain prompt, and its answer removes.
    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) { d.runningApps.bundleIDs.clear(); });
    model.presentConsent();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 3; }));
    EXPECT_EQ(prompts.requests[2].title, s("Remove 1 application?"));
    EXPECT_EQ(prompts.requests[2].tint, ConfirmPrompt::Tint::destructive);
    prompts.answer(ConfirmPrompt::Choice::proceed);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.lastResult().has_value(); }));
    EXPECT_FALSE(exists(f.bundle));
    EXPECT_EQ(model.resultKind(), s("info")); // the daemon stayed
}

// "Reset 1 application?" answered, then Uninstall picked before the run
// starts (the pass starts once the prompt has closed): what was agreed to no
// longer holds, so nothing starts and the bundle stays.
TEST(UninstallScreenModel, AModePickedAfterTheAnswerStartsNothing)
{
    RemovalScenario f;
    f.store.setMode(Mode::reset);
    f.load();
    PromptLog prompts;
    UninstallScreenModel model(quietScreen());
    model.setStore(&f.store);
    f.store.setSelection({f.editor().id()});
    model.presentConsent();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
    EXPECT_EQ(prompts.requests[0].title, s("Reset 1 application?"));
    prompts.answer(ConfirmPrompt::Choice::proceed);
    model.pickMode(int(Mode::uninstall));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return model.bannerText() == UninstallViewCopy::termsChanged() && !f.store.isBusy(); }));
    EXPECT_FALSE(f.store.passRunning());
    EXPECT_FALSE(f.store.lastResult().has_value());
    EXPECT_TRUE(exists(f.bundle));
    EXPECT_TRUE(exists(f.caches));
    EXPECT_EQ(model.bannerText(), UninstallViewCopy::termsChanged());
}

// The consent prompt holds what it named (the selected applications, the
// mode, the leftover ticks, which applications were reviewed): a change to
// any of them while the prompt is open, or after its answer and before the
// pass starts, starts nothing; every file stays where it is and the list
// says why. A tick turned and turned back counts as a change too: the
// user's ticks are compared as they were given, not by what they come to.
TEST(UninstallScreenModel, APassStartsOnlyOnTheTermsThePromptNamed)
{
    struct Case {
        const char* name;
        bool reviewFirst;
        // Done while the prompt is open, or just after its answer.
        std::function<void(RemovalScenario&)> change;
        bool afterAnswer;
        bool starts;
    };
    const Case cases[] = {
        {"nothing changes", true, [](RemovalScenario&) {}, false, true},
        {"a ticked cache unticked", true, [](RemovalScenario& f) { f.store.toggleLeftover(f.caches); }, false, false},
        {"the preferences ticked", true, [](RemovalScenario& f) { f.store.toggleLeftover(f.prefs); }, false, false},
        {"the preferences ticked after the answer", true,
         [](RemovalScenario& f) { f.store.toggleLeftover(f.prefs); }, true, false},
        {"a tick turned and turned back", true,
         [](RemovalScenario& f) {
             f.store.toggleLeftover(f.logs);
             f.store.toggleLeftover(f.logs);
         },
         false, false},
        {"another application selected", true,
         [](RemovalScenario& f) { f.store.setSelection({f.editor().id(), row(f.store, s("Viewer")).id()}); }, false,
         false},
        // The prompt said only the application would move: its leftovers,
        // reviewed meanwhile, are not part of the answer.
        {"the application reviewed meanwhile", false,
         [](RemovalScenario& f) { ASSERT_TRUE(await(f.store.focus(f.editor()))); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalScenario f;
        f.load(c.reviewFirst);
        PromptLog prompts;
        UninstallScreenModel model(quietScreen());
        model.setStore(&f.store);
        f.store.setSelection({f.editor().id()});
        if (!c.afterAnswer)
            prompts.whileOpen = [&] { c.change(f); };
        model.presentConsent();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
        EXPECT_EQ(prompts.requests[0].title, s("Remove 1 application?"));
        EXPECT_TRUE(prompts.requests[0].message.endsWith(
            c.reviewFirst ? s("Editor: 3 reviewed files will be moved.")
                          : s("Editor hasn\u2019t been reviewed. Only the application will be moved.")))
            << prompts.requests[0].message.toStdString();
        prompts.answer(ConfirmPrompt::Choice::proceed);
        if (c.afterAnswer)
            c.change(f);

        if (c.starts) {
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.lastResult().has_value(); }));
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !f.store.passRunning(); }));
            EXPECT_FALSE(exists(f.bundle));
            EXPECT_FALSE(exists(f.caches));
            EXPECT_FALSE(exists(f.logs));
            EXPECT_TRUE(exists(f.prefs));
            EXPECT_EQ(f.home.trashEntries().size(), 3);
            EXPECT_NE(model.bannerText(), UninstallViewCopy::termsChanged());
            continue;
        }
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.bannerText() == UninstallViewCopy::termsChanged(); }));
        EXPECT_FALSE(f.store.passRunning());
        EXPECT_FALSE(f.store.lastResult().has_value());
        for (const QString& path : {f.bundle, f.caches, f.logs, f.prefs, f.daemon})
            EXPECT_TRUE(exists(path)) << path.toStdString();
        EXPECT_TRUE(f.home.trashEntries().isEmpty()) << f.home.trashEntries().join(u", ").toStdString();

        // Asked again, the prompt names the terms as they are now, and the
        // note goes.
        prompts.whileOpen = nullptr;
        model.presentConsent();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 2; }));
        EXPECT_NE(model.bannerText(), UninstallViewCopy::termsChanged());
        prompts.answer(ConfirmPrompt::Choice::cancel);
    }
}

// What runs is part of what the prompt named: a pass quits, forces and
// removes nothing that runs now and was not running when the prompt was
// built (the store looks again just before anything quits, and before each
// application it would ask), and the list says what started. An
// application that quit by itself while the prompt was open is removed as
// agreed.
TEST(UninstallScreenModel, APassQuitsOnlyWhatThePromptNamed)
{
    const QString renderer = s("/Contents/MacOS/Renderer");
    struct Case {
        const char* name;
        bool withViewer;       // Viewer selected too
        QStringList running;   // when the first prompt is built
        bool refuses;          // Editor stays open when asked: a force-quit prompt follows
        QString title;         // of the prompt the change happens under
        // While that prompt is open.
        std::function<void(RemovalScenario&, LarkspanRuntime::Doubles&)> change;
        QString banner;        // empty: the pass removes Editor
        // Started while the first application asked to quit (which stays
        // open) is being waited for.
        QString startedWhileQuitting = {};
    };
    const Case cases[] = {
        {"the application quit by itself", false, {s("com.vendor.editor")}, false, s("Quit Editor before removing it?"),
         [](RemovalScenario&, LarkspanRuntime::Doubles& d) { d.runningApps.bundleIDs.clear(); }, QString()},
        {"the application started under the plain prompt", false, {}, false, s("Remove 1 application?"),
         [](RemovalScenario&, LarkspanRuntime::Doubles& d) { d.runningApps.bundleIDs = {s("com.vendor.editor")}; },
         s("Quit Editor before removing it. Nothing was removed.")},
        {"another selected application started", true, {s("com.vendor.editor")}, false,
         s("Quit Editor before removing it?"),
         [](RemovalScenario&, LarkspanRuntime::Doubles& d) { d.runningApps.bundleIDs.append(s("com.vendor.viewer")); },
         UninstallCopy::startedSinceConsent(s("Viewer"), 1, false)},
        {"another selected application started under the force quit", true, {s("com.vendor.editor")}, true,
         s("Force quit Editor?"),
         [](RemovalScenario&, LarkspanRuntime::Doubles& d) { d.runningApps.bundleIDs.append(s("com.vendor.viewer")); },
         UninstallCopy::startedSinceConsent(s("Viewer"), 1, false)},
        {"a program started inside the bundle under the force quit", false, {s("com.vendor.editor")}, true,
         s("Force quit Editor?"),
         [renderer](RemovalScenario& f, LarkspanRuntime::Doubles& d) {
             d.runningApps.bundlePaths.append(f.bundle + renderer);
             d.runningApps.namesByPath.insert(f.bundle + renderer, s("Renderer"));
         },
         UninstallCopy::startedSinceConsent(s("Renderer"), 1, false)},
        // Viewer, listed first, is asked first; Editor starts while the
        // pass waits for it and is neither asked nor removed.
        {"another selected application started while the pass quit the first", true, {s("com.vendor.viewer")},
         false, s("Quit Viewer before removing it?"), [](RemovalScenario&, LarkspanRuntime::Doubles&) {},
         UninstallCopy::startedSinceConsent(s("Editor"), 1, true), s("com.vendor.editor")},
    };
    // Each case on its own: a failed assertion ends only its own case.
    const auto check = [&](const Case& c) {
        UninstallStore::SystemActions system = quickQuits();
        if (!c.startedWhileQuitting.isEmpty()) {
            // The wait asks this hook while the application it quits still
            // runs: the other starts there, and the wait ends at once.
            system.quitTiming.deadline = TestEnvironment::patience();
            system.quitTiming.refused = [started = c.startedWhileQuitting](const QStringList&, const QStringList&) {
                LarkspanRuntime::changeDoublesForTesting(
                    [&](LarkspanRuntime::Doubles& d) { d.runningApps.bundleIDs.append(started); });
                return true;
            };
        }
        RemovalScenario f([](const QString&) { return false; }, system);
        f.load();
        PromptLog prompts;
        UninstallScreenModel model(quietScreen());
        model.setStore(&f.store);
        const ZiveApp viewer = row(f.store, s("Viewer"));
        f.store.setSelection(c.withViewer ? QSet<QString>{f.editor().id(), viewer.id()}
                                          : QSet<QString>{f.editor().id()});
        LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) {
            d.runningApps.bundleIDs = c.running;
            if (c.refuses)
                d.gracefulQuitRefusedIDs = {s("com.vendor.editor")};
            if (!c.startedWhileQuitting.isEmpty())
                d.gracefulQuitRefusedIDs = QSet<QString>(c.running.cbegin(), c.running.cend());
        });
        const int changedUnder = c.refuses ? 2 : 1;
        prompts.whileOpen = [&] {
            if (prompts.requests.size() == changedUnder)
                LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) { c.change(f, d); });
        };
        model.presentConsent();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
        if (c.refuses) {
            // "Quit" leaves Editor open: the force-quit prompt follows.
            prompts.answer(ConfirmPrompt::Choice::proceed);
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 2; }));
        }
        EXPECT_EQ(prompts.requests.last().title, c.title);
        const QStringList runningAtAnswer = RunningAppProbe::current().bundleIDs;
        QSignalSpy pass(&f.store, &UninstallStore::passRunningChanged);
        prompts.answer(ConfirmPrompt::Choice::proceed);
        // The pass the answer starts has begun and ended.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return pass.count() >= 2 && !f.store.passRunning(); }));

        if (c.banner.isEmpty()) {
            EXPECT_TRUE(f.store.lastResult().has_value());
            EXPECT_FALSE(exists(f.bundle));
            return;
        }
        EXPECT_EQ(model.bannerText(), c.banner);
        // Nothing was quit or forced (what started still runs), and nothing
        // moved.
        QStringList running = runningAtAnswer;
        if (!c.startedWhileQuitting.isEmpty())
            running.append(c.startedWhileQuitting);
        EXPECT_EQ(RunningAppProbe::current().bundleIDs, running);
        EXPECT_FALSE(f.store.lastResult().has_value());
        EXPECT_TRUE(exists(f.bundle));
        EXPECT_TRUE(exists(f.viewer));
        EXPECT_TRUE(f.home.trashEntries().isEmpty());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// What the screen shows and decides is worked out from what was read on the
// pool: the programs running inside the bundle and which of them a nested
// system bundle keeps out of a force quit, the leftovers' locks (Full Disk
// Access among them, and those of leftover groups never opened), the
// privacy reset's identifier and the folder an Open hands over. The GUI
// thread reads no file of its own.
TEST(UninstallScreenModel, TheGuiThreadReadsNothingFromTheDisk)
{
    RemovalScenario f([](const QString&) { return false; }, quickQuits());
    const QString agent = f.bundle + s("/Contents/Library/Agent.app");
    writeBytes(agent + s("/Contents/Info.plist"),
               PropertyList::toXml(QVariantMap{{s("CFBundleIdentifier"), s("com.apple.agent")}}));
    QStringList guiReads;
    const auto read = [&guiReads](const QString& path) {
        if (GuiThread::isCurrent())
            guiReads.append(path);
    };
    SpaceMapProtection::setReadHook(read);
    const auto unhook = qScopeGuard([] { SpaceMapProtection::setReadHook({}); });
    LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) {
        d.fullDiskAccessOpen = [read](const QString& path) {
            read(path);
            return std::optional<std::int32_t>(); // opened: access granted
        };
    });
    f.load(); // Editor focused and reviewed
    PromptLog prompts;
    QStringList opened;
    UninstallScreenModel::Desktop desktop = quietScreen();
    desktop.open = [&](const QString& folder) { opened.append(folder); };
    UninstallScreenModel model(desktop);
    model.setStore(&f.store);
    f.store.toggleLeftover(f.logs);
    f.store.toggleLeftover(f.logs);
    const QString renderer = f.bundle + s("/Contents/MacOS/Renderer");
    LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) {
        d.runningApps.bundleIDs = {s("com.vendor.editor")};
        d.runningApps.bundlePaths = {f.bundle + s("/Contents/MacOS/Editor"), renderer,
                                     agent + s("/Contents/MacOS/Agent")};
        d.runningApps.namesByPath = {{renderer, s("Renderer")}};
        d.gracefulQuitRefusedIDs = {s("com.vendor.editor")};
    });
    f.store.setSelection({f.editor().id()});

    model.presentConsent();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
    EXPECT_EQ(prompts.requests[0].title, s("Quit Editor before removing it?"));
    prompts.answer(ConfirmPrompt::Choice::proceed);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 2; }));
    // The system agent inside the bundle is neither named nor closed.
    const QStringList closing{s("Editor"), s("Renderer")};
    EXPECT_EQ(prompts.requests[1].title, s("Force quit Editor and Renderer?"));
    EXPECT_TRUE(prompts.requests[1].message.startsWith(UninstallStore::forceQuitMessage(closing)));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.runningKind() == u"force"; }));
    EXPECT_EQ(model.runningNotice(), UninstallStore::forceQuitMessage(closing));
    // The force quit's own record of what it would close.
    QSignalSpy pass(&f.store, &UninstallStore::passRunningChanged);
    prompts.answer(ConfirmPrompt::Choice::proceed);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return pass.count() >= 2 && !f.store.passRunning(); }));

    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) { d.runningApps = {}; });
    f.store.setSelection({f.editor().id()});
    f.store.setMode(Mode::reset);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.showsPrivacyReset(); }));
    model.presentPrivacyReset();
    ASSERT_EQ(prompts.requests.size(), 3);
    EXPECT_EQ(prompts.requests[2].title, s("Reset privacy permissions?"));
    prompts.answer(ConfirmPrompt::Choice::cancel);

    model.open(f.editor().id());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{f.bundle});

    // Leftover groups, the first opened by the list, the other ticked and
    // never opened: their items are judged on the pool before a pass
    // presents them, in Leftovers mode and in Uninstall mode, picked
    // without a new list.
    const QString alpha = f.home.file("Library/Caches/com.gone.alpha/a.bin", 7000);
    const QString beta = f.home.file("Library/Caches/com.gone.beta/b.bin", 3000);
    f.store.setMode(Mode::leftovers);
    ASSERT_TRUE(await(f.store.reload()));
    ASSERT_EQ(names(f.store.apps()), (QStringList{s("com.gone.alpha"), s("com.gone.beta")}));
    for (const Mode mode : {Mode::leftovers, Mode::uninstall}) {
        f.store.setMode(mode);
        f.store.setSelection({f.store.apps().at(0).id(), f.store.apps().at(1).id()});
        ASSERT_TRUE(await(f.store.removeSelected()));
        EXPECT_TRUE(f.store.lastResult().has_value());
    }
    EXPECT_TRUE(exists(alpha));
    EXPECT_TRUE(exists(beta));
    SpaceMapProtection::setReadHook({});
    LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) { d.fullDiskAccessOpen = {}; });
    EXPECT_TRUE(guiReads.isEmpty()) << guiReads.join(u'\n').toStdString();
}

TEST(UninstallScreenModel, PrivacyResetIsOfferedForOneResettableApplication)
{
    Home home;
    home.app(s("Editor"), s("com.vendor.editor"), s("1"), 300000);
    home.app(s("Viewer"), s("com.vendor.viewer"), s("1"), 200000);
    home.app(s("Safari"), s("com.apple.Safari"), s("1"), 100000);
    home.app(s("Odd"), s("not-reverse-dns"), s("1"), 50000);
    int toolRuns = 0;
    int toolStatus = 0;
    UninstallStore::SystemActions system = UninstallStore::realActions();
    system.privacyTool = [&](const QString&, const QStringList&, double) {
        ++toolRuns;
        return PrivacyReset::ToolAnswer{toolStatus, toolStatus == 0 ? QString() : s("tccutil: No such bundle")};
    };
    UninstallStore store([](const QString&) { return false; }, system);
    ASSERT_TRUE(await(store.reload()));
    PromptLog prompts;
    UninstallScreenModel model(quietScreen());
    model.setStore(&store);
    const ZiveApp editor = row(store, s("Editor"));
    const ZiveApp viewer = row(store, s("Viewer"));
    const ZiveApp odd = row(store, s("Odd"));

    EXPECT_FALSE(model.showsPrivacyReset()); // Uninstall mode
    store.setMode(Mode::reset);
    EXPECT_EQ(store.privacyResetCandidate(), editor); // the focused one
    EXPECT_TRUE(UninstallStore::mayResetPrivacy(editor));
    store.setSelection({viewer.id()});
    store.setSearchText(s("nothing matches"));
    EXPECT_EQ(store.privacyResetCandidate(), viewer); // the one selected, hidden or not
    EXPECT_TRUE(UninstallStore::mayResetPrivacy(viewer));
    store.setSelection({viewer.id(), editor.id()});
    EXPECT_EQ(store.privacyResetCandidate(), std::nullopt);
    store.setSelection({odd.id()});
    EXPECT_EQ(store.privacyResetCandidate(), odd);
    EXPECT_FALSE(UninstallStore::mayResetPrivacy(odd)); // no reverse-DNS identifier
    // Apple's application is not even listed; the program's own is refused.
    EXPECT_EQ(row(store, s("Safari")).name, QString());

    store.setSelection({viewer.id()});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.showsPrivacyReset(); }));
    model.presentPrivacyReset();
    model.presentConsent(); // a prompt is up: nothing more opens
    ASSERT_EQ(prompts.requests.size(), 1);
    EXPECT_EQ(prompts.requests[0].title, s("Reset privacy permissions?"));
    EXPECT_EQ(prompts.requests[0].proceed, s("Reset"));
    EXPECT_EQ(prompts.requests[0].tint, ConfirmPrompt::Tint::standard);
    prompts.answer(ConfirmPrompt::Choice::cancel);
    TestEnvironment::waitUntil([] { return false; }, 50);
    EXPECT_EQ(prompts.requests.size(), 1);
    EXPECT_EQ(toolRuns, 0);
    EXPECT_FALSE(model.showsPrivacyMessage());

    model.presentPrivacyReset();
    prompts.answer(ConfirmPrompt::Choice::proceed);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.showsPrivacyMessage(); }));
    EXPECT_EQ(model.privacyKind(), s("success"));
    EXPECT_TRUE(model.privacyMessage().startsWith(s("Viewer will ask again for Camera")));
    EXPECT_EQ(toolRuns, 1);

    toolStatus = 1;
    model.presentPrivacyReset();
    prompts.answer(ConfirmPrompt::Choice::proceed);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model.privacyKind() == u"warning"; }));
    EXPECT_EQ(model.privacyMessage(),
              s("Privacy permissions for Viewer were not reset. Exit code 1. tccutil: No such bundle"));

    // A change of selection clears the message.
    store.setSelection({});
    EXPECT_FALSE(model.showsPrivacyMessage());
}

TEST(UninstallScreenModel, ToolbarAndListStatesFollowTheStore)
{
    RemovalScenario f;
    UninstallScreenModel model(quietScreen());
    model.setStore(&f.store);
    EXPECT_EQ(model.listState(), s("empty"));
    EXPECT_EQ(model.detailState(), s("empty"));
    EXPECT_FALSE(model.trashEnabled());
    EXPECT_EQ(model.trashTitle(), s("Move to Trash"));

    QFuture<void> loading = f.store.reload();
    EXPECT_EQ(model.listState(), s("none"));
    ASSERT_TRUE(await(loading));
    TestEnvironment::waitUntil([] { return false; }, 20);
    EXPECT_EQ(model.listState(), s("list"));
    EXPECT_EQ(model.rows()->count(), 2);
    EXPECT_EQ(model.searchPrompt(), s("Search 2 apps"));
    EXPECT_EQ(model.detailState(), s("app"));
    EXPECT_EQ(model.focusedName(), s("Viewer"));

    f.store.setSelection({f.editor().id(), row(f.store, s("Viewer")).id()});
    TestEnvironment::waitUntil([] { return false; }, 20);
    EXPECT_TRUE(model.trashEnabled());
    EXPECT_EQ(model.pillText(), UninstallViewCopy::pill(2, f.store.selectedBytes()));
    EXPECT_EQ(model.rows()->rows().at(0).checkState, s("on"));

    // A search that matches nothing leaves the header and its one row.
    model.search(s("zzz"));
    TestEnvironment::waitUntil([] { return false; }, 20);
    EXPECT_EQ(model.rows()->count(), 0);
    EXPECT_TRUE(model.showsNoMatch());
    EXPECT_EQ(model.searchPrompt(), s("Search 2 apps"));

    // Leftovers mode: no filter, a summary line, its own empty texts.
    model.pickMode(2);
    EXPECT_FALSE(model.showsFilter());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.phase() == LoadPhase::ready(); }));
    EXPECT_TRUE(model.showsLeftoverLine());
}

// The list's keys: the arrows move the focus through the rows as shown and
// stop at either end; Space ticks the focused row, and nothing while that
// row is not listed (a search hides it) or while a prompt is up.
TEST(UninstallScreenModel, TheListKeysMoveTheFocusAndTick)
{
    RemovalScenario f;
    f.load(); // Viewer, then Editor (focused)
    PromptLog prompts;
    UninstallScreenModel model(quietScreen());
    model.setStore(&f.store);
    const ZiveApp viewer = row(f.store, s("Viewer"));
    const auto settled = [] { TestEnvironment::waitUntil([] { return false; }, 20); };
    ASSERT_EQ(model.focusedRow(), 1);

    EXPECT_EQ(model.step(1), 1); // held at the end
    EXPECT_EQ(f.store.focused(), f.editor());
    EXPECT_EQ(model.step(-1), 0);
    EXPECT_EQ(f.store.focused(), viewer);
    settled();
    EXPECT_EQ(model.focusedRow(), 0);
    EXPECT_EQ(model.step(-5), 0);
    EXPECT_EQ(model.step(5), 1);
    EXPECT_EQ(f.store.focused(), f.editor());
    settled();

    model.toggleFocused();
    EXPECT_EQ(f.store.selection(), QSet<QString>{f.editor().id()});
    model.toggleFocused();
    EXPECT_TRUE(f.store.selection().isEmpty());

    // A prompt is up: Space ticks nothing.
    f.store.setSelection({viewer.id()});
    model.presentConsent();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
    model.toggleFocused();
    EXPECT_EQ(f.store.selection(), QSet<QString>{viewer.id()});
    prompts.answer(ConfirmPrompt::Choice::cancel);
    f.store.setSelection({});

    // The focused row hidden by a search: Space does nothing; Up starts at
    // the last row shown, Down at the first.
    model.search(s("view"));
    settled();
    ASSERT_EQ(model.rows()->count(), 1);
    EXPECT_EQ(model.focusedRow(), -1);
    model.toggleFocused();
    EXPECT_TRUE(f.store.selection().isEmpty());
    EXPECT_EQ(model.step(-1), 0);
    EXPECT_EQ(f.store.focused(), viewer);
    model.search(QString());
    settled();
    f.store.setSelection({});
    ASSERT_TRUE(await(f.store.focus(f.editor())));
    model.search(s("view"));
    settled();
    EXPECT_EQ(model.step(1), 0);
    EXPECT_EQ(f.store.focused(), viewer);
}

// Full Disk Access granted or withdrawn after Editor's files were read: the
// rows and the prompt's count follow at once (or as soon as the screen is
// shown again), and the pass moves no more than the prompt counted,
// whatever the answer is by the time it runs. The container (personal, so
// ticked by the user while access was granted) is the one file that needs it.
TEST(UninstallScreenModel, TheRowsThePromptAndThePassAgreeOnFullDiskAccess)
{
    struct Case {
        const char* name;
        bool deniedWhenRead;                     // when the preview was drawn again
        std::optional<bool> deniedBeforePrompt;  // none: unchanged
        std::optional<bool> deniedUnderPrompt;
        int counted;                             // the prompt's count
        bool containerMoves;
        bool changedWhileAway = false;           // no screen when it changed; a new one shows it
    };
    const Case cases[] = {
        {"granted after the files were read", true, false, std::nullopt, 4, true},
        {"granted while the screen was away", true, false, std::nullopt, 4, true, true},
        {"withdrawn after the files were read", false, true, std::nullopt, 3, false},
        {"granted while the prompt is open", true, std::nullopt, false, 3, false},
        {"withdrawn while the prompt is open", false, std::nullopt, true, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalScenario f;
        f.home.file("Library/Containers/com.vendor.editor/Data/b.db", 70000);
        const QString container = f.home("Library/Containers/com.vendor.editor");
        f.load(); // access granted: the container is unlocked
        PromptLog prompts;
        auto model = std::make_unique<UninstallScreenModel>(quietScreen());
        model->setStore(&f.store);
        const auto setDenied = [&](bool denied) {
            LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) { d.fullDiskAccess = !denied; });
            if (!c.changedWhileAway) {
                model->setFullDiskAccessDenied(denied);
                return;
            }
            // The screen is made again with the answer in force.
            model = std::make_unique<UninstallScreenModel>(quietScreen());
            model->setFullDiskAccessDenied(denied);
            model->setStore(&f.store);
        };
        ASSERT_NE(leftoverAt(f.store, container), nullptr);
        f.store.toggleLeftover(container);
        ASSERT_TRUE(leftoverAt(f.store, container)->isSelected);
        if (c.deniedWhenRead) {
            // Drawn again from a fresh read: locked, the tick kept.
            setDenied(true);
            ASSERT_TRUE(await(f.store.focus(row(f.store, s("Viewer")))));
            ASSERT_TRUE(await(f.store.focus(f.editor())));
            ASSERT_TRUE(leftoverAt(f.store, container)->isLocked);
        }
        if (c.deniedBeforePrompt) {
            setDenied(*c.deniedBeforePrompt);
            ASSERT_TRUE(TestEnvironment::waitUntil([&] {
                const UninstallPreview::Leftover* shown = leftoverAt(f.store, container);
                return shown && shown->isLocked == *c.deniedBeforePrompt;
            }));
            EXPECT_EQ(leftoverAt(f.store, container)->isSelected, !*c.deniedBeforePrompt);
        }
        f.store.setSelection({f.editor().id()});
        if (c.deniedUnderPrompt)
            prompts.whileOpen = [&] { setDenied(*c.deniedUnderPrompt); };
        model->presentConsent();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
        EXPECT_TRUE(prompts.requests[0].message.endsWith(
            s("Editor: %1 reviewed files will be moved.").arg(c.counted)))
            << prompts.requests[0].message.toStdString();
        prompts.answer(ConfirmPrompt::Choice::proceed);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.lastResult().has_value(); }));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !f.store.passRunning(); }));
        EXPECT_FALSE(exists(f.bundle));
        EXPECT_FALSE(exists(f.caches));
        EXPECT_FALSE(exists(f.logs));
        EXPECT_EQ(exists(container), !c.containerMoves);
        EXPECT_EQ(f.home.trashEntries().size(), c.containerMoves ? 4 : 3)
            << f.home.trashEntries().join(u", ").toStdString();
    }
}

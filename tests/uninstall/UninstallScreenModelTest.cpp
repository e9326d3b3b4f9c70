#include "UninstallTestSupport.h"

#include "design/ConfirmPrompt.h"
#include "platform/ProgramIdentity.h"
#include "uninstall/UninstallScreenModel.h"
#include "junk/rules/RunningAppProbe.h"

#include <atomic>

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
// starts (the prompt's answer waits for a look at what runs): what was agreed
// to no longer holds, so nothing starts and the bundle stays.
TEST(UninstallScreenModel, AModePickedAfterTheAnswerStartsNothing)
{
    RemovalScenario f;
    f.store.setMode(Mode::reset);
    f.load();
    PromptLog prompts;
    std::atomic_int looks = 0;
    UninstallScreenModel::Desktop system = quietScreen();
    system.running = [&looks] {
        ++looks;
        return RunningAppProbe::current();
    };
    UninstallScreenModel model(system);
    model.setStore(&f.store);
    f.store.setSelection({f.editor().id()});
    model.presentConsent();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return prompts.requests.size() == 1; }));
    EXPECT_EQ(prompts.requests[0].title, s("Reset 1 application?"));
    const int before = looks;
    prompts.answer(ConfirmPrompt::Choice::proceed);
    model.pickMode(int(Mode::uninstall));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return looks > before && !f.store.isBusy(); }));
    TestEnvironment::waitUntil([] { return false; }, 100); // the answer's look is applied
    EXPECT_FALSE(f.store.passRunning());
    EXPECT_FALSE(f.store.lastResult().has_value());
    EXPECT_TRUE(exists(f.bundle));
    EXPECT_TRUE(exists(f.caches));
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
    EXPECT_EQ(store.privacyResetApp(), editor); // the focused one
    store.setSelection({viewer.id()});
    store.setSearchText(s("nothing matches"));
    EXPECT_EQ(store.privacyResetApp(), viewer); // the one selected, hidden or not
    store.setSelection({viewer.id(), editor.id()});
    EXPECT_EQ(store.privacyResetApp(), std::nullopt);
    store.setSelection({odd.id()});
    EXPECT_EQ(store.privacyResetApp(), std::nullopt);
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

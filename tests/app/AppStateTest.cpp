/*
 * Runs AppState against the scripted FakeSystem and checks launch, engine installation,
 * permissions, stored settings, navigation and what follows a clean. The usual path is to fill in
 * the system, build the application with make(), let its queued work run through settled() or
 * waitUntil(), and compare published state with the system's counters. Tests that need no launch
 * set unitTests, which keeps the bootstrap away. To show that something does not happen, a test
 * waits a short fixed time on a condition that stays false and then reads the counters. The system
 * is declared before the application so that it is destroyed after it.
 */
#include "AppStateFixture.h"

#include "app/HelpRouter.h"
#include "app/ShellCopy.h"
#include "app/shell/StoredSettings.h"
#include "junk/CleanStore.h"
#include "duplicates/DuplicatesStore.h"
#include "overview/HistoryStore.h"
#include "overview/StatusStore.h"
#include "platform/HostLayout.h"
#include "uninstall/UninstallStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

std::unique_ptr<AppState> make(FakeSystem& system, std::optional<OnboardingChoice> choice = std::nullopt,
                               LaunchOptions options = {})
{
    return std::make_unique<AppState>(std::move(choice), system.dependencies(), std::move(options));
}

// The launch's bootstrap has run to its end: History loaded, or the setup
// phase left its first installing state.
bool settled(FakeSystem& system, AppState& app)
{
    // The phase already reads installing before the bootstrap starts, and it can be idle without
    // any install, so leaving that state counts only once the installer has been entered. Under
    // unitTests neither condition comes true and the wait runs out.
    return waitUntil([&] {
        return app.history()->loadCount() > 0 ||
               (system.read([](auto& s) { return s.installsStarted; }) > 0 &&
                app.setupPhase().kind() != ZiveSetupPhase::Kind::installing);
    });
}

TEST(AppStateTest, AUnitTestInstanceReadsOnlyTheOnboardingFlag)
{
    FakeSystem system;
    system.unitTests = true;
    auto memory = std::make_shared<OnboardingMemory>();
    // Set to true because false is the default: only a real read of the memory can make the flag
    // below true.
    memory->dismissed = true;
    auto app = make(system, OnboardingChoice::memory(memory));
    waitUntil([] { return false; }, 100); // anything queued has had its chance

    EXPECT_TRUE(app->fdaOnboardingDismissed());
    EXPECT_EQ(system.migrations, 0);
    EXPECT_EQ(system.settingReads, 0);
    EXPECT_EQ(system.accessProbes, 0);
    EXPECT_EQ(app->setupPhase(), ZiveSetupPhase::idle());
    EXPECT_EQ(system.read([](auto& s) { return s.installsStarted; }), 0);
    EXPECT_EQ(app->history()->loadCount(), 0);
    EXPECT_FALSE(app->status()->isStarted());
    EXPECT_FALSE(app->storageHealth()->isStarted());
    // The clean callback is not connected in a unit-test instance;
    // CleansReloadHistoryAndCheckStorageHealthAgain calls it in a launched one.
    EXPECT_FALSE(app->clean()->onDidClean);
    EXPECT_EQ(app->feature(), Feature::dashboard);
    EXPECT_EQ(app->settingsTab(), SettingsTab::general);
}

TEST(AppStateTest, DerivedFlagsFollowEnginePresenceAccessAndTheDismissedMark)
{
    // Attention is needed when access is Denied or the downloads answer is false; Unknown alone
    // does not raise it. The onboarding needs three things at once: an installed engine, Denied
    // access and no dismissed mark. The mark hides the onboarding but leaves the attention flag
    // on, as the fourth row shows.
    const struct {
        bool installed;
        FullDiskAccess access;
        bool downloads;
        bool dismissed;
        bool needsAttention;
        bool showsOnboarding;
    } cases[] = {
        {true, FullDiskAccess::Unknown, true, false, false, false},
        {true, FullDiskAccess::Granted, true, false, false, false},
        {true, FullDiskAccess::Denied, true, false, true, true},
        {true, FullDiskAccess::Denied, true, true, true, false},
        {false, FullDiskAccess::Denied, true, false, true, false}, // the onboarding needs the engine
        {true, FullDiskAccess::Unknown, false, false, true, false},
        {true, FullDiskAccess::Granted, false, false, true, false},
        {true, FullDiskAccess::Denied, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << int(c.access) << c.downloads << c.dismissed);
        FakeSystem system;
        system.s->installed = c.installed;
        // For the row without an engine, the install at launch has to fail too. Otherwise it would
        // set installed to true and the flags would be read for a different case.
        system.s->installedAfterInstall = false;
        system.s->installError = ZiveInstallError::failed(1, QStringLiteral("no"));
        system.access = c.access;
        system.downloads = c.downloads;
        auto memory = std::make_shared<OnboardingMemory>();
        memory->dismissed = c.dismissed;
        auto app = make(system, OnboardingChoice::memory(memory));
        ASSERT_TRUE(settled(system, *app));
        EXPECT_EQ(app->needsPermissionsAttention(), c.needsAttention);
        EXPECT_EQ(app->showsFullDiskAccessOnboarding(), c.showsOnboarding);
    }
}

TEST(AppStateTest, GrantedAccessClearsTheDismissedMarkSoTheOnboardingReturnsLater)
{
    FakeSystem system;
    system.s->installed = true;
    system.access = FullDiskAccess::Denied;
    auto memory = std::make_shared<OnboardingMemory>();
    auto app = make(system, OnboardingChoice::memory(memory));
    ASSERT_TRUE(settled(system, *app));
    EXPECT_TRUE(app->showsFullDiskAccessOnboarding());

    app->dismissOnboarding();
    EXPECT_TRUE(memory->dismissed);
    EXPECT_FALSE(app->showsFullDiskAccessOnboarding());
    // Created after the first dismissal, so it counts only what the repeated one sends.
    QSignalSpy spy(app.get(), &AppState::accessChanged);
    app->dismissOnboarding(); // already set: nothing changes or is stored
    EXPECT_EQ(spy.count(), 0);

    // The recheck with access granted clears the mark, which is why the later denial brings the
    // onboarding back without showSetupAgain().
    system.access = FullDiskAccess::Granted;
    app->recheckSystemAccess();
    EXPECT_FALSE(memory->dismissed);
    system.access = FullDiskAccess::Denied;
    app->recheckSystemAccess();
    EXPECT_TRUE(app->showsFullDiskAccessOnboarding());

    app->dismissOnboarding();
    // Access is still denied here, so clearing the mark is enough to show the onboarding again.
    app->showSetupAgain();
    EXPECT_FALSE(memory->dismissed);
    EXPECT_TRUE(app->showsFullDiskAccessOnboarding());
}

TEST(AppStateTest, UnderUnitTestsAccessIsProbedOnlyWithSimulatedAnswers)
{
    FakeSystem system;
    system.unitTests = true;
    system.probeAllowed = false;
    system.access = FullDiskAccess::Denied;
    auto app = make(system);
    // The scripted answer is Denied, so a value of Unknown proves that the probe was skipped and
    // not that it found nothing.
    app->recheckSystemAccess();
    EXPECT_EQ(system.accessProbes, 0);
    EXPECT_EQ(app->fullDiskAccess(), FullDiskAccess::Unknown);
    system.probeAllowed = true;
    app->recheckSystemAccess();
    EXPECT_EQ(app->fullDiskAccess(), FullDiskAccess::Denied);
}

TEST(AppStateTest, GoPublishesOnlyARealChange)
{
    FakeSystem system;
    system.unitTests = true;
    auto app = make(system);
    QSignalSpy spy(app.get(), &AppState::featureChanged);
    // The dashboard is where a new instance starts, so this asks for the screen already shown.
    app->go(Feature::dashboard);
    EXPECT_EQ(spy.count(), 0);
    app->go(Feature::clean);
    app->go(Feature::clean);
    EXPECT_EQ(spy.count(), 1);
    // Names are matched with their case: "Clean" is refused while "history" is accepted. The final
    // count of 2 is therefore one change to clean and one to history.
    app->goTo(QStringLiteral("Clean")); // not a feature: ignored
    app->goTo(QStringLiteral("history"));
    EXPECT_EQ(app->feature(), Feature::history);
    EXPECT_EQ(spy.count(), 2);
}

TEST(AppStateTest, StoredStatusIntervalIsTakenOnlyWhenItIsANumberOfSecondsFromOneToTen)
{
    // Both ends of the range are accepted, so 1.0 and 10.0 pass and 10.5 does not. NaN is false in
    // every ordered comparison, so a check written as "refuse if below 1 or above 10" would let it
    // through. A bool is refused although QVariant would convert true to 1, and text has to be a
    // number from end to end apart from surrounding spaces.
    const struct {
        QVariant stored;
        std::optional<double> expected;
    } cases[] = {
        {QVariant(5), 5.0},
        {QVariant(1.0), 1.0},
        {QVariant(10.0), 10.0},
        {QVariant(QStringLiteral("5")), 5.0},     // the settings file's text form
        {QVariant(QStringLiteral(" 2.5 ")), 2.5},
        {QVariant(0), std::nullopt},
        {QVariant(-3), std::nullopt},
        {QVariant(10.5), std::nullopt},
        {QVariant(1e300), std::nullopt},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {QVariant(std::numeric_limits<double>::infinity()), std::nullopt},
        {QVariant(QStringLiteral("nan")), std::nullopt},
        {QVariant(QStringLiteral("inf")), std::nullopt},
        {QVariant(QStringLiteral("five")), std::nullopt},
        {QVariant(QStringLiteral("5 seconds")), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(), std::nullopt},
        {QVariant(QVariantList{5}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(StoredSettings::statusInterval(c.stored), c.expected);

        FakeSystem system;
        system.s->installed = true;
        // The same value goes through a whole launch as well, where a refused one leaves the
        // interval at 2.0.
        system.settings.insert(QStringLiteral("statusInterval"), c.stored);
        auto app = make(system);
        EXPECT_EQ(app->status()->interval(), c.expected.value_or(2.0));
        // A value that is there but refused is named on standard error.
        EXPECT_EQ(system.log.size(), c.stored.isValid() && !c.expected ? 1 : 0) << system.log.join('\n').toStdString();
        // Lets the launch finish before the application and the system leave the scope.
        ASSERT_TRUE(settled(system, *app));
    }
}

TEST(AppStateTest, StoredEnginePathBecomesTheRunnersOverride)
{
    FakeSystem system;
    system.s->installed = true;
    system.settings.insert(QStringLiteral("ziveBinaryPath"), QStringLiteral("/opt/tools/mo"));
    auto app = make(system);
    // Read without waiting: the override has to be in place when the constructor returns, before
    // the queued bootstrap looks for the engine.
    EXPECT_EQ(system.engineOverride, QStringLiteral("/opt/tools/mo"));
    EXPECT_TRUE(system.log.isEmpty());
    ASSERT_TRUE(settled(system, *app));

    // A folder or a file that is not executable: still handed over (the
    // runner ignores it and searches) and named on standard error.
    FakeSystem folder;
    folder.s->installed = true;
    folder.settings.insert(QStringLiteral("ziveBinaryPath"), QStringLiteral("/opt/tools"));
    auto second = make(folder);
    ASSERT_EQ(folder.log.size(), 1);
    EXPECT_TRUE(folder.log.first().contains(QStringLiteral("/opt/tools")));
    ASSERT_TRUE(settled(folder, *second));

    // Empty text and a number count as no stored path, so the override callback must not deliver a
    // value.
    for (const QVariant& ignored : {QVariant(QString()), QVariant(42)}) {
        FakeSystem other;
        other.s->installed = true;
        other.settings.insert(QStringLiteral("ziveBinaryPath"), ignored);
        auto third = make(other);
        EXPECT_FALSE(other.engineOverride.has_value());
        ASSERT_TRUE(settled(other, *third));
    }
}

TEST(AppStateTest, InstalledEngineStartsLiveStatusAndHistoryWithoutInstalling)
{
    FakeSystem system;
    system.s->installed = true;
    auto app = make(system);
    // Checked straight after construction, so the migration must have run there and not in the
    // queued bootstrap.
    EXPECT_EQ(system.migrations, 1);
    EXPECT_EQ(app->setupPhase(), ZiveSetupPhase::idle());
    ASSERT_TRUE(waitUntil([&] { return app->history()->loadCount() == 1; }));
    EXPECT_EQ(app->ziveVersion(), QStringLiteral("1.31.0"));
    EXPECT_TRUE(app->status()->isStarted());
    EXPECT_TRUE(app->storageHealth()->isStarted());
    EXPECT_EQ(system.read([](auto& s) { return s.installsStarted; }), 0);
    // Leaves time for a second load to show itself; the wait above would end at the first one.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(app->history()->loadCount(), 1);
}

TEST(AppStateTest, AFailedVersionReadStillStartsTheEngineScreens)
{
    FakeSystem system;
    system.s->installed = true;
    // The engine is present but does not tell its version. That must not stop the steps after the
    // version read.
    system.s->version = std::nullopt;
    auto app = make(system);
    ASSERT_TRUE(waitUntil([&] { return app->history()->loadCount() == 1; }));
    EXPECT_FALSE(app->ziveVersion().has_value());
    EXPECT_TRUE(app->status()->isStarted());
}

TEST(AppStateTest, MissingEngineIsInstalledOnceWithLiveLinesAndThenFound)
{
    FakeSystem system;
    // Holds the installer after its last line, so the live line stays on screen long enough to be
    // seen.
    system.s->holdInstall = true;
    system.s->lines = {QStringLiteral("==> Downloading"), QStringLiteral("==> Pouring zive--1.31")};
    auto app = make(system);
    // Shown as about to run before the bootstrap even starts.
    EXPECT_EQ(app->setupPhase(), ZiveSetupPhase::installing(ShellCopy::installTitleHomebrew()));
    EXPECT_FALSE(app->isZiveInstalled());

    // Capturing starts before the wait because the hidden line is written to standard error while
    // the install runs.
    testing::internal::CaptureStderr();
    // The line that names the engine is replaced by the neutral one in the phase, and its own text
    // goes only to standard error.
    ASSERT_TRUE(waitUntil([&] { return app->setupPhase().liveLineText() == ShellCopy::installingNeutralLine(); }));
    const std::string hidden = testing::internal::GetCapturedStderr();
    EXPECT_NE(hidden.find("Larkspan hid an engine line: ==> Pouring zive--1.31"), std::string::npos);
    EXPECT_EQ(app->setupPhase().title(), ShellCopy::installTitleHomebrew());

    // The fake engine becomes present only now, and the bootstrap can then go on to the version
    // and History.
    system.release();
    ASSERT_TRUE(waitUntil([&] { return app->history()->loadCount() == 1; }));
    EXPECT_TRUE(app->isZiveInstalled());
    EXPECT_EQ(app->setupPhase(), ZiveSetupPhase::idle());
    EXPECT_EQ(app->ziveVersion(), QStringLiteral("1.31.0"));

    // A later bootstrap finds it and installs nothing more.
    ASSERT_TRUE(waitFor(app->bootstrap()));
    EXPECT_EQ(system.read([](auto& s) { return s.installsStarted; }), 1);
}

TEST(AppStateTest, OneAttemptPerLaunchUntilRetry)
{
    FakeSystem system;
    // The method in the plan selects the title: script here, homebrew by default.
    system.s->method = ZiveInstallMethod::script;
    system.s->installError = ZiveInstallError::failed(1, QStringLiteral("curl: (6) Could not resolve host"));
    auto app = make(system);
    EXPECT_EQ(app->setupPhase().title(), ShellCopy::installTitleScript());
    ASSERT_TRUE(settled(system, *app));
    EXPECT_EQ(app->setupPhase(),
              ZiveSetupPhase::failed(ShellCopy::installerExitedWithError(),
                                     FailureDetails{QStringLiteral("curl: (6) Could not resolve host")}));

    // After the failure neither call tries again, so the start count stays at 1. retryInstall()
    // below is what allows a second attempt.
    ASSERT_TRUE(waitFor(app->bootstrap()));
    ASSERT_TRUE(waitFor(app->installZiveIfNeeded()));
    EXPECT_EQ(system.read([](auto& s) { return s.installsStarted; }), 1);
    EXPECT_TRUE(app->didAttemptInstall());

    // Both futures have finished and no installer is running, so this is written without taking
    // the lock.
    system.s->installError.reset();
    ASSERT_TRUE(waitFor(app->retryInstall()));
    EXPECT_EQ(system.read([](auto& s) { return s.installsStarted; }), 2);
    EXPECT_TRUE(app->isZiveInstalled());
    EXPECT_EQ(app->setupPhase(), ZiveSetupPhase::idle());
}

TEST(AppStateTest, AnInstallThatLeavesTheEngineMissingFailsWithoutDetails)
{
    FakeSystem system;
    // The installer reports success while the engine stays absent. AppState therefore has to look
    // for the engine again after an install instead of relying on the result.
    system.s->installedAfterInstall = false;
    auto app = make(system);
    ASSERT_TRUE(settled(system, *app));
    EXPECT_EQ(app->setupPhase(), ZiveSetupPhase::failed(ShellCopy::engineStillMissing()));
}

TEST(AppStateTest, CancelDuringTheInstallReturnsToIdle)
{
    FakeSystem system;
    system.s->holdInstall = true;
    auto app = make(system);
    // Waits for the launch count and not the start count, so the cancel reaches an install that
    // has already passed its first check.
    ASSERT_TRUE(waitUntil([&] { return system.read([](auto& s) { return s.installsLaunched; }) == 1; }));
    app->cancelInstall();
    ASSERT_TRUE(waitUntil([&] { return app->setupPhase() == ZiveSetupPhase::idle(); }));
    // The flag alone would end the fake's wait within a few milliseconds, so this count is what
    // shows that the running install was told as well.
    EXPECT_EQ(system.read([](auto& s) { return s.cancelCalls; }), 1);
    EXPECT_FALSE(app->isZiveInstalled());
}

TEST(AppStateTest, ACancelBeforeTheInstallStartsIsKeptAndNothingLaunches)
{
    FakeSystem system;
    auto app = make(system);
    // The bootstrap is queued; the setup screen already shows the install.
    app->cancelInstall();
    // The installer is still called, with the cancel flag already set, and gives up at its first
    // check. That is why the start count reaches 1 while the launch count below stays at 0.
    ASSERT_TRUE(waitUntil([&] { return system.read([](auto& s) { return s.installsStarted; }) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return app->setupPhase() == ZiveSetupPhase::idle(); }));
    EXPECT_EQ(system.read([](auto& s) { return s.installsLaunched; }), 0);
    EXPECT_FALSE(app->isZiveInstalled());

    // Retry asks anew: the old cancel does not reach it.
    ASSERT_TRUE(waitFor(app->retryInstall()));
    EXPECT_EQ(system.read([](auto& s) { return s.installsLaunched; }), 1);
    EXPECT_TRUE(app->isZiveInstalled());
}

TEST(AppStateTest, ACancelledInstallIsNeverTakenForASuccess)
{
    FakeSystem system;
    system.s->holdInstall = true;
    system.s->honoursCancel = false; // the installer ends "successfully" anyway
    auto app = make(system);
    ASSERT_TRUE(waitUntil([&] { return system.read([](auto& s) { return s.installsLaunched; }) == 1; }));
    // The cancel has to come before the release. The other way round, the install could end as an
    // ordinary success before the cancel was noted.
    app->cancelInstall();
    system.release();
    ASSERT_TRUE(waitUntil([&] { return app->setupPhase() == ZiveSetupPhase::idle(); }));
    // The fake engine counts as present by now, so this leaves time for a mistaken start of
    // History or live status to appear.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(app->history()->loadCount(), 0);
    EXPECT_FALSE(app->status()->isStarted());
}

TEST(AppStateTest, InstallerErrorsBecomeTheirFailureTexts)
{
    const QString home = QDir::homePath();
    // Each row pairs an installer error with the phase it must lead to. Home folders are shortened
    // to "~" in the details, both this machine's own and the one written out under /Users. The
    // text that names "mo" gives no details at all, and neither does an empty one.
    const struct {
        ZiveInstallError error;
        ZiveSetupPhase expected;
    } cases[] = {
        {ZiveInstallError::timedOut(), ZiveSetupPhase::failed(ShellCopy::installerTookTooLong())},
        {ZiveInstallError::launchFailed(QStringLiteral("The file “mo” doesn’t exist.")),
         ZiveSetupPhase::failed(ShellCopy::installerCouldNotStart())},
        {ZiveInstallError::launchFailed(QStringLiteral("No such file: /Users/anna/.zshrc")),
         ZiveSetupPhase::failed(ShellCopy::installerCouldNotStart(), FailureDetails{QStringLiteral("No such file: ~/.zshrc")})},
        {ZiveInstallError::failed(1, home + QStringLiteral("/brew.log: Error: disk full")),
         ZiveSetupPhase::failed(ShellCopy::installerExitedWithError(), FailureDetails{QStringLiteral("~/brew.log: Error: disk full")})},
        {ZiveInstallError::failed(1, QString()), ZiveSetupPhase::failed(ShellCopy::installerExitedWithError())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.description().toStdString());
        FakeSystem system;
        system.s->installError = c.error;
        // Keeps what these failures write to standard error out of the test's output; the captured
        // text is dropped.
        testing::internal::CaptureStderr();
        auto app = make(system);
        ASSERT_TRUE(settled(system, *app));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(app->setupPhase(), c.expected)
            << app->setupPhase().message().toStdString() << " | " << app->setupPhase().detailsText().toStdString();
    }
    // Called directly, since a cancelled install goes back to idle and its text would not turn up
    // as a failure through the launch.
    EXPECT_EQ(AppState::installFailure(ShellCopy::installationCancelled()),
              ZiveSetupPhase::failed(ShellCopy::installationCancelled()));
}

TEST(AppStateTest, PreviewSetupShowsTheInstallingFaceAndInstallsNothing)
{
    FakeSystem system;
    // The engine is there on purpose: the preview must report it as missing all the same.
    system.s->installed = true;
    LaunchOptions options;
    options.previewSetup = true;
    auto app = make(system, std::nullopt, options);
    EXPECT_EQ(app->setupPhase(),
              ZiveSetupPhase::installing(ShellCopy::installTitleScript(), ShellCopy::installingNeutralLine()));
    EXPECT_FALSE(app->isZiveInstalled());
    waitUntil([] { return false; }, 100);
    // Even a direct request must not reach the installer while the setup is only being previewed.
    ASSERT_TRUE(waitFor(app->installZiveIfNeeded()));
    EXPECT_EQ(system.read([](auto& s) { return s.installsStarted; }), 0);
    EXPECT_FALSE(app->isZiveInstalled());
    // With no installer to wait for, the phase is idle as soon as the call returns.
    app->cancelInstall();
    EXPECT_EQ(app->setupPhase(), ZiveSetupPhase::idle());
}

TEST(AppStateTest, CleansReloadHistoryAndCheckStorageHealthAgain)
{
    FakeSystem system;
    system.s->installed = true;
    auto app = make(system);
    ASSERT_TRUE(settled(system, *app));
    StorageHealthStore& health = *app->storageHealth();
    // The launch check of the started store.
    ASSERT_TRUE(waitUntil([&] { return system.health->started == 1 && !health.checking(); }));
    const int loads = app->history()->loadCount();
    // Set after the launch check has ended, so only the checks that cleans lead to are held.
    system.health->hold = true;

    // The clean callback returns at once; its history load and check follow.
    app->clean()->onDidClean();
    ASSERT_TRUE(waitUntil([&] { return system.health->started == 2; }));
    EXPECT_TRUE(health.checking());
    // Two cleans while that check runs lead to one further check. Each waits
    // for its history load: two loads at once may end in either order, and a
    // late one would ask for its check only after the test has moved on.
    int published = 0;
    QObject::connect(app->history(), &HistoryStore::loaded, [&] { ++published; });
    app->clean()->onDidClean();
    ASSERT_TRUE(waitUntil([&] { return published == 1; }));
    app->clean()->onDidClean();
    ASSERT_TRUE(waitUntil([&] { return published == 2; }));
    // One load for the first clean and one for each of the two that followed. Loads are not
    // merged, although the checks are.
    EXPECT_EQ(app->history()->loadCount(), loads + 3);
    waitUntil([] { return false; }, 100); // their loads' continuations have asked to check
    // Still 2: the first clean's check is being held, and the two later requests are waiting
    // behind it.
    EXPECT_EQ(system.health->started, 2);
    // Ends the second check, which lets the merged third one begin. hold is still true, so that
    // one is held too and needs its own release.
    system.health->release();
    ASSERT_TRUE(waitUntil([&] { return system.health->started == 3; }));
    system.health->release();
    ASSERT_TRUE(waitUntil([&] { return !health.checking(); }));
    waitUntil([] { return false; }, 50);
    // A fourth check would mean that the two requests had been kept apart.
    EXPECT_EQ(system.health->started, 3);
    EXPECT_EQ(app->history()->loadCount(), loads + 3);

    // This callback returns a future, unlike the clean one, so the new load can be counted as soon
    // as it finishes.
    ASSERT_TRUE(waitFor(app->duplicates()->onDidMove()));
    EXPECT_EQ(app->history()->loadCount(), loads + 4);
}

TEST(AppStateTest, DriveHealthRoutesSelectAScreenOrAHelpTopic)
{
    FakeSystem system;
    system.unitTests = true;
    auto app = make(system);
    app->storageHealth()->onRoute(StorageHealthRoute{Feature::clean});
    EXPECT_EQ(app->feature(), Feature::clean);
    // The router is shared by the whole process and may hold a topic from an earlier test.
    // Starting from another topic proves that the route changed it.
    HelpRouter::shared().setTopic(HelpTopic::welcome);
    // A help topic also moves the main window, from clean to driveHealth, besides setting the
    // router.
    app->storageHealth()->onRoute(StorageHealthRoute{HelpTopic::driveHealth});
    EXPECT_EQ(app->feature(), Feature::driveHealth);
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::driveHealth);
}

} // namespace

TEST(AppStateTest, UninstallInsteadFindsTheListedApplicationByItsFoldedPath)
{
    // Fixes the macOS layout for this test, so the expected folding does not depend on the machine
    // it runs on.
    const ScopedHostLayout mac(HostLayout::macOS());
    const auto listed = [](const QString& path) {
        ZiveApp app;
        app.name = path.section(QLatin1Char('/'), -1);
        app.path = path;
        return app;
    };
    // The second and third entries are one path once the /System/Volumes/Data prefix is folded
    // away, which sets up the duplicate case.
    const QList<ZiveApp> apps{listed(QStringLiteral("/Applications/Editor.app")),
                              listed(QStringLiteral("/System/Volumes/Data/Applications/Viewer.app")),
                              listed(QStringLiteral("/Applications/Viewer.app"))};
    // Each path is paired with the index it should find. Case and the data volume prefix do not
    // matter, but the whole path must match: a folder inside Editor.app finds nothing, and neither
    // does Edit.app, although its name begins the same way.
    const QList<std::pair<QString, std::optional<qsizetype>>> table{
        {QStringLiteral("/Applications/Editor.app"), 0},
        {QStringLiteral("/applications/EDITOR.APP"), 0},
        {QStringLiteral("/System/Volumes/Data/Applications/Editor.app"), 0},
        {QStringLiteral("/Applications/Viewer.app"), 1}, // the first listed wins
        {QStringLiteral("/Applications/Editor.app/Contents"), std::nullopt},
        {QStringLiteral("/Applications/Edit.app"), std::nullopt},
    };
    for (const auto& [path, found] : table)
        EXPECT_EQ(AppState::applicationAt(apps, path), found) << path.toStdString();
    EXPECT_EQ(AppState::applicationAt({}, QStringLiteral("/Applications/Editor.app")), std::nullopt);
}

TEST(AppStateTest, RowsHandedOnOpenUninstallAndTheWholeDiskPane)
{
    FakeSystem system;
    system.unitTests = true;
    auto app = make(system);
    // The Uninstall list is still empty: Uninstall only opens.
    app->uninstallInstead(QStringLiteral("/Applications/Editor.app"));
    EXPECT_EQ(app->feature(), Feature::uninstall);
    // An application that is not listed still opens the screen, but nothing takes the focus.
    EXPECT_FALSE(app->uninstall()->focused().has_value());

    // The Disk Map opens once on its Whole disk pane, then as it was.
    EXPECT_EQ(app->takeDiskMapPane(), QStringLiteral("folder"));
    // Attached before the call, so a signal sent during it is counted.
    QSignalSpy revealed(app->analyze(), &SpaceMapStore::revealed);
    app->showInDiskMap(QStringLiteral("/tmp"));
    EXPECT_EQ(app->feature(), Feature::analyze);
    EXPECT_EQ(revealed.count(), 1);
    // Taking the pane also resets it, so the order of these two calls matters: the first gets the
    // request, the second the usual folder pane.
    EXPECT_EQ(app->takeDiskMapPane(), QStringLiteral("wholeDisk"));
    EXPECT_EQ(app->takeDiskMapPane(), QStringLiteral("folder"));
}

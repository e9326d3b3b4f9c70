// The engine setup screen in the running program on the demo home without
// its engine: nothing works beneath it, its live line can be selected, its
// Install button shows the install running, and each new failure starts
// with its details folded.
#include "support/AppScenario.h"

#include "AppStateFixture.h"

#include "junk/CleanStore.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// Holds the engine look-ups that pass it while closed; counts them.
struct Gate {
    QMutex lock;
    QWaitCondition wake;
    bool closed = false;
    int passed = 0;

    void pass()
    {
        QMutexLocker locker(&lock);
        ++passed;
        while (closed)
            wake.wait(&lock, 5);
    }
    void setClosed(bool value)
    {
        QMutexLocker locker(&lock);
        closed = value;
        wake.wakeAll();
    }
    int count()
    {
        QMutexLocker locker(&lock);
        return passed;
    }
};

// Without the engine the setup screen fills the detail, and the screen the
// sidebar selects is not built beneath it: nothing scans.
TEST(SetupScreenScenario, NothingIsBuiltUnderTheSetupScreen)
{
    AppScenario::Options options;
    options.withoutEngine = true;
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("setupScreen")));
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.clean")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("detailTitle")) == u"System Junk"; }));
    scenario.settle(300);
    EXPECT_TRUE(scenario.isShown(QStringLiteral("setupScreen")));
    EXPECT_EQ(scenario.item(QStringLiteral("move-to-trash")), nullptr) << "System Junk was built under the setup screen";
    EXPECT_EQ(scenario.app().clean()->phase(), LoadPhase::idle()) << "System Junk scanned under the setup screen";
    scenario.savePngs(QStringLiteral("setup-over-system-junk"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// The launch's own install attempt and a second one from the Install button,
// each held until the test lets it end with a failure of its own.
TEST(SetupScreenScenario, InstallingThenEachFailureWithItsDetailsFolded)
{
    FakeSystem installer;
    installer.s->holdInstall = true;
    installer.s->lines = {QStringLiteral("==> Pouring cleanup-engine.bottle.tar.gz")};
    installer.s->installError = ZiveInstallError::failed(1, QStringLiteral("Error: first failure"));
    auto lookups = std::make_shared<Gate>();
    AppScenario::Options options;
    options.withoutEngine = true;
    options.system = [&installer, lookups](AppState::Dependencies& d) {
        const AppState::Dependencies scripted = installer.dependencies();
        d.installPlan = scripted.installPlan;
        d.install = scripted.install;
        d.cancelRunningInstall = scripted.cancelRunningInstall;
        d.engineInstalled = [lookups, look = d.engineInstalled] {
            lookups->pass();
            return look();
        };
    };
    AppScenario scenario(options);
    ASSERT_TRUE(scenario.start()) << scenario.report();

    // Installing: the live line can be selected with the mouse.
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("liveLine")); }));
    QQuickItem* line = scenario.item(QStringLiteral("liveLine"));
    EXPECT_EQ(line->property("text").toString(), installer.s->lines.first());
    ASSERT_TRUE(scenario.doubleClick(line));
    EXPECT_FALSE(line->property("selectedText").toString().isEmpty()) << "the live line cannot be selected";
    scenario.savePngs(QStringLiteral("setup-installing"));
    installer.release();

    // The first failure, its details opened.
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("detailsDisclosure")));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("detailsText")));
    ASSERT_TRUE(scenario.click(QStringLiteral("detailsDisclosure")));
    EXPECT_TRUE(scenario.waitForItem(QStringLiteral("detailsText")));
    EXPECT_EQ(scenario.text(QStringLiteral("detailsText")), QStringLiteral("Error: first failure"));
    scenario.savePngs(QStringLiteral("setup-failed-details"));

    // Install again: while it looks for the engine the button reads
    // "Installing…", and neither it nor Check Again can start another run.
    {
        QMutexLocker locker(&installer.s->lock);
        installer.s->released = false;
        installer.s->installError = ZiveInstallError::failed(1, QStringLiteral("Error: second failure"));
    }
    lookups->setClosed(true);
    const int lookupsBefore = lookups->count();
    ASSERT_TRUE(scenario.click(QStringLiteral("installButton")));
    ASSERT_TRUE(scenario.waitUntil([&] { return lookups->count() == lookupsBefore + 1; }));
    EXPECT_EQ(scenario.text(QStringLiteral("installButton")), QStringLiteral("Installing\u2026"));
    EXPECT_FALSE(scenario.item(QStringLiteral("installButton"))->isEnabled());
    EXPECT_FALSE(scenario.item(QStringLiteral("checkAgainButton"))->isEnabled());
    EXPECT_TRUE(scenario.item(QStringLiteral("openSettingsButton"))->isEnabled());
    scenario.savePngs(QStringLiteral("setup-install-pressed"));
    scenario.click(QStringLiteral("checkAgainButton"));
    scenario.click(QStringLiteral("installButton"));
    scenario.settle(100);
    EXPECT_EQ(lookups->count(), lookupsBefore + 1) << "a disabled button started another run";
    lookups->setClosed(false);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("installingFace")); }));
    installer.release();
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("detailsDisclosure")));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("installButton")) != u"Installing\u2026"; }));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("detailsText"))) << "the new failure opened with the old one's details";
    ASSERT_TRUE(scenario.click(QStringLiteral("detailsDisclosure")));
    EXPECT_EQ(scenario.text(QStringLiteral("detailsText")), QStringLiteral("Error: second failure"));
    EXPECT_EQ(installer.read([](auto& s) { return s.installsStarted; }), 2);
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace

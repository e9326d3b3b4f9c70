/*
 * Loads the real settings window from QML over an AppState built on a faked system, then reads the
 * results back from items found by name. Control runs both ways: a test selects a tab on the
 * AppState and sees the window follow, or moves the slider and sees the status store's interval
 * change. The fixture bootstraps the application before a window is loaded. Each test also
 * requires an empty list of QML warnings, so a broken binding that only logs a message still
 * fails.
 */
#include "app/AppState.h"
#include "app/AppStateFixture.h"
#include "design/AppearanceSource.h"
#include "overview/StatusStore.h"
#include "platform/Preferences.h"
#include "support/QmlHarness.h"

#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Static QML plugins need a reference from the program, or the linker may drop them and the engine
// cannot find their modules. The macros stand outside the unnamed namespace because they refer to
// symbols defined elsewhere.
Q_IMPORT_QML_PLUGIN(Larkspan_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HealthPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The facts are set before dependencies() is called and before bootstrap reads them. The
        // expectations in the tests below rest on these values.
        fake.unitTests = true;
        fake.s->installed = true;
        fake.access = FullDiskAccess::Denied;
        fake.downloads = true;
        app = std::make_unique<AppState>(std::nullopt, fake.dependencies());
        // A fatal failure here makes GoogleTest skip the test body, so no window is loaded over a
        // half-started application.
        ASSERT_TRUE(waitFor(app->bootstrap())); // reads the version: 1.31.0
    }
    // The appearance source is shared by the whole process. Clearing the forced value keeps a dark
    // run from leaking into the next test, even when an assertion ended the test early.
    void TearDown() override { AppearanceSource::instance().force(std::nullopt); }

    bool load(QmlHarness& harness)
    {
        // The window receives a plain QObject pointer, and the fixture stays the owner. Each
        // test's harness is a local variable, so it is gone before app is destroyed.
        return harness.load(QUrl(QStringLiteral("qrc:/Larkspan/Settings/SettingsWindow.qml")),
                            {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(app.get())}}, {520, 560});
    }

    // Declared before app, because members are destroyed in reverse order and app is built from
    // this object's dependencies.
    FakeSystem fake;
    std::unique_ptr<AppState> app;
};

TEST_F(SettingsWindowTest, EveryTabLoadsAndFollowsTheState)
{
    QmlHarness harness;
    ASSERT_TRUE(load(harness)) << harness.warnings().join('\n').toStdString();
    EXPECT_EQ(harness.window()->title(), QStringLiteral("Settings"));
    EXPECT_EQ(harness.window()->size(), QSize(520, 560));
    // The tab's name is also the end of the pane's object name, as in "pane.general", so renaming
    // a tab means renaming its pane in QML.
    for (const char* tab : {"general", "cleanupEngine", "permissions", "storageAlerts"}) {
        app->selectSettingsTab(QString::fromLatin1(tab));
        harness.settle(10);
        EXPECT_TRUE(harness.property(QStringLiteral("pane.") + QLatin1String(tab), "visible").toBool()) << tab;
    }
    // The permission pills are read while this tab is selected, so their texts must be right even
    // when their own pane is not the current one. "Not granted" and "Granted" come from the access
    // and downloads values in SetUp.
    app->selectSettingsTab(QStringLiteral("cleanupEngine"));
    harness.settle(10);
    EXPECT_EQ(harness.property(QStringLiteral("versionLine"), "text").toString(),
              QStringLiteral("Cleanup engine 1.31.0"));
    EXPECT_TRUE(harness.property(QStringLiteral("installedPill"), "visible").toBool());
    EXPECT_EQ(harness.property(QStringLiteral("fullDiskAccessPill"), "text").toString(), QStringLiteral("Not granted"));
    EXPECT_EQ(harness.property(QStringLiteral("downloadsPill"), "text").toString(), QStringLiteral("Granted"));
    // No engine path is stored in this test; the next test stores one and expects the button
    // enabled.
    EXPECT_FALSE(harness.property(QStringLiteral("useDetectedButton"), "enabled").toBool());
    EXPECT_EQ(harness.property(QStringLiteral("intervalLine"), "text").toString(),
              QStringLiteral("Every 2 seconds. Lower is smoother; higher uses less CPU."));
    // Storage Alerts: drive health's pane over the application's store,
    // before its first check.
    app->selectSettingsTab(QStringLiteral("storageAlerts"));
    harness.settle(10);
    EXPECT_TRUE(harness.property(QStringLiteral("storageAlertsPane"), "active").toBool());
    EXPECT_FALSE(harness.property(QStringLiteral("storageAlertsTitle"), "visible").toBool());
    EXPECT_TRUE(harness.property(QStringLiteral("noVolumes"), "visible").toBool());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The window reads the stored engine path from the program's settings, as
// the launch does.
TEST_F(SettingsWindowTest, StoredEnginePathEnablesUseDetected)
{
    // Written through a separate Preferences object before the window loads, so the window can
    // only learn it from the shared settings.
    Preferences().setValue(QStringLiteral("ziveBinaryPath"), QStringLiteral("/opt/tools/engine"));
    {
        // The inner block destroys the window before the key is removed.
        QmlHarness harness;
        ASSERT_TRUE(load(harness));
        EXPECT_TRUE(harness.property(QStringLiteral("useDetectedButton"), "enabled").toBool());
        EXPECT_EQ(harness.property(QStringLiteral("settingsModel"), "storedEnginePath").toString(),
                  QStringLiteral("/opt/tools/engine"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
    // The key would otherwise outlast this test and enable the button for tests that expect it
    // disabled.
    Preferences().remove(QStringLiteral("ziveBinaryPath"));
}

TEST_F(SettingsWindowTest, MovingTheSliderPushesTheInterval)
{
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    QObject* slider = harness.find(QStringLiteral("intervalSlider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(app->status()->interval(), StatusStore::kDefaultInterval); // opening pushes nothing
    // Setting the value alone does not stand for a user's drag, so the test raises moved itself.
    // The store must hold 5 as soon as that call returns, while the text is read only after the
    // window has settled.
    slider->setProperty("value", 5);
    QMetaObject::invokeMethod(slider, "moved");
    EXPECT_EQ(app->status()->interval(), 5);
    harness.settle(10);
    EXPECT_EQ(harness.property(QStringLiteral("intervalLine"), "text").toString(),
              QStringLiteral("Every 5 seconds. Lower is smoother; higher uses less CPU."));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(SettingsWindowTest, RendersEveryTabInBothAppearances)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Forced before the window loads, so the window is built in that appearance.
        AppearanceSource::instance().force(appearance);
        const QString suffix = appearance == Appearance::light ? QStringLiteral("light") : QStringLiteral("dark");
        for (const char* tab : {"general", "cleanupEngine", "permissions", "storageAlerts"}) {
            app->selectSettingsTab(QString::fromLatin1(tab));
            // A new window for each pair gives 2 × 4 = 8 images, with names such as
            // settings-general-light.png. The tab is selected first, so this also covers opening
            // the window directly on each tab.
            QmlHarness harness;
            ASSERT_TRUE(load(harness));
            harness.settle(30);
            EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/settings-") + QLatin1String(tab)
                                        + QLatin1Char('-') + suffix + QStringLiteral(".png")));
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        }
    }
}

} // namespace

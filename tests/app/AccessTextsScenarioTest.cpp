// Where Full Disk Access comes from, as the windows a user meets with it
// denied say it: the onboarding, Help's Permissions topic and Settings'
// Permissions tab send the user to the system's privacy settings only where
// those open from here (the test replaces the system's answer both ways);
// elsewhere they say what this system does instead and name no pane. Each
// is rendered in both appearances at its smallest and default sizes and
// checked for layout faults.
#include "support/AppScenario.h"

#include "app/ShellCopy.h"
#include "app/settings/SettingsCopy.h"
#include "platform/SystemSettings.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// Every text drawn below the item (scrolled out of view or not), one a line.
QString drawnTexts(QQuickItem* item)
{
    if (!item || !item->isVisible())
        return {};
    QString texts;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
        texts += text.toString() + QLatin1Char('\n');
    for (QQuickItem* child : item->childItems())
        texts += drawnTexts(child);
    return texts;
}

// What a window says: each expected text is there, and where the settings
// cannot open, no pane is named.
QStringList saysWhereAccessComesFrom(const QString& window, const QString& texts, const QStringList& expected,
                                     bool settingsOpen)
{
    QStringList faults;
    for (const QString& each : expected) {
        if (!texts.contains(each))
            faults.append(window + QStringLiteral(" lacks \"") + each + QLatin1Char('"'));
    }
    if (settingsOpen)
        return faults;
    for (const QString& pane : {QStringLiteral("System Settings"), QStringLiteral("Privacy & Security"),
                                QStringLiteral("Files & Folders"), QStringLiteral("Full Disk Access list"),
                                QStringLiteral("Privacy Settings")}) {
        if (texts.contains(pane))
            faults.append(window + QStringLiteral(" names ") + pane);
    }
    return faults;
}

TEST(AccessTextsScenario, TheOnboardingHelpAndSettingsSayWhereAccessComesFrom)
{
    struct AnswerRestored {
        ~AnswerRestored() { SystemSettings::setAvailableForTesting(std::nullopt); }
    } restored;
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "with the system's settings" : "without them");
        SystemSettings::setAvailableForTesting(open);
        const QString way = open ? QStringLiteral("-with-settings") : QStringLiteral("-without-settings");
        AppScenario::Options options;
        options.environment.insert(QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("0"));
        AppScenario scenario(options);
        ASSERT_TRUE(scenario.start()) << scenario.report();
        QStringList faults;
        const auto checked = [&faults](const QString& where, const QStringList& found) {
            for (const QString& fault : found)
                faults.append(where + QStringLiteral(": ") + fault);
        };

        ASSERT_TRUE(scenario.waitForItem(QStringLiteral("Continue with limited results")));
        EXPECT_EQ(scenario.isShown(QStringLiteral("openPrivacySettings")), open);
        checked(QStringLiteral("onboarding"),
                saysWhereAccessComesFrom(QStringLiteral("the onboarding"),
                                         drawnTexts(scenario.item(QStringLiteral("fullDiskAccessOnboarding"))),
                                         {ShellCopy::fdaBody(open), ShellCopy::stepTitle(1, open),
                                          ShellCopy::stepDetail(1, open), ShellCopy::stepDetail(2, open)},
                                         open));
        checked(QStringLiteral("onboarding"), scenario.checkLayouts(QStringLiteral("access-onboarding") + way));

        // Help › Permissions from the Help menu.
        ASSERT_TRUE(scenario.click(scenario.menuBarEntry(QStringLiteral("helpMenu"))));
        ASSERT_TRUE(scenario.click(scenario.itemWithText(QStringLiteral("Permissions"))));
        QQuickWindow* help = scenario.window(QStringLiteral("help"));
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(scenario.waitUntil([&] { return help->isVisible(); }));
        ASSERT_TRUE(scenario.waitUntil(
            [&] { return scenario.text(QStringLiteral("articleTitle"), help) == u"Permissions"; }));
        const QString helpSays = open ? QStringLiteral("Grant it in System Settings \u25B8 Privacy & Security")
                                      : QStringLiteral("This system has no privacy settings to grant it in: "
                                                       "Larkspan reads what your account may read.");
        checked(QStringLiteral("help"),
                saysWhereAccessComesFrom(QStringLiteral("Help"),
                                         drawnTexts(scenario.item(QStringLiteral("helpArticle"), help)), {helpSays},
                                         open));
        checked(QStringLiteral("help"), scenario.checkLayouts(QStringLiteral("access-help-permissions") + way, help));
        scenario.press(Qt::Key_Escape, {}, help);
        ASSERT_TRUE(scenario.waitUntil([&] { return !help->isVisible(); }));

        QQuickWindow* settings = scenario.openSettings();
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(scenario.click(QStringLiteral("tab.permissions"), settings));
        ASSERT_TRUE(scenario.waitForItem(QStringLiteral("recheckButton"), settings));
        EXPECT_EQ(scenario.isShown(QStringLiteral("openPrivacySettingsButton"), settings), open);
        checked(QStringLiteral("settings"),
                saysWhereAccessComesFrom(QStringLiteral("Settings"),
                                         drawnTexts(scenario.item(QStringLiteral("pane.permissions"), settings)),
                                         {SettingsCopy::fullDiskAccessWhere(open),
                                          SettingsCopy::downloadsDesktopNote(open)},
                                         open));
        checked(QStringLiteral("settings"),
                scenario.checkLayouts(QStringLiteral("access-settings-permissions") + way, settings));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
    }
}

} // namespace

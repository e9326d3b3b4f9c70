#include "AppStateFixture.h"
#include "support/TestEnvironment.h"

#include "app/HelpRouter.h"
#include "app/ShellText.h"
#include "app/WindowDirector.h"
#include "overview/StatusStore.h"
#include "platform/Preferences.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest/qtestkeyboard.h>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Larkspan_HelpPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_SettingsPlugin)

namespace {

bool activate(QWindow* window)
{
    window->requestActivate();
    QElapsedTimer timer;
    timer.start();
    while (QGuiApplication::focusWindow() != window && timer.elapsed() < TestEnvironment::patienceMs())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return QGuiApplication::focusWindow() == window;
}

// The offscreen platform reports every raise as unsupported; anything else
// is a fault of ours.
QStringList ownWarnings(const QmlHarness& harness)
{
    QStringList own = harness.warnings();
    own.removeIf([](const QString& line) { return line.contains(QLatin1String("does not support raise()")); });
    return own;
}

// The director over an application state that runs nothing; the harness
// gives the engine and records every warning. Windows the director makes
// are destroyed with it, before the engine and the state.
struct Shell {
    FakeSystem system;
    std::unique_ptr<AppState> app;
    QmlHarness harness;
    std::unique_ptr<WindowDirector> windows;

    Shell()
    {
        system.unitTests = true;
        app = std::make_unique<AppState>(std::nullopt, system.dependencies());
        windows = std::make_unique<WindowDirector>(harness.engine(), *app);
    }
    ~Shell()
    {
        windows.reset();
        HelpRouter::shared().setTopic(HelpTopic::welcome);
    }
};

TEST(WindowDirectorTest, HelpIsOneWindowThatFollowsTheTopicItIsOpenedOn)
{
    Shell shell;
    shell.windows->openHelp(QStringLiteral("safety"));
    QQuickWindow* help = shell.windows->window(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->title(), QStringLiteral("Safety & Undo"));

    // Left on another topic, the welcome key still opens Welcome.
    HelpRouter::shared().setTopic(HelpTopic::clean);
    shell.windows->openWelcomeHelp();
    EXPECT_EQ(shell.windows->window(QStringLiteral("help")), help);
    EXPECT_EQ(help->title(), QStringLiteral("Welcome"));

    shell.windows->openHelp(QStringLiteral("permissions"));
    EXPECT_EQ(shell.windows->window(QStringLiteral("help")), help);
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::permissions);

    // Closed and asked for again: the same window comes back.
    help->close();
    shell.windows->openHelp(QStringLiteral("gettingStarted"));
    EXPECT_EQ(shell.windows->window(QStringLiteral("help")), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->title(), QStringLiteral("Getting Started"));

    // A name that is no topic opens Help where it was.
    shell.windows->openHelp(QStringLiteral("duplicates"));
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::gettingStarted);

    shell.windows->openAbout();
    QQuickWindow* about = shell.windows->window(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    shell.windows->openAbout();
    EXPECT_EQ(shell.windows->window(QStringLiteral("about")), about);
    EXPECT_TRUE(ownWarnings(shell.harness).isEmpty()) << ownWarnings(shell.harness).join('\n').toStdString();
}

// The panel lies under its icon from the first open of a launch on, shifted
// along only as far as the screen's free area asks, and a click on the icon
// while it shows puts it away.
TEST(WindowDirectorTest, ThePanelLiesUnderItsIconFromItsFirstOpen)
{
    for (const QRect icon : {QRect(100, 0, 24, 24), QRect(1416, 0, 24, 24)}) {
        SCOPED_TRACE(testing::Message() << "icon at " << icon.x());
        Shell shell;
        std::optional<QRect> first;
        for (int open = 0; open < 2; ++open) {
            shell.windows->openPanel(icon);
            QQuickWindow* panel = shell.windows->window(QStringLiteral("panel"));
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->isVisible());
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return panel->contentItem()->width() == panel->width(); }));
            QQuickItem* frame = QmlHarness::findItem(panel->contentItem(), QStringLiteral("panelFrame"));
            ASSERT_NE(frame, nullptr);
            const QRect drawn(panel->mapToGlobal(frame->mapToScene(QPointF(0, 0))).toPoint(), frame->size().toSize());
            EXPECT_TRUE(panel->screen()->availableGeometry().contains(drawn));
            EXPECT_TRUE(drawn.left() <= icon.center().x() && icon.center().x() <= drawn.right())
                << "the panel spans " << drawn.left() << " to " << drawn.right();
            EXPECT_GE(drawn.top(), icon.y() + icon.height());
            EXPECT_LE(drawn.top(), icon.y() + icon.height() + 8);
            // Not moved along further than the screen's edge asks.
            if (icon.x() + drawn.width() <= panel->screen()->availableGeometry().right()) {
                EXPECT_EQ(drawn.left(), icon.x());
            }
            if (first) {
                EXPECT_EQ(drawn, *first) << "a later open lies elsewhere than the first";
            }
            first = drawn;
            shell.windows->openPanel(icon);
            EXPECT_FALSE(panel->isVisible()) << "a click on the icon left the panel open";
        }
    }
}

TEST(WindowDirectorTest, SettingsOpensOnTheTabChosenBeforeAndAsksForHelp)
{
    Shell shell;
    shell.app->openSettings(SettingsTab::cleanupEngine);
    QQuickWindow* settings = shell.windows->window(QStringLiteral("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(shell.app->settingsTab(), SettingsTab::cleanupEngine);
    EXPECT_EQ(settings->property("tabIndex").toInt(), 1);

    shell.app->openSettings(SettingsTab::permissions);
    EXPECT_EQ(shell.windows->window(QStringLiteral("settings")), settings);
    EXPECT_EQ(settings->property("tabIndex").toInt(), 2);

    // F1 in Settings: Help on Welcome.
    HelpRouter::shared().setTopic(HelpTopic::clean);
    QMetaObject::invokeMethod(settings, "helpRequested");
    ASSERT_NE(shell.windows->window(QStringLiteral("help")), nullptr);
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::welcome);
    EXPECT_TRUE(ownWarnings(shell.harness).isEmpty()) << ownWarnings(shell.harness).join('\n').toStdString();
}

// A topic's "Show …" button selects its screen and brings the main window
// forward, making it when it is not there.
TEST(WindowDirectorTest, TopicJumpSelectsTheScreenInTheMainWindow)
{
    Shell shell;
    shell.windows->openHelp(QStringLiteral("analyze"));
    QQuickWindow* help = shell.windows->window(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(shell.windows->window(QStringLiteral("main")), nullptr);
    QQuickItem* button = QmlHarness::findItem(help->contentItem(), QStringLiteral("showFeatureButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Show Disk Map"));
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(shell.app->feature(), Feature::analyze);
    QQuickWindow* main = shell.windows->window(QStringLiteral("main"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());

    // The menu's Settings item opens Settings; its slider reaches Live Status.
    QObject* settingsAction = main->findChild<QObject*>(QStringLiteral("settingsAction"));
    ASSERT_NE(settingsAction, nullptr);
    QMetaObject::invokeMethod(settingsAction, "trigger");
    QQuickWindow* settings = shell.windows->window(QStringLiteral("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    QQuickItem* slider = QmlHarness::findItem(settings->contentItem(), QStringLiteral("intervalSlider"));
    ASSERT_NE(slider, nullptr);
    slider->setProperty("value", 4);
    QMetaObject::invokeMethod(slider, "moved");
    EXPECT_EQ(shell.app->status()->interval(), 4);
    Preferences().remove(QStringLiteral("statusInterval"));

    // F1 in the main window opens Help on Welcome.
    HelpRouter::shared().setTopic(HelpTopic::clean);
    ASSERT_TRUE(activate(main));
    QmlHarness::clickKey(main, Qt::Key_F1);
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::welcome);
    // And so does Ctrl+?, the Help menu's own key.
    HelpRouter::shared().setTopic(HelpTopic::clean);
    ASSERT_TRUE(activate(main));
    QmlHarness::clickKey(main, Qt::Key_Question, Qt::ControlModifier);
    EXPECT_EQ(HelpRouter::shared().topic(), HelpTopic::welcome);
    EXPECT_TRUE(ownWarnings(shell.harness).isEmpty()) << ownWarnings(shell.harness).join('\n').toStdString();
}

TEST(WindowDirectorTest, HelpMenuListsItsTopicsInOrder)
{
    ShellText text;
    const QList<QStringList> expected{
        {QStringLiteral("gettingStarted"), QStringLiteral("safety"), QStringLiteral("permissions")},
        {QStringLiteral("acknowledgments"), QStringLiteral("ziveLicense")},
        {},
    };
    for (int group = 0; group < expected.size(); ++group) {
        QStringList topics;
        for (const QVariant& item : text.helpItems(group))
            topics.append(item.toMap().value(QStringLiteral("topic")).toString());
        EXPECT_EQ(topics, expected[group]) << group;
    }
    EXPECT_EQ(text.helpItems(1)[1].toMap().value(QStringLiteral("text")).toString(),
              QStringLiteral("Cleanup engine licence (GPL-3.0)"));
    // A menu text keeps its ampersand: escaped, it marks no letter.
    EXPECT_EQ(text.helpItems(0)[1].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Safety && Undo"));
    EXPECT_EQ(text.helpItem(), QStringLiteral("Larkspan Help"));
}

} // namespace

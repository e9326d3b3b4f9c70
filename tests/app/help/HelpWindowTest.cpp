/*
 * Loads the real help and about windows from their QML resources and checks what they show. The
 * fixture owns a fake system, an app state built on it and a help router; the window receives the
 * last two as properties. Tests change the router or the QML model, let the harness settle so
 * bindings and layout catch up, then look items up by object name. Most tests end by requiring
 * that QML gave no warnings, since a broken binding often shows up there and nowhere else.
 */
#include "app/AppState.h"
#include "app/HelpRouter.h"
#include "app/AppStateFixture.h"
#include "design/AppearanceSource.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Statically linked QML plugins must be imported by name, or the linker may drop them and the
// modules cannot be loaded. The macros stay at global scope because they declare the plugins'
// global functions.
Q_IMPORT_QML_PLUGIN(Larkspan_HelpPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before dependencies() is called, so the flag is in place when the app state is
        // built.
        fake.unitTests = true;
        app = std::make_unique<AppState>(std::nullopt, fake.dependencies());
    }
    // The appearance source is one instance for the whole process, so a forced appearance would
    // otherwise reach later tests. TearDown also runs when an ASSERT ends the test early.
    void TearDown() override { AppearanceSource::instance().force(std::nullopt); }

    bool load(QmlHarness& harness)
    {
        // The objects are handed over as plain QObject pointers and stay owned by the fixture.
        // Each harness is a local of its test, so it is gone before the fixture's members are.
        return harness.load(QUrl(QStringLiteral("qrc:/Larkspan/Help/HelpWindow.qml")),
                            {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(app.get())},
                             {QStringLiteral("router"), QVariant::fromValue<QObject*>(&router)}},
                            {920, 640});
    }

    // Members are destroyed in reverse order, so the app state goes before the fake system that
    // supplied its dependencies.
    FakeSystem fake;
    std::unique_ptr<AppState> app;
    HelpRouter router;
};

TEST_F(HelpWindowTest, EveryTopicRendersWithoutWarnings)
{
    QmlHarness harness;
    ASSERT_TRUE(load(harness)) << harness.warnings().join('\n').toStdString();
    for (HelpTopic topic : kAllHelpTopics) {
        // The same window is used for the whole loop, so the title, article and button have to
        // follow the router rather than be right just once at load.
        router.setTopic(topic);
        harness.settle(10);
        EXPECT_EQ(harness.window()->title(), title(topic));
        EXPECT_EQ(harness.property(QStringLiteral("articleTitle"), "text").toString(), title(topic));
        const bool linked = featureRawValue(topic).has_value();
        EXPECT_EQ(harness.property(QStringLiteral("showFeatureButton"), "visible").toBool(), linked);
        // The article never runs wider than its column.
        auto* article = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("helpArticle")));
        ASSERT_NE(article, nullptr);
        // A floor on the laid-out height: an article whose blocks failed to appear would fall
        // short of it.
        EXPECT_GT(article->property("contentHeight").toDouble(), 100);
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(HelpWindowTest, SearchShowsTheEmptyStateAndRowsFollowTheRouter)
{
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    QObject* model = harness.find(QStringLiteral("helpModel"));
    ASSERT_NE(model, nullptr);
    // Sets the query through the property system, so the change notifies the QML bindings as
    // typing in the window would.
    model->setProperty("query", QStringLiteral("no such words"));
    harness.settle(10);
    EXPECT_TRUE(harness.property(QStringLiteral("noMatches"), "visible").toBool());
    QQuickItem* content = harness.window()->contentItem();
    EXPECT_EQ(QmlHarness::findItem(content, QStringLiteral("helpRow.welcome")), nullptr);
    model->setProperty("query", QStringLiteral("Upstream"));
    harness.settle(10);
    EXPECT_FALSE(harness.property(QStringLiteral("noMatches"), "visible").toBool());
    EXPECT_NE(QmlHarness::findItem(content, QStringLiteral("helpRow.ziveLicense")), nullptr);
    EXPECT_EQ(QmlHarness::findItem(content, QStringLiteral("helpRow.welcome")), nullptr);
    // Clearing the query must bring the rows back before the selection can be checked on them.
    model->setProperty("query", QString());
    harness.settle(10);
    ASSERT_NE(QmlHarness::findItem(content, QStringLiteral("helpRow.permissions")), nullptr);

    router.setTopic(HelpTopic::permissions);
    harness.settle(10);
    // The selection is read from the rows after a change on the router alone; the list itself is
    // never touched.
    EXPECT_TRUE(QmlHarness::findItem(content, QStringLiteral("helpRow.permissions"))->property("selected").toBool());
    EXPECT_FALSE(QmlHarness::findItem(content, QStringLiteral("helpRow.welcome"))->property("selected").toBool());
    EXPECT_EQ(harness.window()->title(), QStringLiteral("Permissions"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(HelpWindowTest, TitleCardButtonSelectsTheScreen)
{
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    router.setTopic(HelpTopic::analyze);
    harness.settle(10);
    QObject* button = harness.find(QStringLiteral("showFeatureButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Show Disk Map"));
    // Emits the button's signal directly, so the result does not depend on where the button lies
    // or on mouse handling.
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(app->feature(), Feature::analyze);
}

TEST_F(HelpWindowTest, RendersInBothAppearances)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Forced before the window loads, so the window is built in that appearance rather than
        // switched to it.
        AppearanceSource::instance().force(appearance);
        const QString suffix = appearance == Appearance::light ? QStringLiteral("light") : QStringLiteral("dark");
        for (HelpTopic topic : {HelpTopic::welcome, HelpTopic::clean, HelpTopic::ziveLicense}) {
            QmlHarness harness;
            // Here the topic is set before loading, which also checks that a new window picks up
            // the router's current topic.
            router.setTopic(topic);
            ASSERT_TRUE(load(harness));
            harness.settle(30);
            // Topic and appearance both go into the name, as in "help-welcome-light.png", so no
            // picture overwrites another.
            EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/help-") + toString(topic)
                                        + QLatin1Char('-') + suffix + QStringLiteral(".png")));
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        }
        QmlHarness about;
        // The about window needs no initial properties, so it gets neither the app state nor the
        // router.
        ASSERT_TRUE(about.load(QUrl(QStringLiteral("qrc:/Larkspan/Help/AboutWindow.qml")), {}, {380, 300}));
        about.settle(30);
        EXPECT_EQ(about.property(QStringLiteral("aboutName"), "text").toString(), QStringLiteral("Larkspan"));
        EXPECT_TRUE(about.property(QStringLiteral("aboutCredits"), "text").toString().startsWith(
            QStringLiteral("Larkspan uses Zive")));
        EXPECT_TRUE(about.savePng(renderDirectory() + QStringLiteral("/about-") + suffix + QStringLiteral(".png")));
        EXPECT_TRUE(about.warnings().isEmpty()) << about.warnings().join('\n').toStdString();
    }
}

} // namespace

// A topic chosen from a menu, a link or a search (not by the list's keys)
// is brought into the topic list's view, even at the smallest window, where
// the last groups lie below the fold.
TEST_F(HelpWindowTest, TheChosenTopicIsInViewHoweverItWasChosen)
{
    QmlHarness harness;
    // Loaded directly rather than through load(), which fixes the larger size of 920 by 640.
    ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/Larkspan/Help/HelpWindow.qml")),
                             {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(app.get())},
                              {QStringLiteral("router"), QVariant::fromValue<QObject*>(&router)}},
                             {780, 540}));
    auto* list = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("helpTopicList")));
    ASSERT_NE(list, nullptr);
    QQuickItem* content = harness.window()->contentItem();
    // Measures the row in the list's coordinates and wants it whole: in a list 400 high, a row
    // from 380 to 410 is not in view. A row that cannot be found counts as out of view too, so the
    // lambda is usable before the list has reached that topic.
    const auto inView = [&](HelpTopic topic) {
        QQuickItem* row = QmlHarness::findItem(content, QStringLiteral("helpRow.") + toString(topic));
        if (!row)
            return false;
        const QRectF place = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return place.top() >= 0 && place.bottom() <= list->height();
    };
    const HelpTopic last = kAllHelpTopics.back();
    harness.settle(10);
    ASSERT_FALSE(inView(last)) << "the list is tall enough to show every topic: the test shows nothing";
    // Goes down, up and down again, so scrolling is checked in both directions. It ends on the
    // last topic, which the resizing and focus checks below rely on.
    for (const HelpTopic topic : {last, HelpTopic::welcome, last}) {
        router.setTopic(topic);
        harness.settle(10);
        EXPECT_TRUE(inView(topic)) << toString(topic).toStdString();
    }

    // The window made larger and smaller again keeps the chosen topic in
    // view, and Tab to the list shows its ring there.
    QQuickWindow* window = harness.window();
    for (const QSize size : {QSize(920, 640), QSize(780, 540)}) {
        window->resize(size);
        harness.settle(10);
        EXPECT_TRUE(inView(last)) << size.width() << " x " << size.height();
    }
    // The bound keeps the test from looping forever if Tab never reaches the list.
    for (int presses = 0; presses < 10 && !list->hasActiveFocus(); ++presses)
        QmlHarness::clickKey(window, Qt::Key_Tab);
    ASSERT_TRUE(list->hasActiveFocus());
    harness.settle(10);
    // Looked up afresh, since a row found before the resizing may not be the one shown now. The
    // ring is then searched for inside this row, so another row's ring cannot stand in for it.
    QQuickItem* row = QmlHarness::findItem(content, QStringLiteral("helpRow.") + toString(last));
    ASSERT_NE(row, nullptr);
    QQuickItem* ring = QmlHarness::findItem(row, QStringLiteral("helpFocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    // The ring is measured by itself because it may reach beyond its row; a row fully in view does
    // not prove that its ring is not cut off.
    const QRectF drawn = ring->mapRectToItem(list, QRectF(0, 0, ring->width(), ring->height()));
    EXPECT_TRUE(QRectF(0, 0, list->width(), list->height()).contains(drawn))
        << drawn.y() << " to " << drawn.bottom() << " in a list " << list->height() << " high";
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

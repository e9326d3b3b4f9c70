// The Big & Forgotten screen over a real store scanning a fixture home of
// the test's own: each state drawn without a warning in both appearances,
// the controls writing the store's query, and the space-bar catcher on an
// offscreen window.
#include "bigforgotten/BigForgottenScreenModel.h"
#include "bigforgotten/BigForgottenStore.h"
#include "bigforgotten/SpaceKeyCatcher.h"
#include "StoreFixture.h"

#include "design/AppearanceSource.h"

#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_BigForgottenPlugin)

namespace {

using namespace BigForgotten;
using TestEnvironment::waitUntil;

const QByteArray kScreen =
    "import QtQuick\nimport Larkspan.BigForgotten\nBigForgottenView { width: 1180; height: 900 }\n";

// A fixture home's store that reads nothing else of this machine; the list
// stays as scanned (a file deleted later is still listed).
BigForgottenStore::Environment screenEnvironment(const QString& home)
{
    BigForgottenStore::Environment env = StoreFixture::quietEnvironment(home);
    env.watchesDisk = false;
    return env;
}

// Files of allocated blocks, last changed 500 days before the store's clock.
QString putOld(StoreFixture::StoreHome& fixture, const QString& relative, qint64 megabytes)
{
    return fixture.put(relative, megabytes * 1'000'000, StoreFixture::kNow - 500 * 86400.0);
}

void typeText(QWindow* window, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Shown: visible with every ancestor.
bool drawn(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isVisible())
            return false;
    return item != nullptr;
}

class BigForgottenScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppearanceSource::instance().force(Appearance::light);
    }
    void TearDown() override
    {
        AppearanceSource::instance().force(std::nullopt);
        QThreadPool::globalInstance()->waitForDone();
    }

    bool show(BigForgottenStore& store)
    {
        return harness.loadText(kScreen, {{QStringLiteral("store"), QVariant::fromValue<QObject*>(&store)}},
                                {1180, 900});
    }
    BigForgottenScreenModel& model() { return *harness.root()->property("model").value<BigForgottenScreenModel*>(); }
    bool shown(const QString& name) { return drawn(harness.item(name)); }
    QStringList rowNames()
    {
        QStringList names;
        BigForgottenRowModel* rows = model().rows();
        for (int i = 0; i < rows->rowCount(); ++i)
            names.append(rows->data(rows->index(i), BigForgottenRowModel::NameRole).toString());
        return names;
    }

    QmlHarness harness;
};

TEST_F(BigForgottenScreenTest, FromIdleThroughAScanToFilteredViews)
{
    StoreFixture::StoreHome fixture;
    putOld(fixture, "Movies/Trip.mov", 60);
    QDir().mkpath(fixture.home + "/Documents");
    ::link(QFile::encodeName(fixture.home + "/Movies/Trip.mov").constData(),
           QFile::encodeName(fixture.home + "/Documents/Trip (copy).mov").constData());
    putOld(fixture, "Library/Caches/com.example.render/cache.bin", 12);
    putOld(fixture, "Downloads/Line\nbreak \u202Egnp.exe", 14);
    const QString longName = QString(180, QChar('n')) + ".iso";
    const QString iso = putOld(fixture, "Downloads/" + longName, 16);
    putOld(fixture, "Applications/Big Tool.app/Contents/MacOS/Big Tool", 60);
    // Files made today were added today unless the index says otherwise.
    QJsonArray records{QJsonObject{{"path", "Movies/Trip.mov"}, {"size", 60000000},
                                   {"dateAdded", "2024-01-02T10:00:00Z"}, {"lastUsed", "2025-02-01T10:00:00Z"}}};
    const QList<std::pair<QString, int>> added{{"Documents/Trip (copy).mov", 60},
                                               {"Library/Caches/com.example.render/cache.bin", 12},
                                               {"Downloads/Line\nbreak \u202Egnp.exe", 14},
                                               {"Downloads/" + QString(180, QChar('n')) + ".iso", 16},
                                               {"Applications/Big Tool.app", 60}};
    for (const auto& [path, megabytes] : added)
        records.append(QJsonObject{{"path", path}, {"size", megabytes * 1'000'000}, {"dateAdded", "2023-05-06T10:00:00Z"}});
    fixture.writeIndex(records);

    BigForgottenStore::Environment env = screenEnvironment(fixture.home);
    env.readsFullDiskAccess = [] { return false; };
    auto gate = std::make_shared<QSemaphore>(0);
    env.scanRunner = [gate](const QString& path, const SpaceMapScanner::Progress& progress,
                            const std::atomic_bool* cancelled) {
        gate->acquire();
        SpaceMapScanner::scan(path, SpaceMapScanner::ProgressDetail::rootTotals, progress, cancelled);
    };
    BigForgottenStore store(fixture.home, env);
    // A walk still waiting when the test ends goes on, cancelled.
    const std::shared_ptr<void> opened(nullptr, [gate](void*) { gate->release(8); });
    ASSERT_TRUE(show(store)) << harness.warnings().join('\n').toStdString();

    // Idle: "Scan", the empty state's own Scan, and the access banner.
    EXPECT_TRUE(shown("Scan"));
    EXPECT_EQ(harness.textOf("bigfilesEmpty"), QString());
    EXPECT_EQ(harness.item("bigfilesEmpty")->property("title").toString(), "Find big and forgotten files");
    EXPECT_TRUE(shown("bigfiles.fdaBanner"));
    EXPECT_FALSE(shown("openPrivacySettings")); // no settings pane on this host
    EXPECT_FALSE(harness.item("Review")->isEnabled());
    harness.renderBoth("bigforgotten-idle");

    // Scanning: the quick list's rows from the index show while the walk
    // waits (the list starts at 50 MB).
    model().pickSize(0);
    EXPECT_EQ(store.query().thresholds.bytes, 50'000'000);
    harness.click(harness.item("Big"));
    harness.click(harness.item("Scan"));
    ASSERT_TRUE(waitUntil([&] { return !store.candidates().isEmpty(); }));
    harness.settle(50);
    EXPECT_TRUE(shown("Stop"));
    EXPECT_TRUE(shown("bigfilesCounting"));
    EXPECT_FALSE(shown("bigfilesEmpty"));
    EXPECT_TRUE(shown("badge:Indexing"));
    EXPECT_FALSE(harness.item("Review")->isEnabled());
    harness.renderBoth("bigforgotten-scanning");

    // Stop: the walk's rows, "Partial" with the results line.
    harness.click(harness.item("Stop"));
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind == ScanPhase::Kind::stopped; }));
    harness.settle(50);
    EXPECT_TRUE(shown("Refresh"));
    EXPECT_TRUE(shown("bigfilesPartial"));
    EXPECT_TRUE(harness.textOf("bigfilesResults").startsWith("Results from "));
    harness.renderBoth("bigforgotten-stopped");

    // The full scan of the home, shown as Forgotten at every size.
    gate->release();
    harness.click(harness.item("Refresh"));
    ASSERT_TRUE(waitUntil([&] { return store.phase() == ScanPhase::finished(false); }));
    model().pickView(1);
    harness.settle(80);
    EXPECT_EQ(store.query().view, ViewMode::forgotten);
    EXPECT_FALSE(shown("bigfilesPartial"));
    const QStringList names = rowNames();
    // The movie is listed under whichever of its links the walk met first;
    // a name with a line break shows on one line.
    EXPECT_TRUE(names.contains("Trip.mov") || names.contains("Trip (copy).mov")) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("cache.bin"));
    EXPECT_TRUE(names.contains("Line break  gnp.exe"));
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(shown("badge:Hard link"));
    EXPECT_TRUE(shown("badge:App data"));
    EXPECT_EQ(QmlHarness::findItem(harness.item("Forgotten"), "tileCount")->property("text").toString(), "4 files");
    EXPECT_EQ(QmlHarness::findItem(harness.item("Big"), "tileCount")->property("text").toString(), "2 files");
    EXPECT_EQ(QmlHarness::findItem(harness.item("Both"), "tileCount")->property("text").toString(), "1 file");
    EXPECT_EQ(QmlHarness::findItem(harness.item("Both"), "tileBytes")->property("text").toString(), "60.0\u00a0MB");
    EXPECT_TRUE(QmlHarness::findItem(harness.item("bigfilesRow:cache.bin"), "rowCheckbox")->isEnabled());
    harness.renderBoth("bigforgotten-finished");
    // Stop pressed as the scan has just ended does nothing.
    model().stop();
    EXPECT_EQ(store.phase(), ScanPhase::finished(false));

    // Two rows ticked; one file deleted since the scan. In the search field
    // Ctrl+Backspace edits the text; elsewhere it opens the review, which
    // lists both, the deleted one without a path to move.
    harness.click(QmlHarness::findItem(harness.item("bigfilesRow:cache.bin"), "rowCheckbox"));
    harness.click(QmlHarness::findItem(harness.item("bigfilesRow:" + longName), "rowCheckbox"));
    EXPECT_EQ(harness.textOf("selectedCount"), "2 selected");
    EXPECT_EQ(harness.item("selectAll")->property("checkState").toString(), "mixed");
    ASSERT_TRUE(QFile::remove(iso));
    QQuickItem* search = harness.item("bigfiles.search");
    search->forceActiveFocus();
    typeText(harness.window(), "ab");
    QTest::keyClick(harness.window(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(search->property("text").toString(), QString());
    EXPECT_FALSE(store.review().has_value());
    harness.item("bigfilesRow:cache.bin")->forceActiveFocus();
    EXPECT_FALSE(search->hasActiveFocus());
    QTest::keyClick(harness.window(), Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return store.review().has_value(); }));
    ASSERT_EQ(store.review()->items.size(), 2);
    harness.settle(50);
    EXPECT_TRUE(shown("bigfilesReview"));
    EXPECT_TRUE(shown("reviewItem:" + longName));
    EXPECT_TRUE(shown("reviewItem:cache.bin"));
    for (const ReviewItem& reviewed : store.review()->items)
        EXPECT_EQ(reviewed.paths.isEmpty(), reviewed.item.primaryPath == iso);
    EXPECT_TRUE(harness.item("Move to Trash")->isEnabled());
    harness.renderBoth("bigforgotten-review-deleted");
    // Close keeps the ticks; the mixed box clears them.
    harness.click(harness.item("reviewClose"));
    EXPECT_FALSE(store.review().has_value());
    EXPECT_EQ(store.selection().size(), 2);
    harness.click(harness.item("selectAll"));
    EXPECT_TRUE(store.selection().isEmpty());
    EXPECT_EQ(harness.item("selectAll")->property("checkState").toString(), "off");
    // An application, dated by its folder made today: big, protected, its box off.
    harness.click(harness.item("Big"));
    EXPECT_TRUE(rowNames().contains("Big Tool.app"));
    EXPECT_TRUE(shown("badge:Protected"));
    EXPECT_FALSE(QmlHarness::findItem(harness.item("bigfilesRow:Big Tool.app"), "rowCheckbox")->isEnabled());
    harness.renderBoth("bigforgotten-finished-big");
    harness.click(harness.item("Forgotten"));

    // A name typed: the list narrows, "Clear filters" shows and empties it.
    search->forceActiveFocus();
    typeText(harness.window(), "zzz");
    harness.settle(50);
    EXPECT_EQ(store.query().nameContains, "zzz");
    EXPECT_TRUE(shown("clearFilters"));
    EXPECT_EQ(harness.item("bigfilesEmpty")->property("title").toString(), "No files match these filters");
    harness.renderBoth("bigforgotten-filtered-empty");
    harness.click(harness.item("clearFilters"));
    EXPECT_EQ(store.query().nameContains, QString());
    EXPECT_EQ(search->property("text").toString(), QString());
    EXPECT_FALSE(shown("clearFilters"));
    EXPECT_EQ(store.query().view, ViewMode::forgotten);

    // Over 5 GB Big is empty: its state offers the view that has files.
    model().pickSize(4);
    harness.settle(50);
    harness.click(harness.item("Big"));
    EXPECT_EQ(store.query().view, ViewMode::big);
    EXPECT_EQ(harness.item("bigfilesEmpty")->property("title").toString(), "No big files");
    harness.renderBoth("bigforgotten-big-empty");
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(BigForgottenScreenTest, TheLastOpenedBannerWithoutIndexedDates)
{
    StoreFixture::StoreHome fixture;
    putOld(fixture, "Desktop/old-site.zip", 110);
    BigForgottenStore store(fixture.home, screenEnvironment(fixture.home));
    ASSERT_TRUE(show(store)) << harness.warnings().join('\n').toStdString();
    EXPECT_FALSE(shown("bigfiles.fdaBanner"));
    harness.click(harness.item("Scan"));
    ASSERT_TRUE(waitUntil([&] { return store.phase() == ScanPhase::finished(false); }));
    harness.settle(50);
    EXPECT_TRUE(shown("bigfiles.lastOpenedBanner"));
    // Added today (no index record): big, not forgotten.
    EXPECT_EQ(QmlHarness::findItem(harness.item("Big"), "tileCount")->property("text").toString(), "1 file");
    EXPECT_EQ(QmlHarness::findItem(harness.item("Big"), "tileBytes")->property("text").toString(), "110.0\u00a0MB");
    EXPECT_EQ(QmlHarness::findItem(harness.item("Both"), "tileCount")->property("text").toString(), "0 files");
    harness.renderBoth("bigforgotten-last-opened");
    // "Choose Folder…" opens the folder panel at the home; a cancelled panel
    // changes nothing, a chosen folder becomes the scope.
    harness.click(harness.item("chooseFolder"));
    QObject* panel = harness.root()->findChild<QObject*>("folderPanel");
    ASSERT_TRUE(waitUntil([&] { return panel && panel->property("status").toInt() == 1; })); // Loader.Ready
    QObject* dialog = panel->property("item").value<QObject*>();
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(fixture.home));
    QMetaObject::invokeMethod(dialog, "reject");
    harness.settle(30);
    EXPECT_FALSE(panel->property("active").toBool());
    EXPECT_EQ(store.scope().path, fixture.home);
    QDir().mkpath(fixture.home + "/Projects");
    model().chooseFolder(fixture.home + "/Projects");
    EXPECT_TRUE(waitUntil([&] { return store.scope().path == fixture.home + "/Projects"; }));
    harness.settle(30);
    EXPECT_EQ(harness.textOf("bigfiles.scopePicker.button"), "Projects");
    const auto settled = [&] { return store.phase().kind != ScanPhase::Kind::scanning; };
    ASSERT_TRUE(waitUntil(settled));
    model().chooseScope(0);
    EXPECT_EQ(store.scope().path, fixture.home);
    ASSERT_TRUE(waitUntil(settled));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// ---- The space-bar catcher ----

const QByteArray kCatcherWindow = R"(
import QtQuick
import QtQuick.Controls.Basic
import Larkspan.BigForgotten
Item {
    property int caught: 0
    property int buttonPresses: 0
    property bool withCatcher: true
    width: 400; height: 300
    Loader {
        active: parent.withCatcher
        sourceComponent: SpaceKeyCatcher { onSpacePressed: caught += 1 }
    }
    Button { objectName: "button"; y: 10; text: "Button"; onClicked: buttonPresses += 1 }
    TextField { objectName: "field"; y: 80; width: 200 }
    Item { objectName: "confirmSheet"; visible: false; anchors.fill: parent; focus: visible }
    Popup {
        objectName: "menu"
        width: 100; height: 60
        Button { objectName: "menuButton"; text: "Entry" }
    }
}
)";

TEST(SpaceKeyCatcherTest, CatchesOnlySpaceMeantForItsWindow)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(kCatcherWindow)) << harness.warnings().join('\n').toStdString();
    QQuickWindow* window = harness.window();
    QObject* root = harness.root();
    const auto caught = [&] { return root->property("caught").toInt(); };
    auto* button = qobject_cast<QQuickItem*>(harness.find("button"));
    auto* field = qobject_cast<QQuickItem*>(harness.find("field"));

    // Space and Shift-space are caught and kept from the focused button.
    button->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(caught(), 2);
    EXPECT_EQ(root->property("buttonPresses").toInt(), 0);

    // Control, Alt and Meta pass.
    for (Qt::KeyboardModifier held : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        QTest::keyClick(window, Qt::Key_Space, held);
    EXPECT_EQ(caught(), 2);
    // Other keys pass.
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_EQ(caught(), 2);

    // A text field types its space.
    field->forceActiveFocus();
    typeText(window, "a b");
    EXPECT_EQ(field->property("text").toString(), "a b");
    EXPECT_EQ(caught(), 2);

    // A sheet over the window's content gets the key.
    auto* sheet = qobject_cast<QQuickItem*>(harness.find("confirmSheet"));
    sheet->setParentItem(window->contentItem());
    sheet->setVisible(true);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(caught(), 2);
    sheet->setVisible(false);
    // So does an open popup.
    QObject* popup = harness.find("menu");
    QMetaObject::invokeMethod(popup, "open");
    harness.settle(20);
    qobject_cast<QQuickItem*>(harness.find("menuButton"))->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(caught(), 2);
    QMetaObject::invokeMethod(popup, "close");
    harness.settle(20);
    button->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(caught(), 3);

    // Another window keeps its space; the catcher's window then takes the keys again.
    {
        QmlHarness other;
        ASSERT_TRUE(other.loadText("import QtQuick\nimport QtQuick.Controls.Basic\nItem { property int presses: 0\n"
                                   " Button { objectName: \"otherButton\"; text: \"Other\"; onClicked: parent.presses += 1 } }"));
        qobject_cast<QQuickItem*>(other.find("otherButton"))->forceActiveFocus();
        QTest::keyClick(other.window(), Qt::Key_Space);
        EXPECT_EQ(other.root()->property("presses").toInt(), 1);
        EXPECT_EQ(caught(), 3);
    }
    window->requestActivate();
    harness.settle(20);

    // Once the catcher is gone, nothing is caught.
    root->setProperty("withCatcher", false);
    QmlHarness::flushDeferredDeletes();
    button->forceActiveFocus();
    const int pressed = root->property("buttonPresses").toInt();
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(caught(), 3);
    EXPECT_EQ(root->property("buttonPresses").toInt(), pressed + 1);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace

/*
 * Runs the installers screen in a QML window over a store with a fake system, and finds items
 * through their object names. Clicks change the store's ticks or start a move, and the tests read
 * the result back from item properties, the fake's records and the prompts that were asked.
 * Loading the screen starts the first scan; the tests never ask for one. Each test makes the fake,
 * then the store, then the harness, so they are destroyed in the reverse order and nothing
 * outlives what it uses.
 */
#include "InstallerFakes.h"
#include "ScreenTestSupport.h"
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// A plugin linked in statically is only registered if something refers to it; without these two
// lines the import in the QML text below would not find its types.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_MaintenancePlugin)

namespace {

using InstallerFakes::installer;
using ScreenTestSupport::findNamed;
using ScreenTestSupport::awaitUnblocked;
using TestEnvironment::waitUntil;

const QByteArray kInstallersView =
    "import QtQuick\nimport Larkspan.Maintenance\nInstallersView { width: 1000; height: 760 }\n";

class InstallersViewTest : public ScreenTestSupport::ScreenTest {
protected:
    // Gives the view its store under the name store. A failed load reports the harness's warnings
    // here, and callers stop on the returned false.
    bool load(QmlHarness& harness, InstallerStore& store)
    {
        const bool loaded =
            harness.loadText(kInstallersView, {{QStringLiteral("store"), QVariant::fromValue(&store)}}, {1000, 760});
        EXPECT_TRUE(loaded) << harness.warnings().join('\n').toStdString();
        return loaded;
    }
    QQuickItem* item(QmlHarness& harness, const QString& name) { return findNamed(harness.window()->contentItem(), name); }
    QString text(QmlHarness& harness, const QString& name) { return ScreenTestSupport::textOf(harness, name); }
    // A placeholder text for an item not found makes the comparison fail with a readable message
    // instead of following a null pointer.
    QString state(QmlHarness& harness, const QString& name)
    {
        QQuickItem* found = item(harness, name);
        return found ? found->property("checkState").toString() : QStringLiteral("<missing>");
    }
    // Searches under one item only, as the rows have parts of the same name, such as
    // installerKind. A part not found gives an invalid colour, which matches no valid one.
    QColor colorOf(QQuickItem* within, const QString& name, const char* property = "color")
    {
        QQuickItem* found = findNamed(within, name);
        return found ? found->property(property).value<QColor>() : QColor();
    }
    void click(QmlHarness& harness, QQuickItem* target) { ScreenTestSupport::click(harness, target); }
    void render(QmlHarness& harness, const QString& name)
    {
        ScreenTestSupport::renderBoth(harness, QStringLiteral("installers"), name);
    }
};

QColor light(ColorToken token)
{
    return PaletteTokens::resolve(token, Appearance::light);
}

// Follows one store through a whole visit: scanning, listed, ticked, cancelled, moved and empty.
// The steps build on each other, so their order matters.
TEST_F(InstallersViewTest, EveryStateDrawsWithoutAWarning)
{
    InstallerFakes::System fake;
    // Starts without permits, so the first scan waits until the test releases one.
    fake.scanGate = std::make_shared<QSemaphore>(0);
    // The files lie under the runtime's home, so the rows can shorten their folders to start with
    // ~.
    const QString home = LarkspanRuntime::homeURL();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The checks below rest on these figures: the ticked five come to 1.91 GB and all six to 5.06
    // GB, shown as 1.9 and 5.1. Ages lie on both sides of 14 days, and backup.zip has no date.
    fake.files = {
        installer(home + "/Downloads/Xcode_15.xip", "Downloads", 3'150'000'000, false, now.addDays(-3)),
        installer(home + "/Library/Caches/Homebrew/downloads/abc--Setup.pkg", "Homebrew cache", 1'200'000'000, true,
                  now.addDays(-20)),
        installer(home + "/Desktop/backup.zip", "Desktop", 420'000'000, true),
        installer(home + "/Downloads/Firefox 128.0.dmg", "Downloads", 140'000'000, true, now.addDays(-60)),
        installer(home + "/Downloads/Tools.mpkg", "Downloads", 50'000'000, true, now.addDays(-30)),
        installer(home + "/Library/Mobile Documents/com~apple~CloudDocs/Downloads/debian-12.iso", "iCloud Drive",
                  100'000'000, true, now.addDays(-400)),
    };
    InstallerStore store(fake.system());
    QmlHarness harness;
    ASSERT_TRUE(load(harness, store));

    // The first visit scans: the busy panel until the scan ends.
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind() == LoadPhase::Kind::scanning; }));
    harness.settle(200);
    render(harness, QStringLiteral("scanning"));
    // One permit is enough for the rescan after the move too, since the fake scan gives it back.
    fake.scanGate->release();
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind() == LoadPhase::Kind::ready; }));
    awaitUnblocked(harness);

    // Four cards, largest first, whose bars make one whole.
    QStringList cards;
    double shares = 0;
    // Each card is found by its source name and its parts are joined to one text: Downloads holds
    // 3.15 + 0.14 + 0.05 = 3.34 GB in three files, shown as 3.3 GB / 3 files.
    for (const char* name : {"Downloads", "Homebrew cache", "Desktop", "iCloud Drive"}) {
        QQuickItem* card = item(harness, QStringLiteral("sourceCard:") + name);
        ASSERT_NE(card, nullptr) << name;
        cards << findNamed(card, QStringLiteral("sourceNumber"))->property("text").toString() + " "
                     + findNamed(card, QStringLiteral("sourceUnit"))->property("text").toString() + " / "
                     + findNamed(card, QStringLiteral("sourceFiles"))->property("text").toString();
        shares += findNamed(card, QStringLiteral("sourceBar"))->property("value").toDouble();
    }
    EXPECT_EQ(cards, (QStringList{"3.3 GB / 3 files", "1.2 GB / 1 file", "420.0 MB / 1 file", "100.0 MB / 1 file"}));
    // The shares are rounded fractions, so their sum may miss 1 by a hair.
    EXPECT_NEAR(shares, 1.0, 1e-9);
    EXPECT_LT(item(harness, QStringLiteral("sourceCard:Downloads"))->x(), item(harness, QStringLiteral("sourceCard:Homebrew cache"))->x());
    EXPECT_FALSE(item(harness, QStringLiteral("noSourcesCard"))->isVisible());
    EXPECT_EQ(text(harness, QStringLiteral("selectionText")), QStringLiteral("5 of 6 installers selected"));
    EXPECT_EQ(text(harness, QStringLiteral("selectedSize")), QStringLiteral("1.9\u00a0GB"));
    EXPECT_EQ(text(harness, QStringLiteral("moveButton")), QStringLiteral("Move 1.9\u00a0GB to Trash"));
    EXPECT_EQ(state(harness, QStringLiteral("allInstallers")), QStringLiteral("mixed"));

    // The rows: tile texts and tints by kind, ages in orange under 14 days.
    QQuickItem* xip = item(harness, QStringLiteral("installerRow:Xcode_15.xip"));
    QQuickItem* pkg = item(harness, QStringLiteral("installerRow:abc--Setup.pkg"));
    QQuickItem* zip = item(harness, QStringLiteral("installerRow:backup.zip"));
    QQuickItem* dmg = item(harness, QStringLiteral("installerRow:Firefox 128.0.dmg"));
    ASSERT_TRUE(xip && pkg && zip && dmg);
    EXPECT_EQ(findNamed(pkg, QStringLiteral("installerKind"))->property("text").toString(), QStringLiteral("PKG"));
    EXPECT_EQ(colorOf(pkg, QStringLiteral("installerKind"), "tint"), light(ColorToken::orange));
    EXPECT_EQ(colorOf(zip, QStringLiteral("installerKind"), "tint"), light(ColorToken::indigo));
    EXPECT_EQ(colorOf(dmg, QStringLiteral("installerKind"), "tint"), light(ColorToken::teal));
    // A four-letter kind stays inside its tile.
    QQuickItem* mpkgText = findNamed(item(harness, QStringLiteral("installerRow:Tools.mpkg")), QStringLiteral("tileText"));
    ASSERT_NE(mpkgText, nullptr);
    EXPECT_EQ(mpkgText->property("text").toString(), QStringLiteral("MPKG"));
    EXPECT_LE(mpkgText->property("contentWidth").toDouble(), 28.0);
    EXPECT_EQ(colorOf(xip, QStringLiteral("installerAge")), light(ColorToken::orange));
    EXPECT_EQ(colorOf(pkg, QStringLiteral("installerAge")), light(ColorToken::textTertiary));
    EXPECT_EQ(findNamed(zip, QStringLiteral("installerAge"))->property("text").toString(), QStringLiteral("\u2014"));
    EXPECT_EQ(findNamed(pkg, QStringLiteral("installerFolder"))->property("text").toString(),
              QStringLiteral("~/Library/Caches/Homebrew/downloads"));
    // The row's tick box carries the bare file name; the row itself has the prefix installerRow:.
    EXPECT_EQ(findNamed(xip, QStringLiteral("Xcode_15.xip"))->property("checkState").toString(), QStringLiteral("off"));
    render(harness, QStringLiteral("ready"));

    // "Reveal in Finder" from a row's menu shows that file.
    awaitUnblocked(harness);
    // The event goes to the window, so the row's centre is mapped to scene coordinates first.
    QTest::mouseClick(harness.window(), Qt::RightButton, Qt::NoModifier,
                      dmg->mapToScene(QPointF(dmg->width() / 2, dmg->height() / 2)).toPoint());
    QQuickItem* reveal = nullptr;
    // The item may not exist until the menu opens, so it is looked up on each try; a width above 0
    // means it has been laid out and can be clicked.
    ASSERT_TRUE(waitUntil([&] {
        reveal = dmg->findChild<QQuickItem*>(QStringLiteral("menuRevealInstaller"));
        return reveal && reveal->isVisible() && reveal->width() > 0;
    }));
    EXPECT_EQ(reveal->property("text").toString(), QStringLiteral("Reveal in Finder"));
    click(harness, reveal);
    EXPECT_EQ(fake.revealed, QStringList{home + "/Downloads/Firefox 128.0.dmg"});

    // A row's box, then "All installers": mixed ticks all, all unticks all.
    click(harness, findNamed(xip, QStringLiteral("Xcode_15.xip")));
    // Only the xip was unticked, so ticking it completes the six and the box goes from mixed to
    // on.
    EXPECT_EQ(state(harness, QStringLiteral("allInstallers")), QStringLiteral("on"));
    EXPECT_EQ(text(harness, QStringLiteral("selectionText")), QStringLiteral("6 of 6 installers selected"));
    click(harness, item(harness, QStringLiteral("allInstallers")));
    EXPECT_EQ(state(harness, QStringLiteral("allInstallers")), QStringLiteral("off"));
    EXPECT_EQ(text(harness, QStringLiteral("selectedSize")), QStringLiteral("0\u00a0B"));
    EXPECT_FALSE(item(harness, QStringLiteral("moveButton"))->isEnabled());
    click(harness, item(harness, QStringLiteral("allInstallers")));
    EXPECT_EQ(state(harness, QStringLiteral("allInstallers")), QStringLiteral("on"));
    // Unticking one file brings back the mixed state, from which the next click ticks all again.
    click(harness, findNamed(zip, QStringLiteral("backup.zip")));
    EXPECT_EQ(state(harness, QStringLiteral("allInstallers")), QStringLiteral("mixed"));
    click(harness, item(harness, QStringLiteral("allInstallers")));
    EXPECT_EQ(state(harness, QStringLiteral("allInstallers")), QStringLiteral("on"));

    // Cancel moves nothing; the prompt names the count and the amount.
    click(harness, item(harness, QStringLiteral("moveButton")));
    // The presenter records the request; with its answer not yet set to proceed, the move is
    // dropped.
    ASSERT_EQ(presenter.asked.size(), 1);
    EXPECT_EQ(presenter.asked.first().title, QStringLiteral("Move 6 installers to the Trash?"));
    EXPECT_EQ(presenter.asked.first().message, QStringLiteral("5.1\u00a0GB will be freed once you empty the Trash."));
    EXPECT_TRUE(fake.movedPaths.isEmpty());

    // Confirmed: the summary shows and stays through the rescan.
    presenter.answer = ConfirmPrompt::Choice::proceed;
    // Emptied before the click, so the rescan after the move finds nothing. The store still holds
    // its six listed files, and those are what move.
    fake.files.clear();
    click(harness, item(harness, QStringLiteral("moveButton")));
    // The phase is ready before the click too, so the wait also asks for a summary, which first
    // appears with this move.
    ASSERT_TRUE(waitUntil([&] { return store.hasLastResult() && store.phase().kind() == LoadPhase::Kind::ready; }));
    // One call for two clicks: the cancelled one never reached the Trash.
    ASSERT_EQ(fake.movedPaths.size(), 1);
    EXPECT_EQ(fake.movedPaths.first().size(), 6);
    awaitUnblocked(harness);
    EXPECT_TRUE(item(harness, QStringLiteral("installersToast"))->isVisible());
    EXPECT_EQ(text(harness, QStringLiteral("installersToast")),
              QStringLiteral("Moved 6 items to the Trash \u2014 5.1\u00a0GB reclaimed."));

    // Nothing left: the one card, the empty list and a disabled move.
    EXPECT_TRUE(item(harness, QStringLiteral("noSourcesCard"))->isVisible());
    EXPECT_TRUE(item(harness, QStringLiteral("installersEmpty"))->isVisible());
    EXPECT_EQ(item(harness, QStringLiteral("installersEmpty"))->property("title").toString(),
              QStringLiteral("No installers lying around"));
    EXPECT_EQ(text(harness, QStringLiteral("selectionText")), QStringLiteral("0 of 0 installers selected"));
    EXPECT_EQ(text(harness, QStringLiteral("moveButton")), QStringLiteral("Move 0\u00a0B to Trash"));
    EXPECT_FALSE(item(harness, QStringLiteral("moveButton"))->isEnabled());
    EXPECT_EQ(state(harness, QStringLiteral("allInstallers")), QStringLiteral("off"));
    render(harness, QStringLiteral("moved"));
    // Checked last, so a QML warning from any of the states above fails the test.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// No gate and no files: the first scan runs straight through and gives an empty list. Without a
// move there is no summary, so the toast stays hidden.
TEST_F(InstallersViewTest, NothingFoundShowsTheEmptyStates)
{
    InstallerFakes::System fake;
    InstallerStore store(fake.system());
    QmlHarness harness;
    ASSERT_TRUE(load(harness, store));
    ASSERT_TRUE(waitUntil([&] { return store.phase().kind() == LoadPhase::Kind::ready; }));
    awaitUnblocked(harness);
    EXPECT_TRUE(item(harness, QStringLiteral("noSourcesCard"))->isVisible());
    EXPECT_FALSE(item(harness, QStringLiteral("installersToast"))->isVisible());
    EXPECT_EQ(item(harness, QStringLiteral("installersEmpty"))->property("detail").toString(),
              QStringLiteral("Larkspan looks in Downloads, Desktop, the Homebrew cache and iCloud Drive."));
    EXPECT_EQ(text(harness, QStringLiteral("selectedSize")), QStringLiteral("0\u00a0B"));
    render(harness, QStringLiteral("empty"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace

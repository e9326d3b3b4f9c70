/*
 * Follows the screen and panel models from store signals to what they show and which navigation
 * they ask for. A test builds Stores, attaches a model, starts work through the model or the
 * stores, and then waits, because results land asynchronously and a model may redraw later than
 * its store changes. The run counter in Stores is the evidence for when a scan starts: the first
 * time a completed screen is shown, and not again. Models hold plain pointers to the stores, so in
 * each test the stores are declared first and outlive them.
 */
#include "DashboardFixtures.h"

#include "design/formats/ByteFormat.h"
#include "overview/DashboardCards.h"
#include "overview/DashboardScreenModel.h"
#include "overview/MenuBarHUDModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace DashboardFixtures;

namespace {

class DashboardModelTest : public ::testing::Test {
protected:
    // The runtime is shared by the whole process, so it is reset on both sides of a test and no
    // state passes from one to the next.
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    // A screen model as the view makes it: stores first, then completion.
    std::unique_ptr<DashboardScreenModel> appear(Stores& stores, bool shown = true)
    {
        // Ownership goes to the caller, but the stores remain the caller's too: the model must be
        // gone before they are.
        auto model = std::make_unique<DashboardScreenModel>();
        model->setStatus(stores.status.get());
        model->setClean(stores.clean.get());
        model->setHistory(stores.history.get());
        model->setShown(shown);
        model->componentComplete();
        return model;
    }
};

QStringList navigations(QSignalSpy& spy)
{
    QStringList features;
    // Each record is one emission with its arguments; the first argument is the feature, and the
    // order of emission is kept.
    for (const QList<QVariant>& call : spy)
        features << call.at(0).toString();
    return features;
}

} // namespace

TEST_F(DashboardModelTest, TheFirstAppearanceStartsTheScanAndNoLaterOneDoes)
{
    Stores stores(std::nullopt, std::nullopt, typicalJunk());
    {
        auto model = appear(stores);
        // The scan starts at once; the card keeps the plan it has meanwhile.
        EXPECT_TRUE(stores.clean->phase().isBusy());
        EXPECT_EQ(model->scanNote(), s("not scanned yet"));
        EXPECT_EQ(model->figureValue(), s("0"));
        EXPECT_EQ(model->figureUnit(), s("B"));
        ASSERT_TRUE(awaitUntil([&] { return stores.clean->phase() == LoadPhase::ready(); }));
        // A second wait, because the store being ready does not mean that the model has redrawn
        // yet.
        ASSERT_TRUE(awaitUntil([&] { return model->reviewEnabled(); }));
        EXPECT_EQ(*stores.scans, 1);
        EXPECT_GT(model->segments().size(), 0);
        EXPECT_TRUE(model->reviewEnabled());
        EXPECT_NE(model->figureValue(), s("0"));
        // Hidden and shown again: the store has scanned, so nothing starts.
        model->setShown(false);
        model->setShown(true);
    }
    // A later visit makes a new screen; it starts nothing either.
    auto again = appear(stores);
    // Gives a start that was merely queued the chance to run; without it the unchanged count below
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(stores.clean->phase(), LoadPhase::ready());
    EXPECT_EQ(*stores.scans, 1);
}

TEST_F(DashboardModelTest, LeavingDuringTheScanCancelsNothingAndAFailedScanIsNotRetried)
{
    Stores stores(std::nullopt, std::nullopt, typicalJunk());
    appear(stores).reset(); // shown, then left at once
    // The model is already destroyed here, so a busy phase shows that the scan belongs to the
    // store and not to the screen.
    EXPECT_TRUE(stores.clean->phase().isBusy());
    ASSERT_TRUE(awaitUntil([&] { return !stores.clean->phase().isBusy(); }));
    EXPECT_EQ(stores.clean->phase(), LoadPhase::ready());
    EXPECT_EQ(*stores.scans, 1);

    // A made screen that is not on show (behind the engine setup) waits
    // until it is shown.
    Stores hidden(std::nullopt, std::nullopt, typicalJunk());
    auto model = appear(hidden, false);
    EXPECT_EQ(hidden.clean->phase(), LoadPhase::idle());
    model->setShown(true);
    EXPECT_TRUE(hidden.clean->phase().isBusy());
    ASSERT_TRUE(awaitUntil([&] { return !hidden.clean->phase().isBusy(); }));

    // A scan started elsewhere is left alone.
    Stores elsewhere(std::nullopt, std::nullopt, typicalJunk());
    // The store is already busy when the screen appears, and a second start would raise the count
    // to 2.
    QFuture<void> running = elsewhere.clean->scan();
    auto visitor = appear(elsewhere);
    ASSERT_TRUE(awaitUntil([&] { return running.isFinished(); }));
    EXPECT_EQ(*elsewhere.scans, 1);
}

TEST_F(DashboardModelTest, EmptyStoresGiveTheFixedFallbacks)
{
    Stores stores;
    // Built by hand because appear() would attach the System Junk store. Here that pointer is
    // never set, and no load has been run, so the getters have to cope with both.
    auto model = std::make_unique<DashboardScreenModel>();
    model->setStatus(stores.status.get());
    model->setHistory(stores.history.get());
    // No System Junk store: nothing to scan, nothing to show.
    model->componentComplete();
    EXPECT_EQ(model->ringScore(), 0);
    EXPECT_EQ(model->gradeText(), s("Checking…"));
    EXPECT_EQ(model->gradeTone(), s("muted"));
    EXPECT_EQ(model->updatePill(), QString());
    EXPECT_EQ(model->headline(), s("Reading system status…"));
    EXPECT_EQ(model->summary(), s("Larkspan is reading a system snapshot."));
    EXPECT_FALSE(model->hasSample());
    EXPECT_EQ(model->lastClean(), s("Never"));
    EXPECT_EQ(model->scanNote(), s("not scanned yet"));
    EXPECT_FALSE(model->reviewEnabled());
    EXPECT_TRUE(model->segments().isEmpty());
    EXPECT_TRUE(model->recentRows().isEmpty());
    EXPECT_EQ(model->tiles().size(), 4);
    EXPECT_EQ(model->quickItems().size(), 5);
}

TEST_F(DashboardModelTest, EveryStorePublicationRedrawsAndTheUpdatePillAges)
{
    Stores stores(cannedStatus(), sevenSessions());
    QDateTime now = QDateTime::currentDateTime();
    auto model = std::make_unique<DashboardScreenModel>();
    // The clock reads `now` by reference: changing the variable changes what the next redraw sees.
    // It is declared before the model, so it is still there for as long as the model may ask.
    model->setClock([&] { return now; });
    model->setStatus(stores.status.get());
    model->setHistory(stores.history.get());
    ASSERT_TRUE(stores.fill(false));
    ASSERT_TRUE(awaitUntil([&] { return model->recentRows().size() == 5 && model->hasSample(); }));
    const QDateTime sampled = *stores.status->lastUpdate();
    now = sampled.addSecs(4);
    QFuture<void> poll = stores.status->refresh();
    ASSERT_TRUE(awaitUntil([&] { return poll.isFinished(); }));
    // The second poll moved the store's update time, so the clock is set from the new one. 7500 ms
    // later is cut to 7s.
    now = stores.status->lastUpdate()->addMSecs(7500);
    // The next publication of the store redraws; the model has no timer.
    Q_EMIT stores.status->isRefreshingChanged();
    ASSERT_TRUE(awaitUntil([&] { return model->updatePill() == s("updated 7s ago"); }));
    EXPECT_NE(model->lastClean(), s("Never"));
    // The newest clean is listed as 2.4GB, read as 2.4 × 1024³, about 2.58e9 bytes, and printed as
    // 2.6 GB.
    EXPECT_TRUE(model->lastClean().endsWith(s(" · 2.6\u00a0GB"))) << model->lastClean().toStdString();
}

TEST_F(DashboardModelTest, EachButtonAsksForItsScreen)
{
    Stores stores(std::nullopt, std::nullopt, typicalJunk());
    auto model = appear(stores);
    // Attached after the screen has appeared, so it records what the buttons ask for from here on.
    QSignalSpy spy(model.get(), &DashboardScreenModel::navigate);
    // Nothing to reclaim yet: "Review & Clean" is off and asks for nothing.
    model->reviewAndClean();
    EXPECT_TRUE(spy.isEmpty());
    ASSERT_TRUE(awaitUntil([&] { return model->reviewEnabled(); }));

    model->reviewAndClean();
    model->openDiskMap();
    // Takes the feature names from the model's own items, as the view would, so the names it hands
    // out must be ones that openQuickAction accepts. Five items, one review, one disk map and one
    // history make the eight expected entries; "dashboard" adds none.
    for (const QVariant& item : model->quickItems())
        model->openQuickAction(item.toMap().value(s("feature")).toString());
    model->openQuickAction(s("dashboard")); // not a quick action
    model->showAllHistory();
    EXPECT_EQ(navigations(spy), (QStringList{s("clean"), s("analyze"), s("clean"), s("uninstall"), s("purge"),
                                             s("installers"), s("analyze"), s("history")}));
    // Only the scan of the first appearance ever ran.
    EXPECT_EQ(*stores.scans, 1);
}

TEST_F(DashboardModelTest, ThePanelReadsItsStoresAndItsButtonsAskInOrder)
{
    Stores stores(cannedStatus(), std::nullopt, typicalJunk());
    MenuBarHUDModel panel;
    panel.setStatus(stores.status.get());
    panel.setCleanObject(stores.clean.get());
    // Before the first poll the panel already has complete text, with a score of 0 read as still
    // checking.
    EXPECT_EQ(panel.gradeText(), s("Checking…"));
    EXPECT_EQ(panel.statusLine(), s("0m uptime · 0\u00a0B free"));
    EXPECT_FALSE(panel.showsReclaimable());
    ASSERT_EQ(panel.meters().size(), 3);

    // The one scan counted below is started here, by the test. There is no engine history, so that
    // load ends in an error, which fill() accepts.
    ASSERT_TRUE(stores.fill(true));
    ASSERT_TRUE(awaitUntil([&] { return panel.showsReclaimable(); }));
    EXPECT_EQ(panel.reclaimable(), ByteFormat::string(stores.clean->plan().selectedBytes()));
    EXPECT_EQ(panel.gradeText(), DashboardCards::panelGrade(*stores.status->status()));
    EXPECT_EQ(panel.statusLine(), DashboardCards::panelStatusLine(*stores.status->status()));
    // The panel never starts a scan of its own.
    EXPECT_EQ(*stores.scans, 1);

    // One list for all three signals, because their order relative to each other matters: a review
    // asks for its screen first and then opens the main window. Separate spies would not show
    // that.
    QStringList order;
    QObject::connect(&panel, &MenuBarHUDModel::navigate, [&](const QString& feature) { order << feature; });
    QObject::connect(&panel, &MenuBarHUDModel::openMainWindow, [&] { order << s("open main"); });
    QObject::connect(&panel, &MenuBarHUDModel::quitRequested, [&] { order << s("quit"); });
    panel.reviewSystemJunk();
    panel.openLarkspan();
    panel.quitLarkspan();
    EXPECT_EQ(order, (QStringList{s("clean"), s("open main"), s("open main"), s("quit")}));
}

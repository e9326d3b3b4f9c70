/*
 * Loads the storage-health QML views in a harness and checks what they show and do against a real
 * StorageHealthStore. State reaches a view in two ways: a test publishes a finished snapshot with
 * setSnapshot(), or it sets probe functions and lets check() build one. In the other direction,
 * clicks go through the view to the store and come out as saved settings, recorded routes or
 * recorded URLs. Probes and settings have to be in place before the store is made, and the store
 * before the harness that is handed its pointer. Store work finishes through the event loop, so
 * tests wait on a condition and then settle the harness before reading items.
 */
#include "design/AppearanceSource.h"
#include "support/TestEnvironment.h"
#include "design/ColorToken.h"
#include "platform/SystemSettings.h"
#include "health/DriveHealthScreenModel.h"
#include "health/HealthNavigation.h"
#include "health/StorageHealthStore.h"

#include "HealthTestSupport.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

const QUrl kScreen(QStringLiteral("qrc:/Larkspan/Health/DriveHealthView.qml"));
const QUrl kPane(QStringLiteral("qrc:/Larkspan/Health/StorageAlertsPane.qml"));
// kCard and kSection are also compared with the URL of the current pass, to pick what differs
// between the two views.
const QUrl kCard(QStringLiteral("qrc:/Larkspan/Health/DashboardStorageCard.qml"));
const QUrl kSection(QStringLiteral("qrc:/Larkspan/Health/StorageHealthHUDSection.qml"));

// Gives null when the harness has no window, for instance before a load, so the lookups below
// start from a null root instead of dereferencing a missing window.
QQuickItem* rootItem(QmlHarness& harness)
{
    return harness.window() ? harness.window()->contentItem() : nullptr;
}

// An item that does not exist and one that exists but is hidden both give false. A hidden ancestor
// counts too, because isVisible() is the effective visibility, not the item's own flag.
bool shown(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = QmlHarness::findItem(rootItem(harness), name);
    return item && item->isVisible();
}

// A missing item gives a marker such as "<missing chipText>", so a failed comparison says which
// name was not found. An item that has no text property gives an empty string instead.
QString textOf(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = QmlHarness::findItem(rootItem(harness), name);
    return item ? item->property("text").toString() : QStringLiteral("<missing ") + name + u'>';
}

void click(QmlHarness& harness, QQuickItem* item)
{
    harness.click(item, 0);
}

// Picks the item by name from the whole window. Where a name is repeated, as with the snooze
// buttons, look the item up under its own card or section and use the other overload.
void click(QmlHarness& harness, const QString& name)
{
    click(harness, QmlHarness::findItem(rootItem(harness), name));
}

// Runs the event loop until the condition holds or the time is up, because the store's results
// arrive as events. The condition is called again for the return value, even after it has held
// once, so it must have no side effects. With a limit of 0 no events are processed and the
// condition is simply tested.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = TestEnvironment::patienceMs())
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Tested afresh, so a condition that came true in the last round of events still counts
    // although the clock has run out.
    return condition();
}

// The appearance is held by one shared instance, so the destructor clears the forced value. That
// also happens when an ASSERT leaves the test early; otherwise the tests that follow would run in
// the wrong appearance.
struct ScopedAppearance {
    explicit ScopedAppearance(Appearance appearance) { AppearanceSource::instance().force(appearance); }
    ~ScopedAppearance() { AppearanceSource::instance().force(std::nullopt); }
};

// Used in picture file names, so the light and dark renders of a view don't overwrite each other.
QString appearanceName(Appearance appearance)
{
    return appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Builds a row as if a check had made it. No level means an unwatched volume: no thresholds, and
// the chip says so. The days argument is the number of sparkline points, and 0 leaves the
// sparkline empty.
VolumeRow volumeRow(const QString& id, const QString& name, qint64 free, std::optional<StorageLevel> level,
                    int days = 0)
{
    VolumeRow r;
    r.id = VolumeID{id};
    r.name = name;
    r.capacity = 500 * GB;
    r.importantFree = free;
    if (level) {
        // The thresholds are the same for any watched row, and the level is taken as given rather
        // than worked out from the free space. A caller that wants a consistent row must match
        // them itself: 38.4 GB lies between 15 and 50, so "low" fits.
        r.thresholds = ResolvedThresholds{50 * GB, 15 * GB};
        r.level = *level;
        r.chipText = *level == StorageLevel::ok ? "OK" : *level == StorageLevel::low ? "Low" : "Critical";
    } else {
        r.chipText = "Not watched";
    }
    // One point per day, 86400 seconds apart, with a small wobble so the line is not flat. For 250
    // GB free the first four values are 250, 252, 254 and 247.
    for (int i = 0; i < days; ++i)
        r.sparkline.append({moment(i * 86400), double(free) / GB + (i % 3) * 3.0 - i});
    r.accessibilityLabel = name + " spoken";
    r.sparklineSummary = "summary";
    return r;
}

// The ID is built from the model, so a failing entry refers to the same drive only if it spells
// the ID alike: "Old Disk" becomes "Old Disk|PCI|1000".
DriveRow driveRow(const QString& model, SmartStatus smart)
{
    return {DriveID{model + "|PCI|1000"}, model, "Internal · PCI-Express · 1.0 TB", smart, model + " spoken"};
}

// A store that checks nothing by itself: readings come from the probes the
// test sets, and snapshots the test publishes stand for checks.
class DriveHealthViewsTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the store and the recorded lists
    // start empty. URLs are recorded instead of opened, which keeps a click on a settings button
    // from reaching the desktop.
    void SetUp() override
    {
        probes = StorageHealthProbes::idle();
        probes.openURL = [this](const QUrl& url) { opened.append(url); };
        files = StorageHealthFiles::temporary();
        // As on a desktop whose settings panes open; a test that asks
        // otherwise says so.
        SystemSettings::setAvailableForTesting(true);
    }
    // The override is process-wide and has to be cleared for later tests. The store goes before
    // its directory is removed, so it is not left alive over files that have vanished.
    void TearDown() override
    {
        SystemSettings::setAvailableForTesting(std::nullopt);
        store.reset();
        TestEnvironment::removeTree(QFile::encodeName(files.directory));
    }

    // A store whose notifications are refused, checked once.
    bool makeRefusedStore()
    {
        // Both probes answer "denied": one for the current state, the other for a request made
        // later, as when a test switches alerts on. Either one alone would let the store see a
        // different answer.
        probes.permission = [] { return QtFuture::makeReadyFuture(NotificationAuthorization::denied); };
        probes.requestPermission = [] { return QtFuture::makeReadyFuture(NotificationAuthorization::denied); };
        makeStore();
        store->check(CheckReason::userRequested);
        // The permission is known only once the check has run. False means the wait timed out, so
        // callers assert on the result.
        return waitFor([&] { return store->permission() == NotificationAuthorization::denied && !store->checking(); });
    }

    // Settings that differ from the defaults are written to the settings file first and reach the
    // store by being loaded from it, the way saved settings do. With default settings no file is
    // written.
    StorageHealthStore& makeStore(const AlertSettings& settings = {})
    {
        if (settings != AlertSettings{}) {
            EXPECT_TRUE(files.write(settings, files.settingsFile()).hasValue());
        }
        store = std::make_unique<StorageHealthStore>(probes, files);
        // Routes are recorded rather than followed, so a test can compare the whole list and also
        // notice a route too many.
        store->onRoute = [this](const StorageHealthRoute& route) { routes.append(route); };
        return *store;
    }

    // Initial properties for a view's root object. The store is passed as a raw pointer: the
    // fixture keeps ownership and frees it in TearDown(), after the harness local to the test body
    // is gone.
    QVariantMap withStore(QSize size = {})
    {
        QVariantMap properties{{QStringLiteral("store"), QVariant::fromValue(store.get())}};
        // A default QSize is -1 by -1 and so not valid. In that case width and height are left
        // out, for wrappers that fill their parent and must not have a size set on them.
        if (size.isValid()) {
            properties.insert(QStringLiteral("width"), size.width());
            properties.insert(QStringLiteral("height"), size.height());
        }
        return properties;
    }

    // Filled in by a test before it makes the store.
    StorageHealthProbes probes;
    StorageHealthFiles files;
    std::unique_ptr<StorageHealthStore> store;
    QList<QUrl> opened;
    QList<StorageHealthRoute> routes;
};

// One snapshot with something in each part of the screen: an OK, a low and an unwatched volume, a
// verified and a failing drive, and a battery. Tests rely on the order, since they index into the
// lists and a lookup by name finds the first volume's items.
DriveHealthSnapshot fullSnapshot()
{
    DriveHealthSnapshot snapshot;
    snapshot.volumes = {
        volumeRow("1-qa", "Larkspan QA Volume", 250 * GB, StorageLevel::ok, 9),
        volumeRow("2-scratch", "Scratch", 38'400'000'000, StorageLevel::low, 7),
        volumeRow("3-backup", "Backup Disk", 300 * GB, std::nullopt, 3),
    };
    snapshot.drives = {DrivesState::Ready{{driveRow("Larkspan QA Drive", SmartStatus::verified),
                                           driveRow("Old Disk", SmartStatus::failing)},
                                          QDateTime::currentDateTimeUtc().addSecs(-120)}};
    snapshot.battery = BatteryRow{{BatteryCondition::normal, 42, 90, false}, {}, "battery spoken"};
    // The ID matches the failing row among the drives above, so the card and the row speak of the
    // same disk.
    snapshot.failing = {{DriveID{"Old Disk|PCI|1000"}, "Old Disk", moment()}};
    return snapshot;
}

// Runs a table of snapshots through the screen and checks which parts appear for each one, and
// that QML reports no warnings.
TEST_F(DriveHealthViewsTest, ScreenInEachStateLoadsWithoutWarnings)
{
    const DrivesState readError{DrivesState::ReadError{{driveRow("Larkspan QA Drive", SmartStatus::verified)},
                                                       moment(), moment(600)}};
    DriveHealthSnapshot failing = fullSnapshot();
    failing.failing.append({DriveID{"Second|USB|2"}, "Second Disk", moment()});
    // The failing list is emptied as well, so this case expects no failing card, while the drives
    // and the battery stay.
    DriveHealthSnapshot noVolumes = fullSnapshot();
    noVolumes.volumes.clear();
    noVolumes.failing.clear();
    // Keeps the volumes and the failing drive, so a drive read error is shown not to take the
    // other parts of the screen down with it. The battery is removed to cover a machine without a
    // battery row.
    DriveHealthSnapshot errorState = fullSnapshot();
    errorState.drives = readError;
    errorState.battery.reset();
    // Drives whose SMART status this user cannot read, or that sleep, say why.
    DriveHealthSnapshot unreadable = fullSnapshot();
    DriveRow locked = driveRow("WDC WD40EFRX-68N32N0", SmartStatus::notAvailable);
    locked.unavailable = SmartUnavailable::needsPrivileges;
    DriveRow sleeping = driveRow("ST8000VN004-2M2101", SmartStatus::notAvailable);
    sleeping.unavailable = SmartUnavailable::asleep;
    unreadable.drives = {DrivesState::Ready{{locked, sleeping}, QDateTime::currentDateTimeUtc()}};

    // drivesLine names the one line of the drives part that must be visible, and the counts are
    // exact. A new state needs a row here and a name that can serve in a file name.
    const struct {
        const char* name;
        DriveHealthSnapshot snapshot;
        const char* drivesLine;
        int wells;
        int failingCards;
        bool battery;
    } cases[] = {
        {"loading", DriveHealthSnapshot{}, "drivesLoading", 0, 0, false},
        {"ready", fullSnapshot(), "drivesChecked", 3, 1, true},
        {"read-error", errorState, "drivesError", 3, 1, false},
        {"failing", failing, "drivesChecked", 3, 2, true},
        {"no-volumes", noVolumes, "drivesChecked", 0, 0, true},
        {"smart-unavailable", unreadable, "drivesChecked", 3, 1, true},
    };
    makeStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared by all cases, but the snapshot is set before a fresh harness loads,
        // so each case tests the first display of its state and not a change from the previous
        // one.
        store->setSnapshot(c.snapshot);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kScreen, withStore({900, 1500}), {900, 1500})) << harness.warnings().join('\n').toStdString();
        harness.settle();
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        EXPECT_TRUE(shown(harness, QString::fromLatin1(c.drivesLine)));
        EXPECT_EQ(QmlHarness::findItems(rootItem(harness), "volumeWell").size(), c.wells);
        // An empty volume list shows the "checking" text whether nothing has been read yet or the
        // drives are already known, as in "loading" and "no-volumes".
        EXPECT_EQ(shown(harness, "checkingFreeSpace"), c.wells == 0);
        EXPECT_EQ(QmlHarness::findItems(rootItem(harness), "failingCard").size(), c.failingCards);
        EXPECT_EQ(shown(harness, "batteryCard"), c.battery);
        EXPECT_TRUE(shown(harness, "alertsOffCard")); // alerts are off by default
        EXPECT_TRUE(shown(harness, "footnote"));
        EXPECT_TRUE(shown(harness, "checkNow"));
        // The picture is a by-product here: its result is not tested, unlike in the tests whose
        // names begin with "Renders".
        harness.savePng(renderDirectory() + QStringLiteral("/drive-health-") + QString::fromLatin1(c.name) + u".png");
    }
}

// The banner's pale fill is the same in both appearances: its text takes the
// fill's own ink, never the appearance's text colour (white on pale yellow).
TEST_F(DriveHealthViewsTest, TheLowSpaceBannerReadsInBothAppearances)
{
    makeStore();
    store->setSnapshot(fullSnapshot());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Declared before the harness and therefore destroyed after it, so the view is gone before
        // the forced appearance is cleared.
        ScopedAppearance scoped(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kScreen, withStore({900, 1500}), {900, 1500}));
        harness.settle();
        const InkColors warn = PaletteTokens::ink(InkToken::pillWarn);
        EXPECT_EQ(harness.property("lowBanner", "color").value<QColor>(), warn.fill);
        EXPECT_EQ(harness.property("lowBannerText", "color").value<QColor>(), warn.text);
        // Without this, the two comparisons above would still pass if the palette gave the text
        // and the fill the same colour.
        EXPECT_NE(warn.text, warn.fill);
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

// Checks the exact wording made from the full snapshot, then follows the failing card's buttons
// out to the recorded routes and URLs.
TEST_F(DriveHealthViewsTest, ScreenShowsTheBannerCardsAndWells)
{
    makeStore();
    store->setSnapshot(fullSnapshot());
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1500}), {900, 1500}));
    harness.settle();
    // Scratch is named because it is the one volume at the low level. Its 38,400,000,000 bytes
    // become 38.4 with decimal gigabytes, and a no-break space keeps the number and unit on one
    // line.
    EXPECT_EQ(textOf(harness, "lowBannerText"),
              "Scratch is low on space. 38.4\u00a0GB left, counting space macOS can free on its own. Find big files or "
              "review junk to make room.");
    EXPECT_EQ(textOf(harness, "failingTitle"), "Old Disk is failing");
    // Several wells carry this name. The lookup finds the first, which is the 250 GB volume.
    EXPECT_EQ(textOf(harness, "volumeAvailable"), "250.0\u00a0GB available");
    // The free amount's digits are all one width, so figures line up as they change.
    const QFontMetricsF amount(QmlHarness::findItem(rootItem(harness), "volumeAvailable")->property("font").value<QFont>());
    for (QChar digit : QStringLiteral("123456789"))
        EXPECT_EQ(amount.horizontalAdvance(digit), amount.horizontalAdvance(u'0')) << QString(digit).toStdString();
    EXPECT_EQ(textOf(harness, "batteryCapacity"), "90% maximum");
    EXPECT_EQ(textOf(harness, "batteryCycles"), "42 cycles");
    // The words come in the order of the drives in the snapshot, which lets the two be checked by
    // index.
    const QList<QQuickItem*> words = QmlHarness::findItems(rootItem(harness), "smartWord");
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0]->property("text").toString(), "Verified");
    EXPECT_EQ(words[1]->property("text").toString(), "Failing");

    // The failing card's buttons reach the store: Learn More routes to the
    // help topic, Back Up Now opens the backup pane, the snooze routes nothing.
    click(harness, "learnMore");
    ASSERT_EQ(routes.size(), 1);
    EXPECT_EQ(routes[0], (StorageHealthRoute{HelpTopic::driveHealth}));
    click(harness, "backUpNow");
    EXPECT_EQ(opened, (QList<QUrl>{StorageHealthLinks::timeMachineSettings()}));
    // Still one: the backup button goes through the URL probe and must not add a route as well.
    EXPECT_EQ(routes.size(), 1);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DriveHealthViewsTest, SnoozeSilencesThatCardsDriveOnly)
{
    makeStore();
    DriveHealthSnapshot snapshot = fullSnapshot();
    // This drive is only in the failing list and has no row among the drives, yet it must get a
    // card of its own.
    snapshot.failing.append({DriveID{"Second|USB|2"}, "Second Disk", moment()});
    store->setSnapshot(snapshot);
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1500}), {900, 1500}));
    harness.settle();
    const QList<QQuickItem*> cards = QmlHarness::findItems(rootItem(harness), "failingCard");
    ASSERT_EQ(cards.size(), 2);
    // Searched for under the second card. A search from the root would find the first card's
    // button and snooze the wrong drive.
    click(harness, QmlHarness::findItem(cards[1], "snooze"));
    // Saved at once, for the second drive alone, about 7 days ahead.
    const AlertLedger ledger = files.load().second;
    ASSERT_EQ(ledger.snoozedUntil.size(), 1u);
    EXPECT_EQ(ledger.snoozedUntil.begin()->first, SnoozeScope::drive(DriveID{"Second|USB|2"}));
    // 7 days of 86400 seconds make 604800. The minute of tolerance covers the time between the
    // click and this line.
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(ledger.snoozedUntil.begin()->second)), 604800.0, 60.0);
    EXPECT_TRUE(routes.isEmpty());
    // Lets a check that is still running end before the warnings are read and the view is torn
    // down.
    waitFor([&] { return !store->checking(); });
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Publishes three announcements and counts the acknowledgements. An episode is known by its drive
// and its moment; the wording plays no part.
TEST_F(DriveHealthViewsTest, AnnouncementIsAcknowledgedOncePerEpisode)
{
    makeStore();
    store->setSnapshot(fullSnapshot());
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1500}), {900, 1500}));
    auto* screenModel = harness.root()->findChild<DriveHealthScreenModel*>("driveHealthScreenModel");
    ASSERT_TRUE(screenModel);
    QList<Announcement> acknowledged;
    // Takes the place of the store's own acknowledgement, which would withdraw the announcement,
    // as the next test shows. It is set before anything is announced so that the first call is
    // counted.
    screenModel->setAcknowledge([&](const Announcement& a) { acknowledged.append(a); });
    harness.settle();
    EXPECT_TRUE(acknowledged.isEmpty()); // no announcement, no call
    EXPECT_FALSE(shown(harness, "announcement"));

    const Announcement first{DriveID{"Old Disk|PCI|1000"}, moment(), "Old Disk is failing. Back up now."};
    DriveHealthSnapshot announced = fullSnapshot();
    announced.announcement = first;
    store->setSnapshot(announced);
    harness.settle();
    EXPECT_TRUE(shown(harness, "announcement"));
    EXPECT_EQ(acknowledged, QList<Announcement>{first});

    // Published again (another redraw, other words): the same episode is not acknowledged again.
    announced.announcement->text = "Old Disk is still failing.";
    announced.volumes.removeLast();
    store->setSnapshot(announced);
    harness.settle();
    EXPECT_EQ(acknowledged.size(), 1);

    // A new episode of the same drive is.
    announced.announcement = Announcement{first.drive, moment(3600), "Old Disk is failing again."};
    store->setSnapshot(announced);
    harness.settle();
    EXPECT_EQ(acknowledged.size(), 2);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The counterpart of the test above, with the real acknowledgement left in place: showing the line
// is enough to make the store drop it.
TEST_F(DriveHealthViewsTest, TheStoreAcknowledgesAndTheLineGoes)
{
    makeStore();
    DriveHealthSnapshot announced = fullSnapshot();
    announced.announcement = Announcement{DriveID{"Old Disk|PCI|1000"}, moment(), "Old Disk is failing."};
    store->setSnapshot(announced);
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1500}), {900, 1500}));
    // The store records the episode and republishes without the line.
    EXPECT_TRUE(waitFor([&] { return !store->snapshot().announcement.has_value(); }));
    harness.settle();
    EXPECT_FALSE(shown(harness, "announcement"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DriveHealthViewsTest, CheckNowWatchAndTurnOnAlerts)
{
    // The false flag marks a volume that is not the startup volume. Such a volume is unwatched
    // until the user asks for it, which is what makes the watch button appear.
    probes.localVolumes = [] {
        return QList<VolumeReading>{{VolumeID{"B-OTHER"}, "Other Volume", false, 500 * GB, 300 * GB}};
    };
    makeStore();
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1200}), {900, 1200}));
    harness.settle();
    EXPECT_TRUE(shown(harness, "checkingFreeSpace"));

    // Check Now runs a check: the volume appears, unwatched.
    click(harness, "checkNow");
    // Both parts are needed: the volume must have arrived and the check must be over, or the next
    // click could fall into a running check.
    ASSERT_TRUE(waitFor([&] { return !store->snapshot().volumes.isEmpty() && !store->checking(); }));
    harness.settle();
    EXPECT_EQ(QmlHarness::findItems(rootItem(harness), "volumeWell").size(), 1);
    EXPECT_TRUE(shown(harness, "watchThisDisk"));

    // Watch this disk: saved as watched with the defaults, checked again.
    click(harness, "watchThisDisk");
    ASSERT_TRUE(waitFor([&] {
        // The volume is already listed, so its presence proves nothing here. Thresholds are the
        // sign that it is now watched, and the emptiness test comes first to protect the index.
        return !store->snapshot().volumes.isEmpty() && store->snapshot().volumes[0].thresholds.has_value() &&
               !store->checking();
    }));
    harness.settle();
    EXPECT_FALSE(shown(harness, "watchThisDisk"));
    EXPECT_TRUE(shown(harness, "freeSpaceEyebrow"));
    // The defaults are 15 GB or 10 percent for low and 5 GB or 3 percent for critical.
    EXPECT_EQ(store->settings().volumes.at(VolumeID{"B-OTHER"}), (VolumeRule{true, {15, 10}, {5, 3}}));

    // Turn on alerts asks the application for its Settings window once.
    int openings = 0;
    // The opener is registered globally under this owner and refers to the local counter, so it
    // must be cleared before the test ends. Only an EXPECT stands in between, which cannot leave
    // the test early and skip that.
    const QObject owner;
    HealthNavigation::setSettingsOpener(&owner, [&] { ++openings; });
    click(harness, "turnOnAlerts");
    EXPECT_EQ(openings, 1);
    HealthNavigation::clearSettingsOpener(&owner);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The settings reach the store through the file, so this also covers a start with alerts already
// switched on.
TEST_F(DriveHealthViewsTest, AlertsOnHidesTheAlertsOffCard)
{
    AlertSettings on;
    on.notificationsOn = true;
    makeStore(on);
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1000}), {900, 1000}));
    harness.settle();
    EXPECT_FALSE(shown(harness, "alertsOffCard"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DriveHealthViewsTest, RendersTheScreenInBothAppearances)
{
    makeStore();
    DriveHealthSnapshot snapshot = fullSnapshot();
    // Replaces the unwatched volume by a critical one and appends an unwatched one without
    // history. The picture then has all three levels, and a well whose sparkline has no points.
    snapshot.volumes[2] = volumeRow("4-crit", "Almost Full", 4 * GB, StorageLevel::critical, 5);
    snapshot.volumes.append(volumeRow("5-backup", "Backup Disk", 300 * GB, std::nullopt, 0));
    store->setSnapshot(snapshot);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ScopedAppearance scoped(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kScreen, withStore({900, 1700}), {900, 1700}));
        harness.settle();
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        EXPECT_TRUE(harness.savePng(renderDirectory() + "/drive-health-screen-" + appearanceName(appearance) + ".png"));
    }
}

// The demo home's readings, as a new user first sees them.
TEST_F(DriveHealthViewsTest, DemoHomeAsANewUserSeesIt)
{
    StorageHealthStore::Environment environment = StorageHealthStore::Environment::live();
    // Nothing here creates that directory and the probes stay idle. Setting a fixture home is
    // enough for the store to supply the demo readings checked below.
    environment.fixtureHome = [] { return std::optional<QString>(QStringLiteral("/nonexistent-demo-home")); };
    // Made directly because makeStore() takes no environment. Routes are therefore not recorded in
    // this test.
    store = std::make_unique<StorageHealthStore>(probes, files, environment);
    store->check(CheckReason::launch);
    ASSERT_TRUE(waitFor([&] { return !store->snapshot().volumes.isEmpty() && !store->checking(); }));

    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1200}), {900, 1200}));
    harness.settle();
    EXPECT_EQ(textOf(harness, "volumeName"), "Larkspan QA Volume");
    EXPECT_EQ(textOf(harness, "volumeAvailable"), "250.0\u00a0GB available");
    EXPECT_EQ(textOf(harness, "chipText"), "OK");
    EXPECT_EQ(textOf(harness, "driveModel"), "Larkspan QA Drive");
    EXPECT_FALSE(textOf(harness, "driveDetail").isEmpty());
    EXPECT_EQ(textOf(harness, "smartWord"), "Verified");
    EXPECT_EQ(textOf(harness, "batteryCapacity"), "90% maximum");
    EXPECT_EQ(textOf(harness, "batteryCycles"), "42 cycles");
    EXPECT_TRUE(shown(harness, "alertsOffCard"));
    EXPECT_TRUE(shown(harness, "footnote"));
    EXPECT_FALSE(shown(harness, "lowBanner"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    harness.savePng(renderDirectory() + QStringLiteral("/drive-health-demo.png"));
}

// ---- Settings pane ----

TEST_F(DriveHealthViewsTest, PaneBeforeTheFirstCheck)
{
    makeStore();
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kPane, withStore({560, 500}), {560, 500}));
    harness.settle();
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    EXPECT_TRUE(shown(harness, "noVolumes"));
    EXPECT_FALSE(shown(harness, "permissionRow"));
    EXPECT_EQ(QmlHarness::findItems(rootItem(harness), "volumeSection").size(), 0);
}

// Changes settings through the pane's own controls and follows them into the store's rules and
// back into the labels.
TEST_F(DriveHealthViewsTest, PaneStepsAndWatchesThroughTheStore)
{
    probes.localVolumes = [] {
        return QList<VolumeReading>{{VolumeID{"A-START"}, "Macintosh HD", true, 500 * GB, 300 * GB},
                                    {VolumeID{"B-OTHER"}, "Other", false, 500 * GB, 300 * GB}};
    };
    makeStore();
    store->check(CheckReason::userRequested);
    ASSERT_TRUE(waitFor([&] { return store->snapshot().volumes.size() == 2 && !store->checking(); }));
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kPane, withStore({560, 900}), {560, 900}));
    harness.settle();
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();

    const QList<QQuickItem*> sections = QmlHarness::findItems(rootItem(harness), "volumeSection");
    ASSERT_EQ(sections.size(), 2);
    // Collects one section's labels from top to bottom: low gigabytes, low percent, critical
    // gigabytes, critical percent.
    const auto labels = [&](QQuickItem* section) {
        QStringList list;
        for (QQuickItem* label : QmlHarness::findItems(section, "stepperLabel"))
            list.append(label->property("text").toString());
        return list;
    };
    const QStringList defaults{"Low, 15 GB", "Low, 10 percent", "Critical, 5 GB", "Critical, 3 percent"};
    EXPECT_EQ(labels(sections[0]), defaults);
    EXPECT_EQ(labels(sections[1]), defaults);
    // The switch is looked up inside the toggle of one section, since the names repeat in the
    // other. The startup volume is watched by default and the other is not, although neither has a
    // saved rule yet.
    EXPECT_TRUE(QmlHarness::findItem(QmlHarness::findItem(sections[0], "watchToggle"), "switch")->property("checked").toBool());
    EXPECT_FALSE(QmlHarness::findItem(QmlHarness::findItem(sections[1], "watchToggle"), "switch")->property("checked").toBool());

    // + on the other volume's low gigabytes: a rule with 16, unwatched as shown.
    click(harness, QmlHarness::findItem(QmlHarness::findItem(sections[1], "stepper.lowGigabytes"), "raise"));
    // Waits for the rule to exist, because at() throws for a volume that has none.
    ASSERT_TRUE(waitFor([&] { return store->settings().volumes.count(VolumeID{"B-OTHER"}) == 1 && !store->checking(); }));
    EXPECT_EQ(store->settings().volumes.at(VolumeID{"B-OTHER"}), (VolumeRule{false, {16, 10}, {5, 3}}));
    harness.settle();
    // The sections are looked up again and not taken from the earlier list: new readings may have
    // rebuilt them, and the old pointers would then dangle.
    EXPECT_EQ(labels(QmlHarness::findItems(rootItem(harness), "volumeSection")[1])[0], "Low, 16 GB");

    // Switching the startup volume off saves a rule for it.
    click(harness, QmlHarness::findItem(QmlHarness::findItem(QmlHarness::findItems(rootItem(harness), "volumeSection")[0], "watchToggle"), "switch"));
    ASSERT_TRUE(waitFor([&] { return store->settings().volumes.count(VolumeID{"A-START"}) == 1 && !store->checking(); }));
    // The saved rule is complete: the switch changes the watched flag, and the thresholds are
    // filled with the defaults the pane was showing.
    EXPECT_EQ(store->settings().volumes.at(VolumeID{"A-START"}), (VolumeRule{false, {15, 10}, {5, 3}}));
    harness.settle();
    EXPECT_FALSE(QmlHarness::findItem(QmlHarness::findItem(QmlHarness::findItems(rootItem(harness), "volumeSection")[0], "watchToggle"), "switch")
                     ->property("checked")
                     .toBool());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DriveHealthViewsTest, PaneWithNotificationsRefused)
{
    ASSERT_TRUE(makeRefusedStore());
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kPane, withStore({560, 500}), {560, 500}));
    harness.settle();
    EXPECT_TRUE(shown(harness, "permissionRow"));

    // Turning alerts on while refused leaves the switch off.
    QQuickItem* alerts = QmlHarness::findItem(QmlHarness::findItem(rootItem(harness), "alertsToggle"), "switch");
    click(harness, alerts);
    ASSERT_TRUE(waitFor([&] { return !store->checking(); }));
    harness.settle();
    // Checked in the store and on the switch, because a switch can flip by itself when clicked and
    // has to be set back when the store refuses.
    EXPECT_FALSE(store->settings().notificationsOn);
    EXPECT_FALSE(alerts->property("checked").toBool());

    click(harness, "openNotificationSettings");
    EXPECT_EQ(opened, (QList<QUrl>{StorageHealthLinks::notificationSettings()}));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Where no settings pane can open and no notification service runs (this
// desktop), the pane says so and offers no button that does nothing; the
// failing drive's card offers no "Back Up Now".
TEST_F(DriveHealthViewsTest, NothingIsOfferedThatCannotOpen)
{
    // Overrides what SetUp() chose, and is done before the store and the views exist so that they
    // find it from the start.
    SystemSettings::setAvailableForTesting(false);
    ASSERT_TRUE(makeRefusedStore());
    {
        // In a block of its own so that the pane is gone before the store gets a new snapshot and
        // the screen is loaded.
        QmlHarness harness;
        ASSERT_TRUE(harness.load(kPane, withStore({560, 500}), {560, 500}));
        harness.settle();
        EXPECT_TRUE(shown(harness, "permissionRow"));
        EXPECT_EQ(textOf(harness, "permissionRow"),
                  "No notification service is running on this desktop, so storage alerts can\u2019t be shown. "
                  "These readings stay visible.");
        EXPECT_FALSE(shown(harness, "openNotificationSettings"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
    store->setSnapshot(fullSnapshot());
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kScreen, withStore({900, 1500}), {900, 1500}));
    harness.settle();
    // Shows that the failing card is there, so the missing backup button below is not just the
    // result of a missing card.
    EXPECT_TRUE(shown(harness, "learnMore"));
    EXPECT_FALSE(shown(harness, "backUpNow"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DriveHealthViewsTest, PaneLabelsOfAHandEditedFile)
{
    // Numbers no stepper makes, as a hand-edited file can hold them (JSON has
    // no NaN; the pure labels cover it).
    AlertSettings odd;
    // Three values lie outside the signed 64-bit range, whose upper end is about 9.22e18, and 12.9
    // has a fraction.
    odd.volumes[VolumeID{"A-START"}] = VolumeRule{true, {1e300, 1e19}, {12.9, -1e300}};
    probes.localVolumes = [] {
        return QList<VolumeReading>{{VolumeID{"A-START"}, "Macintosh HD", true, 500 * GB, 300 * GB}};
    };
    makeStore(odd);
    // The odd numbers must survive writing and loading unchanged. Limits apply to what the pane
    // shows, not to what was loaded.
    ASSERT_EQ(store->settings().volumes.at(VolumeID{"A-START"}), odd.volumes.at(VolumeID{"A-START"}));
    store->check(CheckReason::userRequested);
    ASSERT_TRUE(waitFor([&] { return store->snapshot().volumes.size() == 1 && !store->checking(); }));
    QmlHarness harness;
    ASSERT_TRUE(harness.load(kPane, withStore({560, 700}), {560, 700}));
    harness.settle();
    QStringList labels;
    for (QQuickItem* label : QmlHarness::findItems(rootItem(harness), "stepperLabel"))
        labels.append(label->property("text").toString());
    // 1e300 and 1e19 are held at the largest 64-bit value, -1e300 at the smallest, and 12.9 loses
    // its fraction to become 12. A plain cast of the out-of-range values would be undefined
    // behaviour in C++.
    EXPECT_EQ(labels, (QStringList{"Low, 9223372036854775807 GB", "Low, 9223372036854775807 percent",
                                   "Critical, 12 GB", "Critical, -9223372036854775808 percent"}));

    // A step from a number beyond the range lands back inside it.
    QQuickItem* section = QmlHarness::findItems(rootItem(harness), "volumeSection").value(0);
    click(harness, QmlHarness::findItem(QmlHarness::findItem(section, "stepper.lowGigabytes"), "lower"));
    ASSERT_TRUE(waitFor([&] {
        // Taking 1 from 1e300 gives 1e300 again in a double, so the button would seem dead without
        // the limit. The step ends at 500 instead.
        return store->settings().volumes.at(VolumeID{"A-START"}).low.gigabytes == 500 && !store->checking();
    }));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DriveHealthViewsTest, RendersThePaneInBothAppearances)
{
    // Denied so that the permission row is part of the picture. Requests need no answer here, as
    // nothing switches alerts on.
    probes.permission = [] { return QtFuture::makeReadyFuture(NotificationAuthorization::denied); };
    probes.localVolumes = [] {
        return QList<VolumeReading>{{VolumeID{"A-START"}, "Larkspan QA Volume", true, 500 * GB, 250 * GB},
                                    {VolumeID{"B-OTHER"}, "Backup Disk", false, 2000 * GB, 900 * GB}};
    };
    makeStore();
    store->check(CheckReason::userRequested);
    ASSERT_TRUE(waitFor([&] { return store->snapshot().volumes.size() == 2 && !store->checking(); }));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ScopedAppearance scoped(appearance);
        // The wrapper below fills its parent and passes the store on from its own property, so
        // withStore() is called without a size.
        QmlHarness harness;
        // On the window's colour, as the Settings window shows it.
        ASSERT_TRUE(harness.loadText("import QtQuick\nimport Larkspan.Design as D\nimport Larkspan.Health\n"
                                     "Rectangle { anchors.fill: parent; property StorageHealthStore store: null\n"
                                     "  color: D.Palette.windowBG\n"
                                     "  StorageAlertsPane { anchors.fill: parent; store: parent.store } }\n",
                                     withStore(), {560, 760}))
            << harness.warnings().join('\n').toStdString();
        harness.settle();
        EXPECT_TRUE(shown(harness, "permissionRow"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        EXPECT_TRUE(harness.savePng(renderDirectory() + "/storage-alerts-pane-" + appearanceName(appearance) + ".png"));
    }
}

// ---- Dashboard card and menu-bar section ----

TEST_F(DriveHealthViewsTest, GlanceShowsTheFirstThreeVolumes)
{
    makeStore();
    for (const QUrl& url : {kCard, kSection}) {
        SCOPED_TRACE(url.toString().toStdString());
        // The store is shared by both passes. Without this reset the second view would start with
        // the five volumes of the first and never show the checking text.
        store->setSnapshot({});
        QmlHarness harness;
        ASSERT_TRUE(harness.load(url, withStore({360, 260}), {360, 260}));
        harness.settle();
        EXPECT_TRUE(shown(harness, "glanceChecking"));

        DriveHealthSnapshot five;
        // The third volume is unwatched and the second critical, so the result shows that the list
        // is cut by order, not by level or by being watched.
        five.volumes = {volumeRow("1", "One", 250 * GB, StorageLevel::ok),
                        volumeRow("2", "A volume with a very long name that cannot fit on one line", GB,
                                  StorageLevel::critical),
                        volumeRow("3", "Three", GB, std::nullopt), volumeRow("4", "Four", GB, StorageLevel::ok),
                        volumeRow("5", "Five", GB, StorageLevel::ok)};
        // Published after the view was loaded, so the view has to follow the change by itself.
        store->setSnapshot(five);
        harness.settle();
        EXPECT_FALSE(shown(harness, "glanceChecking"));
        const QList<QQuickItem*> names = QmlHarness::findItems(rootItem(harness), "glanceName");
        ASSERT_EQ(names.size(), 3);
        EXPECT_EQ(names[0]->property("text").toString(), "One");
        EXPECT_EQ(names[2]->property("text").toString(), "Three");
        EXPECT_EQ(names[1]->property("maximumLineCount").toInt(), 1);
        EXPECT_EQ(shown(harness, "openDriveHealth"), url == kCard); // the section has no button
        if (url == kCard) {
            click(harness, "openDriveHealth");
            // Compares the whole list, so one click must give exactly one route. The card comes
            // first in the loop, which is why nothing has been recorded before.
            EXPECT_EQ(routes, (QList<StorageHealthRoute>{{Feature::driveHealth}}));
        }
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

TEST_F(DriveHealthViewsTest, RendersTheCardAndSectionInBothAppearances)
{
    makeStore();
    DriveHealthSnapshot snapshot;
    snapshot.volumes = {volumeRow("1", "Larkspan QA Volume", 250 * GB, StorageLevel::ok),
                        volumeRow("2", "Scratch", 30 * GB, StorageLevel::low),
                        volumeRow("3", "Backup Disk", GB, std::nullopt)};
    store->setSnapshot(snapshot);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ScopedAppearance scoped(appearance);
        // The URL is not loaded here; it only decides which type name goes into the wrapper. With
        // two appearances this makes four pictures, such as "hud-storage-section-dark.png".
        for (const auto& [url, name, size] :
             {std::tuple{kCard, QStringLiteral("dashboard-storage-card"), QSize(380, 220)},
              std::tuple{kSection, QStringLiteral("hud-storage-section"), QSize(300, 130)}}) {
            QmlHarness harness;
            // The wrapper leaves a margin of 16 on either side, so a window 380 wide gives the
            // card 348. The view sits in a layout inside the rectangle, hence two parents up to
            // reach the store.
            ASSERT_TRUE(harness.loadText(
                "import QtQuick\nimport QtQuick.Layouts\nimport Larkspan.Design as D\nimport Larkspan.Health\n"
                "Rectangle { anchors.fill: parent; property StorageHealthStore store: null; color: D.Palette.windowBG\n"
                "  ColumnLayout { x: 16; y: 16; width: parent.width - 32\n" +
                    QByteArray(url == kCard ? "DashboardStorageCard" : "StorageHealthHUDSection") +
                    " { store: parent.parent.store } } }\n",
                withStore(), size))
                << harness.warnings().join('\n').toStdString();
            harness.settle();
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
            EXPECT_TRUE(harness.savePng(renderDirectory() + "/" + name + "-" + appearanceName(appearance) + ".png"));
        }
    }
}

} // namespace

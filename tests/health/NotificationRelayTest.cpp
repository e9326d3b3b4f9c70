/*
 * Checks the way from a clicked notification to an action the app handles. AlertAction::parse maps
 * category, action and user info to an action, or to nothing when the response is to be dropped.
 * The relay takes responses through userNotificationCenter, acknowledges them at once, and keeps
 * the parsed actions in pending() until attach() supplies a handler. Handlers run from queued
 * calls, not inside attach() or the callback, so the tests call drainEvents() before they look at
 * what arrived.
 */
#include "health/NotificationRelay.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <thread>

namespace {

// These are the identifiers Apple's UserNotifications framework uses for a click on the
// notification itself and for dismissing it. The cases below treat an empty action as a click too.
const QString kClick = QStringLiteral("com.apple.UNNotificationDefaultActionIdentifier");
const QString kDismiss = QStringLiteral("com.apple.UNNotificationDismissActionIdentifier");

VolumeID vol(const char* id) { return VolumeID{QString::fromLatin1(id)}; }
DriveID drv(const char* id) { return DriveID{QString::fromLatin1(id)}; }

AlertAction show(AlertKey key) { return AlertAction{AlertAction::Show{std::move(key)}}; }
AlertAction snooze(SnoozeScope scope) { return AlertAction{AlertAction::Snooze{std::move(scope)}}; }
const AlertAction kReviewJunk{AlertAction::ReviewJunk{}};
const AlertAction kOpenDiskMap{AlertAction::OpenDiskMap{}};
const AlertAction kBackUpNow{AlertAction::BackUpNow{}};
const AlertAction kLearnMore{AlertAction::LearnMore{}};

QVariantMap withVolume(const QVariant& value) { return {{QStringLiteral("volume"), value}}; }
QVariantMap withDrive(const QVariant& value) { return {{QStringLiteral("drive"), value}}; }

// One row of the mapping table. An expected value of nullopt means the response is dropped, and
// the name appears in the failure message.
struct ParseCase {
    const char* name;
    QString category;
    QString action;
    QVariantMap userInfo;
    std::optional<AlertAction> expected;
};

TEST(AlertActionParse, MapsEveryResponseOfTheTables)
{
    const QString low = QStringLiteral("storage.low");
    const QString critical = QStringLiteral("storage.critical");
    const QString smart = QStringLiteral("health.smart");
    const QString battery = QStringLiteral("health.battery");
    // Carries a volume and a drive together, for cases that must pick the right one or ignore
    // both.
    const QVariantMap both{{QStringLiteral("volume"), QStringLiteral("A")},
                           {QStringLiteral("drive"), QStringLiteral("WD|SATA|1000")}};
    // Matching is exact: "ReviewJunk" and "storage.Low" differ from known names by one capital and
    // give nothing. QVariant would gladly turn the number 7 or a byte array into a string, so
    // those two cases need parse to check the stored type and not merely convert. A volume does
    // not stand in for a missing drive, nor a drive for a missing volume. A click on a battery
    // notification gives the service key whatever the user info holds.
    const ParseCase cases[] = {
        // Buttons decide whatever the category says.
        {"review junk", low, QStringLiteral("reviewJunk"), withVolume(QStringLiteral("A")), kReviewJunk},
        {"disk map", critical, QStringLiteral("openDiskMap"), {}, kOpenDiskMap},
        {"back up without drive", smart, QStringLiteral("backUpNow"), {}, kBackUpNow},
        {"learn more, battery", battery, QStringLiteral("learnMore"), {}, kLearnMore},
        {"learn more, storage", low, QStringLiteral("learnMore"), {}, kLearnMore},
        {"learn more, unknown category", QStringLiteral("other"), QStringLiteral("learnMore"), {}, kLearnMore},
        {"button names are exact", low, QStringLiteral("ReviewJunk"), {}, std::nullopt},
        // Snoozes need their volume or drive as a text.
        {"snooze volume", low, QStringLiteral("snooze24h"), withVolume(QStringLiteral("A")),
         snooze(SnoozeScope::volume(vol("A")))},
        {"snooze volume from any category", battery, QStringLiteral("snooze24h"), both,
         snooze(SnoozeScope::volume(vol("A")))},
        {"snooze without volume", low, QStringLiteral("snooze24h"), {}, std::nullopt},
        {"snooze with a number", low, QStringLiteral("snooze24h"), withVolume(7), std::nullopt},
        {"snooze with bytes", low, QStringLiteral("snooze24h"), withVolume(QByteArray("A")), std::nullopt},
        {"snooze drive", smart, QStringLiteral("snooze7d"), withDrive(QStringLiteral("WD|SATA|1000")),
         snooze(SnoozeScope::drive(drv("WD|SATA|1000")))},
        {"snooze drive without drive", smart, QStringLiteral("snooze7d"), withVolume(QStringLiteral("A")),
         std::nullopt},
        // A click on the notification itself opens what it is about.
        {"click low", low, QString(), withVolume(QStringLiteral("A")), show(AlertKey::low(vol("A")))},
        {"click critical", critical, kClick, withVolume(QStringLiteral("A")), show(AlertKey::critical(vol("A")))},
        {"click smart", smart, kClick, withDrive(QStringLiteral("D")), show(AlertKey::smartFailing(drv("D")))},
        {"click smart without drive", smart, QString(), withVolume(QStringLiteral("A")), std::nullopt},
        {"click low without volume", low, QString(), withDrive(QStringLiteral("D")), std::nullopt},
        {"click battery", battery, QString(), {}, show(AlertKey::batteryService())},
        {"click battery with extras", battery, kClick, both, show(AlertKey::batteryService())},
        {"click unknown category", QStringLiteral("storage.Low"), QString(), withVolume(QStringLiteral("A")),
         std::nullopt},
        {"click empty category", QString(), kClick, {}, std::nullopt},
        // Everything else is dropped.
        {"dismiss", low, kDismiss, withVolume(QStringLiteral("A")), std::nullopt},
        {"the desktop's own default key", low, QStringLiteral("default"), withVolume(QStringLiteral("A")),
         std::nullopt},
        {"unknown", smart, QStringLiteral("reboot"), withDrive(QStringLiteral("D")), std::nullopt},
    };
    for (const ParseCase& c : cases) {
        // Names the failing row, since the checks for all rows share one line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AlertAction::parse(c.category, c.action, c.userInfo), c.expected);
    }
}

NotificationResponse response(const QString& category, const QString& action, const QVariantMap& userInfo = {})
{
    return NotificationResponse{category, action, userInfo};
}

// Runs queued calls until nothing is left.
void drainEvents()
{
    // Several passes, so that calls queued by other calls get their turn as well.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Counts the queued calls that reach an object.
class QueuedCallCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt delivers a queued call to its receiver as a MetaCall event, so counting these counts
        // the calls. The filter sees the event before the receiver does, so a handler run by a
        // call finds that call already counted.
        if (event->type() == QEvent::MetaCall)
            ++count;
        // The base class returns false, which lets the event go on to the relay; returning true
        // would swallow the call.
        return QObject::eventFilter(watched, event);
    }
};

// An action together with the number of the queued call that brought it, which is what tells
// separate calls from one batch.
struct Recorded {
    AlertAction action;
    int callsSoFar = 0; // queued calls the relay had received when the handler ran
};

TEST(NotificationRelay, HandsEarlyResponsesOverInArrivalOrderEachInItsOwnCall)
{
    NotificationRelay relay;
    int acknowledged = 0;
    const auto acknowledge = [&] { ++acknowledged; };
    relay.userNotificationCenter(response(QStringLiteral("storage.low"), QString(), withVolume(QStringLiteral("A"))),
                                 acknowledge);
    // A dismissal parses to nothing, but it must still be acknowledged. That is why four
    // acknowledgements stand against three pending actions below.
    relay.userNotificationCenter(response(QStringLiteral("storage.low"), kDismiss, withVolume(QStringLiteral("A"))),
                                 acknowledge);
    relay.userNotificationCenter(response(QStringLiteral("health.smart"), QStringLiteral("backUpNow")), acknowledge);
    relay.userNotificationCenter(response(QStringLiteral("health.battery"), kClick), acknowledge);
    EXPECT_EQ(acknowledged, 4); // each at once, the dropped one too
    EXPECT_EQ(relay.pending().size(), 3);
    // Clears whatever the relay may have queued so far, so the counter installed next starts with
    // the hand-over.
    drainEvents();

    QueuedCallCounter counter;
    // Installed before attach(), because the hand-over calls are queued there and would otherwise
    // be missed.
    relay.installEventFilter(&counter);
    QList<Recorded> seen;
    relay.attach([&](const AlertAction& action) { seen.append({action, counter.count}); });
    EXPECT_TRUE(seen.isEmpty()) << "handled inside attach";
    // Attaching empties the list at once, although no action has been handled yet; from here on
    // the actions live in the queued calls.
    EXPECT_TRUE(relay.pending().isEmpty());
    drainEvents();
    relay.removeEventFilter(&counter);

    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.at(0).action, show(AlertKey::low(vol("A"))));
    EXPECT_EQ(seen.at(1).action, kBackUpNow);
    EXPECT_EQ(seen.at(2).action, show(AlertKey::batteryService()));
    // The handler must see 1, 2 and 3 calls in turn. If one call handed over the whole list, each
    // action would show a count of 1.
    for (qsizetype i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen.at(i).callsSoFar, i + 1) << "action " << i << " did not come in a call of its own";
}

TEST(NotificationRelay, ForwardsLaterResponsesToTheNewestHandlerWithoutRepeats)
{
    NotificationRelay relay;
    QList<AlertAction> first;
    QList<AlertAction> second;
    // The acknowledgement is an empty function here, so the relay has to cope with having nothing
    // to call.
    relay.userNotificationCenter(response(QStringLiteral("storage.low"), QStringLiteral("reviewJunk")), {});
    relay.attach([&](const AlertAction& action) { first.append(action); });
    drainEvents();
    ASSERT_EQ(first, QList<AlertAction>{kReviewJunk});

    bool acknowledgedBeforeHandled = false;
    // The callback notes whether the handler's list still has its one old entry. A size of 2 would
    // mean the action was handled before the system got its answer.
    relay.userNotificationCenter(response(QStringLiteral("storage.low"), QStringLiteral("openDiskMap")),
                                 [&] { acknowledgedBeforeHandled = first.size() == 1; });
    EXPECT_TRUE(acknowledgedBeforeHandled);
    EXPECT_EQ(first.size(), 1) << "the handler ran inside the callback";
    drainEvents();
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(first, (QList<AlertAction>{kReviewJunk, kOpenDiskMap}));

    // A second handler replaces the first. The first must stay at two actions, and the second must
    // get neither of the old ones again, just what arrives after it.
    relay.attach([&](const AlertAction& action) { second.append(action); });
    relay.userNotificationCenter(response(QStringLiteral("health.battery"), QStringLiteral("learnMore")), {});
    drainEvents();
    EXPECT_EQ(first.size(), 2);
    EXPECT_EQ(second, QList<AlertAction>{kLearnMore});
}

TEST(NotificationRelay, TakesAResponseFromAnotherThreadOnItsOwn)
{
    NotificationRelay relay;
    bool acknowledged = false;
    // The notification system may call back on any thread, so the response is sent from a thread
    // other than the relay's own.
    std::thread other([&] {
        relay.userNotificationCenter(response(QStringLiteral("storage.critical"), QString(),
                                              withVolume(QStringLiteral("B"))),
                                     [&] { acknowledged = true; });
    });
    // Joining first makes the other thread's write visible, so a plain bool is enough for the
    // flag. It also shows that the acknowledgement did not wait for this thread's event loop.
    other.join();
    EXPECT_TRUE(acknowledged);
    EXPECT_TRUE(relay.pending().isEmpty()) << "pending was touched off its thread";
    // The action travels to the relay's thread as a queued call and enters pending() when that
    // thread handles its events.
    drainEvents();
    EXPECT_EQ(relay.pending(), QList<AlertAction>{show(AlertKey::critical(vol("B")))});
}

TEST(NotificationRelay, SharedRelayLivesOnTheApplicationThread)
{
    NotificationRelay* made = nullptr;
    // The shared relay is asked for on a short-lived thread. An object belongs to the thread that
    // creates it unless it is moved, and queued calls to a thread that has ended would not be run,
    // so the relay has to end up on the application's thread whoever asks first.
    std::thread other([&] { made = &NotificationRelay::shared(); });
    other.join();
    EXPECT_EQ(made, &NotificationRelay::shared());
    EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());
}

} // namespace

// The notifier and the relay against a notification service of the test's
// own, on a private bus run by dbus-daemon for the test alone (no service of
// the machine can be started on it).
#include "support/TestEnvironment.h"
#include "health/NotificationRelay.h"
#include "health/NotificationSchedulerLive.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopNotifications.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>

#include <memory>

namespace {

// The text serves twice: registerService claims it as the bus name, and emitFrom uses it as the
// interface of its signals, where it has to match the interface declared in Q_CLASSINFO.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Records every call and answers as a notification service does: a new id
// per notification, the same id when one is replaced.
class StandInNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call, with the arguments in the order they came. answered is the id
    // given back, which the tests use to name that notification in later signals.
    struct Call {
        QString application;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint answered = 0;
    };

    // Hands out a copy taken under the lock, since Notify appends on the service thread while the
    // test reads on its own. A list fetched earlier does not grow with later calls.
    QList<Call> calls() const
    {
        QMutexLocker locker(&m_mutex);
        return m_calls;
    }
    void setCapabilities(const QStringList& capabilities)
    {
        QMutexLocker locker(&m_mutex);
        m_capabilities = capabilities;
    }

public Q_SLOTS:
    // Qt derives the D-Bus signature from these parameter types, so changing a type or the order
    // changes the method that callers find on the bus.
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        QMutexLocker locker(&m_mutex);
        // Counting up before use keeps 0 from being answered, as 0 in replaces means a new
        // notification. Two new ones get 1 and 2; a call that replaces 1 gets 1 again and leaves
        // m_lastId alone.
        const uint id = replaces != 0 ? replaces : ++m_lastId;
        m_calls.append({application, replaces, icon, summary, body, actions, hints, timeout, id});
        return id;
    }
    QStringList GetCapabilities()
    {
        QMutexLocker locker(&m_mutex);
        return m_capabilities;
    }
    // Does nothing and sends no signal: a test that needs NotificationClosed emits it by hand
    // through emitFrom.
    void CloseNotification(uint) {}
    // Qt D-Bus sends non-const reference parameters as further output values after the return
    // value, so the reply carries four strings.
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

private:
    // Guards the three members below between the service thread, where the slots run, and the test
    // thread. It is mutable so that the const calls() can lock it.
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    // Markup is offered by default, which is what makes the notifier escape bodies;
    // setCapabilities replaces the whole list.
    QStringList m_capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    uint m_lastId = 0;
};

using TestEnvironment::waitUntil;

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the tool the test is skipped, but googletest still runs TearDown, which must
        // therefore cope with members that were never set.
        const QString daemon = ChildProcess::locateTool({QStringLiteral("/usr/bin/dbus-daemon"),
                                                         QStringLiteral("/bin/dbus-daemon")});
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus): the private bus cannot run";
        ASSERT_TRUE(folder.isValid());
        const QString config = folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The socket is made inside the throwaway folder. The policy lets any connection own any
        // name and send to any destination, which claiming the service name relies on. No service
        // directory is listed, so the daemon has nothing to activate.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
                   + folder.path().toUtf8()
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>\n");
        // Closing flushes the text to disk before the daemon reads it.
        file.close();

        bus.setProgram(daemon);
        // The address comes back on standard output. Without forking, the daemon stays the direct
        // child of QProcess, so that kill() in TearDown reaches it.
        bus.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                          QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        bus.start();
        ASSERT_TRUE(bus.waitForStarted(TestEnvironment::patienceMs()));
        QDeadlineTimer deadline(TestEnvironment::patience());
        // Output may arrive in pieces, so this waits for a whole line in steps of 100 ms until the
        // deadline. If nothing came, the address stays empty and the assertion below ends the
        // set-up.
        while (!bus.canReadLine() && !deadline.hasExpired())
            bus.waitForReadyRead(100);
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon printed no address";

        // connectToBus returns the existing connection when a name is already in use, so two names
        // are needed to have two separate peers on the bus.
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kClientName));
        serviceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kServiceName));
        ASSERT_TRUE(client->isConnected());
        ASSERT_TRUE(serviceBus->isConnected());
        notifier = std::make_unique<DesktopNotifications>(*client);

        // The service answers on a thread of its own: the notifier waits for
        // its answers on this one.
        service = new StandInNotificationService;
        // Qt D-Bus runs the exported slots in the thread the object lives in. If it stayed here, a
        // blocking call of the notifier would wait for a slot that cannot run.
        service->moveToThread(&serviceThread);
        serviceThread.start();
    }

    void TearDown() override
    {
        // The notifier goes first, while its connection and the service are still there.
        notifier.reset();
        // The thread is started in the last step of SetUp, so serviceBus is set whenever it runs.
        // After a skip or an early failure this block is passed over.
        if (serviceThread.isRunning()) {
            serviceBus->unregisterObject(kPath);
            serviceThread.quit();
            serviceThread.wait();
        }
        // No slot can be running any more, as the thread has ended. Deleting null after an early
        // stop has no effect.
        delete service;
        client.reset();
        serviceBus.reset();
        // The QDBusConnection objects are only handles; Qt keeps a named connection until it is
        // disconnected. Left open, the next test would get this one back under the same name, tied
        // to a bus that is gone.
        QDBusConnection::disconnectFromBus(kClientName);
        QDBusConnection::disconnectFromBus(kServiceName);
        QDBusConnection::disconnectFromBus(kOtherName);
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished(TestEnvironment::patienceMs());
        }
    }

    // The object is exported before the name is claimed, so whoever sees the name on the bus finds
    // an object behind it.
    void registerService()
    {
        ASSERT_TRUE(serviceBus->registerObject(kPath, service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus->registerService(kService));
    }

    // The QVariant types of the arguments decide the signature of the signal, which is why ids are
    // passed as uint, as in 4242u. send() only queues the message, so callers wait for its effect.
    void emitFrom(QDBusConnection& connection, const char* member, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QString::fromLatin1(member));
        signal.setArguments(arguments);
        ASSERT_TRUE(connection.send(signal));
    }

    static Delivery delivery(AlertKey key, const QString& title, const QString& body)
    {
        return Delivery{std::move(key), title, body};
    }

    const QString kClientName = QStringLiteral("notify-test-client");
    const QString kServiceName = QStringLiteral("notify-test-service");
    const QString kOtherName = QStringLiteral("notify-test-other");
    // Declared before bus and so destroyed after it: the folder holds the daemon's configuration
    // and socket.
    TestEnvironment::ThrowawayFolder folder;
    QProcess bus;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<DesktopNotifications> notifier;
    // Has no parent, as moveToThread requires, so TearDown deletes it by hand.
    StandInNotificationService* service = nullptr;
    QThread serviceThread;
};

TEST_F(DesktopNotificationsTest, PermissionFollowsTheServiceOnTheBus)
{
    EXPECT_EQ(NotificationSchedulerLive::permission(*notifier), NotificationAuthorization::denied);
    registerService();
    // The same notifier has to change its answer once the name is owned, so a first "denied" must
    // not stick.
    EXPECT_EQ(NotificationSchedulerLive::permission(*notifier), NotificationAuthorization::authorized);

    // No connection of this name was ever opened, so the handle is unconnected: permission is
    // denied and post() reports failure.
    DesktopNotifications unconnected{QDBusConnection(QStringLiteral("notify-test-none"))};
    EXPECT_EQ(NotificationSchedulerLive::permission(unconnected), NotificationAuthorization::denied);
    EXPECT_FALSE(unconnected.post(NotificationSchedulerLive::request(
        delivery(AlertKey::batteryService(), QStringLiteral("t"), QStringLiteral("b")))));
}

TEST_F(DesktopNotificationsTest, PostsWithButtonsEscapedBodyAndReplacement)
{
    registerService();
    NotificationSchedulerLive::registerCategories(*notifier);
    const VolumeID volume{QStringLiteral("UUID-A")};

    NotificationSchedulerLive::deliver(
        delivery(AlertKey::low(volume), QStringLiteral("Disk & <Data> is low"), QStringLiteral("\"R&D <2>\" has 4 GB")),
        *notifier);
    NotificationSchedulerLive::deliver(
        delivery(AlertKey::low(volume), QStringLiteral("again"), QStringLiteral("3 GB")), *notifier);
    NotificationSchedulerLive::deliver(
        delivery(AlertKey::critical(volume), QStringLiteral("critical"), QStringLiteral("1 GB")), *notifier);
    NotificationSchedulerLive::deliver(
        delivery(AlertKey::smartFailing(DriveID{QStringLiteral("WD|SATA|1")}), QStringLiteral("drive"),
                 QStringLiteral("x")),
        *notifier);

    // Read without waiting, because the notifier has its answer by the time deliver returns.
    const QList<StandInNotificationService::Call> calls = service->calls();
    ASSERT_EQ(calls.size(), 4);
    const auto& first = calls.at(0);
    EXPECT_EQ(first.application, QStringLiteral("Larkspan"));
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("Disk & <Data> is low")); // the summary is never markup
    // The service offers body-markup, so &, < and > are escaped while the quotation marks stay as
    // they are.
    EXPECT_EQ(first.body, QStringLiteral("\"R&amp;D &lt;2&gt;\" has 4 GB"));
    // The list runs in pairs of action key and label, with the default action first.
    EXPECT_EQ(first.actions,
              (QStringList{QStringLiteral("default"), QString(), QStringLiteral("reviewJunk"),
                           QStringLiteral("Review junk"), QStringLiteral("openDiskMap"), QStringLiteral("Open Disk Map"),
                           QStringLiteral("snooze24h"), QStringLiteral("Snooze 24 h")}));
    EXPECT_EQ(first.hints.value(QStringLiteral("urgency")).toInt(), 1);
    // In the notification specification -1 leaves the expiry to the service.
    EXPECT_EQ(first.timeout, -1);

    // The ids run 1, 1, 2, 3: the second "low" of the volume replaces 1, while "critical" of the
    // same volume starts a new notification.
    EXPECT_EQ(calls.at(1).replaces, first.answered) << "the same request replaces its notification";
    EXPECT_EQ(calls.at(1).body, QStringLiteral("3 GB"));
    EXPECT_EQ(calls.at(2).replaces, 0u) << "critical is another request";
    EXPECT_NE(calls.at(2).answered, first.answered);
    // No settings pane opens here, so nothing offers "Back Up Now".
    EXPECT_EQ(calls.at(3).actions,
              (QStringList{QStringLiteral("default"), QString(), QStringLiteral("learnMore"),
                           QStringLiteral("Learn More"), QStringLiteral("snooze7d"),
                           QStringLiteral("Snooze for 7 Days")}));

    // Once closed, a notification is made anew rather than replaced.
    emitFrom(*serviceBus, "NotificationClosed", {first.answered, 2u});
    // The signal arrives at some later moment, so each try delivers again. Tries made before it is
    // handled still replace the old id; the first one after it carries 0 and ends the wait.
    ASSERT_TRUE(waitUntil([&] {
        NotificationSchedulerLive::deliver(
            delivery(AlertKey::low(volume), QStringLiteral("probe"), QStringLiteral("p")), *notifier);
        return service->calls().constLast().replaces == 0;
    }));
}

TEST_F(DesktopNotificationsTest, BodyStaysPlainWhereTheServiceReadsNoMarkup)
{
    // Set before the service appears on the bus, so that the notifier can see no other list.
    service->setCapabilities({QStringLiteral("body"), QStringLiteral("actions")});
    registerService();
    NotificationSchedulerLive::deliver(
        delivery(AlertKey::batteryService(), QStringLiteral("Battery"), QStringLiteral("A & B")), *notifier);
    ASSERT_EQ(service->calls().size(), 1);
    EXPECT_EQ(service->calls().at(0).body, QStringLiteral("A & B"));
    // No categories registered: the default action only.
    EXPECT_EQ(service->calls().at(0).actions, (QStringList{QStringLiteral("default"), QString()}));
}

TEST_F(DesktopNotificationsTest, ActionsReachTheRelayOnTheGuiThreadWithTheDeliveryUserInfo)
{
    registerService();
    NotificationSchedulerLive::registerCategories(*notifier);
    NotificationRelay relay;
    relay.becomeDelegate(*notifier);

    const VolumeID volume{QStringLiteral("UUID-A")};
    const DriveID drive{QStringLiteral("WD|SATA|1")};
    NotificationSchedulerLive::deliver(delivery(AlertKey::low(volume), QStringLiteral("t"), QStringLiteral("b")),
                                       *notifier);
    NotificationSchedulerLive::deliver(
        delivery(AlertKey::smartFailing(drive), QStringLiteral("t"), QStringLiteral("b")), *notifier);
    NotificationSchedulerLive::deliver(
        delivery(AlertKey::batteryBelowEighty(), QStringLiteral("t"), QStringLiteral("b")), *notifier);
    const QList<StandInNotificationService::Call> calls = service->calls();
    ASSERT_EQ(calls.size(), 3);
    const uint lowId = calls.at(0).answered;
    const uint smartId = calls.at(1).answered;
    const uint batteryId = calls.at(2).answered;

    // Before the store attaches, actions wait in the relay.
    emitFrom(*serviceBus, "ActionInvoked", {lowId, QStringLiteral("snooze24h")});
    // Waiting here ensures that the action reached the relay before attach, and not through the
    // handler.
    ASSERT_TRUE(waitUntil([&] { return relay.pending().size() == 1; }));

    QList<AlertAction> seen;
    bool offGuiThread = false;
    relay.attach([&](const AlertAction& action) {
        offGuiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        seen.append(action);
    });

    // Anyone else on the bus speaking for the service is not listened to.
    QDBusConnection other = QDBusConnection::connectToBus(address, kOtherName);
    ASSERT_TRUE(other.isConnected());
    emitFrom(other, "ActionInvoked", {lowId, QStringLiteral("reviewJunk")});
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetId"));
    // The daemon takes the messages of one connection in order, so the answer to GetId shows that
    // the signal sent before it was handled.
    other.call(ping); // the forged signal has passed the bus before the real ones are sent

    emitFrom(*serviceBus, "ActionInvoked", {smartId, QStringLiteral("default")});
    // The ids given out here are 1 to 3, so this one belongs to no delivery and must yield no
    // action.
    emitFrom(*serviceBus, "ActionInvoked", {4242u, QStringLiteral("learnMore")}); // not ours
    emitFrom(*serviceBus, "ActionInvoked", {smartId, QStringLiteral("snooze7d")});
    emitFrom(*serviceBus, "ActionInvoked", {batteryId, QStringLiteral("default")});
    emitFrom(*serviceBus, "ActionInvoked", {lowId, QStringLiteral("openDiskMap")});
    // Five is the one held action plus four of the five signals just sent, the unknown id being
    // dropped.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 5; })) << seen.size();
    // One more round of events lets a surplus action reach the list before it is compared.
    QCoreApplication::processEvents();

    // The held snooze comes first, then the rest in sending order. A snooze takes its scope from
    // the delivered key, volume or drive. Opening the below-eighty notice shows batteryService,
    // not the key it was delivered with.
    const QList<AlertAction> expected{
        AlertAction{AlertAction::Snooze{SnoozeScope::volume(volume)}},
        AlertAction{AlertAction::Show{AlertKey::smartFailing(drive)}},
        AlertAction{AlertAction::Snooze{SnoozeScope::drive(drive)}},
        AlertAction{AlertAction::Show{AlertKey::batteryService()}},
        AlertAction{AlertAction::OpenDiskMap{}},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(offGuiThread);
    // The relay is a local and is destroyed before TearDown resets the notifier, which must not
    // keep pointing to it.
    notifier->setDelegate(nullptr);
}

} // namespace

#include "DesktopNotificationsTest.moc"

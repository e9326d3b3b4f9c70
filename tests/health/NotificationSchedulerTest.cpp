/*
 * Checks what the live scheduler builds for the desktop and where its deliveries go in the
 * different run modes. The first two tests look at requests and categories alone, with a round
 * trip through AlertAction::parse. The rest share a fixture class that removes the session bus
 * from the environment and resets LarkspanRuntime around each test. With a fixture home adopted,
 * deliveries are appended to a JSON file that the tests read back; in a plain unit-test run
 * nothing is posted or written.
 */
#include "health/NotificationSchedulerLive.h"
#include "platform/SystemSettings.h"

#include "HealthTestSupport.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using TestEnvironment::ScopedEnv;

TEST(NotificationScheduler, NotificationOfEachKey)
{
    const VolumeID volume{QStringLiteral("A1")};
    // The id contains a space and bars on purpose: it must go into the identifier and the user
    // info unescaped, or it would no longer match the drive when it comes back.
    const DriveID drive{QStringLiteral("WD Blue|SATA|500107862016")};
    struct Case {
        AlertKey key;
        QString identifier;
        QString category;
        QVariantMap userInfo;
    };
    const Case cases[] = {
        {AlertKey::low(volume), QStringLiteral("storage.low.A1"), QStringLiteral("storage.low"),
         {{QStringLiteral("volume"), QStringLiteral("A1")}}},
        {AlertKey::critical(volume), QStringLiteral("storage.critical.A1"), QStringLiteral("storage.critical"),
         {{QStringLiteral("volume"), QStringLiteral("A1")}}},
        {AlertKey::smartFailing(drive), QStringLiteral("health.smart.WD Blue|SATA|500107862016"),
         QStringLiteral("health.smart"), {{QStringLiteral("drive"), drive.rawValue}}},
        {AlertKey::batteryService(), QStringLiteral("health.battery.service"), QStringLiteral("health.battery"), {}},
        {AlertKey::batteryBelowEighty(), QStringLiteral("health.battery.below-eighty"),
         QStringLiteral("health.battery"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        const NotificationRequest request =
            NotificationSchedulerLive::request(Delivery{c.key, QStringLiteral("Title"), QStringLiteral("Body")});
        EXPECT_EQ(request.identifier, c.identifier);
        EXPECT_EQ(request.category, c.category);
        EXPECT_EQ(request.userInfo, c.userInfo);
        EXPECT_EQ(request.title, QStringLiteral("Title"));
        EXPECT_EQ(request.body, QStringLiteral("Body"));
        // A click on it comes back as the key's own show action (both battery
        // keys as the service one).
        const AlertKey shown = std::holds_alternative<AlertKey::BatteryBelowEighty>(c.key.value)
            ? AlertKey::batteryService()
            : c.key;
        // An empty action counts as a click. Both battery keys send the same category and no user
        // info, so nothing in the response can tell them apart and the click leads to the service
        // key for either.
        EXPECT_EQ(AlertAction::parse(request.category, QString(), request.userInfo),
                  AlertAction{AlertAction::Show{shown}});
    }
}

TEST(NotificationScheduler, CategoriesCarryTheirButtonsInOrder)
{
    // Pins the answer, so the buttons do not depend on the desktop the test runs on.
    SystemSettings::setAvailableForTesting(true);
    const QList<NotificationCategory> categories = NotificationSchedulerLive::categories();
    // Stops here on a wrong count, because the at() calls below need four entries.
    ASSERT_EQ(categories.size(), 4);
    // Low and critical storage alerts share this one list, and the comparison covers the order as
    // well as the texts.
    const QList<NotificationAction> storage{
        {QStringLiteral("reviewJunk"), QStringLiteral("Review junk")},
        {QStringLiteral("openDiskMap"), QStringLiteral("Open Disk Map")},
        {QStringLiteral("snooze24h"), QStringLiteral("Snooze 24 h")},
    };
    EXPECT_EQ(categories.at(0), (NotificationCategory{QStringLiteral("storage.low"), storage}));
    EXPECT_EQ(categories.at(1), (NotificationCategory{QStringLiteral("storage.critical"), storage}));
    EXPECT_EQ(categories.at(2), (NotificationCategory{QStringLiteral("health.smart"),
                                                      {{QStringLiteral("backUpNow"), QStringLiteral("Back Up Now")},
                                                       {QStringLiteral("learnMore"), QStringLiteral("Learn More")},
                                                       {QStringLiteral("snooze7d"),
                                                        QStringLiteral("Snooze for 7 Days")}}}));
    EXPECT_EQ(categories.at(3), (NotificationCategory{QStringLiteral("health.battery"),
                                                      {{QStringLiteral("learnMore"), QStringLiteral("Learn More")}}}));

    // Where no settings pane opens, nothing offers to open the backup settings.
    SystemSettings::setAvailableForTesting(false);
    // The list is asked for again after the switch, so availability has to be looked up on the
    // call and not remembered from the first one. "Back Up Now" goes while the other two buttons
    // keep their order.
    EXPECT_EQ(NotificationSchedulerLive::categories().at(2),
              (NotificationCategory{QStringLiteral("health.smart"),
                                    {{QStringLiteral("learnMore"), QStringLiteral("Learn More")},
                                     {QStringLiteral("snooze7d"), QStringLiteral("Snooze for 7 Days")}}}));
    // Takes the override away again; it would otherwise carry over into later tests in the same
    // process.
    SystemSettings::setAvailableForTesting(std::nullopt);
}

// Common ground for the tests of the run modes. The members are built before SetUp and destroyed
// after TearDown, so the environment is already changed and the folder already exists when the
// runtime is reset, and both outlast the last reset.
class NotificationSchedulerModes : public ::testing::Test {
protected:
    // The adopted runtime is shared by the whole process, so it is cleared on both sides: a test
    // neither inherits a mode nor leaves one behind.
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    void adoptFixture()
    {
        // The list is laid out like a command line, program name first. The second argument holds
        // environment variables, none here.
        LarkspanRuntime::adopt({QStringLiteral("larkspan"), QStringLiteral("--fixture-home"), fixture.path()}, {});
    }
    QString recordPath() const
    {
        // The path is cleaned so that a trailing or doubled slash in the folder's name does not
        // give a different path text.
        return NotificationSchedulerLive::doubledNotificationsPath(QDir::cleanPath(fixture.path()));
    }
    // Returns an empty array when the file is missing, does not parse or holds something other
    // than an array, so the tests check the size before they look at entries.
    QJsonArray record() const
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    void writeRecord(const QByteArray& bytes) const
    {
        // The folder has to be made first, since opening a file for writing does not create its
        // parents. WriteOnly also empties an existing file, so nothing of an earlier record
        // remains.
        QDir().mkpath(QFileInfo(recordPath()).absolutePath());
        QFile file(recordPath());
        // ASSERT_TRUE returns from the function it stands in, which is why this helper returns
        // void. A failure here is reported but does not by itself stop the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Neither bus can be reached: a mode that asked the desktop would show
    // up as denied, and categories kept by the session notifier as kept.
    ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", nullptr};
    ScopedEnv noRuntime{"XDG_RUNTIME_DIR", nullptr};
    TestEnvironment::ThrowawayFolder fixture;
    const Delivery low{AlertKey::low(VolumeID{QStringLiteral("A1")}), QStringLiteral("Data is low on space"),
                       QStringLiteral("4.2 GB free")};
    // The angle brackets and the ampersand would be changed by markup escaping; the record must
    // show the body exactly as given.
    const Delivery battery{AlertKey::batteryService(), QStringLiteral("Battery"), QStringLiteral("Service <soon> & now")};
};

TEST_F(NotificationSchedulerModes, FixtureModeRecordsDeliveriesInOrderAndAsksNothing)
{
    adoptFixture();
    NotificationSchedulerLive::registerCategories();
    // The fixture's desktop has a service that allows them.
    EXPECT_EQ(NotificationSchedulerLive::permission(), NotificationAuthorization::authorized);
    EXPECT_EQ(NotificationSchedulerLive::requestPermission(), NotificationAuthorization::authorized);
    NotificationSchedulerLive::deliver(low);
    NotificationSchedulerLive::deliver(battery);

    const QJsonArray entries = record();
    ASSERT_EQ(entries.size(), 2);
    // Comparing whole objects also rules out extra members. Their order does not matter, as JSON
    // objects compare by key.
    EXPECT_EQ(entries.at(0).toObject(), (QJsonObject{{QStringLiteral("id"), QStringLiteral("storage.low.A1")},
                                                    {QStringLiteral("title"), low.title},
                                                    {QStringLiteral("body"), low.body}}));
    EXPECT_EQ(entries.at(1).toObject(), (QJsonObject{{QStringLiteral("id"), QStringLiteral("health.battery.service")},
                                                    {QStringLiteral("title"), battery.title},
                                                    {QStringLiteral("body"), battery.body}}));
    // Pretty-printed: one member a line.
    QFile file(recordPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two entries of three members take more than six lines when indented, while compact output
    // would have no line breaks at all.
    EXPECT_GT(file.readAll().count('\n'), 6);
    // The categories registered above must not have reached the session's notifier.
    EXPECT_TRUE(DesktopNotifications::session().categories().isEmpty());
}

// A fixture desktop without a notification service refuses: the switch
// stays off and the pane says why.
TEST_F(NotificationSchedulerModes, FixtureModeWithoutAServiceRefuses)
{
    // Here the variable is handed to the runtime with the arguments and not set in the process, so
    // it goes away with the reset.
    LarkspanRuntime::adopt({QStringLiteral("larkspan"), QStringLiteral("--fixture-home"), fixture.path()},
                           {{QStringLiteral("LARKSPAN_NOTIFICATIONS"), QStringLiteral("0")}});
    EXPECT_EQ(NotificationSchedulerLive::permission(), NotificationAuthorization::denied);
    // Asking must give the same answer as looking: a refusal is not turned into a grant by the
    // request.
    EXPECT_EQ(NotificationSchedulerLive::requestPermission(), NotificationAuthorization::denied);
}

TEST_F(NotificationSchedulerModes, UnitTestsWithoutFixtureHomePostAndRecordNothing)
{
    // The expectations below hold for this mode alone, so the test stops if the runtime does not
    // recognise it.
    ASSERT_TRUE(LarkspanRuntime::isRunningUnitTests());
    NotificationSchedulerLive::registerCategories();
    NotificationSchedulerLive::deliver(low);
    // Not determined, as opposed to denied, is the sign that the unreachable bus was never asked.
    EXPECT_EQ(NotificationSchedulerLive::permission(), NotificationAuthorization::notDetermined);
    EXPECT_EQ(NotificationSchedulerLive::requestPermission(), NotificationAuthorization::notDetermined);
    // Neither the home folder nor the fixture's folder may gain a record; the latter exists here
    // but was not adopted.
    EXPECT_FALSE(QFile::exists(NotificationSchedulerLive::doubledNotificationsPath(TestEnvironment::home())));
    EXPECT_FALSE(QFile::exists(recordPath()));
    EXPECT_TRUE(DesktopNotifications::session().categories().isEmpty());
}

TEST_F(NotificationSchedulerModes, KeepsARecordOfTextObjectsAndReplacesAnythingElse)
{
    adoptFixture();
    struct Case {
        const char* name;
        QByteArray content;
        qsizetype expected; // entries after one more delivery
    };
    // Large content that is not JSON from its first byte.
    QByteArray big(10 * 1024 * 1024, 'x');
    // An expected 1 means the old content is gone and the new delivery stands alone; the last case
    // keeps three objects and adds one, giving 4. Keeping is all or nothing: in "an array inside"
    // the first element is a good object, yet it is dropped with the rest. The member names do not
    // matter, as long as the values are texts. The binary case passes its length of 5 because it
    // begins with a zero byte, where a plain C string would end at once.
    const Case cases[] = {
        {"empty file", "", 1},
        {"garbage", "not json at all", 1},
        {"truncated", "[{\"id\":\"a\",\"title\":\"b\"", 1},
        {"an object", "{\"id\":\"a\"}", 1},
        {"a number in an array", "[1]", 1},
        {"a member that is no text", "[{\"id\":\"a\",\"title\":1,\"body\":\"c\"}]", 1},
        {"an array inside", "[{\"id\":\"a\"},[]]", 1},
        {"invalid UTF-8", "[{\"id\":\"\xff\xfe\"}]", 1},
        {"binary", QByteArray("\x00\x01\x02[]", 5), 1},
        {"ten megabytes", big, 1},
        {"empty array", "[]", 1},
        {"text-only objects of any shape", "[{\"id\":\"a\",\"title\":\"b\",\"body\":\"c\"},{\"note\":\"kept\"},{}]", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRecord(c.content);
        NotificationSchedulerLive::deliver(low);
        const QJsonArray entries = record();
        ASSERT_EQ(entries.size(), c.expected);
        // New deliveries go to the end, after whatever was kept.
        EXPECT_EQ(entries.last().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("storage.low.A1"));
    }
}

TEST_F(NotificationSchedulerModes, RecordingFailuresAreIgnored)
{
    adoptFixture();
    // The record's name is taken by a folder: nothing can be read or written.
    QDir().mkpath(recordPath());
    // The call has to come back normally, and the check after it shows that the folder was not
    // replaced by a file.
    NotificationSchedulerLive::deliver(low);
    EXPECT_TRUE(QFileInfo(recordPath()).isDir());
    // The support folder's name is taken by a file: no folder can be made.
    TestEnvironment::removeTree(QFile::encodeName(recordPath()));
    // The record's folder goes as well, since a file can take that name only once it is free.
    TestEnvironment::removeTree(QFile::encodeName(QFileInfo(recordPath()).absolutePath()));
    QFile blocker(QFileInfo(recordPath()).absolutePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Now the parent of the record is a plain file, so creating the folder fails before any
    // writing starts; this delivery too must be dropped quietly.
    NotificationSchedulerLive::deliver(low);
    EXPECT_FALSE(QFile::exists(recordPath()));
}

} // namespace

/*
 * Pins down how the health settings and the alert ledger are stored as JSON, down to exact bytes,
 * and what happens when that JSON is old, damaged or hostile to the file system. Most ledger tests
 * start from one sample ledger, encode it, and either decode it again or change a few bytes first.
 * Written dates lose their fractions of a second, so expected values pass through a truncating
 * helper before they are compared. The two formats fail differently: settings fall back one member
 * at a time, while a bad ledger is refused whole. The last tests use real folders below a
 * throwaway root.
 */
#include "health/StorageHealthFiles.h"

#include "HealthTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller that
// must tell the two apart has to check something else as well.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The helper has to return void because ASSERT_TRUE returns from
// the enclosing function; a failed open therefore ends this helper and marks the test failed, but
// the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A ledger with every kind of member, dates with milliseconds.
AlertLedger fullLedger()
{
    // This id and the one two entries below differ only in letter case. They must stay two
    // entries, so a reader or writer that folds case would lose one of them and break the round
    // trip.
    const VolumeID volume{"A1b2-C3"};
    const DriveID drive{"SSD A|PCI|512"};
    AlertLedger ledger;
    ledger.volumes[volume] = VolumeArming{Arm::spent(moment(30).addMSecs(250)), Arm::armed()};
    ledger.volumes[VolumeID{"a1b2-c3"}] = VolumeArming{};
    // The 999 milliseconds tell cutting from rounding: second 60.999 has to come back as 60, not
    // 61.
    ledger.drives[drive] = DriveArming{moment(60).addMSecs(999), std::nullopt};
    ledger.drives[DriveID{"Drive||0"}] = DriveArming{};
    ledger.drives[DriveID{"X|USB|1"}] = DriveArming{moment(1), moment(1)};
    ledger.battery = BatteryArming{BatteryCondition::serviceRecommended, false};
    // One alert for each of the five keys used here. The first three carry a volume or drive id
    // and the two battery keys carry nothing, so both shapes of a key are written.
    ledger.sent = {{AlertKey::low(volume), moment(90)},
                   {AlertKey::critical(volume), moment(91)},
                   {AlertKey::smartFailing(drive), moment(92)},
                   {AlertKey::batteryService(), moment(93)},
                   {AlertKey::batteryBelowEighty(), moment(94).addMSecs(5)}};
    ledger.snoozedUntil[SnoozeScope::volume(volume)] = moment(3600);
    ledger.snoozedUntil[SnoozeScope::drive(drive)] = moment(7200);
    // Neither 12.3 nor 0.1 is exact in binary, so they check that single precision values survive
    // the text form. The second day has no volumes and no battery value, which covers both gaps.
    ledger.history.days = {{20'000, {{volume, 12.3f}, {VolumeID{"B"}, 0.1f}}, 91},
                           {20'001, {}, std::nullopt}};
    return ledger;
}

// Gives the ledger as it should look after being written and read. It works on its own copy, so
// the caller's ledger keeps its fractions. A date member added to the ledger must be handled here
// too, or the round trip comparison will fail on it.
AlertLedger truncatedToSeconds(AlertLedger ledger)
{
    // Takes off the part beyond the last whole second: a time ending in .250 loses 250 ms. The
    // remainder keeps the sign of the dividend, so this rounds down only for dates from 1970 on.
    const auto whole = [](QDateTime& date) { date = date.addMSecs(-(date.toMSecsSinceEpoch() % 1000)); };
    for (auto& [id, arming] : ledger.volumes) {
        if (arming.low.spentAt)
            whole(*arming.low.spentAt);
        if (arming.critical.spentAt)
            whole(*arming.critical.spentAt);
    }
    for (auto& [id, arming] : ledger.drives) {
        if (arming.failingSince)
            whole(*arming.failingSince);
        if (arming.announcedEpisode)
            whole(*arming.announcedEpisode);
    }
    // The battery arming and the history are left alone because the values they hold here are
    // conditions, flags, day numbers and percentages, not dates.
    for (SentAlert& alert : ledger.sent)
        whole(alert.at);
    for (auto& [scope, until] : ledger.snoozedUntil)
        whole(until);
    return ledger;
}

TEST(StorageHealthFiles, DefaultFilesByteForByte)
{
    // Comparing bytes fixes the member names, their alphabetical order and the defaults at once.
    // Changing a default in the struct breaks this test, and also changes what the settings reader
    // gives for a missing member.
    EXPECT_EQ(StorageHealthFiles::encode(AlertSettings{}),
              R"({"batteryBelowEighty":false,"batteryService":true,"notificationsOn":false,"smartFailing":true,"volumes":{}})");
    // An empty map takes two forms: the ledger's drives, snoozes and volumes become arrays, while
    // the volumes of the settings become an object. Unset optionals, as in battery, are left out
    // instead of being written as null.
    EXPECT_EQ(StorageHealthFiles::encode(AlertLedger{}),
              R"({"battery":{},"drives":[],"history":{"days":[]},"sent":[],"snoozedUntil":[],"volumes":[]})");
}

TEST(StorageHealthFiles, LedgerFormByExample)
{
    const VolumeID volume{"V"};
    const DriveID drive{"D|X|1"};
    AlertLedger ledger;
    ledger.battery = BatteryArming{BatteryCondition::normal, false};
    ledger.drives[drive] = DriveArming{QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC), std::nullopt};
    ledger.history.days = {{20'148, {{volume, 12.3f}}, 91}};
    // The 900 milliseconds are dropped, so 08:31:05.900 is expected as 08:31:05Z below and not as
    // 08:31:06Z.
    ledger.sent = {{AlertKey::low(volume), QDateTime(QDate(2025, 3, 1), QTime(8, 31, 5, 900), Qt::UTC)}};
    ledger.snoozedUntil[SnoozeScope::volume(volume)] = QDateTime(QDate(2025, 3, 2), QTime(8, 31), Qt::UTC);
    ledger.volumes[volume] = VolumeArming{Arm::spent(QDateTime(QDate(2025, 3, 1), QTime(8, 31), Qt::UTC)), Arm::armed()};
    // Ledger maps are flat arrays in which a key is followed by its value, so their length must be
    // even. A case such as low or spent is an object named after the case, with an unnamed value
    // under "_0". The share 12.3f is written as 12.3, without the extra digits it would show if
    // widened to double.
    EXPECT_EQ(StorageHealthFiles::encode(ledger),
              R"({"battery":{"belowEighty":false,"lastCondition":"normal"},)"
              R"("drives":["D|X|1",{"failingSince":"2025-03-01T08:30:00Z"}],)"
              R"("history":{"days":[{"b":91,"d":20148,"v":{"V":12.3}}]},)"
              R"("sent":[{"at":"2025-03-01T08:31:05Z","key":{"low":{"_0":"V"}}}],)"
              R"("snoozedUntil":[{"volume":{"_0":"V"}},"2025-03-02T08:31:00Z"],)"
              R"("volumes":["V",{"critical":{"armed":{}},"low":{"spent":{"at":"2025-03-01T08:31:00Z"}}}]})");
}

TEST(StorageHealthFiles, RoundTripKeepsEverythingButFractionsOfSeconds)
{
    const AlertLedger ledger = fullLedger();
    const std::optional<AlertLedger> back = StorageHealthFiles::decodeLedger(StorageHealthFiles::encode(ledger));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, truncatedToSeconds(ledger));
    // Guards the test itself: if the sample ledger had no fractions of a second, the comparison
    // above would pass without showing that they are cut.
    EXPECT_NE(*back, ledger);
    // The second day has no battery value and is written without "b".
    EXPECT_TRUE(StorageHealthFiles::encode(ledger).contains(R"({"d":20001,"v":{}})"));

    AlertSettings settings;
    settings.notificationsOn = true;
    settings.batteryBelowEighty = true;
    settings.volumes[VolumeID{"Ab"}] = VolumeRule{true, {15, 10}, {5, 3}};
    // Ids that differ in case stay apart here as well. The odd numbers, 1e300 and -1 among them,
    // come back unchanged, so reading does not clamp or reject a threshold for its size or sign.
    settings.volumes[VolumeID{"ab"}] = VolumeRule{false, {0.5, 1e300}, {-1, 2.25}};
    EXPECT_EQ(StorageHealthFiles::decodeSettings(StorageHealthFiles::encode(settings)), settings);
}

TEST(StorageHealthFiles, DatesInWholeUtcSecondsAndFractionsAccepted)
{
    EXPECT_EQ(StorageHealthFiles::dateText(QDateTime(QDate(2025, 3, 1), QTime(8, 30, 0, 999), Qt::UTC)),
              "2025-03-01T08:30:00Z");
    // A time with an offset is converted before it is written: 09:30 at one hour ahead of UTC
    // becomes 08:30Z.
    EXPECT_EQ(StorageHealthFiles::dateText(QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::OffsetFromUTC, 3600)),
              "2025-03-01T08:30:00Z");
    EXPECT_EQ(StorageHealthFiles::parseDate("2025-03-01T08:30:00Z"),
              QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(StorageHealthFiles::parseDate("2025-03-01T08:30:00.5Z"),
              QDateTime(QDate(2025, 3, 1), QTime(8, 30, 0, 500), Qt::UTC));
    // Digits past the third are cut, as a QDateTime holds milliseconds: .123456789 becomes 123 ms.
    EXPECT_EQ(StorageHealthFiles::parseDate("2025-03-01T08:30:00.123456789Z"),
              QDateTime(QDate(2025, 3, 1), QTime(8, 30, 0, 123), Qt::UTC));
    // In order: no zone, a space for the T, a numeric offset, a day that does not exist, hour 24,
    // a point without digits, empty text, and stray characters at either end. The final newline
    // matters because a pattern ending in a plain dollar sign would let it through.
    for (const char* bad : {"2025-03-01T08:30:00", "2025-03-01 08:30:00Z", "2025-03-01T08:30:00+01:00",
                            "2025-02-30T08:30:00Z", "2025-03-01T24:00:00Z", "2025-03-01T08:30:00.Z", "",
                            "x2025-03-01T08:30:00Z", "2025-03-01T08:30:00Z\n"})
        EXPECT_EQ(StorageHealthFiles::parseDate(QString::fromUtf8(bad)), std::nullopt) << bad;
}

// Dates are UTC: a ledger written with times that a local clock skips reads
// back whole in every zone, so nothing of its arming, snoozes or sent alerts
// is lost where the clocks change.
TEST(StorageHealthFiles, TheLedgerReadsTheSameInEveryTimeZone)
{
    AlertLedger ledger;
    const VolumeID volume{"A"};
    const DriveID drive{"SSD A|PCI|512"};
    // The sent list gains one alert per clock change, but the three maps reuse the same keys, so
    // after the loop they hold the time of the last change alone.
    for (const TestEnvironment::ClockChange& change : TestEnvironment::clockChanges()) {
        ledger.sent.append({AlertKey::low(volume), change.skipped});
        ledger.volumes[volume] = VolumeArming{Arm::spent(change.skipped), Arm::armed()};
        ledger.drives[drive] = DriveArming{change.skipped, change.skipped};
        ledger.snoozedUntil[SnoozeScope::volume(volume)] = change.skipped;
    }
    // Written before any zone is switched, so it is the reference that the encoding in each zone
    // must match byte for byte.
    const QByteArray written = StorageHealthFiles::encode(ledger);
    for (const auto& [zone, skipped] : TestEnvironment::clockChanges()) {
        SCOPED_TRACE(zone);
        // Needs a name: an unnamed temporary would be destroyed at the end of its own statement,
        // before the checks below ran.
        const TestEnvironment::ScopedTimeZone local(zone);
        EXPECT_EQ(StorageHealthFiles::parseDate(StorageHealthFiles::dateText(skipped)), skipped);
        EXPECT_EQ(StorageHealthFiles::encode(ledger), written);
        // Compared without truncation, which works because the skipped times are whole seconds.
        EXPECT_EQ(StorageHealthFiles::decodeLedger(written), ledger);
    }
}

// A member that is missing or of the wrong type takes its default and leaves its neighbours alone.
// The volumes member counts as one unit: in the second case rule B lacks its low percent, so the
// sound rule A is dropped too and 0 rules remain. Unknown members are ignored, also inside a rule.
// Types are strict: the number 1 is no boolean and the text "5" is no number.
TEST(StorageHealthFiles, SettingsAreReadMemberByMember)
{
    const struct {
        const char* json;
        bool notificationsOn;
        bool smartFailing;
        bool batteryService;
        bool batteryBelowEighty;
        size_t rules;
    } cases[] = {
        {R"({"notificationsOn":"yes","smartFailing":false,"batteryService":false,"batteryBelowEighty":true})", false,
         false, false, true, 0},
        {R"({"notificationsOn":true,"batteryBelowEighty":true,"volumes":{"A":{"critical":{"gigabytes":5,"percent":3},)"
         R"("low":{"gigabytes":15,"percent":10},"watched":true},"B":{"critical":{"gigabytes":5,"percent":3},)"
         R"("low":{"gigabytes":15},"watched":true}}})",
         true, true, true, true, 0},
        {R"({"notificationsOn":true,"volumes":{"A":{"critical":{"gigabytes":5,"percent":3},)"
         R"("low":{"gigabytes":15,"percent":10},"watched":true,"extra":1}},"other":[1]})",
         true, true, true, false, 1},
        {R"({"notificationsOn":null,"smartFailing":1,"volumes":[]})", false, true, true, false, 0},
        {R"({"volumes":{"A":{"critical":{"gigabytes":"5","percent":3},"low":{"gigabytes":15,"percent":10},"watched":true}}})",
         false, true, true, false, 0},
    };
    for (const auto& c : cases) {
        const std::optional<AlertSettings> settings = StorageHealthFiles::decodeSettings(c.json);
        ASSERT_TRUE(settings) << c.json;
        EXPECT_EQ(settings->notificationsOn, c.notificationsOn) << c.json;
        EXPECT_EQ(settings->smartFailing, c.smartFailing) << c.json;
        EXPECT_EQ(settings->batteryService, c.batteryService) << c.json;
        EXPECT_EQ(settings->batteryBelowEighty, c.batteryBelowEighty) << c.json;
        EXPECT_EQ(settings->volumes.size(), c.rules) << c.json;
    }
    // Falling back by member needs an object at the top. Anything else, including an array that
    // holds a proper settings object, gives no settings at all instead of defaults.
    for (const char* unreadable : {"[]", "[{\"notificationsOn\":true}]", "", "{", "\"x\"", "nul", "\xff\xfe{}"})
        EXPECT_EQ(StorageHealthFiles::decodeSettings(unreadable), std::nullopt) << unreadable;
}

TEST(StorageHealthFiles, DamagedLedgersAreUnreadableAsAWhole)
{
    const QByteArray good = StorageHealthFiles::encode(fullLedger());
    // The untouched bytes must decode first; otherwise the refusals below could come from the
    // sample and not from the damage.
    ASSERT_TRUE(StorageHealthFiles::decodeLedger(good));
    // Replaces each occurrence of the text in a fresh copy. The contains check keeps the cases
    // honest: if the encoding changed and the text were no longer found, nothing would be damaged.
    const auto damaged = [&](const char* from, const char* to) {
        QByteArray bytes = good;
        EXPECT_TRUE(bytes.contains(from)) << from;
        bytes.replace(from, to);
        return StorageHealthFiles::decodeLedger(bytes);
    };
    EXPECT_EQ(damaged(R"("history":{"days":[)", R"("historia":{"days":[)"), std::nullopt);
    // One extra text makes the array odd in length and shifts the pairs, so an id now stands where
    // an arming object belongs.
    EXPECT_EQ(damaged(R"("volumes":["A1b2-C3",)", R"("volumes":["odd","A1b2-C3",)"), std::nullopt);
    EXPECT_EQ(damaged("T00:01:30Z", "T00:01:30"), std::nullopt);
    EXPECT_EQ(damaged(R"("lastCondition":"serviceRecommended")", R"("lastCondition":"ServiceRecommended")"),
              std::nullopt);
    // Two known cases in one object are ambiguous and refused, whereas an unknown extra member
    // beside a single case is accepted further down.
    EXPECT_EQ(damaged(R"({"armed":{}})", R"({"armed":{},"spent":{"at":"2025-03-01T00:00:00Z"}})"), std::nullopt);
    EXPECT_EQ(damaged(R"({"armed":{}})", R"({"armed":true})"), std::nullopt);
    EXPECT_EQ(damaged(R"({"batteryService":{}})", R"({"batteryServices":{}})"), std::nullopt);
    // A day must be a whole number that fits its integer type, so a fraction, 1e300 and a 23-digit
    // number all cost the whole ledger instead of being rounded or clamped.
    EXPECT_EQ(damaged(R"("d":20000)", R"("d":20000.5)"), std::nullopt);
    EXPECT_EQ(damaged(R"("d":20000)", R"("d":1e300)"), std::nullopt);
    EXPECT_EQ(damaged(R"("d":20000)", R"("d":99999999999999999999999)"), std::nullopt);
    EXPECT_EQ(damaged(R"("b":91)", R"("b":"91")"), std::nullopt);
    EXPECT_EQ(damaged("12.3", "1e300"), std::nullopt); // beyond single precision
    EXPECT_EQ(damaged(R"({"drive":{"_0")", R"({"disk":{"_0")"), std::nullopt);
    // Unlike the settings, an empty object is not a ledger of defaults: the main members have to
    // be there, even when they are empty.
    for (const char* unreadable : {"[]", "", "{}", "null", "{\"battery\":{}}"})
        EXPECT_EQ(StorageHealthFiles::decodeLedger(unreadable), std::nullopt) << unreadable;

    // Extra members, a case object with other members, null optionals, a day
    // without "v" and repeated pair keys are all fine.
    std::optional<AlertLedger> lenient = damaged(R"({"armed":{}})", R"({"armed":{},"note":1})");
    ASSERT_TRUE(lenient);
    lenient = damaged(R"({"d":20001,"v":{}})", R"({"d":20001,"b":null})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->history.days[1], (HealthHistory::Day{20'001, {}, std::nullopt}));
    // Puts an armed pair for the same volume in front of the real one. The spent date of the
    // second pair must survive, so reading in order has to overwrite and not keep the first.
    lenient = damaged(R"("volumes":[)",
                      R"("volumes":["A1b2-C3",{"critical":{"armed":{}},"low":{"armed":{}}},)");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->volumes.at(VolumeID{"A1b2-C3"}), truncatedToSeconds(fullLedger()).volumes.at(VolumeID{"A1b2-C3"})); // later wins
    lenient = damaged(R"("battery":{)", R"("extra":[1,2],"battery":{)");
    ASSERT_TRUE(lenient);
}

TEST(StorageHealthFiles, LoadFallsBackPerFileAndWriteCreatesTheFolder)
{
    TestEnvironment::ThrowawayFolder root;
    const StorageHealthFiles files{root.path() + QStringLiteral("/a/b/Larkspan")};
    // Nothing exists below the root yet. Missing files mean default values and not an error, which
    // is the normal state on a first start.
    EXPECT_EQ(files.load(), (std::pair<AlertSettings, AlertLedger>{}));

    AlertSettings settings;
    settings.notificationsOn = true;
    // Creates all three missing levels, a, b and Larkspan, on the way to the file.
    ASSERT_TRUE(files.write(settings, files.settingsFile()));
    ASSERT_TRUE(files.write(fullLedger(), files.ledgerFile()));
    EXPECT_EQ(files.load(), (std::pair{settings, truncatedToSeconds(fullLedger())}));
    EXPECT_FALSE(readAll(files.ledgerFile()).contains('\n'));

    // A damaged ledger costs the ledger only.
    writeAll(files.ledgerFile(), "{\"battery\":");
    EXPECT_EQ(files.load(), (std::pair{settings, AlertLedger{}}));
    // An oversized file is not read.
    writeAll(files.settingsFile(), QByteArray(9 * 1024 * 1024, ' ') + StorageHealthFiles::encode(settings));
    // JSON allows leading spaces, so these 9 MiB would parse to notifications being on. Getting
    // the defaults shows that the size alone stopped the read.
    EXPECT_EQ(files.load().first, AlertSettings{});

    // A folder that cannot be made fails the write and leaves nothing behind.
    writeAll(root.path() + QStringLiteral("/plain"), "x");
    // The parent of this folder is an ordinary file, so creating the folder fails whatever rights
    // the test runs with.
    const StorageHealthFiles blocked{root.path() + QStringLiteral("/plain/Larkspan")};
    const auto failed = blocked.write(settings, blocked.settingsFile());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, StorageHealthFileError::Kind::CreateFolder);
}

TEST(StorageHealthFiles, AWriteNeverGoesThroughALinkAtAFileOrAtTheFolder)
{
    TestEnvironment::ThrowawayFolder root;
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    writeAll(elsewhere + QStringLiteral("/kept.json"), "kept");
    const StorageHealthFiles files{root.path() + QStringLiteral("/Larkspan")};
    // The folder must exist before the link can be placed inside it, and being a real folder it
    // leaves the linked file as the one obstacle to the write.
    QDir().mkpath(files.directory);
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/kept.json"), files.ledgerFile()));
    const auto throughFile = files.write(fullLedger(), files.ledgerFile());
    ASSERT_FALSE(throughFile);
    // A linked file is reported as a failed write, a linked folder as a failed folder creation, so
    // the error kind tells which of the two was refused.
    EXPECT_EQ(throughFile.error().kind, StorageHealthFileError::Kind::Write);

    const StorageHealthFiles linked{root.path() + QStringLiteral("/Linked")};
    ASSERT_TRUE(QFile::link(elsewhere, linked.directory));
    const auto throughFolder = linked.write(AlertSettings{}, linked.settingsFile());
    ASSERT_FALSE(throughFolder);
    EXPECT_EQ(throughFolder.error().kind, StorageHealthFileError::Kind::CreateFolder);

    EXPECT_EQ(readAll(elsewhere + QStringLiteral("/kept.json")), QByteArray("kept"));
    // Hidden files are counted so that a leftover temporary file with a leading dot would show up
    // as well.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(StorageHealthFiles, TemporaryFolderIsNewAndNotCreated)
{
    const StorageHealthFiles first = StorageHealthFiles::temporary();
    const StorageHealthFiles second = StorageHealthFiles::temporary();
    // The folder name ends in an upper case UUID, in groups of 8, 4, 4, 4 and 12 digits. That
    // makes two calls differ without either having to create its folder.
    static const QRegularExpression form(QStringLiteral("^/tmp/larkspan-health-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(first.directory).hasMatch()) << first.directory.toStdString();
    EXPECT_NE(first.directory, second.directory);
    EXPECT_FALSE(QFileInfo::exists(first.directory));
    EXPECT_EQ(first.settingsFile(), first.directory + "/storage-alerts-settings.json");
    EXPECT_EQ(first.ledgerFile(), first.directory + "/storage-health-ledger.app.json");
}

} // namespace

/*
 * Writes small device backup folders into throwaway homes and checks the name and detail text that
 * DeviceBackupInfo gives the cleanup items pointing at them. The parameterized tests follow the
 * whole path, from property lists on disk through labels() to the finished text, once for each
 * encoding. The failure tests put something unusable where a property list belongs, or replace
 * part of the file layer through DeviceBackupInfo::Files, and check which explanation comes out.
 * The last test calls the text helpers directly and touches no disk.
 */
#include "BackupFixtures.h"
#include "JunkTestSupport.h"

#include "junk/DeviceBackupInfo.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include "support/TestEnvironment.h"

using namespace BackupFixtures;
using JunkTestSupport::s;
using Item = SystemJunkPlan::Item;

namespace {

// The closing claim of a detail text. It follows the other facts after a full stop, as in "iPhone.
// " plus this, or stands alone when there are no other facts.
const QString onlyBackup = QStringLiteral("This is the only backup of this device on this Mac");

// The moment is fixed in UTC, so the day a test expects depends on the zone it passes in and not
// on the zone of the machine.
QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// An item as it looks before labelling. With no name given, the optional name stays unset rather
// than empty, so tests can tell "no name found" from a name that was kept.
Item backupItem(const QString& path, const QString& name = {})
{
    Item item;
    item.path = path;
    item.category = JunkCategory::deviceBackups;
    item.safety = JunkSafety::review;
    if (!name.isEmpty())
        item.name = name;
    return item;
}

// The parameter is the encoding of the property lists, so each test here runs once on XML and once
// on binary files and must give the same labels.
class DeviceBackupLabels : public ::testing::TestWithParam<Encoding> {
protected:
    TestEnvironment::ThrowawayFolder home{QStringLiteral("/tmp/larkspan-backups-XXXXXX")};
    const QTimeZone sydney{"Australia/Sydney"};

    QList<Item> label(const QList<Item>& items, bool fullDiskAccess = true)
    {
        // The zone is passed explicitly; otherwise the expected backup day would change with the
        // machine running the test.
        return DeviceBackupInfo::labels(items, fullDiskAccess, sydney);
    }
};

} // namespace

TEST_P(DeviceBackupLabels, NamesTheDeviceAndDescribesTheBackup)
{
    // 3 Sept 23:30 UTC is already 4 Sept in Sydney.
    const QString folder = writeBackup(home.path(), s("00008110-001A"),
                                       {{"Device Name", s("  Ann’s iPhone\n")},
                                        {"Display Name", s("Ignored")},
                                        {"Product Type", s("iPhone14,2")},
                                        {"Last Backup Date", utc(2024, 9, 3, 23, 30)},
                                        {"Target Identifier", s("00008110-001A")}},
                                       {{"IsEncrypted", true}}, GetParam());
    // The item arrives named after its folder. The device name replaces that, trimmed of its
    // leading spaces and newline, and wins over the display name.
    const QList<Item> labelled = label({backupItem(folder, s("00008110-001A"))});
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled[0].name, s("Ann’s iPhone"));
    // Sydney is ten hours ahead of UTC on this date, so 23:30 on 3 Sept becomes 09:30 on 4 Sept.
    // The facts are joined by dots, and the claim follows because no other backup was passed in.
    EXPECT_EQ(labelled[0].detail,
              s("iPhone 13 Pro · last backed up 4 Sept 2024 · encrypted. ") + onlyBackup);
    // Everything but the two labels stays.
    Item expected = backupItem(folder);
    expected.name = labelled[0].name;
    expected.detail = labelled[0].detail;
    EXPECT_EQ(labelled[0], expected);
}

TEST_P(DeviceBackupLabels, NameFallbacksAndTheOnlyBackupClaim)
{
    const Encoding encoding = GetParam();
    // Display name only; a product type outside the table; encryption as a number.
    const QString displayOnly = writeBackup(home.path(), s("a"),
                                            {{"Display Name", s("Kitchen iPad")},
                                             {"Product Type", s("iPad13,1")},
                                             {"Unique Identifier", s("DEV-A")}},
                                            {{"IsEncrypted", qint64(1)}}, encoding);
    // No name at all, and the same device as the first in another letter case.
    const QString nameless = writeBackup(home.path(), s("b"),
                                         {{"Device Name", s("   ")}, {"UDID", s("dev-a")}}, {}, encoding);
    // Its own device, told apart by a key of its own.
    const QString single = writeBackup(home.path(), s("c"),
                                       {{"Device Name", s("Old phone")},
                                        {"Product Type", s("IPHONE99,9")},
                                        {"Target Identifier", s("DEV-C")}},
                                       {{"IsEncrypted", false}}, encoding);

    // The first two backups share a device although one names it under "Unique Identifier" and the
    // other under "UDID", since DEV-A and dev-a match without regard to case. Neither may
    // therefore claim to be the only one.
    const QList<Item> labelled = label({backupItem(displayOnly), backupItem(nameless, s("kept")),
                                        backupItem(single)});
    EXPECT_EQ(labelled[0].name, s("Kitchen iPad"));
    // iPad13,1 yields just the family name, and the number 1 does not count as a boolean, so
    // encryption goes unmentioned.
    EXPECT_EQ(labelled[0].detail, s("iPad"));
    // A device name of spaces only counts as none, and the name the item came with survives.
    EXPECT_EQ(labelled[1].name, s("kept"));
    // With no fact to tell and no claim allowed, the detail is absent, not an empty string.
    EXPECT_EQ(labelled[1].detail, std::nullopt);
    // The family is recognised in capitals too, and a backup known to be unencrypted says nothing
    // about encryption.
    EXPECT_EQ(labelled[2].detail, s("iPhone. ") + onlyBackup);

    // One unidentified backup folder withdraws the claim from every backup.
    const QString unidentified = writeBackup(home.path(), s("d"), {{"Device Name", s("Mystery")}}, {}, encoding);
    // The fourth folder has a name but no device identifier, so it might be a second backup of the
    // same device as the third. The claim can then no longer be made for either.
    const QList<Item> withdrawn = label({backupItem(single), backupItem(unidentified)});
    EXPECT_EQ(withdrawn[0].detail, s("iPhone"));
    EXPECT_EQ(withdrawn[1].name, s("Mystery"));
    EXPECT_EQ(withdrawn[1].detail, std::nullopt);
}

TEST_P(DeviceBackupLabels, ItemsNamingAPropertyListAreLabelledFromTheirFolder)
{
    const QString folder = writeBackup(home.path(), s("e"),
                                       {{"Device Name", s("Ann’s iPad")}, {"Target Identifier", s("E")}}, {},
                                       GetParam());
    // The item points at this file, yet the labels must come from the Info.plist beside it.
    JunkTestSupport::writeBytes(folder + s("/Status.plist"), encode({{"IsFullBackup", true}}, GetParam()));
    const QList<Item> labelled = label({backupItem(folder + s("/Status.plist"))});
    EXPECT_EQ(labelled[0].name, s("Ann’s iPad"));
    // There is no product type or backup date here, so the claim stands without a leading full
    // stop.
    EXPECT_EQ(labelled[0].detail, onlyBackup);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, DeviceBackupLabels, ::testing::Values(Encoding::xml, Encoding::binary),
                         [](const auto& info) {
                             // The suffix ends the test's name, as in
                             // NamesTheDeviceAndDescribesTheBackup/Xml. GoogleTest requires these
                             // suffixes to be unique and free of spaces and punctuation.
                             return std::string(info.param == Encoding::xml ? "Xml" : "Binary");
                         });

TEST(DeviceBackupLabelsFailures, UnreadableOrMissingDetailsSayWhy)
{
    TestEnvironment::ThrowawayFolder home(QStringLiteral("/tmp/larkspan-backups-XXXXXX"));
    const QTimeZone zone = QTimeZone::utc();
    const QString missing = backupFolder(home.path(), s("missing"));
    QDir().mkpath(missing);
    const QString oversized = backupFolder(home.path(), s("oversized"));
    // The list is well formed, so it is the 600,000 characters of padding that must get it
    // refused.
    JunkTestSupport::writeBytes(oversized + s("/Info.plist"),
                                encode({{"Device Name", s("Big")}, {"Padding", QString(600000, QLatin1Char('x'))}},
                                       Encoding::xml));
    const QString garbage = backupFolder(home.path(), s("garbage"));
    JunkTestSupport::writeBytes(garbage + s("/Info.plist"), "not a property list");
    const QString folderInstead = backupFolder(home.path(), s("folder"));
    // This creates a folder that bears the property list's name.
    QDir().mkpath(folderInstead + s("/Info.plist"));
    // A pipe where the property list should be must not hold the scan.
    const QString pipe = backupFolder(home.path(), s("pipe"));
    QDir().mkpath(pipe);
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
    // so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe + s("/Info.plist")).constData(), 0600), 0);
    // A link is not followed, even to a sound property list elsewhere.
    const QString target = writeBackup(home.path() + s("/elsewhere"), s("target"),
                                       {{"Device Name", s("Linked")}, {"UDID", s("T")}}, {}, Encoding::xml);
    const QString linked = backupFolder(home.path(), s("linked"));
    QDir().mkpath(linked);
    ASSERT_TRUE(QFile::link(target + s("/Info.plist"), linked + s("/Info.plist")));
    // This item is not a device backup and must come back untouched, whatever happens to the
    // others.
    Item outside;
    outside.path = home.path() + s("/Library/Caches/com.example.app");
    outside.name = s("unchanged");

    // The order matters below: indices 0 to 5 are the broken backups and 6 is the item outside.
    const QList<Item> items = {backupItem(missing), backupItem(oversized),     backupItem(garbage),
                               backupItem(folderInstead), backupItem(pipe), backupItem(linked), outside};
    const QList<Item> granted = DeviceBackupInfo::labels(items, true, zone);
    const QString unreadable = s("Backup details unreadable");
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(granted[index].detail, unreadable) << index;
    // Had the link been followed, the name would be "Linked".
    EXPECT_EQ(granted[5].name, std::nullopt);
    EXPECT_EQ(granted[6], outside);

    // Without Full Disk Access a missing list is put down to the lacking permission, because the
    // system may be hiding it. The oversized file was reachable, so its explanation stays the
    // same.
    const QList<Item> withoutAccess = DeviceBackupInfo::labels(items, false, zone);
    EXPECT_EQ(withoutAccess[0].detail, s("Details need Full Disk Access"));
    EXPECT_EQ(withoutAccess[1].detail, unreadable);
    EXPECT_EQ(withoutAccess[6], outside);
}

TEST(DeviceBackupLabelsFailures, DeniedReadsAndFilesThatGrowAfterTheCheck)
{
    TestEnvironment::ThrowawayFolder home(QStringLiteral("/tmp/larkspan-backups-XXXXXX"));
    const QString folder = writeBackup(home.path(), s("f"), {{"Device Name", s("Phone")}, {"UDID", s("F")}},
                                       {{"IsEncrypted", true}}, Encoding::binary);
    const QString info = folder + s("/Info.plist");

    // Everything here runs as root, so refusals are made by the file layer.
    for (int error : {EACCES, EPERM}) {
        // A default Files does the real reading. Each case replaces one function and leaves the
        // other working, which shows at which step the refusal happens.
        DeviceBackupInfo::Files refusing;
        refusing.status = [error](const QString&) { return DeviceBackupInfo::FileStatus{error}; };
        // A refusal by the system outweighs the argument saying that access was granted.
        EXPECT_EQ(DeviceBackupInfo::read(folder, true, refusing).failure,
                  DeviceBackupInfo::Failure::needsFullDiskAccess);
        DeviceBackupInfo::Files refusingRead;
        // Here the attributes can be read and the refusal comes only with the contents; the
        // outcome must be the same.
        refusingRead.readAll = [error](const QString&, qint64, QByteArray*) { return error; };
        const QList<Item> labelled = DeviceBackupInfo::labels({backupItem(folder)}, true, QTimeZone::utc(), refusingRead);
        EXPECT_EQ(labelled[0].detail, s("Details need Full Disk Access"));
    }
    DeviceBackupInfo::Files failing;
    // EIO is not a refusal of permission, so it counts as unreadable even when access is reported
    // as missing.
    failing.readAll = [](const QString&, qint64, QByteArray*) { return EIO; };
    EXPECT_EQ(DeviceBackupInfo::read(folder, false, failing).failure, DeviceBackupInfo::Failure::unreadable);

    // The size from the attributes passes, the bytes read do not.
    DeviceBackupInfo::Files growing;
    const DeviceBackupInfo::Files real;
    // The real bytes are followed by infoCap spaces, so the result exceeds the cap by the file's
    // own length. This stands for a file that grows between the size check and the read, which
    // load() catches only by checking what it received.
    growing.readAll = [real](const QString& path, qint64 limit, QByteArray* bytes) {
        const int error = real.readAll(path, limit, bytes);
        bytes->append(QByteArray(int(DeviceBackupInfo::infoCap), ' '));
        return error;
    };
    EXPECT_TRUE(std::holds_alternative<DeviceBackupInfo::Loaded::Unreadable>(
        DeviceBackupInfo::load(info, DeviceBackupInfo::infoCap, growing).value));

    // A manifest that cannot be read leaves encryption unknown, not a failure:
    // one too large, or a link to a sound one.
    const QString manifest = folder + s("/Manifest.plist");
    // The sound manifest moves out of the backup so that the second pass has a valid target to
    // link to.
    const QString sound = home.path() + s("/Manifest.plist");
    ASSERT_TRUE(QFile::rename(manifest, sound));
    JunkTestSupport::writeBytes(manifest, QByteArray(9 * 1024 * 1024, ' '));
    // The first pass meets the 9 MiB file, the second a link put in its place.
    for (bool link : {false, true}) {
        if (link) {
            ASSERT_TRUE(QFile::remove(manifest));
            ASSERT_TRUE(QFile::link(sound, manifest));
        }
        const DeviceBackupInfo::Read read = DeviceBackupInfo::read(folder, true);
        ASSERT_TRUE(read.details);
        EXPECT_EQ(read.details->isEncrypted, std::nullopt) << link;
        // The identifier was written as "F"; keys are compared in lower case.
        EXPECT_EQ(read.details->deviceKey, s("f"));
        EXPECT_EQ(read.failure, std::nullopt);
    }
}

TEST(DeviceBackupText, ModelsDaysAndSentences)
{
    struct ModelCase {
        const char* type;
        std::optional<QString> model;
    };
    // The cases cover a table match, surrounding spaces, an unknown number that falls back to the
    // family name in either case, and devices that are neither iPhone nor iPad, which get no
    // model.
    const std::vector<ModelCase> models = {
        {"iPhone14,2", s("iPhone 13 Pro")}, {" iPhone17,4 ", s("iPhone 16 Plus")},
        {"iPhone12,8", s("iPhone SE (2nd generation)")}, {"iphone99,1", s("iPhone")},
        {"IPHONE1,1", s("iPhone")}, {"iPad8,1", s("iPad")}, {"iPod9,1", std::nullopt},
        {"Watch6,1", std::nullopt},
    };
    for (const ModelCase& row : models)
        EXPECT_EQ(DeviceBackupInfo::modelName(s(row.type)), row.model) << row.type;
    // Pins the size of the table, so adding or dropping a model means changing this number as
    // well.
    EXPECT_EQ(DeviceBackupInfo::knownModels().size(), 31);

    const QTimeZone newYork("America/New_York");
    EXPECT_EQ(DeviceBackupInfo::day(utc(2024, 9, 3, 23, 30), QTimeZone::utc()), s("3 Sept 2024"));
    // New York is five hours behind in winter, so 02:00 on 1 January is 21:00 on the last day of
    // the old year.
    EXPECT_EQ(DeviceBackupInfo::day(utc(2025, 1, 1, 2, 0), newYork), s("31 Dec 2024"));
    EXPECT_EQ(DeviceBackupInfo::day(utc(2023, 6, 15, 12, 0), newYork), s("15 June 2023"));
    // A default QTimeZone is invalid. Only the month and year are checked, which leaves open the
    // zone used instead.
    EXPECT_TRUE(DeviceBackupInfo::day(utc(2023, 6, 15, 12, 0), QTimeZone()).endsWith(s(" June 2023")));

    DeviceBackupInfo::Details details;
    EXPECT_EQ(DeviceBackupInfo::sentence(details, false, newYork), std::nullopt);
    EXPECT_EQ(DeviceBackupInfo::sentence(details, true, newYork), onlyBackup);
    // The device name belongs in the item's name, so setting it must leave the sentence unchanged.
    details.deviceName = s("Never in the sentence");
    details.isEncrypted = false;
    details.lastBackup = utc(2023, 7, 2, 12, 0);
    EXPECT_EQ(DeviceBackupInfo::sentence(details, false, newYork), s("last backed up 2 July 2023"));
    details.isEncrypted = true;
    EXPECT_EQ(DeviceBackupInfo::sentence(details, false, newYork), s("last backed up 2 July 2023 · encrypted"));

    EXPECT_EQ(DeviceBackupInfo::plistBool(QVariant(true)), true);
    // Numbers are not taken for booleans, which is why IsEncrypted written as 1 leaves encryption
    // unknown.
    EXPECT_EQ(DeviceBackupInfo::plistBool(QVariant(qint64(1))), std::nullopt);
    EXPECT_EQ(DeviceBackupInfo::plistBool(QVariant(s("true"))), std::nullopt);
    // A number under the key is not turned into "3"; text() answers only for strings.
    EXPECT_EQ(DeviceBackupInfo::text({{s("k"), QVariant(qint64(3))}}, s("k")), std::nullopt);
}

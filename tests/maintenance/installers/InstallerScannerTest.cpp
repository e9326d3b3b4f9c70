/*
 * Builds a throwaway home of real files, scans it, and compares the listed names as one ordered
 * list, so a missing, extra or misplaced row fails the test. The fixture's file helper sets
 * length, allocation and date, which are what the scan judges, sorts and ticks by. Where the disk
 * or the process's rights decide the outcome, a test skips if the machine cannot set up the case.
 * The runtime and the storage traits outlive a single test, so the fixture resets both before and
 * after. The last test touches no disk and checks how a path is shortened for display.
 */
#include "maintenance/installers/InstallerScanner.h"

#include "platform/FileStorageTraits.h"
#include "support/TestEnvironment.h"
#include "support/VolumeType.h"
#include "support/WithoutCapabilities.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestEnvironment::s;

// Taken from the scanner, so kLimit and kLimit - 1 remain the two sides of the boundary if the
// minimum changes.
constexpr qint64 kLimit = InstallerScanner::kArchiveMinimumBytes;

// A home of real files; sizes are allocated without writing them (or left
// as holes), dates set to so many days ago.
class InstallerScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        FileStorageTraits::resetForTesting();
        // Expected paths are built from this resolved form and compared as exact strings with what
        // the scan reports, so both sides must start from the same spelling of the home.
        home = SpaceMapProtection::resolve(folder.path());
    }
    void TearDown() override
    {
        // A probe compares against this test's paths, and fixture mode points at its folder.
        // Neither may carry over to the next test.
        FileStorageTraits::resetForTesting();
        LarkspanRuntime::resetForTesting();
    }

    // `relative`'s bytes name the file (a name need not be UTF-8).
    QString file(const QByteArray& relative, qint64 bytes, double daysAgo = 30, bool sparse = false)
    {
        // Joined as bytes, not as text, so that a byte such as 0xFF reaches the disk unchanged.
        const QByteArray path = QFile::encodeName(home) + '/' + relative;
        QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << path.constData();
        // ftruncate sets the length and leaves a hole; posix_fallocate reserves the blocks. An
        // empty file has to take the first branch, because posix_fallocate refuses a length of 0
        // with EINVAL.
        if (sparse || bytes == 0)
            EXPECT_EQ(::ftruncate(fd, bytes), 0);
        else
            EXPECT_EQ(::posix_fallocate(fd, 0, bytes), 0);
        // A negative age gives a date in the future: -2 becomes now plus 172'800 seconds.
        const qint64 when = QDateTime::currentSecsSinceEpoch() - qint64(daysAgo * 86'400);
        const timespec times[2] = {{when, 0}, {when, 0}};
        // Set after the size, since changing the length would move the modification time back to
        // the present.
        EXPECT_EQ(::futimens(fd, times), 0);
        ::close(fd);
        // For a name that is not UTF-8 this text does not lead back to the file, so the test that
        // makes one ignores the result.
        return QFile::decodeName(path);
    }

    // What du counts for the file: its allocated blocks.
    static qint64 du(const QString& path)
    {
        // lstat, so a link would be measured itself and not its target. st_blocks counts units of
        // 512 bytes whatever the file system's block size: 8 of them are 4096 bytes.
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
        return qint64(st.st_blocks) * 512;
    }

    QStringList names(const QList<InstallerFile>& files) const
    {
        QStringList list;
        for (const InstallerFile& f : files)
            list << f.name;
        return list;
    }

    // Removed by its bytes however a test ends: some names are not UTF-8.
    TestEnvironment::ThrowawayFolder folder;
    QString home;
};

// Installer sizes lie 10'000 bytes apart so that rounding up to blocks keeps them distinct: with
// 4096-byte blocks, 10'000 takes 12'288 and 20'000 takes 20'480. The expected order, largest
// first, therefore has no ties.
TEST_F(InstallerScannerTest, ListsInstallersAndLargeArchivesAtTheTopOfTheFoldersOnly)
{
    file("Downloads/Setup.DMG", 10'000);
    file("Downloads/tool.pkg", 30'000);
    file("Downloads/os.iso", 40'000);
    file("Downloads/Xcode.xip", 50'000);
    file("Downloads/Tools.mpkg", 20'000);
    // The smaller installers here show that the minimum applies to archives. It is held against
    // the length: one byte less is left out, even if both files fill the same number of blocks.
    file("Downloads/big.zip", kLimit);
    file("Downloads/almost.zip", kLimit - 1);
    // From here to the text file, one thing disqualifies each: a suffix that is not at the very
    // end, no content, a leading dot, a subfolder, or another type.
    file("Downloads/setup.dmg.part", 10'000);
    file("Downloads/trailing.dmg.", 10'000);
    file("Downloads/empty.pkg", 0);
    file("Downloads/.hidden.dmg", 10'000);
    file("Downloads/.dmg", 10'000);
    file("Downloads/sub/deep.dmg", 10'000);
    file("Downloads/notes.txt", 10'000);
    file("Downloads/-rf.dmg", 60'000);
    file("Downloads/two\nlines.pkg", 70'000);
    // A matching suffix is not enough: folders, links and pipes are left out, even a link whose
    // target is listed under its own name.
    QDir().mkpath(home + "/Downloads/Bundle.pkg/Contents");
    QDir().mkpath(home + "/Downloads/Folder.mpkg");
    ASSERT_TRUE(QFile::link(home + "/Downloads/os.iso", home + "/Downloads/link.dmg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(home + "/Downloads/pipe.dmg").constData(), 0644), 0);
    // Names whose bytes text cannot carry: they could never be moved by it.
    file("Downloads/bad\xff.dmg", 80'000);
    // If decoding dropped the leading byte-order mark, this would read as Setup.DMG and stand for
    // the other file of that name.
    file("Downloads/\xEF\xBB\xBFSetup.DMG", 90'000);

    const QList<InstallerFile> found = InstallerScanner::scan(home);
    EXPECT_EQ(names(found), (QStringList{"big.zip", "two\nlines.pkg", "-rf.dmg", "Xcode.xip", "os.iso", "tool.pkg",
                                         "Tools.mpkg", "Setup.DMG"}));
    const InstallerFile& setup = found.last();
    EXPECT_EQ(setup.path, home + "/Downloads/Setup.DMG");
    EXPECT_EQ(setup.source, "Downloads");
    EXPECT_EQ(setup.bytes, double(du(setup.path)));
    EXPECT_GE(setup.bytes, 10'000);
    EXPECT_EQ(setup.displayPath(home), "~/Downloads");
    ASSERT_TRUE(setup.modified);
    // The clock has moved on since the file was dated, hence a tolerance of ten minutes.
    EXPECT_NEAR(double(setup.modified->secsTo(QDateTime::currentDateTimeUtc())), 30 * 86'400.0, 600); // however slow the run
    EXPECT_EQ(found.first().bytes, double(du(found.first().path)));
    EXPECT_GE(found.first().bytes, double(kLimit));
}

// A sparse archive of exactly the minimum (the demo home's) is listed by its
// length, and counts the room it takes, as du and the Disk Map count it:
// rows, order and totals all go by that.
TEST_F(InstallerScannerTest, SizesAreTheRoomEachFileTakes)
{
    const QString hollow = file("Downloads/site-export.zip", kLimit, 30, true);
    const QString image = file("Downloads/PhotoTool.dmg", 3 << 20);
    const QString holed = file("Desktop/backup.zip", kLimit + 1, 30, true);
    {
        QFile write(holed);
        // ReadWrite keeps the existing length; WriteOnly alone would truncate the file and lose
        // the hole.
        ASSERT_TRUE(write.open(QIODevice::ReadWrite));
        ASSERT_TRUE(write.seek(kLimit / 2));
        // These bytes give backup.zip some blocks of its own, which puts it ahead of the wholly
        // hollow site-export.zip.
        ASSERT_EQ(write.write(QByteArray(8192, 'x')), 8192);
    }
    ASSERT_FALSE(TestEnvironment::volumeTypeOf(home).empty());
    if (!TestEnvironment::reportsAllocation(home))
        GTEST_SKIP() << "the temporary folder is on " << TestEnvironment::volumeTypeOf(home)
                     << ", which reports no allocation of its own";
    // The expected order needs both archives to take far less room than the 3 MiB image.
    ASSERT_LT(du(hollow) + du(holed), qint64(1) << 20) << "this file system fills holes";

    const QList<InstallerFile> found = InstallerScanner::scan(home);
    ASSERT_EQ(names(found), (QStringList{"PhotoTool.dmg", "backup.zip", "site-export.zip"}));
    EXPECT_EQ(found.at(0).bytes, double(du(image)));
    EXPECT_GE(found.at(0).bytes, double(3 << 20));
    EXPECT_EQ(found.at(1).bytes, double(du(holed)));
    EXPECT_GT(found.at(1).bytes, 0);
    EXPECT_EQ(found.at(2).bytes, double(du(hollow)));
}

TEST_F(InstallerScannerTest, FoldersInTheirOrderEqualSizesInTheOrderFound)
{
    // Written in the reverse of the folder order, so the order of creation cannot produce the
    // expected result by chance.
    file("Library/Mobile Documents/com~apple~CloudDocs/Downloads/cloud.dmg", 5'000);
    file("Library/Caches/Homebrew/downloads/abc--tool.pkg", 5'000);
    file("Desktop/desk.dmg", 5'000);
    file("Downloads/down.dmg", 5'000);
    file("Desktop/large.iso", 9'000);

    const QList<InstallerScanner::Location> places = InstallerScanner::locations(home);
    QStringList placeNames;
    for (const InstallerScanner::Location& place : places)
        placeNames << place.name;
    EXPECT_EQ(placeNames, (QStringList{"Downloads", "Desktop", "Homebrew cache", "iCloud Drive"}));
    EXPECT_EQ(places.at(3).path, home + "/Library/Mobile Documents/com~apple~CloudDocs/Downloads");

    // Size comes first, so large.iso leads although Desktop is the second folder. The four equal
    // files keep the order of their folders.
    const QList<InstallerFile> found = InstallerScanner::scan(home);
    EXPECT_EQ(names(found), (QStringList{"large.iso", "down.dmg", "desk.dmg", "abc--tool.pkg", "cloud.dmg"}));
    QStringList sources;
    for (const InstallerFile& f : found)
        sources << f.source;
    EXPECT_EQ(sources, (QStringList{"Desktop", "Downloads", "Desktop", "Homebrew cache", "iCloud Drive"}));

    // Only the folders that exist are searched.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(home + "/Desktop")));
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(home + "/Library")));
    ASSERT_EQ(InstallerScanner::locations(home).size(), 1);
    EXPECT_EQ(names(InstallerScanner::scan(home)), QStringList{"down.dmg"});
}

TEST_F(InstallerScannerTest, FilesUnderFourteenDaysOldStartUnticked)
{
    // The scan reads the clock later than this helper does, so a file dated 14 days back is at
    // least that old by then.
    file("Downloads/fresh.dmg", 1'000, 13);
    file("Downloads/fortnight.dmg", 2'000, 14);
    file("Downloads/old.dmg", 3'000, 200);
    file("Downloads/ahead.dmg", 4'000, -2); // a date ahead of the clock
    QHash<QString, bool> ticks;
    for (const InstallerFile& f : InstallerScanner::scan(home))
        ticks.insert(f.name, f.isSelected);
    EXPECT_EQ(ticks, (QHash<QString, bool>{{"fresh.dmg", false}, {"fortnight.dmg", true}, {"old.dmg", true},
                                           {"ahead.dmg", false}}));

    // 14 days are 1'209'600 seconds: that age is ticked, one second less is not. An unknown date
    // counts as old enough.
    const QDateTime now(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
    EXPECT_TRUE(InstallerScanner::startsTicked(std::nullopt, now));
    EXPECT_TRUE(InstallerScanner::startsTicked(now.addSecs(-1'209'600), now));
    EXPECT_FALSE(InstallerScanner::startsTicked(now.addSecs(-1'209'599), now));
}

TEST_F(InstallerScannerTest, CloudPlaceholdersAreLeftOut)
{
    const QString offline = file("Downloads/offline.dmg", 1'000);
    const QString dataless = file("Desktop/dataless.pkg", 1'000);
    file("Downloads/here.dmg", 1'000);
    FileStorageTraits::Probe probe;
    // The two probes answer for different files, so either answer alone must be enough to leave a
    // file out.
    probe.notDownloaded = [offline](const QString& path) { return path == offline; };
    probe.dataless = [dataless](const QString& path) { return path == dataless; };
    FileStorageTraits::setForTesting(probe);
    EXPECT_TRUE(InstallerScanner::isPlaceholder(offline));
    EXPECT_TRUE(InstallerScanner::isPlaceholder(dataless));
    EXPECT_EQ(names(InstallerScanner::scan(home)), QStringList{"here.dmg"});
}

TEST_F(InstallerScannerTest, AFolderThatCannotBeListedContributesNothing)
{
    EXPECT_TRUE(InstallerScanner::scan(home).isEmpty()); // none of the folders exists
    file("Downloads/locked.dmg", 1'000);
    file("Desktop/open.dmg", 1'000);
    // Mode 0 does not stop a privileged process, so the scan below runs with capabilities dropped.
    // The mode is put back before the skip, and the last check relies on that to find locked.dmg.
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/Downloads").constData(), 0), 0);
    const QString at = home;
    const std::optional<bool> onlyDesktop = WithoutCapabilities::run([at] {
        const QList<InstallerFile> found = InstallerScanner::scan(at);
        return found.size() == 1 && found.first().name == QLatin1String("open.dmg");
    });
    ::chmod(QFile::encodeName(home + "/Downloads").constData(), 0755);
    if (!onlyDesktop)
        GTEST_SKIP() << "capabilities cannot be dropped here";
    EXPECT_TRUE(*onlyDesktop);

    // A file where a folder belongs is not listed either.
    ASSERT_TRUE(TestEnvironment::removeTree(QFile::encodeName(home + "/Desktop")));
    file("Desktop", 5'000);
    EXPECT_EQ(names(InstallerScanner::scan(home)), QStringList{"locked.dmg"});
}

TEST_F(InstallerScannerTest, FixtureModeSearchesTheFixtureHomeAndShortensIt)
{
    file("Downloads/fixture.dmg", 1'000);
    // Both scan() and displayPath() are then called without a home and must take it from the
    // runtime.
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, {});
    const QList<InstallerFile> found = InstallerScanner::scan();
    ASSERT_EQ(names(found), QStringList{"fixture.dmg"});
    EXPECT_EQ(found.first().displayPath(), "~/Downloads");
}

TEST(InstallerFileTest, TheHomeIsShortenedOnlyAtAFolderBoundary)
{
    // A shared beginning is not enough: /home/u2 continues the name, and /srv/home/u has the home
    // in the middle. A file directly in the home shows as a bare "~".
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/u/Downloads/a.dmg", "~/Downloads"},
        {"/home/u2/Downloads/a.dmg", "/home/u2/Downloads"},
        {"/home/u/a.dmg", "~"},
        {"/home/user/Desktop/b.pkg", "/home/user/Desktop"},
        {"/srv/home/u/Downloads/c.iso", "/srv/home/u/Downloads"},
    };
    for (const auto& c : cases) {
        InstallerFile f;
        f.path = s(c.path);
        EXPECT_EQ(f.displayPath(QStringLiteral("/home/u")), s(c.shown)) << c.path;
    }
    InstallerFile f;
    f.path = QStringLiteral("/home/u/Downloads/a.dmg");
    // With "/" as the home, shortening would put "~" before any absolute path, so nothing is
    // shortened.
    EXPECT_EQ(f.displayPath(QStringLiteral("/")), QStringLiteral("/home/u/Downloads"));
}

} // namespace

/*
 * Checks how an application's last-used date is found and how old it may be before the application
 * counts as unused. AppUsage asks three sources in turn: a cache file written by the engine, the
 * lookup behind ItemLastUsed, then the bundle's own modification time. The parsed cache, the read
 * counter and the replaceable lookup are shared by the whole process, so the fixture resets them
 * around each test. Tests write a cache file, give it a fixed modification time and compare both
 * the date and the number of reads.
 */
#include "LeftoverTestSupport.h"

#include "leftovers/AppUsage.h"
#include "platform/ItemLastUsed.h"
#include "support/StuckPipe.h"
#include "support/TestEnvironment.h"

#include <sys/stat.h>
#include <utime.h>

using namespace LeftoverTestSupport;

namespace {

QDateTime utcSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Gives the file whole-second times so that a change is certain to show. The ASSERT leaves only
// this helper, so a caller goes on after a failure.
void setModified(const QString& path, qint64 seconds)
{
    struct utimbuf times {};
    times.actime = time_t(seconds);
    times.modtime = time_t(seconds);
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

// Starts and ends each test without either cache file, so a record from one test can't answer a
// question in the next.
class UsageTest : public LeftoverTest {
protected:
    QString dotCache() const { return TestEnvironment::home() + s("/.cache/zive/uninstall_app_metadata_v1"); }
    QString libraryCache() const
    {
        return TestEnvironment::home() + s("/Library/Caches/zive/uninstall_app_metadata_v1");
    }
    void SetUp() override
    {
        // The base class sets up first and is torn down last; the steps of this class run in
        // between.
        LeftoverTest::SetUp();
        QFile::remove(dotCache());
        QFile::remove(libraryCache());
        AppUsage::resetForTesting();
        ItemLastUsed::setLookupForTesting({});
    }
    void TearDown() override
    {
        QFile::remove(dotCache());
        QFile::remove(libraryCache());
        AppUsage::resetForTesting();
        ItemLastUsed::setLookupForTesting({});
        LeftoverTest::TearDown();
    }
};

TEST(UsageCacheLines, OnlyPlainDecimalTimesAfterTheBound)
{
    // The lines are split by many kinds of line break, not only by a newline. A time must be plain
    // decimal digits with an optional fraction: a leading space, an exponent, inf, nan and letters
    // are refused. F's 977000000 lies under the bound, while K's 978307200 is still accepted.
    const QString text = s("/Applications/A.app|A|1.0|1700000000\n"
                           "/Applications/B.app|B|2.0|1700000000.5|extra\r\n"
                           "/Applications/C.app|C|3.0\n"
                           "/Applications/D.app|D||\n"
                           "/Applications/E.app|E|x|abc\u2028"
                           "/Applications/F.app|F|x|977000000\u000b"
                           "/Applications/G.app|G|x| 1700000000\f"
                           "/Applications/H.app|H|x|inf\u0085"
                           "/Applications/I.app|I|x|nan\u2029"
                           "/Applications/J.app|J|x|1.7e9\r"
                           "/Applications/K.app|K|x|978307200\n\n\n"
                           "/Applications/A.app|A|1.0|1800000000\n");
    const auto dates = AppUsage::parseEngineCache(text);
    EXPECT_EQ(dates.value(s("/Applications/A.app")), utcSeconds(1800000000)); // a later line wins
    EXPECT_EQ(dates.value(s("/Applications/B.app")).toMSecsSinceEpoch(), 1700000000500);
    EXPECT_EQ(dates.value(s("/Applications/K.app")), utcSeconds(978307200));
    // Only A, B and K are left, which proves that every other line was dropped.
    EXPECT_EQ(dates.size(), 3);
}

TEST_F(UsageTest, EngineCacheThenDesktopRecordThenBundleDate)
{
    TempHome apps;
    const QString a = apps("A.app");
    const QString b = apps("B.app");
    QDir().mkpath(a);
    QDir().mkpath(b);
    setModified(b, 1577836800); // 2020-01-01
    writeBytes(dotCache(), (a + s("|A|1.0|1700000000\n")).toUtf8());

    // The folder was made just now, so the cache record must have won over the bundle's date.
    EXPECT_EQ(AppUsage::lastUsed(a), utcSeconds(1700000000));
    // Another written form of the same path misses the engine's record.
    setModified(a, 1600000000);
    EXPECT_EQ(AppUsage::lastUsed(a + s("/")), utcSeconds(1600000000));

    ItemLastUsed::setLookupForTesting([&](const QString& path) -> std::optional<QDateTime> {
        if (path == b)
            return QDateTime(QDate(1999, 6, 1), QTime(0, 0), Qt::UTC);
        return utcSeconds(1650000000);
    });
    // The lookup's answer for b is thrown away, and the search goes on to the bundle's date
    // instead of giving up.
    EXPECT_EQ(AppUsage::lastUsed(b), utcSeconds(1577836800)); // 1999 is before the bound
    EXPECT_EQ(AppUsage::lastUsed(a + s("/")), utcSeconds(1650000000));
    ItemLastUsed::setLookupForTesting({});

    setModified(b, 900000000);
    // 900000000 is under the bound too, so the last source fails and no date remains.
    EXPECT_EQ(AppUsage::lastUsed(b), std::nullopt);
    EXPECT_EQ(AppUsage::lastUsed(apps("Missing.app")), std::nullopt);
}

TEST_F(UsageTest, CacheFileChoiceAndReloads)
{
    // The two files disagree on purpose: the date returned tells which one was read.
    writeBytes(dotCache(), "/A.app|A|1|1700000000\n");
    writeBytes(libraryCache(), "/A.app|A|1|1750000000\n");
    setModified(dotCache(), 1700000100);
    EXPECT_EQ(AppUsage::lastUsed(s("/A.app")), utcSeconds(1700000000));
    EXPECT_EQ(AppUsage::engineCacheReads(), 1);
    EXPECT_EQ(AppUsage::lastUsed(s("/A.app")), utcSeconds(1700000000));
    EXPECT_EQ(AppUsage::engineCacheReads(), 1); // unchanged: not read again

    writeBytes(dotCache(), "/A.app|A|1|1710000000\n");
    // The new text is as long as the old one, so size alone would not reveal the change; the
    // modification time does.
    setModified(dotCache(), 1700000200); // touched
    EXPECT_EQ(AppUsage::lastUsed(s("/A.app")), utcSeconds(1710000000));
    EXPECT_EQ(AppUsage::engineCacheReads(), 2);

    QFile::remove(dotCache());
    EXPECT_EQ(AppUsage::lastUsed(s("/A.app")), utcSeconds(1750000000));
    EXPECT_EQ(AppUsage::engineCacheReads(), 3);

    // A useless file is looked at again on every call.
    writeBytes(libraryCache(), "nothing useful\n");
    setModified(libraryCache(), 1700000300);
    EXPECT_EQ(AppUsage::lastUsed(s("/A.app")), std::nullopt);
    EXPECT_EQ(AppUsage::lastUsed(s("/A.app")), std::nullopt);
    // Three reads before, plus one for each of the two calls that found no dates.
    EXPECT_EQ(AppUsage::engineCacheReads(), 5);
}

// The engine's cache is another program's file: only a regular file within
// the cap is read; a pipe, a link or a huge file gives no dates, at once.
TEST_F(UsageTest, OnlyARegularCacheFileWithinTheCapIsRead)
{
    const QByteArray line = "/A.app|A|1|1700000000\n";
    const QString elsewhere = TestEnvironment::home() + s("/elsewhere-cache");
    writeBytes(elsewhere, line);
    writeBytes(dotCache(), line);
    // Shows that the line itself is good, so the empty answers below come from the kind or size of
    // the file.
    ASSERT_EQ(AppUsage::engineDates().size(), 1);

    QFile::remove(dotCache());
    makeLink(elsewhere, dotCache());
    AppUsage::resetForTesting();
    EXPECT_TRUE(AppUsage::engineDates().isEmpty()) << "read through a link";

    QFile::remove(dotCache());
    {
        QFile huge(dotCache());
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // A valid line stands at the front, so reading just the first part of the file would also
        // give a date and fail the test.
        huge.write(line);
        ASSERT_TRUE(huge.resize(AppUsage::kCacheReadLimit + 1));
    }
    AppUsage::resetForTesting();
    EXPECT_TRUE(AppUsage::engineDates().isEmpty()) << "read over the cap";

    QFile::remove(dotCache());
    StuckPipe::make(dotCache());
    AppUsage::resetForTesting();
    QHash<QString, QDateTime> dates;
    ASSERT_TRUE(StuckPipe::readerReturns({dotCache()}, [&] { dates = AppUsage::engineDates(); }))
        << "waited on a pipe";
    EXPECT_TRUE(dates.isEmpty());
}

TEST(UsageCutoff, SixCalendarMonthsBack)
{
    const QDateTime august(QDate(2026, 8, 31), QTime(10, 30));
    // February has no 31st, so the day is cut to the month's last one: 28, or 29 in the leap year
    // 2028.
    EXPECT_EQ(AppUsage::unusedCutoff(august), QDateTime(QDate(2026, 2, 28), QTime(10, 30)));
    const QDateTime leap(QDate(2028, 8, 31), QTime(10, 30));
    EXPECT_EQ(AppUsage::unusedCutoff(leap).date(), QDate(2028, 2, 29));
    const QDateTime now = QDateTime::currentDateTime();
    // The clock is read before the call, so the cutoff may come out slightly later; five seconds
    // allow for that.
    EXPECT_LE(AppUsage::unusedCutoff(), now.addMonths(-6).addSecs(5));
}

/*
 * Checks a history of junk removals that is kept as one JSON array in a file below a given folder:
 * its exact format, its limit and its refusal to replace what it cannot read. An append reads the
 * stored entries, puts the new one last, drops the oldest beyond the limit and writes the whole
 * file again. It refuses to run on the GUI thread, so the tests append in the background or from
 * threads of their own, then compare the entries read back or the raw bytes on disk.
 */
#include "system/files/SystemJunkHistory.h"

#include "junk/JunkTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>
#include "support/TestEnvironment.h"

namespace {

using namespace JunkTestSupport;

using Entry = SystemJunkHistoryEntry;
using Kind = SystemJunkHistoryError::Kind;

// The number goes into bytes, trashed and the one deletion, so an entry can be recognised after a
// round trip; the concurrency test reads it back from trashed. Fields not set here keep their
// defaults.
Entry entryNumber(int n)
{
    Entry entry;
    entry.startedAt = s("2024-05-01T09:30:00Z");
    entry.bytes = n;
    entry.trashed = n;
    entry.deletions = {{s("/Users/ann/Library/Caches/item-%1").arg(n), double(n), s("TRASHED"), s("OK")}};
    return entry;
}

// Appends run off the GUI thread, as the program runs them.
Expected<Done, SystemJunkHistoryError> appendOffGui(const Entry& entry, const QString& url, int limit = 200)
{
    // result() blocks until the append has finished, so the caller can look at the file right
    // away.
    return SystemJunkHistory::appendInBackground(entry, url, limit).result();
}

QList<Entry> readEntries(const QString& url)
{
    const auto entries = SystemJunkHistory::read(url);
    // The part after << is evaluated only when the check fails, so error() is not called on a good
    // result. After a failure the empty list lets the caller's comparisons run on.
    EXPECT_TRUE(entries) << entries.error().systemDescription.toStdString();
    return entries ? *entries : QList<Entry>();
}

class SystemJunkHistoryTest : public ::testing::Test {
protected:
    TestEnvironment::ThrowawayFolder dir;
    QString url() const { return SystemJunkHistory::fileURL(dir.path()); }
};

TEST_F(SystemJunkHistoryTest, FirstAppendCreatesTheFolderAndWritesEveryKeyInOrder)
{
    EXPECT_EQ(url(), dir.path() + s("/Library/Application Support/Larkspan/system-junk-history.json"));
    Entry entry;
    // The 450 milliseconds are dropped: 09:30:07.450 is stored as 09:30:07.
    entry.startedAt = Entry::timestamp(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 7, 450), Qt::UTC));
    entry.bytes = 1024;
    entry.trashed = 1;
    entry.failed = 1;
    // The paths hold a quote, a backslash, a newline and a letter outside ASCII, each of which the
    // encoder has to treat in its own way.
    entry.deletions = {{s("/Users/ann/a \"b\"\\c"), 1024, s("TRASHED"), s("OK")},
                       {s("/Users/ann/caf\u00e9\n"), 0.5, s("PROTECTED"), s("FAILED")}};
    entry.landed = {s("/Users/ann/.Trash/a")};

    ASSERT_TRUE(appendOffGui(entry, url()));
    // The raw literal is broken off around \xC3\xA9, the UTF-8 bytes of the accented letter,
    // because escapes have no effect inside it. The bytes fix several rules: slashes are written
    // as \/, the accented letter is not escaped, whole numbers have no fraction, and keys with
    // default values are written too.
    EXPECT_EQ(fileBytes(url()),
              QByteArray(R"([{"startedAt":"2024-05-01T09:30:07Z","bytes":1024,"trashed":1,"removed":0,"failed":1,)"
                         R"("deletions":[{"path":"\/Users\/ann\/a \"b\"\\c","bytes":1024,"mode":"TRASHED","status":"OK"},)"
                         R"({"path":"\/Users\/ann\/caf)" "\xC3\xA9" R"(\n","bytes":0.5,"mode":"PROTECTED","status":"FAILED"}],)"
                         R"("groups":0,"kind":"","left":0,"bytesListed":0,"landed":["\/Users\/ann\/.Trash\/a"]}])"));
    EXPECT_EQ(readEntries(url()), QList<Entry>{entry});
}

TEST_F(SystemJunkHistoryTest, RefusedOnTheGuiThread)
{
    const auto result = SystemJunkHistory::append(entryNumber(1), url(), 200);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::refusedOnGuiThread);
    // The refusal comes before the disk is touched, so no file has been started.
    EXPECT_FALSE(QFileInfo::exists(url()));
}

TEST_F(SystemJunkHistoryTest, KeepsTheNewestEntriesUpToTheLimit)
{
    QList<Entry> full;
    for (int i = 0; i < 200; ++i)
        full.append(entryNumber(i));
    // The full history is written in one go, so that the single append below is what passes the
    // limit.
    writeBytes(url(), *SystemJunkHistory::encode(full));

    ASSERT_TRUE(appendOffGui(entryNumber(200), url()));
    const QList<Entry> entries = readEntries(url());
    ASSERT_EQ(entries.size(), 200);
    // Numbers 0 to 199 and the new 200 make 201 entries, so only number 0 is dropped.
    EXPECT_EQ(entries.first(), entryNumber(1));
    EXPECT_EQ(entries.last(), entryNumber(200));

    // A lower limit trims several at once.
    ASSERT_TRUE(appendOffGui(entryNumber(201), url(), 3));
    // 200 stored entries and the new one make 201; a limit of 3 drops the first 198 of them,
    // numbers 1 to 198.
    EXPECT_EQ(readEntries(url()), (QList<Entry>{entryNumber(199), entryNumber(200), entryNumber(201)}));
}

TEST_F(SystemJunkHistoryTest, MissingOptionalKeysReadAsDefaultsAndAreWrittenBack)
{
    // The first entry lacks the optional keys and has an unknown one. The second gives three of
    // them as null, and its trashed of 3.0 passes as the integer 3, whereas 1.5 is refused in the
    // next test.
    writeBytes(url(), R"([{"startedAt":"2023-01-02T03:04:05Z","bytes":10.5,"trashed":2,"removed":0,"failed":0,)"
                      R"("deletions":[{"path":"/a","bytes":10.5,"mode":"TRASHED","status":"OK"}],"extra":true},)"
                      R"({"startedAt":"x","bytes":0,"trashed":3.0,"removed":0,"failed":0,"deletions":[],)"
                      R"("groups":null,"kind":null,"landed":null}])");
    const QList<Entry> entries = readEntries(url());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).groups, 0);
    EXPECT_EQ(entries.at(0).kind, QString());
    EXPECT_EQ(entries.at(0).left, 0);
    EXPECT_EQ(entries.at(0).bytesListed, 0);
    EXPECT_TRUE(entries.at(0).landed.isEmpty());
    EXPECT_EQ(entries.at(0).deletions.first().path, s("/a"));
    EXPECT_EQ(entries.at(1).trashed, 3);

    Entry emptying = entryNumber(9);
    emptying.kind = s("empty-trash");
    emptying.left = 2;
    emptying.bytesListed = 4096;
    ASSERT_TRUE(appendOffGui(emptying, url()));
    const QByteArray written = fileBytes(url());
    // One for each entry: the two old ones gained the keys they lacked when the file was written
    // again.
    EXPECT_EQ(written.count("\"landed\":"), 3);
    EXPECT_EQ(written.count("\"bytesListed\":"), 3);
    // Unknown keys do not survive an append, since the file is rebuilt from the decoded entries.
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_EQ(readEntries(url()), (QList<Entry>{entries.at(0), entries.at(1), emptying}));
}

TEST_F(SystemJunkHistoryTest, FilesThatDoNotDecodeAreNeverOverwritten)
{
    // startedAt only has to be a string; "t" is no timestamp and is still accepted at the end of
    // this test.
    const char* complete = R"("startedAt":"t","bytes":1,"trashed":1,"removed":0,"failed":0,"deletions":[])";
    const QList<QByteArray> corrupt{
        "[{\"startedAt\":",                                          // cut off
        "{\"entries\":[]}",                                          // not an array
        "[{\"startedAt\":\"t\",\"bytes\":1,\"removed\":0,\"failed\":0,\"deletions\":[]}]", // lacks trashed
        QByteArray("[{") + complete + ",\"kind\":3}]",               // optional key of the wrong type
        QByteArray("[{") + complete + ",\"landed\":[1]}]",
        "[{\"startedAt\":\"t\",\"bytes\":1,\"trashed\":1.5,\"removed\":0,\"failed\":0,\"deletions\":[]}]",
        "[{\"startedAt\":\"t\",\"bytes\":1,\"trashed\":1,\"removed\":0,\"failed\":0,"
        "\"deletions\":[{\"path\":\"/a\",\"bytes\":1,\"mode\":\"TRASHED\"}]}]", // row lacks status
        "[{\"startedAt\":null,\"bytes\":1,\"trashed\":1,\"removed\":0,\"failed\":0,\"deletions\":[]}]",
        "\xff\xfe garbage",
    };
    for (const QByteArray& bytes : corrupt) {
        writeBytes(url(), bytes);
        const auto result = appendOffGui(entryNumber(1), url());
        ASSERT_FALSE(result) << bytes.constData();
        EXPECT_EQ(result.error().kind, Kind::undecodable) << bytes.constData();
        // The append must fail at its read. Taking a damaged file for an empty history would
        // replace every stored entry with the new one.
        EXPECT_EQ(fileBytes(url()), bytes);
        EXPECT_FALSE(SystemJunkHistory::read(url())) << bytes.constData();
    }
    // The well-formed form of the same entry reads.
    writeBytes(url(), QByteArray("[{") + complete + "}]");
    EXPECT_TRUE(appendOffGui(entryNumber(1), url()));
}

TEST_F(SystemJunkHistoryTest, AnEmptyFileStartsANewHistory)
{
    // Zero bytes are not valid JSON either, but unlike the damaged files above they count as a
    // history without entries.
    writeBytes(url(), QByteArray());
    ASSERT_TRUE(appendOffGui(entryNumber(1), url()));
    EXPECT_EQ(readEntries(url()), QList<Entry>{entryNumber(1)});
}

TEST_F(SystemJunkHistoryTest, FailuresLeaveTheDiskAsItWas)
{
    // The folder cannot be made: a file stands where it should be.
    writeBytes(dir.path() + s("/blocked/Library"), "a file");
    const auto noFolder = appendOffGui(entryNumber(1), SystemJunkHistory::fileURL(dir.path() + s("/blocked")));
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().kind, Kind::createFolder);
    EXPECT_EQ(fileBytes(dir.path() + s("/blocked/Library")), QByteArray("a file"));

    // A folder stands where the file should be.
    QDir().mkpath(url());
    const auto folder = appendOffGui(entryNumber(1), url());
    ASSERT_FALSE(folder);
    // The read comes before the write, so the folder is reported as unreadable and not as a failed
    // write.
    EXPECT_EQ(folder.error().kind, Kind::unreadable);
    EXPECT_TRUE(QFileInfo(url()).isDir());

    // The file cannot be created (its name is too long for the file system).
    const QString tooLong = dir.path() + QLatin1Char('/') + QString(300, QLatin1Char('h'));
    const auto unwritable = appendOffGui(entryNumber(1), tooLong);
    ASSERT_FALSE(unwritable);
    // The kind is write, so the read before it let the unusable name pass as a file that is not
    // there yet.
    EXPECT_EQ(unwritable.error().kind, Kind::write);

    // A number JSON cannot carry: the existing file stays as it is.
    const QString other = dir.path() + s("/other.json");
    ASSERT_TRUE(appendOffGui(entryNumber(1), other));
    const QByteArray before = fileBytes(other);
    // JSON has no form for NaN or infinity. The encoding has to fail before the file is opened for
    // writing, or the earlier entry would be lost.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Entry entry = entryNumber(2);
        entry.deletions.first().bytes = bad;
        const auto result = appendOffGui(entry, other);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, Kind::encode);
        EXPECT_EQ(fileBytes(other), before);
    }
    // The pattern also matches names that begin with other.json, so a temporary file left beside
    // it by a failed append would raise the count to 2.
    EXPECT_TRUE(QDir(dir.path()).entryList({s("other.json*")}, QDir::Files | QDir::Hidden).size() == 1);
}

TEST_F(SystemJunkHistoryTest, NeverWrittenThroughALinkAtTheFileOrAtItsFolder)
{
    // Protected files that would read as an empty history.
    const QString protectedFolder = dir.path() + s("/protected");
    writeBytes(protectedFolder + s("/empty.conf"), QByteArray());
    writeBytes(protectedFolder + s("/system-junk-history.json"), "[]");

    QDir().mkpath(QFileInfo(url()).absolutePath());
    ASSERT_TRUE(QFile::link(protectedFolder + s("/empty.conf"), url()));
    const auto throughFile = appendOffGui(entryNumber(1), url());
    ASSERT_FALSE(throughFile);
    // The read before the write already refuses a link at the file.
    EXPECT_EQ(throughFile.error().kind, Kind::unreadable);
    // The link itself is still in place: the append has not swapped it for a regular file.
    EXPECT_TRUE(QFileInfo(url()).isSymLink());

    const QString other = SystemJunkHistory::fileURL(dir.path() + s("/other"));
    // Going up twice stops at Application Support, which leaves the name Larkspan free for the
    // link made next.
    QDir().mkpath(QFileInfo(QFileInfo(other).absolutePath()).absolutePath());
    ASSERT_TRUE(QFile::link(protectedFolder, QFileInfo(other).absolutePath()));
    const auto throughFolder = appendOffGui(entryNumber(1), other);
    ASSERT_FALSE(throughFolder);
    EXPECT_EQ(throughFolder.error().kind, Kind::createFolder);

    EXPECT_EQ(fileBytes(protectedFolder + s("/empty.conf")), QByteArray());
    EXPECT_EQ(fileBytes(protectedFolder + s("/system-junk-history.json")), QByteArray("[]"));
    // Still the two files from above, so nothing was left behind through the folder link, hidden
    // files included.
    EXPECT_EQ(QDir(protectedFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(SystemJunkHistoryTest, ConcurrentAppendsLoseNoEntry)
{
    constexpr int kThreads = 8;
    // 8 threads with 12 entries each make 96, far below the limit of 1000 used below, so an entry
    // that is missing was lost and not trimmed.
    constexpr int kEach = 12;
    std::vector<std::thread> threads;
    std::atomic_int failures = 0;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; what is taken by reference lives until
        // the threads are joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each append reads, changes and rewrites the whole file. If two of them
                // overlapped, both would start from the same list and the later write would drop
                // the other's entry.
                if (!SystemJunkHistory::append(entryNumber(t * kEach + i), url(), 1000))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    const QList<Entry> entries = readEntries(url());
    ASSERT_EQ(entries.size(), kThreads * kEach);
    // The count alone would not notice one entry stored twice in place of another; 96 different
    // numbers rule that out.
    QSet<qint64> seen;
    for (const Entry& entry : entries)
        seen.insert(entry.trashed);
    EXPECT_EQ(seen.size(), kThreads * kEach);
    // Each thread's own entries stay in the order it appended them.
    for (int t = 0; t < kThreads; ++t) {
        qint64 previous = -1;
        for (const Entry& entry : entries) {
            // Thread 2 appended the numbers 24 to 35, and dividing them by 12 gives 2 again.
            if (entry.trashed / kEach == t) {
                EXPECT_GT(entry.trashed, previous);
                previous = entry.trashed;
            }
        }
    }
}

TEST(SystemJunkHistoryFormat, TimestampsAreUtcWholeSecondsWithZ)
{
    // 23:59:59.999 one hour east of UTC is 22:59:59.999 UTC; the fraction is cut off, as rounding
    // would give 23:00:00.
    const QDateTime local(QDate(2024, 12, 31), QTime(23, 59, 59, 999), QTimeZone(3600));
    EXPECT_EQ(Entry::timestamp(local), s("2024-12-31T22:59:59Z"));
}

TEST(SystemJunkHistoryFormat, EncodedEntriesDecodeToThemselves)
{
    Entry entry = entryNumber(7);
    // The sum is not exactly 0.3, so the number must be written with enough digits to come back as
    // the same double.
    entry.bytes = 0.1 + 0.2;
    // Too large for a 64-bit integer, so whole numbers cannot all be written by way of one.
    entry.bytesListed = 1e20;
    entry.groups = 3;
    // The path holds a control character, a tab, a line separator and a character that takes two
    // UTF-16 units. A lost sign on -0.0 would go unnoticed, since it compares equal to 0.0.
    entry.deletions.append({s("/x/\u0001\t\u2028\U0001F600"), -0.0, s("LANDED"), s("OK")});
    const auto bytes = SystemJunkHistory::encode({entry, entryNumber(8)});
    ASSERT_TRUE(bytes);
    const auto decoded = SystemJunkHistory::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (QList<Entry>{entry, entryNumber(8)}));
    // No entries are encoded as an empty array, not as an empty file.
    EXPECT_EQ(*SystemJunkHistory::encode({}), QByteArray("[]"));
}

} // namespace

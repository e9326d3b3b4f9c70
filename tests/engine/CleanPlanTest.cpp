/*
 * Checks how the engine's clean preview becomes a plan of categories and items. parseItemLine
 * reads one path with its note, parse splits a whole text into sections and sorts them, and
 * keepingDeletableItems then removes the paths that may not be deleted. fromRun applies this to a
 * preview file, provided it is fresh, regular, within the cap and valid UTF-8; otherwise the plan
 * has the run's transcript and no categories. scan runs the engine first, so its error is the one
 * returned if the engine cannot be found.
 */
#include "engine/CleanPlan.h"

#include "StandInEngine.h"
#include "engine/ZiveCLI.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/time.h>

using TestEnvironment::ScopedEnv;

namespace {

QString homePath()
{
    return QDir::cleanPath(QDir::homePath());
}

QStringList names(const CleanPlan& plan)
{
    QStringList list;
    for (const CleanPlan::Category& category : plan.categories)
        list.append(category.name);
    return list;
}

QList<double> sizes(const CleanPlan::Category& category)
{
    QList<double> list;
    for (const CleanPlan::Item& item : category.items)
        list.append(item.bytes);
    return list;
}

// Writing also sets the modification time to now, which fromRun compares with the start of the
// run, so setModified has to come after it.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void setModified(const QString& path, const QDateTime& when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    // utimes wants whole seconds and microseconds: 1500 ms becomes 1 s and 500000 microseconds.
    // The first pair is the access time, the second the modification time.
    const timeval times[2] = {{time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)},
                              {time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

} // namespace

TEST(CleanPlanParse, ItemLineNotes)
{
    // Units are powers of 1024, so 1.5 GB is 1610612736. A note of unknown size keeps the figure
    // but clears sizeKnown. A count that is zero, not a number or too large falls back to 1, and
    // in "1 item, 7 items" the plural part sets it. An item counted under another section is
    // neither selected nor added to the total.
    const struct {
        const char* line;
        double bytes;
        bool sizeKnown;
        qint64 count;
        bool selected;
    } cases[] = {
        {"/Library/Logs/y", 0, false, 1, true},
        {"/x  # 2 KB, 3 items", 2048, true, 3, true},
        {"/x  # 1 GB, size unknown", 1073741824, false, 1, true},
        {"/x  # Counted under caches, 4 MB", 4194304, true, 1, false},
        {"/x  # 0 items", 0, false, 1, true},
        {"/x  # some items", 0, false, 1, true},
        {"/x  # 99999999999999999999999 items", 0, false, 1, true},
        {"/x  # 1 item, 7 items", 0, false, 7, true},
        {"/x  # 1.5 GB", 1610612736, true, 1, true},
        {"/x  # 1 MB  # 9 GB", 1048576, true, 1, true}, // after a second separator: ignored
        {"/x  # whatever, 12 ITEMS", 0, false, 1, true}, // "items" is case-sensitive; not a size either
        {"/x # 5 MB", 0, false, 1, true},               // one blank before "#": part of the path
    };
    for (const auto& c : cases) {
        const std::optional<CleanPlan::Item> item = CleanPlan::parseItemLine(QString::fromUtf8(c.line));
        ASSERT_TRUE(item) << c.line;
        EXPECT_EQ(item->bytes, c.bytes) << c.line;
        EXPECT_EQ(item->sizeKnown, c.sizeKnown) << c.line;
        EXPECT_EQ(item->count, c.count) << c.line;
        EXPECT_EQ(item->isSelected, c.selected) << c.line;
        EXPECT_EQ(item->countsInTotal, c.selected) << c.line;
    }

    const std::optional<CleanPlan::Item> tilde = CleanPlan::parseItemLine(QStringLiteral("~/Library/Caches/x  # 2 KB, 3 items"));
    ASSERT_TRUE(tilde);
    EXPECT_EQ(tilde->path, homePath() + QStringLiteral("/Library/Caches/x"));
    // A name after the tilde stands for the home folder of that account; a name with no account
    // leaves the path as written instead of dropping the line.
    EXPECT_EQ(CleanPlan::parseItemLine(QStringLiteral("~root/x"))->path, QStringLiteral("/root/x"));
    EXPECT_EQ(CleanPlan::parseItemLine(QStringLiteral("~no-such-user-here/x"))->path, QStringLiteral("~no-such-user-here/x"));
    EXPECT_FALSE(CleanPlan::parseItemLine(QStringLiteral("Total: 3 GB")));
    EXPECT_FALSE(CleanPlan::parseItemLine(QStringLiteral("=== half header")));

    // The same line parsed twice gives two different items.
    EXPECT_NE(CleanPlan::parseItemLine(QStringLiteral("/x")), CleanPlan::parseItemLine(QStringLiteral("/x")));
}

TEST(CleanPlanParse, SectionsCommentsAndOrder)
{
    // The stamp with month 13 is passed over and the next one taken. Items before the first
    // header, and those under a header with no name, go to a category called Other, which gives
    // three of them. U+2028 and U+0085 end a line just as a newline does.
    const QString file = QStringLiteral(
        "# Clean preview\r\n"
        "# generated 2024-13-01 10:00:00\n"
        "# generated 2024-03-05 14:15:16 by the engine\n"
        "/Users/early/Library/Caches/a  # 1 KB\n"
        "======\n"
        "=== ===\n"
        "\t/Library/Logs/b  # 10 B\n"
        "=== Small ===\n"
        "   /Library/Logs/c  # 10 B\u2028/Library/Logs/d  # 30 B\u0085/Library/Logs/e  # 20 B\n"
        "/Library/Logs/f  # 30 B\n"
        "=== Empty ===\n"
        "=== Large ===\n"
        "/Library/Logs/g  # 1 GB, Counted under Small\n"
        "/Library/Logs/h  # 1 MB\n"
        "progress 50%\n");
    const CleanPlan plan = CleanPlan::parse(file, QStringLiteral("out"));

    EXPECT_EQ(plan.transcript, QStringLiteral("out"));
    ASSERT_TRUE(plan.generatedAt);
    EXPECT_EQ(*plan.generatedAt, QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16)));
    // Sorted by counted total, stable among equals (the empty "Other" and "Empty").
    EXPECT_EQ(names(plan), (QStringList{QStringLiteral("Large"), QStringLiteral("Other"), QStringLiteral("Small"),
                                        QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("Empty")}));
    // The totals in order are 1048576 for Large, 1024, 90 for Small, 10, 0 and 0. The 1 GB of g is
    // left out of Large because its note counts it under Small.
    EXPECT_EQ(plan.categories.at(0).countedTotal(), 1048576);
    // Items go by size, largest first; d and f both have 30 bytes and stay in the order of the
    // text.
    EXPECT_EQ(sizes(plan.categories.at(2)), (QList<double>{30, 30, 20, 10}));
    EXPECT_EQ(plan.categories.at(2).items.at(0).path, QStringLiteral("/Library/Logs/d"));
    EXPECT_EQ(plan.categories.at(2).items.at(1).path, QStringLiteral("/Library/Logs/f"));
    EXPECT_TRUE(plan.categories.at(5).items.isEmpty());
}

TEST(CleanPlanParse, NoStampAndEmptyInput)
{
    const CleanPlan plan = CleanPlan::parse(QStringLiteral("# nothing dated\n\n  \n"), QString());
    EXPECT_FALSE(plan.generatedAt);
    EXPECT_TRUE(plan.categories.isEmpty());
    EXPECT_EQ(plan.previewPath, homePath() + QStringLiteral("/.config/zive/clean-list.txt"));
}

TEST(CleanPlanNarrowing, KeepsOnlyDeletableItemsAndNeverReordersSections)
{
    const QString home = QStringLiteral("/Users/ann");
    // Refused here are a path in Documents, the Caches folder itself, a preferences file, a path
    // that climbs out through .., one with a NUL character and a com.apple entry. QStringLiteral
    // takes its length from the literal, so the NUL does not cut the text short.
    const QString file = QStringLiteral(
        "=== Protected ===\n"
        "/Users/ann/Documents/x  # 9 GB\n"
        "/Users/ann/Library/Caches  # 9 GB\n"
        "=== Mixed ===\n"
        "/Users/ann/Library/Preferences/x.plist  # 5 GB\n"
        "/Users/ann/Library/Caches/com.example.a  # 1 KB\n"
        "/Users/ann/Library/Caches/com.example.b/../../../Documents/y  # 1 GB\n"
        "/Users/ann/Library/Caches/\u0000escape  # 1 GB\n"
        "/Library/Caches/com.apple.x  # 1 GB\n"
        "=== Logs ===\n"
        "/Library/Logs/DiagnosticReports/r  # 2 KB\n"
        "=== Empty ===\n");
    const CleanPlan parsed = CleanPlan::parse(file, QStringLiteral("t"));
    const CleanPlan narrowed = parsed.keepingDeletableItems(home);

    // Protected and Empty are dropped because no item is left in them. Mixed comes first for its
    // total as parsed, and stays there although it now holds 1024 bytes against 2048 in Logs.
    EXPECT_EQ(names(narrowed), (QStringList{QStringLiteral("Mixed"), QStringLiteral("Logs")}));
    ASSERT_EQ(narrowed.categories.at(0).items.size(), 1);
    EXPECT_EQ(narrowed.categories.at(0).items.at(0).path, QStringLiteral("/Users/ann/Library/Caches/com.example.a"));
    // Kept as parsed: identifiers, names and paths unchanged; totals not re-sorted.
    EXPECT_EQ(narrowed.categories.at(0).id, parsed.categories.at(1).id);
    EXPECT_EQ(narrowed.transcript, parsed.transcript);
    EXPECT_LT(narrowed.categories.at(0).countedTotal(), 4096);
}

TEST(CleanPlanRun, ReadsOnlyAPreviewThisRunWrote)
{
    const QString home = TestEnvironment::home();
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString preview = folder.filePath(QStringLiteral("clean-list.txt"));
    const QByteArray content = "=== Caches ===\n" + (home + QStringLiteral("/Library/Caches/com.example.a  # 2 KB\n")).toUtf8()
        + "/Users/other/Library/Caches/x  # 1 GB\n";
    writeFile(preview, content);

    // The exit status of 3 does not keep the preview from being read. The transcript joins both
    // outputs with a newline, which is left out when the second is empty.
    const CommandResult run{{QStringLiteral("clean"), QStringLiteral("--dry-run")}, 3, QStringLiteral("a"), QStringLiteral("b")};
    const QDateTime start = QDateTime::currentDateTime();

    // A file 1 s older than the start still counts as written by this run, which allows for coarse
    // file times; one 2.5 s older does not, and then just the transcript is kept.
    setModified(preview, start.addMSecs(-1000));
    CleanPlan plan = CleanPlan::fromRun(run, start, preview, home);
    EXPECT_EQ(plan.transcript, QStringLiteral("a\nb"));
    ASSERT_EQ(plan.categories.size(), 1);
    EXPECT_EQ(plan.categories.at(0).items.size(), 1);
    EXPECT_EQ(plan.previewPath, preview);

    setModified(preview, start.addMSecs(-2500));
    plan = CleanPlan::fromRun(run, start, preview, home);
    EXPECT_TRUE(plan.categories.isEmpty());
    EXPECT_EQ(plan.transcript, QStringLiteral("a\nb"));

    const CommandResult quiet{{}, 0, QStringLiteral("a"), QString()};
    EXPECT_EQ(CleanPlan::fromRun(quiet, start, folder.filePath(QStringLiteral("missing")), home).transcript, QStringLiteral("a"));

    writeFile(preview, QByteArray());
    // The start is put 10 s back from here on so that age cannot be the reason for an empty plan.
    EXPECT_TRUE(CleanPlan::fromRun(run, start.addSecs(-10), preview, home).categories.isEmpty());

    // Invalid UTF-8 counts as unreadable.
    writeFile(preview, content + "/Library/Logs/\xff\xfe  # 1 KB\n");
    EXPECT_TRUE(CleanPlan::fromRun(run, start.addSecs(-10), preview, home).categories.isEmpty());

    // Nothing but a regular file at the path itself, within the cap, is read:
    // a pipe would block, a link could hand over another file.
    QFile::remove(preview);
    ASSERT_EQ(::mkfifo(QFile::encodeName(preview).constData(), 0600), 0);
    EXPECT_TRUE(CleanPlan::fromRun(run, start.addSecs(-10), preview, home).categories.isEmpty());
    QFile::remove(preview);
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.txt"));
    writeFile(elsewhere, content);
    ASSERT_TRUE(QFile::link(elsewhere, preview));
    EXPECT_TRUE(CleanPlan::fromRun(run, start.addSecs(-10), preview, home).categories.isEmpty());
    QFile::remove(preview);
    // A sparse file past the cap takes no space.
    writeFile(preview, content);
    ASSERT_TRUE(QFile::resize(preview, CleanPlan::previewCap + 1));
    EXPECT_TRUE(CleanPlan::fromRun(run, start.addSecs(-10), preview, home).categories.isEmpty());
    // Cutting the file back to its first length restores the same content, and the same call now
    // gives a category: the size alone was the reason before.
    ASSERT_TRUE(QFile::resize(preview, content.size()));
    EXPECT_EQ(CleanPlan::fromRun(run, start.addSecs(-10), preview, home).categories.size(), 1);
}

TEST(CleanPlanParse, LongAndOddLinesNeverCrash)
{
    QString file = QStringLiteral("=== ") + QString(200000, QLatin1Char('=')) + QStringLiteral("\n");
    file += QStringLiteral("/") + QString(300000, QLatin1Char('a')) + QStringLiteral("  #   #  # ,,,,\n");
    file += QStringLiteral("~") + QString(1000, QLatin1Char('/')) + QStringLiteral("\n");
    file += QString(QChar(0xfffd)) + QStringLiteral("  # 1 KB\n\r\r\n\u2029");
    const CleanPlan plan = CleanPlan::parse(file, QString());
    // The two items come from the long path and the run of slashes after the tilde; the line that
    // starts with U+FFFD is no path and adds none.
    ASSERT_EQ(plan.categories.size(), 1);
    EXPECT_EQ(plan.categories.at(0).items.size(), 2);
    EXPECT_TRUE(plan.keepingDeletableItems(QStringLiteral("/Users/ann")).categories.isEmpty());
}

TEST(CleanPlanRun, ScanReadsWhatTheStandInEngineWrote)
{
    TestEnvironment::ThrowawayFolder prefix;
    ASSERT_TRUE(prefix.isValid());
    ZiveCLI engine;
    engine.setOverridePath(StandInEngine::install(prefix.path()));

    const QString home = TestEnvironment::home();
    const QString preview = home + QStringLiteral("/.config/zive/clean-list.txt");
    const auto plan = TestEnvironment::offGuiThread([&] { return CleanPlan::scan(engine, preview, home); });
    ASSERT_TRUE(plan) << plan.error().description().toStdString();
    EXPECT_FALSE(plan->transcript.isEmpty());
    EXPECT_TRUE(plan->generatedAt);
    ASSERT_FALSE(plan->categories.isEmpty());
    for (const CleanPlan::Category& category : plan->categories) {
        for (const CleanPlan::Item& item : category.items)
            EXPECT_TRUE(item.path.startsWith(home + QLatin1Char('/'))) << item.path.toStdString();
    }

    // An engine that cannot be found is the run's own failure.
    ZiveCLI missing(ZiveCLI::Setup{{}, std::chrono::milliseconds(500)});
    missing.setOverridePath(prefix.filePath(QStringLiteral("none")));
    // /bin/false ends at once without output, so a search that asks the user's shell finds no
    // engine installed on this machine.
    ScopedEnv noShell("SHELL", "/bin/false");
    const auto failed = TestEnvironment::offGuiThread([&] { return CleanPlan::scan(missing, preview, home); });
    ASSERT_FALSE(failed);
    // A missing engine has to be an error, not an empty plan, which would read as nothing to
    // clean.
    EXPECT_EQ(failed.error(), ZiveCLIError::notInstalled());
}

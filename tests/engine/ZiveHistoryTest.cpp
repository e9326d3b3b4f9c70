#include "engine/ZiveHistory.h"

#include <gtest/gtest.h>

namespace {

using Session = ZiveHistory::Session;

ZiveHistory decodedHistory(const QByteArray& json)
{
    auto history = ZiveHistory::decode(json);
    EXPECT_TRUE(history.hasValue()) << json.constData();
    return history.hasValue() ? *history : ZiveHistory();
}

Session session(const QString& command, const QString& startedAt, const QString& size)
{
    return Session{.command = command, .startedAt = startedAt, .size = size};
}

// Sessions are written in local time, as the engine prints them.
const QDateTime noon15May(QDate(2024, 5, 15), QTime(12, 0), Qt::LocalTime);

TEST(ZiveHistoryTest, DecodesLogsSessionsAndDeletions)
{
    const ZiveHistory history = decodedHistory(R"({
      "logs": {"operations": "/u/.log/ops.log", "deletions": "/u/.log/del.log"},
      "limit": 200,
      "sessions": [{"command": "clean", "started_at": "2024-05-01 10:00:00",
                    "ended_at": "2024-05-01 10:01:00", "items": 3, "size": "1.5GB",
                    "operation_count": 4, "failed_tasks": 1,
                    "actions": {"removed": 1, "trashed": 2, "skipped": 3, "failed": 4,
                                "rebuilt": 5, "other": 6},
                    "groups": 2, "listed_bytes": 1610612736}],
      "deletions": [{"timestamp": "2024-05-01 10:00:30", "mode": "trash", "status": "ok",
                     "size_kb": 2, "path": "/u/Library/Caches/x"}]
    })");
    EXPECT_EQ(history.logs, (ZiveHistory::Logs{"/u/.log/ops.log", "/u/.log/del.log"}));
    EXPECT_EQ(history.limit, 200);
    ASSERT_EQ(history.sessions.size(), 1);
    EXPECT_EQ(history.sessions.first(),
              (Session{"clean", "2024-05-01 10:00:00", "2024-05-01 10:01:00", 3, "1.5GB", 4, 1,
                       {1, 2, 3, 4, 5, 6}, 2, 1610612736}));
    EXPECT_EQ(history.sessions.first().id(), QStringLiteral("clean-2024-05-01 10:00:00-3-1.5GB"));
    ASSERT_EQ(history.deletions.size(), 1);
    EXPECT_EQ(history.deletions.first(),
              (ZiveHistory::Deletion{"2024-05-01 10:00:30", "trash", "ok", 2, "/u/Library/Caches/x"}));
    EXPECT_EQ(history.deletions.first().sizeKb * 1024, 2048);
    EXPECT_EQ(history.deletions.first().id(), QStringLiteral("2024-05-01 10:00:30-/u/Library/Caches/x"));
}

TEST(ZiveHistoryTest, LenientDefaults)
{
    const ZiveHistory empty = decodedHistory("{}");
    EXPECT_EQ(empty, ZiveHistory());
    EXPECT_EQ(empty.totalFreed(), 0);
    EXPECT_EQ(empty.freedThisMonth(), 0);
    EXPECT_EQ(empty.appsUninstalled(), 0);
    EXPECT_EQ(empty.freedPerDay(14), QList<double>(14, 0.0));

    const ZiveHistory odd = decodedHistory(R"({"logs": "x", "limit": "200",
        "sessions": [{"items": 2.5, "actions": [], "size": 12}], "deletions": {"path": "/x"}})");
    EXPECT_EQ(odd.logs, ZiveHistory::Logs());
    EXPECT_EQ(odd.limit, 0);
    ASSERT_EQ(odd.sessions.size(), 1);
    EXPECT_EQ(odd.sessions.first(), Session());
    EXPECT_EQ(odd.sessions.first().size, QStringLiteral("0B"));
    EXPECT_TRUE(odd.deletions.isEmpty());

    EXPECT_TRUE(decodedHistory(R"({"sessions": [{"command": "clean"}, "clean"]})").sessions.isEmpty());
    EXPECT_TRUE(decodedHistory(R"({"deletions": [{"path": "/a"}, null]})").deletions.isEmpty());
    EXPECT_FALSE(ZiveHistory::decode("[]").hasValue());
}

TEST(ZiveHistoryTest, TotalsAndUninstallCount)
{
    ZiveHistory history;
    history.sessions = {
        session("uninstall", "2024-05-01 10:00:00", "1KB"),
        session("uninstall", "not a date", "2KB"),
        session("Uninstall", "2024-05-01 10:00:00", "1MB"),
        session(" uninstall", "2024-05-01 10:00:00", "lots"),
        Session{.command = "clean"},
    };
    EXPECT_EQ(history.totalFreed(), 1024 + 2048 + 1048576);
    EXPECT_EQ(history.appsUninstalled(), 2);
}

TEST(ZiveHistoryTest, FreedThisMonthFollowsTheLocalCalendar)
{
    ZiveHistory history;
    history.sessions = {
        session("clean", "2024-05-01 00:00:00", "1KB"),    // first moment of the month
        session("clean", "2024-05-31 23:59:59", "2KB"),    // later this month
        session("clean", "2024-04-30 23:59:59", "4KB"),    // last day of the month before
        session("clean", "2023-05-15 12:00:00", "8KB"),    // same month a year earlier
        session("clean", "yesterday", "16KB"),             // unreadable start
        session("clean", "2024-05-10 09:00:00", "bogus"),  // unreadable size
    };
    EXPECT_EQ(history.freedThisMonth(noon15May), 1024 + 2048);
    EXPECT_EQ(history.totalFreed(), 1024 + 2048 + 4096 + 8192 + 16384);
}

TEST(ZiveHistoryTest, FreedPerDayPlacesSessionsOldestFirst)
{
    ZiveHistory history;
    history.sessions = {
        session("clean", "2024-05-15 00:00:00", "1KB"),   // today: last element
        session("clean", "2024-05-15 11:00:00", "1KB"),   // same day adds up
        session("clean", "2024-05-14 23:59:59", "2KB"),   // yesterday
        session("clean", "2024-05-02 08:00:00", "4KB"),   // 13 days ago: first element
        session("clean", "2024-05-01 23:00:00", "8KB"),   // 14 days ago: none
        session("clean", "2024-05-16 00:00:00", "16KB"),  // future: none
        session("clean", "2024-05-15 18:00:00", "32KB"),  // later today still counts as today
        session("clean", "someday", "64KB"),
    };
    QList<double> expected(14, 0.0);
    expected[13] = 1024 + 1024 + 32768;
    expected[12] = 2048;
    expected[0] = 4096;
    EXPECT_EQ(history.freedPerDay(14, noon15May), expected);
    EXPECT_EQ(history.freedPerDay(1, noon15May), QList<double>{1024 + 1024 + 32768});
    EXPECT_TRUE(history.freedPerDay(0, noon15May).isEmpty());
    EXPECT_TRUE(history.freedPerDay(-3, noon15May).isEmpty());
    EXPECT_EQ(history.freedPerDay(14).size(), 14);
}

} // namespace

/*
 * Pins how date texts are read and how durations and ages are worded. Texts with a zone must give
 * the same instant on every machine, while the plain local patterns follow the machine's own zone;
 * unreadable texts give an empty optional. The zone test repeats its cases under several time
 * zones, and the wording tests use fixed inputs so the clock has no say.
 */
#include "design/formats/TimeFormat.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

using TestEnvironment::s;

// Expected values are built in UTC; QDateTime compares instants, so a parsed time may carry
// another offset and still be equal.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

TEST(TimeFormatTest, ParseReadsIsoAndTheLocalPatterns)
{
    EXPECT_EQ(TimeFormat::parse(QStringLiteral("2024-05-01T10:00:00Z")), utc(2024, 5, 1, 10, 0));
    EXPECT_EQ(TimeFormat::parse(QStringLiteral("2024-05-01T10:00:00+0200")), utc(2024, 5, 1, 8, 0));
    EXPECT_EQ(TimeFormat::parse(QStringLiteral("2024-05-01T10:00:00+02:00")), utc(2024, 5, 1, 8, 0));
    // A negative offset lies behind UTC, so it is added: 10:00 and 1:30 make 11:30.
    EXPECT_EQ(TimeFormat::parse(QStringLiteral("2024-05-01T10:00:00-0130")), utc(2024, 5, 1, 11, 30));

    // These patterns name no zone, so the expected value is built in local time as well.
    const QDateTime local(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime);
    EXPECT_EQ(TimeFormat::parse(QStringLiteral("2024-05-01 10:00:00")), local);
    EXPECT_EQ(TimeFormat::parse(QStringLiteral("2024/05/01 10:00:00")), local);

    // Month 13 and hour 25 have the right shape but name no real time, so matching the pattern is
    // not enough.
    for (const char* text : {"May 1, 2024", "", "2024-13-01 10:00:00", "2024-05-01T25:00:00Z", "yesterday"})
        EXPECT_FALSE(TimeFormat::parse(QString::fromUtf8(text)).has_value()) << text;
}

TEST(TimeFormatTest, InternetDatesAreReadAlikeInEveryTimeZone)
{
    for (const auto& [zone, skipped] : TestEnvironment::clockChanges()) {
        SCOPED_TRACE(zone);
        // Set before parsing and held for this turn only, so each zone is tried by itself.
        const TestEnvironment::ScopedTimeZone local(zone);
        const QString digits = skipped.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        // The form says which extras a text may have: a fraction or numeric offset without its
        // flag is refused, and a text with no zone is refused even with both flags. An offset is
        // taken off to reach UTC, so +01:00 expects 3600 seconds less. A trailing newline and an
        // offset of 24 hours are refused too.
        const struct {
            QString text;
            TimeFormat::InternetDateForm form;
            std::optional<QDateTime> expected;
        } cases[] = {
            {digits + s("Z"), {}, skipped},
            {digits + s(".25Z"), {.fraction = true}, skipped.addMSecs(250)},
            {digits + s("+01:00"), {.offset = true}, skipped.addSecs(-3600)},
            {digits + s("-0030"), {.offset = true}, skipped.addSecs(1800)},
            {digits + s(".25Z"), {}, std::nullopt},
            {digits + s("+01:00"), {.fraction = true}, std::nullopt},
            {digits + s("+24:00"), {.offset = true}, std::nullopt},
            {digits + s("Z\n"), {}, std::nullopt},
            {digits, {.fraction = true, .offset = true}, std::nullopt},
        };
        for (const auto& c : cases)
            EXPECT_EQ(TimeFormat::parseInternetDate(c.text, c.form), c.expected) << c.text.toStdString();
        // The engine's dates take the same road.
        EXPECT_EQ(TimeFormat::parse(digits + s("Z")), skipped);
        EXPECT_EQ(TimeFormat::parse(digits + s("+0000")), skipped);
    }
}

TEST(TimeFormatTest, UptimeWordsDaysHoursMinutes)
{
    // Seconds are dropped, not rounded, so 59 gives "0m". From one day on, hours and minutes take
    // two digits: 90061 is 86400 + 3600 + 61, "1d 01h 01m".
    const std::pair<quint64, const char*> cases[] = {
        {59, "0m"},        {3600, "1h 0m"},          {3661, "1h 1m"},
        {86399, "23h 59m"}, {86400, "1d 00h 00m"},    {90061, "1d 01h 01m"},
        {3 * 86400 + 4 * 3600 + 7 * 60, "3d 04h 07m"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TimeFormat::uptime(seconds).toStdString(), text) << seconds;
}

TEST(TimeFormatTest, AgoWordsTheLargestUnit)
{
    // No date at all is shown as a dash.
    EXPECT_EQ(TimeFormat::ago(std::nullopt), QString(QChar(0x2014)));
    const QDateTime now = utc(2024, 6, 15, 12, 0);
    // The largest unit that fits is used, so 14 days read as 2 weeks. Later dates are worded with
    // "in", and so is a difference of zero.
    const std::pair<QDateTime, const char*> cases[] = {
        {now.addSecs(-30), "30\u00a0sec. ago"},  {now.addSecs(-5 * 60), "5\u00a0min. ago"},
        {now.addSecs(-3 * 3600), "3\u00a0hr. ago"}, {now.addDays(-1), "1\u00a0day ago"},
        {now.addDays(-3), "3\u00a0days ago"},     {now.addDays(-14), "2\u00a0wk. ago"},
        {now.addMonths(-2), "2\u00a0mo. ago"},    {now.addYears(-3), "3\u00a0yr. ago"},
        {now.addSecs(600), "in 10\u00a0min."},    {now, "in 0\u00a0sec."},
    };
    for (const auto& [date, text] : cases)
        EXPECT_EQ(TimeFormat::ago(date, now).toStdString(), text);
}

} // namespace

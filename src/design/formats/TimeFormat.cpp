/*
 * Reads timestamps and words durations and relative times. parse() tries the strict internet form
 * first, which yields UTC, then two patterns read as local time. The shorter ago() supplies the
 * current time to the longer one, which picks its unit from calendar months and, below one month,
 * from elapsed seconds. An unreadable text gives an empty optional, not an invalid date.
 */
#include "design/formats/TimeFormat.h"

#include "design/formats/FigureText.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <cstdlib>

namespace TimeFormat {

namespace {

std::optional<QDateTime> parseLocalPattern(const QString& text, const QString& format)
{
    // The format names no zone, so the result is in local time.
    const QDateTime parsed = QDateTime::fromString(text, format);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

std::optional<QDateTime> parseInternetDate(const QString& text, InternetDateForm form)
{
    // Anchored at both ends, so surrounding text fails. Group 7 is the fraction, 8 the whole zone,
    // and 9 to 11 the offset's sign, hours and minutes.
    static const QRegularExpression pattern(QStringLiteral(
        R"(\A([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\.([0-9]{1,9}))?)"
        R"((Z|([+-])([0-9]{2}):?([0-9]{2}))\z)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString fraction = m.captured(7);
    const bool zulu = m.captured(8) == QLatin1String("Z");
    // A well-formed text is still refused when the form does not admit it; "+00:00" counts as an
    // offset, not as "Z".
    if ((!fraction.isEmpty() && !form.fraction) || (!zulu && !form.offset))
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is padded, then cut to three digits, not rounded: "5" gives 500 ms, "1239"
    // gives 123, and none gives 0.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     QString(fraction + QStringLiteral("00")).left(3).toInt());
    // The pattern checks digits alone; this turns away dates such as 30 February and a seconds
    // field of 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (!zulu) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "-0130" gives -5400 seconds, so 10:00 there becomes 11:30 in UTC.
        offset = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

std::optional<QDateTime> parse(const QString& text)
{
    // The engine's zoned pattern ("…T10:00:00+0200" or "…Z") is an internet
    // date-time too, read by the same parser: never through local time.
    if (auto iso = parseInternetDate(text, {.fraction = false, .offset = true}))
        return iso;
    static const std::array<QString, 2> localPatterns{QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                                      QStringLiteral("yyyy/MM/dd HH:mm:ss")};
    for (const QString& pattern : localPatterns) {
        if (auto local = parseLocalPattern(text, pattern))
            return local;
    }
    return std::nullopt;
}

QString uptime(quint64 seconds)
{
    // Leftover seconds are dropped: 274020 gives "3d 04h 07m" and 59 gives "0m". Hours and minutes
    // are padded just in the form with days.
    const quint64 d = seconds / 86400;
    const quint64 h = (seconds % 86400) / 3600;
    const quint64 m = (seconds % 3600) / 60;
    if (seconds >= 86400) {
        return QStringLiteral("%1d %2h %3m")
            .arg(d)
            .arg(h, 2, 10, QLatin1Char('0'))
            .arg(m, 2, 10, QLatin1Char('0'));
    }
    if (seconds >= 3600)
        return QStringLiteral("%1h %2m").arg(h).arg(m);
    return QStringLiteral("%1m").arg(m);
}

QString ago(const std::optional<QDateTime>& date)
{
    return ago(date, QDateTime::currentDateTime());
}

QString ago(const std::optional<QDateTime>& date, const QDateTime& now)
{
    if (!date || !date->isValid())
        return QString(QChar(0x2014));

    // The largest calendar unit that fits, as the platform's abbreviated
    // relative formatter words it in English.
    const qint64 delta = date->secsTo(now); // positive: in the past
    const bool past = delta >= 0;
    const qint64 span = std::llabs(delta);
    // Ordering the two dates first keeps the month count from going negative for future times.
    const QDate earlier = (past ? *date : now).toLocalTime().date();
    const QDate later = (past ? now : *date).toLocalTime().date();
    int months = (later.year() - earlier.year()) * 12 + (later.month() - earlier.month());
    // A month counts once its day is reached: 31 January to 1 March is 1 month, while 31 January
    // to 28 February is 0 and falls through to "4 wk."
    if (later.day() < earlier.day())
        --months;

    qint64 count = 0;
    QString unit;
    if (months >= 12) {
        // Each division drops the remainder, so 23 months read "1 yr." and 13 days "1 wk."
        count = months / 12;
        unit = QStringLiteral("yr.");
    } else if (months >= 1) {
        count = months;
        unit = QStringLiteral("mo.");
    } else if (span >= 7 * 86400) {
        count = span / (7 * 86400);
        unit = QStringLiteral("wk.");
    } else if (span >= 86400) {
        count = span / 86400;
        unit = count == 1 ? QStringLiteral("day") : QStringLiteral("days");
    } else if (span >= 3600) {
        count = span / 3600;
        unit = QStringLiteral("hr.");
    } else if (span >= 60) {
        count = span / 60;
        unit = QStringLiteral("min.");
    } else {
        count = span;
        unit = QStringLiteral("sec.");
    }
    const QString amount = FigureText::withUnit(QString::number(count), unit);
    // A difference of zero seconds takes the future wording, "in 0 sec."
    return past && delta != 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace TimeFormat

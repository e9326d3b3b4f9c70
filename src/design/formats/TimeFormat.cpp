#include "design/formats/TimeFormat.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <cstdlib>

namespace TimeFormat {

namespace {

// yyyy-MM-ddTHH:mm:ss with "Z" or a numeric offset, with or without colon;
// no fractional seconds (the engine never prints them, and the reader it was
// written against refuses them too).
std::optional<QDateTime> parseIso8601(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|[+-]\d{2}:?\d{2})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    const QString zone = m.captured(7);
    if (zone != QLatin1String("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

std::optional<QDateTime> parseLocalPattern(const QString& text, const QString& format)
{
    const QDateTime parsed = QDateTime::fromString(text, format);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

std::optional<QDateTime> parse(const QString& text)
{
    if (auto iso = parseIso8601(text))
        return iso;
    static const std::array<QString, 3> patterns{QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                                 QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
                                                 QStringLiteral("yyyy/MM/dd HH:mm:ss")};
    if (auto local = parseLocalPattern(text, patterns[0]))
        return local;
    // The zoned pattern: a numeric offset without colon ("+0200") or "Z".
    static const QRegularExpression zoned(QStringLiteral(R"(^(.{19})(Z|[+-]\d{4})$)"));
    const QRegularExpressionMatch m = zoned.match(text);
    if (m.hasMatch()) {
        if (auto base = parseLocalPattern(m.captured(1), patterns[1])) {
            const QString zone = m.captured(2);
            int offset = 0;
            if (zone != QLatin1String("Z")) {
                const int hours = zone.mid(1, 2).toInt();
                const int minutes = zone.mid(3, 2).toInt();
                offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
            }
            return QDateTime(base->date(), base->time(), Qt::OffsetFromUTC, offset).toUTC();
        }
    }
    return parseLocalPattern(text, patterns[2]);
}

QString uptime(quint64 seconds)
{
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
    const QDate earlier = (past ? *date : now).toLocalTime().date();
    const QDate later = (past ? now : *date).toLocalTime().date();
    int months = (later.year() - earlier.year()) * 12 + (later.month() - earlier.month());
    if (later.day() < earlier.day())
        --months;

    qint64 count = 0;
    QString unit;
    if (months >= 12) {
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
    const QString amount = QString::number(count) + QLatin1Char(' ') + unit;
    return past && delta != 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace TimeFormat

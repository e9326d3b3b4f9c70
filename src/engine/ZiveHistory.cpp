/*
 * Decodes the engine's history and computes figures from it: bytes freed in total, this month and
 * per day, a count of uninstall sessions, and lists sorted newest first. The byte figures all add
 * up Session::bytes(). Dates stay text in the records and are parsed when a figure or a sort needs
 * them. A session with an unreadable date is left out of the month and day figures but still
 * counts in the total.
 */
#include "engine/ZiveHistory.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/TimeFormat.h"

#include <algorithm>
#include <limits>

ZiveHistory::Logs ZiveHistory::Logs::fromJson(const LenientJson& json)
{
    return {.operations = json.text("operations"), .deletions = json.text("deletions")};
}

ZiveHistory::Session::Actions ZiveHistory::Session::Actions::fromJson(const LenientJson& json)
{
    return {
        .removed = json.integer("removed"),
        .trashed = json.integer("trashed"),
        .skipped = json.integer("skipped"),
        .failed = json.integer("failed"),
        .rebuilt = json.integer("rebuilt"),
        .other = json.integer("other"),
    };
}

QString ZiveHistory::Session::id() const
{
    const QChar dash(QLatin1Char('-'));
    // Built from content alone, so the same session keeps its id when the history is decoded
    // again: "clean", "T", 3 and "1GB" give "clean-T-3-1GB".
    return command + dash + startedAt + dash + QString::number(items) + dash + size;
}

double ZiveHistory::Session::bytes() const
{
    // An exact count wins over the display text, which is parsed otherwise; a text that can't be
    // parsed counts as 0. fromJson() does not set exactBytes.
    return exactBytes.value_or(ByteFormat::parse(size).value_or(0));
}

ZiveHistory::Session ZiveHistory::Session::fromJson(const LenientJson& json)
{
    return {
        .command = json.text("command"),
        .startedAt = json.text("startedAt"),
        .endedAt = json.text("endedAt"),
        .items = json.integer("items"),
        .size = json.text("size", QStringLiteral("0B")),
        .operationCount = json.integer("operationCount"),
        .failedTasks = json.integer("failedTasks"),
        .actions = json.record<Actions>("actions"),
        .groups = json.integer("groups"),
        .listedBytes = json.number("listedBytes"),
    };
}

QString ZiveHistory::Deletion::id() const
{
    return timestamp + QLatin1Char('-') + path;
}

ZiveHistory::Deletion ZiveHistory::Deletion::fromJson(const LenientJson& json)
{
    return {
        .timestamp = json.text("timestamp"),
        .mode = json.text("mode"),
        .status = json.text("status"),
        .sizeKb = json.number("sizeKb"),
        .path = json.text("path"),
    };
}

ZiveHistory ZiveHistory::fromJson(const LenientJson& json)
{
    return {
        .logs = json.record<Logs>("logs"),
        .limit = json.integer("limit"),
        .sessions = json.records<Session>("sessions"),
        .deletions = json.records<Deletion>("deletions"),
    };
}

Expected<ZiveHistory, JsonDecodeError> ZiveHistory::decode(const QByteArray& json)
{
    return LenientJson::decode<ZiveHistory>(json);
}

double ZiveHistory::totalFreed() const
{
    double total = 0;
    for (const Session& session : sessions)
        total += session.bytes();
    return total;
}

double ZiveHistory::freedThisMonth() const
{
    return freedThisMonth(QDateTime::currentDateTime());
}

double ZiveHistory::freedThisMonth(const QDateTime& now) const
{
    // Both dates are taken in local time, so the month follows the user's calendar: a session
    // started on 31 May at 23:30 UTC belongs to June in a zone two hours ahead.
    const QDate today = now.toLocalTime().date();
    double total = 0;
    for (const Session& session : sessions) {
        const std::optional<QDateTime> started = TimeFormat::parse(session.startedAt);
        if (!started)
            continue;
        const QDate day = started->toLocalTime().date();
        // The year is compared too, or the same month of an earlier year would be added.
        if (day.year() == today.year() && day.month() == today.month())
            total += session.bytes();
    }
    return total;
}

QList<double> ZiveHistory::freedPerDay(int days) const
{
    return freedPerDay(days, QDateTime::currentDateTime());
}

// Returns one sum per calendar day, oldest first and today last; days without sessions stay 0.
QList<double> ZiveHistory::freedPerDay(int days, const QDateTime& now) const
{
    // A list can't be created with a negative size, and zero days have nothing to show.
    if (days <= 0)
        return {};
    const QDate today = now.toLocalTime().date();
    QList<double> perDay(days, 0.0);
    for (const Session& session : sessions) {
        const std::optional<QDateTime> started = TimeFormat::parse(session.startedAt);
        if (!started)
            continue;
        // Counts calendar days, not spans of 24 hours: at 00:10, a session from 23:50 the evening
        // before is one day ago.
        const qint64 daysAgo = started->toLocalTime().date().daysTo(today);
        // A start date in the future gives a negative number and would index past the end of the
        // list.
        if (daysAgo < 0 || daysAgo >= days)
            continue;
        // With 7 days, today goes to index 6 and six days ago to index 0; seven days ago was
        // skipped above.
        perDay[days - 1 - daysAgo] += session.bytes();
    }
    return perDay;
}

qint64 ZiveHistory::appsUninstalled() const
{
    qint64 count = 0;
    for (const Session& session : sessions) {
        // Adds 1 for each uninstall session; the session's items are not read.
        if (session.command == QLatin1String("uninstall"))
            ++count;
    }
    return count;
}

namespace {

// Sorts sessions and deletions alike, with the member pointer naming the field that holds the date
// text. Items dated none, 10, 20 and 10 come out as 20, 10, 10 and none.
template <typename Item>
void sortByDate(QList<Item>& items, QString Item::*dateText)
{
    // Dates read once; undated items count as the most distant past.
    QList<std::pair<qint64, Item>> keyed;
    keyed.reserve(items.size());
    for (Item& item : items) {
        const std::optional<QDateTime> date = TimeFormat::parse(item.*dateText);
        // The date text was read above, before the item is moved away here; afterwards the source
        // list holds only moved-from items.
        keyed.append({date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), std::move(item)});
    }
    // Stable, so items with the same date, and the undated ones at the end, keep the order they
    // came in.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    items.clear();
    for (auto& entry : keyed)
        items.append(std::move(entry.second));
}

} // namespace

void ZiveHistory::sortNewestFirst(QList<Session>& sessions)
{
    sortByDate(sessions, &Session::startedAt);
}

void ZiveHistory::sortNewestFirst(QList<Deletion>& deletions)
{
    sortByDate(deletions, &Deletion::timestamp);
}

#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Points in time and durations: the engine's timestamps read, uptimes and
// relative times worded. Free of shared state; any thread.
namespace TimeFormat {

// What an internet date-time may hold besides whole seconds and "Z".
struct InternetDateForm {
    bool fraction = false; // "…:00.5Z": a fraction of a second, kept to the millisecond
    bool offset = false;   // "+02:00", "-0130": a numeric offset instead of "Z"
};

// An ISO 8601 internet date-time ("2025-03-30T02:30:00Z"), as a time in UTC.
// Every date text written in UTC is read here: the time is built from its
// digits and offset alone, never through the local time zone, so a time the
// local clock skips at a daylight-saving change reads like any other.
std::optional<QDateTime> parseInternetDate(const QString& text, InternetDateForm form = {});

// ISO 8601 internet date-time first (whole seconds, "Z" or an offset), then
// the local-time patterns the engine is known to print.
std::optional<QDateTime> parse(const QString& text);

// "3d 04h 07m", "5h 3m", "0m".
QString uptime(quint64 seconds);

// A past moment relative to now in abbreviated words ("5 min. ago"); "—"
// without a date.
QString ago(const std::optional<QDateTime>& date);
QString ago(const std::optional<QDateTime>& date, const QDateTime& now);

} // namespace TimeFormat

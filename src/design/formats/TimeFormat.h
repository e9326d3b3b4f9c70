#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Points in time and durations: the engine's timestamps read, uptimes and
// relative times worded. Free of shared state; any thread.
namespace TimeFormat {

// ISO 8601 internet date-time first, then the three local-time patterns the
// engine is known to print.
std::optional<QDateTime> parse(const QString& text);

// "3d 04h 07m", "5h 3m", "0m".
QString uptime(quint64 seconds);

// A past moment relative to now in abbreviated words ("5 min. ago"); "—"
// without a date.
QString ago(const std::optional<QDateTime>& date);
QString ago(const std::optional<QDateTime>& date, const QDateTime& now);

} // namespace TimeFormat

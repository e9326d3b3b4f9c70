/*
 * Turns a finished move into one history entry and hands it to SystemJunkHistory to be appended in
 * the background. entry() does the pairing and adding up without touching the file; record() calls
 * it and starts the write.
 */
#include "bigforgotten/BigForgottenHistory.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

#include <cmath>

using namespace BigForgotten;

namespace BigForgottenHistory {

QString fileURL(const QString& home)
{
    return QDir::cleanPath(home) + QStringLiteral("/Library/Application Support/Larkspan/big-forgotten-history.json");
}

std::optional<SystemJunkHistoryEntry> entry(const QList<MovedPath>& moved, const QList<Candidate>& rows, double now)
{
    if (moved.isEmpty())
        return std::nullopt;
    SystemJunkHistoryEntry made;
    // Now is in seconds; floor cuts it to whole milliseconds, so 12.3456 becomes 12345.
    made.startedAt =
        SystemJunkHistoryEntry::timestamp(QDateTime::fromMSecsSinceEpoch(qint64(std::floor(now * 1000.0)), QTimeZone::utc()));
    made.trashed = moved.size();
    // Pairing is by position, so both lists must be in the same order; stopping at the shorter one
    // keeps both indexes in range.
    for (qsizetype i = 0; i < std::min(moved.size(), rows.size()); ++i) {
        const Candidate& row = rows[i];
        // When the move recorded native bytes, they decide the match against the row's primary
        // path; the text is compared just when there are none.
        const bool primary = moved[i].originalNative.isEmpty()
            ? moved[i].original == row.primaryPath
            : moved[i].originalNative == ItemPath{row.primaryPath, row.primaryNative}.bytes();
        const double bytes = primary && !row.storage.isCloudOnly() ? double(row.storage.bytes()) : 0.0;
        made.bytes += bytes;
        made.deletions.append({moved[i].original, bytes, QStringLiteral("trash"), QStringLiteral("ok")});
    }
    return made;
}

std::optional<QFuture<Expected<Done, SystemJunkHistoryError>>> record(const QList<MovedPath>& moved,
                                                                      const QList<Candidate>& rows, double now,
                                                                      const QString& url)
{
    // An empty move ends here, before any background work is started.
    const std::optional<SystemJunkHistoryEntry> made = entry(moved, rows, now);
    if (!made)
        return std::nullopt;
    return SystemJunkHistory::appendInBackground(*made, url, kLimit);
}

} // namespace BigForgottenHistory

/*
 * Builds the history entry for one startup-item change and queues it for appending to the JSON
 * file at the URL the caller passes in.
 */
#include "startup/StartupHistory.h"

#include <QDir>

namespace StartupHistory {

QString fileURL(const QString& home)
{
    return QDir::cleanPath(home) + QStringLiteral("/Library/Application Support/Larkspan/startup-history.json");
}

SystemJunkHistoryEntry entry(const StartupItems::Change& change)
{
    SystemJunkHistoryEntry entry;
    entry.startedAt = change.at;
    entry.trashed = change.action == QLatin1String("trash") ? 1 : 0;
    // A path that is present wins even when it is an empty string, since value_or() tests presence
    // and not content.
    const QString path = change.plistPath.value_or(change.loginPath.value_or(change.identity));
    entry.deletions = {SystemJunkHistoryEntry::Row{path, 0, change.action, QStringLiteral("ok")}};
    return entry;
}

QFuture<Expected<Done, SystemJunkHistoryError>> record(const StartupItems::Change& change, const QString& url)
{
    return SystemJunkHistory::appendInBackground(entry(change), url, kLimit);
}

} // namespace StartupHistory

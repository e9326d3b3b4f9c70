#pragma once

#include "platform/FileIndex.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace MetadataProbe {

// One large file the index knows.
struct Hit {
    QString path;           // as the index reports it
    qint64 logicalBytes = 0; // 0 when the index gives no size
    bool operator==(const Hit&) const = default;
};

} // namespace MetadataProbe

// Asks the system's file index for large files below a folder: either the
// files with their sizes (a quick first list, shown before a full scan
// finishes), or the last-opened and date-added dates that a scan of the
// file system cannot supply. Each query runs on a short-lived thread of its
// own, waits for the index's initial gathering or for its time limit,
// whichever comes first, and returns plain records. Nothing fails: an index
// that does not answer gives an empty or partial result.
namespace SpotlightIndex {

struct IndexedDates {
    std::optional<QDateTime> lastOpened;
    std::optional<QDateTime> dateAdded;
    bool operator==(const IndexedDates&) const = default;
};

// The files of at least minimumBytes below scope, in the index's order. The
// future finishes within the time limit (plus one waiting slice); the results
// gathered by then are returned even when gathering did not finish.
QFuture<QList<MetadataProbe::Hit>> hits(const QString& scope, qint64 minimumBytes,
                                        std::chrono::milliseconds timeout,
                                        FileIndex::Reader reader = FileIndex::systemReader());

// The dates of the files of at least minimumBytes below the folder, each
// under its path as reported and, when the folder is reached through a
// symbolic link, also under the path spelled with the other form of the
// folder. Blocks the caller (never call it on the GUI thread) for at most
// the time limit plus one second; an index that does not finish gathering
// in time gives an empty map.
QHash<QString, IndexedDates> dates(const QString& folder, qint64 minimumBytes,
                                   std::chrono::milliseconds timeout,
                                   FileIndex::Reader reader = FileIndex::systemReader());

// The keys under which one result of a dates query is stored: the path
// itself, then the same place spelled with the other form of the scope
// (the scope as given, or the folded one with links resolved).
QStringList pathKeys(const QString& path, const QString& scope, const QString& foldedScope);

} // namespace SpotlightIndex

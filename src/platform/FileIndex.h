#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

// Queries of the system's file index: the files below a folder that are at
// least a given size, with a few of their attributes.
//
// This system keeps no such index. The system reader answers every query at
// once with nothing, which the callers already handle: they fall back to what
// their own scans find. The interface stays, so a reader of a real index (or
// a test's stand-in) fits in without touching them.
namespace FileIndex {

// Attribute names of a result.
inline const QString kPath = QStringLiteral("path");            // text
inline const QString kSize = QStringLiteral("size");            // number, logical bytes
inline const QString kLastUsed = QStringLiteral("lastUsed");    // date and time
inline const QString kDateAdded = QStringLiteral("dateAdded");  // date and time

struct Request {
    QString scope;            // the folder searched, as given
    qint64 minimumBytes = 0;  // only files of at least this logical size
    QStringList attributes;   // the attributes asked for, in order; empty: the index's defaults
    bool operator==(const Request&) const = default;
};

// One running query. Its methods are called on the thread that started it.
class Query {
public:
    virtual ~Query() = default;
    // Whether the initial gathering has finished.
    virtual bool isGathered() const = 0;
    // Lets the query work for at most the slice.
    virtual void wait(std::chrono::milliseconds slice) = 0;
    // Freezes the results against live changes.
    virtual void disableUpdates() {}
    virtual void stop() = 0;
    // The results gathered so far, in the index's order. An item is a
    // QVariantMap from attribute name to value, the value's type as the index
    // stores it; anything else in the list is not an item.
    virtual QList<QVariant> results() const = 0;
};

// Starts a query; null when the index cannot start it.
using Reader = std::function<std::unique_ptr<Query>(const Request&)>;

Reader systemReader();

// The stand-in index of a fixture home: a JSON array of records, each with
// "path" (below `home`), "size" (logical bytes), "lastUsed" and "dateAdded"
// (ISO 8601 times, each optional). A query answers the records at or below
// its scope of at least its size, at once. The file is read for each query
// (regular files only, at most 4 MiB); a missing, malformed or oversized file
// answers nothing, and records that are not objects with a relative path that
// stays below the home are skipped.
Reader fixtureReader(const QString& indexFile, const QString& home);
inline constexpr qint64 kFixtureIndexLimit = 4 * 1024 * 1024;

} // namespace FileIndex

#include "system/probes/SpotlightIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>

#include <algorithm>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include <pthread.h>

namespace SpotlightIndex {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The index is given this much time between checks, so that the deadline is
// honoured closely.
constexpr milliseconds kSlice{50};
// A caller of dates() waits this much beyond its time limit for the thread.
constexpr milliseconds kHandOverGrace{1000};

// The folder as a directory path: absolute, without a trailing slash.
QString directoryPath(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

std::unique_ptr<FileIndex::Query> startQuery(const FileIndex::Reader& reader, const FileIndex::Request& request)
{
    return reader ? reader(request) : nullptr;
}

// Lets the query gather until it has finished or the deadline has passed;
// whether it finished.
bool waitForGathering(FileIndex::Query& query, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (query.isGathered())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        query.wait(std::min(kSlice, std::chrono::ceil<milliseconds>(deadline - now)));
    }
}

std::optional<QString> textValue(const QVariantMap& item, const QString& key)
{
    const QVariant value = item.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

qint64 byteValue(const QVariantMap& item, const QString& key)
{
    const QVariant value = item.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return qint64(value.toDouble());
    default:
        return 0;
    }
}

std::optional<QDateTime> dateValue(const QVariantMap& item, const QString& key)
{
    const QVariant value = item.value(key);
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

// Calls the function with each result that is an item with a text path,
// in the index's order; everything else is skipped.
template <typename Function>
void forEachItem(const FileIndex::Query& query, Function&& function)
{
    for (const QVariant& result : query.results()) {
        if (result.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap item = result.toMap();
        if (const std::optional<QString> path = textValue(item, FileIndex::kPath))
            function(*path, item);
    }
}

void nameThisThread(const char* name)
{
    // Linux thread names are at most 15 bytes.
    ::pthread_setname_np(::pthread_self(), name);
}

QList<MetadataProbe::Hit> gather(const QString& scope, qint64 minimumBytes, milliseconds timeout,
                                 const FileIndex::Reader& reader)
{
    const std::unique_ptr<FileIndex::Query> query
        = startQuery(reader, {directoryPath(scope), minimumBytes, {}});
    if (!query)
        return {};
    waitForGathering(*query, timeout);
    query->stop();
    // What was gathered before the deadline counts even when gathering did
    // not finish: a partial first list is better than none.
    QList<MetadataProbe::Hit> hits;
    forEachItem(*query, [&](const QString& path, const QVariantMap& item) {
        hits.append({path, byteValue(item, FileIndex::kSize)});
    });
    return hits;
}

QHash<QString, IndexedDates> gatherDates(const QString& scope, qint64 minimumBytes, milliseconds timeout,
                                         const FileIndex::Reader& reader)
{
    const QString given = directoryPath(scope);
    const QString resolved = QFileInfo(given).canonicalFilePath();
    const QString folded = resolved.isEmpty() ? given : resolved;

    const std::unique_ptr<FileIndex::Query> query = startQuery(
        reader, {given, minimumBytes, {FileIndex::kPath, FileIndex::kLastUsed, FileIndex::kDateAdded}});
    if (!query)
        return {};
    const bool gathered = waitForGathering(*query, timeout);
    query->disableUpdates();
    query->stop();
    // Dates of a half-gathered index would look like "never opened" for the
    // files it had not reached yet, so they are all dropped.
    if (!gathered)
        return {};

    QHash<QString, IndexedDates> dates;
    forEachItem(*query, [&](const QString& path, const QVariantMap& item) {
        const IndexedDates record{dateValue(item, FileIndex::kLastUsed), dateValue(item, FileIndex::kDateAdded)};
        if (!record.lastOpened && !record.dateAdded)
            return;
        for (const QString& key : pathKeys(path, given, folded))
            dates.insert(key, record);
    });
    return dates;
}

// Hands the dates from the query thread to the caller. Shared, so that a
// thread that finishes after its caller gave up stores into a box that still
// exists and that nobody reads any more.
struct DateBox {
    std::mutex lock;
    QHash<QString, IndexedDates> stored;
    std::binary_semaphore done{0};
};

} // namespace

QFuture<QList<MetadataProbe::Hit>> hits(const QString& scope, qint64 minimumBytes, milliseconds timeout,
                                        FileIndex::Reader reader)
{
    QPromise<QList<MetadataProbe::Hit>> promise;
    QFuture<QList<MetadataProbe::Hit>> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), scope, minimumBytes, timeout, reader = std::move(reader)]() mutable {
        nameThisThread("larkspan.spot");
        promise.addResult(gather(scope, minimumBytes, timeout, reader));
        promise.finish();
    }).detach();
    return future;
}

QHash<QString, IndexedDates> dates(const QString& folder, qint64 minimumBytes, milliseconds timeout,
                                   FileIndex::Reader reader)
{
    if (folder.isEmpty())
        return {};
    auto box = std::make_shared<DateBox>();
    std::thread([box, folder, minimumBytes, timeout, reader = std::move(reader)] {
        nameThisThread("larkspan.dates");
        QHash<QString, IndexedDates> gathered = gatherDates(folder, minimumBytes, timeout, reader);
        {
            std::lock_guard lock(box->lock);
            box->stored = std::move(gathered);
        }
        box->done.release();
    }).detach();

    box->done.try_acquire_until(Clock::now() + timeout + kHandOverGrace);
    std::lock_guard lock(box->lock);
    return box->stored;
}

QStringList pathKeys(const QString& path, const QString& scope, const QString& foldedScope)
{
    QStringList keys{path};
    if (scope == foldedScope)
        return keys;
    const auto below = [&](const QString& root) {
        return path == root || path.startsWith(root + QLatin1Char('/'));
    };
    if (below(foldedScope))
        keys.append(scope + path.mid(foldedScope.size()));
    else if (below(scope))
        keys.append(foldedScope + path.mid(scope.size()));
    return keys;
}

} // namespace SpotlightIndex

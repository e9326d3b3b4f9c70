#pragma once

#include <QString>
#include <QtConcurrent/QtConcurrentMap>

#include <optional>
#include <vector>

// The program's one way to size a folder tree by the space its files occupy
// on disk. Synchronous and stateless: call it from background work.
namespace DirectorySize {

// The bytes allocated to regular files under `path`, links never followed or
// counted, hard links counted once per link. With `logicalWhenUnallocated`, a
// file with no allocated blocks (inline data, all holes) counts its length.
// Absent only when the walk cannot start: `path` is not a folder, is a link,
// or cannot be read at all. Unreadable subfolders add nothing.
std::optional<qint64> allocatedBytes(const QString& path, bool logicalWhenUnallocated);

// Maps items in parallel on the global pool, results in item order. Fewer than
// two items run on the calling thread. `transform` must be safe to run
// concurrently.
template <typename T, typename Transform>
auto concurrentMap(const std::vector<T>& items, Transform transform)
    -> std::vector<decltype(transform(items.front()))>
{
    using Result = decltype(transform(items.front()));
    std::vector<Result> results(items.size());
    if (items.size() < 2) {
        for (size_t i = 0; i < items.size(); ++i)
            results[i] = transform(items[i]);
        return results;
    }
    std::vector<size_t> indices(items.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    // Each iteration writes only its own slot, so no lock is needed.
    QtConcurrent::blockingMap(indices, [&](size_t i) { results[i] = transform(items[i]); });
    return results;
}

} // namespace DirectorySize

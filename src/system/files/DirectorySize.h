#pragma once

#include <QString>
#include <QtConcurrent/QtConcurrentMap>

#include <optional>
#include <type_traits>
#include <vector>

// The program's one way to size a folder tree by the space its files occupy
// on disk. Synchronous and stateless: call it from background work.
namespace DirectorySize {

// The bytes the regular files under `path` take on disk, links never
// followed or counted, hard links counted once per link, folders on another
// mount (a volume or a bind mount inside the tree) never entered. Each file
// counts by the one size rule of every screen (FileStorageTraits::countedBytes,
// judged by the root's file system): what its file system allocates, so a
// sparse file counts what du counts; where a file system does not report its
// own allocation, a file with content and no blocks counts whole blocks of
// its length, never nothing.
// Absent only when the walk cannot start: `path` is not a folder, is a link,
// or cannot be read at all. Unreadable subfolders add nothing.
std::optional<qint64> allocatedBytes(const QString& path);
// The same for a path given as its bytes (names need not be UTF-8). Names
// below the path are read and entered as bytes either way.
std::optional<qint64> allocatedBytes(const QByteArray& nativePath);

// Maps items in parallel on the global pool, results in item order. Fewer than
// two items run on the calling thread. `transform` must be safe to run
// concurrently. Called from a pool thread, the caller takes part in the work.
template <typename T, typename Transform>
auto concurrentMap(const std::vector<T>& items, Transform transform)
    -> std::vector<std::decay_t<std::invoke_result_t<Transform&, const T&>>>
{
    using Result = std::decay_t<std::invoke_result_t<Transform&, const T&>>;
    std::vector<Result> results;
    results.reserve(items.size());
    if (items.size() < 2) {
        for (const T& item : items)
            results.push_back(transform(item));
        return results;
    }
    // One separate slot per item (never a packed std::vector<bool>): each
    // iteration writes only its own slot, so no lock is needed.
    std::vector<std::optional<Result>> slots(items.size());
    std::vector<size_t> indices(items.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    QtConcurrent::blockingMap(indices, [&](size_t i) { slots[i].emplace(transform(items[i])); });
    for (std::optional<Result>& slot : slots)
        results.push_back(std::move(*slot));
    return results;
}

// The allocated bytes of each folder (0 for one that cannot be opened as a
// folder), measured in parallel across the folders, in input order: the
// sizer the artifact scanner is handed.
std::vector<double> folderSizes(const std::vector<QByteArray>& nativePaths);

} // namespace DirectorySize

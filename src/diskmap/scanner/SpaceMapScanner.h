#pragma once

#include "diskmap/scanner/ReadPool.h"
#include "diskmap/scanner/SpaceMapSnapshot.h"

#include <QString>

#include <atomic>
#include <functional>

// Measures one folder tree of one volume natively and reports what it has
// found as a stream of immutable snapshots. It never follows a link below
// the root, never leaves the root's file system, counts every hard-linked
// file once, and never downloads cloud-only content.
namespace SpaceMapScanner {

// What progress snapshots carry; the final snapshot always carries the whole tree.
enum class ProgressDetail {
    fullTree,   // the whole tree read so far (the whole-disk map)
    rootTotals, // only the root with its current totals and no children
};

using Progress = std::function<void(const SpaceMapSnapshot&)>;

// How the walk reads folders; tests stall opens through `hook`.
struct Options {
    double openTimeout = 2.0;
    ReadPool::Hook hook;
};

// Scans the tree at `root` and returns when the walk has ended and its final
// snapshot has been delivered. Blocks: call it from background work, never
// from the GUI thread. `progress` runs on the calling thread, at most every
// 0.1 s and once more when the last folder has been read; the walk waits for
// it, so it should hand the snapshot on and return. Setting `cancelled` stops
// the walk; a cancelled walk still delivers a final snapshot (not finished,
// children in listing order).
void scan(const QString& root, ProgressDetail detail, const Progress& progress,
          const std::atomic_bool* cancelled = nullptr, const Options& options = {});

// The name of a scan root: "Data" for the whole data volume ("/" or
// "/System/Volumes/Data"), else the root path's last component.
QString rootName(const QString& lexicalRoot);

// Reader threads of every pool in this process written off while stuck in an
// open and not yet returned.
int stuckReaders();
// Changes that count (never below 0); used by the reader pool.
void changeStuckReaders(int delta);

} // namespace SpaceMapScanner

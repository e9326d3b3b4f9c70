#pragma once

#include <QString>

// The least a scan of a tree must do, timed beside ours to show how much of
// our time the system calls themselves take: four threads share one queue of
// folders and make only the calls every scan makes (open the folder,
// getdents64 into 262,144 bytes, one statx per entry relative to the folder),
// and keep nothing but a count. No tree, no order, no snapshots.
namespace ReferenceWalk {

struct Result {
    double milliseconds = 0;
    qint64 entries = 0; // every name listed below the root, folders included
};

Result run(const QString& root, int threads = 4);

} // namespace ReferenceWalk

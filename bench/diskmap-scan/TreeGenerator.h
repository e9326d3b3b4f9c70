#pragma once

#include <QString>

#include <optional>

// The benchmark's tree: built once from a fixed seed and reused while its
// manifest (beside the tree, not in it) matches.
//
// 300,000 file entries, 300 of them further hard links to files elsewhere in
// the tree, in 20 × 5–15 × 5–15 folders plus 20 chains 10–20 deep; 1% empty
// files, 94% of 1 B–4 KiB, the rest of 4 KiB–8 MiB (log-uniform); real bytes;
// modification times spread over three years.
namespace TreeGenerator {

struct Manifest {
    qint64 entries = 0;    // file entries, hard links included
    qint64 hardLinks = 0;  // further links to a file already in the tree
    qint64 folders = 0;    // below the root
    qint64 bytes = 0;      // logical bytes of the distinct files
    quint64 seed = 0;
    bool operator==(const Manifest&) const = default;
};

// The manifest of the tree at `root`, building it first when the folder is
// missing or empty. Nothing when the folder holds something else (it is
// never removed or changed) or cannot be built; `error` says why.
std::optional<Manifest> ensure(const QString& root, QString& error);

} // namespace TreeGenerator

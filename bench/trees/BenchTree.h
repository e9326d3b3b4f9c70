#pragma once

#include <QString>

#include <optional>

// The trees the benchmarks measure, made from a seed: the same shape and seed
// make the same tree on every machine. Every benchmark that walks, sizes or
// searches a tree builds it here.
//
// Folders: `tops` folders at the root ("Top 0" ...), each holding a number of
// middle folders drawn from `middles`, each holding a number of leaves drawn
// from `leaves`; files go into the deepest level made. `chains` more folders
// at the root start chains of nested folders, their depth drawn from
// `chainDepth`, every level of which holds files too.
//
// Files: `files` file entries in all, `hardLinks` of them further links to a
// file made earlier (each in a folder drawn at random). A file goes into a
// folder drawn at random, or with `filesPerFolder` into the folders in turn,
// that many each. Its size is 0 with the share `emptyShare`, drawn from
// [smallest, smallMost] with the share `smallShare`, and otherwise drawn
// log-uniform up to `largeMost`. The bytes are real, a prefix of one random
// block: files of one size hold the same bytes. With `modifiedSpread`,
// modification times are spread over that many seconds before now.
//
// Copies with contents of their own: `copyPairs` pairs of files whose size is
// drawn from `copySize`, the two files of a pair equal and unlike every other
// file; `endTwins` pairs of one size drawn from `copySize` that differ only in
// their last byte, and `middleTwins` pairs that differ only in one byte halfway
// (equal heads and tails). Each file goes into a folder drawn at random.
//
// Names that are not UTF-8: with `notUtf8Every` = n, every n-th file and every
// n-th folder that receives files carries a byte that is not UTF-8 in its name
// (which folders are drawn does not change).
namespace BenchTree {

struct Range {
    qint64 low = 0;
    qint64 high = 0;
};

struct Shape {
    // A shape is known by its seed: a tree built before is reused only when
    // its seed, entries, hard links and names that are not UTF-8 match, so a
    // changed shape takes a new seed.
    quint64 seed = 0;
    qint64 files = 0;
    qint64 hardLinks = 0;
    qint64 notUtf8Every = 0;

    qint64 tops = 1;
    Range middles;
    Range leaves;
    qint64 chains = 0;
    Range chainDepth;
    qint64 filesPerFolder = 0; // 0: each file in a folder drawn at random

    double emptyShare = 0;
    double smallShare = 1;
    qint64 smallest = 1;
    qint64 smallMost = 4096;
    qint64 largeMost = 0;
    qint64 modifiedSpread = 0; // seconds; 0 leaves the times of the build

    qint64 copyPairs = 0;
    qint64 endTwins = 0;
    qint64 middleTwins = 0;
    Range copySize;

    // Every file entry the tree holds: files, links and the pairs' files.
    qint64 entries() const { return files + 2 * (copyPairs + endTwins + middleTwins); }
};

struct Manifest {
    quint64 seed = 0;
    qint64 entries = 0;      // file entries, hard links and pairs included
    qint64 hardLinks = 0;    // further links to a file already in the tree
    qint64 notUtf8Every = 0; // the shape's
    qint64 notUtf8Names = 0; // files and folders
    qint64 folders = 0;      // below the root
    qint64 bytes = 0;        // logical bytes of the distinct files
    qint64 allocated = 0;    // bytes allocated to the file entries (lstat), each link counted
    bool operator==(const Manifest&) const = default;
};

// Builds the tree into `root`, made when missing; nothing when it cannot be
// built, `error` saying why. Prints its progress on a large tree.
std::optional<Manifest> build(const QString& root, const Shape& shape, QString& error);

// The manifest of the tree at `root` (kept beside the tree, not in it),
// building the tree first when the folder is missing or empty. Nothing when
// the folder holds something else (it is never removed or changed) or the tree
// cannot be built; `error` says why.
std::optional<Manifest> ensure(const QString& root, const Shape& shape, QString& error);

// Removes the tree at `root` by its names' bytes (QDir and QTemporaryDir
// cannot remove what lies below a name that is not UTF-8), never reaching
// into anything mounted inside it.
bool remove(const QString& root);

// The whole-disk scan's tree, which the Big & Forgotten scan also walks:
// 300,000 file entries, 300 of them further hard links to files elsewhere in
// the tree, in 20 × 5–15 × 5–15 folders plus 20 chains 10–20 deep; 1% empty
// files, 94% of 1 B–4 KiB, the rest of 4 KiB–8 MiB (log-uniform); real bytes;
// modification times spread over three years.
Shape diskScanShape();

} // namespace BenchTree

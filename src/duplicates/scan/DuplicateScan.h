#pragma once

#include "duplicates/rules/DuplicateGroup.h"
#include "duplicates/rules/DuplicateMinimum.h"
#include "duplicates/rules/DuplicatePath.h"
#include "duplicates/rules/DuplicateReverify.h"
#include "duplicates/rules/DuplicateSkip.h"
#include "platform/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// Decides whether a root lies on a local volume.
struct DuplicateVolumeProbe {
    std::function<bool(const QString& path)> isLocal;
    // The real answer: DuplicateScan::mountedLocal.
    static DuplicateVolumeProbe mounted();
};

// A probe of files that share their storage. The scan hands it on and never
// asks it: every group's clone note stays unknown.
class DuplicateCloneProbe {
public:
    virtual ~DuplicateCloneProbe() = default;
};
class DuplicateUnknownCloneProbe final : public DuplicateCloneProbe {};

// The duplicate-file scanner: walks the chosen folders, groups their files by
// size, a digest of their ends and a full SHA-256, and checks one recorded
// copy again before it moves. Keeps no state between calls; blocks the
// calling thread (never the GUI thread) and hashes on threads of its own.
namespace DuplicateScan {

// Confines a scan: everywhere (production), or inside one folder (tests and
// the fixture home).
struct Gate {
    std::optional<QString> fixtureRoot; // none: production
    static Gate production() { return {}; }
    static Gate test(const QString& fixtureRoot) { return {fixtureRoot}; }
    bool isProduction() const { return !fixtureRoot.has_value(); }
    bool operator==(const Gate&) const = default;
};

struct Request {
    QStringList roots; // walked in this order
    QString home;      // the home the protection rules use
    DuplicateMinimum minimum = DuplicateMinimum::oneMegabyte;
    Gate gate;
    int concurrency = 4; // the most files hashed at once
    DuplicateVolumeProbe volumes = DuplicateVolumeProbe::mounted();
    std::shared_ptr<const DuplicateCloneProbe> clones = std::make_shared<DuplicateUnknownCloneProbe>();
    std::optional<int> fullHashLimit; // bounds the files hashed in full
    // Smallest candidate in bytes instead of `minimum` (the benchmark's 1 byte).
    std::optional<std::int64_t> minimumBytesOverride;
};

// Why a scan did not start. No user text: the store words it.
struct Failure {
    enum class Kind {
        rootOutsideFixture, // `path` lies outside the gate's folder
        networkVolume,      // the root `path` is not on a local volume
        refusedInTests,     // a production gate under unit tests
        cancelled,          // a re-verification stopped by its token (a scan never fails so)
    };
    Kind kind = Kind::refusedInTests;
    QString path;
    bool operator==(const Failure&) const = default;
};

struct Report {
    QList<DuplicateGroup> groups;
    QList<DuplicateSkip> skips; // in the order met
    bool partial = false;       // stopped before every candidate was compared
    qint64 listed = 0;          // candidates the walk produced
    bool operator==(const Report&) const = default;
};

// A file the walk took: its path and what the listing said of it.
struct Candidate {
    DuplicatePath path;
    std::int64_t byteSize = 0;
    double modified = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Candidate&) const = default;
};

// The identity of a file taken by the walk.
struct Inode {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const Inode&) const = default;
};
struct InodeHash {
    std::size_t operator()(const Inode& inode) const noexcept
    {
        return std::size_t(inode.file * 0x9E3779B97F4A7C15ull ^ inode.device);
    }
};

// What one lstat says of a path.
struct Listed {
    bool folder = false;
    bool regular = false;
    bool symlink = false;
    bool dataless = false;
    std::uint64_t links = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    double modified = 0;
};

enum class VolumePresence { sameDevice, otherDevice, undetermined };

// The whole scan. Stopped by `stop`, it answers what it has so far with
// `partial` set; it fails only before walking (gate, network roots).
Expected<Report, Failure> scan(const Request& request, std::stop_token stop = {});

// Unit tests refuse the production gate; a test gate refuses the first path
// outside its folder.
Expected<Done, Failure> enforce(const Gate& gate, const QStringList& paths);

// Whether the path is the folder or lies below it, the folder under each of
// its spellings.
bool contains(const QString& path, const QString& folder);
// The folded spellings under which a folder may appear ("/tmp" and "/private/tmp").
QStringList baseSpellings(const QString& path);

// Whether the path lies under one of the five system prefixes; never inside
// the fixture.
bool isSystemRoot(const QString& path, bool insideFixture);
// A folder shown as one document: by extension, else by the platform's word.
bool package(const QString& path);
// The program's own folders under the home, folded.
QStringList ownedRoots(const QString& home);
bool owns(const QString& path, const QStringList& roots);
// "Not downloaded" for a cloud item whose data is not here.
std::optional<DuplicateSkipReason> cloudSkip(const QString& path);
// Whether the path's volume is local: statfs succeeds and the file system is
// not a network one.
bool mountedLocal(const QString& path);

// The quick (head and tail of 64 KiB each, or the whole of a file of at most
// 128 KiB) or full SHA-256 of a file, in hexadecimal; none when it cannot be
// opened as a regular file, sought or read, or when `expected` is given and
// the open file is another one. `buffer` is the caller's, reused (at least
// 1 MiB). `stopped` is set, and none answered, when `stop` asks.
std::optional<QString> digest(const QByteArray& path, std::int64_t size, bool quick, std::stop_token stop,
                              std::vector<unsigned char>& buffer, bool* stopped = nullptr,
                              std::optional<Inode> expected = std::nullopt);

// The candidates' groups, in report order; adds its `unreadable` skips (a
// file that is no longer the one listed, or whose folder is not, is one).
struct HashedGroups {
    QList<DuplicateGroup> groups;
    bool partial = false;
};
HashedGroups group(std::vector<Candidate> candidates, int concurrency, std::optional<int> fullHashLimit,
                   const DuplicateCloneProbe& clones, QList<DuplicateSkip>& skips, std::stop_token stop = {});

// A recorded copy read again just before it moves: unchanged, or the reason
// it no longer matches. Fails with the gate's refusal, or `cancelled`.
Expected<DuplicateReverify, Failure> reverify(const DuplicateFile& recorded, const Gate& gate,
                                              std::stop_token stop = {});

std::optional<Listed> status(const QString& path);
// The same of a copy's path, by its bytes.
std::optional<Listed> status(const DuplicatePath& path);
// Where a copy that cannot be found was: the nearest existing folder above it
// on the recorded device, on another one (its volume is not mounted), or
// unknown.
VolumePresence volumePresence(const DuplicateFile& file);

namespace Testing {
// Called before every read of a digest, on the hashing thread (tests stop a
// scan or swap a file there).
void setBeforeRead(std::function<void(const QByteArray& path, bool quick)> hook);
// The most digests open at once since the last reset, and those open now.
int peakOpen();
int openNow();
void resetOpenCount();
} // namespace Testing

} // namespace DuplicateScan

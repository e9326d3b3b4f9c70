#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <string_view>

#include <sys/stat.h>

// What the Mac's file flags and resource values tell of an item that this
// host's file systems cannot: data held only in the cloud, a cloud item not
// downloaded, an item the system claims as its own beyond any permission, a
// folder shown as one document (a package). Here no item is any of these
// (packages are known by their extension alone); tests install other answers.
// Any thread.
namespace FileStorageTraits {

struct Probe {
    std::function<bool(const QString& path)> dataless;
    std::function<bool(const QString& path)> notDownloaded;
    std::function<bool(const QString& path)> restricted;
    std::function<bool(const QString& path)> package;
};

// The answers in force: the host's, or the ones a test installed. A copy, so
// a walk reads the switch once.
Probe current();

// Whether a file system's count of allocated blocks is its own and final, so
// a file with content and no blocks (a hole) truly takes no room. Elsewhere a
// zero is taken for "not reported" and the length is counted instead. Any
// thread; `typeName` as the directory lister names file systems.
bool reportsAllocation(std::string_view typeName);

// The bytes a regular file counts for wherever a size of it is shown: what
// its file system allocates (`allocated`), so a sparse file counts what du
// counts; where the file system does not report its own allocation
// (`reportsAllocation` false), a file with content and no blocks counts whole
// blocks (`blockSize`) of its `length`. Pure.
qint64 countedBytes(qint64 allocated, qint64 length, bool reportsAllocation, qint64 blockSize);

// How one file system's files count: countedBytes' judgement of it, made
// once for a walk that stays on it.
struct Counting {
    bool reportsAllocation = true;
    qint64 blockSize = 4096;
    bool operator==(const Counting&) const = default;

    qint64 bytes(qint64 allocated, qint64 length) const
    {
        return countedBytes(allocated, length, reportsAllocation, blockSize);
    }
};
// The counting of the file system that holds the open descriptor `fd` (one
// statfs); where that cannot be read, the defaults above. Reads the file
// system: off the GUI thread.
Counting countingOf(int fd);

// A regular file as it stands at a path, a link there never followed: its
// status and the bytes it counts for (countedBytes, judged by the file
// system that holds it, both read through one descriptor).
struct CountedFile {
    struct stat status {};
    qint64 bytes = 0;
};
// None when nothing can be read at `path` or what stands there is no regular
// file. Reads the file system: off the GUI thread.
std::optional<CountedFile> countedFile(const QByteArray& path);

void setForTesting(Probe probe);
void resetForTesting();

} // namespace FileStorageTraits

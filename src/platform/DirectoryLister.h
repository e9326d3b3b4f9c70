#pragma once

#include "platform/BulkEntry.h"

#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

struct stat;
struct statx;

// Lists one folder in batches: the names the kernel returns, and for each one
// its attributes read relative to the open folder (never through a full path,
// never following a link or triggering an automount). One lister per folder;
// not shared between threads.
class DirectoryLister {
public:
    // The size of one batch buffer.
    static constexpr size_t kBufferBytes = 262144;

    DirectoryLister() = default;
    ~DirectoryLister();
    DirectoryLister(const DirectoryLister&) = delete;
    DirectoryLister& operator=(const DirectoryLister&) = delete;

    // Opens the folder at `path` for listing. A link at the last step is
    // never followed (ELOOP). Paths longer than the kernel takes
    // in one call are resolved one component at a time. 0, or the error number.
    int open(const std::string& path);

    enum class Outcome { more, end, failed };
    struct Batch {
        Outcome outcome = Outcome::end;
        int error = 0;          // with `failed`
        bool malformed = false; // a record could not be read; the rest of the batch was dropped
    };
    // Reads the next batch into `buffer` (kBufferBytes long) and appends its
    // entries to `entries`, leaving out "." and "..". Every other name is
    // kept as its own bytes, UTF-8 or not, so that a walk counts what lies
    // below it and reaches it by those bytes; the bytes are kept in `names`,
    // which must outlive the entries' use.
    Batch readBatch(unsigned char* buffer, std::vector<BulkEntry>& entries, NameArena& names);

    void close();

    // Cloud-only content does not exist here: nothing to turn off.
    static void disableDatalessMaterialization() {}

    struct Volume {
        std::string typeName; // "ext4", "xfs", "btrfs", "tmpfs", "apfs", "hfs", …
        qint64 blockSize = 0; // the fundamental block size; 0 when unknown
    };
    static std::optional<Volume> volumeOf(int fd);
    // The file-system type name for a statfs magic number; "unknown" when not known.
    static std::string fileSystemTypeName(long magic);

    // Reads one entry of an open folder the way every listing does: by its
    // name relative to the folder, never following a link or triggering an
    // automount. 0, or -1 with errno set.
    static int statEntry(int folderFd, const char* name, struct statx* result);

    // lstat, resolving paths longer than the kernel takes one component at a time.
    static int statNoFollow(const std::string& path, struct stat* result);

private:
    int m_fd = -1;
    quint64 m_device = 0;
    quint64 m_mountID = 0;
    bool m_haveMountID = false;
};

#pragma once

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

// The running processes and the files they hold open, read from the kernel's
// process file system. Processes come and go while it is read: one that exits
// meanwhile simply drops out of the answers.
namespace ProcessTable {

// Where the kernel publishes its processes.
QString defaultRoot();

// The identifiers of the processes owned by `uid`, or nothing when the table
// itself cannot be read.
std::optional<std::vector<pid_t>> processesOwnedBy(uid_t uid, const QString& root = defaultRoot());

// The identifiers of every process, whoever owns it, in ascending order, or
// nothing when the table itself cannot be read. Only the table's folder is
// listed: cheap enough to ask before each item of a long run whether a
// process has started since.
std::optional<std::vector<pid_t>> processes(const QString& root = defaultRoot());

// Whether process `pid` has a descriptor open on the file with this device and
// file number. False when its descriptors cannot be listed (it exited, or
// belongs to someone we may not inspect).
bool holdsFile(pid_t pid, std::uint64_t device, std::uint64_t fileNumber,
               const QString& root = defaultRoot());

} // namespace ProcessTable

#pragma once

#include "junk/rules/RunningAppSnapshot.h"
#include "platform/RunningProcesses.h"

#include <functional>
#include <optional>
#include <vector>

// Takes one snapshot of the running applications. In fixture mode the
// runtime switchboard supplies the answer (its simulated running
// applications); otherwise the process table is read: every process of the
// current user that has an executable counts by its executable's path and
// name, and by the identifiers that stand in for a bundle identifier here:
// its sandboxed application id, snap name and desktop-file id when it was
// started as one, and its executable's file name.
namespace RunningAppProbe {

// A source of simulated answers: a snapshot when simulation is on, nullopt
// to ask the system. The switchboard installs it; it is called on the
// probing thread with no lock of ours held.
using FixtureSource = std::function<std::optional<RunningAppSnapshot>()>;

RunningAppSnapshot current();

// The running programs' paths alone, as current() names them in its
// bundlePaths (the fixture source's, else the process table's), for a check
// that needs nothing else: reading them costs a fraction of a snapshot.
QStringList programPaths();

// An empty function removes the source.
void setFixtureSource(FixtureSource source);

// The system's answer, without consulting the fixture source; `root` is the
// process file system to read.
RunningAppSnapshot fromProcessTable(const QString& root);
// The same from processes already read off the table.
RunningAppSnapshot fromProcesses(const std::vector<RunningProcess>& processes);

// One process's identifiers, in that order, each once (case ignored).
QStringList identifiers(const RunningProcess& process);

} // namespace RunningAppProbe

#pragma once

#include "junk/rules/RunningAppSnapshot.h"

#include <functional>
#include <optional>

// Takes one snapshot of the running applications. In fixture mode the
// runtime switchboard supplies the answer (its simulated running
// applications); otherwise the process table is read: this platform has no
// bundle identifiers, so every process of the current user that has an
// executable counts by its executable's path and name.
namespace RunningAppProbe {

// A source of simulated answers: a snapshot when simulation is on, nullopt
// to ask the system. The switchboard installs it; it is called on the
// probing thread with no lock of ours held.
using FixtureSource = std::function<std::optional<RunningAppSnapshot>()>;

RunningAppSnapshot current();

// An empty function removes the source.
void setFixtureSource(FixtureSource source);

// The system's answer, without consulting the fixture source; `root` is the
// process file system to read.
RunningAppSnapshot fromProcessTable(const QString& root);

} // namespace RunningAppProbe

#pragma once

#include "junk/SystemJunkCandidate.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Lists and deletes unavailable simulator runtimes with the platform's
// simulator tool. In fixture mode the switchboard's simulated list answers
// and deletions are recorded, not run; under unit tests the system's tool
// never runs. Every function blocks while the tool runs: call it from
// background work.
namespace SimulatorRuntimeProbe {

// The tool and its time limits in seconds. Tests pass a stand-in tool.
struct Tool {
    QString executable;
    double listTimeout = 30;
    double deleteTimeout = 180;
};

// /usr/bin/xcrun with the limits above.
Tool systemTool();

// Runs the tool without a shell. Its standard output as UTF-8 (invalid bytes
// repaired) when it exits with status 0 within `timeoutSeconds`; nothing when
// it is missing, fails to start, fails or runs out of time (then it is
// terminated, killed if it must be, and reaped before this returns), and on
// the GUI thread, where it is refused.
std::optional<QString> run(const QString& executable, const QStringList& arguments, double timeoutSeconds);

// The runtimes offered as System Junk; none when the tool gives nothing.
QList<SystemJunkCandidate> unavailable(const Tool& tool = systemTool());

// The identifiers that may be deleted at this moment, from a fresh list.
QSet<QString> currentDeletableIdentifiers(const Tool& tool = systemTool());

struct Failure {
    QString id;
    QString message;
    bool operator==(const Failure&) const = default;
};

struct DeleteOutcome {
    QStringList removed;   // as passed in, in order
    QList<Failure> failed; // as passed in, in order
    bool operator==(const DeleteOutcome&) const = default;
};

QString unrecognizedMessage(); // "Unrecognized runtime identifier."
QString deleteFailedMessage(); // "Couldn’t delete that runtime."

// Deletes the runtimes one at a time, each only when a list fetched just
// before still offers it.
DeleteOutcome deleteRuntimes(const QStringList& identifiers, const Tool& tool = systemTool());

} // namespace SimulatorRuntimeProbe

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The decoding rule shared by the runners of system tools: a tool's output is
// UTF-8 or it is nothing. (The pipes themselves are drained by ChildProcess.)
namespace PipeCollector {

// The bytes as text; bytes that are not valid UTF-8 give the empty text.
QString text(const QByteArray& bytes);

// The same, but invalid UTF-8 gives nullopt (for callers that tell "no
// output" from "empty output").
std::optional<QString> strictText(const QByteArray& bytes);

} // namespace PipeCollector

// Runs one system tool to completion with a time limit. Serves every tool the
// program needs; never touches the launchd system domain, and runs nothing in
// fixture mode or under unit tests, where commands for /bin/launchctl are
// recorded instead. Blocks the calling thread: call it from background work.
namespace LaunchctlRunner {

struct Result {
    // The tool's exit status, or 1 (refused, missing or not started), 0
    // (recorded or skipped), 124 (timed out).
    int status = 0;
    QString output;
    QString error; // standard error, or one of the runner's own messages
    bool operator==(const Result&) const = default;
};

inline constexpr int kTimedOutStatus = 124;

// The runner's own messages.
QString systemDomainMessage();   // "The system domain is not used."
QString unavailableMessage();    // "The command isn't available."
QString timedOutMessage();       // "The command timed out."
QString guiThreadMessage();      // "The command doesn’t run on the interface thread."

// An argument that is "system", begins with "system/" or contains "/system/".
bool containsSystemDomain(const QStringList& arguments);

// `executable` is an absolute path; `timeoutSeconds` nullopt: no limit. A tool
// that ignores the terminate request at the limit is killed after one second.
// Refused on the GUI thread (status 1, guiThreadMessage()), in every mode.
Result run(const QString& executable, const QStringList& arguments,
           std::optional<double> timeoutSeconds);

} // namespace LaunchctlRunner

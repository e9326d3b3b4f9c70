#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Opens the desktop's system monitor, where the process alerts send the user.
// The first monitor found in the system's program folders is started
// detached, without arguments; where none is installed nothing opens.
namespace SystemMonitor {

// The monitors looked for, in order.
const QStringList& candidates();
// The folders searched, by absolute path (never through PATH).
const QStringList& folders();

// The first candidate in the first folder that holds it, as an absolute path.
std::optional<QString> locate(const std::function<bool(const QString&)>& isExecutable,
                              const QStringList& searched = folders());

enum class Launch { start, recordOnly };

// Starts the monitor detached (ChildProcess::startDetached: its own session,
// streams on the null device) and returns at once; false when there is none
// or it could not start. With `recordOnly` (unit tests) nothing starts and
// the request is only counted. `searched`: the folders looked in.
bool open(Launch launch, const QStringList& searched = folders());
int recordedRequests();
void resetRecordedRequests();

} // namespace SystemMonitor

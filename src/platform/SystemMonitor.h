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
std::optional<QString> locate(const std::function<bool(const QString&)>& isExecutable);

enum class Launch { start, recordOnly };

// Starts the monitor and returns at once; false when there is none. With
// `recordOnly` (unit tests) nothing starts and the request is only counted.
bool open(Launch launch);
int recordedRequests();
void resetRecordedRequests();

} // namespace SystemMonitor

#pragma once

#include "system/runtime/LaunchctlRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the Startup readers of system tools share: the runner they go
// through (LaunchctlRunner::run unless a test hands in its own) and the time
// each tool gets.
namespace StartupTools {

using Runner = std::function<LaunchctlRunner::Result(const QString& executable, const QStringList& arguments,
                                                     std::optional<double> timeoutSeconds)>;

inline constexpr double kTimeoutSeconds = 5.0;

} // namespace StartupTools

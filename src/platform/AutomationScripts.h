#pragma once

#include "platform/Expected.h"

#include <QList>
#include <QString>

#include <functional>
#include <variant>

// Calls one handler of a script that drives another application through the
// desktop's inter-application scripting: the script is compiled afresh, the
// handler is called with its arguments as typed values (never spliced into
// the script's text), and its answer comes back as text. This host has no
// such facility: every call fails with -1 unless a test installs a caller.
// Blocks its caller for as long as the script runs.
namespace AutomationScripts {

using Argument = std::variant<QString, bool>;

// The handler's answer as text (empty when it answers nothing), or the error
// number the script reported: -1 when the script could not be compiled or no
// number was given.
Expected<QString, int> call(const QString& source, const QString& handler, const QList<Argument>& arguments);

using Caller = std::function<Expected<QString, int>(const QString& source, const QString& handler,
                                                    const QList<Argument>& arguments)>;

// Replaces the facility (an empty function restores this host's). Tests only.
void setCallerForTesting(Caller caller);

} // namespace AutomationScripts

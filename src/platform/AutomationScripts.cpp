#include "platform/AutomationScripts.h"

#include <memory>
#include <mutex>

namespace AutomationScripts {

namespace {
std::mutex callerMutex; // guards installedCaller only
std::shared_ptr<const Caller> installedCaller;
} // namespace

Expected<QString, int> call(const QString& source, const QString& handler, const QList<Argument>& arguments)
{
    std::shared_ptr<const Caller> caller;
    {
        std::lock_guard lock(callerMutex);
        caller = installedCaller;
    }
    if (caller && *caller)
        return (*caller)(source, handler, arguments);
    // No scripting of other applications here: the script cannot even be
    // compiled, which its callers read as the error without a number.
    return unexpected(-1);
}

void setCallerForTesting(Caller caller)
{
    auto shared = caller ? std::make_shared<const Caller>(std::move(caller)) : nullptr;
    std::lock_guard lock(callerMutex);
    installedCaller = std::move(shared);
}

} // namespace AutomationScripts

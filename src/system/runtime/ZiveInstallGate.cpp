/*
 * Answers for an install plan before it runs: recorded success in fixture mode, refusal under unit
 * tests, or no answer, which leaves the install to go ahead.
 */
#include "system/runtime/ZiveInstallGate.h"

#include "system/runtime/LarkspanRuntime.h"

namespace ZiveInstallGate {

std::optional<Expected<Done, ZiveInstallError>> decide(const ZiveInstallPlan& plan)
{
    // Must come before the unit-test check, or a test with a fixture home would be refused instead
    // of recorded.
    if (LarkspanRuntime::currentDoubles()) {
        LarkspanRuntime::recordUserCommand(QStringList{plan.executablePath} + plan.arguments);
        return Expected<Done, ZiveInstallError>(Done{});
    }
    if (LarkspanRuntime::isRunningUnitTests())
        return Expected<Done, ZiveInstallError>(
            unexpected(ZiveInstallError::launchFailed(QStringLiteral("Installing is turned off while tests run."))));
    return std::nullopt;
}

void install()
{
    ZiveInstaller::setGate(decide);
}

} // namespace ZiveInstallGate

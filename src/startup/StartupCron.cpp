/*
 * Fetches the crontab listing through a replaceable runner and, separately, counts commands in
 * whatever text it is given, so a failed read counts as 0.
 */
#include "startup/StartupCron.h"

#include "engine/EngineText.h"
#include "system/runtime/LarkspanRuntime.h"

namespace StartupCron {

QString text(const StartupTools::Runner& run)
{
    if (LarkspanRuntime::currentDoubles() || LarkspanRuntime::isRunningUnitTests())
        return {};
    const LaunchctlRunner::Result result =
        run(QStringLiteral("/usr/bin/crontab"), {QStringLiteral("-l")}, StartupTools::kTimeoutSeconds);
    return result.status == 0 ? result.output : QString();
}

int count(const QString& crontab)
{
    int commands = 0;
    for (const QString& line : EngineText::nonEmptyLines(crontab)) {
        const QString trimmed = EngineText::trimBlanks(line);
        // Testing the trimmed text also skips indented comments: "MAILTO=x", "  # note" and "0 5 *
        // * * job" give 2.
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            ++commands;
    }
    return commands;
}

} // namespace StartupCron

/*
 * Runs the simulator tool as a child process, hands its JSON to SimulatorRuntimeList, and deletes
 * runtimes one by one. Listing and deleting each ask first whether fixture mode is active and
 * start the tool only when it is not. A failed listing ends as an empty result, which for deletion
 * means that every identifier is refused. The only shared state belongs to LarkspanRuntime and is
 * read here under its lock.
 */
#include "junk/SimulatorRuntimeProbe.h"

#include "junk/SimulatorRuntimeList.h"
#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QMutexLocker>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace SimulatorRuntimeProbe {

namespace {

// systemTool() and the unit test guard in run() both use this one string, so the guard matches the
// path that would really be started.
const QString& systemExecutable()
{
    static const QString path = QStringLiteral("/usr/bin/xcrun");
    return path;
}

QStringList listArguments()
{
    return {QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("list"), QStringLiteral("-j")};
}

// The simulated list in fixture mode (absent inside when the fixture has
// none); nullopt outside fixture mode. The lock is held only to copy it.
std::optional<std::optional<QByteArray>> simulatedList()
{
    QMutexLocker locker(&LarkspanRuntime::lock());
    if (!LarkspanRuntime::prepareDoublesLocked())
        return std::nullopt;
    return LarkspanRuntime::activeDoublesLocked().simulatorListJSON;
}

bool doublesActive()
{
    QMutexLocker locker(&LarkspanRuntime::lock());
    return LarkspanRuntime::prepareDoublesLocked();
}

std::optional<QByteArray> currentList(const Tool& tool)
{
    // The outer optional tells whether fixture mode is on. A fixture without a list returns
    // nothing here and does not fall through to the real tool.
    if (std::optional<std::optional<QByteArray>> simulated = simulatedList())
        return *simulated;
    const std::optional<QString> text = run(tool.executable, listArguments(), tool.listTimeout);
    if (!text)
        return std::nullopt;
    return text->toUtf8();
}

} // namespace

Tool systemTool()
{
    return Tool{systemExecutable(), 30, 180};
}

QString unrecognizedMessage()
{
    return QStringLiteral("Unrecognized runtime identifier.");
}

QString deleteFailedMessage()
{
    return QStringLiteral("Couldn\u2019t delete that runtime.");
}

std::optional<QString> run(const QString& executable, const QStringList& arguments, double timeoutSeconds)
{
    if (GuiThread::refusesBlockingWait("SimulatorRuntimeProbe::run"))
        return std::nullopt;
    // Only this exact path is refused under unit tests, so a test can still run a tool of its own.
    if (LarkspanRuntime::isRunningUnitTests() && executable == systemExecutable())
        return std::nullopt;
    if (!ChildProcess::isExecutableFile(executable))
        return std::nullopt;

    ChildProcess::Request request;
    request.program = executable;
    request.arguments = arguments;
    // Whole milliseconds, at most a day: no limit a caller passes overflows.
    const double millis = timeoutSeconds > 0 ? std::min(timeoutSeconds * 1000.0, 86400000.0) : 0.0;
    // Rounding up keeps a tiny positive limit from becoming zero: 0.0004 seconds is 0.4 and gives
    // 1 millisecond, while 30 seconds gives 30000.
    request.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(millis)));
    request.finalDrain = std::chrono::milliseconds(2000);
    const ChildProcess::Result result = ChildProcess::run(request);
    // Output gathered before a failure is dropped, so a truncated list is never parsed. A
    // successful run that prints nothing still returns a value, an empty string, and
    // deleteRuntimes relies on that to tell success from failure.
    if (!result.launched || result.timedOut || result.cancelled || result.crashed || result.exitStatus != 0)
        return std::nullopt;
    return QString::fromUtf8(result.standardOutput);
}

QList<SystemJunkCandidate> unavailable(const Tool& tool)
{
    const std::optional<QByteArray> list = currentList(tool);
    return list ? SimulatorRuntimeList::unavailableCandidates(*list) : QList<SystemJunkCandidate>();
}

QSet<QString> currentDeletableIdentifiers(const Tool& tool)
{
    const std::optional<QByteArray> list = currentList(tool);
    return list ? SimulatorRuntimeList::deletableIdentifiers(*list) : QSet<QString>();
}

DeleteOutcome deleteRuntimes(const QStringList& identifiers, const Tool& tool)
{
    DeleteOutcome outcome;
    for (const QString& identifier : identifiers) {
        // Checked against the state of this moment: a runtime that vanished,
        // stopped being deletable or became usable since the scan is refused.
        const std::optional<QStringList> arguments =
            SimulatorRuntimeList::deletionArguments(identifier, currentDeletableIdentifiers(tool));
        // Also the path taken when the list could not be fetched, since the set is then empty.
        if (!arguments) {
            outcome.failed.append({identifier, unrecognizedMessage()});
            continue;
        }
        // The last argument is the trimmed identifier, while the outcome reports the text as it
        // was passed in. doublesActive() has released the lock by the time the deletion is
        // recorded.
        const bool deleted = doublesActive()
                                 ? LarkspanRuntime::recordSimulatorDelete(arguments->last())
                                 : run(tool.executable, *arguments, tool.deleteTimeout).has_value();
        if (deleted)
            outcome.removed.append(identifier);
        else
            outcome.failed.append({identifier, deleteFailedMessage()});
    }
    return outcome;
}

} // namespace SimulatorRuntimeProbe

/*
 * Decodes tool output and runs one tool at a time as a blocking child process. A call to run()
 * passes a row of gates in order: GUI thread, system domain, fixture or test mode, and whether the
 * executable exists. The first gate that applies answers without starting a process. ChildProcess
 * runs what gets through, and its outcome is folded into one Result.
 */
#include "system/runtime/LaunchctlRunner.h"

#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace PipeCollector {

std::optional<QString> strictText(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end is an error, not a pending state.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a lazy proxy, and assigning it to a QString does the actual conversion, so
    // hasError() tells something only after this line. Empty input gives an empty text, not
    // nullopt.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString text(const QByteArray& bytes)
{
    return strictText(bytes).value_or(QString());
}

} // namespace PipeCollector

namespace LaunchctlRunner {

namespace {

constexpr std::chrono::milliseconds kKillGrace{1000};
// How long each stream may stay open after the tool ended (a child of the
// tool that keeps it open).
constexpr std::chrono::milliseconds kFinalDrain{2000};

Result failure(const QString& message)
{
    return Result{1, QString(), message};
}

} // namespace

QString systemDomainMessage() { return QStringLiteral("The system domain is not used."); }
QString unavailableMessage() { return QStringLiteral("The command isn't available."); }
QString timedOutMessage() { return QStringLiteral("The command timed out."); }
QString guiThreadMessage() { return QStringLiteral("The command doesn\u2019t run on the interface thread."); }

bool containsSystemDomain(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // The match is case-sensitive and bound to the slashes: "system/com.example" matches,
        // "systemstats" and "/System/Library" do not.
        if (argument == QLatin1String("system") || argument.startsWith(QLatin1String("system/"))
            || argument.contains(QLatin1String("/system/")))
            return true;
    }
    return false;
}

Result run(const QString& executable, const QStringList& arguments,
           std::optional<double> timeoutSeconds)
{
    if (GuiThread::refusesBlockingWait("LaunchctlRunner::run"))
        return failure(guiThreadMessage());
    // Checked before the recording branch below, so a refused command is not recorded either.
    if (containsSystemDomain(arguments))
        return failure(systemDomainMessage());

    if (LarkspanRuntime::currentDoubles() || LarkspanRuntime::isRunningUnitTests()) {
        if (executable == QLatin1String("/bin/launchctl")) {
            LarkspanRuntime::recordUserCommand(arguments);
            LarkspanRuntime::persistDoubledCommands();
        }
        return Result{};
    }

    const QFileInfo info(executable);
    if (!info.isFile() || !info.isExecutable())
        return failure(unavailableMessage());

    ChildProcess::Request request;
    request.program = executable;
    request.arguments = arguments;
    if (timeoutSeconds) {
        // Clamped so that no limit a caller passes can overflow the conversion
        // (a year is "no practical limit"; NaN counts as zero).
        constexpr double kLongest = 365.0 * 24 * 3600 * 1000;
        const double asked = *timeoutSeconds * 1000.0;
        const double millis = asked > 0 ? std::min(asked, kLongest) : 0.0;
        // Rounded up so that a tiny positive limit does not become zero: 0.0004 s is 0.4 ms and
        // gives 1 ms. An infinite limit ends at the cap, 31,536,000,000 ms, which fits a long
        // long.
        request.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(millis)));
    }
    request.killGrace = kKillGrace;
    request.finalDrain = kFinalDrain;
    const ChildProcess::Result result = ChildProcess::run(request);

    if (!result.launched)
        return failure(qt_error_string(result.launchError));
    // Output that arrived before the limit is dropped, so a caller does not take a partial report
    // for a full one.
    if (result.timedOut)
        return Result{kTimedOutStatus, QString(), timedOutMessage()};
    return Result{result.exitStatus, PipeCollector::text(result.standardOutput),
                  PipeCollector::text(result.standardError)};
}

} // namespace LaunchctlRunner

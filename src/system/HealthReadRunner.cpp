/*
 * Gets drive and power readings as raw tool output, or an error that carries its own wording for
 * the user. Each query is turned into a tool with arguments and a fixture file name, and both go
 * to one private function that reads the file when a fixture home is set and otherwise starts the
 * tool through launch(). launch() can also be called directly, so it makes its own checks before
 * starting a process, then turns the process result into an error kind or the output.
 */
#include "system/HealthReadRunner.h"

#include "platform/ProgramIdentity.h"
#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "system/LarkspanRuntime.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <optional>

// Only Exited uses `status` and only LaunchFailed uses `launchError`. The switch has no default,
// so a compiler can point out a kind without wording; the empty text at the end is for a value
// outside the enumeration.
QString HealthReadError::description() const
{
    switch (kind) {
    case Kind::FixtureMissing:
        return QStringLiteral("fixture: no data");
    case Kind::Unavailable:
        return QStringLiteral("Drive readings are not available on this system.");
    case Kind::TimedOut:
        return QStringLiteral("The drive reading took too long.");
    case Kind::Exited:
        return QStringLiteral("The drive reading failed with status ") + QString::number(status)
            + QLatin1Char('.');
    case Kind::LaunchFailed:
        return QStringLiteral("The drive reading could not start: ") + qt_error_string(launchError);
    case Kind::RefusedOnMainThread:
        return QStringLiteral("Drive readings do not run on the interface thread.");
    }
    return {};
}

// A hint is given only for failures that a second attempt may not meet again; the other kinds
// return an empty text.
QString HealthReadError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::TimedOut:
    case Kind::Exited:
    case Kind::LaunchFailed:
        return QStringLiteral("Try again in a moment.");
    default:
        return {};
    }
}

namespace HealthReadRunner {

namespace {

constexpr std::chrono::milliseconds kKillGrace{1000};
constexpr std::chrono::milliseconds kOutputDrain{2000};

// Fills in the kind alone; launch() adds the status or launch error where the wording needs it.
HealthReadError error(HealthReadError::Kind kind)
{
    HealthReadError e;
    e.kind = kind;
    return e;
}

struct Tool {
    QString executable;
    QStringList arguments;
};

// Branches on the same alternative as fixtureFileName(), and the two must stay in step. Anything
// but Info counts as the list query, so a new alternative would silently run that until both
// functions handle it.
Tool toolFor(const DiskutilQuery& query)
{
    const QString diskutil = QStringLiteral("/usr/sbin/diskutil");
    if (const auto* info = std::get_if<DiskutilQuery::Info>(&query.value))
        return {diskutil, {QStringLiteral("info"), QStringLiteral("-plist"), info->disk.name}};
    return {diskutil, {QStringLiteral("list"), QStringLiteral("-plist"), QStringLiteral("physical")}};
}

Reading read(const QString& fixtureName, const Tool& tool)
{
    // With a fixture home the tool is never started, not even when the file is missing. An empty
    // file is a successful, empty reading.
    if (const std::optional<QString> home = LarkspanRuntime::fixtureHome()) {
        QFile file(fixtureFolder(*home) + QLatin1Char('/') + fixtureName);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
        return unexpected(error(HealthReadError::Kind::FixtureMissing));
    }
    return launch(tool.executable, tool.arguments);
}


} // namespace

// A disk named "disk4" gives "info-disk4.plist".
QString fixtureFileName(const DiskutilQuery& query)
{
    if (const auto* info = std::get_if<DiskutilQuery::Info>(&query.value))
        return QStringLiteral("info-") + info->disk.name + QStringLiteral(".plist");
    return QStringLiteral("list-physical.plist");
}

QString powerFixtureFileName()
{
    return QStringLiteral("power.json");
}

QString fixtureFolder(const QString& fixtureHome)
{
    return fixtureHome + QStringLiteral("/Library/Application Support/") + ProgramIdentity::name()
        + QStringLiteral("/health-fixtures");
}

Reading run(const DiskutilQuery& query)
{
    return read(fixtureFileName(query), toolFor(query));
}

// Takes the same route as the drive queries, but the bytes are JSON and not a property list.
Reading powerData()
{
    return read(powerFixtureFileName(),
                {QStringLiteral("/usr/sbin/system_profiler"),
                 {QStringLiteral("SPPowerDataType"), QStringLiteral("-json")}});
}

Reading launch(const QString& executable, const QStringList& arguments,
               std::chrono::milliseconds deadline)
{
    // There is no fixture name to look up here, so a fixture home always refuses. It is tested
    // before the unit test check, so a test with fixtures gets FixtureMissing and not Unavailable.
    if (LarkspanRuntime::fixtureHome())
        return unexpected(error(HealthReadError::Kind::FixtureMissing));
    if (LarkspanRuntime::isRunningUnitTests())
        return unexpected(error(HealthReadError::Kind::Unavailable));
    // Has to precede the run below, which holds the calling thread until the tool has ended or
    // been given up.
    if (GuiThread::refusesBlockingWait("HealthReadRunner::launch"))
        return unexpected(error(HealthReadError::Kind::RefusedOnMainThread));
    // The disk utility and the system profiler exist only on the system they
    // were written for; elsewhere the readings are simply not available.
    const QFileInfo info(executable);
    if (!info.isFile() || !info.isExecutable())
        return unexpected(error(HealthReadError::Kind::Unavailable));

    ChildProcess::Request request;
    request.program = executable;
    request.arguments = arguments;
    request.timeout = deadline;
    request.killGrace = kKillGrace;
    request.finalDrain = kOutputDrain;
    const ChildProcess::Result result = ChildProcess::run(request);

    // The order of these checks matters: without a launch there is no exit to judge, and a tool
    // stopped at its deadline could otherwise be reported as a failed exit.
    if (!result.launched) {
        HealthReadError e = error(HealthReadError::Kind::LaunchFailed);
        e.launchError = result.launchError;
        return unexpected(e);
    }
    if (result.timedOut)
        return unexpected(error(HealthReadError::Kind::TimedOut));
    // Whatever the tool printed before failing is dropped; the caller gets only the status.
    if (result.crashed || result.exitStatus != 0) {
        HealthReadError e = error(HealthReadError::Kind::Exited);
        e.status = result.exitStatus;
        return unexpected(e);
    }
    // Returned unparsed. Empty output with status 0 still counts as a reading.
    return result.standardOutput;
}

} // namespace HealthReadRunner

/*
 * Obtains drive and power data as raw bytes, from fixture files, from diskutil and
 * system_profiler, or from lsblk and smartctl. run() picks the source for a drive query; where
 * diskutil is missing, inventoryAnswer() rewrites the lsblk listing as a property list, so callers
 * parse one format. read() puts fixtures ahead of real tools, and launch() checks that a child
 * process may be started at all before it waits for one. Failures travel back inside the Reading
 * as a HealthReadError, which also supplies the texts for the user.
 */
#include "system/runtime/HealthReadRunner.h"

#include "platform/ProgramIdentity.h"
#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "platform/DiskInventory.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <optional>

#include <unistd.h>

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
    case Kind::Unreadable:
        return QStringLiteral("The drive list could not be read.");
    }
    return {};
}

// Offers a retry only for failures that may pass by themselves; the other kinds give an empty
// string, for example a refusal on the interface thread, which would simply repeat.
QString HealthReadError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::TimedOut:
    case Kind::Exited:
    case Kind::LaunchFailed:
    case Kind::Unreadable:
        return QStringLiteral("Try again in a moment.");
    default:
        return {};
    }
}

namespace HealthReadRunner {

namespace {

const QString kDiskutil = QStringLiteral("/usr/sbin/diskutil");
const QString kLsblk = QStringLiteral("/usr/bin/lsblk");
const QString kSmartctl = QStringLiteral("/usr/sbin/smartctl");

// QFileInfo follows symbolic links, so a link to an executable file counts as a tool, while a
// folder with execute bits does not.
bool isTool(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

constexpr std::chrono::milliseconds kKillGrace{1000};
constexpr std::chrono::milliseconds kOutputDrain{2000};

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

Tool toolFor(const DiskutilQuery& query)
{
    const QString diskutil = kDiskutil;
    if (const auto* info = std::get_if<DiskutilQuery::Info>(&query.value))
        return {diskutil, {QStringLiteral("info"), QStringLiteral("-plist"), info->disk.name}};
    return {diskutil, {QStringLiteral("list"), QStringLiteral("-plist"), QStringLiteral("physical")}};
}

// With a fixture home set, the file is the only source: if it cannot be opened the result is
// FixtureMissing, and the real tool is not tried. An empty file is a successful, empty reading.
Reading read(const QString& fixtureName, const Tool& tool)
{
    if (const std::optional<QString> home = LarkspanRuntime::fixtureHome()) {
        QFile file(fixtureFolder(*home) + QLatin1Char('/') + fixtureName);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
        return unexpected(error(HealthReadError::Kind::FixtureMissing));
    }
    return launch(tool.executable, tool.arguments);
}


// The drive's overall health as the SMART tool judges it; no verdict when
// the tool is missing or could not run. Its exit status carries flags (a
// failing drive sets one), so the verdict is read from the JSON whatever the
// status.
DiskInventory::SmartVerdict smartVerdict(const QString& device)
{
    if (LarkspanRuntime::isRunningUnitTests() || !isTool(kSmartctl))
        return DiskInventory::SmartVerdict::none;
    // Started directly and not through launch(), which turns every non-zero exit status into an
    // error and would lose the JSON that holds the verdict.
    ChildProcess::Request request;
    request.program = kSmartctl;
    request.arguments = DiskInventory::smartctlArguments(device);
    request.timeout = std::chrono::seconds(10);
    request.killGrace = kKillGrace;
    request.finalDrain = kOutputDrain;
    const ChildProcess::Result result = ChildProcess::run(request);
    if (!result.launched || result.timedOut || result.cancelled || result.crashed)
        return DiskInventory::SmartVerdict::none;
    return DiskInventory::fromSmartctl(result.standardOutput, result.exitStatus, ::geteuid() == 0);
}

} // namespace

// A query for disk sda reads "info-sda.plist"; any other query reads the one list file.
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

// The key that inventoryAnswer() sets in place of SMARTStatus when the health could not be read
// for a known reason; its value is then "needsPrivileges" or "asleep".
QString smartUnavailableKey()
{
    return QStringLiteral("SMARTStatusUnavailable");
}

// Without an Info query the answer is the list of disk names; with one it describes the first disk
// of that name. The smart callback must hold a function for an Info query: it is called once for
// the matching disk, and not at all for a list or an unknown disk.
Reading inventoryAnswer(const DiskutilQuery& query, const QByteArray& lsblkOutput,
                        const std::function<DiskInventory::SmartVerdict(const QString& device)>& smart,
                        const QString& blockFolder)
{
    const std::optional<QList<DiskInventory::Disk>> disks = DiskInventory::fromLsblk(lsblkOutput, blockFolder);
    if (!disks)
        return unexpected(error(HealthReadError::Kind::Unreadable));
    const auto* info = std::get_if<DiskutilQuery::Info>(&query.value);
    if (!info) {
        QVariantList names;
        for (const DiskInventory::Disk& disk : *disks)
            names.append(disk.name);
        // Disks sda and sdb give WholeDisks = [sda, sdb]. A readable listing without disks gives
        // an empty array, not an error.
        return PropertyList::toXml(QVariantMap{{QStringLiteral("WholeDisks"), names}});
    }
    for (const DiskInventory::Disk& disk : *disks) {
        if (disk.name != info->disk.name)
            continue;
        QVariantMap map;
        // Unknown model and transport are left out instead of being stored as empty text, so a
        // reader can tell them by the missing key. A transport of "sata" is stored as "SATA".
        if (!disk.model.isEmpty())
            map.insert(QStringLiteral("MediaName"), disk.model);
        if (!disk.transport.isEmpty())
            map.insert(QStringLiteral("BusProtocol"), disk.transport.toUpper());
        map.insert(QStringLiteral("TotalSize"), disk.size);
        map.insert(QStringLiteral("Internal"), disk.isInternal());
        switch (smart(disk.device)) {
        case DiskInventory::SmartVerdict::passed:
            map.insert(QStringLiteral("SMARTStatus"), QStringLiteral("Verified"));
            break;
        case DiskInventory::SmartVerdict::failing:
            map.insert(QStringLiteral("SMARTStatus"), QStringLiteral("Failing"));
            break;
        case DiskInventory::SmartVerdict::needsPrivileges:
            map.insert(smartUnavailableKey(), QStringLiteral("needsPrivileges"));
            break;
        case DiskInventory::SmartVerdict::asleep:
            map.insert(smartUnavailableKey(), QStringLiteral("asleep"));
            break;
        // No verdict adds neither SMART key, which keeps it distinct from a drive that is asleep
        // or needs privileges.
        case DiskInventory::SmartVerdict::none:
            break;
        }
        return PropertyList::toXml(map);
    }
    // As the disk utility answers for a disk it does not know.
    HealthReadError e = error(HealthReadError::Kind::Exited);
    e.status = 1;
    return unexpected(e);
}

Reading run(const DiskutilQuery& query)
{
    // The fixture test comes first, so that fixture mode reaches read() below even on a system
    // without diskutil.
    if (!LarkspanRuntime::fixtureHome() && !isTool(kDiskutil)) {
        const Reading listing = launch(kLsblk, DiskInventory::lsblkArguments());
        // The error is passed on as launch() made it, so a missing lsblk shows as Unavailable and
        // not as an unreadable list.
        if (!listing)
            return listing;
        return inventoryAnswer(query, listing.value(), smartVerdict);
    }
    return read(fixtureFileName(query), toolFor(query));
}

// Has no substitute tool: without a fixture home, a system that lacks system_profiler gets
// Unavailable from launch().
Reading powerData()
{
    return read(powerFixtureFileName(),
                {QStringLiteral("/usr/sbin/system_profiler"),
                 {QStringLiteral("SPPowerDataType"), QStringLiteral("-json")}});
}

Reading launch(const QString& executable, const QStringList& arguments,
               std::chrono::milliseconds deadline)
{
    // read() answers from files before it gets here; this stops direct calls too from starting a
    // real tool in fixture mode.
    if (LarkspanRuntime::fixtureHome())
        return unexpected(error(HealthReadError::Kind::FixtureMissing));
    if (LarkspanRuntime::isRunningUnitTests())
        return unexpected(error(HealthReadError::Kind::Unavailable));
    // ChildProcess::run() below returns a finished result, so the calling thread waits for the
    // child; on the interface thread that would freeze the windows.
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

    // The order decides which error is reported: a child that never started has no exit status to
    // show, and a run that timed out is named as such even if it also counts as crashed or ended
    // with a non-zero status.
    if (!result.launched) {
        HealthReadError e = error(HealthReadError::Kind::LaunchFailed);
        e.launchError = result.launchError;
        return unexpected(e);
    }
    if (result.timedOut)
        return unexpected(error(HealthReadError::Kind::TimedOut));
    if (result.crashed || result.exitStatus != 0) {
        HealthReadError e = error(HealthReadError::Kind::Exited);
        e.status = result.exitStatus;
        return unexpected(e);
    }
    return result.standardOutput;
}

} // namespace HealthReadRunner

/*
 * Runs an install plan as a child process and turns the way it ends into success or a
 * ZiveInstallError. install() first refuses the interface thread, then asks the gate, which may
 * answer in place of a run, and only then launches the child. Meanwhile cancel() can reach the run
 * from another thread through a shared atomic switch. m_lock covers the cancel state of one
 * installer, and a separate mutex covers the gate shared by the process.
 */
#include "engine/ZiveInstaller.h"

#include "engine/ANSI.h"
#include "engine/ZiveCLI.h"
#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

std::mutex gateMutex; // guards installedGate only
std::shared_ptr<const ZiveInstaller::Gate> installedGate;

// The first two variables must be exactly "1"; the third counts as soon as it is set, whatever its
// value.
bool isUnitTestRun()
{
    const QString one = QStringLiteral("1");
    return qEnvironmentVariable("LARKSPAN_UNIT_TESTS") == one || qEnvironmentVariable("VESK_UNIT_TESTS") == one
        || qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
}

QString nameOf(const QString& entry)
{
    // "CI=1" gives "CI". Without an equals sign indexOf() returns -1, and left(-1) returns the
    // whole entry.
    return entry.left(entry.indexOf(QLatin1Char('=')));
}

} // namespace

ZiveInstaller& ZiveInstaller::shared()
{
    static ZiveInstaller instance;
    return instance;
}

ZiveInstaller::ZiveInstaller(Setup setup) : m_setup(setup) {}

void ZiveInstaller::setGate(Gate gate)
{
    // An empty function is stored as null, which sends install() back to defaultGate().
    auto shared = gate ? std::make_shared<const Gate>(std::move(gate)) : nullptr;
    std::lock_guard lock(gateMutex);
    installedGate = std::move(shared);
}

std::optional<Expected<Done, ZiveInstallError>> ZiveInstaller::defaultGate(const ZiveInstallPlan&)
{
    if (isUnitTestRun())
        return Expected<Done, ZiveInstallError>(
            unexpected(ZiveInstallError::launchFailed(QStringLiteral("Installing is turned off while tests run."))));
    return std::nullopt;
}

QStringList ZiveInstaller::environment(const QStringList& base, const std::function<bool(const QString&)>& exists)
{
    static const QStringList fixed = {
        QStringLiteral("TERM=dumb"), QStringLiteral("NO_COLOR=1"), QStringLiteral("NONINTERACTIVE=1"),
        QStringLiteral("HOMEBREW_NO_ANALYTICS=1"), QStringLiteral("HOMEBREW_NO_ENV_HINTS=1"), QStringLiteral("CI=1"),
    };
    // Names dropped from the base, so that an inherited value cannot stand beside the one appended
    // below.
    QStringList replaced = {QStringLiteral("PATH")};
    for (const QString& entry : fixed)
        replaced.append(nameOf(entry));

    QStringList result;
    for (const QString& entry : base) {
        if (!replaced.contains(nameOf(entry)))
            result.append(entry);
    }
    result.append(fixed);
    // The search path follows the engine runner's rule exactly.
    for (const QString& entry : ZiveCLI::processEnvironment(base, exists)) {
        // Only PATH is taken from the runner's list; its other entries are ignored.
        if (nameOf(entry) == QLatin1String("PATH"))
            result.append(entry);
    }
    return result;
}

QStringList ZiveInstaller::environment()
{
    return environment(QProcessEnvironment::systemEnvironment().toStringList(),
                       [](const QString& folder) { return QFileInfo::exists(folder); });
}

Expected<Done, ZiveInstallError> ZiveInstaller::install(const ZiveInstallPlan& plan, std::chrono::milliseconds timeout,
                                                        const OutputHandler& onOutput,
                                                        std::shared_ptr<std::atomic_bool> cancelRequest)
{
    if (GuiThread::refusesBlockingWait("ZiveInstaller::install"))
        return unexpected(ZiveInstallError::refusedOnGuiThread());
    {
        // Cleared before any other step, so a cancel() meant for an earlier install has no effect,
        // while one arriving from here on is kept for the check before launch.
        std::lock_guard lock(m_lock);
        m_cancelled = false;
    }
    if (cancelRequest && cancelRequest->load())
        return unexpected(ZiveInstallError::cancelled());

    if (m_setup.gated) {
        // The pointer is copied under the lock and the gate called outside it. A setGate() in the
        // meantime cannot destroy the gate in use, and a gate that calls setGate() itself does not
        // deadlock.
        std::shared_ptr<const Gate> gate;
        {
            std::lock_guard lock(gateMutex);
            gate = installedGate;
        }
        std::optional<Expected<Done, ZiveInstallError>> standIn = gate ? (*gate)(plan) : defaultGate(plan);
        if (standIn)
            return *std::move(standIn);
    }

    QString transcript;
    ChildProcess::Request request;
    request.program = plan.executablePath;
    request.arguments = plan.arguments;
    request.environment = environment();
    request.timeout = timeout;
    request.killGrace = m_setup.killGrace;
    // Without a switch from the caller a private one is made, so cancel() has something to set in
    // either case.
    request.cancel = cancelRequest ? cancelRequest : std::make_shared<std::atomic_bool>(false);
    // Captures by reference, so the handler must not be called after install() returns.
    request.onOutput = [&transcript, &onOutput](ChildProcess::Stream, const QByteArray& chunk) {
        if (chunk.isEmpty())
            return;
        const QString cleaned = ANSI::removeEscapes(QString::fromUtf8(chunk));
        transcript += cleaned;
        if (onOutput) {
            if (const std::optional<QString> line = ZiveInstallPlan::progressLine(cleaned))
                onOutput(*line);
        }
    };

    {
        // The check and the publishing of the switch share one lock. A cancel() that comes earlier
        // is seen here through m_cancelled; one that comes later finds m_running and sets the
        // switch the child was given.
        std::lock_guard lock(m_lock);
        if (m_cancelled || request.cancel->load())
            return unexpected(ZiveInstallError::cancelled());
        m_running = request.cancel;
    }

    const ChildProcess::Result result = ChildProcess::run(request);

    bool cancelled = false;
    {
        std::lock_guard lock(m_lock);
        // From here a late cancel() no longer touches the switch, which may belong to the caller.
        m_running.reset();
        cancelled = m_cancelled || request.cancel->load();
    }
    // The order of these tests decides the outcome. A failed launch is reported as such even if a
    // cancel came too, and a cancel outranks both the time limit and an exit status of 0.
    if (!result.launched)
        return unexpected(ZiveInstallError::launchFailed(
            ChildProcess::describeLaunchError(result.launchError, plan.executablePath)));
    if (cancelled || result.cancelled)
        return unexpected(ZiveInstallError::cancelled());
    if (result.timedOut)
        return unexpected(ZiveInstallError::timedOut());
    if (!result.crashed && result.exitStatus == 0)
        return Done{};
    // A crash ends here too, whatever its exit status. When the transcript has no line to show,
    // the blank text is passed on and description() uses its fixed sentence.
    return unexpected(
        ZiveInstallError::failed(result.exitStatus, ZiveInstallPlan::progressLine(transcript).value_or(transcript)));
}

void ZiveInstaller::cancel()
{
    std::lock_guard lock(m_lock);
    m_cancelled = true;
    // When the caller supplied the switch, it sees this change too, since both hold the same
    // object.
    if (m_running)
        m_running->store(true);
}

/*
 * Unloads a launch agent from the user's launchd domains before its file is dealt with elsewhere.
 * bootout() first checks the path, the file and its label on the calling thread and answers with a
 * finished future if one of them fails. Otherwise unload() runs on the process wait pool, issuing
 * launchctl commands through a Runner, which is invokeLaunchctl() unless the caller supplies one.
 * Success is judged by asking launchctl afterwards whether the label is still known, not by the
 * status of the bootout command.
 */
#include "leftovers/UserAgentUnload.h"

#include "leftovers/LeftoverFiles.h"
#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "platform/LexicalPath.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/LaunchctlRunner.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

namespace UserAgentUnload {

namespace {

using LexicalPath::standardized;

// Both the status and the text must match. A timeout, a missing tool or another error is therefore
// not taken as proof that the agent is gone.
bool notFound(const RunResult& result)
{
    return result.status == 113
        && result.standardError.contains(QLatin1String("Could not find service"), Qt::CaseInsensitive);
}

} // namespace

QString notUserAgentMessage() { return QStringLiteral("Not a user launch agent."); }
QString alreadyGoneMessage() { return QStringLiteral("Already gone."); }
QString noLabelMessage() { return QStringLiteral("The launch agent has no label."); }
QString couldNotUnloadMessage() { return QStringLiteral("Couldn\u2019t unload the launch agent."); }
QString launchctlMissingMessage() { return QStringLiteral("launchctl isn\u2019t available."); }

// Accepts only a file directly inside <home>/Library/LaunchAgents. For uid 501 the result is
// "bootout", "gui/501" and the standardised path; check() takes the path from index 2, so the
// order matters.
std::optional<QStringList> arguments(const QString& plistPath, const QString& home, uint uid)
{
    const QString folder = standardized(home) + QStringLiteral("/Library/LaunchAgents");
    const QString path = standardized(plistPath);
    // The slash is part of the test so that a sibling such as "LaunchAgents-old" does not pass.
    // Both sides are standardised first, so ".." parts cannot lead out of the folder unnoticed.
    if (!path.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    const QString rest = path.mid(folder.size() + 1);
    if (rest.contains(QLatin1Char('/')) || !rest.toLower().endsWith(QLatin1String(".plist")))
        return std::nullopt;
    return QStringList{QStringLiteral("bootout"), QStringLiteral("gui/%1").arg(uid), path};
}

std::optional<QString> agentLabel(const QString& path)
{
    const std::optional<QVariantMap> plist = LeftoverFiles::readDictionary(path);
    if (!plist)
        return std::nullopt;
    const QVariant label = plist->value(QStringLiteral("Label"));
    // A label that is a number or another type is rejected here, since toString() could otherwise
    // convert it.
    if (label.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString trimmed = label.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The label becomes part of a service address: one with a "/" or a
    // control character inside could name something else, so it names nothing.
    for (QChar c : trimmed) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return std::nullopt;
    }
    return trimmed;
}

// Looks for the label in the gui and user domains, boots it out where it may be loaded, then looks
// again in both. This takes between four and six runs, one after another, so the time limit of the
// runner applies to each run and not to the whole.
Outcome unload(const QString& label, const QString& path, uint uid, const Runner& run)
{
    const QStringList domains = {QStringLiteral("gui/%1").arg(uid), QStringLiteral("user/%1").arg(uid)};
    auto print = [&](const QString& domain) {
        return run({QStringLiteral("print"), domain + QLatin1Char('/') + label});
    };
    QString firstError;
    for (const QString& domain : domains) {
        // Only a clear "not found" skips the domain; any other answer, even a failed print, still
        // leads to a bootout attempt.
        if (notFound(print(domain)))
            continue;
        const RunResult booted = run({QStringLiteral("bootout"), domain, path});
        // The first failure is kept and the loop goes on, so a refusal in the gui domain does not
        // leave the user domain untried.
        if (booted.status != 0 && firstError.isEmpty()) {
            const QString error = booted.standardError.trimmed();
            firstError = error.isEmpty() ? couldNotUnloadMessage() : error;
        }
    }
    // The final check decides. If bootout reported an error but neither domain knows the label any
    // more, the result is success and firstError is dropped.
    RunResult last = print(domains.at(0));
    if (notFound(last)) {
        last = print(domains.at(1));
        if (notFound(last))
            return Outcome{true, true, QString()};
    }
    // When launchctl is missing, each print returns status 1, which is not "not found", so both
    // bootouts are tried and fail. The first of them supplies the text the user gets: "launchctl
    // isn’t available."
    if (!firstError.isEmpty())
        return Outcome{true, false, firstError};
    const QString lastError = last.standardError.trimmed();
    return Outcome{true, false, lastError.isEmpty() ? couldNotUnloadMessage() : lastError};
}

// The three refusals come before any process is started and answer with status 1, which notFound()
// does not accept, so unload() cannot mistake a refused command for an absent agent.
RunResult invokeLaunchctl(const QStringList& arguments, const QString& executable,
                          std::chrono::milliseconds timeLimit)
{
    if (GuiThread::refusesBlockingWait("UserAgentUnload::invokeLaunchctl"))
        return RunResult{1, LaunchctlRunner::guiThreadMessage()};
    if (LaunchctlRunner::containsSystemDomain(arguments))
        return RunResult{1, LaunchctlRunner::systemDomainMessage()};
    if (!ChildProcess::isExecutableFile(executable))
        return RunResult{1, launchctlMissingMessage()};
    ChildProcess::Request request;
    request.program = executable;
    request.arguments = arguments;
    // A hung tool must not stall a removal run: it is stopped at the limit.
    request.timeout = timeLimit;
    // These two waits come on top of the time limit, so a stuck tool can hold the thread for about
    // three seconds longer than timeLimit.
    request.killGrace = std::chrono::milliseconds(1000);
    request.finalDrain = std::chrono::milliseconds(2000);
    const ChildProcess::Result result = ChildProcess::run(request);
    // Launch failure and timeout are sorted out before exitStatus is read, because it describes
    // the tool's own exit only when the tool ran to its end.
    if (!result.launched)
        return RunResult{1, ChildProcess::describeLaunchError(result.launchError, executable)};
    if (result.timedOut)
        return RunResult{LaunchctlRunner::kTimedOutStatus, LaunchctlRunner::timedOutMessage()};
    return RunResult{result.exitStatus, PipeCollector::text(result.standardError).trimmed()};
}

namespace {

// The label and standardised path of an agent that may be unloaded, or the
// outcome that answers at once.
struct Checked {
    // When set, the other two fields are empty and must not be used; when not set, both are
    // filled.
    std::optional<Outcome> answer;
    QString label;
    QString path;
};

// The location is tested first, so a path outside the agents folder is turned down without its
// file being looked at. The label is read now, while the file is known to exist, and not later on
// the pool.
Checked check(const QString& plistPath, const QString& home, uint uid)
{
    const std::optional<QStringList> command = arguments(plistPath, home, uid);
    if (!command)
        return {Outcome{false, false, notUserAgentMessage()}, {}, {}};
    if (!QFileInfo::exists(plistPath))
        return {Outcome{false, false, alreadyGoneMessage()}, {}, {}};
    const std::optional<QString> label = agentLabel(plistPath);
    if (!label)
        return {Outcome{false, false, noLabelMessage()}, {}, {}};
    return {std::nullopt, *label, command->at(2)};
}

// The runs wait on launchctl: they go with the other waits on child
// processes, never on the global pool. Once the application is ending the
// pool is closed and the answer is a cancelled future.
QFuture<Outcome> unloadLater(const Checked& checked, uint uid, Runner run)
{
    // Label, path and runner are captured by value because the caller's Checked object is gone by
    // the time the pool runs the task.
    return QtConcurrent::run(ProcessWaitPool::pool(), [label = checked.label, path = checked.path, uid, run] {
        return unload(label, path, uid, run);
    });
}

} // namespace

// The checks run even where launchctl must not, so a bad path gives the same answer in tests as in
// real use.
QFuture<Outcome> bootout(const QString& plistPath, const QString& home)
{
    const uint uid = uint(::getuid());
    const Checked checked = check(plistPath, home, uid);
    if (checked.answer)
        return QtFuture::makeReadyFuture(*checked.answer);
    bool doubles = false;
    {
        // The lock covers just the call that requires it and is released before any work is
        // queued.
        QMutexLocker locker(&LarkspanRuntime::lock());
        doubles = LarkspanRuntime::prepareDoublesLocked();
    }
    // Reports success without starting launchctl when doubles are in use or unit tests are
    // running.
    if (doubles || LarkspanRuntime::isRunningUnitTests())
        return QtFuture::makeReadyFuture(Outcome{true, true, QString()});
    return unloadLater(checked, uid, [](const QStringList& arguments) { return invokeLaunchctl(arguments); });
}

// A supplied runner is used as it is, without the test for doubles or unit tests. It is called
// from a pool thread, so whatever it captures must stay valid until the future finishes.
QFuture<Outcome> bootout(const QString& plistPath, const QString& home, Runner run)
{
    const uint uid = uint(::getuid());
    const Checked checked = check(plistPath, home, uid);
    if (checked.answer)
        return QtFuture::makeReadyFuture(*checked.answer);
    return unloadLater(checked, uid, std::move(run));
}

} // namespace UserAgentUnload

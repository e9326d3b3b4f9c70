/*
 * Obtains, checks, uses and drops administrator rights by running sudo as a child process.
 * ensureSession asks hasSession first, and only when that fails does it call the installed prompt
 * and pass the answer to authenticate. Later commands go through runSudo and rely on the timestamp
 * that sudo keeps, since the outcome is not cached here. The session functions turn to the fixture
 * doubles first, then refuse under unit tests, and only then start sudo.
 */
#include "system/runtime/SudoAuth.h"

#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QMutex>
#include <QMutexLocker>

#include <chrono>

namespace SudoAuth {

namespace {

// Long enough for the maintenance commands; short enough that a stuck sudo
// never holds the work that waits on it.
constexpr std::chrono::seconds kCommandLimit{60};
constexpr std::chrono::seconds kValidationLimit{30};
constexpr std::chrono::milliseconds kKillGrace{1000};

struct PromptSlot {
    QMutex mutex;
    PasswordPrompt prompt;
};

PromptSlot& promptSlot()
{
    static PromptSlot slot;
    return slot;
}

std::optional<QString> prompt(const QString& reason)
{
    // The prompt is copied under the lock and called after its release. It may wait long for the
    // user, and holding the mutex meanwhile would block setPasswordPrompt.
    PasswordPrompt current;
    {
        QMutexLocker locker(&promptSlot().mutex);
        current = promptSlot().prompt;
    }
    if (!current)
        return std::nullopt;
    return typedPassword(current(reason));
}

// Blanks the bytes that held a password before they are released.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        bytes.fill('\0');
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028)
        || c == QChar(0x2029) || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
}

// Callers test this after the doubles, so a unit test with doubles still gets the simulated
// answers.
bool refusedUnderUnitTests()
{
    return LarkspanRuntime::isRunningUnitTests();
}

} // namespace

void setPasswordPrompt(PasswordPrompt newPrompt)
{
    QMutexLocker locker(&promptSlot().mutex);
    promptSlot().prompt = std::move(newPrompt);
}

bool ensureSession(const QString& reason)
{
    {
        // Held while the doubles are looked up, counted and read, so that concurrent requests do
        // not lose a count. The scope ends before the prompt or sudo can wait.
        QMutexLocker locker(&LarkspanRuntime::lock());
        if (LarkspanRuntime::prepareDoublesLocked()) {
            LarkspanRuntime::Doubles& doubles = LarkspanRuntime::activeDoublesLocked();
            doubles.adminPromptCount += 1;
            return doubles.adminGranted;
        }
    }
    if (refusedUnderUnitTests())
        return false;
    // The prompt hands over to the GUI thread and waits: from there it could
    // never be answered.
    if (GuiThread::refusesBlockingWait("SudoAuth::ensureSession"))
        return false;
    if (hasSession())
        return true;
    const std::optional<QString> password = prompt(reason);
    if (!password)
        return false;
    return authenticate(*password);
}

bool hasSession()
{
    if (const auto doubles = LarkspanRuntime::currentDoubles())
        return doubles->adminGranted;
    if (refusedUnderUnitTests())
        return false;
    // A harmless command serves as the probe: with "-n" sudo fails instead of asking when it would
    // need a password.
    return runSudo({QStringLiteral("true")}) == 0;
}

bool runAsAdministrator(const QStringList& command)
{
    if (LarkspanRuntime::currentDoubles())
        return LarkspanRuntime::recordAdminCommand(command);
    if (refusedUnderUnitTests() || command.isEmpty())
        return false;
    // "--" ends sudo's own options, so a command word that starts with a dash is not taken for one
    // of them.
    return runSudo(QStringList{QStringLiteral("--")} + command) == 0;
}

void dropSession()
{
    if (LarkspanRuntime::currentDoubles()) {
        LarkspanRuntime::recordSudoK();
        return;
    }
    if (refusedUnderUnitTests())
        return;
    runSudo({QStringLiteral("-k")});
}

QStringList dropTimestamp()
{
    return {QString::fromLatin1(kSudo), QStringLiteral("-k")};
}

std::optional<QString> typedPassword(const std::optional<QString>& answer)
{
    if (!answer)
        return std::nullopt;
    qsizetype begin = 0;
    qsizetype end = answer->size();
    while (begin < end && isLineBreak(answer->at(begin)))
        ++begin;
    while (end > begin && isLineBreak(answer->at(end - 1)))
        --end;
    // Input made only of line breaks moves begin up to end and counts as cancelled. For "\npw \n",
    // begin is 1 and end is 4, which gives "pw " with its blank.
    if (begin == end)
        return std::nullopt;
    return answer->mid(begin, end - begin);
}

int runSudo(const QStringList& arguments, const QString& sudo)
{
    if (GuiThread::refusesBlockingWait("SudoAuth::runSudo"))
        return 1;
    ChildProcess::Request request;
    request.program = sudo;
    request.arguments = QStringList{QStringLiteral("-n")} + arguments;
    request.timeout = kCommandLimit;
    request.killGrace = kKillGrace;
    const ChildProcess::Result result = ChildProcess::run(request);
    // These outcomes carry no usable exit status. They share 1 with sudo's own failures, which is
    // enough for callers here that compare with 0.
    if (!result.launched || result.timedOut || result.cancelled || result.crashed)
        return 1;
    return result.exitStatus;
}

bool authenticate(const QString& password, const QString& sudo)
{
    if (GuiThread::refusesBlockingWait("SudoAuth::authenticate"))
        return false;
    ChildProcess::Request request;
    request.program = sudo;
    request.arguments = {QStringLiteral("-S"), QStringLiteral("-p"), QString(), QStringLiteral("-v")};
    QByteArray input = password.toUtf8();
    input.append('\n');
    request.standardInput = input;
    request.timeout = kValidationLimit;
    request.killGrace = kKillGrace;
    const ChildProcess::Result result = ChildProcess::run(request);
    // The request and input share one buffer until one of them is written. This fill detaches the
    // request's copy, and the next one then blanks the original, so both calls are needed.
    wipe(*request.standardInput);
    wipe(input);
    return result.launched && !result.timedOut && !result.crashed && result.exitStatus == 0;
}

} // namespace SudoAuth

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Administrator rights for the few maintenance commands that need them,
// through the system's sudo. The program never stores a password: when sudo
// has no valid timestamp, the password prompt asks for one, it is handed to
// sudo once through a pipe to validate a timestamp, and then forgotten. The
// privileged commands themselves run non-interactively (sudo -n, standard
// input from the null device, a time limit), so a lapsed timestamp can never
// wait for input. In fixture mode nothing runs: the simulated grant answers
// and commands are recorded. Under unit tests without a fixture home nothing
// runs and rights are refused.
//
// Every function blocks its calling thread; call them from background work.
// On the GUI thread the real runs and the password prompt are refused (the
// answer is "no rights"; a debug build stops with an assertion).
namespace SudoAuth {

// Asks the user for the administrator password, showing `reason`; returns
// what was typed, or nullopt when the user cancelled. Called on a background
// thread: an implementation that shows a window must hand over to the GUI
// thread and wait. The default (no dialog available) answers nullopt.
using PasswordPrompt = std::function<std::optional<QString>(const QString& reason)>;

void setPasswordPrompt(PasswordPrompt prompt);

// True when administrator rights are available afterwards. Fixture mode:
// counts one request and answers the simulated grant, no prompt, no process.
bool ensureSession(const QString& reason);

// True when sudo already has a valid timestamp (fixture mode: the simulated
// grant).
bool hasSession();

// Runs `command` (absolute executable first) as administrator; true when it
// ended with status 0. Fixture mode: recorded, answered by the simulated grant.
bool runAsAdministrator(const QStringList& command);

// Drops the timestamp again (fixture mode: recorded as dropTimestamp()).
void dropSession();

// "/usr/bin/sudo" "-k": the command recorded in place of dropping rights.
QStringList dropTimestamp();

// What the prompt typed, as the validation gets it: line breaks trimmed from
// both ends (blanks kept); empty counts as cancelled.
std::optional<QString> typedPassword(const std::optional<QString>& answer);

// ---- The real runs, without the switchboard's rules (tests use them with a
// stand-in for sudo) ----

inline constexpr const char* kSudo = "/usr/bin/sudo";

// Runs sudo non-interactively ("-n" then `arguments`); the exit status, or 1
// when it could not start or ran past its time limit.
int runSudo(const QStringList& arguments, const QString& sudo = QString::fromLatin1(kSudo));

// Validates a timestamp: sudo "-S" "-p" "" "-v" with the password and one line
// feed on its standard input. True when sudo ended with status 0.
bool authenticate(const QString& password, const QString& sudo = QString::fromLatin1(kSudo));

} // namespace SudoAuth

#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Unloads one of the user's own launch agents (a property list directly in
// the home's Library/LaunchAgents) from the service manager before its file
// is moved: reads its label, asks launchctl in the user's gui and user
// domains, boots it out where loaded and checks. Stateless.
namespace UserAgentUnload {

struct Outcome {
    bool attempted = false; // launchctl was consulted (or fixture mode stood in)
    bool unloaded = false;  // loaded in neither domain afterwards
    QString message;        // why not, when not
    bool operator==(const Outcome&) const = default;
};

struct RunResult {
    int status = 0;
    QString standardError; // trimmed
    bool operator==(const RunResult&) const = default;
};

using Runner = std::function<RunResult(const QStringList& arguments)>;

// "Not a user launch agent." … the outcomes' own texts.
QString notUserAgentMessage();
QString alreadyGoneMessage();
QString noLabelMessage();
QString couldNotUnloadMessage();
QString launchctlMissingMessage();

// The launchctl runs wait on the process-wait pool; the future is cancelled
// when the application is ending.
QFuture<Outcome> bootout(const QString& plistPath, const QString& home);
// The same through the given runner, also in fixture mode and under unit
// tests (which run a stand-in launchctl through it).
QFuture<Outcome> bootout(const QString& plistPath, const QString& home, Runner run);

// "bootout", "gui/<uid>", the standardised path; nothing for a file that is
// not directly in the home's Library/LaunchAgents or does not end ".plist".
std::optional<QStringList> arguments(const QString& plistPath, const QString& home, uint uid);

// The trimmed "Label" text of the property list; none when it holds a "/" or
// a line break or other control character.
std::optional<QString> agentLabel(const QString& path);

Outcome unload(const QString& label, const QString& path, uint uid, const Runner& run);

inline constexpr std::chrono::seconds kLaunchctlTimeLimit{30};

// Runs the tool (default "/bin/launchctl") with the arguments; a run that
// outlasts the limit is stopped and answers 124. Arguments naming the system
// domain are refused, as every runner of the program refuses them, and so is
// a call on the GUI thread (status 1).
RunResult invokeLaunchctl(const QStringList& arguments,
                          const QString& executable = QStringLiteral("/bin/launchctl"),
                          std::chrono::milliseconds timeLimit = kLaunchctlTimeLimit);

} // namespace UserAgentUnload

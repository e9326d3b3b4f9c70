#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// Resetting the privacy permissions the system granted an application, so it
// asks again the next time it needs them. Files are not touched. Refused for
// Apple's identifiers, the program's own and anything that is not a plain
// reverse-DNS name, before any tool runs.
namespace PrivacyReset {

enum class Refusal {
    apple,         // the identifier is Apple's
    larkSpan,      // the identifier is one of the program's own
    notReverseDNS, // not a well-formed reverse-DNS name
};

struct Report {
    int exitCode = 0;
    QString stderrSummary; // empty on success
    QString message;       // what the user reads
    bool operator==(const Report&) const = default;
};

struct Outcome {
    struct Refused {
        Refusal refusal;
        bool operator==(const Refused&) const = default;
    };
    struct Succeeded {
        Report report;
        bool operator==(const Succeeded&) const = default;
    };
    struct Failed {
        Report report;
        bool operator==(const Failed&) const = default;
    };
    struct Unavailable { // no bundle identifier to reset
        bool operator==(const Unavailable&) const = default;
    };
    using Case = std::variant<Refused, Succeeded, Failed, Unavailable>;
    Case value;
    bool operator==(const Outcome&) const = default;

    bool succeeded() const { return std::holds_alternative<Succeeded>(value); }
    // The text the Uninstall screen shows for this outcome.
    QString userText() const;
};

// The tool's exit status and its standard error (the runner's own message
// when it did not run the tool).
struct ToolAnswer {
    int status = 0;
    QString error;
};
// Runs an executable at an absolute path with arguments and a time limit in
// seconds; blocks.
using Runner = std::function<ToolAnswer(const QString& executable, const QStringList& arguments,
                                        double timeoutSeconds)>;
// The system's tool runner (nothing runs in fixture mode or under unit tests;
// those answer status 0).
Runner systemRunner();

inline constexpr double kToolTimeoutSeconds = 5;
QString toolPath(); // "/usr/bin/tccutil"

// CFBundleIdentifier of <path>/Contents/Info.plist, trimmed; none when the
// file, the value or the text is missing.
std::optional<QString> bundleIdentifier(const QString& appPath);

// Why this identifier (trimmed first) may not be reset; none for an empty
// one as well as for one that may.
std::optional<Refusal> refusal(const QString& bundleIdentifier);

// The name as every text shows it: trimmed, on one line, "This application"
// when empty.
QString displayName(const QString& appName);

// "<name> will ask again for Camera, … Files are not changed."
QString confirmationText(const QString& appName);
// What a reset that went through says: the confirmation, then where the
// permissions it cannot reset are changed, where the system's privacy
// settings open from here (`settingsOpen`, SystemSettings::available).
// Elsewhere there are no such settings to send the user to.
QString resetDone(const QString& appName, bool settingsOpen);
QString promptTitle();  // "Reset privacy permissions?"
QString promptAction(); // "Reset"

// The first non-empty line of the tool's error output, trimmed, at most 160
// characters ("…" ending a cut one).
QString stderrSummary(const QString& errorText);

// Resets the application's permissions and, on success, records the reset in
// the history file at `historyURL`. Blocks for the tool (at most its limit
// and the runner's grace): call it off the GUI thread.
Outcome reset(const QString& appName, const QString& bundleIdentifier, const QDateTime& at,
              const QString& historyURL, const Runner& runner = systemRunner());

} // namespace PrivacyReset

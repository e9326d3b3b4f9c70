/*
 * Turns a busy message into what the panel shows: a verb, a headline and a list of steps. `script`
 * lowers the message and tries keyword tests from top to bottom; the first match decides, so the
 * order of the tests is part of the behaviour. Its step lists come from function-local statics,
 * except in the fallback, which builds its one step from the message. The two index functions then
 * pick the active step, from a fraction or from elapsed seconds, and `formatElapsed` prints the
 * clock.
 */
#include "design/DiagnosticScript.h"

#include <algorithm>
#include <cmath>

namespace {

using Step = DiagnosticScript::Step;
using Steps = QList<Step>;

// The constant step lists, built once for the process: the panel asks for a
// script twenty times a second.
const Steps& systemJunkSteps()
{
    // Initialised on the first call, which C++ guards against concurrent callers. The list lives
    // until the process ends, so returning a reference to it holds, and copying it into a result
    // shares the data instead of duplicating the strings.
    static const Steps steps{{"Caches and logs", "User and system locations"},
                             {"Trash and downloads", "Home, volumes, and installer files"},
                             {"Developer leftovers", "DerivedData, archives, and build output"},
                             {"Skip list", "Protected paths and running apps"}};
    return steps;
}

const Steps& cleaningSteps()
{
    static const Steps steps{{"Skip list", "Protected paths stay put"},
                             {"Running apps", "Caches in use are left alone"},
                             {"Operations log", "The cleanup is recorded"}};
    return steps;
}

const Steps& simulatorSteps()
{
    static const Steps steps{{"Unavailable runtimes", "Only the ones you selected"},
                             {"Permanent", "The Trash cannot restore these"}};
    return steps;
}

const Steps& leftoverSteps()
{
    static const Steps steps{{"User caches", "~/Library/Caches"},
                             {"App leftovers", "Support files from apps that are gone"},
                             {"Logs and reports", "Crash reports and diagnostic logs"},
                             {"Orphaned data", "Stray preferences and application support"}};
    return steps;
}

const Steps& applicationSteps()
{
    static const Steps steps{{"/Applications", "Listing every app bundle"},
                             {"Homebrew casks", "Matching brew formulae to apps"},
                             {"Last used dates", "Spotlight usage for unused-app filter"},
                             {"Leftover files", "Support files each app left behind"}};
    return steps;
}

const Steps& homebrewInstallSteps()
{
    static const Steps steps{{"Homebrew", "Fetching the formula"},
                             {"Download", "Downloading the cleanup engine"},
                             {"Link", "Adding it to the path"}};
    return steps;
}

const Steps& scriptInstallSteps()
{
    static const Steps steps{{"Installer", "Running the installer"},
                             {"Finish", "Completing setup"},
                             {"Find it", "Larkspan looks for it next"}};
    return steps;
}

const Steps& installerFileSteps()
{
    static const Steps steps{
        {"Downloads", "~/Downloads"}, {"Desktop", "~/Desktop"}, {"Homebrew cache", "Cached .dmg and .pkg files"}};
    return steps;
}

const Steps& buildOutputSteps()
{
    static const Steps steps{{"Project roots", "Folders the cleanup engine is allowed to search"},
                             {"node_modules", "JavaScript dependencies"},
                             {"Build products", "target, dist, .build, DerivedData"}};
    return steps;
}

const Steps& maintenanceSteps()
{
    static const Steps steps{{"DNS and Spotlight", "Resolver cache and search index"},
                             {"Caches and databases", "Finder, Mail, Safari, Messages"},
                             {"Privileged tasks", "Network stack, permissions, periodic scripts"}};
    return steps;
}

const Steps& historySteps()
{
    // The apostrophe is written as an escape, so the text does not depend on how the source file
    // is encoded.
    static const Steps steps{{"Session history", QStringLiteral("The cleanup engine\u2019s operations log")},
                             {"Deletions", "What was trashed or removed"}};
    return steps;
}

const Steps& measuringSteps()
{
    static const Steps steps{{"Walk the tree", "Every folder under the selected path"},
                             {"Large files", "The heaviest files in this folder"},
                             {"Build the map", "Sizes for the treemap"}};
    return steps;
}

const Steps& adminSteps()
{
    // With a single step both index functions return 0 throughout, so neither time nor a fraction
    // moves the panel on.
    static const Steps steps{{"Password prompt", "macOS is asking for your password"}};
    return steps;
}

const Steps& handOffSteps()
{
    static const Steps steps{{"Whitelist", "Honouring protected paths"},
                             {"Running apps", "Skipping caches in use"},
                             {"Moving to Trash", "The cleanup engine writes the operations log as it goes"}};
    return steps;
}

const Steps& removingSteps()
{
    static const Steps steps{{"App bundle", "The .app itself"}, {"Leftovers", "Support files, caches, preferences"}};
    return steps;
}

const Steps& trashSteps()
{
    static const Steps steps{{"Finder Trash", QStringLiteral("Reversible \u2014 you can put items back")}};
    return steps;
}

bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Strips spaces and tabs but keeps line breaks, unlike QString::trimmed. `end` is one past the
// last kept character; a text of blanks alone moves `start` up to `end` and gives an empty string.
QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlankOrTab(text[start]))
        ++start;
    while (end > start && isBlankOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The message without its trailing ellipsis; an ellipsis alone leaves an
// empty headline, not the fallback.
QString headlineFrom(const QString& message, const QString& fallback)
{
    // Trimmed before the ellipsis tests, so an ellipsis followed by white space is still found at
    // the end.
    QString trimmed = message.trimmed();
    // One ellipsis is cut, in either spelling, and then the blanks before it: "Measuring Documents
    // ..." becomes "Measuring Documents".
    if (trimmed.endsWith(QStringLiteral("...")))
        return trimBlanks(trimmed.chopped(3));
    if (trimmed.endsWith(QChar(0x2026)))
        return trimBlanks(trimmed.chopped(1));
    // The fallback serves a blank message; text without an ellipsis comes back merely trimmed.
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

DiagnosticScript DiagnosticScript::script(const QString& message)
{
    // The lowered copy is for matching alone. Headlines are cut from `message`, so names in them
    // keep their capitals.
    const QString m = message.toLower();
    // Keywords must be written in lower case, since they are compared with the lowered message,
    // and they match inside longer words too.
    auto has = [&](const char* keyword) { return m.contains(QLatin1String(keyword)); };

    if (has("system junk"))
        return {"SCANNING", "System junk", systemJunkSteps()};
    if (has("cleaning selected caches"))
        return {"WORKING", "Cleaning selected caches", cleaningSteps()};
    if (has("simulator runtime"))
        return {"WORKING", "Unavailable simulator runtimes", simulatorSteps()};
    // Both words must occur, in either order; a message with just one of them goes on to the later
    // tests.
    if (has("cache") && has("leftover"))
        return {"SCANNING", "Caches, logs and leftovers", leftoverSteps()};
    if (has("/applications") || has("scanning applications"))
        return {"SCANNING", "Installed applications", applicationSteps()};
    // Tested before "installer", so a message that holds both phrases gets the installation steps.
    // "Installing the cleanup engine with Homebrew" picks the formula steps; without that word the
    // script steps are used.
    if (has("installing the cleanup engine"))
        return {"INSTALLING", "Installing the cleanup engine",
                has("homebrew") ? homebrewInstallSteps() : scriptInstallSteps()};
    if (has("installer"))
        return {"SCANNING", "Installer files", installerFileSteps()};
    if (has("build output"))
        return {"SCANNING", "Dev artifacts", buildOutputSteps()};
    if (has("maintenance") || has("optimize")) {
        // One flag sets the verb and the headline together, so they cannot disagree: "Running
        // maintenance" gives "WORKING" with "Applying maintenance tasks".
        const bool running = has("running");
        return {running ? "WORKING" : "SCANNING",
                running ? "Applying maintenance tasks" : "System maintenance state", maintenanceSteps()};
    }
    if (has("operations log") || has("history"))
        return {"SCANNING", "Operations log", historySteps()};
    // The headline keeps the message's own words, so whatever it says is being measured stays on
    // display.
    if (has("measuring"))
        return {"SCANNING", headlineFrom(message, QStringLiteral("Disk usage")), measuringSteps()};
    if (has("admin access"))
        return {"WORKING", "Admin access", adminSteps()};
    if (has("handing off"))
        return {"WORKING", "Handing off to the cleanup engine", handOffSteps()};
    // Has to stay ahead of the next test, because "removing" contains "moving" and would otherwise
    // get the Trash steps.
    if (has("removing"))
        return {"WORKING", headlineFrom(message, QStringLiteral("Removing applications")), removingSteps()};
    if (has("trash") || has("moving"))
        return {"WORKING", headlineFrom(message, QStringLiteral("Moving to Trash")), trashSteps()};
    // No keyword matched: the whole message becomes the detail of a single step, and the headline
    // is the message without its ellipsis. As the message is also its own fallback, a blank one
    // comes back unchanged.
    return {"WORKING", headlineFrom(message, message), {{"In progress", message}}};
}

// Cuts the range from 0 to 1 into `stepCount` equal parts. With four steps, 0.5 gives 2 (the third
// step) and 0.99 gives trunc(3.96) = 3; a negative fraction stays on step 0.
int DiagnosticScript::activeStepIndexForFraction(double fraction, int stepCount)
{
    // Also keeps the upper bound of the clamp below from falling under its lower bound, which
    // std::clamp does not allow.
    if (stepCount <= 0)
        return 0;
    // Finished work would compute `stepCount`, one past the last index, so it is held on the last
    // step.
    if (fraction >= 1)
        return stepCount - 1;
    const double index = std::trunc(fraction * stepCount);
    return int(std::clamp(index, 0.0, double(stepCount - 1)));
}

int DiagnosticScript::activeStepIndexForElapsed(double elapsed, int stepCount, double interval)
{
    if (stepCount <= 0)
        return 0;
    // Negative time counts as 0, and an interval under 0.1 is raised to 0.1, which rules out a
    // division by zero. With 2-second intervals, 5 seconds give trunc(2.5) = 2.
    const double index = std::trunc(std::max(0.0, elapsed) / std::max(interval, 0.1));
    // The limit is applied while the value is still a double, so a very long wait cannot overflow
    // the int.
    return int(std::min(index, double(stepCount - 1)));
}

QString DiagnosticScript::formatElapsed(double seconds)
{
    // Rounds down, so a second shows once it has fully passed: 75.9 prints "1:15" and 3600 prints
    // "60:00". Anything below 1, negative values included, prints "0:00".
    const double floored = std::floor(seconds);
    const long long whole = floored < 1 ? 0 : (long long)floored;
    return QString::number(whole / 60) + u':' + QStringLiteral("%1").arg(whole % 60, 2, 10, QChar(u'0'));
}

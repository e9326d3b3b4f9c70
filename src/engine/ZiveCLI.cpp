/*
 * Runs the cleanup engine as a child process and turns what it prints into results or typed
 * errors. A run first passes the thread check and two argument guards, then goes to the test
 * handler if one is set; otherwise it locates the executable, builds the environment and waits for
 * the child. The JSON and version calls are built on that same run, so the guards hold for them
 * too. The override, the cached executable and the test handler are shared between threads under
 * one mutex.
 */
#include "engine/ZiveCLI.h"

#include "engine/ANSI.h"
#include "engine/Bash32UninstallLaunch.h"
#include "engine/BrandCopy.h"
#include "platform/ChildProcess.h"
#include "platform/GuiThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>


namespace {

using namespace std::chrono_literals;

// Lets the guards catch a command in any spelling that differs only by case or accents: "Clëan"
// decomposes to "Cle", a combining mark and "an", the mark is dropped, and "Clean" then equals
// "clean". The word itself is not folded, so it must be given without accents.
bool equalsIgnoringCaseAndDiacritics(const QString& text, const char* word)
{
    // Diacritics go with the marks of the decomposed form.
    QString folded;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Shapes a refusal like a failed run: status 1 and the message as standard error, which is where
// ZiveCLIError::description() looks for the text to show.
CommandResult refusal(const QStringList& arguments, const QString& message)
{
    return CommandResult{arguments, 1, QString(), message};
}

// The engine options the program passes; any other argument that begins
// with "-" is a value that the engine would misread as an option.
bool isKnownOption(const QString& argument)
{
    // The match is exact, so "--JSON" or "--limit=5" is not known; a limit has to be passed as two
    // arguments.
    static const QStringList options = {
        QStringLiteral("--version"), QStringLiteral("--json"), QStringLiteral("--limit"),
        QStringLiteral("--dry-run"), QStringLiteral("--list"),
    };
    return options.contains(argument);
}

} // namespace

ZiveCLI& ZiveCLI::shared()
{
    // A local static is constructed once, even when several threads make the first call together.
    static ZiveCLI instance;
    return instance;
}

ZiveCLI::ZiveCLI(Setup setup) : m_setup(std::move(setup)) {}

const QStringList& ZiveCLI::wellKnownPaths()
{
    // The order is the order of preference, since locate() takes the first path that is
    // executable. The list is built once and later calls return the same object.
    static const QStringList paths = [] {
        const QString home = QDir::homePath();
        QStringList list;
        for (const char* path : {"/opt/homebrew/bin/mo", "/usr/local/bin/mo", "/opt/homebrew/bin/zive",
                                 "/usr/local/bin/zive", "~/.local/bin/mo", "~/.local/bin/zive",
                                 "~/.zive/bin/zive"}) {
            QString text = QString::fromLatin1(path);
            // Only the "~" is cut and the slash stays: with the home folder "/Users/me",
            // "~/.local/bin/mo" becomes "/Users/me/.local/bin/mo".
            if (text.startsWith(QLatin1Char('~')))
                text = home + text.mid(1);
            list.append(text);
        }
        return list;
    }();
    return paths;
}

// --- Location ---

bool ZiveCLI::isInstalled()
{
    return locate().has_value();
}

// The lock is held through the shell lookup, so callers that arrive meanwhile wait and then find
// the cached answer instead of starting shells of their own. A miss is not cached: the next call
// searches again, which lets a fresh install be found without a reset. Nothing called from here
// may take m_lock, because the mutex is not recursive.
std::optional<QString> ZiveCLI::locate()
{
    const std::lock_guard guard(m_lock);
    if (m_cachedExecutable)
        return m_cachedExecutable;
    if (m_override && ChildProcess::isExecutableFile(*m_override)) {
        m_cachedExecutable = m_override;
        return m_cachedExecutable;
    }
    for (const QString& path : m_setup.wellKnownPaths) {
        if (ChildProcess::isExecutableFile(path)) {
            m_cachedExecutable = path;
            return m_cachedExecutable;
        }
    }
    if (std::optional<QString> found = shellLookup()) {
        m_cachedExecutable = found;
        return found;
    }
    return std::nullopt;
}

std::optional<QString> ZiveCLI::overridePath() const
{
    const std::lock_guard guard(m_lock);
    return m_override;
}

// The path is stored unchecked; locate() passes over it when it is not executable. The cache is
// cleared under the same lock, or a locate() in between could still answer with the executable
// found before the change.
void ZiveCLI::setOverridePath(const std::optional<QString>& path)
{
    const std::lock_guard guard(m_lock);
    m_override = path;
    m_cachedExecutable.reset();
}

void ZiveCLI::resetCachedExecutable()
{
    const std::lock_guard guard(m_lock);
    m_cachedExecutable.reset();
}

void ZiveCLI::setTestHandler(TestHandler handler)
{
    const std::lock_guard guard(m_lock);
    m_testHandler = std::move(handler);
}

// Called by locate() with m_lock held, so it must not lock. It reads only m_setup, which is const.
std::optional<QString> ZiveCLI::shellLookup() const
{
    ChildProcess::Request request;
    // The default covers only an unset variable; one that is set but empty is caught by the test
    // below.
    request.program = qEnvironmentVariable("SHELL", QStringLiteral("/bin/zsh"));
    if (request.program.isEmpty())
        request.program = QStringLiteral("/bin/zsh");
    // A login shell, so that the user's profile sets the search path.
    request.arguments = {QStringLiteral("-lc"), QStringLiteral("command -v mo || command -v zive")};
    // A profile script can hang, and locate() keeps other callers waiting for as long as this
    // takes, so the lookup has its own limit.
    request.timeout = m_setup.shellLookupLimit;
    request.killGrace = 250ms;
    request.finalDrain = 250ms;
    const ChildProcess::Result result = ChildProcess::run(request);
    if (!result.launched || result.timedOut)
        return std::nullopt;

    // Blank lines are skipped, so output made only of newlines counts as no answer.
    const QStringList lines =
        QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    QString first = lines.first();
    qsizetype start = 0, end = first.size();
    while (start < end && (first.at(start) == QLatin1Char(' ') || first.at(start) == QLatin1Char('\t')))
        ++start;
    while (end > start && (first.at(end - 1) == QLatin1Char(' ') || first.at(end - 1) == QLatin1Char('\t')))
        --end;
    first = first.mid(start, end - start);
    // For an alias or a shell function, "command -v" prints a definition or a bare name instead of
    // a path, so the answer counts only if it names an executable file.
    if (first.isEmpty() || !ChildProcess::isExecutableFile(first))
        return std::nullopt;
    return first;
}

// --- Rules ---

std::optional<QString> ZiveCLI::guardRefusal(const QStringList& arguments)
{
    // Without arguments there is no command to guard, so an empty list passes.
    if (arguments.isEmpty())
        return std::nullopt;
    // Only the first argument is read as the command, in trimmed and folded form, while the
    // options must match exactly. {"CLEAN"} is refused and {"clean", "--dry-run"} passes; "--list"
    // excuses uninstall but not clean. Commands not named here pass.
    const QString command = arguments.first().trimmed();
    static const QString dryRunOnly = QStringLiteral("Clean and uninstall run only as a dry run.");
    if (equalsIgnoringCaseAndDiacritics(command, "optimize") || equalsIgnoringCaseAndDiacritics(command, "optimise"))
        return QStringLiteral("Optimize is not available.");
    if (equalsIgnoringCaseAndDiacritics(command, "clean") && !arguments.contains(QStringLiteral("--dry-run")))
        return dryRunOnly;
    if (equalsIgnoringCaseAndDiacritics(command, "uninstall") && !arguments.contains(QStringLiteral("--list"))
        && !arguments.contains(QStringLiteral("--dry-run")))
        return dryRunOnly;
    return std::nullopt;
}

// Looks at every argument, the command included, and stops at the first bad one: {"uninstall",
// "--dry-run", "-Tool"} is refused because of "-Tool".
std::optional<QString> ZiveCLI::optionLikeValueRefusal(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')) && !isKnownOption(argument))
            return QStringLiteral("A name that begins with \u201c-\u201d can\u2019t be passed to the cleanup engine.");
    }
    return std::nullopt;
}

// Copies the base entries in order, replaces the fixed names and writes PATH last. With the base
// "TERM=xterm", "PATH=/usr/bin", "HOME=/h" and only /opt/homebrew/bin on disk, the result is
// "HOME=/h", the four fixed entries and "PATH=/opt/homebrew/bin:/usr/bin".
QStringList ZiveCLI::processEnvironment(const QStringList& base,
                                        const std::function<bool(const QString&)>& exists)
{
    static const QStringList fixed = {
        QStringLiteral("TERM=dumb"), QStringLiteral("NO_COLOR=1"), QStringLiteral("CLICOLOR=0"),
        QStringLiteral("MO_NO_SPINNER=1"),
    };
    // For an entry without "=", indexOf gives -1 and left(-1) returns the whole text, so the entry
    // is its own name.
    auto nameOf = [](const QString& entry) { return entry.left(entry.indexOf(QLatin1Char('='))); };
    QStringList fixedNames;
    for (const QString& entry : fixed)
        fixedNames.append(nameOf(entry));

    QStringList environment;
    std::optional<QString> path;
    for (const QString& entry : base) {
        const QString name = nameOf(entry);
        if (fixedNames.contains(name))
            continue;
        if (name == QLatin1String("PATH")) {
            // The value starts after the five characters of "PATH=". It is held back so that the
            // variable is written once, after the extra folders are known.
            path = entry.mid(5);
            continue;
        }
        environment.append(entry);
    }
    environment.append(fixed);

    // The two default folders are written only together with an added folder. When none is added,
    // a missing PATH stays missing and an existing one is passed on unchanged.
    const QStringList entries = path ? path->split(QLatin1Char(':'), Qt::SkipEmptyParts)
                                     : QStringList{QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
    QStringList collected;
    // An app started from the desktop often gets a short PATH without these folders. They go in
    // front and so are searched first; a folder already listed keeps its place.
    for (const char* folder : {"/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin"}) {
        const QString candidate = QString::fromLatin1(folder);
        if (!entries.contains(candidate) && exists(candidate))
            collected.append(candidate);
    }
    if (!collected.isEmpty())
        environment.append(QStringLiteral("PATH=") + (collected + entries).join(QLatin1Char(':')));
    else if (path)
        environment.append(QStringLiteral("PATH=") + *path);
    return environment;
}

QStringList ZiveCLI::processEnvironment()
{
    return processEnvironment(QProcessEnvironment::systemEnvironment().toStringList(),
                              [](const QString& folder) { return QFileInfo::exists(folder); });
}

// --- Running ---

Expected<CommandResult, ZiveCLIError> ZiveCLI::run(const QStringList& arguments,
                                                   const std::optional<QString>& standardInput,
                                                   std::chrono::milliseconds timeout,
                                                   const OutputHandler& onOutput)
{
    // Comes before anything that can wait: locate() may start a login shell, and the child may run
    // for the whole timeout.
    if (GuiThread::refusesBlockingWait("ZiveCLI::run"))
        return unexpected(ZiveCLIError::refusedOnGuiThread());
    // Both guards stand before the test handler and before locate(), so a refused command reaches
    // no handler and is refused even when no engine is installed.
    if (const std::optional<QString> message = guardRefusal(arguments))
        return unexpected(ZiveCLIError::commandFailed(refusal(arguments, *message)));
    if (const std::optional<QString> message = optionLikeValueRefusal(arguments))
        return unexpected(ZiveCLIError::commandFailed(refusal(arguments, *message)));

    // Copied under the lock but called outside it, so a handler may call back into this object
    // without a deadlock. It receives neither the timeout nor onOutput.
    TestHandler handler;
    {
        const std::lock_guard guard(m_lock);
        handler = m_testHandler;
    }
    if (handler)
        return handler(arguments, standardInput);

    const std::optional<QString> located = locate();
    if (!located)
        return unexpected(ZiveCLIError::notInstalled());

    ChildProcess::Request request;
    request.program = Bash32UninstallLaunch::executable(*located, arguments);
    request.arguments = arguments;
    request.environment = processEnvironment();
    // Always a pipe: the child reads the text, then end of file (at once
    // when there is none).
    request.standardInput = standardInput ? standardInput->toUtf8() : QByteArray();
    request.timeout = timeout;
    request.killGrace = m_setup.killGrace;
    if (onOutput) {
        // A stateful decoder, so a character split between two reads is not
        // turned into replacement characters.
        auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
        // The decoder is shared because std::function needs a copyable callable and QStringDecoder
        // can't be copied. onOutput is held by reference, which works because this function waits
        // for the child before it returns.
        request.onOutput = [decoder, &onOutput](ChildProcess::Stream stream, const QByteArray& chunk) {
            if (stream == ChildProcess::Stream::StandardOutput) {
                const QString text = decoder->decode(chunk);
                // A chunk may hold only the start of a character: if "é" arrives as C3 and then
                // A9, the first chunk gives no text and the second gives the letter.
                if (!text.isEmpty())
                    onOutput(text);
            }
        };
    }

    const ChildProcess::Result result = ChildProcess::run(request);
    if (!result.launched)
        return unexpected(
            ZiveCLIError::launchFailed(ChildProcess::describeLaunchError(result.launchError, request.program)));
    // What a timed-out run had printed is dropped. A non-zero exit, by contrast, is no error here:
    // the status goes back in the result for the caller to judge.
    if (result.timedOut)
        return unexpected(ZiveCLIError::timedOut(arguments));

    // Whole streams are decoded at once (not chunk by chunk), so no
    // character is split at a read boundary.
    return CommandResult{
        arguments,
        result.exitStatus,
        ANSI::removeEscapes(QString::fromUtf8(result.standardOutput)),
        ANSI::removeEscapes(QString::fromUtf8(result.standardError)),
    };
}

// Finds the first "{" or "[", then walks to the bracket that closes it, so text around the JSON is
// cut away: 'Done {"a":"}"} ok' gives '{"a":"}"}'. The content is not validated; that is left to
// the decoder.
std::optional<QByteArray> ZiveCLI::jsonSlice(const QString& text)
{
    const qsizetype size = text.size();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // The end of the user-perceived character that starts at `i`.
    auto characterEnd = [&](qsizetype i) -> qsizetype {
        const QChar c = text.at(i);
        // CR is left to the boundary finder because CR LF forms one character although both parts
        // are ASCII.
        if (c.unicode() < 0x80 && c != QLatin1Char('\r')
            && (i + 1 == size || text.at(i + 1).unicode() < 0x80))
            return i + 1; // ASCII followed by ASCII: always its own character
        graphemes.setPosition(i);
        const qsizetype next = graphemes.toNextBoundary();
        // When the finder has no further boundary it returns -1; the rest of the text then counts
        // as one character, so both loops move forward and end.
        return next <= i ? size : next;
    };
    // The single ASCII character at [i, end), or 0 when it is more than that.
    auto single = [&](qsizetype i, qsizetype end) -> char16_t {
        // A bracket or quote joined with a combining mark gives 0 and is passed over as ordinary
        // text.
        return end == i + 1 ? text.at(i).unicode() : 0;
    };

    qsizetype i = 0;
    char16_t opener = 0;
    while (i < size) {
        const qsizetype end = characterEnd(i);
        const char16_t c = single(i, end);
        if (c == u'{' || c == u'[') {
            opener = c;
            break;
        }
        i = end;
    }
    if (!opener)
        return std::nullopt;
    const char16_t closer = opener == u'{' ? u'}' : u']';
    const qsizetype start = i;

    // The scan starts on the opener itself, so its first step raises the depth to 1. Only this
    // kind of bracket is counted: in [{"a":[1]}] the depth goes 1, 2, 1, 0 and the braces are
    // ignored.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    while (i < size) {
        const qsizetype end = characterEnd(i);
        const char16_t c = single(i, end);
        // Tested first, so that the character after a backslash has no effect. In a string that
        // ends with two backslashes and a quote, the second backslash clears the flag and the
        // quote still closes the string.
        if (escaped) {
            escaped = false;
        } else if (c == u'\\' && inString) {
            escaped = true;
        } else if (c == u'"') {
            inString = !inString;
        } else if (!inString && c == opener) {
            ++depth;
        } else if (!inString && c == closer) {
            if (--depth == 0)
                return text.mid(start, end - start).toUtf8();
        }
        i = end;
    }
    // The text ended with the bracket still open, as cut-off output does, so no fragment is
    // returned.
    return std::nullopt;
}

// The status is checked before the output, so a failed command that still printed JSON is reported
// as commandFailed, with its standard error, and not as a result.
Expected<QByteArray, ZiveCLIError> ZiveCLI::runForJSON(const QStringList& arguments,
                                                       std::chrono::milliseconds timeout)
{
    auto result = run(arguments, std::nullopt, timeout);
    if (!result)
        return unexpected(result.error());
    if (result->status != 0)
        return unexpected(ZiveCLIError::commandFailed(*result));
    std::optional<QByteArray> slice = jsonSlice(result->standardOutput);
    if (!slice)
        return unexpected(ZiveCLIError::decodingFailed(arguments));
    return std::move(*slice);
}

std::optional<QString> ZiveCLI::version()
{
    const auto result = run({QStringLiteral("--version")}, std::nullopt, 15s);
    if (!result)
        return std::nullopt;
    const QString output = result->standardOutput.trimmed();
    // Takes the first number of two or three parts: "version 1.20.3 (arm64)" gives "1.20.3" and
    // "2.5" gives "2.5".
    static const QRegularExpression number(QStringLiteral(R"([0-9]+\.[0-9]+(\.[0-9]+)?)"));
    const QRegularExpressionMatch match = number.match(output);
    QString candidate;
    if (match.hasMatch())
        candidate = match.captured(0);
    else if (output.isEmpty())
        return std::nullopt;
    else
        candidate = output;
    // Without a number the whole output is the candidate and may contain the engine's name, which
    // must not reach the user.
    if (BrandCopy::mentionsEngine(candidate))
        return std::nullopt;
    return candidate;
}

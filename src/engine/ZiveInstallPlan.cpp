/*
 * Chooses how the engine gets installed and builds the program and arguments for it. make() takes
 * the first Homebrew path that exists and otherwise hands a shell the text from scriptCommand().
 * That text is the full download, check and run sequence or, when ZiveInstallScript::problem()
 * objects to the settings, a command that prints the reason and fails. Unusable settings therefore
 * show up when the plan is run, not when it is made.
 */
#include "engine/ZiveInstallPlan.h"

#include "engine/EngineText.h"
#include "platform/Preferences.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Nothing can be escaped inside single quotes, so each quote in the value closes the quoted run,
// adds an escaped quote and opens a new run: it's becomes 'it'\''s'.
QString shellQuoted(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Format characters count too, so an invisible one such as a zero-width joiner is caught.
bool hasSpaceOrControl(const QString& text)
{
    for (QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

// Used both for the check in problem() and for the shell comparison, which is exact and needs the
// lower case digits the checksum tools print.
QString normalizedDigest(const QString& digest)
{
    return digest.trimmed().toLower();
}

// The reason is an argument of printf and not its format, so a percent sign in it prints as it is.
QString refusalCommand(const QString& reason)
{
    return QStringLiteral("printf '%s\\n' ") + shellQuoted(reason) + QStringLiteral(" >&2; exit 1");
}

} // namespace

std::optional<QString> ZiveInstallScript::problem() const
{
    if (location.trimmed().isEmpty() || sha256.trimmed().isEmpty())
        return QStringLiteral("No verified download is set up for the cleanup engine installer.");
    const QUrl url(location.trimmed(), QUrl::StrictMode);
    if (hasSpaceOrControl(location.trimmed()) || !url.isValid() || url.scheme() != QLatin1String("https")
        || url.host().isEmpty() || !url.userInfo().isEmpty())
        return QStringLiteral("The installer's download address must be a plain https address.");
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    // Trimming has already removed a final line break, which $ alone would let through.
    if (!hex.match(normalizedDigest(sha256)).hasMatch())
        return QStringLiteral("The installer's expected checksum must be 64 hexadecimal digits.");
    // A bare name would be looked up in the shell's search path, so the program run would depend
    // on the user's profile.
    if (!QFileInfo(fetcher).isAbsolute())
        return QStringLiteral("The installer's download tool must be given by its full path.");
    return std::nullopt;
}

ZiveInstallScript ZiveInstallScript::configured()
{
    const Preferences settings;
    ZiveInstallScript script;
    script.location = settings.stringValue(QStringLiteral("ziveInstallScriptURL"));
    script.sha256 = settings.stringValue(QStringLiteral("ziveInstallScriptSHA256"));
    return script;
}

const QStringList& ZiveInstallPlan::brewPaths()
{
    static const QStringList paths = {QStringLiteral("/opt/homebrew/bin/brew"), QStringLiteral("/usr/local/bin/brew")};
    return paths;
}

bool ZiveInstallPlan::isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString ZiveInstallPlan::defaultShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    return shell.isEmpty() ? QStringLiteral("/bin/zsh") : shell;
}

bool ZiveInstallPlan::isShFamily(const QString& shell)
{
    static const QStringList family = {
        QStringLiteral("sh"),   QStringLiteral("bash"), QStringLiteral("zsh"),   QStringLiteral("dash"),
        QStringLiteral("ksh"),  QStringLiteral("ksh93"), QStringLiteral("mksh"), QStringLiteral("pdksh"),
        QStringLiteral("ash"),  QStringLiteral("yash"), QStringLiteral("posh"),
    };
    // The whole file name must match: "/bin/bash" does, "/opt/bin/bash-5" does not.
    return family.contains(QFileInfo(shell).fileName());
}

QString ZiveInstallPlan::scriptShell(const QString& loginShell)
{
    if (QFileInfo(loginShell).isAbsolute() && isShFamily(loginShell))
        return loginShell;
    return QStringLiteral("/bin/sh");
}

ZiveInstallPlan ZiveInstallPlan::make(const std::function<bool(const QString&)>& fileExists, const QString& shell,
                                      const ZiveInstallScript& script)
{
    for (const QString& brew : brewPaths()) {
        if (fileExists(brew))
            return {ZiveInstallMethod::homebrew, brew, {QStringLiteral("install"), QStringLiteral("zive")}};
    }
    // -l has the shell read the user's login profile first; -c makes the next argument the
    // command.
    return {ZiveInstallMethod::script, scriptShell(shell), {QStringLiteral("-lc"), scriptCommand(script)}};
}

QString ZiveInstallPlan::scriptCommand(const ZiveInstallScript& script)
{
    if (const std::optional<QString> reason = script.problem())
        return refusalCommand(*reason);

    // problem() has accepted this address, so the same strict parse succeeds again here.
    const QString location = QUrl(script.location.trimmed(), QUrl::StrictMode).toString(QUrl::FullyEncoded);
    // Private while downloading and checking; the install itself creates its
    // files as the user's other programs do.
    const QStringList lines = {
        QStringLiteral("user_umask=$(umask)"),
        QStringLiteral("umask 077"),
        QStringLiteral("dir=$(mktemp -d \"${TMPDIR:-/tmp}/larkspan-install.XXXXXX\") || "
                       "{ echo 'Couldn’t prepare a private folder for the installer.' >&2; exit 1; }"),
        QStringLiteral("trap 'rm -rf \"$dir\"' EXIT"),
        QStringLiteral("script=\"$dir/install.sh\""),
        shellQuoted(script.fetcher)
            + QStringLiteral(" --fail --silent --show-error --location --proto '=https' --proto-redir '=https'"
                             " --tlsv1.2 --output \"$script\" ")
            + shellQuoted(location)
            + QStringLiteral(" || { echo 'Couldn’t download the installer.' >&2; exit 1; }"),
        QStringLiteral("if command -v sha256sum >/dev/null 2>&1; then actual=$(sha256sum \"$script\"); "
                       "else actual=$(shasum -a 256 \"$script\"); fi || "
                       "{ echo 'Couldn’t check the downloaded installer.' >&2; exit 1; }"),
        QStringLiteral("actual=${actual%% *}"),
        QStringLiteral("if [ \"$actual\" != ") + shellQuoted(normalizedDigest(script.sha256))
            + QStringLiteral(" ]; then echo 'The downloaded installer didn’t match its expected checksum, "
                             "so it was not run.' >&2; exit 1; fi"),
        QStringLiteral("umask \"$user_umask\""),
        QStringLiteral("/bin/bash \"$script\""),
        QStringLiteral("status=$?"),
        QStringLiteral("rm -rf \"$dir\""),
        QStringLiteral("exit $status"),
    };
    // The text sets no "set -e", so each step that must stop the install has its own exit 1, and
    // the trap removes the folder on those paths. The checksum tools print the digest, then the
    // file name; cutting at the first space turns "ab12  /tmp/x" into "ab12". The install script's
    // status is saved before rm, which would overwrite $?, and becomes the status of the whole
    // command.
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ZiveInstallPlan::progressLine(const QString& text)
{
    const QStringList lines = EngineText::nonEmptyLines(text);
    // Walks back from the end and tests each line again after trimming, so "Fetching\n   " gives
    // "Fetching".
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines.at(i).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return std::nullopt;
}

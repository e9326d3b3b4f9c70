#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum class ZiveInstallMethod { homebrew, script };

// Where the engine's published install script is fetched from and the
// SHA-256 digest it must have: two settings of ours ("ziveInstallScriptURL",
// "ziveInstallScriptSHA256"). With either missing the script route refuses to
// run.
struct ZiveInstallScript {
    QString location;                            // an https address
    QString sha256;                              // 64 hexadecimal digits
    QString fetcher = QStringLiteral("/usr/bin/curl"); // called with curl's options

    // Why this configuration cannot be used, or nothing when it can.
    std::optional<QString> problem() const;

    // From the settings.
    static ZiveInstallScript configured();

    bool operator==(const ZiveInstallScript&) const = default;
};

// How the missing engine is installed: Homebrew when a Homebrew executable
// exists, otherwise the verified install script run by the login shell, or
// by /bin/sh as a login shell when the user's shell does not speak the POSIX
// shell language the command is written in (fish, tcsh, nushell, ...).
struct ZiveInstallPlan {
    ZiveInstallMethod method = ZiveInstallMethod::homebrew;
    QString executablePath;
    QStringList arguments;

    bool operator==(const ZiveInstallPlan&) const = default;

    // "/opt/homebrew/bin/brew", then "/usr/local/bin/brew".
    static const QStringList& brewPaths();

    static bool isExecutableFile(const QString& path);
    // $SHELL, or "/bin/zsh" when it is unset or empty.
    static QString defaultShell();
    // Whether a shell, by its file name, reads the POSIX shell language (sh,
    // bash, zsh, dash, ksh and their kin).
    static bool isShFamily(const QString& shell);
    // The shell that runs the script route: the login shell when it is of the
    // sh family and named by its full path, otherwise "/bin/sh".
    static QString scriptShell(const QString& loginShell);

    static ZiveInstallPlan make(const std::function<bool(const QString&)>& fileExists = isExecutableFile,
                                const QString& shell = defaultShell(),
                                const ZiveInstallScript& script = ZiveInstallScript::configured());

    // The shell command of the script route: download once into a private
    // temporary folder (https only), check the SHA-256 digest of that file,
    // and run that same file with bash only when it matches, under the
    // user's own umask. Every value from the configuration reaches the line
    // single-quoted. An unusable configuration gives a command that only
    // explains why and fails.
    static QString scriptCommand(const ZiveInstallScript& script);

    // The last non-empty line of a text, trimmed, or nothing.
    static std::optional<QString> progressLine(const QString& text);
};

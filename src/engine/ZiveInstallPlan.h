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
// exists, otherwise the verified install script run by the login shell.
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

    static ZiveInstallPlan make(const std::function<bool(const QString&)>& fileExists = isExecutableFile,
                                const QString& shell = defaultShell(),
                                const ZiveInstallScript& script = ZiveInstallScript::configured());

    // The shell command of the script route: download once into a private
    // temporary folder (https only), check the SHA-256 digest of that file,
    // and run that same file with bash only when it matches. Every value
    // from the configuration reaches the line single-quoted. An unusable
    // configuration gives a command that only explains why and fails.
    static QString scriptCommand(const ZiveInstallScript& script);

    // The last non-empty line of a text, trimmed, or nothing.
    static std::optional<QString> progressLine(const QString& text);
};

#pragma once

#include <QString>

// Why installing the engine failed. The user texts never name the engine.
struct ZiveInstallError {
    enum class Kind {
        launchFailed, // detail: why the installer could not start
        failed,       // status and detail: the installer's exit status and last line
        cancelled,
        timedOut,
        refusedOnGuiThread, // the install would have frozen the interface
    };

    Kind kind = Kind::failed;
    qint32 status = 0;
    QString detail;

    static ZiveInstallError launchFailed(const QString& detail);
    static ZiveInstallError failed(qint32 status, const QString& detail);
    static ZiveInstallError cancelled();
    static ZiveInstallError timedOut();
    static ZiveInstallError refusedOnGuiThread();

    // A detail that names the engine is withheld (written to standard error)
    // and a fixed sentence stands in.
    QString description() const;
    // There is none for an install failure.
    QString recoverySuggestion() const { return {}; }

    bool operator==(const ZiveInstallError&) const = default;
};

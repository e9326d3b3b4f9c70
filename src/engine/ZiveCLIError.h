#pragma once

#include "engine/CommandResult.h"

#include <QString>

// Why an engine run failed. The user texts never name the engine.
struct ZiveCLIError {
    enum class Kind {
        launchFailed,   // detail: why the process could not start
        timedOut,       // detail: the arguments joined with single spaces
        commandFailed,  // result: a refused command, or a non-zero exit where one is required
        decodingFailed, // detail: the arguments joined with single spaces
        notInstalled,
        refusedOnGuiThread, // the run would have frozen the interface
    };

    Kind kind = Kind::notInstalled;
    QString detail;
    CommandResult result;

    static ZiveCLIError launchFailed(const QString& detail);
    static ZiveCLIError timedOut(const QStringList& arguments);
    static ZiveCLIError commandFailed(const CommandResult& result);
    static ZiveCLIError decodingFailed(const QStringList& arguments);
    static ZiveCLIError notInstalled();
    static ZiveCLIError refusedOnGuiThread();

    // A launch detail that names the engine is withheld from the text and
    // written to standard error instead.
    QString description() const;
    // Empty when there is none.
    QString recoverySuggestion() const;

    bool operator==(const ZiveCLIError&) const = default;
};

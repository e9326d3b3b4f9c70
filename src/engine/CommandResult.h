#pragma once

#include <QString>
#include <QStringList>

// One finished engine run. A non-zero status is a normal result, not a failure.
struct CommandResult {
    QStringList arguments;  // exactly as given to the runner
    qint32 status = 0;      // the exit status, or the signal number that ended it
    QString standardOutput; // UTF-8, escape sequences removed
    QString standardError;

    bool operator==(const CommandResult&) const = default;
};

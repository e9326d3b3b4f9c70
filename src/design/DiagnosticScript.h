#pragma once

#include <QList>
#include <QString>

// The words and steps of the busy panel. A store publishes only a message
// (and a fraction while working); the script is picked by keywords of that
// message, and the panel walks its steps by time or by the fraction.
struct DiagnosticScript {
    struct Step {
        QString title;
        QString detail;
        bool operator==(const Step&) const = default;
    };

    QString verb; // "SCANNING", "WORKING" or "INSTALLING"
    QString headline;
    QList<Step> steps; // one to four

    bool operator==(const DiagnosticScript&) const = default;

    static DiagnosticScript script(const QString& message);

    // The active step when the work reports a fraction.
    static int activeStepIndexForFraction(double fraction, int stepCount);
    // The active step when it does not: one step per `interval` seconds,
    // stopping at the last.
    static int activeStepIndexForElapsed(double elapsed, int stepCount, double interval);

    // Minutes, ":" and two-digit seconds; minutes never wrap into hours.
    static QString formatElapsed(double seconds);

    // The seconds between time-based steps, as the panel uses them.
    static constexpr double kStepInterval = 2.0;
};

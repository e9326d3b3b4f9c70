#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The result of one System Junk clean, kept in memory for the screen: one row
// per item the clean took in turn, where moved items landed in the Trash, and
// whether the user cancelled.
//
// Modes: "TRASHED", "REMOVED" (simulator runtimes), "PROTECTED", "VANISHED",
// "LEFT". Statuses: "OK", "FAILED", "VANISHED", "RUNNING". Every test on them
// is an exact, case-sensitive comparison.
struct SystemJunkCleanReport {
    struct Row {
        QString path;
        double bytes = 0; // attributed to the item; 0 where nothing is
        QString mode;
        QString status;
        bool operator==(const Row&) const = default;
    };

    QList<Row> rows;
    QStringList landedPaths;
    bool cancelled = false;

    // Bytes of the rows whose status is "OK", whatever their mode.
    double bytesReclaimed() const;
    int trashed() const;     // "TRASHED" / "OK"
    int removed() const;     // "REMOVED" / "OK"
    int failed() const;      // status "FAILED", any mode
    int vanished() const;    // status "VANISHED"
    int leftRunning() const; // status "RUNNING"

    // The sentence shown after a clean.
    QString summary() const;

    bool operator==(const SystemJunkCleanReport&) const = default;
};

// The vocabulary of the rows, spelled once.
namespace CleanRowText {
inline const QString kTrashed = QStringLiteral("TRASHED");
inline const QString kRemoved = QStringLiteral("REMOVED");
inline const QString kProtected = QStringLiteral("PROTECTED");
inline const QString kVanished = QStringLiteral("VANISHED");
inline const QString kLeft = QStringLiteral("LEFT");
inline const QString kOk = QStringLiteral("OK");
inline const QString kFailed = QStringLiteral("FAILED");
inline const QString kRunning = QStringLiteral("RUNNING");
inline const QString kLanded = QStringLiteral("LANDED");
} // namespace CleanRowText

#pragma once

#include "engine/LenientJson.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The engine's operations history: where its logs are, its past sessions and
// its single deletions, with the totals the History screen shows.
struct ZiveHistory {
    struct Logs {
        QString operations; // path of the operations log
        QString deletions;  // path of the deletions log

        static Logs fromJson(const LenientJson& json);
        bool operator==(const Logs&) const = default;
    };

    struct Session {
        // Items by outcome.
        struct Actions {
            qint64 removed = 0;
            qint64 trashed = 0;
            qint64 skipped = 0;
            qint64 failed = 0;
            qint64 rebuilt = 0;
            qint64 other = 0;

            static Actions fromJson(const LenientJson& json);
            bool operator==(const Actions&) const = default;
        };

        QString command; // "clean", "uninstall", ...
        QString startedAt;
        QString endedAt;
        qint64 items = 0;
        QString size = QStringLiteral("0B"); // as the engine prints it
        qint64 operationCount = 0;
        qint64 failedTasks = 0;
        Actions actions;
        qint64 groups = 0;
        double listedBytes = 0;
        // The exact freed amount of a session built from one of the program's
        // own records; the size text rounds it to one decimal of a decimal
        // unit, which reads back in binary units as several percent more.
        std::optional<double> exactBytes;

        // "clean-2024-05-01 10:00:00-3-1.5GB"
        QString id() const;
        // The freed amount in bytes: the exact amount when known, else what
        // the size text reads as; 0 when it does not read.
        double bytes() const;

        static Session fromJson(const LenientJson& json);
        bool operator==(const Session&) const = default;
    };

    struct Deletion {
        QString timestamp;
        QString mode;
        QString status;
        double sizeKb = 0; // kilobytes of 1024 bytes
        QString path;

        QString id() const;

        static Deletion fromJson(const LenientJson& json);
        bool operator==(const Deletion&) const = default;
    };

    Logs logs;
    qint64 limit = 0;
    QList<Session> sessions;
    QList<Deletion> deletions;

    // Fails only when the JSON is unreadable or its top level is not an object.
    static Expected<ZiveHistory, JsonDecodeError> decode(const QByteArray& json);
    static ZiveHistory fromJson(const LenientJson& json);

    // Totals over the sessions (deletions play no part). The month and
    // per-day figures use the local calendar and time zone; the overloads
    // with `now` exist so the calendar arithmetic can be checked.
    double totalFreed() const;
    double freedThisMonth() const;
    double freedThisMonth(const QDateTime& now) const;
    // Bytes freed per calendar day, oldest first and today last; empty for
    // zero or fewer days.
    QList<double> freedPerDay(int days) const;
    QList<double> freedPerDay(int days, const QDateTime& now) const;
    qint64 appsUninstalled() const;

    // Newest first by the date their text reads as (startedAt, timestamp);
    // stable, so equal dates keep their order; undated ones go last.
    static void sortNewestFirst(QList<Session>& sessions);
    static void sortNewestFirst(QList<Deletion>& deletions);

    bool operator==(const ZiveHistory&) const = default;
};

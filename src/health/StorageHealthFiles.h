#pragma once

#include "health/DriveHealthModel.h"
#include "platform/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// Why a drive-health file could not be written.
struct StorageHealthFileError {
    enum class Kind { CreateFolder, Write };
    Kind kind = Kind::Write;
    QString path;
    QString reason; // the system's words, when it gave any
    bool operator==(const StorageHealthFileError&) const = default;

    QString description() const;
};

// The two drive-health files of one folder: storage-alerts-settings.json (the
// user's alert settings, read member by member, a damaged member costing only
// itself) and storage-health-ledger.app.json (arming, sent alerts, snoozes and
// the daily history, read strictly: a damaged ledger is replaced whole by an
// empty one). Both are one-line JSON with sorted member names and dates in
// whole UTC seconds, written atomically. GUI thread (the store's).
struct StorageHealthFiles {
    QString directory;

    // A new folder "/tmp/larkspan-health-<UUID>" for unit tests; not created.
    static StorageHealthFiles temporary();

    QString settingsFile() const;
    QString ledgerFile() const;

    // Both files; a missing or unreadable one gives its defaults.
    std::pair<AlertSettings, AlertLedger> load() const;

    // Writes one value to a file, creating the folder first.
    Expected<Done, StorageHealthFileError> write(const AlertSettings& settings, const QString& file) const;
    Expected<Done, StorageHealthFileError> write(const AlertLedger& ledger, const QString& file) const;

    // The file forms, exposed for tests and fuzzing.
    static QByteArray encode(const AlertSettings& settings);
    static QByteArray encode(const AlertLedger& ledger);
    // Lenient: none only when the bytes are no JSON object.
    static std::optional<AlertSettings> decodeSettings(const QByteArray& bytes);
    // Strict: none for anything that is not a whole, well-formed ledger.
    static std::optional<AlertLedger> decodeLedger(const QByteArray& bytes);

    // "2025-03-01T08:30:00Z": whole seconds (a fraction is dropped).
    static QString dateText(const QDateTime& date);
    // The same form; a fraction of a second is accepted.
    static std::optional<QDateTime> parseDate(const QString& text);
};

#pragma once

#include "junk/SystemJunkPlan.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <variant>

// Names a phone or tablet backup after its device and describes it in one
// line, from the two small property lists the backup keeps beside its data
// ("Info.plist" and "Manifest.plist"). Reads those files only, never the
// backup's contents; stateless apart from the table of device models, so it
// may run on any thread.
namespace DeviceBackupInfo {

// Largest property lists read; anything bigger is unreadable.
inline constexpr qint64 infoCap = 524288;
inline constexpr qint64 manifestCap = 8388608;

struct Details {
    std::optional<QString> deviceName;
    std::optional<QString> modelName;
    std::optional<QDateTime> lastBackup;
    std::optional<bool> isEncrypted;
    std::optional<QString> deviceKey; // lower case; tells devices apart

    bool operator==(const Details&) const = default;
};

enum class Failure {
    needsFullDiskAccess,
    unreadable,
};

// For a backup folder exactly one of the two is set; neither for an item
// that is not a backup.
struct Read {
    std::optional<Details> details;
    std::optional<Failure> failure;

    bool operator==(const Read&) const = default;
};

// The outcome of loading one property list.
struct Loaded {
    struct Missing {
        bool operator==(const Missing&) const = default;
    };
    struct Denied {
        bool operator==(const Denied&) const = default;
    };
    // A folder, too large, not a property list, or any other error.
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };
    struct Dictionary {
        QVariantMap values;
        bool operator==(const Dictionary&) const = default;
    };

    std::variant<Missing, Denied, Unreadable, Dictionary> value = Missing{};

    bool operator==(const Loaded&) const = default;
};

// What the file system says about one file: 0 or an errno value.
struct FileStatus {
    int error = 0;
    bool isRegularFile = false;
    bool isFolder = false;
    std::optional<qint64> size;
};

// The file access the reading goes through; tests replace members to make
// failures that the machine cannot produce (everything here runs as root).
struct Files {
    // Of the path itself, a symbolic link not followed; ENOENT for nothing at
    // the path.
    std::function<FileStatus(const QString& path)> status;
    // Reads a regular file of at most `limit` bytes into `bytes`, a link at
    // the path not followed; 0 or an errno value.
    std::function<int(const QString& path, qint64 limit, QByteArray* bytes)> readAll;

    Files(); // the real file system
};

// The same items in the same order, named after their devices and with a
// detail line where there is something to say.
QList<SystemJunkPlan::Item> labels(const QList<SystemJunkPlan::Item>& items, bool fullDiskAccess,
                                   const QTimeZone& timeZone, const Files& files = Files());

Read read(const QString& folder, bool fullDiskAccess, const Files& files = Files());

Loaded load(const QString& path, qint64 cap, const Files& files = Files());

// True for errors that mean "not allowed to read" (EPERM, EACCES).
bool isDenied(int error);

// The string value of the key, trimmed, when not empty.
std::optional<QString> text(const QVariantMap& dictionary, const QString& key);

const QHash<QString, QString>& knownModels();
std::optional<QString> modelName(const QString& productType);

// A Boolean value only; numbers and everything else give nothing.
std::optional<bool> plistBool(const QVariant& value);

// "4 Sept 2024": the day in the given zone, in Australian English.
QString day(const QDateTime& date, const QTimeZone& timeZone);

std::optional<QString> sentence(const Details& details, bool onlyBackup, const QTimeZone& timeZone);

} // namespace DeviceBackupInfo

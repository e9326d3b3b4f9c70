#pragma once

#include "health/DriveHealthModel.h"
#include "platform/Expected.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

// What the power-source information says of the internal battery.
struct PowerSourceSample {
    bool isCharging = false;
    std::optional<QString> health;          // "Good", "Poor", ...
    std::optional<QString> healthCondition; // none when the system gives none
    bool operator==(const PowerSourceSample&) const = default;
};

// Numbers of the battery's registry entry; each none when missing.
struct BatteryRegistrySample {
    std::optional<qint64> cycleCount;
    std::optional<qint64> designCapacity;
    std::optional<qint64> appleRawMaxCapacity; // present full-charge capacity, design capacity's unit
    std::optional<qint64> maxCapacity;
    bool operator==(const BatteryRegistrySample&) const = default;
};

// Why a disk report gave no reading.
struct HealthParseError {
    enum class Kind {
        Unreadable, // the bytes are no property list
        Malformed,  // a property list whose top level is not a dictionary
    };
    Kind kind = Kind::Unreadable;
    bool operator==(const HealthParseError&) const = default;
};

// The disk utility's property lists and the battery samples and power data
// as readings. Pure: bytes in, readings out; any thread.
namespace StorageHealthParsing {

// The whole disks of the physical-disk list, in the order listed.
Expected<QList<WholeDisk>, HealthParseError> wholeDisks(const QByteArray& data);
// The drive that one disk's information describes.
Expected<DriveReading, HealthParseError> drive(const QByteArray& data, const WholeDisk& disk);
// The merged battery reading; never fails.
Battery battery(const std::optional<PowerSourceSample>& power, const std::optional<BatteryRegistrySample>& registry,
                const std::optional<QByteArray>& profile);
// "Verified" and "Failing" exactly; anything else is not available.
SmartStatus smartStatus(const std::optional<QString>& text);

// The value readers, exposed for tests.
std::optional<qint64> integer(const QVariant& value);
std::optional<qint64> percentText(const std::optional<QString>& text);
std::optional<bool> truth(const QVariant& value);
std::optional<bool> boolean(const QVariant& value);
bool isService(const QString& text);

} // namespace StorageHealthParsing

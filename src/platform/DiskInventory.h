#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// This machine's physical disks, for drive health where the disk utility it
// was written for does not exist. The listing comes from the block-device
// lister's JSON (whole disks only: `lsblk -J -b -d -o NAME,TYPE,MODEL,TRAN,
// SIZE,RM`); each disk is named "disk" followed by its kernel disk sequence
// number, which stays the same while the disk is attached. A disk's health
// comes from the SMART tool's JSON. Pure apart from reading the sequence
// numbers under the block folder; any thread.
namespace DiskInventory {

struct Disk {
    QString device;    // kernel name: "nvme0n1", "sda"
    QString name;      // "disk" + sequence number
    QString model;     // empty when the system gives none
    QString transport; // "nvme", "sata", "usb", ... as listed; may be empty
    qint64 size = 0;   // bytes
    bool removable = false;
    bool operator==(const Disk&) const = default;

    // Neither removable nor attached by USB.
    bool isInternal() const;
};

// The arguments the listing is made with.
QStringList lsblkArguments();

// The whole disks of the listing in its order; loop, zram, ram and optical
// devices, names that are not plain kernel names, and disks without a
// sequence number are left out. None when the bytes are not the lister's
// listing (a JSON object whose "blockdevices" is a list of objects): an
// answer that cannot be read is a failed reading, never "no disks".
std::optional<QList<Disk>> fromLsblk(const QByteArray& json,
                                     const QString& blockFolder = QStringLiteral("/sys/block"));

// What the SMART tool says of one disk.
enum class SmartVerdict {
    passed,
    failing,
    asleep,          // in standby: not checked, so that it is not spun up
    needsPrivileges, // the device could not be opened by this user
    none,            // no verdict (no SMART, an unknown bridge, a tool error)
};

// The SMART tool's arguments for one disk's overall health: JSON, and a disk
// in standby is left asleep (the tool answers with exit status bit 1 instead).
QStringList smartctlArguments(const QString& device);

// The verdict in the tool's JSON and exit status (a bit mask: bit 1 the device
// could not be opened or sleeps, bit 3 the disk reports failing). A refused
// open means missing privileges when the device said "Permission denied", or
// "Operation not permitted" to a process that is not the administrator's
// (`administrator`: the effective user is root).
SmartVerdict fromSmartctl(const QByteArray& json, int exitStatus, bool administrator);

} // namespace DiskInventory

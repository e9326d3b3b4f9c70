#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// This machine's physical disks, for drive health where the disk utility it
// was written for does not exist. The listing comes from the block-device
// lister's JSON (whole disks only: `lsblk -J -b -d -o NAME,TYPE,MODEL,TRAN,
// SIZE,RM`); each disk is named "disk" followed by its kernel disk sequence
// number, which stays the same while the disk is attached. Pure apart from
// reading the sequence numbers under the block folder; any thread.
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
// sequence number are left out. Garbage gives no disks.
QList<Disk> fromLsblk(const QByteArray& json, const QString& blockFolder = QStringLiteral("/sys/block"));

} // namespace DiskInventory

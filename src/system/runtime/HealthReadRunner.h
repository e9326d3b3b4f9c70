#pragma once

#include "platform/DiskInventory.h"
#include "platform/Expected.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <variant>

// One whole disk as the disk utility names it ("disk0", "disk3", ...).
struct WholeDisk {
    QString name;
    bool operator==(const WholeDisk&) const = default;
};

// What to ask the disk utility: one whole disk's information, or the list of
// physical disks.
struct DiskutilQuery {
    struct Info {
        WholeDisk disk;
        bool operator==(const Info&) const = default;
    };
    struct ListPhysical {
        bool operator==(const ListPhysical&) const = default;
    };
    std::variant<Info, ListPhysical> value;
    bool operator==(const DiskutilQuery&) const = default;

    static DiskutilQuery info(const QString& diskName) { return {Info{WholeDisk{diskName}}}; }
    static DiskutilQuery listPhysical() { return {ListPhysical{}}; }
};

// Why a drive reading gave no bytes.
struct HealthReadError {
    enum class Kind {
        FixtureMissing,     // fixture mode and the reading's file is missing or unreadable
        Unavailable,        // unit-test mode, or the tool does not exist on this system
        TimedOut,           // still running at the deadline; asked to terminate
        Exited,             // ended with a non-zero status
        LaunchFailed,       // could not be started
        RefusedOnMainThread, // would have waited on the GUI thread
        Unreadable          // the tool answered with something that is not its listing
    };
    Kind kind = Kind::Unavailable;
    int status = 0;      // Exited: the status
    int launchError = 0; // LaunchFailed: errno
    bool operator==(const HealthReadError&) const = default;

    QString description() const;
    QString recoverySuggestion() const;
};

// The raw bytes the drive health readings parse: the disk utility's property
// lists and the power data JSON. With a fixture home they are the files in
// <fixture home>/Library/Application Support/Larkspan/health-fixtures/ and no
// tool runs; under unit tests without a fixture home every reading is
// unavailable. Real runs block for up to about 12 seconds and are refused on
// the GUI thread: call them from background work.
namespace HealthReadRunner {

using Reading = Expected<QByteArray, HealthReadError>;

Reading run(const DiskutilQuery& query);
Reading powerData();

// The fixture file's name of a reading ("info-disk0.plist", ...).
QString fixtureFileName(const DiskutilQuery& query);
QString powerFixtureFileName();
// <fixture home>/Library/Application Support/Larkspan/health-fixtures
QString fixtureFolder(const QString& fixtureHome);

// Where the disk utility does not exist, its answer made from this machine's
// disk inventory: the block-device lister's output (`lsblkOutput`; an output
// that is not its listing fails with Unreadable) and, for an info query, the
// SMART tool's verdict on the disk (`smart`, given the kernel's device name).
// The info list has the utility's keys, and where there is no verdict and the
// reason is known, smartUnavailableKey() holds "needsPrivileges" or "asleep".
// Pure apart from reading the disks' sequence numbers under `blockFolder`.
Reading inventoryAnswer(const DiskutilQuery& query, const QByteArray& lsblkOutput,
                        const std::function<DiskInventory::SmartVerdict(const QString& device)>& smart,
                        const QString& blockFolder = QStringLiteral("/sys/block"));
QString smartUnavailableKey();

// Runs one tool (fixture and unit-test rules first), polling until the
// deadline; returns its standard output when it ended with status 0. Exposed
// so that the time-out and status rules can be tested with other programs.
Reading launch(const QString& executable, const QStringList& arguments,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace HealthReadRunner

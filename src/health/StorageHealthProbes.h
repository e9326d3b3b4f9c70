#pragma once

#include "health/DriveHealthModel.h"
#include "health/StorageHealthParsing.h"
#include "platform/PowerSupply.h"
#include "system/runtime/HealthReadRunner.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Everything drive health needs of the system, as replaceable closures: the
// store never calls the system itself. `live()` reads this machine; `idle()`
// reads nothing and sends nothing (unit tests).
//
// The readers (`localVolumes`, `diskutil`, `powerData`, `powerSample`,
// `registrySample`) block and are called from the store's own low-priority
// threads, one at a time; `diskutil` and `powerData` refuse the GUI thread.
// The notification closures answer futures the store awaits on the GUI
// thread. `openURL`, `watchPower` and `watchWorkspace` run on the GUI thread;
// a watch lasts as long as the object it returns, and its handler runs on the
// GUI thread.
struct StorageHealthProbes {
    using Watch = std::unique_ptr<QObject>;

    std::function<QDateTime()> now;
    std::function<QList<VolumeReading>()> localVolumes;
    std::function<HealthReadRunner::Reading(const DiskutilQuery&)> diskutil;
    std::function<HealthReadRunner::Reading()> powerData;
    std::function<std::optional<PowerSourceSample>()> powerSample;
    std::function<std::optional<BatteryRegistrySample>()> registrySample;
    std::function<QFuture<NotificationAuthorization>()> permission;
    std::function<QFuture<NotificationAuthorization>()> requestPermission;
    std::function<QFuture<void>(const Delivery&)> deliver;
    std::function<QFuture<void>()> registerCategories;
    std::function<void(const QUrl&)> openURL;
    std::function<Watch(std::function<void()> onChange)> watchPower;
    std::function<std::vector<Watch>(std::function<void(CheckReason)> onEvent)> watchWorkspace;

    // `powerSupplyRoot`: where the kernel's power supplies are read (tests
    // give a folder of their own).
    static StorageHealthProbes live(const QString& powerSupplyRoot = PowerSupply::defaultRoot());
    static StorageHealthProbes idle();
};

// The internal battery as a power source, from the kernel's power supplies.
namespace PowerSourceLive {
// None without an internal battery.
std::optional<PowerSourceSample> sample(const QString& powerSupplyRoot = PowerSupply::defaultRoot());
// The kernel's health word ("Good", "Dead", "Over voltage", "Cold", ...) by a
// table: the condition it means, none for a word that says nothing about the
// battery ("Unknown") or that the table does not know.
std::optional<BatteryCondition> kernelCondition(const QString& word);
} // namespace PowerSourceLive

// The battery's capacities and cycles, from the kernel's power supplies.
namespace BatteryRegistryLive {
std::optional<BatteryRegistrySample> read(const QString& powerSupplyRoot = PowerSupply::defaultRoot());
} // namespace BatteryRegistryLive

// Fixed addresses drive health opens.
namespace StorageHealthLinks {
// The backup pane of the system's settings (a deep link; nothing opens where
// the system has no such pane).
const QUrl& timeMachineSettings();
// The notifications pane of the system's settings.
const QUrl& notificationSettings();
} // namespace StorageHealthLinks

// The workspace events drive health follows: a volume mounted or unmounted,
// the computer woke. Each returned object keeps one watch alive.
namespace StorageHealthObservations {
std::vector<StorageHealthProbes::Watch> start(std::function<void(CheckReason)> handler);
} // namespace StorageHealthObservations

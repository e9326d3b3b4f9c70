#include "health/StorageHealthProbes.h"

#include "health/NotificationSchedulerLive.h"
#include "health/VolumeListing.h"
#include "platform/ProcessWaitPool.h"
#include "platform/PowerSupply.h"
#include "platform/SystemSettings.h"
#include "platform/WorkspaceEvents.h"

#include <QDesktopServices>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

namespace {

void openAddress(const QUrl& url)
{
    // Settings panes are deep links the system's settings application
    // answers; anything else is an ordinary address for the desktop.
    if (url.scheme() == QLatin1String("x-apple.systempreferences")) {
        SystemSettings::open(url.toString());
        return;
    }
    QDesktopServices::openUrl(url);
}

QFuture<NotificationAuthorization> undetermined()
{
    return QtFuture::makeReadyFuture(NotificationAuthorization::notDetermined);
}

} // namespace

namespace PowerSourceLive {

// None means the word says nothing of the battery's state; a word outside the table gives the same
// answer as "unknown".
std::optional<BatteryCondition> kernelCondition(const QString& word)
{
    // Every word the kernel's power-supply class writes for a battery's
    // health. The soft temperature zones (warm, cool) only slow charging; the
    // rest of the words other than "Unknown" and "No battery" mean a battery,
    // or its charging, in trouble.
    static const QHash<QString, std::optional<BatteryCondition>> table{
        {QStringLiteral("good"), BatteryCondition::normal},
        {QStringLiteral("warm"), BatteryCondition::normal},
        {QStringLiteral("cool"), BatteryCondition::normal},
        {QStringLiteral("overheat"), BatteryCondition::serviceRecommended},
        {QStringLiteral("hot"), BatteryCondition::serviceRecommended},
        {QStringLiteral("cold"), BatteryCondition::serviceRecommended},
        {QStringLiteral("dead"), BatteryCondition::serviceRecommended},
        {QStringLiteral("over voltage"), BatteryCondition::serviceRecommended},
        {QStringLiteral("under voltage"), BatteryCondition::serviceRecommended},
        {QStringLiteral("over current"), BatteryCondition::serviceRecommended},
        {QStringLiteral("unspecified failure"), BatteryCondition::serviceRecommended},
        {QStringLiteral("watchdog timer expire"), BatteryCondition::serviceRecommended},
        {QStringLiteral("safety timer expire"), BatteryCondition::serviceRecommended},
        {QStringLiteral("calibration required"), BatteryCondition::serviceRecommended},
        {QStringLiteral("blown fuse"), BatteryCondition::serviceRecommended},
        {QStringLiteral("cell imbalance"), BatteryCondition::serviceRecommended},
        {QStringLiteral("unknown"), std::nullopt},
        {QStringLiteral("no battery"), std::nullopt},
    };
    // The keys are in lower case with single spaces, so the word is brought to that form first:
    // "Over  Voltage\n" finds "over voltage".
    return table.value(word.simplified().toLower(), std::nullopt);
}

std::optional<PowerSourceSample> sample(const QString& powerSupplyRoot)
{
    const std::optional<PowerSupply::Battery> battery = PowerSupply::internalBattery(powerSupplyRoot);
    if (!battery)
        return std::nullopt;
    // healthCondition stays none here, so the battery rules go by the health word alone. When the
    // kernel's word gives no verdict, health stays none too and the rules turn to the power data.
    PowerSourceSample sample;
    sample.isCharging = battery->charging;
    // The battery rules read the power source's own two words.
    if (const std::optional<BatteryCondition> condition = kernelCondition(battery->health.value_or(QString())))
        sample.health = *condition == BatteryCondition::normal ? QStringLiteral("Good") : QStringLiteral("Poor");
    return sample;
}

} // namespace PowerSourceLive

namespace BatteryRegistryLive {

std::optional<BatteryRegistrySample> read(const QString& powerSupplyRoot)
{
    const std::optional<PowerSupply::Battery> battery = PowerSupply::internalBattery(powerSupplyRoot);
    if (!battery)
        return std::nullopt;
    BatteryRegistrySample sample;
    sample.cycleCount = battery->cycleCount;
    sample.designCapacity = battery->designCapacity;
    // The power supply gives one full-charge figure, which fills both fields. The percentage is
    // then the same whichever of them the parser picks.
    sample.appleRawMaxCapacity = battery->fullCapacity;
    sample.maxCapacity = battery->fullCapacity;
    return sample;
}

} // namespace BatteryRegistryLive

namespace StorageHealthLinks {

const QUrl& timeMachineSettings()
{
    // The scheme must stay the one openAddress() tests for, or the link would go to the desktop
    // instead of the settings application. Being static, the link outlives every caller that keeps
    // the reference.
    static const QUrl link(QStringLiteral("x-apple.systempreferences:com.apple.Time-Machine-Settings.extension"));
    return link;
}

const QUrl& notificationSettings()
{
    static const QUrl link(QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension"));
    return link;
}

} // namespace StorageHealthLinks

namespace StorageHealthObservations {

// The caller owns the watches returned. Each callback holds its own copy of the handler, so the
// function passed in need not outlive this call.
std::vector<StorageHealthProbes::Watch> start(std::function<void(CheckReason)> handler)
{
    std::vector<StorageHealthProbes::Watch> watches;
    // The order of the two callbacks matters: mount first, unmount second. Swapped, they would
    // still compile and report the wrong reason.
    watches.push_back(std::make_unique<MountWatch>([handler] { handler(CheckReason::mount); },
                                                   [handler] { handler(CheckReason::unmount); }));
    watches.push_back(std::make_unique<WakeWatch>([handler] { handler(CheckReason::wake); }));
    return watches;
}

} // namespace StorageHealthObservations

StorageHealthProbes StorageHealthProbes::live(const QString& powerSupplyRoot)
{
    StorageHealthProbes probes;
    probes.now = [] { return QDateTime::currentDateTimeUtc(); };
    probes.localVolumes = [] { return VolumeListing::localVolumes(); };
    probes.diskutil = [](const DiskutilQuery& query) { return HealthReadRunner::run(query); };
    probes.powerData = [] { return HealthReadRunner::powerData(); };
    // The root is captured by value, because the probe is called long after the reference passed
    // to live() may have ended. Both battery probes take the same root and so describe the same
    // power supply.
    probes.powerSample = [powerSupplyRoot] { return PowerSourceLive::sample(powerSupplyRoot); };
    probes.registrySample = [powerSupplyRoot] { return BatteryRegistryLive::read(powerSupplyRoot); };
    // The notification service answers over the session bus, which can
    // take seconds: its calls wait with the other system waits.
    probes.permission = [] {
        return QtConcurrent::run(ProcessWaitPool::pool(), [] { return NotificationSchedulerLive::permission(); });
    };
    probes.requestPermission = [] {
        return QtConcurrent::run(ProcessWaitPool::pool(),
                                 [] { return NotificationSchedulerLive::requestPermission(); });
    };
    probes.deliver = [](const Delivery& delivery) {
        // The delivery is copied into the task, since the caller's reference may be gone by the
        // time a pool thread runs it. The future finishes when the call returns and carries no
        // value, so it tells nothing of whether the notification was shown.
        return QtConcurrent::run(ProcessWaitPool::pool(),
                                 [delivery] { NotificationSchedulerLive::deliver(delivery); });
    };
    probes.registerCategories = [] {
        return QtConcurrent::run(ProcessWaitPool::pool(), [] { NotificationSchedulerLive::registerCategories(); });
    };
    probes.openURL = [](const QUrl& url) { openAddress(url); };
    probes.watchPower = [](std::function<void()> onChange) -> Watch {
        return std::make_unique<PowerWatch>(std::move(onChange));
    };
    probes.watchWorkspace = [](std::function<void(CheckReason)> onEvent) {
        return StorageHealthObservations::start(std::move(onEvent));
    };
    return probes;
}

// The clock is the one probe that still works as in live(). Disk and power reads fail as
// Unavailable rather than give empty bytes, so callers take their error path and not a parse
// error.
StorageHealthProbes StorageHealthProbes::idle()
{
    StorageHealthProbes probes;
    probes.now = [] { return QDateTime::currentDateTimeUtc(); };
    probes.localVolumes = [] { return QList<VolumeReading>(); };
    probes.diskutil = [](const DiskutilQuery&) -> HealthReadRunner::Reading {
        return unexpected(HealthReadError{HealthReadError::Kind::Unavailable});
    };
    probes.powerData = []() -> HealthReadRunner::Reading { return unexpected(HealthReadError{HealthReadError::Kind::Unavailable}); };
    probes.powerSample = [] { return std::optional<PowerSourceSample>(); };
    probes.registrySample = [] { return std::optional<BatteryRegistrySample>(); };
    // Asking for permission gives the same answer as reading it, so the state stays notDetermined
    // however often it is requested. The futures are already finished and need no pool thread.
    probes.permission = [] { return undetermined(); };
    probes.requestPermission = [] { return undetermined(); };
    probes.deliver = [](const Delivery&) { return QtFuture::makeReadyFuture(); };
    probes.registerCategories = [] { return QtFuture::makeReadyFuture(); };
    probes.openURL = [](const QUrl&) {};
    // A bare object stands in for the watch, so the caller holds a non-null one as it does with
    // live(). The callback is dropped and never runs.
    probes.watchPower = [](std::function<void()>) -> Watch { return std::make_unique<QObject>(); };
    probes.watchWorkspace = [](std::function<void(CheckReason)>) { return std::vector<Watch>(); };
    return probes;
}

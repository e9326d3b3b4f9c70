/*
 * Turns one set of readings and the ledger of earlier alerts into three results: what to post,
 * what to draw and what to remember. evaluate() works on a copy of the ledger: the delivery passes
 * re-arm and spend it, the sent alerts and the history are added, and the snapshot is drawn from
 * the result, so that order matters. due() picks the sources a check has to read again, and
 * apply() folds a snooze or an acknowledgement into the ledger. Alerts and rows both take their
 * lines from effectiveRule() and lines(), which keeps the two in agreement.
 */
#include "health/StorageHealthRules.h"

#include "design/formats/ByteFormat.h"
#include "health/StorageHealthCopy.h"

#include <cmath>
#include <limits>

namespace StorageHealthRules {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

constexpr qint64 kSecond = 1000; // milliseconds
constexpr qint64 kDay = 86'400 * kSecond;

// Shared by all volumes over the last 24 hours, low and critical alerts together.
constexpr qint64 kStorageAlertsPerDay = 3;
// Least time between two alerts with the same key, kept even when the arm is ready again: six
// hours for low, one hour for critical.
constexpr qint64 kLowLeastGap = 21'600 * kSecond;
constexpr qint64 kCriticalLeastGap = 3'600 * kSecond;
// Two percent of the capacity reaches this cap at 250 GB.
constexpr qint64 kLowRearmCap = 5'000'000'000;
constexpr qint64 kLowRearmTime = kDay;
constexpr qint64 kCriticalRearmMargin = 2'000'000'000;
constexpr qint64 kCriticalRearmTime = 7'200 * kSecond;
constexpr qint64 kSmartRepeat = kDay;
constexpr qint64 kBatteryLimitPercent = 80;

// From this age on, a reading is due again at the next check that looks at age: six hours for
// drives, half an hour for the battery.
constexpr qint64 kDrivesStale = 21'600 * kSecond;
constexpr qint64 kBatteryStale = 1'800 * kSecond;
constexpr qint64 kProfileStale = 21'600 * kSecond;
constexpr qint64 kDriveRetry = 30 * kSecond;
constexpr qint64 kNearCadence = 30 * kSecond;
constexpr qint64 kCadence = 300 * kSecond;

// Nearest whole number, halves away from zero, held inside the 64-bit range.
qint64 saturatingRound(double value)
{
    // Converting NaN to an integer is undefined, so it counts as 0.
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it converts safely.
    if (rounded >= 9223372036854775808.0)
        return kMax;
    // The comparison is strict because -2^63 itself fits and converts to kMin.
    if (rounded < -9223372036854775808.0)
        return kMin;
    return static_cast<qint64>(rounded);
}

bool atLeastAfter(const QDateTime& earlier, const QDateTime& now, qint64 intervalMs)
{
    // Exactly the interval counts as passed. When the clock was set back and `earlier` lies ahead
    // of `now`, the difference is negative and the answer is no.
    return earlier.msecsTo(now) >= intervalMs;
}

// Capacity × 2 ÷ 100 rounded down (negative as 0), at most 5 GB.
qint64 lowRearmMargin(qint64 capacity)
{
    // Dividing by 50 gives the same result as × 2 ÷ 100 without a product that could overflow. 100
    // GB gives 2 GB; 500 GB would give 10 GB and is held at 5 GB.
    return std::min(std::max<qint64>(capacity, 0) / 50, kLowRearmCap);
}

const SentAlert* lastSent(const AlertLedger& ledger, const AlertKey& key)
{
    // evaluate() appends in order of time, so the first match from the back is the latest. The
    // pointer leads into `sent` and holds only until that list changes, which is why new alerts
    // are appended after all the passes.
    for (auto it = ledger.sent.crbegin(); it != ledger.sent.crend(); ++it) {
        if (it->key == key)
            return &*it;
    }
    return nullptr;
}

// ---- Deliveries ----

struct Candidate {
    AlertKey key;
    VolumeID id;
    bool critical = false;
};

// Works in two rounds: the first re-arms every watched volume and collects those below a line, the
// second hands out the day's budget in order of urgency.
QList<Delivery> storageDeliveries(AlertLedger& ledger, const Input& input, bool canDeliver)
{
    QList<Candidate> candidates;
    for (const VolumeReading& volume : input.readings.volumes) {
        if (!effectiveRule(volume, input.settings).watched)
            continue;
        const ResolvedThresholds line = lines(volume, input.settings);
        VolumeArming arming = ledger.volumes.count(volume.id) ? ledger.volumes.at(volume.id) : VolumeArming{};
        // A spent low arm is ready again once space has clearly recovered or a day has passed.
        // With a low line of 50 GB on a 500 GB volume, that is at 55 GB free; a volume hovering
        // around 50 GB does not alert at each crossing.
        if (arming.low.spentAt
            && (volume.importantFree >= saturatingAdd(line.low, lowRearmMargin(volume.capacity))
                || atLeastAfter(*arming.low.spentAt, input.now, kLowRearmTime)))
            arming.low = Arm::armed();
        if (arming.critical.spentAt
            && (volume.importantFree >= saturatingAdd(line.critical, kCriticalRearmMargin)
                || atLeastAfter(*arming.critical.spentAt, input.now, kCriticalRearmTime)))
            arming.critical = Arm::armed();
        // Stored before the test for delivery, so arms recover even while alerts are off or not
        // allowed.
        ledger.volumes[volume.id] = arming;

        if (!canDeliver)
            continue;
        // Below the critical line only the critical alert is considered. If its arm is spent, the
        // low alert does not step in for it.
        if (volume.importantFree < line.critical) {
            if (arming.critical.isArmed())
                candidates.append({AlertKey::critical(volume.id), volume.id, true});
        } else if (volume.importantFree < line.low && arming.low.isArmed()) {
            candidates.append({AlertKey::low(volume.id), volume.id, false});
        }
    }

    // Critical volumes come first so that they get the budget before low ones; the id settles
    // ties, whatever order the volumes were read in.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.critical != b.critical)
            return a.critical;
        return a.id < b.id;
    });

    QList<Delivery> deliveries;
    qint64 budget = kStorageAlertsPerDay - ledger.storageSent(input.now.addMSecs(-kDay));
    for (const Candidate& candidate : candidates) {
        if (budget <= 0)
            break;
        // A snoozed volume uses up neither budget nor arm, so its alert can still go out after the
        // snooze if space is still short.
        if (ledger.isSnoozed(SnoozeScope::volume(candidate.id), input.now))
            continue;
        // The arm stays ready here, so a later check sends the alert once the gap is over. A low
        // alert at 10:00, recovery at 11:00 and a new drop at 12:00 means the next one goes out
        // from 16:00.
        if (const SentAlert* previous = lastSent(ledger, candidate.key);
            previous && !atLeastAfter(previous->at, input.now, candidate.critical ? kCriticalLeastGap : kLowLeastGap))
            continue;
        // A critical alert spends the low arm too. Otherwise a volume climbing from below critical
        // to just above it would at once raise a low alert as well.
        VolumeArming& arming = ledger.volumes[candidate.id];
        if (candidate.critical)
            arming.critical = Arm::spent(input.now);
        arming.low = Arm::spent(input.now);
        deliveries.append(StorageHealthCopy::delivery(candidate.key, input.readings));
        --budget;
    }
    return deliveries;
}

QList<Delivery> smartDeliveries(AlertLedger& ledger, const Input& input, bool canDeliver)
{
    const QList<DriveReading> drives = input.readings.drivesThatCount();
    QList<Delivery> deliveries;
    for (const DriveReading& drive : drives) {
        // A verified reading ends the episode and clears its record, the acknowledgement included,
        // so a later failure is alerted and announced anew.
        if (drive.smart == SmartStatus::verified) {
            ledger.drives[drive.id] = DriveArming{};
            continue;
        }
        // Any other status leaves the record alone, so an episode goes on through a reading that
        // tells nothing.
        if (drive.smart != SmartStatus::failing)
            continue;
        DriveArming& arming = ledger.drives[drive.id];
        // The start of the episode is recorded even when no alert may be posted, because the
        // failing list and the announcement use it.
        const bool newEpisode = !arming.failingSince;
        if (newEpisode)
            arming.failingSince = input.now;

        const AlertKey key = AlertKey::smartFailing(drive.id);
        const SentAlert* previous = lastSent(ledger, key);
        // A new episode is due at once, even within a day of the last alert. A running one is due
        // if it was never told, for example because alerts were off, and then once a day.
        const bool isDue = newEpisode || !previous || atLeastAfter(previous->at, input.now, kSmartRepeat);
        if (!isDue || !canDeliver || !input.settings.smartFailing
            || ledger.isSnoozed(SnoozeScope::drive(drive.id), input.now))
            continue;
        QString model = QStringLiteral("A drive");
        for (const DriveReading& other : drives) {
            if (other.id == drive.id) {
                model = other.model;
                break;
            }
        }
        deliveries.append({key, model + QStringLiteral(" is failing"),
                           QStringLiteral("Back up this Mac. The drive reports a failing condition.")});
    }
    return deliveries;
}

QList<Delivery> batteryDeliveries(AlertLedger& ledger, const Input& input, bool canDeliver)
{
    const std::optional<BatteryReading> battery = input.readings.currentBattery();
    if (!battery)
        return {};
    // 79 is below and 80 is not; a missing percentage counts as not below.
    const bool below = battery->maxCapacityPercent && *battery->maxCapacityPercent < kBatteryLimitPercent;

    QList<Delivery> deliveries;
    if (canDeliver && input.settings.batteryService && battery->condition == BatteryCondition::serviceRecommended
        && ledger.battery.lastCondition != BatteryCondition::serviceRecommended) {
        deliveries.append({AlertKey::batteryService(), QStringLiteral("Battery service recommended"),
                           QStringLiteral("The battery condition changed to service recommended.")});
    }
    // Needs a recorded false, so only the step across the limit is told: 81 then 79 sends an
    // alert, 79 then 78 does not.
    if (canDeliver && input.settings.batteryBelowEighty && below && ledger.battery.belowEighty == false)
        deliveries.append(StorageHealthCopy::delivery(AlertKey::batteryBelowEighty(), input.readings));

    // While alerts are on but not yet allowed, the change stays unrecorded so
    // that it is still told once they are.
    if (input.authorization == NotificationAuthorization::authorized || !input.settings.notificationsOn) {
        // Recorded after both tests, which compare with the former values. A change seen while
        // alerts, or just this kind of alert, are switched off is recorded too, and is not told
        // later when they are switched on.
        ledger.battery.lastCondition = battery->condition;
        ledger.battery.belowEighty = below;
    }
    return deliveries;
}

// ---- Snapshot parts ----

QList<VolumeRow> volumeRows(const AlertLedger& ledger, const HealthReadings& readings, const AlertSettings& settings,
                            const QDateTime& now)
{
    QList<VolumeRow> rows;
    for (const VolumeReading& volume : readings.volumes) {
        const bool watched = effectiveRule(volume, settings).watched;
        const ResolvedThresholds line = lines(volume, settings);
        VolumeRow row;
        row.id = volume.id;
        row.name = volume.name;
        row.capacity = volume.capacity;
        row.importantFree = volume.importantFree;
        // The level is worked out for unwatched volumes as well; only their chip text is replaced
        // below, and their thresholds stay empty.
        row.level = level(volume.importantFree, line);
        if (watched)
            row.thresholds = line;
        switch (row.level) {
        case StorageLevel::ok: row.chipText = QStringLiteral("OK"); break;
        case StorageLevel::low: row.chipText = QStringLiteral("Low"); break;
        case StorageLevel::critical: row.chipText = QStringLiteral("Critical"); break;
        }
        if (!watched)
            row.chipText = QStringLiteral("Not watched");
        row.accessibilityLabel = StorageHealthCopy::volumeLabel(volume.name, volume.importantFree, row.level,
                                                                row.thresholds);
        row.sparkline = ledger.history.freeSpace(volume.id, now);
        row.sparklineSummary = StorageHealthCopy::sparklineSummary(row.sparkline);
        rows.append(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const VolumeRow& a, const VolumeRow& b) { return a.id < b.id; });
    return rows;
}

DriveRow driveRow(const DriveReading& drive, const std::optional<StorageHealthCopy::ReadError>& readError)
{
    const QString separator = QStringLiteral(" \u00B7 ");
    // The detail line reads, for example, "Internal · PCI · 500 GB · disk0", with the size worded
    // by ByteFormat.
    return DriveRow{drive.id,
                    drive.model,
                    (drive.isInternal ? QStringLiteral("Internal") : QStringLiteral("External")) + separator + drive.bus
                        + separator + ByteFormat::string(double(drive.capacity)) + separator + drive.disk.name,
                    drive.smart,
                    StorageHealthCopy::driveLabel(drive, readError),
                    drive.unavailable};
}

DrivesState driveState(const HealthReadings& readings)
{
    using Source = Sourced<QList<DriveReading>>;
    if (const auto* fresh = std::get_if<Source::Fresh>(&readings.drives.state)) {
        DrivesState::Ready ready{{}, fresh->at};
        for (const DriveReading& drive : fresh->value)
            ready.rows.append(driveRow(drive, std::nullopt));
        return {ready};
    }
    if (const auto* failed = std::get_if<Source::Failed>(&readings.drives.state)) {
        // After a failed read the last good rows stay on screen, labelled with the time they were
        // read. Without an earlier good reading the list is empty.
        DrivesState::ReadError error{{}, failed->knownAt, failed->failedAt.addMSecs(kDriveRetry)};
        if (failed->lastKnown) {
            for (const DriveReading& drive : *failed->lastKnown)
                error.lastKnown.append(driveRow(drive, StorageHealthCopy::ReadError{failed->knownAt, drive.smart}));
        }
        return {error};
    }
    return {DrivesState::Loading{}};
}

QList<FailingDrive> failingDrives(const AlertLedger& ledger, const HealthReadings& readings, const QDateTime& now)
{
    QList<FailingDrive> failing;
    for (const DriveReading& drive : readings.drivesThatCount()) {
        if (drive.smart != SmartStatus::failing || ledger.isSnoozed(SnoozeScope::drive(drive.id), now))
            continue;
        const auto record = ledger.drives.find(drive.id);
        // evaluate() has set the start before it draws, so `now` stands in only for a ledger that
        // has no record of this episode.
        const QDateTime since =
            record != ledger.drives.end() && record->second.failingSince ? *record->second.failingSince : now;
        failing.append({drive.id, drive.model, since});
    }
    std::stable_sort(failing.begin(), failing.end(),
                     [](const FailingDrive& a, const FailingDrive& b) { return a.id < b.id; });
    return failing;
}

// Offers one drive at a time: the smallest id whose present episode is not yet acknowledged. Once
// it is, the next snapshot offers the next drive. Snoozes are not considered here.
std::optional<Announcement> announcement(const AlertLedger& ledger, const HealthReadings& readings)
{
    std::optional<Announcement> best;
    for (const DriveReading& drive : readings.drivesThatCount()) {
        if (drive.smart != SmartStatus::failing)
            continue;
        const auto record = ledger.drives.find(drive.id);
        // The start time identifies an episode, so an acknowledgement covers that episode alone.
        if (record == ledger.drives.end() || !record->second.failingSince
            || record->second.announcedEpisode == record->second.failingSince)
            continue;
        if (best && !(drive.id < best->drive))
            continue;
        const QString text = drive.isInternal
            ? QStringLiteral("Your internal SSD reports that it\u2019s failing. Back up now.")
            : drive.model + QStringLiteral(" reports that it\u2019s failing. Back up now.");
        best = Announcement{drive.id, *record->second.failingSince, text};
    }
    return best;
}

bool isStale(const auto& source, const QDateTime& now, qint64 intervalMs)
{
    using Source = std::decay_t<decltype(source)>;
    const auto* fresh = std::get_if<typename Source::Fresh>(&source.state);
    // A source that is pending or failed counts as stale whatever its age, so a failed read is
    // tried again at the next check that looks at age.
    return !fresh || atLeastAfter(fresh->at, now, intervalMs);
}

} // namespace

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both numbers have the same sign, so the sign of `b` tells which
    // end was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? kMax : kMin;
    return sum;
}

VolumeRule effectiveRule(const VolumeReading& volume, const AlertSettings& settings)
{
    // A saved rule replaces the default one as a whole; the two are not merged.
    const auto saved = settings.volumes.find(volume.id);
    if (saved != settings.volumes.end())
        return saved->second;
    return VolumeRule::withDefaultThresholds(volume.isStartup);
}

ResolvedThresholds lines(const VolumeReading& volume, const AlertSettings& settings)
{
    const VolumeRule rule = effectiveRule(volume, settings);
    const qint64 low = ResolvedThresholds::line(rule.low, volume.capacity);
    // The critical line never lies above the low one. With low at 20 GB and critical set to 30 GB,
    // both become 20 GB and the volume goes straight from OK to critical.
    return {low, std::min(ResolvedThresholds::line(rule.critical, volume.capacity), low)};
}

StorageLevel level(qint64 free, const ResolvedThresholds& lines)
{
    // Free space exactly on a line still belongs to the better level.
    if (free < lines.critical)
        return StorageLevel::critical;
    if (free < lines.low)
        return StorageLevel::low;
    return StorageLevel::ok;
}

Output evaluate(const Input& input)
{
    AlertLedger ledger = input.ledger;
    ledger.prune(input.now);
    const bool canDeliver =
        input.settings.notificationsOn && input.authorization == NotificationAuthorization::authorized;

    // The order of the three passes is the order of posting: storage, failing drives, battery.
    QList<Delivery> deliveries = storageDeliveries(ledger, input, canDeliver);
    deliveries += smartDeliveries(ledger, input, canDeliver);
    deliveries += batteryDeliveries(ledger, input, canDeliver);
    for (const Delivery& delivery : deliveries)
        ledger.sent.append({delivery.key, input.now});

    std::set<VolumeID> watched;
    for (const VolumeReading& volume : input.readings.volumes) {
        if (effectiveRule(volume, input.settings).watched)
            watched.insert(volume.id);
    }
    ledger.history.record(input.readings, watched, input.now);

    // Drawn before the ledger is moved into the result, and after history and arming are up to
    // date.
    DriveHealthSnapshot drawn = snapshot(ledger, input.readings, input.settings, input.now);
    return {std::move(ledger), std::move(deliveries), std::move(drawn)};
}

DriveHealthSnapshot snapshot(const AlertLedger& ledger, const HealthReadings& readings,
                             const AlertSettings& settings, const QDateTime& now)
{
    DriveHealthSnapshot result;
    result.volumes = volumeRows(ledger, readings, settings, now);
    result.drives = driveState(readings);
    if (const std::optional<BatteryReading> battery = readings.currentBattery())
        result.battery =
            BatteryRow{*battery, ledger.history.batteryCapacity(now), StorageHealthCopy::batteryLabel(*battery)};
    result.failing = failingDrives(ledger, readings, now);
    result.announcement = announcement(ledger, readings);
    result.headline = StorageHealthCopy::headline(result.volumes, result.failing.size());

    bool near = false;
    for (const VolumeReading& volume : readings.volumes) {
        if (!effectiveRule(volume, settings).watched)
            continue;
        // Below twice the low line the next check comes after 30 seconds instead of 300: with a
        // low line of 50 GB, from just under 100 GB free.
        if (volume.importantFree < saturatingAdd(lines(volume, settings).low, lines(volume, settings).low))
            near = true;
    }
    result.nextCheck = now.addMSecs(near ? kNearCadence : kCadence);
    return result;
}

std::set<HealthSource> due(CheckReason reason, const HealthReadings& previous, const QDateTime& now)
{
    const bool drivesStale = isStale(previous.drives, now, kDrivesStale);
    const bool batteryStale = isStale(previous.battery, now, kBatteryStale);
    bool drives = false;
    bool battery = false;
    switch (reason) {
    case CheckReason::launch:
    case CheckReason::userRequested:
        drives = battery = true;
        break;
    // A mount can bring a new drive, so the drives are read whatever their age; an unmount goes by
    // age alone.
    case CheckReason::mount:
        drives = true;
        battery = batteryStale;
        break;
    case CheckReason::powerChanged:
        drives = drivesStale;
        battery = true;
        break;
    case CheckReason::timer:
    case CheckReason::unmount:
    case CheckReason::wake:
    case CheckReason::afterClean:
        drives = drivesStale;
        battery = batteryStale;
        break;
    // New settings only need the rules run again, so neither drives nor battery are read.
    case CheckReason::settingsChanged:
        break;
    }
    std::set<HealthSource> sources;
    if (drives)
        sources.insert(HealthSource::drives);
    if (battery) {
        sources.insert(HealthSource::battery);
        // The profile is read only together with the battery and has its own six-hour age, which
        // holds even for a check the user asked for.
        if (!previous.batteryProfileAt || atLeastAfter(*previous.batteryProfileAt, now, kProfileStale))
            sources.insert(HealthSource::batteryProfile);
    }
    return sources;
}

AlertLedger apply(const LedgerEvent& event, AlertLedger ledger)
{
    if (const auto* snooze = std::get_if<LedgerEvent::Snooze>(&event.value)) {
        // A new snooze replaces the one already set for the same scope, even if it ends sooner.
        ledger.snoozedUntil[snooze->scope] = snooze->until;
    } else if (const auto* announced = std::get_if<LedgerEvent::Announced>(&event.value)) {
        ledger.drives[announced->drive].announcedEpisode = announced->episode;
    }
    return ledger;
}

} // namespace StorageHealthRules

qint64 ResolvedThresholds::line(const Threshold& threshold, qint64 capacity)
{
    // Thresholds can be edited by hand, so NaN and negative numbers become 0 here, and an
    // oversized one ends at the 64-bit limit through saturatingRound().
    const double gigabytes = std::isnan(threshold.gigabytes) || threshold.gigabytes < 0 ? 0.0 : threshold.gigabytes;
    const double percent = std::isnan(threshold.percent) ? 0.0 : std::clamp(threshold.percent, 0.0, 100.0);
    const qint64 byGigabytes = StorageHealthRules::saturatingRound(gigabytes * 1e9);
    const qint64 byPercent =
        StorageHealthRules::saturatingRound(percent * double(std::max<qint64>(capacity, 0)) / 100.0);
    // The larger of the two applies. For 15 GB or 10 %, a 500 GB volume gets 50 GB and a 100 GB
    // volume gets 15 GB.
    return std::max(byGigabytes, byPercent);
}

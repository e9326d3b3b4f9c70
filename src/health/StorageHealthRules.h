#pragma once

#include "health/DriveHealthModel.h"

#include <optional>
#include <set>

// What the user is shown and told about free space, drives and the battery.
// Pure: the time of a check is an input, nothing is read from the system, and
// the returned ledger is the only memory between checks.
namespace StorageHealthRules {

struct Input {
    AlertLedger ledger;
    HealthReadings readings;
    AlertSettings settings;
    NotificationAuthorization authorization = NotificationAuthorization::notDetermined;
    QDateTime now;
    bool operator==(const Input&) const = default;
};

struct Output {
    AlertLedger ledger;
    QList<Delivery> deliveries; // in the order to post
    DriveHealthSnapshot snapshot;
    bool operator==(const Output&) const = default;
};

// One complete check.
Output evaluate(const Input& input);

// The optional sources a check for this reason must read afresh.
std::set<HealthSource> due(CheckReason reason, const HealthReadings& previous, const QDateTime& now);

// A snooze or an acknowledgement applied to the ledger.
AlertLedger apply(const LedgerEvent& event, AlertLedger ledger);

// What the screens draw for these readings.
DriveHealthSnapshot snapshot(const AlertLedger& ledger, const HealthReadings& readings,
                             const AlertSettings& settings, const QDateTime& now);

// ---- Volume lines, shared with the alert deliveries ----

// The saved rule of a volume, or the default one: watched only for the
// startup volume, low 15 GB or 10 %, critical 5 GB or 3 %.
VolumeRule effectiveRule(const VolumeReading& volume, const AlertSettings& settings);
// The low and critical lines of the volume's effective rule.
ResolvedThresholds lines(const VolumeReading& volume, const AlertSettings& settings);
StorageLevel level(qint64 free, const ResolvedThresholds& lines);

// Added or doubled without passing the 64-bit limits (hand-edited thresholds
// can reach them).
qint64 saturatingAdd(qint64 a, qint64 b);

} // namespace StorageHealthRules

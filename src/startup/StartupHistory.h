#pragma once

#include "system/files/SystemJunkHistory.h"
#include "startup/rules/StartupItems.h"

#include <QFuture>
#include <QString>

// Each Startup Items change as one entry of startup-history.json, which the
// History screen reads with the other history files.
namespace StartupHistory {

inline constexpr int kLimit = 200;

// <home>/Library/Application Support/Larkspan/startup-history.json
QString fileURL(const QString& home);

// The entry of one change: the plist path (else the login path, else the
// identity) as its one row, the action as the row's mode, one file trashed
// for "trash".
SystemJunkHistoryEntry entry(const StartupItems::Change& change);

// Appends the change's entry off the calling thread, keeping the newest 200.
// A file that cannot be read is left alone and the entry dropped; failures
// are not reported (the change itself stands).
QFuture<Expected<Done, SystemJunkHistoryError>> record(const StartupItems::Change& change, const QString& url);

} // namespace StartupHistory

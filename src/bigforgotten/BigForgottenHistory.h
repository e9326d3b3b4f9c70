#pragma once

#include "bigforgotten/rules/BigForgottenItem.h"
#include "bigforgotten/rules/Removal.h"
#include "system/files/SystemJunkHistory.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

// Each Big & Forgotten move as one entry of big-forgotten-history.json, which
// the History screen reads with the other history files.
namespace BigForgottenHistory {

inline constexpr int kLimit = 200;

// <home>/Library/Application Support/Larkspan/big-forgotten-history.json
QString fileURL(const QString& home);

// The entry of one move: one "trash" row per moved path, paired with the
// rows by position; a path counts its row's bytes only when it is the row's
// primary path and the row is not cloud-only (a further hard link frees
// nothing). None when nothing moved.
std::optional<SystemJunkHistoryEntry> entry(const QList<BigForgotten::MovedPath>& moved,
                                            const QList<BigForgotten::Candidate>& rows, double now);

// Appends the move's entry off the calling thread, keeping the newest 200. A
// file that cannot be read is left alone and the entry dropped; the move
// stands whatever happens here. No future when nothing moved.
std::optional<QFuture<Expected<Done, SystemJunkHistoryError>>>
record(const QList<BigForgotten::MovedPath>& moved, const QList<BigForgotten::Candidate>& rows, double now,
       const QString& url);

} // namespace BigForgottenHistory

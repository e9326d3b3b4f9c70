#pragma once

#include "platform/HostLayout.h"
#include "system/protection/SpaceMapRule.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Two places no user item lies in on a Linux startup disk: an entry directly
// in "/" (only the homes folder and the drive folders there belong to users,
// and the rules answer for those first), and a swap file the kernel is using,
// wherever it lies, with every folder that holds it (moving it would take
// memory from under running programs).
namespace StartupDiskRoot {

// The rule for a path key (folded, without the data prefix) on the mount
// `mount` (lexical): a system location, or none. Any thread; on the GUI
// thread the swap files are the ones read last (the kernel's table is never
// read there).
std::optional<SpaceMapRule> rule(const QString& key, const QString& mount, const HostLayout& layout);

// The paths of the swap files in a /proc/swaps text, as the bytes they name
// (partitions too: they name devices, which stay anyway).
QList<QByteArray> swapPathsFrom(const QByteArray& text);
// Their keys.
QSet<QString> swapKeysFrom(const QByteArray& text);

// The swap files in use now, as keys. Off the GUI thread the table is read
// again when the last read is older than a second; on it the last read is
// answered and a fresh read is started on the global pool.
QSet<QString> activeSwapKeys();

// Replaces the kernel's table for a test (empty: the real one again).
void setSwapTableForTesting(std::function<QByteArray()> read);

} // namespace StartupDiskRoot

#pragma once

#include "startup/rules/StartupItems.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The file form of the Startup journal (startup-changes.json): a JSON array
// of changes, oldest first, written as the history files are (compact, keys
// in the record's order, absent optionals left out, "/" escaped).
namespace StartupJournal {

QByteArray encode(const StartupItems::Change& change);
QByteArray encode(const QList<StartupItems::Change>& changes);

// The changes of a whole file; none when the text is not an array of change
// objects. Each needs "at", "identity", "previous" and "action" as texts and
// "wasLoaded" as a Boolean; the optional keys may be missing or null, but a
// value of the wrong type fails the file, as does anything that is not a
// change. A moved file's "trashedFile" is an object of decimal texts
// ("device", "inode", "size", "modified" in nanoseconds, and where they were
// read "type", the mode's type bits, and "born", the birth time in
// nanoseconds). Keys the record does not know are ignored.
std::optional<QList<StartupItems::Change>> decode(const QByteArray& json);

} // namespace StartupJournal

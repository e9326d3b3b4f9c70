#pragma once

#include "duplicates/rules/DuplicateKeepRule.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The fixed texts of Duplicates outside its screen. Numbers are plain decimal
// integers; sizes are ByteFormat::string. Pure; any thread.
namespace DuplicatesCopy {

// A byte count as a screen reader says it: "1.5 gigabytes", "999 bytes".
QString spoken(double bytes);

// "a is locked, so it stayed where it is."; "a and b are locked, so they
// stayed where they are."; empty without names.
QString locked(const QStringList& names);

// "2 of 5 copies moved. 3 changed since the scan and stayed where they are."
QString changed(int moved, int changed);

// The undo toast after a move.
QString toast(std::int64_t bytes, int copies, int groups);

// The result of an undo: how many copies went back, of how many, how many
// could not because their place is taken, and how many because the Trash no
// longer holds the copy moved (gone, or another item in its stead).
QString undo(int putBack, int total, int blocked, int notInTrash = 0);

// "Keep Newest", "Keep Oldest", "Keep Shortest Path", "Keep the Copy in Docs".
QString ruleName(const DuplicateKeepRule& rule);

// The warning that copies in iCloud Drive leave the user's other devices too.
QString icloud(int copies);

// The warning that copies may be clones, so emptying the Trash may free less.
QString cloneWarning(int copies, std::int64_t bytes);

// Lines of the move plan's banner.
// A group whose every copy is ticked, or whose kept copy changed.
QString nothingIn(const QString& groupName);
QString keptOnDisconnectedDrive();
QString keptNotFound();
// A copy that went to the Trash while its group's kept copies went, and could
// not be put back.
QString leftInTrash(const QString& fileName);
// Ticked copies left behind on a drive that is not connected.
QString ejected(const QString& volumeName, int copies);

} // namespace DuplicatesCopy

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

// Ticked copies the shared protection rules kept in place at the move: "a is
// protected now, so it stayed where it is."; "a and b are protected now, so
// they stayed where they are."; empty without names.
QString protectedNow(const QStringList& names);

// The undo toast after a move.
QString toast(std::int64_t bytes, int copies, int groups);

// How an undo ended: how many copies went back and, for each reason, how
// many could not. Every copy tried is counted once, so together they are
// the copies tried.
struct UndoCounts {
    int back = 0;
    int placeTaken = 0; // a file with the same name stands at the copy's place
    int notInTrash = 0; // the Trash no longer holds anything under the copy's name
    int notTheCopy = 0; // the item in the Trash is no longer the copy moved
    int folderGone = 0; // the folder that held the copy is gone
    int failed = 0;     // reading the item in the Trash, or moving it out, failed
    bool operator==(const UndoCounts&) const = default;
};

// The result of an undo: "Put back 3 copies.", else how many of how many
// and, one sentence a reason, why the others could not go back.
QString undo(const UndoCounts& counts);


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

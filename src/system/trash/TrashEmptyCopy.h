#pragma once

#include <QString>

#include <cstdint>

// Every text of the Empty Trash flow: the confirmation, the Trash row and the
// result lines. Byte amounts are ByteFormat::string().
namespace TrashEmptyCopy {

// "Permanently delete 3 items from the Trash?"
QString title(std::int64_t count);
// "This frees 1.5 KB. This can’t be undone." with a warning appended when
// something was moved to the Trash during this run.
QString body(std::int64_t bytes, bool movedThisSession);
// The Trash row of the System Junk screen, naming where the Trash is.
QString row(std::int64_t count, std::int64_t bytes, const QString& place);
// Where this host keeps the user's Trash, as the user knows it: the Trash's
// top folder with the home folder written "~" ("~/.local/share/Trash" here,
// "~/.Trash" on a Mac).
QString place();
// A Trash's top folder as the user knows it: "~" for the home when the folder
// lies inside it (whole components only).
QString place(const QString& trash, const QString& home);
QString accessLabel(std::int64_t count, std::int64_t bytes);
// "3 items deleted permanently"
QString doneDetail(std::int64_t count);
// "Emptied 3 of 4 items. 1 item couldn’t be deleted."
QString partialTitle(std::int64_t deleted, std::int64_t total, std::int64_t left);

// The choice's button titles.
QString cancelTitle();
QString emptyTitle();

} // namespace TrashEmptyCopy

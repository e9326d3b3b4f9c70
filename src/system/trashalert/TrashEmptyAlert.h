#pragma once

#include "design/ConfirmPrompt.h"

#include <cstdint>
#include <functional>

class QWindow;

enum class TrashEmptyChoice { cancel, empty };

// The confirmation before the Trash is emptied: how many items and bytes go,
// that this cannot be undone, and a warning when something was moved to the
// Trash during this run. The plain look with the application's mark; Return
// and Escape cancel; the Empty Trash button is painted in the Empty Trash red.
namespace TrashEmptyAlert {

ConfirmPrompt::Request make(std::int64_t count, std::int64_t bytes, bool movedThisSession);

// Asks on the main window (or the focused one), modally without one.
void ask(std::int64_t count, std::int64_t bytes, bool movedThisSession,
         std::function<void(TrashEmptyChoice)> completion, QWindow* on = nullptr);

} // namespace TrashEmptyAlert

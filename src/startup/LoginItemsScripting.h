#pragma once

#include "platform/Expected.h"
#include "startup/rules/StartupItems.h"

#include <QList>

// The Open-at-Login items, which only the desktop's session keeps and which
// are reached through the login-item script (SystemEventsLoginItems). In
// fixture mode and under unit tests nothing is run: the list is empty and
// adding succeeds. Blocks the caller while the script runs: call it off the
// GUI thread.
namespace LoginItemsScripting {

// A failed login-item script. `code` is the error number the script reported:
// -1 when it could not be compiled, no number was reported or the call was
// made under unit tests (or on the GUI thread); -1728 when the item to remove
// is not listed; -1743 when the user has not allowed Larkspan to control the
// session's login items. It carries no user text of its own.
struct ScriptError {
    int code = -1;
    bool operator==(const ScriptError&) const = default;
};

inline constexpr int kNotFound = -1728;
inline constexpr int kNotPermitted = -1743;

Expected<QList<StartupItems::LoginItem>, ScriptError> list();

// Adds the item's path at the end, hidden as the item says.
Expected<Done, ScriptError> add(const StartupItems::LoginItem& item);

} // namespace LoginItemsScripting

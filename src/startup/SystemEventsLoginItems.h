#pragma once

#include "platform/AutomationScripts.h"
#include "platform/Expected.h"
#include "startup/LoginItemsScripting.h"
#include "startup/rules/StartupItems.h"

#include <QList>
#include <QString>

// The login-item script and its calls. The script has three handlers, each
// addressing the session's login items: "listItems" answers three lines per
// item (name, path, "true" or "false" for hidden), "dropLoginItem(itemPath)"
// deletes the first item with that path and answers 1 (0 when none has it),
// "addItem(itemPath, itemHidden)" adds one at the end. Paths and flags reach
// it as typed arguments, never as script text.
namespace SystemEventsLoginItems {

// The worker every login-item script runs on, one at a time.
inline constexpr char kQueueLabel[] = "Larkspan.LoginItemsScripting";

const QString& scriptSource();

// Removes the item with the item's path. Fails with -1 under unit tests, and
// with -1728 when the script answers anything but "1".
Expected<Done, LoginItemsScripting::ScriptError> remove(const StartupItems::LoginItem& item);

// The items of the "listItems" answer: lines cut at each line feed (empty
// ones kept), taken three at a time from the start; a trailing group of one
// or two lines is ignored, and a group with an empty name or path is skipped
// in place. Hidden is "true" in any letter case.
QList<StartupItems::LoginItem> parse(const QString& text);

// Calls one handler of the script and waits for its answer. Under unit tests
// it fails at once with -1; on the GUI thread it is refused with -1;
// otherwise the script runs on the one login-item worker, so at most one runs
// at a time. The calls of list, add and remove all come through here.
Expected<QString, LoginItemsScripting::ScriptError> run(const QString& handler,
                                                         const QList<AutomationScripts::Argument>& arguments);

// Opens the Automation pane of the privacy settings (nothing opens where the
// system has no such pane).
void openPrivacySettings();

} // namespace SystemEventsLoginItems

#pragma once

#include <QString>

// Keys named in the program's own texts (hints, notes, help) as this
// desktop's menus name them: written once in the portable form of a key
// sequence ("Ctrl+Shift+R", "Ctrl+Backspace", "Ctrl+."), shown as the
// keyboard here has them ("Ctrl+Shift+R"; the key symbols on a Mac). Menus
// write their shortcuts through the same rule, so a hint and the menu item
// of one command name the same keys.
namespace KeyText {

QString keys(const QString& portable);

} // namespace KeyText

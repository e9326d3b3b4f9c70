import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D

// A menu (one of the window's menus or an item's context menu) in the
// window's appearance. The plain menu takes its colours from its palette,
// bound here so that it follows a change of appearance. Its entries are
// D.PopupMenuItem and D.PopupMenuSeparator (an action becomes one by
// itself): Qt 6.4 does not hand a menu's later palette changes down to the
// entries already made, so each binds its own.
Menu {
    palette.window: D.Palette.windowBG
    palette.dark: D.Palette.stroke
    delegate: D.PopupMenuItem {}
}

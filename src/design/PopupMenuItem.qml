import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D

// An entry of a D.PopupMenu, in the window's appearance.
MenuItem {
    palette.windowText: D.Palette.text
    palette.light: D.Palette.hover
    palette.midlight: D.Palette.hover
}

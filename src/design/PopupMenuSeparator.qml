import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D

// The line between two groups of a D.PopupMenu, in the window's appearance.
MenuSeparator {
    palette.mid: D.Palette.line
}

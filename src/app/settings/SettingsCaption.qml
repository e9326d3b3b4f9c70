import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A caption line of a settings pane: wraps, never truncates.
D.Paragraph {
    Layout.fillWidth: true
    font: D.Fonts.qelCaption
    color: D.Palette.textTertiary
}

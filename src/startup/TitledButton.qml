import QtQuick
import Larkspan.Design as D

// A command button of the Startup Items screen: the quiet style, or the
// destructive red fill; a disabled button greys its label (and fades when
// red).
D.QuietButtonStyle {
    id: control

    property bool destructive: false

    labelColor: destructive ? D.Palette.destructiveLabel : D.Palette.text
    opacity: destructive && !enabled ? 0.4 : 1
    Accessible.name: text

    contentItem: D.ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: control.destructive || control.enabled ? control.labelColor : D.Palette.textTertiary
    }
    background: Rectangle {
        radius: 7
        color: control.destructive ? D.Palette.destructiveFill : control.down ? D.Palette.hover : D.Palette.card
        border.width: 1
        border.color: control.destructive ? Qt.rgba(1, 1, 1, 0.18) : D.Palette.stroke
    }
}

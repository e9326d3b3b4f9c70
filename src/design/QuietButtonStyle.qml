import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// A quiet button on the card colour with a hairline border.
T.Button {
    id: control

    property bool large: false
    property string symbol: ""
    property color labelColor: D.Palette.text

    font: D.Fonts.system(large ? 13 : 12.5, Font.Medium)
    leftPadding: large ? 14 : 12
    rightPadding: large ? 14 : 12
    topPadding: large ? 8 : 5.5
    bottomPadding: large ? 8 : 5.5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    scale: down ? 0.98 : 1
    Behavior on scale {
        enabled: D.MotionGate.animates
        NumberAnimation { duration: 100; easing.type: Easing.OutCubic }
    }

    contentItem: D.ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        // The background never dims; a disabled label greys as plain text does.
        color: control.enabled ? control.labelColor : D.Palette.textTertiary
    }
    background: Rectangle {
        radius: control.large ? 9 : 7
        color: control.down ? D.Palette.hover : D.Palette.card
        border.width: 1
        border.color: D.Palette.stroke
    }

    // Keyboard focus only (Tab, a shortcut): a click leaves no ring.
    D.FocusRing {
        objectName: "buttonFocusRing"
        shown: control.visualFocus
        controlRadius: control.large ? 9 : 7
    }
}

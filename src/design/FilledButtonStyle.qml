import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// A filled button. `primary` takes the primary colours with their pressed
// and disabled states; otherwise `tint` and `foreground` colour it and a
// disabled button fades.
T.Button {
    id: control

    property color tint: D.Palette.primaryFill
    property color foreground: D.Palette.primaryLabel
    property bool large: false
    property bool primary: false
    property string symbol: ""

    readonly property color labelColor: primary ? (enabled ? D.Palette.primaryLabel : D.Palette.primaryDisabledLabel)
                                                : foreground
    readonly property color fillColor: primary ? (!enabled ? D.Palette.primaryDisabledFill
                                                           : down ? D.Palette.primaryPressed : D.Palette.primaryFill)
                                               : tint
    readonly property color borderColor: primary ? (enabled ? Qt.rgba(1, 1, 1, 0) : D.Palette.primaryDisabledBorder)
                                                 : Qt.rgba(1, 1, 1, 0.18)

    font: D.Fonts.system(large ? 13 : 12.5, Font.DemiBold)
    leftPadding: large ? 16 : 12
    rightPadding: large ? 16 : 12
    topPadding: large ? 8 : 5.5
    bottomPadding: large ? 8 : 5.5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    scale: down && (enabled || !primary) ? 0.98 : 1
    opacity: !primary && !enabled ? 0.4 : 1
    Behavior on scale {
        enabled: D.MotionGate.animates
        NumberAnimation { duration: 100; easing.type: Easing.OutCubic }
    }

    contentItem: D.ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: control.labelColor
    }
    background: Rectangle {
        radius: control.large ? 9 : 7
        color: control.fillColor
        border.width: 1
        border.color: control.borderColor
    }

    // Keyboard focus only (Tab, a shortcut): a click leaves no ring.
    D.FocusRing {
        objectName: "buttonFocusRing"
        shown: control.visualFocus
        controlRadius: control.large ? 9 : 7
    }
}

import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// The one switch of every screen: on, its track takes the desktop's accent;
// off, the track colour with a hairline; a white knob in both, so on and off
// read apart in either appearance. `small` is the compact size of a card
// header. The label, when there is one, follows the switch.
T.Switch {
    id: control

    property bool small: false

    readonly property color trackColor: checked ? D.Palette.systemAccent : D.Palette.track
    readonly property color trackBorder: checked ? D.Palette.systemAccent : D.Palette.stroke
    readonly property color knobColor: D.Palette.onAccent

    font: D.Fonts.qelBody
    spacing: 7
    padding: 0
    implicitWidth: Math.max(implicitIndicatorWidth, implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.4
    Accessible.name: text
    // A desktop control: the pointer over it shows its tooltip.
    hoverEnabled: true

    indicator: Rectangle {
        objectName: "switchTrack"
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: control.small ? 28 : 36
        implicitHeight: control.small ? 16 : 20
        radius: height / 2
        color: control.trackColor
        border.width: 1
        border.color: control.trackBorder

        // Keyboard focus: the ring around the track.
        D.FocusRing {
            objectName: "switchFocusRing"
            shown: control.visualFocus
            controlRadius: parent.radius
        }
        Rectangle {
            objectName: "switchKnob"
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: control.knobColor
            border.width: control.checked ? 0 : 1
            border.color: D.Palette.stroke
            Behavior on x {
                enabled: D.MotionGate.animates
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }
    }
    contentItem: Text {
        leftPadding: control.text !== "" ? control.indicator.implicitWidth + control.spacing : control.indicator.implicitWidth
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font: control.font
        color: D.Palette.text
    }
}

import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// The one slider: a track in the track colour, filled up to the knob in the
// desktop's accent, and a white knob with a hairline, in both appearances.
T.Slider {
    id: control

    readonly property color fillColor: D.Palette.systemAccent

    padding: 2
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitHandleHeight + topPadding + bottomPadding)
    opacity: enabled ? 1 : 0.4
    // A desktop control: the pointer over it shows its tooltip.
    hoverEnabled: true

    background: Item {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 160
        implicitHeight: 4
        width: control.availableWidth
        height: implicitHeight

        Rectangle {
            objectName: "sliderTrack"
            anchors.fill: parent
            radius: 2
            color: D.Palette.track
        }
        Rectangle {
            objectName: "sliderFill"
            width: control.handle.width / 2 + control.visualPosition * (parent.width - control.handle.width)
            height: parent.height
            radius: 2
            color: control.fillColor
        }
    }
    handle: Rectangle {
        objectName: "sliderKnob"
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 9
        color: D.Palette.onAccent
        border.width: 1
        border.color: control.pressed || control.visualFocus ? control.fillColor : D.Palette.stroke

        D.FocusRing {
            objectName: "sliderFocusRing"
            shown: control.visualFocus
            controlRadius: 9
        }
    }
}

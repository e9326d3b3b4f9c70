import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D

// The small "Dry run" switch of the System Junk header, with its tooltip.
Switch {
    id: control

    property string help: ""

    font: D.Fonts.system(12, Font.Medium)
    padding: 0
    spacing: 6
    Accessible.name: text
    ToolTip.visible: hovered && help !== ""
    ToolTip.text: help
    ToolTip.delay: 600

    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 26
        implicitHeight: 15
        radius: height / 2
        color: control.checked ? D.Palette.accent : D.Palette.track
        border.width: 1
        border.color: control.checked ? D.Palette.accent : D.Palette.stroke

        Rectangle {
            width: 11
            height: 11
            radius: 5.5
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 2 : 2
            color: D.Palette.card
            Behavior on x {
                enabled: D.MotionGate.animates
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.implicitWidth + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font: control.font
        color: D.Palette.text
    }
}

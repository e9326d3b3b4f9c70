import QtQuick
import Larkspan.Design as D

// The turning mark while the Trash is emptied; with Reduce Motion, an
// ellipsis that does not move.
Row {
    id: mark

    property string text: ""
    property string ellipsis: ""

    spacing: 8

    D.Glyph {
        objectName: "emptyingSymbol"
        anchors.verticalCenter: parent.verticalCenter
        visible: D.MotionGate.animates
        symbol: "arrow.2.circlepath"
        size: 13
        RotationAnimation on rotation {
            running: D.MotionGate.animates && mark.visible
            from: 0
            to: 360
            duration: 250
            loops: Animation.Infinite
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        visible: !D.MotionGate.animates
        text: mark.ellipsis
        font: D.Fonts.system(13)
        color: D.Palette.text
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: mark.text
        font: D.Fonts.system(13, Font.Medium)
        color: D.Palette.text
    }
}

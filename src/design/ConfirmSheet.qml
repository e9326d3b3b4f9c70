import QtQuick
import Larkspan.Design as D

// A confirmation as a sheet over a window's content: a dimmed backdrop that
// takes every click and scroll, and the alert hanging from the window's top
// edge, its top corners out of view above it.
Item {
    id: sheet

    property alias title: alert.title
    property alias message: alert.message
    property alias proceedText: alert.proceedText
    property alias informational: alert.informational
    property alias tint: alert.tint

    signal answered(bool proceed)

    objectName: "confirmSheet"
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: 1000
    focus: true

    Rectangle {
        anchors.fill: parent
        color: D.Tones.sheetScrim(D.Palette.dark)
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }
    D.SoftShadow {
        anchors.fill: alert
        anchors.margins: -blur
        cornerRadius: alert.radius
        blur: 18
        offsetY: 6
        color: D.Tones.sheetShadow(D.Palette.dark)
    }
    D.ConfirmAlert {
        id: alert

        anchors.horizontalCenter: parent.horizontalCenter
        y: -radius
        topInset: radius
        focus: true
        onCancelled: sheet.answered(false)
        onProceeded: sheet.answered(true)
    }
}

import QtQuick
import Larkspan.Design as D

// The surface of a menu or tooltip: an opaque card with a hairline and a soft
// painted shadow (the software renderer skips shader effects).
Item {
    id: surface

    property real radius: 8
    property real shadowBlur: 14

    D.SoftShadow {
        anchors.fill: parent
        anchors.margins: -blur
        cornerRadius: surface.radius
        blur: surface.shadowBlur
        offsetY: surface.shadowBlur / 3
        color: Qt.rgba(0, 0, 0, D.Palette.dark ? 0.45 : 0.2)
    }
    // The card token is translucent in the light appearance; the window's
    // colour under it keeps what lies behind the popup from showing through.
    Rectangle {
        anchors.fill: parent
        radius: surface.radius
        color: D.Palette.windowBG
    }
    Rectangle {
        objectName: "popupSurface"
        anchors.fill: parent
        radius: surface.radius
        color: D.Palette.card
        border.width: 1
        border.color: D.Palette.stroke
    }
}

import QtQuick
import Larkspan.Design as D

// The keyboard focus ring: an outline in the desktop's accent colour just
// outside the item that has the keyboard's attention, in both appearances.
// Placed inside that item; it draws over it and never takes a click.
Rectangle {
    id: ring

    // By default, while the item it sits in has the active focus.
    property bool shown: parent !== null && parent.activeFocus

    anchors.fill: parent
    anchors.margins: -3
    z: 1000
    visible: shown
    color: "transparent"
    radius: 7
    border.width: 2.5
    border.color: D.Palette.systemAccent
    Accessible.ignored: true
}

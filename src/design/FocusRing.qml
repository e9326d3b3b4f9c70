import QtQuick
import Larkspan.Design as D

// The keyboard focus ring: an outline in the desktop's accent colour round
// the item that has the keyboard's attention, with a clear band between the
// two, so the ring reads apart from a control filled with the same accent
// (a ticked box, an ON switch, a primary button) in both appearances. Placed
// inside that item; it draws over it and never takes a click.
//
// It shows only while the keyboard acted last (`D.InputModality`): focus a
// click gave, or that stays where a click left it, wears no ring.
Rectangle {
    id: ring

    // By default, while the item it sits in has the active focus.
    property bool shown: parent !== null && parent.activeFocus
    // Off only where a ring is shown for its own sake (the gallery).
    property bool keyboardOnly: true
    // The clear band between the control and the ring, and the ring's width.
    property real gap: 2
    property real stroke: 2
    // The corner radius of what the ring goes round; the ring's own follows.
    property real controlRadius: 4

    anchors.fill: parent
    anchors.margins: -(gap + stroke)
    z: 1000
    // The keyboard's answer is read first, so the watch behind it starts
    // with the first ring made rather than with the first focus.
    visible: (D.InputModality.keyboard || !keyboardOnly) && shown
    color: "transparent"
    radius: controlRadius + gap + stroke
    border.width: stroke
    border.color: D.Palette.systemAccent
    Accessible.ignored: true
}

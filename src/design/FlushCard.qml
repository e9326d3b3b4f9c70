import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A card whose rows reach its edges: no inset, rows stacked without spacing,
// their backgrounds and dividers cut to the rounded corners. `surround` is
// the colour around the card (the window's background unless told).
Item {
    id: card

    property color surround: D.Palette.windowBG
    default property alias content: rows.data

    Layout.fillWidth: true
    implicitWidth: rows.implicitWidth
    implicitHeight: rows.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: D.Palette.card
    }

    ColumnLayout {
        id: rows
        anchors.fill: parent
        spacing: 0
    }

    D.CornerMask {
        anchors.fill: parent
        radius: 14
        color: card.surround
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: D.Palette.stroke
    }
}

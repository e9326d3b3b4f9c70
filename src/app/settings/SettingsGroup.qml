import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A grouped-form section: its rows on a card, one hairline between each.
Rectangle {
    id: group

    default property alias rows: column.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: D.Palette.card
    border.width: 1
    border.color: D.Palette.stroke

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8
    }
}

import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A rounded container for a group of content, inset by `padding`, taking the
// full width it is offered.
Item {
    id: card

    property real padding: 16
    default property alias content: body.data

    Layout.fillWidth: true
    implicitWidth: body.implicitWidth + 2 * padding
    implicitHeight: body.implicitHeight + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: D.Palette.card
        border.width: 1
        border.color: D.Palette.stroke
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 0
    }
}

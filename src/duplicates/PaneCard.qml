import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The card of this screen: a rounded rectangle of radius 12 on `fill`, its
// content in a column inset by `padding`, taking the full width offered.
Item {
    id: card

    property real padding: 16
    property real spacing: 8
    property color fill: D.Palette.card
    property bool outlined: true
    default property alias content: body.data

    Layout.fillWidth: true
    implicitWidth: body.implicitWidth + 2 * padding
    implicitHeight: body.implicitHeight + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: card.fill
        border.width: card.outlined ? 1 : 0
        border.color: D.Palette.stroke
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: card.spacing
    }
}

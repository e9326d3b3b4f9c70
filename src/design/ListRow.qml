import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// One row of a list or table, with the faint divider under it. A header row
// is always tinted; other rows tint while the pointer is over them, and a
// row with the keyboard's focus wears the focus ring.
Item {
    id: row

    property bool isHeader: false
    readonly property bool hovering: hover.hovered && !isHeader
    default property alias content: body.data

    Layout.fillWidth: true
    implicitWidth: body.implicitWidth + 30
    implicitHeight: body.implicitHeight + 2 * (isHeader ? 7 : 9)

    Rectangle {
        anchors.fill: parent
        color: row.isHeader || row.hovering ? D.Palette.cardSubtle : "transparent"
    }

    RowLayout {
        id: body
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        anchors.topMargin: row.isHeader ? 7 : 9
        anchors.bottomMargin: row.isHeader ? 7 : 9
        spacing: 0
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: D.Palette.strokeFaint
    }

    HoverHandler {
        id: hover
        enabled: !row.isHeader
    }

    // A row that takes the keyboard's focus shows it.
    D.FocusRing {
        objectName: "rowFocusRing"
        anchors.margins: 1
        radius: 5
    }
}
